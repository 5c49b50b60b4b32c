// Table tests: the name a parameterised test takes from its case, so that a failure names the row.
//
//   INSTANTIATE_TEST_SUITE_P(Kinds, Headings, testing::ValuesIn(kCases),
//                            test_support::caseName<HeadingCase>);
#pragma once

#include <gtest/gtest.h>

#include <string>

namespace test_support {

// The case's `name` field, which must be a valid test name (letters, digits, underscores).
template <typename Case>
std::string caseName(const ::testing::TestParamInfo<Case>& tested) {
  return std::string(tested.param.name);
}

}  // namespace test_support
