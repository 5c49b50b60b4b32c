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
#include "common/console.h"
#include "common/user_record.h"
#include "platform/dos/dos_file.h"
#include "platform/dos/file_replacement.h"
#include "platform/outcome.h"

namespace skorv {

// The two new report files, from open reports until they are put in place.
struct Reports {
  dos::Replacement violations;      // SKORV.RPT
  dos::Replacement reinstatements;  // SKORVOFF.RPT
};

// Creates the new "SKORV.RPT", then the new "SKORVOFF.RPT", then writes the FILE or BYTE heading
// for the upper-cased ratio kind (none for any other kind) to SKORV.RPT. A report that cannot be
// made (its temporary not created, the present file read-only or one of `guarded` under another
// name): its "ERROR OPEN REPORT FILE" line on the console and exit code 1. A failed write: the
// failed-operation stop.
Outcome openReports(Console& console, Reports& reports, const ConfigRecord& config,
                    std::span<const dos::FileIdentity> guarded);

// Appends the seven lines of a violator's entry to SKORV.RPT, the separator last: the quotient
// `ratio`, or when it is 0 a fixed line saying the ratio cannot be computed. A failed write: the
// failed-operation stop.
Outcome writeViolationEntry(Console& console, Reports& reports, const UserRecord& user,
                            int32_t ratio);

// Appends the seven lines of a reinstated user's entry to SKORVOFF.RPT, with `ratio` as above.
// A failed write: the failed-operation stop.
Outcome writeReinstatementEntry(Console& console, Reports& reports, const UserRecord& user,
                                int32_t ratio);

// Appends the three lines saying the user just reported was raised to SKORVOFF.RPT.
// A failed write: the failed-operation stop.
Outcome writeUpgradeNote(Console& console, Reports& reports);

// Puts the new SKORV.RPT, then SKORVOFF.RPT, on the disk and closes them. A failed write, sync or
// close: the failed-operation stop (a write of what the buffer held is the close's).
Outcome closeReports(Console& console, Reports& reports);

}  // namespace skorv
