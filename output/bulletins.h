// The bulletin of users held at the bulletin level, written twice with the same content: plain
// ASCII into "SKORV.bbs" and with code page 437 box characters and ANSI colour sequences into
// "SKORV.cbs". Every failure is the failed-operation stop.
#pragma once

#include <span>

#include "common/board_files.h"
#include "common/config_record.h"
#include "common/console.h"
#include "common/user_record.h"
#include "platform/dos/dos_file.h"
#include "platform/outcome.h"

namespace skorv {

// The two open bulletin files, from open bulletins to close bulletins.
struct Bulletins {
  dos::File plain;
  dos::File colour;
};

// Creates "SKORV.bbs" and writes its header, then creates "SKORV.cbs" and writes its header.
// A failed creation or write: the failed-operation stop; a bulletin that would be one of
// `guarded` under another name is not created (5).
Outcome openBulletins(Console& console, Bulletins& bulletins,
                      std::span<const dos::FileIdentity> guarded);

// Appends the user's line to both files when the user's level is the bulletin level; writes
// nothing for any other level. A failed write: the failed-operation stop.
Outcome writeBulletinLine(Console& console, Bulletins& bulletins, const UserRecord& user,
                          const ConfigRecord& config);

// Appends the footers, puts both files on the disk and closes them. A failed write, sync or close:
// the failed-operation stop.
Outcome closeBulletins(Console& console, Bulletins& bulletins);

}  // namespace skorv
