#include "output/reports.h"

#include <charconv>
#include <string>

#include "output/decimal.h"
#include "output/text_in_place.h"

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

// Room for any one entry; the longest, a reinstated user's, is 319 bytes.
constexpr size_t kEntryLimit = 512;

char* endLine(char* out) {
  return put(out, "\r\n");
}

char* putLine(char* out, std::string_view text) {
  return endLine(put(out, text));
}

// The five lines both entries show of the user: name, last logon, level, uploads, downloads.
char* putUserLines(char* out, StoredUser stored) {
  const RatioFields user = ratioFieldsOf(stored);
  out = put(out, "   This record :");
  out = put(out, storedName(stored));
  out = endLine(out);
  out = put(out, "   Last logon  : ");
  out = put(out, storedLogonDate(stored));
  out = put(out, " at ");
  out = put(out, storedLogonTime(stored));
  out = endLine(out);
  out = put(out, "   Access level ");
  out = put(out, static_cast<char>(user.accessLevel));
  out = endLine(out);
  out = put(out, "   Kilobytes uploaded ");
  out = putDecimal(out, user.kbUploaded);
  out = put(out, " in ");
  out = putDecimal(out, user.filesUploaded);
  out = putLine(out, " files");
  out = put(out, "   Kilobytes downloaded ");
  out = putDecimal(out, user.kbDownloaded);
  out = put(out, " in ");
  out = putDecimal(out, user.filesDownloaded);
  return putLine(out, " files");
}

// "   USER'S RATIO IS 1:" and the quotient in decimal, or `whenZero` when none was taken.
char* putRatioLine(char* out, int32_t ratio, std::string_view whenZero) {
  if (ratio == 0) return putLine(out, whenZero);
  out = put(out, "   USER'S RATIO IS 1:");
  return endLine(std::to_chars(out, out + kLongestRatioText, ratio).ptr);
}

}  // namespace

dos::FileFailure createReports(Reports& reports, std::span<const dos::FileIdentity> guarded,
                               std::string_view into) {
  if (dos::Error e = dos::beginReplacement(reports.violations, kViolationReportName,
                                           kTemporaryViolationReportName, guarded, into);
      e != dos::kOk) {
    return dos::beginFailure(e, kViolationReportName, kTemporaryViolationReportName);
  }
  return dos::beginFailure(dos::beginReplacement(reports.reinstatements, kReinstatementReportName,
                                                 kTemporaryReinstatementReportName, guarded, into),
                           kReinstatementReportName, kTemporaryReinstatementReportName);
}

dos::FileFailure writeReportHeading(Reports& reports, const ConfigRecord& config) {
  std::string_view heading;
  switch (upperCase(config.ratioKind)) {
    case 'F':
      heading = kFileHeading;
      break;
    case 'B':
      heading = kByteHeading;
      break;
    default:
      return {};
  }
  dos::File& file = reports.violations.file;
  return dos::failureOf(
      writeText<kEntryLimit>(
          file, [&](char* out) { return putLine(putLine(out, heading), kHeadingRule); }),
      "write", file);
}

dos::FileFailure writeViolationEntry(Reports& reports, StoredUser user, int32_t ratio) {
  dos::File& file = reports.violations.file;
  return dos::failureOf(writeText<kEntryLimit>(file,
                                               [&](char* out) {
                                                 out = putUserLines(out, user);
                                                 out = putRatioLine(out, ratio, kNoUploads);
                                                 return putLine(out, kEntryRule);
                                               }),
                        "write", file);
}

dos::FileFailure writeReinstatementEntry(Reports& reports, StoredUser user, int32_t ratio) {
  dos::File& file = reports.reinstatements.file;
  return dos::failureOf(writeText<kEntryLimit>(file,
                                               [&](char* out) {
                                                 out = putLine(out, kReinstatedTitle);
                                                 out = putUserLines(out, user);
                                                 return putRatioLine(out, ratio, kNoDivision);
                                               }),
                        "write", file);
}

dos::FileFailure writeUpgradeNote(Reports& reports) {
  dos::File& file = reports.reinstatements.file;
  return dos::failureOf(
      writeText<kEntryLimit>(file,
                             [](char* out) { return endLine(putLine(endLine(out), kUpgraded)); }),
      "write", file);
}

dos::FileFailure closeReports(Reports& reports) {
  for (dos::Replacement* report : {&reports.violations, &reports.reinstatements}) {
    // What the buffer still holds is written as closing the file writes it.
    if (dos::FileFailure f = dos::failureOf(dos::flush(report->file), "close", report->file);
        f.failed()) {
      return f;
    }
    if (dos::FileFailure f = dos::finishWriting(*report); f.failed()) return f;
  }
  return {};
}

}  // namespace skorv
