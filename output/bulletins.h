// The bulletin of users held at the bulletin level, written twice with the same content: plain
// ASCII into "SKORV.bbs" and with code page 437 box characters and ANSI colour sequences into
// "SKORV.cbs". Both are written as temporaries beside the files they replace and put in place only
// at the end of a run that succeeds. Each writer returns the failure of its file operation.
#pragma once

#include <cstdint>
#include <span>

#include "common/board_files.h"
#include "common/user_record.h"
#include "platform/dos/dos_file.h"
#include "platform/dos/file_failure.h"
#include "platform/dos/file_replacement.h"

namespace skorv {

// The two new bulletin files, from open bulletins until they are put in place.
struct Bulletins {
  dos::Replacement plain;
  dos::Replacement colour;
};

// Creates the new "SKORV.bbs" and writes its header, then the new "SKORV.cbs" and its header. A
// bulletin whose present file is read-only, or one of `guarded` under another name, is not made:
// the failure of "create" with 5. With a preview's directory `into`, both are made there.
dos::FileFailure openBulletins(Bulletins& bulletins, std::span<const dos::FileIdentity> guarded,
                               std::string_view into = {});

// Appends the listed user's line to both files: the name as stored, and the uploads and downloads
// the decision shows (files or kilobytes).
dos::FileFailure writeBulletinLine(Bulletins& bulletins, StoredName name, int32_t uploads,
                                   int32_t downloads);
inline dos::FileFailure writeBulletinLine(Bulletins& bulletins, const UserRecord& user,
                                          int32_t uploads, int32_t downloads) {
  return writeBulletinLine(bulletins, StoredName(user.userName), uploads, downloads);
}

// Appends the footers, puts both files on the disk and closes them.
dos::FileFailure closeBulletins(Bulletins& bulletins);

}  // namespace skorv
