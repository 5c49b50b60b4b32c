// The signals the console device answers, and the process-wide state their handlers use: a copy
// of the terminal modes to restore or set again. They raise the device's signal bits
// (signal_bits.h).
//
// SIGINT sets the break bit. Every other signal that would end the process (kTerminatingSignals)
// resets the attributes and restores the saved mode where there is a terminal, never blocking on
// one that takes nothing, records the abnormal end (the run's temporaries removed, its line in the
// system log: abnormal_end.h) and ends the process with 128 + the signal number. With a terminal:
// SIGTSTP restores the saved mode and stops; SIGCONT, or a stop that was discarded, sets raw mode
// again and asks for a repaint; SIGWINCH asks for a repaint.
// None of them restarts an interrupted wait, so a waiting device notices them at once. A signal
// the process was started with ignored stays ignored.
#pragma once

#include <signal.h>
#include <termios.h>

#include <iterator>
#include <string_view>

#include "platform/screen/console_device.h"
#include "platform/terminal/signal_bits.h"

namespace skorv {

// The signals whose default action ends the process and which the terminal outlives: each
// restores the terminal first. (SIGINT is Ctrl-Break; SIGXFSZ is ignored, see process_start.h.)
inline constexpr int kTerminatingSignals[] = {SIGHUP,  SIGQUIT, SIGTERM,   SIGPIPE, SIGUSR1,
                                              SIGUSR2, SIGALRM, SIGVTALRM, SIGPROF, SIGXCPU};

// The handlers that were in place before ours, to be put back.
struct SavedHandlers {
  struct sigaction interrupt {};
  struct sigaction terminating[std::size(kTerminatingSignals)]{};
  struct sigaction stop {};
  struct sigaction resume {};
  struct sigaction resize {};
  bool terminal = false;  // the terminal handlers were installed too
};

// Installs the Ctrl-C handler and those of the signals that end the process, keeping the previous
// ones in `saved`.
void installBreakHandler(SavedHandlers& saved);
// Installs those handlers and the terminal's: `original` is the mode to restore on `fd`,
// `raw` the mode to set again after a resume.
void installTerminalHandlers(SavedHandlers& saved, int fd, const termios& original,
                             const termios& raw);
// Puts back the handlers kept in `saved` and forgets the terminal.
void restoreHandlers(const SavedHandlers& saved);

// Blocks the signals that end a wait (Ctrl-C, resize, resume) and returns the mask they were
// blocked from, to wait with (ppoll) and to restore afterwards.
sigset_t blockWaitSignals();
void restoreSignalMask(const sigset_t& mask);

}  // namespace skorv
