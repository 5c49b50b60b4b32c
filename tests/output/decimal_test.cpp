/*
 * Checks putDecimal in two ways: a table of values at the edges of each digit count, and a sweep
 * of both 16-bit counter types against std::to_chars. Both go through decimal, so each call also
 * checks the guard byte behind the usable part of the buffer.
 */
#include "output/decimal.h"

#include <gtest/gtest.h>

#include <array>
#include <charconv>
#include <limits>
#include <string>

namespace skorv {
namespace {

// What putDecimal writes for the counter, with a guard byte after the longest form that must stay.
template <typename Counter>
std::string decimal(Counter value) {
  std::array<char, kLongestDecimal + 1> out;
  out.fill('#');
  // putDecimal returns one past its last character, and nothing here relies on a closing NUL, so
  // the text is cut out between the two pointers.
  const char* const end = putDecimal(out.data(), value);
  EXPECT_EQ(out.back(), '#') << "written past kLongestDecimal for " << value;
  return std::string(out.data(), static_cast<size_t>(end - out.data()));
}

TEST(Decimal, EdgesOfEachDigitCount) {
  const std::pair<int16_t, const char*> signedCases[] = {
      {-32768, "-32768"}, {-10000, "-10000"}, {-9999, "-9999"}, {-100, "-100"}, {-10, "-10"},
      {-9, "-9"},         {-1, "-1"},         {0, "0"},         {9, "9"},       {10, "10"},
      {99, "99"},         {100, "100"},       {999, "999"},     {1000, "1000"}, {9999, "9999"},
      {10000, "10000"},   {32767, "32767"},
  };
  for (const auto& [value, expected] : signedCases) EXPECT_EQ(decimal(value), expected);
  const std::pair<uint16_t, const char*> unsignedCases[] = {
      {0, "0"},       {9, "9"},         {10, "10"},       {100, "100"},
      {9999, "9999"}, {10000, "10000"}, {32768, "32768"}, {65535, "65535"},
  };
  for (const auto& [value, expected] : unsignedCases) EXPECT_EQ(decimal(value), expected);
}

// Every value of both counter types, against the standard conversion.
template <typename Counter>
void expectEveryValueAsToChars() {
  // v is wider than Counter because a 16-bit v would wrap from 32767 or 65535 to the minimum and
  // the loop would not end.
  for (int32_t v = std::numeric_limits<Counter>::min(); v <= std::numeric_limits<Counter>::max();
       ++v) {
    std::array<char, 12> reference{};
    const char* end = std::to_chars(reference.data(), reference.data() + reference.size(), v).ptr;
    const std::string expected(reference.data(), static_cast<size_t>(end - reference.data()));
    const std::string actual = decimal(static_cast<Counter>(v));
    // Stops at the first mismatch, as one wrong digit rule could otherwise report thousands of
    // failures.
    if (actual != expected) {
      ADD_FAILURE() << v << " written as \"" << actual << "\"";
      return;
    }
  }
}

TEST(Decimal, EverySignedCounterAsToChars) {
  expectEveryValueAsToChars<int16_t>();
}

TEST(Decimal, EveryUnsignedCounterAsToChars) {
  expectEveryValueAsToChars<uint16_t>();
}

}  // namespace
}  // namespace skorv
