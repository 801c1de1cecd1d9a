/*
 * Tests three turn rules: which step a wanted direction leads to, turning without moving, and
 * whether an object under an area is a way out. Each test draws a small map first, puts units or
 * objects on it, then runs a table of cases against one shared world. What one case changes is
 * still there for the next unless the loop clears it. Directions run clockwise from 0, north, to
 * 7, north-west.
 */
#include "battle/logic/turn_rules.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <numbers>
#include <string>
#include <vector>

#include "battle/btSystem.h"
#include "battle/unit/object.h"
#include "battle/unit/player_unit.h"
#include "tests/battle/support/rule_fixture.h"
#include "tests/support/facade_double.h"

namespace {

using namespace ostrel::battle::logic;
using rule_test::RuleTest;

class TurnRules : public RuleTest {};

// A new world's rules answer the battle input's step question: a direction
// key moves the player where it can go and only turns it where it cannot.
TEST_F(TurnRules, StepForAWantedDirection) {
  // The player stands at column 2, row 2, with a wall to the north and the enemy to the east. The
  // north-west cell is open, but the wall beside it blocks the diagonal, so direction 7 ends as 6.
  floor("######\n"
        "#1####\n"
        "#1ae1#\n"
        "#1111#\n"
        "######\n");
  auto a = unit('a', rule_test::player);
  unit('e', rule_test::enemy);
  const auto rules = make_rules().turn;
  // A direction times this is its angle in radians: 6, west, gives 6 * pi/4 = 3*pi/2.
  constexpr float eighth = std::numbers::pi_v<float> / 4.0f;
  // Stands for input without a stick angle. Comparisons with NaN are false, so it cannot count as
  // leaning to either side.
  const float key = std::nanf("");
  const struct {
    const char* name;
    std::int32_t wanted;
    // The lean decides only how a blocked direction slides: for north, -0.3 lies slightly to the
    // west and gives 6, while exactly 0.0 gives -1.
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
    EXPECT_EQ(rules->step_direction(*world, *a, c.wanted, c.angle), c.step);
  }
}

// A turn-only direction turns the player on the spot: the figure turns once
// for each change, no turn passes, and what is no direction changes nothing.
TEST_F(TurnRules, TurningOnTheSpot) {
  floor("#####\n"
        "#1a1#\n"
        "#####\n");
  ostrel::test::facade_double_t screen;
  world->interface = &screen;
  const auto player = player_unit('a');
  // South differs from the first case's east, so that case is a real change. The rows depend on
  // their order: "east again" needs the facing left by the row before.
  player->dir = 4;
  const auto rules = make_rules().turn;
  const std::uint32_t turns[] = {world->pc_turn, world->en_turn};
  const struct {
    const char* name;
    std::int32_t direction;
    std::int32_t facing;
    bool turned;
  } cases[] = {
      {"east", 2, 2, true},
      {"east again", 2, 2, false},
      {"north-west, toward a wall", 7, 7, true},
      {"no direction", -1, 7, false},
      {"a direction above 7", 8, 7, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    screen.journal.clear();
    rules->turn_facing(*world, c.direction);
    screen.run();
    EXPECT_EQ(player->dir, c.facing);
    char line[64];
    std::snprintf(line, sizeof line, "turn(0x%08X,%d,false,false)", static_cast<unsigned>(player->serial),
                  c.direction);
    EXPECT_EQ(screen.journal, c.turned ? std::vector<std::string>{line} : std::vector<std::string>{});
  }
  EXPECT_EQ(player->cell(), cell_of('a'));
  EXPECT_EQ(world->pc_turn, turns[0]);
  EXPECT_EQ(world->en_turn, turns[1]);
  // The world belongs to the fixture and outlives this local screen, so the pointer must go before
  // the screen does. The checks above are EXPECTs, which let a failing test still get here.
  world->interface = nullptr;
}

// Only an object whose row marks an exit and whose number names a way out
// takes the player on; the way is its number.
TEST_F(TurnRules, TheWayOutUnderAnArea) {
  floor("#####\n"
        "#111#\n"
        "#####\n");
  auto& exit_row = unit_row(0x01000002);
  exit_row.weapon_mask = 2;
  auto& pit_row = unit_row(0x01000001);
  pit_row.weapon_mask = 0;
  const struct {
    const char* name;
    const ostrel::info::unitinf_t* row;
    std::uint32_t no;
    // Left, top, right, bottom, with right and bottom excluded: {1, 1, 2, 2} covers column 1 only
    // and misses the object at column 2.
    ostrel::stratum::rect_t area;
    std::int32_t way;
  } cases[] = {
      {"stairs to the next floor", &exit_row, 0x80000001u, {2, 1, 3, 2}, static_cast<std::int32_t>(0x80000001u)},
      {"the dungeon's exit", &exit_row, 0x80000003u, {2, 1, 3, 2}, static_cast<std::int32_t>(0x80000003u)},
      {"an area beside it", &exit_row, 0x80000001u, {1, 1, 2, 2}, 0},
      {"a larger area over it", &exit_row, 0x80000001u, {1, 1, 4, 2}, static_cast<std::int32_t>(0x80000001u)},
      {"a number that names no way out", &exit_row, 0x80000004u, {2, 1, 3, 2}, 0},
      {"a trap's row", &pit_row, 0x80000001u, {2, 1, 3, 2}, 0},
  };
  std::int32_t counter = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Leaves one object per case, so an exit from an earlier row cannot answer for this one.
    world->cell_index.clear();
    ostrel::battle::unit::object_args_t o;
    o.system = world.get();
    o.data = c.row;
    o.serial = ostrel::battle::unit::make_serial(counter);
    world->cell_index.add(world->make_ltrap(o, {2, 1}, static_cast<std::int32_t>(c.no), false, 1));
    EXPECT_EQ(way_out_in(*world, c.area), c.way);
  }
}

}  // namespace
