#include "battle/logic/effects/moves/warp_actions.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>

#include <deque>
#include <vector>

#include "battle/act/order.h"
#include "battle/act/suborders.h"
#include "battle/btSystem.h"
#include "battle/unit/object.h"
#include "data/dungeon_record.h"
#include "data/game_sections.h"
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
  for (const case_t& c : cases) EXPECT_EQ(prefer_distant(c.cells, area), c.kept);
}

TEST(WarpDestinations, ThePickIsTheEnginesDrawModuloTheCount) {
  ostrel::Xorshift::xorshift_t<32> engine{12345};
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
  const auto before = enemy->area;
  // A warp without a destination (p1 = 0) has no candidates: the placement
  // search over the target's area grown by 3 takes the first cell that
  // holds it, and the warp engine is not drawn from.
  const std::uint32_t engine = ostrel::data::dungeon_section().get_for_update().warp_rng().x;
  make<warp_t>(player, skill(0x10000007).code(7).param(1, 0).row);
  EXPECT_TRUE(compute(enemy));
  EXPECT_EQ(enemy->area.x0, before.x0 - 3);
  EXPECT_EQ(enemy->area.y0, before.y0);
  EXPECT_EQ(ostrel::data::dungeon_section().get_for_update().warp_rng().x, engine);
  int hides = 0, discards = 0;
  for (const auto& s : order->suborders) {
    hides += dynamic_cast<const ostrel::battle::act::hide_marker_t*>(s.get()) != nullptr;
    discards += dynamic_cast<const ostrel::battle::act::discard_object_t*>(s.get()) != nullptr;
  }
  EXPECT_EQ(hides, 1);
  EXPECT_EQ(discards, 1);
  EXPECT_EQ(lines(), std::vector<std::string>{"3 warped"});
}

// Floors with warp traps.
class WarpTraps : public rule_test::EffectTest {
 protected:
  // A floor trap of the kind at the letter's cell.
  void trap(char letter, std::int32_t kind) {
    rows_.push_back(battle_test::unit_row(0x400 + static_cast<std::int32_t>(rows_.size()), kind));
    ostrel::battle::unit::object_args_t args;
    args.system = world.get();
    args.serial = 0x20002000u + static_cast<std::uint32_t>(rows_.size());
    args.data = &rows_.back();
    world->cell_index.add(
        world->make_ltrap(args, cell_of(letter), 1, false, ostrel::battle::unit::ltrap_t::no_count));
  }
  static std::int32_t distance(const ostrel::stratum::rect_t& a, const ostrel::stratum::rect_t& b) {
    return std::max(std::abs(a.x0 - b.x0), std::abs(a.y0 - b.y0));
  }

  std::deque<ostrel::info::unitinf_t> rows_;
};

// When every warp trap is blocked, the squares widen around each trap found,
// also those the distance preference left out: a far trap (f) alone in a
// nook of walls is kept by the preference, a near one (n) is not, and the
// target lands beside the near one.
class BlockedWarp : public WarpTraps {
 protected:
  void SetUp() override {
    RuleTest::SetUp();
    floor("##################\n"
          "#1111111111#######\n"
          "#1a1n111111####f##\n"
          "#1111111111#######\n"
          "##################\n");
    texts({{2, 169, {"warped away"}}, {2, 170, {"warped"}}});
    user = unit('a', rule_test::enemy);
  }
  std::shared_ptr<battle_test::test_unit_t> user;
};

TEST_F(BlockedWarp, TheSquaresWidenAroundEveryTrapFound) {
  trap('n', 4);
  trap('f', 4);
  unit('n', rule_test::enemy);
  unit('f', rule_test::enemy);
  const ostrel::stratum::rect_t near{cell_of('n').x, cell_of('n').y, cell_of('n').x + 1, cell_of('n').y + 1};
  make<warp_t>(user, skill(0x10000007).code(7).param(1, 2).row);
  EXPECT_TRUE(compute(user));
  EXPECT_EQ(distance(user->area, near), 1);
}

// A party (the player p, valets v and w) and an enemy (a) in a room whose
// far end holds a cell for a warp trap (t).
class PartyWarp : public WarpTraps {
 protected:
  void SetUp() override {
    RuleTest::SetUp();
    floor("#############\n#1pvw11111t1#\n#1111111a111#\n#11111111111#\n#############\n");
    texts({{2, 170, {"warped"}}});
    player = player_unit('p');
    valet = unit('v', rule_test::valet);
    second = unit('w', rule_test::valet);
    enemy = unit('a', rule_test::enemy);
  }

  std::shared_ptr<ostrel::battle::unit::player_unit_t> player;
  std::shared_ptr<battle_test::test_unit_t> valet, second, enemy;
};

TEST_F(PartyWarp, OneWarpTrapTakesTheTargetElseItLandsNearby) {
  for (const bool with_trap : {false, true}) {
    SCOPED_TRACE(with_trap);
    if (with_trap) trap('t', 4);
    const auto before = enemy->area;
    make<warp_t>(player, skill(0x10000007).code(7).param(1, 2).row);
    EXPECT_TRUE(compute(enemy));
    if (with_trap) {
      EXPECT_EQ((point_t{enemy->area.x0, enemy->area.y0}), cell_of('t'));
    } else {
      EXPECT_LE(distance(enemy->area, before), 3);
    }
    rule_test::place_at(*enemy, cell_of('a'));
  }
}

TEST_F(PartyWarp, EveryMemberLandsBesideOneWarpedBeforeIt) {
  trap('t', 4);
  const auto far_from = [&](const std::shared_ptr<ostrel::battle::unit::unit_t>& u) {
    return distance(u->area, {1, 1, 2, 2}) > 3;
  };
  auto& warp = make<warp_t>(enemy, skill(0x10000007).code(7).param(1, 2).row);
  ostrel::battle::logic::status_list_t targets{&status(valet)};
  EXPECT_TRUE(warp.global_before_compute(targets));
  ASSERT_EQ(targets.size(), 3u) << "the player and the other valet join the warped valet";
  EXPECT_EQ(targets[1]->unit, player);
  EXPECT_EQ(targets[2]->unit, second);
  EXPECT_TRUE(compute(valet));
  EXPECT_EQ((point_t{valet->area.x0, valet->area.y0}), cell_of('t'));
  EXPECT_TRUE(compute(player));
  EXPECT_EQ(distance(player->area, valet->area), 1) << "beside the valet warped first";
  EXPECT_TRUE(compute(second));
  EXPECT_EQ(std::min(distance(second->area, valet->area), distance(second->area, player->area)), 1);
  EXPECT_TRUE(far_from(player) && far_from(second)) << "nobody stayed at the start";
  EXPECT_NE(player->area, second->area);
}

}  // namespace
