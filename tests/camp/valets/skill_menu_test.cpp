// The skill lists (costs, keys, the summon row opening the summon list, the
// free-cost difficulty, the repositioning rows), the summon and food lists,
// and the shortcut slots (empty ones, the smaller stack, equip and take off,
// a missing refined weapon, a deviltry slot not at hand, the shortcut place).
#include "camp/valets/shortcuts_menu.h"

#include <gtest/gtest.h>

#include "camp/commands/command_menu.h"
#include "camp/items/summon_menu.h"
#include "camp/valets/skill_menu.h"
#include "data/valet_record.h"
#include "tests/camp/items/items_fixture.h"

namespace items_test {
namespace {

using ostrel::camp::itemlike_menu_t;

constexpr std::int32_t kPlain = 0x10000100;    // cost 5
constexpr std::int32_t kCostly = 0x10000101;   // cost 0x7f
constexpr std::int32_t kSharedA = 0x10000102;  // shares the common key
constexpr std::int32_t kSharedB = 0x10000103;
constexpr std::int32_t kRepos = 0x10000104;    // a repositioning skill
constexpr std::int32_t kMissing = 0x10000199;  // no record
constexpr std::int32_t kDevil = 0x12000001;
constexpr std::int32_t kFood = 0x06300001;     // kind 6, class 0x21000060
// No unit row backs this id; the tests give it only a name text, "Rook", and a stored valet
// record.
constexpr std::int32_t kOtherValet = 0x00000012;
// Stored with flag 1, which keeps it out of the summon list.
constexpr std::int32_t kExcluded = 0x00000013;

// The order is the row order the tests index: 1 is the summon row, 3 the skill without a record, 4
// and 5 the pair under the common key. The array must outlive the camp's lists, since
// player_skill_list hands out pointers to its elements.
ostrel::info::skill_slot_t g_slots[] = {{kPlain, 0, 0, 0}, {ostrel::camp::kSummonSkill, 0, 0, 0}, {kCostly, 0, 0, 0},
                                        {kMissing, 0, 0, 0}, {kSharedA, 0, 0, 0}, {kSharedB, 0, 0, 0}};

// A btSkill row of 88 bytes: id at 0, cost at 4, flag bytes at 82 and 84. In these tests 0x20 in
// byte 82 marks a repositioning skill and 0x80 in byte 84 a skill under the common key.
fld_record_t plain_skill(std::int32_t id, std::uint8_t cost, std::uint8_t flags82 = 0, std::uint8_t flags84 = 0) {
  fld_record_t r(88);
  r.i32(0, id).u8(4, cost).u8(82, flags82).u8(84, flags84);
  return r;
}

// The saved data's interface with the player's skills and a unit on the floor.
class skills_io_t : public ostrel::data::io_t {
 public:
  ostrel::camp::skill_list_t player_skill_list() override {
    ostrel::camp::skill_list_t out;
    // The loop binds by reference so that &slot points into g_slots; the address of a copy would
    // dangle after its turn.
    for (const auto& slot : g_slots) out.push_back({&slot, 1});
    return out;
  }
  ostrel::camp::skill_list_t hit_table_entries() override { return {}; }
  // With present left at 0, none of the units stored by the tests counts as out on the floor.
  bool unit_present(std::int32_t id) override { return id == present; }
  // Refuses by default, and refuses a null skill even when usable is set.
  bool dungeon_set_check(const ostrel::info::skillinf_t* skill) override { return usable && skill; }
  std::int32_t present = 0;
  bool usable = false;
};

class SkillMenuTest : public ItemMenuTest {
 protected:
  void SetUp() override {
    ItemMenuTest::SetUp();
    // kMissing gets no row, so its list row has to be built without a record. kRepos has a row but
    // no entry in g_slots, so only a list that goes through the table itself can show it.
    ASSERT_TRUE(test_support::put_fld_table(
        "btSkill", 88,
        {skill_row(kPotion, 3, 0, 23, 2, 0.5f, 10.0f, 1.0f), plain_skill(ostrel::camp::kSummonSkill, 3),
         plain_skill(kPlain, 5), plain_skill(kCostly, 0x7f), plain_skill(kSharedA, 2, 0, 0x80),
         plain_skill(kSharedB, 2, 0, 0x80), plain_skill(kRepos, 1, 0x20)}));
    // The potion is of kind 6 too, so the kind alone cannot tell food; the class goes in at byte
    // 8.
    fld_record_t food = unit_row(kFood, 6, 4, 9, 5, 0x01);
    food.i32(8, 0x21000060);
    ASSERT_TRUE(test_support::put_fld_table(
        "btUnit", 76,
        {unit_row(kPlayer, 1, 0, 0, 0x1F, 0, 100, 20, 10, 30), unit_row(kCompanion, 1, 0, 0, 0x1F, 0, 80, 10, 10, 10),
         unit_row(kSword, 7, 1, 0x01, 50, 0x01, 10), unit_row(kPotion, 6, 4, 4, 5, 0x01), food}));
    // Only difficulty 1 gets a row, with 0x02 in byte 176 for free costs; difficulty 0, which the
    // other tests run under, has none.
    fld_record_t easy(180);
    easy.i32(0, 1).u8(176, 0x02);
    ASSERT_TRUE(test_support::put_fld_table("btDifficulty", 180, {easy}));
    std::vector<test_support::text_entry_t> texts = item_texts();
    const std::vector<test_support::text_entry_t> more = {
        {0, 50, {"Skills"}}, {0, 64, {"Shortcuts"}}, {0, 148, {"Empty"}}, {0, 176, {"Level"}},
        {0, 177, {"Lv %d"}}, {0, 236, {"All"}},       {1, kPlain, {"Plain"}}, {1, kSword, {"Sword"}},
        {1, kOtherValet, {"Rook"}}, {1, kCompanion, {"Fern"}}};
    texts.insert(texts.end(), more.begin(), more.end());
    test_support::put_texts(texts);
    // Comes after the tables and texts are put, so that later lookups load these rows and not ones
    // kept from before.
    ostrel::fld_base_t::unload_all();
    Script::SetVar("Difficulty", 0);
    belongings().clear();
  }
  // The script variable lives outside the fixture, so it is put back here too; otherwise the
  // free-cost test would leak into whatever runs next.
  void TearDown() override {
    Script::SetVar("Difficulty", 0);
    ItemMenuTest::TearDown();
  }

