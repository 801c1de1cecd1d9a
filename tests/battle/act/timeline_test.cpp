/*
 * Pins down how a timeline turns a time into a node: asking twice for one time gives the same
 * node, and times count from a base that wait_until moves forward.
 */
#include "battle/act/timeline.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

#include "tests/support/facade_double.h"

namespace {

using ostrel::Interface::handle_t;
namespace act = ostrel::battle::act;

TEST(Timeline, OneMarkPerTimeWithOneNaNMarkAndBothZerosTogether) {
  ostrel::test::facade_double_t facade;
  act::timeline_t line(&facade, facade.container()->push(facade.wait(0.0)));
  const double nan_a = std::numeric_limits<double>::quiet_NaN();
  EXPECT_EQ(line.at(0.5), line.at(0.5));
  EXPECT_NE(line.at(0.5), line.at(0.5000001));
  EXPECT_EQ(line.at(nan_a), line.at(-nan_a));
  EXPECT_EQ(line.at(-0.0), line.at(0.0));
  // The eight lookups leave four marks: 0.5, 0.5000001, one NaN and one zero.
  EXPECT_EQ(line.points.size(), 4u);
}

TEST(Timeline, WaitUntilRebasesSoLaterMarksCountFromThere) {
  ostrel::test::facade_double_t facade;
  act::timeline_t line(&facade, facade.container()->push(facade.wait(0.0)));
  handle_t first = line.at(0.5);
  line.wait_until(0.5);
  // Now counted from 0.5, so this is due 1.0 s from the start.
  handle_t second = line.at(0.5);
  EXPECT_NE(first, second);
  std::vector<double> done;
  first->push(facade.callback([&] { done.push_back(facade.now()); }));
  second->push(facade.callback([&] { done.push_back(facade.now()); }));
  facade.run(0.125);
  ASSERT_EQ(done.size(), 2u);
  EXPECT_NEAR(done[1] - done[0], 0.5, 1e-9);
}

}  // namespace
