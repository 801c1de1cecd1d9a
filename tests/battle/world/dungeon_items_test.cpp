// The camp's belongings popup inside a dungeon, end to end: the popup works
// through the battle's own game-state interface on a running floor, so a
// highlighted action previews its cells on the floor, a throw becomes the
// player's turn, a put-down leaves the stack at the player's feet and a
// sealed weapon on its bearer stays with the game's notice.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "battle/stratum/grid_lines.h"
#include "battle/world/game_io.h"
#include "camp/facilitator.h"
#include "camp/items/belongings_menu.h"
#include "camp/system.h"
#include "core/pre_shared.h"
#include "data/game_sections.h"
#include "tests/battle/support/range_docs.h"
#include "tests/battle/world/game_io_fixture.h"

namespace dungeon_items_test {
namespace {

using namespace game_io_test;
using ostrel::camp::belongings_menu_t;

constexpr std::int32_t dart = 0x21000050;         // a stack that can be thrown (byte 68 bit 7)
constexpr std::int32_t blade = 0x21000051;        // a single weapon
constexpr std::int32_t throw_skill = 0x10000020;  // the skill of the first item action
constexpr std::int32_t stack_skill = 0x10000034;  // the skill a kind-6 item acts through

class DungeonItems : public GameIo {
 protected:
  void SetUp() override {
    GameIo::SetUp();
    // The throw reaches the three cells ahead, and around each the cell
    // itself with its units.
    battle_test::range_doc_t().pattern(6, 1, 0, {{1, 0, 2, 0, 3, 0}}).pattern(0x220000F1, 1, 0, {{0, 0}}).put();
    ASSERT_TRUE(test_support::put_fld_table(
        "btUnit", 76,
        {fld_record_t(76).i32(0, dart).i32(12, 6).u8(68, 0x80), fld_record_t(76).i32(0, blade).i32(12, 7)}));
    ASSERT_TRUE(test_support::put_fld_table(
        "btSkill", 88,
        {fld_record_t(88).i32(0, throw_skill).i32(12, 6).i32(16, 0x220000F1).u8(84, 0x30),
         fld_record_t(88).i32(0, stack_skill).i32(12, 6).i32(16, 0x220000F1).u8(84, 0x30),
         fld_record_t(88).i32(0, 0x10000029), fld_record_t(88).i32(0, 0x1000002a)}));
    ostrel::info::unload_master_tables();
    texts({{0, 245, {"It is sealed to its bearer."}}, {2, 14, {"You put <item> down."}}});
    player = with_player();
    player->dir = 2;
    ostrel::data::set_ivalue(0, 1);
  }
  void TearDown() override {
    popup.reset();
    scene.reset();
    GameIo::TearDown();
  }

  // The camp scene over the battle's interface, and the popup of the first
  // belongings entry as choosing it in the list opens it.
  belongings_menu_t& open_popup() {
    io = std::make_shared<io_t>(*world);
    scene = ostrel::camp::make_system(std::make_shared<ostrel::camp::camp_t>(false, false), io);
    camp = static_cast<ostrel::camp::system_t*>(scene.get());
    row = std::make_unique<belongings_menu_t::data_t>(camp, belongings()[0], 0);
    popup = ostrel::pre_shared::make_pre_shared<belongings_menu_t>(camp, ostrel::camp::node_t::path_t{}, *row,
                                                                   0.0f, 0);
    return *popup;
  }
  bool offered(std::int32_t action) const {
    return std::find(popup->actions.begin(), popup->actions.end(), std::pair<std::int32_t, bool>{action, true}) !=
           popup->actions.end();
  }
  bool journal_has(const std::string& text) {
    facade->run();
    return std::any_of(facade->journal.begin(), facade->journal.end(),
                       [&text](const std::string& line) { return line.find(text) != std::string::npos; });
  }

  std::shared_ptr<ostrel::battle::unit::player_unit_t> player;
  std::shared_ptr<io_t> io;
  std::shared_ptr<ostrel::core::core_t> scene;
  ostrel::camp::system_t* camp = nullptr;
  std::unique_ptr<belongings_menu_t::data_t> row;
  std::shared_ptr<belongings_menu_t> popup;
};

TEST_F(DungeonItems, TheThrowPreviewsItsTargetAndBecomesThePlayersTurn) {
  const auto foe = unit('v');
  belongings() = {stack(dart, 3)};
  belongings_menu_t& menu = open_popup();
  EXPECT_TRUE(offered(belongings_menu_t::kActionFirst));
  EXPECT_TRUE(offered(belongings_menu_t::kPutDown));

  // Highlighting the throw keeps its preview: the foe's cell in yellow.
  belongings_menu_t::keep_t keep;
  menu.describe_value(belongings_menu_t::kActionFirst, keep);
  const auto is_target = [&foe](const std::shared_ptr<void>& part) {
    const auto marks = std::static_pointer_cast<ostrel::battle::use_area_marks_t>(part);
    return marks && std::static_pointer_cast<ostrel::stratum::raw_grid_pts_t>(marks->parts[2])
                        ->matches({foe->cell()}, 0xFFFFFF00u);
  };
  EXPECT_TRUE(std::any_of(keep.begin(), keep.end(), is_target)) << "the nearest target is marked";

  ostrel::inputter::state_t input;
  input.input_ready = true;
  EXPECT_EQ(menu.decide_value(belongings_menu_t::kActionFirst, input, false), 6);
  ASSERT_EQ(belongings().size(), 1u);
  EXPECT_EQ(belongings()[0].count, 2) << "one dart left the stack";
  EXPECT_TRUE(journal_has("hide(")) << "the thrown dart waits hidden for its use";
  EXPECT_EQ(node->last_action.kind, ostrel::battle::main_t::ACTION_KIND::use) << "the throw is the player's turn";
}

TEST_F(DungeonItems, PutDownLeavesTheStackAtThePlayersFeet) {
  belongings() = {stack(dart, 3)};
  belongings_menu_t& menu = open_popup();
  ostrel::inputter::state_t input;
  EXPECT_EQ(menu.decide_value(belongings_menu_t::kPutDown, input, false), 2);
  EXPECT_TRUE(belongings().empty());
  EXPECT_EQ(io->object_underfoot().items.size(), 1u) << "the whole stack lies under the player";
  EXPECT_TRUE(journal_has("You put"));
}

TEST_F(DungeonItems, ASealedWeaponOnItsBearerCannotBeTakenOffOrPutDown) {
  belongings() = {stack(dart, 1)};
  belongings()[0] = item_t{};
  belongings()[0].id = blade;
  belongings()[0].flags = item_t::kSingle | item_t::kIdentified | item_t::kSealed;
  belongings()[0].holder = 1;
  belongings_menu_t& menu = open_popup();
  EXPECT_FALSE(offered(belongings_menu_t::kTakeOff));
  EXPECT_FALSE(offered(belongings_menu_t::kPutDown));
  // Should a caller ask anyway, the battle says why and keeps it worn.
  EXPECT_EQ(io->unequip(0), -1);
  EXPECT_EQ(belongings()[0].holder, 1);
  EXPECT_TRUE(journal_has("It is sealed to its bearer."));
  (void)menu;
}

}  // namespace
}  // namespace dungeon_items_test
