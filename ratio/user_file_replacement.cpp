#include "ratio/user_file_replacement.h"

namespace skorv {

dos::Error createTemporaryUserFile(TemporaryUserFile& temporary,
                                   const dos::FileIdentity& userFile) {
  if (const dos::Error e =
          dos::beginReplacement(temporary, kUserFileName, kTemporaryUserFileName,
                                {.guarded = {}, .openedAs = &userFile, .unnamedWhereAble = true});
      e != dos::kOk) {
    return e;
  }
  temporary.file.name = kTemporaryUserFileName;
  return dos::kOk;
}

}  // namespace skorv