  // Stored valets and slots that a list reads on opening are set before this call. A failed ASSERT
  // in here ends only this helper, not the test that called it.
  void open_with(std::shared_ptr<skills_io_t> made) {
    io = std::move(made);
    ASSERT_EQ(ostrel::camp::launch(io, std::make_shared<ostrel::camp::camp_t>(true, false)), 1);
    command = nodes->last.lock();
    ASSERT_TRUE(command);
  }
  // Runs a frame and a widget refresh before returning, so that rows and labels can be read at
  // once. A null menu is passed back but not kept in menus, so callers assert on the result.
  std::shared_ptr<itemlike_menu_t> open_list(std::unique_ptr<ostrel::camp::itemlike_plugin_t> plugin) {
    ostrel::inputter::state_t state = camp_test::ready_state();
    auto menu = command->open_item_menu(std::move(plugin), state);
    camp_test::CampTest::frame();
    menu2::CWidgets::GetInstance().Refresh();
    if (menu) menus.push_back(menu);
    return menu;
  }
  // Gives null for a row without a value or with one of another type, such as the back row, which
  // holds a plain integer. The pointer is borrowed from the row, so fetch it again after a
  // rebuild.
  static const ostrel::camp::itemlike_data_t* row_of(itemlike_menu_t& menu, int r) {
    const any::CAny* v = menu.menu->value_at(r);
    const auto* row = v ? v->boxed<ostrel::camp::row_value_t>() : nullptr;
    return row ? row->first.get() : nullptr;
  }
  // Writes straight into the stored valets, keyed by id, so a second call with the same id
  // replaces the first record.
  static void add_valet(std::int32_t id, std::int32_t level, std::uint8_t flag = 0) {
    ostrel::data::valet_record_t record;
    record.id = id;
    record.flag = flag;
    record.levels.level = level;
    ostrel::data::game_sections().dvalet.get_for_update()[id] = record;
  }
  // Packs a slot as extra in the high 32 bits and id in the low 32: kSword with 3 becomes 3 << 32
  // | kSword. Both go through uint32 first, as a negative id would otherwise sign-extend over the
  // extra.
  static void set_slot(std::size_t i, std::int32_t id, std::int32_t extra = 0) {
    ostrel::data::game_sections().shortcut.get_for_update()[i] =
        static_cast<std::uint64_t>(static_cast<std::uint32_t>(extra)) << 32 | static_cast<std::uint32_t>(id);
  }

