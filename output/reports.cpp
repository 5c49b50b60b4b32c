#include "output/reports.h"

#include <array>
#include <charconv>
#include <cstring>
#include <string>

namespace skorv {
namespace {

constexpr std::string_view kFileHeading = "            THE FOLLOWING IS A LIST OF FILE SKORVS";
constexpr std::string_view kByteHeading = "            THE FOLLOWING IS A LIST OF BYTE SKORVS";
constexpr std::string_view kHeadingRule =
    "__________________________________________________________";                          // 58
constexpr std::string_view kEntryRule = "______________________________________________";  // 46
constexpr std::string_view kReinstatedTitle =
    "FOLLOWING USER HAS UPLOADED ENOUGH TO NO LONGER BE A SKORV";
constexpr std::string_view kNoUploads =
    "   USER'S RATIO CANNOT BE COMPUTED WHEN THERE IS 0 UPLOADS";
constexpr std::string_view kNoDivision =
    "   USERS RATIO CANNOT BE COMPUTED WHEN THERE IS 0 DEVISION";
constexpr std::string_view kUpgraded = "   **** USER HAS BEEN AUTOMATICALLY UPGRADED ****";

static_assert(kHeadingRule.size() == 58 && kEntryRule.size() == 46);

constexpr size_t kLongestRatioText = 11;  // "-2147483648"

// The lines of one entry, each with its CR LF, assembled on the stack and written at once; the
// longest entry, a reinstated user's, is under 400 bytes.
struct Entry {
  std::array<char, 512> bytes;
  size_t length = 0;

  std::string_view view() const { return {bytes.data(), length}; }
};

void append(Entry& entry, std::string_view text) {
  std::memcpy(entry.bytes.data() + entry.length, text.data(), text.size());
  entry.length += text.size();
}

// Every stored byte of a text field, NULs and trailing spaces included.
template <size_t N>
void append(Entry& entry, const std::array<uint8_t, N>& field) {
  std::memcpy(entry.bytes.data() + entry.length, field.data(), N);
  entry.length += N;
}

void appendNumber(Entry& entry, int32_t value) {
  char* const start = entry.bytes.data() + entry.length;
  const auto result = std::to_chars(start, entry.bytes.data() + entry.bytes.size(), value);
  entry.length += static_cast<size_t>(result.ptr - start);
}

void endLine(Entry& entry) {
  append(entry, "\r\n");
}

void appendLine(Entry& entry, std::string_view text) {
  append(entry, text);
  endLine(entry);
}

// The five lines both entries show of the user: name, last logon, level, uploads, downloads.
void appendUserLines(Entry& entry, const UserRecord& user) {
  append(entry, "   This record :");
  append(entry, user.userName);
  endLine(entry);
  append(entry, "   Last logon  : ");
  append(entry, user.lastLogonDate);
  append(entry, " at ");
  append(entry, user.lastLogonTime);
  endLine(entry);
  append(entry, "   Access level ");
  entry.bytes[entry.length++] = static_cast<char>(user.accessLevel);
  endLine(entry);
  append(entry, "   Kilobytes uploaded ");
  appendNumber(entry, user.kbUploaded);
  append(entry, " in ");
  appendNumber(entry, user.filesUploaded);
  appendLine(entry, " files");
  append(entry, "   Kilobytes downloaded ");
  appendNumber(entry, user.kbDownloaded);
  append(entry, " in ");
  appendNumber(entry, user.filesDownloaded);
  appendLine(entry, " files");
}

// "   USER'S RATIO IS 1:" and the ratio text, or `whenZero` when no ratio was computed.
void appendRatioLine(Entry& entry, ReportedRatio ratio, std::string_view whenZero) {
  if (ratio.ratioValue == 0) return appendLine(entry, whenZero);
  append(entry, "   USER'S RATIO IS 1:");
  appendLine(entry, ratio.ratioText.substr(0, kLongestRatioText));
}

// The failed-operation stop at "OPERATION NAME", e.g. "write SKORV.RPT".
Outcome stopOnError(Console& console, dos::Error error, std::string_view operation,
                    std::string_view name) {
  if (error == dos::kOk) return Outcome::proceed();
  std::string location(operation);
  location += ' ';
  location += name;
  return failedOperation(console, error, location);
}

// The creation's failure is tested here: its own line and a normal exit code.
Outcome createReport(Console& console, dos::File& file, const char* name,
                     std::string_view message) {
  if (dos::create(file, name) == dos::kOk) return Outcome::proceed();
  writeLine(console, message);
  if (console.broken) return breakOutcome(console);
  return Outcome::exit(0);
}

}  // namespace

Outcome openReports(Console& console, Reports& reports, const ConfigRecord& config) {
  if (Outcome o = createReport(console, reports.violations, kViolationReportName,
                               "ERROR OPEN REPORT FILE PLEASE CK AVAILABLE DISK SPACE");
      o.stops()) {
    return o;
  }
  if (Outcome o = createReport(console, reports.reinstatements, kReinstatementReportName,
                               "ERROR OPEN REPORT FILE # 2 PLEASE CK AVAILABLE DISK SPACE");
      o.stops()) {
    return o;
  }
  std::string_view heading;
  switch (upperCase(config.ratioKind)) {
    case 'F':
      heading = kFileHeading;
      break;
    case 'B':
      heading = kByteHeading;
      break;
    default:
      return Outcome::proceed();
  }
  Entry entry;
  appendLine(entry, heading);
  appendLine(entry, kHeadingRule);
  return stopOnError(console, dos::write(reports.violations, entry.view()), "write",
                     kViolationReportName);
}

Outcome writeViolationEntry(Console& console, Reports& reports, const UserRecord& user,
                            ReportedRatio ratio) {
  Entry entry;
  appendUserLines(entry, user);
  appendRatioLine(entry, ratio, kNoUploads);
  appendLine(entry, kEntryRule);
  return stopOnError(console, dos::write(reports.violations, entry.view()), "write",
                     kViolationReportName);
}

Outcome writeReinstatementEntry(Console& console, Reports& reports, const UserRecord& user,
                                ReportedRatio ratio) {
  Entry entry;
  appendLine(entry, kReinstatedTitle);
  appendUserLines(entry, user);
  appendRatioLine(entry, ratio, kNoDivision);
  return stopOnError(console, dos::write(reports.reinstatements, entry.view()), "write",
                     kReinstatementReportName);
}

Outcome writeUpgradeNote(Console& console, Reports& reports) {
  Entry entry;
  endLine(entry);
  appendLine(entry, kUpgraded);
  endLine(entry);
  return stopOnError(console, dos::write(reports.reinstatements, entry.view()), "write",
                     kReinstatementReportName);
}

Outcome closeReports(Console& console, Reports& reports) {
  if (Outcome o =
          stopOnError(console, dos::close(reports.violations), "close", kViolationReportName);
      o.stops()) {
    return o;
  }
  return stopOnError(console, dos::close(reports.reinstatements), "close",
                     kReinstatementReportName);
}

}  // namespace skorv
