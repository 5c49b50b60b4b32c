// install: the setup menu that writes the ratio rules to SKORV.cfg.
#include "common/program_entry.h"
#include "setup/setup_program.h"

namespace {

constexpr skorv::ProgramUsage kUsage{
    "skorv-install", "install",
    "The setup menu of skorv: it shows the ratio rules of a GT board and writes them to\n"
    "SKORV.CFG, which skorv reads.\n"};

}  // namespace

int main(int argc, char** argv) {
  return skorv::runProgram(
      argc, argv, kUsage, false,
      [](skorv::Console& console, skorv::RunLog& log, const skorv::ProgramArguments&) {
        return skorv::runSetup(console, log);
      });
}