  std::shared_ptr<skills_io_t> io;
};

// The io double leaves usable false, so the five other skills are grey while the summon row stays
// enabled.
TEST_F(SkillMenuTest, InTheCampOnlyTheSummonRowActsAndEveryRowHasAShortcutKey) {
  open_with(std::make_shared<skills_io_t>());
  auto menu = open_list(std::make_unique<ostrel::camp::skill_menu_t::plugin_t>(camp(), -1));
  ASSERT_TRUE(menu);
  ASSERT_EQ(menu->menu->item_count(), 7u) << "six skills and the back row";
  // Costs are padded to four characters: 5 gives "   5". The cost 0x7f reads as text 236, "All",
  // and the skill without a record shows 0.
  const std::vector<std::string> costs = {"   5", "   3", "All", "   0", "   2", "   2"};
  for (int r = 0; r < 6; ++r) {
    const auto* row = row_of(*menu, r);
    ASSERT_TRUE(row);
    EXPECT_EQ(row->enabled(), r == 1) << r;
    EXPECT_EQ(std::string(row->count_text().view()), costs[static_cast<std::size_t>(r)]) << r;
    EXPECT_TRUE(row->can_shortcut() && row->key().first != 0) << r;
  }
  // Without a record the key is the skill's own id with extra 0; the two skills marked 0x80 give
  // the common key in place of their ids.
  EXPECT_EQ(row_of(*menu, 3)->key(), (std::pair<std::int32_t, std::int32_t>{kMissing, 0}));
  EXPECT_EQ(row_of(*menu, 4)->key().first, ostrel::camp::kCommonSkillKey);
  EXPECT_EQ(row_of(*menu, 5)->key().first, ostrel::camp::kCommonSkillKey);

  // A grey row is refused; the summon row opens the summon list.
  press(*menu, true, 0);
  EXPECT_EQ(menus.size(), 1u);
  ostrel::inputter::state_t state = press(*menu, true, 1);
  camp_test::CampTest::frame();
  EXPECT_FALSE(state.input_ready);
  std::shared_ptr<itemlike_menu_t> summon;
  // The summon list was opened by the row and not by open_list, so it is found among the camp's
  // input nodes by its plugin type.
  camp()->input_nodes().for_each([&](ostrel::inputter::node_t& node) {
    auto* m = dynamic_cast<itemlike_menu_t*>(&node);
    if (m && dynamic_cast<ostrel::camp::summon2_menu_t::plugin_t*>(m->plugin.get()))
      summon = std::static_pointer_cast<itemlike_menu_t>(m->weak_from_this().lock());
  });
  EXPECT_TRUE(summon) << "the summon list opened";
}

// The difficulty is set before the camp opens. Even the cost 0x7f, otherwise "All", must read as
// nought.
TEST_F(SkillMenuTest, AFreeCostDifficultyShowsEveryCostAsNought) {
  Script::SetVar("Difficulty", 1);
  open_with(std::make_shared<skills_io_t>());
  auto menu = open_list(std::make_unique<ostrel::camp::skill_menu_t::plugin_t>(camp(), -1));
  ASSERT_TRUE(menu);
  for (int r = 0; r < 6; ++r) EXPECT_EQ(std::string(row_of(*menu, r)->count_text().view()), "   0") << r;
}

TEST_F(SkillMenuTest, ARepositioningRowIsGreyWhileNoValetIsActive) {
  // The io double allows the skill, so the missing active valet is the only thing left to grey the
  // row.
  auto made = std::make_shared<skills_io_t>();
  made->usable = true;
  open_with(made);
  auto menu = open_list(std::make_unique<ostrel::camp::repos_menu_t::plugin_t>(camp(), -1));
  ASSERT_TRUE(menu);
  ASSERT_EQ(menu->menu->item_count(), 2u) << "the one marked skill and the back row";
  EXPECT_FALSE(row_of(*menu, 0)->enabled());
  // No rebuild follows: enabled() looks at the active valets on each call, so the row turns on at
  // once.
  ostrel::data::game_sections().avalet.get_for_update().insert(kCompanion);
  EXPECT_TRUE(row_of(*menu, 0)->enabled());
}

// Three units are stored but the flagged one is left out, and the rows come by id, not in the
// order of adding.
TEST_F(SkillMenuTest, TheSummonListShowsStoredUnitsByIdGreyAndOneOutYellow) {
  add_valet(kOtherValet, 3);
  add_valet(kExcluded, 4, 1);
  add_valet(kCompanion, 2);
  auto made = std::make_shared<skills_io_t>();
  made->present = kOtherValet;
  open_with(made);
  auto menu = open_list(std::make_unique<ostrel::camp::summon2_menu_t::plugin_t>(camp(), ostrel::camp::kSummonSkill));
  ASSERT_TRUE(menu);
  ASSERT_EQ(menu->menu->item_count(), 3u) << "two units and the back row";
  const auto* first = dynamic_cast<const ostrel::camp::summon2_menu_t::data_t*>(row_of(*menu, 0));
  const auto* second = dynamic_cast<const ostrel::camp::summon2_menu_t::data_t*>(row_of(*menu, 1));
  ASSERT_TRUE(first && second);
  EXPECT_EQ(first->unit_id, kCompanion);
  EXPECT_EQ(second->unit_id, kOtherValet);
  EXPECT_EQ(std::string(second->count_text().view()), "Lv 3");
  EXPECT_EQ(label_item(*menu, 0).colours[0], 0xff808080u);
  EXPECT_EQ(label_item(*menu, 1).colours[0], 0xffffff00u) << "already out";
  // The result is the first argument plus 68; the food list's test shows the same step, 40 to 108.
  EXPECT_EQ(menu->plugin->offset_x(100.0f, 500.0f, -7.0f), 168.0f);
}

// Both stacks are of kind 6, and the potion still gets a row, only a grey one; rows follow the
// order of the belongings.
TEST_F(SkillMenuTest, TheFoodListEnablesOnlyFoodAndHasNoBackRow) {
  belongings().push_back(stack(kPotion, 1));
  belongings().push_back(stack(kFood, 2));
  open_with(std::make_shared<skills_io_t>());
  auto menu = open_list(
      std::make_unique<ostrel::camp::food2sweets_menu_t::plugin_t>(camp(), ostrel::camp::kFoodSkill, nullptr));
  ASSERT_TRUE(menu);
  ASSERT_EQ(menu->menu->item_count(), 2u) << "no back row";
  EXPECT_FALSE(row_of(*menu, 0)->enabled());
  EXPECT_TRUE(row_of(*menu, 1)->enabled());
  EXPECT_EQ(menu->plugin->offset_x(40.0f, 337.0f, -7.0f), 108.0f);
}

TEST_F(SkillMenuTest, TenEmptySlotsAreTenGreyRowsThenBack) {
  open_with(std::make_shared<skills_io_t>());
  auto menu = open_list(std::make_unique<ostrel::camp::shortcuts_menu_t::plugin_t>(camp(), 0));
  ASSERT_TRUE(menu);
  ASSERT_EQ(menu->menu->item_count(), 11u);
  for (int r = 0; r < 10; ++r) {
    // Labels follow the number keys: rows 0 to 8 read 1 to 9, and row 9 reads 0, as (9 + 1) % 10.
    EXPECT_NE(label_item(*menu, r).text.find(std::to_string((r + 1) % 10) + " {00}Empty"), std::string::npos) << r;
    EXPECT_FALSE(row_of(*menu, r)->enabled()) << r;
  }
  EXPECT_EQ(menu->menu->value_at(10)->get_int64(), ostrel::camp::kBackRow);
}

// Belongings 0 and 1 are the potion stacks and 2 is the sword worn by the player; slot 2 asks for
// a +3 sword that nobody has.
TEST_F(SkillMenuTest, ItemSlotsFindTheSmallerStackTheWornSwordAndAMissingWeapon) {
  belongings().push_back(stack(kPotion, 5));
  belongings().push_back(stack(kPotion, 2));
  belongings().push_back(single(kSword, kPlayer));
  set_slot(0, kPotion);
  set_slot(1, kSword);
  set_slot(2, kSword, 3);
  set_slot(3, kDevil);
  open_with(std::make_shared<skills_io_t>());
  auto menu = open_list(std::make_unique<ostrel::camp::shortcuts_menu_t::plugin_t>(camp(), 0));
  ASSERT_TRUE(menu);
  const auto* potion = dynamic_cast<const ostrel::camp::shortcuts_menu_t::have_data_t*>(row_of(*menu, 0));
  ASSERT_TRUE(potion);
  EXPECT_EQ(potion->index, 1u) << "the stack of 2";
  const auto* sword = dynamic_cast<const ostrel::camp::shortcuts_menu_t::have_data_t*>(row_of(*menu, 1));
  ASSERT_TRUE(sword);
  EXPECT_EQ(sword->decided_action(), 7) << "worn: taken off";
  // Taking the sword off its holder shows only after a rebuild, which makes new rows; the potion
  // and sword pointers above are not read past this point.
  belongings()[2].holder = 0;
  menu->rebuild();
  const auto* free_sword = dynamic_cast<const ostrel::camp::shortcuts_menu_t::have_data_t*>(row_of(*menu, 1));
  ASSERT_TRUE(free_sword);
  EXPECT_EQ(free_sword->decided_action(), 6) << "not worn: equipped";
  // The plain sword does not stand in for the +3 one: the slot gets the row type for things not
  // owned, yet still names the weapon with its refinement.
  const auto* missing = dynamic_cast<const ostrel::camp::shortcuts_menu_t::devoid_data_t*>(row_of(*menu, 2));
  ASSERT_TRUE(missing);
  const std::string label = label_item(*menu, 2).text;
  EXPECT_NE(label.find("3 {00}Sword +3"), std::string::npos) << label;
  EXPECT_FALSE(row_of(*menu, 3)->enabled()) << "a deviltry skill not at hand";
}

// Goes through the facilitator instead of open_with, so the first nodes are installed beforehand
// and the menu is searched for after two frames. The last argument, 3, comes back as cursor row 3,
// the fourth slot.
TEST_F(SkillMenuTest, TheShortcutPlaceOpensOnItsSlot) {
  ostrel::camp::first_nodes_slot().install(std::make_shared<ostrel::camp::command_first_nodes_t>());
  ostrel::camp::make_facilitator(std::make_shared<camp_test::recording_io_t>(), 10, 3);
  camp_test::CampTest::frame();
  camp_test::CampTest::frame();
  std::shared_ptr<itemlike_menu_t> menu;
  ASSERT_TRUE(camp());
  camp()->input_nodes().for_each([&](ostrel::inputter::node_t& node) {
    if (auto* m = dynamic_cast<itemlike_menu_t*>(&node))
      menu = std::static_pointer_cast<itemlike_menu_t>(m->weak_from_this().lock());
  });
  ASSERT_TRUE(menu);
  EXPECT_TRUE(dynamic_cast<ostrel::camp::shortcuts_menu_t::plugin_t*>(menu->plugin.get()));
  EXPECT_EQ(menu->menu->grid().GetCursor().row, 3);
}

}  // namespace
}  // namespace items_test
