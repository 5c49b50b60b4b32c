#include "ratio/user_file_replacement.h"

namespace skorv {

bool createTemporaryUserFile(TemporaryUserFile& temporary, const dos::FileIdentity& userFile) {
  if (dos::beginReplacement(temporary, kUserFileName, kTemporaryUserFileName,
                            {.guarded = {}, .openedAs = &userFile, .unnamedWhereAble = true}) !=
      dos::kOk) {
    return false;
  }
  temporary.file.name = kTemporaryUserFileName;
  return true;
}

}  // namespace skorv
