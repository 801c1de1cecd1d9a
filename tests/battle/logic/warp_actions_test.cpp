/*
 * Checks how a warp chooses its target cell and what it does to a hostile unit. The first two
 * tests call the choosing functions alone, while WarpEffects sets up a small floor, runs the
 * action through compute and reads the outcome from the unit, the order's suborders and the text
 * lines.
 */
#include "battle/logic/warp_actions.h"

#include <gtest/gtest.h>

#include <vector>

#include "battle/act/order.h"
#include "battle/act/suborders.h"
#include "tests/battle/support/effect_fixture.h"

namespace {

using namespace ostrel::battle::logic;
using ostrel::stratum::point_t;

TEST(WarpDestinations, DistantCandidatesArePreferred) {
  const ostrel::stratum::rect_t area{0, 0, 1, 1};
  struct case_t {
    std::vector<point_t> cells;
    std::vector<point_t> kept;
  } cases[] = {
      {{{7, 0}, {4, 0}}, {{7, 0}}},
      {{{4, 0}, {2, 0}}, {{4, 0}}},
      {{{2, 0}, {1, 1}}, {{2, 0}, {1, 1}}},
      {{{1, 0}}, {{1, 0}}},
  };
  // Distance works in tiers: of 7 and 4 only 7 is kept, of 4 and 2 only 4, but 2 and 1 count
  // alike. Without a distant cell the list comes back whole and in order.
  for (const case_t& c : cases) EXPECT_EQ(prefer_distant(c.cells, area), c.kept);
}

TEST(WarpDestinations, ThePickIsTheEnginesDrawModuloTheCount) {
  ostrel::Xorshift::xorshift_t<32> engine{12345};
  // Copied before the draw, so that equal states at the end show that warp_pick used exactly one
  // draw.
  ostrel::Xorshift::xorshift_t<32> copy = engine;
  const std::uint32_t draw = copy();
  EXPECT_EQ(warp_pick(engine, 5), draw % 5);
  EXPECT_EQ(engine.x, copy.x);
}

// A player (p) and an enemy (a) on a floor with room around them.
class WarpEffects : public rule_test::EffectTest {
 protected:
  void SetUp() override {
    RuleTest::SetUp();
    floor("############\n#1p11111a11#\n#1111111111#\n#1111111111#\n############\n");
    texts({{2, 170, {"warped"}}, {2, 169, {"warped away"}}});
    player = player_unit('p');
    enemy = unit('a', rule_test::enemy);
  }
  std::shared_ptr<ostrel::battle::unit::player_unit_t> player;
  std::shared_ptr<battle_test::test_unit_t> enemy;
};

TEST_F(WarpEffects, AHostileTargetIsHiddenAndItsMarkerDiscarded) {
  // Held by value, since compute changes the unit's own area.
  const auto before = enemy->area;
  make<warp_t>(player, skill(0x10000007).code(7).param(1, 0).row);
  EXPECT_TRUE(compute(enemy));
  EXPECT_NE(enemy->area, before);
  int hides = 0, discards = 0;
  for (const auto& s : order->suborders) {
    // The suborders are held by a common base, so the cast picks out the type and each match adds
    // 1.
    hides += dynamic_cast<const ostrel::battle::act::hide_marker_t*>(s.get()) != nullptr;
    discards += dynamic_cast<const ostrel::battle::act::discard_object_t*>(s.get()) != nullptr;
  }
  EXPECT_EQ(hides, 1);
  EXPECT_EQ(discards, 1);
  EXPECT_EQ(lines(), std::vector<std::string>{"3 warped"});
}

}  // namespace
