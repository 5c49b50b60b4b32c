// Why a file operation failed, in words for the operator who reads the run's line in the system
// log next morning: the system's own text of its error, or what the board's file is that a
// program could not open it. The screens keep their own texts; this is only for the log.
#pragma once

#include <string>
#include <string_view>

#include "platform/dos/dos_file.h"

namespace dos {

// The system's text of the error behind the DOS number `error` of the operation that just failed
// ("No space left on device"), where the last error the system gave the file layer is that one;
// a rule's words where a rule refused it ("it is read-only"); otherwise the DOS number's meaning
// ("the disk is full").
std::string systemReason(Error error);

// Why the DOS name `name` could not be opened with `error`, as it stands now: "there is no such
// file", "it is read-only: it has no write permission bit", "it is a directory, not a file", "it is
// a symbolic link that the run does not follow", "the account that runs it (user 1000) may not read
// and write it (owner 0, group 0, mode 0644)", or the system's reason.
std::string openFailureReason(std::string_view name, Error error);

// The meaning of a DOS error number, as the operator reads it.
std::string_view meaningOf(Error error);

// Notes that a rule of the DOS files refused the operation that is failing now, with the words
// that say why (a literal): the system gave no error of its own.
void noteRuleRefusal(const char* why);

// Notes the error code the system gave the file layer (errno, GetLastError), kept as errno itself
// is until the next one.
void noteSystemError(int code);

// Each system's part (posix/, windows/): the text of a system error code.
std::string systemErrorText(int code);
// The DOS number of a system error code.
Error dosErrorOf(int code);
// The account the program runs as, for the words of a refusal.
std::string runningAccount();

}  // namespace dos
