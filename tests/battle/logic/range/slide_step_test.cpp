/*
 * Asks slide_step for one direction after another from a single cell and checks the step granted:
 * the direction itself, a neighbouring one along an open side, or -1 for none. Directions run
 * clockwise from north, 0 to 7, and angles are radians in the same sense, pi/4 to a direction.
 */
#include "battle/logic/range/usability.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "battle/btSystem.h"
#include "tests/battle/support/rule_fixture.h"

namespace {

using namespace ostrel::battle::logic;
using rule_test::RuleTest;

class SlideStep : public RuleTest {};

// The battle input's step question: a direction key moves the player where
// it can go and only turns it where it cannot.
TEST_F(SlideStep, StepForAWantedDirection) {
  floor("######\n"
        "#1####\n"
        "#1ae1#\n"
        "#1111#\n"
        "######\n");
  auto a = unit('a', rule_test::player);
  unit('e', rule_test::enemy);
  constexpr float eighth = std::numbers::pi_v<float> / 4.0f;
  // NaN is passed where there is no angle. North-west still turns into west then, because west is
  // its only open side.
  const float key = std::nanf("");
  const struct {
    const char* name;
    std::int32_t wanted;
    float angle;
    std::int32_t step;
  } cases[] = {
      {"south: open floor", 4, 4 * eighth, 4},
      {"west: open floor", 6, 6 * eighth, 6},
      {"south-west: both corner cells open", 5, 5 * eighth, 5},
      {"north: a wall, the player turns", 0, 0.0f, -1},
      {"north with the stick leaning west slides west", 0, -0.3f, 6},
      {"north-west past a wall corner slides along the open side", 7, key, 6},
      {"east: an enemy stands there", 2, 2 * eighth, -1},
      {"no direction", -1, key, -1},
      {"a direction above 7", 8, key, -1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(slide_step(*a, c.wanted, c.angle), c.step);
  }
}

}  // namespace
