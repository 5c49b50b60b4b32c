// The operator's two reports of a run: "SKORV.RPT" lists the violators, "SKORVOFF.RPT" the held
// users who are back within the ratio, each followed by a note when the user was raised. Both are
// written anew from start-up on, as temporaries beside the files they replace, and put in place
// only at the end of a run that succeeds: a run that stops leaves last night's reports. Lines end
// in CR LF, the last one included, with no end-of-file marker; text fields are written with every
// stored byte, NULs included; numbers are plain decimal. The writers decide nothing: they print the
// record and the ratio the evaluation computed.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

#include "common/board_files.h"
#include "common/config_record.h"
#include "common/user_record.h"
#include "platform/dos/dos_file.h"
#include "platform/dos/file_failure.h"
#include "platform/dos/file_replacement.h"

namespace skorv {

// The two new report files, from open reports until they are put in place.
struct Reports {
  dos::Replacement violations;      // SKORV.RPT
  dos::Replacement reinstatements;  // SKORVOFF.RPT
};

// Creates the new "SKORV.RPT", then the new "SKORVOFF.RPT". A report that cannot be made (its
// temporary not created, the present file read-only, not a regular file, or one of `guarded`
// under another name): the failure of "create" on SKORV.RPT or SKORVOFF.RPT, the second not
// tried after the first. With a preview's directory `into`, both are made there.
dos::FileFailure createReports(Reports& reports, std::span<const dos::FileIdentity> guarded,
                               std::string_view into = {});

// Writes the FILE or BYTE heading for the upper-cased ratio kind (none for any other kind) to
// SKORV.RPT.
dos::FileFailure writeReportHeading(Reports& reports, const ConfigRecord& config);

// Appends the seven lines of a violator's entry to SKORV.RPT, the separator last: the quotient
// `ratio`, or when it is 0 a fixed line saying the ratio cannot be computed.
// The entry is made from the record's stored bytes.
dos::FileFailure writeViolationEntry(Reports& reports, StoredUser user, int32_t ratio);

// Appends the seven lines of a reinstated user's entry to SKORVOFF.RPT, with `ratio` as above.
dos::FileFailure writeReinstatementEntry(Reports& reports, StoredUser user, int32_t ratio);

// The same entries for a record held decoded.
inline dos::FileFailure writeViolationEntry(Reports& reports, const UserRecord& user,
                                            int32_t ratio) {
  UserBytes bytes;
  encodeUser(user, bytes);
  return writeViolationEntry(reports, StoredUser(bytes), ratio);
}
inline dos::FileFailure writeReinstatementEntry(Reports& reports, const UserRecord& user,
                                                int32_t ratio) {
  UserBytes bytes;
  encodeUser(user, bytes);
  return writeReinstatementEntry(reports, StoredUser(bytes), ratio);
}

// Appends the three lines saying the user just reported was raised to SKORVOFF.RPT.
dos::FileFailure writeUpgradeNote(Reports& reports);

// Puts the new SKORV.RPT, then SKORVOFF.RPT, on the disk and closes them. A write of what a
// buffer still held fails as the close.
dos::FileFailure closeReports(Reports& reports);

}  // namespace skorv
