#include "output/reports.h"

#include <array>
#include <charconv>
#include <initializer_list>
#include <span>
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

// One report line assembled on the stack; the longest is the name line, 16 + 31 bytes.
struct Line {
  std::array<char, 64> bytes{};
  size_t length = 0;

  std::string_view view() const { return {bytes.data(), length}; }
};

void append(Line& line, std::string_view text) {
  text.copy(line.bytes.data() + line.length, text.size());
  line.length += text.size();
}

// Every stored byte of a text field, NULs and trailing spaces included.
void append(Line& line, std::span<const uint8_t> field) {
  for (uint8_t byte : field) line.bytes[line.length++] = static_cast<char>(byte);
}

void appendNumber(Line& line, int32_t value) {
  char* const start = line.bytes.data() + line.length;
  const auto result = std::to_chars(start, line.bytes.data() + line.bytes.size(), value);
  line.length += static_cast<size_t>(result.ptr - start);
}

[[nodiscard]] dos::Error writeLines(dos::File& file,
                                    std::initializer_list<std::string_view> lines) {
  for (std::string_view line : lines) {
    if (dos::Error e = dos::writeTextLine(file, line); e != dos::kOk) return e;
  }
  return dos::kOk;
}

// The five lines both entries show of the user: name, last logon, level, uploads, downloads.
[[nodiscard]] dos::Error writeUserLines(dos::File& file, const UserRecord& user) {
  Line name;
  append(name, "   This record :");
  append(name, user.userName);
  Line logon;
  append(logon, "   Last logon  : ");
  append(logon, user.lastLogonDate);
  append(logon, " at ");
  append(logon, user.lastLogonTime);
  Line level;
  append(level, "   Access level ");
  append(level, std::span<const uint8_t>(&user.accessLevel, 1));
  Line uploaded;
  append(uploaded, "   Kilobytes uploaded ");
  appendNumber(uploaded, user.kbUploaded);
  append(uploaded, " in ");
  appendNumber(uploaded, user.filesUploaded);
  append(uploaded, " files");
  Line downloaded;
  append(downloaded, "   Kilobytes downloaded ");
  appendNumber(downloaded, user.kbDownloaded);
  append(downloaded, " in ");
  appendNumber(downloaded, user.filesDownloaded);
  append(downloaded, " files");
  return writeLines(file,
                    {name.view(), logon.view(), level.view(), uploaded.view(), downloaded.view()});
}

// "   USER'S RATIO IS 1:" and the ratio text, or `whenZero` when no ratio was computed.
[[nodiscard]] dos::Error writeRatioLine(dos::File& file, ReportedRatio ratio,
                                        std::string_view whenZero) {
  if (ratio.ratioValue == 0) return dos::writeTextLine(file, whenZero);
  Line line;
  append(line, "   USER'S RATIO IS 1:");
  append(line, ratio.ratioText.substr(0, line.bytes.size() - line.length));
  return dos::writeTextLine(file, line.view());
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
  return stopOnError(console, writeLines(reports.violations, {heading, kHeadingRule}), "write",
                     kViolationReportName);
}

Outcome writeViolationEntry(Console& console, Reports& reports, const UserRecord& user,
                            ReportedRatio ratio) {
  dos::File& file = reports.violations;
  dos::Error e = writeUserLines(file, user);
  if (e == dos::kOk) e = writeRatioLine(file, ratio, kNoUploads);
  if (e == dos::kOk) e = dos::writeTextLine(file, kEntryRule);
  return stopOnError(console, e, "write", kViolationReportName);
}

Outcome writeReinstatementEntry(Console& console, Reports& reports, const UserRecord& user,
                                ReportedRatio ratio) {
  dos::File& file = reports.reinstatements;
  dos::Error e = dos::writeTextLine(file, kReinstatedTitle);
  if (e == dos::kOk) e = writeUserLines(file, user);
  if (e == dos::kOk) e = writeRatioLine(file, ratio, kNoDivision);
  return stopOnError(console, e, "write", kReinstatementReportName);
}

Outcome writeUpgradeNote(Console& console, Reports& reports) {
  dos::File& file = reports.reinstatements;
  return stopOnError(console, writeLines(file, {"", kUpgraded, ""}), "write",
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
