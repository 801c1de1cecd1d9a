/*
 * Checks which cells the use-area preview draws for a skill row, in which colour, and when it adds
 * the throwing arrow or the box for moved companions. Each test shapes a row and the range
 * patterns it names, asks io_t for the area, and compares the parts behind the returned handle.
 * Expected cells come mostly from effect_area_of, the same calculation of reach that game logic
 * offers, so the tests pin down the drawing and not the reach itself. Patterns hold offsets from
 * the user or the aimed cell and turn with the player's direction.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "battle/btSystem.h"
#include "battle/logic/effects/moves/swap_actions.h"
#include "battle/logic/range/range_effect_area.h"
#include "battle/stratum/grid_lines.h"
#include "battle/unit/valet_unit.h"
#include "battle/world/game_io.h"
#include "core/process_wrapper.h"
#include "tests/battle/support/range_docs.h"
#include "tests/battle/world/game_io_fixture.h"

namespace {

using namespace game_io_test;
using ostrel::stratum::point_t;
using cells_t = std::vector<point_t>;

constexpr std::uint32_t orange = 0xFFFF8000u;
constexpr std::uint32_t yellow = 0xFFFFFF00u;

// The floor of the fixture is one row: the player at (2, 1) facing east,
// the cells (3, 1) to (5, 1) ahead.
class UseArea : public GameIo {
 protected:
  void SetUp() override {
    GameIo::SetUp();
    // Three cells ahead; around each, the cell itself with its units.
    battle_test::range_doc_t()
        .pattern(6, 1, 0, {{1, 0, 2, 0, 3, 0}})
        .pattern(0x220000F1, 1, 0, {{0, 0}})
        .put();
    player = with_player();
    // Direction 2 is east, so the offsets 1, 2 and 3 of pattern 6 land on (3, 1), (4, 1) and (5,
    // 1).
    player->dir = 2;
  }
  // A row of the three-cell range taking units of any side.
  ostrel::info::skillinf_t row(std::int32_t type = 0) const {
    ostrel::info::skillinf_t r{};
    const std::int32_t range = 6, secondary = 0x220000F1;
    // The two pattern ids are written by byte offset: 12 takes the range from the user, 16 the
    // area around each aimed cell. Tests that need other patterns overwrite the same bytes.
    std::memcpy(reinterpret_cast<unsigned char*>(&r) + 12, &range, 4);
    std::memcpy(reinterpret_cast<unsigned char*>(&r) + 16, &secondary, 4);
    r.effect_type = type;
    r.flags84 = 0x30;
    return r;
  }
  // The reference points into the object the handle owns, so the area must outlive its use. By
  // part: 0 is the grid lines, 1 the orange cells, 2 the yellow cells, 3 the box for moved
  // companions. An area without a handle must not be passed.
  static const ostrel::battle::use_area_marks_t& marks(const ostrel::camp::use_area_t& area) {
    return *std::static_pointer_cast<ostrel::battle::use_area_marks_t>(area.handle);
  }
  static bool shows(const std::shared_ptr<void>& part, const cells_t& cells, std::uint32_t colour) {
    return std::static_pointer_cast<ostrel::stratum::raw_grid_pts_t>(part)->matches(cells, colour);
  }
  // Every cell of the row's groups and its extra cells, in (y, x) order.
  cells_t all_cells(const ostrel::info::skillinf_t& r) {
    const auto found = ostrel::battle::logic::effect_area_of(r, *player, player->dir);
    cells_t out = found.cells;
    for (const auto& g : found.areas) out.insert(out.end(), g.cells.begin(), g.cells.end());
    // Groups can share cells, and unique removes only equal neighbours, so the sort has to come
    // first.
    std::sort(out.begin(), out.end(), [](point_t a, point_t b) { return a.y != b.y ? a.y < b.y : a.x < b.x; });
    out.erase(std::unique(out.begin(), out.end()), out.end());
    return out;
  }

  std::shared_ptr<ostrel::battle::unit::player_unit_t> player;
};

TEST_F(UseArea, WithoutThePreviewTheCellsAreYellowWithItTheAreaIsOrangeAndTheTargetYellow) {
  const auto foe = unit('v');
  const auto r = row();
  const cells_t cells = all_cells(r);
  ASSERT_FALSE(cells.empty());
  io_t io(*world);

  const auto plain = io.area_info(&r);
  // Without the preview no cell is singled out: the orange part exists but is empty, and the whole
  // reach is yellow.
  EXPECT_TRUE(shows(marks(plain).parts[1], {}, orange));
  EXPECT_TRUE(shows(marks(plain).parts[2], cells, yellow));
  EXPECT_NE(marks(plain).parts[0], nullptr) << "the grid lines";
  EXPECT_FALSE(plain.low_side);

  const auto preview = io.area_info_at(&r, nullptr);
  const point_t target = foe->cell();
  cells_t area = cells;
  // The target changes colour and is not drawn twice, so it leaves the orange list when it enters
  // the yellow one.
  std::erase(area, target);
  EXPECT_TRUE(shows(marks(preview).parts[1], area, orange));
  EXPECT_TRUE(shows(marks(preview).parts[2], {target}, yellow));
}

TEST_F(UseArea, ACellTheFloorLacksIsNotDrawn) {
  unit('v');
  const auto r = row();
  const cells_t cells = all_cells(r);
  // Tiles are stored row by row, seven to a row, so (5, 1) is at 5 + 1 * 7 = 12. The expected
  // cells were collected before this change and still include it.
  world->stratum.map->tiles[5 + 7].floor = 0;  // (5, 1)
  io_t io(*world);
  cells_t shown = cells;
  std::erase(shown, point_t{5, 1});
  EXPECT_TRUE(shows(marks(io.area_info(&r)).parts[2], shown, yellow));
}

TEST_F(UseArea, ARowOfExtraCellsShowsThemNearestFirstWithoutAnArea) {
  auto r = row();
  r.pad81[2] = 0x08;  // byte 83 bit 3
  const auto found = ostrel::battle::logic::effect_area_of(r, *player, player->dir);
  ASSERT_FALSE(found.cells.empty());
  io_t io(*world);
  const auto preview = io.area_info_at(&r, nullptr);
  EXPECT_TRUE(shows(marks(preview).parts[1], {}, orange));
  cells_t nearest_first = found.cells;
  // Orders by squared distance from the player at (2, 1): (3, 1) gives 1 and (4, 1) gives 4. The
  // stable sort keeps cells at equal distance in the order they were found.
  std::stable_sort(nearest_first.begin(), nearest_first.end(), [](point_t a, point_t b) {
    return (a.x - 2) * (a.x - 2) + (a.y - 1) * (a.y - 1) < (b.x - 2) * (b.x - 2) + (b.y - 1) * (b.y - 1);
  });
  EXPECT_TRUE(shows(marks(preview).parts[2], nearest_first, yellow));
}

TEST_F(UseArea, AThrownRowFacingSouthIsLowAndDrawsTheArrow) {
  auto r = row(1);
  r.args[0] = 3;
  io_t io(*world);
  EXPECT_FALSE(io.area_info_at(&r, nullptr).low_side);
  // Direction 4 is south; the row is the same as in the check above, so the turn alone makes the
  // side low.
  player->dir = 4;
  const auto south = io.area_info_at(&r, nullptr);
  EXPECT_TRUE(south.low_side);
  const auto has_arrow = [this] {
    // rfind with position 0 can match only at the start of the line, which makes it a prefix test.
    return std::any_of(facade->journal.begin(), facade->journal.end(),
                       [](const std::string& line) { return line.rfind("pointing_arrow(", 0) == 0; });
  };
  EXPECT_TRUE(has_arrow());
  // Without a direction the ends coincide: no arrow.
  facade->journal.clear();
  player->dir = -1;
  io.area_info_at(&r, nullptr);
  EXPECT_FALSE(has_arrow());
}

TEST_F(UseArea, OfTwoTargetsAtOneDistanceTheFirstInUnitOrderIsTheNearest) {
  // The cell ahead, and around it that cell and the one behind the player:
  // one group with a foe on either side of the player.
  battle_test::range_doc_t().pattern(7, 1, 0, {{1, 0}}).pattern(8, 1, 0, {{-2, 0, 0, 0}}).put();
  const auto east = unit('v');
  const auto west = unit('v');
  // Puts this foe on (1, 1), behind the player. The aim is (3, 1), and pattern 8 adds the offsets
  // -2 and 0 to it, giving (1, 1) and (3, 1), each one cell from the player.
  west->area = {1, 1, 2, 2};
  auto r = row();
  const std::int32_t ahead = 7, both_sides = 8;
  std::memcpy(reinterpret_cast<unsigned char*>(&r) + 12, &ahead, 4);
  std::memcpy(reinterpret_cast<unsigned char*>(&r) + 16, &both_sides, 4);
  const auto found = ostrel::battle::logic::effect_area_of(r, *player, player->dir);
  ASSERT_EQ(found.areas.size(), 1u);
  ASSERT_EQ(found.areas.front().units.size(), 2u);
  // The first unit is read from the group, so the test assumes nothing about which foe the group
  // lists first, only that the preview follows that order.
  const point_t first = found.areas.front().units.front()->cell();
  io_t io(*world);
  const auto preview = io.area_info_at(&r, nullptr);
  EXPECT_TRUE(shows(marks(preview).parts[2], {first}, yellow));
  const point_t other = first == east->cell() ? west->cell() : east->cell();
  EXPECT_TRUE(shows(marks(preview).parts[1], {other}, orange));
}

TEST_F(UseArea, ARowThatMovesTheCompanionsBoxesTheCellsTheyWouldTake) {
  ostrel::battle::unit::valet_args_t args;
  static_cast<ostrel::battle::unit::unit_args_t&>(args) =
      world_unit_args(&unit_row(0x300 + 'v'), cell_of('v'), rule_test::valet);
  auto companion = world->make_valet_unit(args);
  world->units[static_cast<std::int32_t>(companion->serial)] = companion;
  companion->set_hp(10.0, false);
  auto r = row(55);
  r.args[0] = 6;       // around the player: the three cells ahead
  r.pad81[1] = 0x20;   // byte 82 bit 5: no bodies boxed
  // The companions' plan is made for the running battle.
  auto& wrapper = ostrel::process::stepping::wrapper();
  ASSERT_EQ(wrapper.launch([this] { return std::static_pointer_cast<ostrel::core::core_t>(world); }), 1);
  // Stops the wrapper and deletes its body at the end of the scope, also when an ASSERT below
  // returns early. It is declared after the launch check, so it runs only for a battle that did
  // start.
  struct stop_t {
    ~stop_t() {
      auto& w = ostrel::process::stepping::wrapper();
      w.stop();
      delete w.body;
    }
  } stop;
  std::set<ostrel::stratum::grid_no> planned;
  ASSERT_TRUE(ostrel::battle::logic::swap_t::collect_cells(r, planned));
  cells_t moved;
  for (const ostrel::stratum::grid_no n : planned) moved.push_back(ostrel::stratum::from_grid_no(n));
  io_t io(*world);
  const auto plain = io.area_info(&r);
  // Compares the box itself, not its cells: asking the model again for the same cells must give
  // the box the preview already holds.
  EXPECT_EQ(marks(plain).parts[3], world->stratum.model->acquire_grid_box(moved));
  // Outside the reach they are drawn in the area's colour too.
  const cells_t reach = all_cells(r);
  // Cells the companions would take beyond the row's reach. They are orange even without the
  // preview, where the orange part is otherwise empty.
  cells_t outside;
  for (const point_t& p : moved)
    if (std::find(reach.begin(), reach.end(), p) == reach.end()) outside.push_back(p);
  EXPECT_TRUE(shows(marks(plain).parts[1], outside, orange));
}

TEST_F(UseArea, ARodsReachWidensWithThePlayersPassive86) {
  // The row reaches one cell ahead, two more for each step of passive 86;
  // the rod names its own area around the aim: the aimed cell alone.
  battle_test::range_doc_t()
      .pattern(6, 1, 0x1000, {{1, 0}})
      .pattern(7, 1, 0, {{1, 0, 2, 0, 3, 0}})
      .pattern(8, 1, 0, {{0, 0}})
      .pattern(0x220000F1, 1, 0, {{0, 0}})
      .put();
  constexpr std::int32_t rod = 0x21000070;
  ASSERT_TRUE(test_support::put_fld_table("btUnit", 76, {fld_record_t(76).i32(0, rod).i32(8, 0x21000061).i32(12, 10)}));
  // Drops the tables already loaded so that the next lookup reads the rod's record written above.
  ostrel::info::unload_master_tables();
  player_passive(86, 1);
  const auto foe = unit('v');
  // Moves the foe to (5, 1), three cells ahead. One step of the passive gives 1 + 2 = 3 cells of
  // reach, just enough; without it the row would end at (3, 1).
  foe->area = {5, 1, 6, 2};
  item_t wand = stack(rod, 1, item_t::kIdentified);
  const std::int32_t own_area = 8;
  // Copies the bits of the integer and does not convert it: as a float value, 8 would be stored as
  // 0x41000000 and no longer name pattern 8.
  std::memcpy(&wand.float_value, &own_area, 4);
  const auto r = row();
  io_t io(*world);
  const auto preview = io.area_info_at(&r, &wand);
  EXPECT_TRUE(shows(marks(preview).parts[2], {foe->cell()}, yellow)) << "the rod reaches the foe three cells ahead";
}

TEST_F(UseArea, NoRowGivesNoPreview) {
  io_t io(*world);
  // A null row is accepted and gives an empty area, so a caller has to test the handle before
  // using its parts.
  const auto none = io.area_info_at(nullptr, nullptr);
  EXPECT_EQ(none.handle, nullptr);
  EXPECT_FALSE(none.low_side);
}

}  // namespace
