#include "ratio/user_file_replacement.h"

namespace skorv {

dos::Error createTemporaryUserFile(TemporaryUserFile& temporary, const dos::FileIdentity& userFile,
                                   std::string_view into) {
  const dos::Error e = dos::beginReplacement(
      temporary, kUserFileName, kTemporaryUserFileName,
      {.guarded = {}, .openedAs = &userFile, .unnamedWhereAble = true, .into = into});
  if (e == dos::kOk) temporary.file.name = kTemporaryUserFileName;
  return e;
}

}  // namespace skorv
