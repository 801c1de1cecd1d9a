// The long device runs over many effect numbers (the probe's journals, the
// sweep) cut into ranges of twenty-five numbers, one test each, so the ranges
// run side by side and no one test runs long. The last range takes every number
// above it, so a number added later always falls in some range.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "tests/effect/effect_fixture.h"

namespace effect_test {

constexpr int kNumberRangeWidth = 25;
constexpr int kNumberRanges = 29;

class EffectNumberRangeTest : public EffectDeviceTest, public ::testing::WithParamInterface<int> {
 public:
  static int RangeOf(int number) { return std::min(number / kNumberRangeWidth, kNumberRanges - 1); }

 protected:
  bool InRange(int number) const { return RangeOf(number) == GetParam(); }
};

// "numbers_300_324"; the last range is open: "numbers_700_up".
inline std::string NumberRangeName(const ::testing::TestParamInfo<int>& info) {
  const int first = info.param * kNumberRangeWidth;
  if (info.param == kNumberRanges - 1) return "numbers_" + std::to_string(first) + "_up";
  return "numbers_" + std::to_string(first) + "_" + std::to_string(first + kNumberRangeWidth - 1);
}

}  // namespace effect_test
