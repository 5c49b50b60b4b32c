// skorv: the nightly ratio run over the board's user file.
#include "common/program_entry.h"
#include "ratio/run_driver.h"

namespace {

constexpr skorv::ProgramUsage kUsage{
    "skorv", "skorv",
    "The nightly ratio run of a GT board. It reads the rules in SKORV.CFG and the users in\n"
    "USER.CTL, reports the users who download far more than they upload (SKORV.RPT) and the\n"
    "held users back within the ratio (SKORVOFF.RPT), lists the held users in the bulletins\n"
    "SKORV.bbs and SKORV.cbs, and, when the rules say so, lowers and reinstates access levels\n"
    "in USER.CTL, keeping the previous file as USER.OLX.\n",
    "the night exactly as a run would make it, but every file it would\n"
    "                 write, USER.CTL as it would become included, goes into DIR;\n"
    "                 nothing in the board is created, changed or removed.\n"};

}  // namespace

int main(int argc, char** argv) {
  return skorv::runProgram(
      argc, argv, kUsage, true,
      [](skorv::Console& console, skorv::RunLog& log, const skorv::ProgramArguments& arguments) {
        return skorv::runSkorv(console, log, arguments.previewDirectory);
      });
}
