// Table tests: a table of cases run as one parameterised test, each case a test of its own named
// after the case.
//
//   struct HeadingCase : test_support::NamedCase {
//     uint8_t kind;
//     std::string expected;
//   };
//   const HeadingCase kHeadings[] = {{"F", 'F', "..."}, {"X", 'X', ""}};
//
//   TABLE_TEST(Headings, ChosenByTheUpperCasedKind, kHeadings) {
//     const HeadingCase& c = GetParam();
//     ...
//   }
//
// TABLE_TEST_F(Fixture, ...) gives the test a fixture of its own. The case's name must be a valid
// test name (letters, digits, underscores); a failure, and ctest, show it.
#pragma once

#include <gtest/gtest.h>

#include <concepts>
#include <ostream>
#include <string>
#include <type_traits>
#include <utility>

namespace test_support {

// The first field of every case: its name.
struct NamedCase {
  const char* name;
};

// A case is printed as its name.
template <std::derived_from<NamedCase> Case>
void PrintTo(const Case& c, std::ostream* os) {
  *os << c.name;
}

// The case's `name` field as the test's name.
template <typename Case>
std::string caseName(const ::testing::TestParamInfo<Case>& tested) {
  return std::string(tested.param.name);
}

// The type of the cases of a table (an array).
template <typename Table>
using CaseOf = std::remove_cvref_t<decltype(std::declval<Table&>()[0])>;

}  // namespace test_support

#define TABLE_TEST_F(Fixture, Suite, Name, kCases)                                                 \
  class Suite : public Fixture,                                                                    \
                public ::testing::WithParamInterface<::test_support::CaseOf<decltype(kCases)>> {}; \
  INSTANTIATE_TEST_SUITE_P(Table, Suite, ::testing::ValuesIn(kCases),                              \
                           ::test_support::caseName<::test_support::CaseOf<decltype(kCases)>>);    \
  TEST_P(Suite, Name)

#define TABLE_TEST(Suite, Name, kCases) TABLE_TEST_F(::testing::Test, Suite, Name, kCases)
