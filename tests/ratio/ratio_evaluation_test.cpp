// The decision about one record, as one table: the settings and the user in, the verdict out.
#include "ratio/ratio_evaluation.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <ostream>

#include "tests/support/table_cases.h"

namespace skorv {
namespace {

using enum Standing;

// Exempt at 'C' and above, held at 'x', reinstated to 'm', lowered by setup's choice to 'q' (which
// skorv must never use), ratio 1:3 on files with no allowance; auto-upgrade and the bulletins off.
struct Settings {
  uint8_t kind = 'F';
  int32_t allowance = 0;
  int16_t limit = 3;
  uint8_t exempt = 'C';
  uint8_t held = 'x';
  uint8_t reinstateLevel = 'm';
  bool autoUpgrade = false;
  bool bulletins = false;
};

ConfigRecord configOf(const Settings& s) {
  ConfigRecord config;
  config.ratioKind = s.kind;
  config.freeAllowance = s.allowance;
  config.ratioLimit = s.limit;
  config.exemptLevel = s.exempt;
  config.bulletinLevel = s.held;
  config.reinstateLevel = s.reinstateLevel;
  config.downgradeLevel = 'q';
  config.autoUpgrade = s.autoUpgrade ? 1 : 0;
  config.createBulletin = s.bulletins ? 1 : 0;
  return config;
}

struct User {
  uint8_t level = 'M';
  int16_t filesDownloaded = 0;
  int16_t filesUploaded = 0;
  uint16_t kbDownloaded = 0;
  int16_t kbUploaded = 0;
  uint8_t statusByte = 0;
};

UserRecord recordOf(const User& u) {
  UserRecord user;
  user.statusByte = u.statusByte;
  user.accessLevel = u.level;
  user.filesDownloaded = u.filesDownloaded;
  user.filesUploaded = u.filesUploaded;
  user.kbDownloaded = u.kbDownloaded;
  user.kbUploaded = u.kbUploaded;
  return user;
}

struct Expected {
  Standing standing;
  int32_t ratio = 0;
  uint8_t level = 'M';  // in the new user file
  bool raised = false;
  bool listed = false;
};

struct DecisionCase {
  const char* name;
  Settings settings;
  User user;
  Expected expected;
};

void PrintTo(const DecisionCase& c, std::ostream* os) {
  *os << c.name;
}

class Decision : public testing::TestWithParam<DecisionCase> {};

TEST_P(Decision, FollowsFromTheSettingsAndTheRecordAlone) {
  const DecisionCase& c = GetParam();
  const Verdict verdict = decide(recordOf(c.user), configOf(c.settings));
  EXPECT_EQ(verdict.standing, c.expected.standing);
  EXPECT_EQ(verdict.ratio, c.expected.ratio);
  EXPECT_EQ(verdict.level, c.expected.level);
  EXPECT_EQ(verdict.raised, c.expected.raised);
  EXPECT_EQ(verdict.listed, c.expected.listed);
}

// Far over the ratio: only the level decides whether the user is looked at. Compared as
// unsigned bytes: a signed char comparison would take 0xE0 as negative, hence exempt.
constexpr User kFarOver{.filesDownloaded = 500, .filesUploaded = 1};

constexpr User farOverAt(uint8_t level) {
  User u = kFarOver;
  u.level = level;
  return u;
}

const DecisionCase kLevelCases[] = {
    {"A_under_C", {}, farOverAt('A'), {kExempt, 0, 'A'}},
    {"B_under_C", {}, farOverAt('B'), {kExempt, 0, 'B'}},
    {"C_at_C", {}, farOverAt('C'), {kExempt, 0, 'C'}},
    {"D_over_C", {}, farOverAt('D'), {kViolator, 500, 'x'}},
    {"lower_a_over_C", {}, farOverAt('a'), {kViolator, 500, 'x'}},
    {"byte_1_under_C", {}, farOverAt(0x01), {kExempt, 0, 0x01}},
    {"byte_E0_over_C", {}, farOverAt(0xE0), {kViolator, 500, 'x'}},
    {"everyone_under_FF", {.exempt = 0xFF}, farOverAt(0xFE), {kExempt, 0, 0xFE}},
    {"FF_at_FF", {.exempt = 0xFF}, farOverAt(0xFF), {kExempt, 0, 0xFF}},
    {"E0_under_F0", {.exempt = 0xF0}, farOverAt(0xE0), {kExempt, 0, 0xE0}},
    {"F1_over_F0", {.exempt = 0xF0}, farOverAt(0xF1), {kViolator, 500, 'x'}},
};
INSTANTIATE_TEST_SUITE_P(Levels, Decision, testing::ValuesIn(kLevelCases),
                         test_support::caseName<DecisionCase>);

// A violator is lowered to the bulletin level 'x', never to the downgrade level 'q'.
const DecisionCase kFileCases[] = {
    {"ten_in_three_passes", {}, {.filesDownloaded = 10, .filesUploaded = 3}, {kPasses, 3}},
    {"ten_in_two_violates", {}, {.filesDownloaded = 10, .filesUploaded = 2}, {kViolator, 5, 'x'}},
    {"ten_no_uploads_violates", {}, {.filesDownloaded = 10}, {kViolator, 0, 'x'}},
    {"ten_negative_uploads_violates",
     {},
     {.filesDownloaded = 10, .filesUploaded = -4},
     {kViolator, 0, 'x'}},
    {"eleven_in_three_truncates_to_limit",
     {},
     {.filesDownloaded = 11, .filesUploaded = 3},
     {kPasses, 3}},
    {"one_over_limit_in_one_violates",
     {},
     {.filesDownloaded = 4, .filesUploaded = 1},
     {kViolator, 4, 'x'}},
    {"at_limit_no_uploads_passes", {}, {.filesDownloaded = 3}, {kPasses}},
    {"at_limit_negative_uploads_passes",
     {},
     {.filesDownloaded = 3, .filesUploaded = -7},
     {kPasses}},
    {"at_limit_one_upload_passes", {}, {.filesDownloaded = 3, .filesUploaded = 1}, {kPasses}},
    {"lower_f_acts_as_F",
     {.kind = 'f'},
     {.filesDownloaded = 10, .filesUploaded = 2},
     {kViolator, 5, 'x'}},
    // The kilobyte counters are far over the ratio; a file ratio ignores them.
    {"file_ratio_ignores_kilobytes", {}, {.filesDownloaded = 2, .kbDownloaded = 60000}, {kPasses}},
};
INSTANTIATE_TEST_SUITE_P(Files, Decision, testing::ValuesIn(kFileCases),
                         test_support::caseName<DecisionCase>);

const DecisionCase kAllowanceCases[] = {
    {"under_allowance_skipped", {.allowance = 10}, {.filesDownloaded = 9}, {kWithinAllowance}},
    {"at_allowance_tested", {.allowance = 10}, {.filesDownloaded = 10}, {kViolator, 0, 'x'}},
    {"at_allowance_within_ratio",
     {.allowance = 10},
     {.filesDownloaded = 10, .filesUploaded = 5},
     {kPasses, 2}},
    {"negative_downloads_under_zero_allowance",
     {.limit = -5},
     {.filesDownloaded = -1},
     {kWithinAllowance}},
    {"negative_allowance_tests_everyone", {.allowance = -1}, {}, {kPasses}},
    // Widened unsigned, 65535 is not under an allowance of 0 nor of 65535.
    {"kb_65535_not_under_zero",
     {.kind = 'B'},
     {.kbDownloaded = 65535, .kbUploaded = 1},
     {kViolator, 65535, 'x'}},
    {"kb_65535_at_allowance_65535",
     {.kind = 'B', .allowance = 65535, .limit = 70},
     {.kbDownloaded = 65535, .kbUploaded = 1000},
     {kPasses, 65}},
    {"kb_65535_under_allowance_65536",
     {.kind = 'B', .allowance = 65536},
     {.kbDownloaded = 65535, .kbUploaded = 1},
     {kWithinAllowance}},
};
INSTANTIATE_TEST_SUITE_P(Allowance, Decision, testing::ValuesIn(kAllowanceCases),
                         test_support::caseName<DecisionCase>);

const DecisionCase kKilobyteCases[] = {
    {"kb_65535_in_one_is_65535",
     {.kind = 'B'},
     {.kbDownloaded = 65535, .kbUploaded = 1},
     {kViolator, 65535, 'x'}},
    // Compared as 16-bit signed, 40000 would be negative and never over the limit.
    {"kb_40000_over_limit_32767",
     {.kind = 'B', .limit = 32767},
     {.kbDownloaded = 40000, .kbUploaded = 1},
     {kViolator, 40000, 'x'}},
    {"kb_negative_uploads_violates",
     {.kind = 'B'},
     {.kbDownloaded = 900, .kbUploaded = -1},
     {kViolator, 0, 'x'}},
    // The file counters pass; a kilobyte ratio ignores them.
    {"lower_b_acts_as_B",
     {.kind = 'b'},
     {.filesDownloaded = 1, .filesUploaded = 1, .kbDownloaded = 900, .kbUploaded = 120},
     {kViolator, 7, 'x'}},
    {"kb_within_ratio",
     {.kind = 'B'},
     {.filesDownloaded = 90, .kbDownloaded = 900, .kbUploaded = 300},
     {kPasses, 3}},
};
INSTANTIATE_TEST_SUITE_P(Kilobytes, Decision, testing::ValuesIn(kKilobyteCases),
                         test_support::caseName<DecisionCase>);

const DecisionCase kOtherKindCases[] = {
    {"X_makes_no_test", {.kind = 'X'}, {.filesDownloaded = 500, .kbDownloaded = 60000}, {kPasses}},
    {"lower_x_makes_no_test", {.kind = 'x'}, {.filesDownloaded = 500}, {kPasses}},
    // Only 'a'..'z' are upper-cased: 0xE6 is not a lower-case 'f'.
    {"byte_E6_makes_no_test", {.kind = 0xE6}, {.filesDownloaded = 500}, {kPasses}},
    {"no_test_ignores_allowance",
     {.kind = 'X', .allowance = 100},
     {.filesDownloaded = 5},
     {kPasses}},
};
INSTANTIATE_TEST_SUITE_P(OtherKinds, Decision, testing::ValuesIn(kOtherKindCases),
                         test_support::caseName<DecisionCase>);

const DecisionCase kNegativeLimitCases[] = {
    {"zero_in_one_over_limit_minus_1",
     {.allowance = -5, .limit = -1},
     {.filesUploaded = 1},
     {kViolator, 0, 'x'}},
    {"zero_no_uploads_over_limit_minus_1", {.allowance = -5, .limit = -1}, {}, {kViolator, 0, 'x'}},
    {"minus_one_in_one_over_limit_minus_2",
     {.allowance = -5, .limit = -2},
     {.filesDownloaded = -1, .filesUploaded = 1},
     {kViolator, -1, 'x'}},
    // Truncation toward zero: -7 div 2 is -3, not -4.
    {"minus_seven_in_two_truncates",
     {.allowance = -100, .limit = -10},
     {.filesDownloaded = -7, .filesUploaded = 2},
     {kViolator, -3, 'x'}},
    {"at_negative_limit_passes",
     {.allowance = -100, .limit = -10},
     {.filesDownloaded = -10},
     {kPasses}},
    {"kb_zero_over_negative_limit", {.kind = 'B', .limit = -1}, {}, {kViolator, 0, 'x'}},
    // At the limit no quotient is taken; just over it, one is.
    {"at_limit_minus_32768_no_quotient",
     {.allowance = -32768, .limit = -32768},
     {.filesDownloaded = -32768, .filesUploaded = 1},
     {kPasses}},
    {"over_limit_minus_32768_quotient",
     {.allowance = -32768, .limit = -32768},
     {.filesDownloaded = -32767, .filesUploaded = 1},
     {kViolator, -32767, 'x'}},
};
INSTANTIATE_TEST_SUITE_P(NegativeLimits, Decision, testing::ValuesIn(kNegativeLimitCases),
                         test_support::caseName<DecisionCase>);

// A held user is never put through the ratio test: the quotient alone decides, without the
// allowance. Reported only, the user stays held; auto-upgrade raises to the reinstate level.
constexpr User heldWith(int16_t filesDownloaded, int16_t filesUploaded) {
  return {.level = 'x', .filesDownloaded = filesDownloaded, .filesUploaded = filesUploaded};
}

const DecisionCase kHeldCases[] = {
    {"no_downloads_one_upload", {}, heldWith(0, 1), {kReinstated, 0, 'x'}},
    {"no_uploads_never", {}, heldWith(0, 0), {kHeld, 0, 'x'}},
    {"negative_uploads_never", {}, heldWith(0, -1), {kHeld, 0, 'x'}},
    {"two_in_five", {}, heldWith(2, 5), {kReinstated, 0, 'x'}},
    {"ten_in_five", {}, heldWith(10, 5), {kReinstated, 2, 'x'}},
    {"twelve_in_four_at_limit", {}, heldWith(12, 4), {kReinstated, 3, 'x'}},
    {"ten_in_two_stays_held", {}, heldWith(10, 2), {kHeld, 5, 'x'}},
    {"allowance_plays_no_part", {.allowance = 1000}, heldWith(10, 2), {kHeld, 5, 'x'}},
    {"kilobytes_for_lower_b",
     {.kind = 'b'},
     {.level = 'x',
      .filesDownloaded = 50,
      .filesUploaded = 1,
      .kbDownloaded = 65535,
      .kbUploaded = 32767},
     {kReinstated, 2, 'x'}},
    {"kilobytes_over_limit",
     {.kind = 'B'},
     {.level = 'x', .filesUploaded = 1, .kbDownloaded = 65535, .kbUploaded = 1},
     {kHeld, 65535, 'x'}},
    {"other_kind_never", {.kind = 'X'}, heldWith(0, 1), {kHeld, 0, 'x'}},
    {"negative_limit", {.limit = -1}, heldWith(0, 1), {kHeld, 0, 'x'}},
    // Exempt and held at once: still tested.
    {"exempt_at_held_level", {.exempt = 'x'}, heldWith(0, 1), {kReinstated, 0, 'x'}},
    {"exempt_at_held_level_over", {.exempt = 0xFF}, heldWith(10, 2), {kHeld, 5, 'x'}},
    // The held level may itself be under the exempt level: that user is still tested.
    {"held_level_under_exempt_level",
     {.held = 'B'},
     {.level = 'B', .filesUploaded = 1},
     {kReinstated, 0, 'B'}},
    {"raised_with_auto_upgrade",
     {.autoUpgrade = true},
     heldWith(4, 2),
     {kReinstated, 2, 'm', true}},
    {"auto_upgrade_raises_only_the_reinstated",
     {.autoUpgrade = true},
     heldWith(10, 2),
     {kHeld, 5, 'x'}},
    // Far over the ratio, yet held users are only held.
    {"held_far_over_stays_held", {}, farOverAt('x'), {kHeld, 500, 'x'}},
};
INSTANTIATE_TEST_SUITE_P(Held, Decision, testing::ValuesIn(kHeldCases),
                         test_support::caseName<DecisionCase>);

// Records out of evaluation, and who the bulletins list: the level after a raise, before a
// lowering.
const DecisionCase kListingCases[] = {
    {"status_byte_takes_the_record_out",
     {.bulletins = true},
     {.level = 'M', .filesDownloaded = 500, .statusByte = 1},
     {kNotEvaluated, 0, 'M'}},
    {"status_byte_at_the_held_level_not_listed",
     {.bulletins = true},
     {.level = 'x', .filesUploaded = 1, .statusByte = 0xE5},
     {kNotEvaluated, 0, 'x'}},
    {"no_level_not_evaluated", {.bulletins = true}, farOverAt(0), {kNotEvaluated, 0, 0}},
    {"no_level_listed_at_held_level_0",
     {.held = 0, .bulletins = true},
     farOverAt(0),
     {kNotEvaluated, 0, 0, false, true}},
    {"held_user_listed", {.bulletins = true}, heldWith(10, 2), {kHeld, 5, 'x', false, true}},
    {"no_bulletins_no_listing", {}, heldWith(10, 2), {kHeld, 5, 'x'}},
    {"reinstated_but_not_raised_listed",
     {.bulletins = true},
     heldWith(0, 1),
     {kReinstated, 0, 'x', false, true}},
    {"raised_user_not_listed",
     {.autoUpgrade = true, .bulletins = true},
     heldWith(0, 1),
     {kReinstated, 0, 'm', true}},
    {"raised_to_the_held_level_still_listed",
     {.reinstateLevel = 'x', .autoUpgrade = true, .bulletins = true},
     heldWith(0, 1),
     {kReinstated, 0, 'x', true, true}},
    {"violator_listed_from_the_next_run_on",
     {.bulletins = true},
     farOverAt('M'),
     {kViolator, 500, 'x'}},
    {"other_level_not_listed", {.bulletins = true}, {.level = 'M'}, {kPasses}},
};
INSTANTIATE_TEST_SUITE_P(Listing, Decision, testing::ValuesIn(kListingCases),
                         test_support::caseName<DecisionCase>);

// The bulletin's columns: files under a file ratio, kilobytes under any other kind.
TEST(DecisionShows, TheCountersOfTheRatioKind) {
  const User user{.level = 'x',
                  .filesDownloaded = -5,
                  .filesUploaded = 12345,
                  .kbDownloaded = 65535,
                  .kbUploaded = -32768};
  const struct {
    uint8_t kind;
    int32_t uploads;
    int32_t downloads;
  } cases[] = {{'F', 12345, -5}, {'f', 12345, -5}, {'B', -32768, 65535}, {'X', -32768, 65535}};
  for (const auto& c : cases) {
    const Verdict verdict = decide(recordOf(user), configOf({.kind = c.kind}));
    EXPECT_EQ(verdict.shownUploads, c.uploads) << c.kind;
    EXPECT_EQ(verdict.shownDownloads, c.downloads) << c.kind;
  }
}

}  // namespace
}  // namespace skorv
