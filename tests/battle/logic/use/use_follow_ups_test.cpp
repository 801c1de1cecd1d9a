#include "battle/logic/use/use_follow_ups.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "battle/act/action.h"
#include "battle/act/show_log.h"
#include "battle/act/suborders.h"
#include "battle/btSystem.h"
#include "battle/logic/range/range_effect_cells.h"
#include "battle/logic/use_context.h"
#include "battle/stratum/grid.h"
#include "battle/unit/object.h"
#include "tests/battle/support/rule_fixture.h"

namespace {

using namespace ostrel::battle::logic;
using ostrel::battle::unit::litem_t;
using ostrel::stratum::point_t;
namespace act = ostrel::battle::act;

class UseFollowUps : public rule_test::RuleTest {
 protected:
  void SetUp() override {
    RuleTest::SetUp();
    floor("#########\n#1111111#\n#1abcd11#\n#1111111#\n#########\n");
    user = unit('a', rule_test::player);
  }
  // An item of the row lying at the cell (in the cell index when `lying`).
  std::shared_ptr<litem_t> item(const ostrel::info::unitinf_t& row, point_t cell, bool lying = true) {
    ostrel::battle::unit::object_args_t args;
    args.system = world.get();
    args.data = &row;
    args.serial = ostrel::battle::unit::make_serial(world->stratum_cell);
    auto made = std::make_shared<litem_t>(args, cell, battle_test::test_item(row.id, false));
    made->item.flags |= ostrel::data::item_t::kUnidentified;
    if (lying) world->cell_index.add(made);
    return made;
  }
  // For each object shown, the serial its footer names and the cells the
  // radar touches after it. The objects come in the order of their identity,
  // which no test can fix, so the list is sorted.
  static std::vector<std::string> shown(const act::action_t& order) {
    std::vector<std::string> out;
    for (const auto& so : order.suborders) {
      if (const auto* f = dynamic_cast<const act::footer_so*>(so.get()))
        out.push_back("footer " + std::to_string(f->serial & 0xFF) + ";");
      if (const auto* t = dynamic_cast<const act::touch_ladar_so*>(so.get()))
        for (const auto c : t->cells) {
          if (out.empty()) out.emplace_back();
          out.back() += "radar " + std::to_string(c) + ";";
        }
    }
    std::sort(out.begin(), out.end());
    return out;
  }
  std::shared_ptr<battle_test::test_unit_t> user;
};

// A thrown object reaches in each group the first unit on its path, not the
// first one listed; a group whose units stand off the path is reached by none.
TEST_F(UseFollowUps, AThrownObjectReachesTheFirstUnitOnItsPath) {
  auto b = unit('b');
  auto d = unit('d');
  effect_cells_t groups;
  groups.areas.push_back({{2, 2, 7, 3}, {}, {d, b}});
  // The middle of this group is (4, 1): the path runs along row 1 and misses d.
  groups.areas.push_back({{3, 0, 6, 3}, {}, {d}});
  groups.areas.push_back({{2, 2, 3, 3}, {}, {}});
  apply_object_reach(groups, *user);
  ASSERT_EQ(groups.areas[0].units.size(), 1u);
  EXPECT_EQ(groups.areas[0].units.front(), b);
  EXPECT_TRUE(groups.areas[1].units.empty());
  EXPECT_TRUE(groups.areas[2].units.empty());
}

// The radar look reveals the area's cells and shows the objects on them; a
// far strike whose row asks for it also reveals the straight line to the area.
TEST_F(UseFollowUps, TheRadarLookRevealsTheAreaAndAFarStrikesLine) {
  auto& row = unit_row(0x06000001);
  row.kind = 6;
  auto on_line = item(row, {3, 2});
  auto in_area = item(row, {5, 2});
  const auto line_no = ostrel::stratum::to_grid_no({3, 2});
  const auto area_no = ostrel::stratum::to_grid_no({5, 2});
  for (const bool far : {false, true}) {
    SCOPED_TRACE(far);
    auto& s = skill(0x10000090 + far).code(2).put<std::uint8_t>(34, far ? 0x40 : 0);
    act::action_t order(*world, *user, s.row, nullptr, 0, false);
    order.origin_area = {5, 2, 6, 3};
    reveal_use_area(order, *user, s.row, {area_no});
    const auto shows = [](const litem_t& lying, ostrel::stratum::grid_no cell) {
      return "footer " + std::to_string(lying.serial & 0xFF) + ";radar " + std::to_string(cell) + ";";
    };
    const std::string area_shown = shows(*in_area, area_no);
    const std::string line_shown = shows(*on_line, line_no);
    std::vector<std::string> expected{area_shown};
    if (far) expected.push_back(line_shown);
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(shown(order), expected);
  }
}

// The used item becomes known, and every lying item of its kind with it;
// equipment only piece by piece.
TEST_F(UseFollowUps, UsingAnItemIdentifiesItsKind) {
  for (const std::int32_t kind : {6, 7}) {
    SCOPED_TRACE(kind);
    auto& row = unit_row(0x06000010 + kind);
    row.kind = kind;
    auto used = item(row, {1, 1}, false);
    auto lying = item(row, {6, 1});
    act::action_t order(*world, *user, skill(0x10000095).row, nullptr, 0, false);
    const use_context_t use(std::static_pointer_cast<ostrel::battle::unit::object_t>(used), nullptr, 0);
    identify_used_item(order, use);
    EXPECT_TRUE(used->item.identified());
    EXPECT_EQ(lying->item.identified(), kind == 6);
    EXPECT_EQ(order.suborders.size(), kind == 6 ? 2u : 1u);
  }
}

// A thrown object lands on its aim, or next to what lies there; an item of
// class 61 breaks when the break count says so, and logs its line. The
// order's throw record keeps the end and the flight (cells over speed 4).
TEST_F(UseFollowUps, AThrownObjectLandsOrBreaks) {
  texts({{1, 303, {"<item> broke"}}, {1, 0x06000020, {"Pot"}}});
  auto& pot = unit_row(0x06000020);
  pot.kind = 6;
  pot.alias_id = 0x21000061;
  auto& stone = unit_row(0x06000021);
  stone.kind = 6;
  auto& s = skill(0x10000096).code(1).param(0, 4);
  item(stone, {4, 1});
  struct case_t {
    const char* name;
    const ostrel::info::unitinf_t* row;
    point_t aim;
    double breaks;  // btConfig 217
    landing_t mode;
    point_t cell;
    double flight;
  };
  const case_t cases[] = {
      {"on its aim", &stone, {5, 1}, 0.0, landing_landed, {5, 1}, 0.75},
      {"beside what lies there", &stone, {4, 1}, 0.0, landing_landed, {4, 2}, 0.5},
      {"a pot that breaks", &pot, {5, 1}, 1.0, landing_broke, {5, 1}, 0.75},
      {"a pot that holds", &pot, {5, 1}, 0.0, landing_landed, {5, 1}, 0.75},
      {"at the thrower's feet", &stone, {2, 2}, 0.0, landing_landed, {2, 2}, 0.0},
  };
  for (const case_t& c : cases) {
    SCOPED_TRACE(c.name);
    config({{217, c.breaks}});
    auto thrown = item(*c.row, {1, 2});
    act::action_t order(*world, *user, s.row, nullptr, 0, false);
    const use_context_t use(std::static_pointer_cast<ostrel::battle::unit::object_t>(thrown), nullptr, 0);
    const landing_result_t landed = land_object(order, *user, use, s.row, c.aim);
    EXPECT_EQ(landed.mode, c.mode);
    EXPECT_EQ(landed.cell, c.cell);
    ASSERT_NE(order.throw_record, nullptr);
    EXPECT_EQ(order.throw_record->mode, c.mode);
    EXPECT_EQ(order.throw_record->cell, c.cell);
    EXPECT_DOUBLE_EQ(order.throw_record->flight, c.flight);
    const bool indexed = world->cell_index.any_at(ostrel::stratum::to_grid_no(c.cell), [&](const auto& o) {
      return o == thrown;
    });
    EXPECT_EQ(indexed, c.mode == landing_landed);
    EXPECT_EQ(order.suborders.size(), c.mode == landing_broke ? 1u : 0u);
    if (c.mode == landing_broke) {
      EXPECT_STREQ(dynamic_cast<act::show_log_t<0>&>(*order.suborders.front()).text.c_str(), "[ffff40]Pot[] broke");
    }
    world->cell_index.erase_serial(thrown->serial);
  }
}

}  // namespace
