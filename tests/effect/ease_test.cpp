/*
 * Samples the easing curves, plain functions from a share of time to a progress value, at points
 * with known results, and checks that the doubles they return carry no more than float precision.
 */
#include "effect/ease.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

TEST(EaseCurves, ValuesAtSamplePoints) {
  struct Case {
    const char* name;
    EaseFunc curve;
    double t;
    double expected;
  };
  const Case cases[] = {
      {"linear", EaseLinear, 0.3, 0.3},
      {"sin quarter end", EaseSinQuarter, 1.0, 1.0},
      {"sin half start", EaseSinHalf, 0.0, 0.0},
      {"sin half middle", EaseSinHalf, 0.5, 1.0},
      {"sin half end", EaseSinHalf, 1.0, 0.0},
      {"abs sin half", EaseAbsSinHalf, 1.5, 1.0},
      {"abs sin full", EaseAbsSinFull, 0.75, 1.0},
      {"abs sin double", EaseAbsSinDouble, 0.125, 1.0},
      {"sqrt", EaseSqrt, 0.25, 0.5},
      {"sqrt sqrt", EaseSqrtSqrt, 0.0625, 0.5},
      {"root 8", EaseRoot8, 1.0 / 256, 0.5},
      {"root 16", EaseRoot16, 0.5, 0.958},
      {"square", EaseSquare, 0.5, 0.25},
      {"cube", EaseCube, 0.5, 0.125},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The tolerance has to cover the rounded 0.958: 0.5 to the power of 1/16 is nearer 0.9576.
    EXPECT_NEAR(c.expected, c.curve(c.t), 1e-3);
  }
}

TEST(EaseCurves, ResultsCarrySinglePrecision) {
  const EaseFunc curves[] = {EaseLinear, EaseSinQuarter, EaseSinHalf, EaseSqrt, EaseRoot16, EaseCube};
  for (EaseFunc curve : curves) {
    const double v = curve(0.3);
    // A round trip through float would change a value with extra double digits.
    EXPECT_EQ(static_cast<double>(static_cast<float>(v)), v);
  }
  EXPECT_EQ(0.0, EaseSinHalf(0.0));
  // A missing curve runs linearly.
  EXPECT_EQ(static_cast<double>(0.3f), ApplyEase(nullptr, 0.3));
}

}  // namespace
