/*
 * Feeds typed texts to parseNumberEntry and compares each result with the NumberEntry its table
 * row expects. Accepted rows carry the number with a true flag; refused rows carry 0 with a false
 * one. GoogleTest turns each row into a test of its own, so one wrong row does not hide the
 * others.
 */
#include "setup/number_entry.h"

#include <gtest/gtest.h>

#include <string>

namespace skorv {
namespace {

struct SyntaxCase {
  std::string text;
  NumberEntry expected;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// SyntaxCase. The quotes make leading and trailing blanks visible in a failure.
void PrintTo(const SyntaxCase& c, std::ostream* os) {
  *os << '"' << c.text << '"';
}

class NumberSyntax : public testing::TestWithParam<SyntaxCase> {};

TEST_P(NumberSyntax, ParsesAsExpected) {
  EXPECT_EQ(parseNumberEntry(GetParam().text), GetParam().expected);
}

constexpr NumberEntry kInvalid{0, false};
constexpr NumberEntry valid(int32_t n) {
  return {n, true};
}

// In 32 bits $FFFFFFFF is -1, so -$FFFFFFFF is 1, and negating $80000000 gives the same pattern
// back. Decimal 2147483648 is refused with either sign, so the lowest value can be entered only in
// hexadecimal. The last row passes the length 2 because a plain literal would end at the NUL and
// test just "1".
INSTANTIATE_TEST_SUITE_P(
    Table, NumberSyntax,
    testing::Values(
        // Blanks: only leading ones, and only character 32.
        SyntaxCase{" 12", valid(12)}, SyntaxCase{"     12", valid(12)}, SyntaxCase{"12 ", kInvalid},
        SyntaxCase{"1 2", kInvalid}, SyntaxCase{"\t12", kInvalid}, SyntaxCase{"- 12", kInvalid},
        SyntaxCase{"$ 1F", kInvalid},
        // Signs.
        SyntaxCase{"+7", valid(7)}, SyntaxCase{"-5", valid(-5)}, SyntaxCase{" -0", valid(0)},
        SyntaxCase{"+-7", kInvalid}, SyntaxCase{"--7", kInvalid}, SyntaxCase{"+", kInvalid},
        SyntaxCase{"-", kInvalid}, SyntaxCase{"", kInvalid}, SyntaxCase{"   ", kInvalid},
        // Decimal limit: the magnitude is at most 2147483647, whatever the sign.
        SyntaxCase{"2147483647", valid(2147483647)}, SyntaxCase{"-2147483647", valid(-2147483647)},
        SyntaxCase{"2147483648", kInvalid}, SyntaxCase{"-2147483648", kInvalid},
        SyntaxCase{"99999999999", kInvalid}, SyntaxCase{"0002147483647", valid(2147483647)},
        // Hexadecimal: any 32-bit pattern, signed; leading zeros are not significant.
        SyntaxCase{"$1F", valid(31)}, SyntaxCase{"$1f", valid(31)}, SyntaxCase{"-$10", valid(-16)},
        SyntaxCase{"+$a", valid(10)}, SyntaxCase{"$FFFFFFFF", valid(-1)},
        SyntaxCase{"$7FFFFFFF", valid(2147483647)}, SyntaxCase{"$80000000", valid(-2147483647 - 1)},
        SyntaxCase{"-$80000000", valid(-2147483647 - 1)}, SyntaxCase{"-$FFFFFFFF", valid(1)},
        SyntaxCase{"$000000001", valid(1)}, SyntaxCase{"$00000000000", valid(0)},
        SyntaxCase{"$123456789", kInvalid}, SyntaxCase{"$100000000", kInvalid},
        SyntaxCase{"$", kInvalid}, SyntaxCase{"-$", kInvalid}, SyntaxCase{"$G", kInvalid},
        SyntaxCase{"$1G", kInvalid}, SyntaxCase{"$$1", kInvalid}, SyntaxCase{"1F", kInvalid},
        SyntaxCase{"0x1F", kInvalid}, SyntaxCase{"$-1", kInvalid},
        // Nothing may follow the last digit.
        SyntaxCase{"12a", kInvalid}, SyntaxCase{"12\r", kInvalid}, SyntaxCase{"1.5", kInvalid},
        SyntaxCase{std::string("1\0", 2), kInvalid}));

}  // namespace
}  // namespace skorv
