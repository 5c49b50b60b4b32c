#include "ratio/ratio_evaluation.h"
#include "tests/support/table_cases.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <ostream>
#include <string>

namespace skorv {
namespace {

// Exempt at 'C' and above, held at 'x', reinstated to 'm', lowered by setup's choice to 'q' (which
// skorv must never use), ratio 1:3 on files with no allowance.
ConfigRecord baseConfig() {
  ConfigRecord config;
  config.ratioKind = 'F';
  config.freeAllowance = 0;
  config.ratioLimit = 3;
  config.exemptLevel = 'C';
  config.bulletinLevel = 'x';
  config.reinstateLevel = 'm';
  config.downgradeLevel = 'q';
  return config;
}

struct Counts {
  int16_t filesDownloaded = 0;
  int16_t filesUploaded = 0;
  uint16_t kbDownloaded = 0;
  int16_t kbUploaded = 0;
};

UserRecord userAt(uint8_t level, Counts counts) {
  UserRecord user;
  user.accessLevel = level;
  user.filesDownloaded = counts.filesDownloaded;
  user.filesUploaded = counts.filesUploaded;
  user.kbDownloaded = counts.kbDownloaded;
  user.kbUploaded = counts.kbUploaded;
  return user;
}

// ---- Classification by level ----

struct LevelCase {
  const char* name;
  uint8_t exemptLevel;
  uint8_t accessLevel;
  bool skipped;
};
void PrintTo(const LevelCase& c, std::ostream* os) {
  *os << c.name;
}

class Classification : public testing::TestWithParam<LevelCase> {};

TEST_P(Classification, ExemptsByUnsignedByteOrder) {
  const LevelCase& c = GetParam();
  ConfigRecord config = baseConfig();
  config.exemptLevel = c.exemptLevel;
  // Far over the ratio: only the level decides whether it is looked at.
  const UserRecord user = userAt(c.accessLevel, {.filesDownloaded = 500, .filesUploaded = 1});
  RecordVerdict verdict;
  classify(user, config, verdict);
  EXPECT_EQ(verdict.skipRecord, c.skipped);
  EXPECT_FALSE(verdict.violation);
  EXPECT_FALSE(verdict.reinstate);
}

INSTANTIATE_TEST_SUITE_P(
    Levels, Classification,
    testing::Values(
        LevelCase{"A_under_C", 'C', 'A', true}, LevelCase{"B_under_C", 'C', 'B', true},
        LevelCase{"C_at_C", 'C', 'C', true}, LevelCase{"D_over_C", 'C', 'D', false},
        LevelCase{"lower_a_over_C", 'C', 'a', false}, LevelCase{"byte_1_under_C", 'C', 0x01, true},
        // A signed char comparison would take 0xE0 as negative, hence exempt.
        LevelCase{"byte_E0_over_C", 'C', 0xE0, false},
        LevelCase{"everyone_under_FF", 0xFF, 0xFE, true}, LevelCase{"FF_at_FF", 0xFF, 0xFF, true},
        LevelCase{"E0_under_F0", 0xF0, 0xE0, true}, LevelCase{"F1_over_F0", 0xF0, 0xF1, false}),
    test_support::caseName<LevelCase>);

// ---- Allowance gate and ratio test ----

struct RatioCase {
  const char* name;
  uint8_t kind;
  int32_t allowance;
  int16_t limit;
  Counts counts;
  bool skipped;
  bool violation;
  int32_t ratioValue;
};
void PrintTo(const RatioCase& c, std::ostream* os) {
  *os << c.name;
}

class AllowanceAndRatio : public testing::TestWithParam<RatioCase> {};

TEST_P(AllowanceAndRatio, DecidesFromTheCountersOfTheKind) {
  const RatioCase& c = GetParam();
  ConfigRecord config = baseConfig();
  config.ratioKind = c.kind;
  config.freeAllowance = c.allowance;
  config.ratioLimit = c.limit;
  const UserRecord user = userAt('M', c.counts);
  RecordVerdict verdict;
  classify(user, config, verdict);
  ASSERT_FALSE(verdict.skipRecord) << "level 'M' is neither exempt nor held";
  testAllowanceAndRatio(user, config, verdict);
  EXPECT_EQ(verdict.skipRecord, c.skipped);
  EXPECT_EQ(verdict.violation, c.violation);
  EXPECT_FALSE(verdict.reinstate);
  EXPECT_EQ(verdict.ratioValue, c.ratioValue);
}

INSTANTIATE_TEST_SUITE_P(
    Files, AllowanceAndRatio,
    testing::Values(
        RatioCase{"ten_in_three_passes", 'F', 0, 3, {10, 3}, false, false, 3},
        RatioCase{"ten_in_two_violates", 'F', 0, 3, {10, 2}, false, true, 5},
        RatioCase{"ten_no_uploads_violates", 'F', 0, 3, {10, 0}, false, true, 0},
        RatioCase{"ten_negative_uploads_violates", 'F', 0, 3, {10, -4}, false, true, 0},
        RatioCase{"eleven_in_three_truncates_to_limit", 'F', 0, 3, {11, 3}, false, false, 3},
        RatioCase{"one_over_limit_in_one_violates", 'F', 0, 3, {4, 1}, false, true, 4},
        RatioCase{"at_limit_no_uploads_passes", 'F', 0, 3, {3, 0}, false, false, 0},
        RatioCase{"at_limit_negative_uploads_passes", 'F', 0, 3, {3, -7}, false, false, 0},
        RatioCase{"at_limit_one_upload_passes", 'F', 0, 3, {3, 1}, false, false, 0},
        RatioCase{"lower_f_acts_as_F", 'f', 0, 3, {10, 2}, false, true, 5},
        // The kilobyte counters are far over the ratio; a file ratio ignores them.
        RatioCase{"file_ratio_ignores_kilobytes",
                  'F',
                  0,
                  3,
                  {.filesDownloaded = 2, .kbDownloaded = 60000},
                  false,
                  false,
                  0}),
    test_support::caseName<RatioCase>);

INSTANTIATE_TEST_SUITE_P(
    Allowance, AllowanceAndRatio,
    testing::Values(
        RatioCase{"under_allowance_skipped", 'F', 10, 3, {9, 0}, true, false, 0},
        RatioCase{"at_allowance_tested", 'F', 10, 3, {10, 0}, false, true, 0},
        RatioCase{"at_allowance_within_ratio", 'F', 10, 3, {10, 5}, false, false, 2},
        RatioCase{"negative_downloads_under_zero_allowance", 'F', 0, -5, {-1, 0}, true, false, 0},
        RatioCase{"negative_allowance_tests_everyone", 'F', -1, 3, {0, 0}, false, false, 0},
        // Widened unsigned, 65535 is not under an allowance of 0 nor of 65535.
        RatioCase{"kb_65535_not_under_zero",
                  'B',
                  0,
                  3,
                  {.kbDownloaded = 65535, .kbUploaded = 1},
                  false,
                  true,
                  65535},
        RatioCase{"kb_65535_at_allowance_65535",
                  'B',
                  65535,
                  70,
                  {.kbDownloaded = 65535, .kbUploaded = 1000},
                  false,
                  false,
                  65},
        RatioCase{"kb_65535_under_allowance_65536",
                  'B',
                  65536,
                  3,
                  {.kbDownloaded = 65535, .kbUploaded = 1},
                  true,
                  false,
                  0}),
    test_support::caseName<RatioCase>);

INSTANTIATE_TEST_SUITE_P(
    Kilobytes, AllowanceAndRatio,
    testing::Values(
        RatioCase{"kb_65535_in_one_is_65535",
                  'B',
                  0,
                  3,
                  {.kbDownloaded = 65535, .kbUploaded = 1},
                  false,
                  true,
                  65535},
        // Compared as 16-bit signed, 40000 would be negative and never over the limit.
        RatioCase{"kb_40000_over_limit_32767",
                  'B',
                  0,
                  32767,
                  {.kbDownloaded = 40000, .kbUploaded = 1},
                  false,
                  true,
                  40000},
        RatioCase{"kb_negative_uploads_violates",
                  'B',
                  0,
                  3,
                  {.kbDownloaded = 900, .kbUploaded = -1},
                  false,
                  true,
                  0},
        // The file counters pass; a kilobyte ratio ignores them.
        RatioCase{
            "lower_b_acts_as_B",
            'b',
            0,
            3,
            {.filesDownloaded = 1, .filesUploaded = 1, .kbDownloaded = 900, .kbUploaded = 120},
            false,
            true,
            7},
        RatioCase{"kb_within_ratio",
                  'B',
                  0,
                  3,
                  {.filesDownloaded = 90, .kbDownloaded = 900, .kbUploaded = 300},
                  false,
                  false,
                  3}),
    test_support::caseName<RatioCase>);

INSTANTIATE_TEST_SUITE_P(
    OtherKinds, AllowanceAndRatio,
    testing::Values(RatioCase{"X_makes_no_test", 'X', 0, 3, {500, 0, 60000, 0}, false, false, 0},
                    RatioCase{"lower_x_makes_no_test", 'x', 0, 3, {500, 0}, false, false, 0},
                    // Only 'a'..'z' are upper-cased: 0xE6 is not a lower-case 'f'.
                    RatioCase{"byte_E6_makes_no_test", 0xE6, 0, 3, {500, 0}, false, false, 0},
                    RatioCase{"no_test_ignores_allowance", 'X', 100, 3, {5, 0}, false, false, 0}),
    test_support::caseName<RatioCase>);

INSTANTIATE_TEST_SUITE_P(
    NegativeLimits, AllowanceAndRatio,
    testing::Values(
        RatioCase{"zero_in_one_over_limit_minus_1", 'F', -5, -1, {0, 1}, false, true, 0},
        RatioCase{"zero_no_uploads_over_limit_minus_1", 'F', -5, -1, {0, 0}, false, true, 0},
        RatioCase{"minus_one_in_one_over_limit_minus_2", 'F', -5, -2, {-1, 1}, false, true, -1},
        // Truncation toward zero: -7 div 2 is -3, not -4.
        RatioCase{"minus_seven_in_two_truncates", 'F', -100, -10, {-7, 2}, false, true, -3},
        RatioCase{"at_negative_limit_passes", 'F', -100, -10, {-10, 0}, false, false, 0},
        RatioCase{"kb_zero_over_negative_limit", 'B', 0, -1, {.kbUploaded = 0}, false, true, 0}),
    test_support::caseName<RatioCase>);

// Each quotient replaces the last one; at the limit none is taken.
TEST(RatioValue, EachQuotientReplacesTheLast) {
  ConfigRecord config = baseConfig();
  config.ratioLimit = -32768;
  config.freeAllowance = -32768;
  RecordVerdict verdict;
  testAllowanceAndRatio(userAt('M', {.filesDownloaded = -32768, .filesUploaded = 1}), config,
                        verdict);
  EXPECT_EQ(verdict.ratioValue, 0);
  testAllowanceAndRatio(userAt('M', {.filesDownloaded = -32767, .filesUploaded = 1}), config,
                        verdict);
  EXPECT_EQ(verdict.ratioValue, -32767);
  testAllowanceAndRatio(userAt('M', {.filesDownloaded = 9, .filesUploaded = 1}), config, verdict);
  EXPECT_EQ(verdict.ratioValue, 9);
}

// The digits a report prints for a quotient, whatever its width.
TEST(RatioText, HoldsTheDecimalFormOfEveryValue) {
  const std::pair<int32_t, std::string_view> cases[] = {{0, "0"},
                                                        {9, "9"},
                                                        {-3, "-3"},
                                                        {65535, "65535"},
                                                        {-32768, "-32768"},
                                                        {INT32_MIN, "-2147483648"},
                                                        {INT32_MAX, "2147483647"}};
  for (const auto& [value, digits] : cases) EXPECT_EQ(RatioText(value).view(), digits) << value;
}

// The driver clears only the flags between records: a violator without uploads after a record
// that had a quotient still has no ratio.
TEST(RatioValue, TheRatioTestStartsFromZero) {
  const ConfigRecord config = baseConfig();
  RecordVerdict verdict;
  testAllowanceAndRatio(userAt('M', {.filesDownloaded = 10, .filesUploaded = 2}), config, verdict);
  ASSERT_EQ(verdict.ratioValue, 5);
  verdict.skipRecord = verdict.violation = verdict.reinstate = false;
  testAllowanceAndRatio(userAt('M', {.filesDownloaded = 10, .filesUploaded = 0}), config, verdict);
  EXPECT_TRUE(verdict.violation);
  EXPECT_EQ(verdict.ratioValue, 0);
}

// ---- Reinstatement of a user held at the bulletin level ----

struct ReinstateCase {
  const char* name;
  uint8_t kind;
  uint8_t exemptLevel;
  int32_t allowance;
  int16_t limit;
  Counts counts;
  bool reinstated;
  int32_t ratioValue;
};
void PrintTo(const ReinstateCase& c, std::ostream* os) {
  *os << c.name;
}

class Reinstatement : public testing::TestWithParam<ReinstateCase> {};

TEST_P(Reinstatement, TestsTheHeldUserWithoutTheAllowance) {
  const ReinstateCase& c = GetParam();
  ConfigRecord config = baseConfig();
  config.ratioKind = c.kind;
  config.exemptLevel = c.exemptLevel;
  config.freeAllowance = c.allowance;
  config.ratioLimit = c.limit;
  const UserRecord user = userAt(config.bulletinLevel, c.counts);
  RecordVerdict verdict;
  classify(user, config, verdict);
  EXPECT_TRUE(verdict.skipRecord) << "a held user is never put through the ratio test";
  EXPECT_FALSE(verdict.violation);
  EXPECT_EQ(verdict.reinstate, c.reinstated);
  EXPECT_EQ(verdict.ratioValue, c.ratioValue);
}

INSTANTIATE_TEST_SUITE_P(
    Held, Reinstatement,
    testing::Values(
        ReinstateCase{"no_downloads_one_upload", 'F', 'C', 0, 3, {0, 1}, true, 0},
        ReinstateCase{"no_uploads_never", 'F', 'C', 0, 3, {0, 0}, false, 0},
        ReinstateCase{"negative_uploads_never", 'F', 'C', 0, 3, {0, -1}, false, 0},
        ReinstateCase{"two_in_five", 'F', 'C', 0, 3, {2, 5}, true, 0},
        ReinstateCase{"ten_in_five", 'F', 'C', 0, 3, {10, 5}, true, 2},
        ReinstateCase{"twelve_in_four_at_limit", 'F', 'C', 0, 3, {12, 4}, true, 3},
        ReinstateCase{"ten_in_two_stays_held", 'F', 'C', 0, 3, {10, 2}, false, 5},
        // Under the allowance, yet the quotient alone decides.
        ReinstateCase{"allowance_plays_no_part", 'F', 'C', 1000, 3, {10, 2}, false, 5},
        ReinstateCase{
            "kilobytes_for_lower_b",
            'b',
            'C',
            0,
            3,
            {.filesDownloaded = 50, .filesUploaded = 1, .kbDownloaded = 65535, .kbUploaded = 32767},
            true,
            2},
        ReinstateCase{
            "kilobytes_over_limit",
            'B',
            'C',
            0,
            3,
            {.filesDownloaded = 0, .filesUploaded = 1, .kbDownloaded = 65535, .kbUploaded = 1},
            false,
            65535},
        ReinstateCase{"other_kind_never", 'X', 'C', 0, 3, {0, 1}, false, 0},
        ReinstateCase{"negative_limit", 'F', 'C', 0, -1, {0, 1}, false, 0},
        // Exempt and held at once: still tested.
        ReinstateCase{"exempt_at_held_level", 'F', 'x', 0, 3, {0, 1}, true, 0},
        ReinstateCase{"exempt_at_held_level_over", 'F', 0xFF, 0, 3, {10, 2}, false, 5}),
    test_support::caseName<ReinstateCase>);

// The held level may itself be under the exempt level: that user is still tested.
TEST(ReinstatementOfExempt, HeldLevelUnderExemptLevel) {
  ConfigRecord config = baseConfig();
  config.exemptLevel = 'C';
  config.bulletinLevel = 'B';
  RecordVerdict verdict;
  classify(userAt('B', {.filesDownloaded = 0, .filesUploaded = 1}), config, verdict);
  EXPECT_TRUE(verdict.skipRecord);
  EXPECT_TRUE(verdict.reinstate);
}

// ---- The two changes of level ----

UserBytes bytesOf(const UserRecord& user) {
  UserBytes bytes{};
  encodeUser(user, bytes);
  return bytes;
}

TEST(LevelChanges, RaisingSetsOnlyTheLevelToTheReinstateLevel) {
  const ConfigRecord config = baseConfig();
  UserRecord user = userAt(config.bulletinLevel, {.filesDownloaded = 4, .filesUploaded = 2});
  user.userName.fill('N');
  UserRecord expected = user;
  expected.accessLevel = 'm';
  raiseToReinstateLevel(user, config);
  EXPECT_EQ(bytesOf(user), bytesOf(expected));
}

struct LowerCase {
  const char* name;
  bool violation;
  uint8_t levelBefore;
  uint8_t levelAfter;
};
void PrintTo(const LowerCase& c, std::ostream* os) {
  *os << c.name;
}

class Lowering : public testing::TestWithParam<LowerCase> {};

TEST_P(Lowering, LowersOnlyViolatorsAndToTheBulletinLevel) {
  const LowerCase& c = GetParam();
  const ConfigRecord config = baseConfig();
  UserRecord user = userAt(c.levelBefore, {.filesDownloaded = 10});
  user.userName.fill('N');
  UserRecord expected = user;
  expected.accessLevel = c.levelAfter;
  RecordVerdict verdict;
  verdict.violation = c.violation;
  lowerViolator(user, config, verdict);
  EXPECT_EQ(bytesOf(user), bytesOf(expected));
}

INSTANTIATE_TEST_SUITE_P(Verdicts, Lowering,
                         testing::Values(LowerCase{"violator_to_bulletin_level_not_downgrade_level",
                                                   true, 'M', 'x'},
                                         LowerCase{"violator_already_held_stays", true, 'x', 'x'},
                                         LowerCase{"passing_user_unchanged", false, 'M', 'M'},
                                         LowerCase{"no_level_unchanged", false, 0, 0}),
                         test_support::caseName<LowerCase>);

}  // namespace
}  // namespace skorv
