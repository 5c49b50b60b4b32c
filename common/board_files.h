// The files of a board's main directory that the programs read and write, by their DOS names.
// Names are matched without regard to case: "SKORV.CFG" and "SKORV.cfg" are one file.
#pragma once

namespace skorv {

inline constexpr char kConfigFileName[] = "SKORV.CFG";    // as skorv opens it
inline constexpr char kSettingsFileName[] = "SKORV.cfg";  // as install writes it
inline constexpr char kSettingsTempName[] = "SKORV.$$$";  // install's new file while written
inline constexpr char kUserFileName[] = "USER.CTL";
inline constexpr char kTemporaryUserFileName[] = "$$USER!.CTL";  // the new user file
inline constexpr char kBackupUserFileName[] = "USER.OLX";
// The backup of the night before, set aside while a run swaps the user file; erased once the new
// user file is in place.
inline constexpr char kAsideBackupUserFileName[] = "$$USER!.OLX";
inline constexpr char kViolationReportName[] = "SKORV.RPT";
inline constexpr char kReinstatementReportName[] = "SKORVOFF.RPT";
inline constexpr char kPlainBulletinName[] = "SKORV.bbs";
inline constexpr char kColourBulletinName[] = "SKORV.cbs";
// The new reports and bulletins while a run writes them.
inline constexpr char kTemporaryViolationReportName[] = "$$SKORV!.RPT";
inline constexpr char kTemporaryReinstatementReportName[] = "$$SKOFF!.RPT";
inline constexpr char kTemporaryPlainBulletinName[] = "$$SKORV!.BBS";
inline constexpr char kTemporaryColourBulletinName[] = "$$SKORV!.CBS";

}  // namespace skorv
