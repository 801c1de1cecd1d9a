// The item menus' world: a player and a companion, weapons, a shield, a
// ring and stacks with their skill rows, their names and the texts the
// menus and viewers show; item makers; a concrete row and a plug-in over
// the belongings that note what reached them; and a driver that opens an
// item menu from the camp's first menu and decides, cancels and moves the
// cursor by the rows' items.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "camp/items/itemlike.h"
#include "camp/facilitator.h"
#include "camp/items/itemlike_menu.h"
#include "camp/viewers/balloon_viewer.h"
#include "camp/viewers/status_viewer.h"
#include "core/frame_input.h"
#include "data/game_sections.h"
#include "data/item.h"
#include "data/master_rows.h"
#include "tests/camp/camp_test_fixture.h"
#include "tests/support/bt_config.h"
#include "tests/support/bt_texts.h"
#include "ui/menu2/widgets.h"

namespace items_test {

using camp_test::CampTest;
using test_support::fld_record_t;

constexpr std::int32_t kPlayer = 0x00000010;
constexpr std::int32_t kCompanion = 0x00000011;
constexpr std::int32_t kSword = 0x07000001;   // kind 7, class 0x01
constexpr std::int32_t kRod = 0x07000002;     // kind 7, class 0x10 (a magic weapon)
constexpr std::int32_t kAxe = 0x07000003;     // kind 7, class 0x02, not known by default
constexpr std::int32_t kShield = 0x05000001;  // kind 8
constexpr std::int32_t kRing = 0x05100001;    // kind 9
constexpr std::int32_t kPotion = 0x06000001;  // kind 6, limit 4: a repair of HP
constexpr std::int32_t kBomb = 0x06000002;    // kind 6, limit 9: an attack
constexpr std::int32_t kHerb = 0x06100001;    // kind 6, sub-kind 1, limit 1
constexpr std::int32_t kSeed = 0x06200001;    // kind 6, sub-kind 2, not known by default
constexpr std::int32_t kScroll = 0x08000001;  // kind 10, limit 3
constexpr std::int32_t kOrb = 0x02000001;     // kind 11, limit 2
constexpr std::int32_t kWhetstone = 0x06000003;  // kind 6: refines the weapon by 2

// An item or unit row: id, kind, group (byte 16), class word (24), price
// word (20), flags (68), the four floats (44).
inline fld_record_t unit_row(std::int32_t id, std::int32_t kind, std::int32_t group, std::int32_t class_word,
                             std::int32_t price, std::uint8_t flags, float p0 = 0, float p1 = 0, float p2 = 0,
                             float p3 = 0) {
  fld_record_t r(76);
  r.i32(0, id).i32(8, 0x21FFFFFF).i32(12, kind).i32(16, group).i32(20, price).i32(24, class_word);
  r.f32(44, p0).f32(48, p1).f32(52, p2).f32(56, p3).u8(68, flags);
  return r;
}

// A skill row with its effect part: type, first word, parameter, stat
// index, the three floats and flag bytes 0 to 2.
inline fld_record_t skill_row(std::int32_t id, std::int32_t type, std::int32_t first, std::int32_t parameter,
                              std::int32_t stat_index, float multiplier, float addend, float factor) {
  fld_record_t r(88);
  r.i32(0, id).i32(28, type).i32(32, first).i32(36, parameter).i32(40, stat_index);
  r.f32(52, multiplier).f32(56, addend).f32(60, factor);
  return r;
}

inline fld_record_t image_row(std::int32_t id, std::int32_t icon) {
  fld_record_t r(64);
  r.i32(0, id).i32(4, icon).f32(24, 16).f32(28, 16);
  const std::string file = "bt_icons16";
  for (std::size_t i = 0; i < file.size(); ++i) r.u8(32 + i, static_cast<std::uint8_t>(file[i]));
  return r;
}

// The texts the menus and viewers show.
inline std::vector<test_support::text_entry_t> item_texts() {
  return {
      {0, 20, {"->"}},         {0, 31, {"??"}},          {0, 57, {"Back", "Leave the list"}},
      {0, 65, {"Tidy", "Sort the list"}},                {0, 178, {"Nothing", "The list is empty"}},
      {0, 147, {"?item"}},     {0, 186, {" [key %d]"}},  {0, 187, {" (%s)"}},
      {0, 150, {"{%02x}-"}},   {0, 354, {"{%02x}%s"}},   {0, 355, {"Lv"}},
      {0, 356, {"best %d"}},   {0, 357, {"next %d"}},    {0, 361, {"HP"}},
      {0, 362, {"ATK"}},       {0, 363, {"DEF"}},        {0, 364, {"MAG"}},
      {1, kPlayer, {"Hero"}},  {1, kSword, {"Sword", "A plain sword", "[ff0000]Blade"}},
      {1, kRod, {"Rod", "", "Blade"}},                   {1, kAxe, {"Axe"}},
      {1, kShield, {"Shield"}},                          {1, kRing, {"Ring"}},
      {1, kPotion, {"Potion"}},                          {1, kBomb, {"Bomb"}},
      {1, kHerb, {"Herb"}},    {1, kSeed, {"Seed"}},     {1, kScroll, {"Scroll"}},
      {1, kOrb, {"Orb"}},
  };
}

// Rows in file order give the sort numbers: the sword is 2, the orb 12.
inline void put_item_tables() {
  ASSERT_TRUE(test_support::put_fld_table(
      "btUnit", 76,
      {unit_row(kPlayer, 1, 0, 0, 0x1F, 0, 100, 20, 10, 30),
       unit_row(kCompanion, 1, 0, 0, 0x1F, 0, 80, 10, 10, 10),
       unit_row(kSword, 7, 1, 0x01, 50, 0x01, 10),
       unit_row(kRod, 7, 1, 0x10, 40, 0x01, 8),
       unit_row(kAxe, 7, 1, 0x02, 30, 0x00, 12),
       unit_row(kShield, 8, 2, 0, 20, 0x01, 6),
       unit_row(kRing, 9, 3, 0, 10, 0x01),
       unit_row(kPotion, 6, 4, 4, 5, 0x01),
       unit_row(kBomb, 6, 4, 9, 8, 0x01, 30),
       unit_row(kHerb, 6, 4, 0, 2, 0x01),
       unit_row(kSeed, 6, 5, 5, 1, 0x00),
       unit_row(kScroll, 10, 6, 3, 12, 0x01),
       unit_row(kOrb, 11, 7, 2, 3, 0x01),
       unit_row(kWhetstone, 6, 4, 9, 6, 0x01)}));
  ASSERT_TRUE(test_support::put_fld_table(
      "btSkill", 88,
      {skill_row(kPotion, 3, 0, 23, 2, 0.5f, 10.0f, 1.0f), skill_row(kBomb, 2, 0x10, 0, 0, 1.0f, 30.0f, 1.0f),
       skill_row(kWhetstone, 14, 2, 7, 0, 0.0f, 0.0f, 0.0f)}));
  ASSERT_TRUE(test_support::put_fld_table(
      "btImage", 64, {image_row(1013, 0), image_row(0x21100010, 0x21), image_row(0x21100011, 0x22)}));
  test_support::put_config({{214, camp_test::kSheerAlpha}, {215, camp_test::kSecondSheerAlpha}});
  test_support::put_texts(item_texts());
  ostrel::fld_base_t::unload_all();
}

inline ostrel::data::item_t single(std::int32_t id, std::int32_t holder = 0, std::int32_t level = 0) {
  ostrel::data::item_t item(ostrel::data::find_unit_row(id), 0);
  item.flags |= ostrel::data::item_t::kSingle;
  item.holder = holder;
  item.level = level;
  return item;
}

inline ostrel::data::item_t stack(std::int32_t id, std::int32_t count) {
  ostrel::data::item_t item(ostrel::data::find_unit_row(id), 0);
  item.count = count;
  return item;
}

inline ostrel::data::item_t unknown(ostrel::data::item_t item) {
  item.set_identified(false);
  return item;
}

inline std::vector<ostrel::data::item_t>& belongings() {
  return ostrel::data::game_sections().items.get_for_update().items;
}

// A belongings row that notes its action and answers a set result.
class test_row_t : public ostrel::camp::belongings_item_data_t {
 public:
  using belongings_item_data_t::belongings_item_data_t;
  bool enabled() const override { return usable; }
  void describe(parts_t& parts) const override { describe_item(parts, 3); }
  std::int32_t execute(ostrel::camp::itemlike_menu_t&, menu2::CMenu2Item&, ostrel::inputter::state_t&,
                       bool) const override {
    if (journal) journal->push_back("execute " + std::to_string(index));
    return result;
  }
  void clone(std::unique_ptr<itemlike_data_t>& out) const override { out = std::make_unique<test_row_t>(*this); }

  bool usable = true;
  std::int32_t result = 0;
  std::vector<std::string>* journal = nullptr;
};

// The belongings with the choices the tests make.
class test_plugin_t : public ostrel::camp::belongings_plugin_t {
 public:
  explicit test_plugin_t(ostrel::camp::system_t* system)
      : itemlike_plugin_t(system), belongings_plugin_t(system) {}
  ostrel::basic_string_t header_text() override { return ostrel::basic_string_t("Items"); }
  void make_row(std::unique_ptr<ostrel::camp::itemlike_data_t>& out, const ostrel::data::item_t& item,
                std::uint32_t index) override {
    auto row = std::make_unique<test_row_t>(system, item, index);
    row->journal = journal;
    row->result = result;
    row->usable = item.id != disabled_id;
    out = std::move(row);
  }
  std::int32_t auto_tidy_policy() override { return policy; }
  bool allows_shortcuts() override { return shortcuts; }
  bool number_keys_decide() override { return number_keys; }
  bool has_back_row() override { return back_row; }
  std::int32_t cancel_result(ostrel::inputter::state_t&) override { return cancel; }

  std::vector<std::string>* journal = nullptr;
  std::int32_t result = 0;
  std::int32_t disabled_id = 0;
  std::int32_t policy = 0;
  bool shortcuts = true;
  bool number_keys = false;
  bool back_row = false;
  std::int32_t cancel = -2;
};

// A frame's keyboard and pad as the tests press them: the keys and buttons
// down now (and not before).
inline void press_keys(std::vector<int> keys, std::vector<int> buttons = {}, std::uint32_t xinput_buttons = 0) {
  ostrel::input_info::reading_t next;
  for (int k : keys) next.keys[static_cast<std::size_t>(k)] = true;
  for (int b : buttons) next.pad[static_cast<std::size_t>(b)] = true;
  next.xinput_buttons = xinput_buttons;
  ostrel::input_info::frame_input_t& in = ostrel::input_info::frame_input();
  in.settings.xinput = xinput_buttons != 0;
  in.step(ostrel::input_info::reading_t{});
  in.step(next);
}

class ItemMenuTest : public CampTest {
 protected:
  void SetUp() override {
    CampTest::SetUp();
    put_item_tables();
    ostrel::data::set_ivalue(0, kPlayer);
    ostrel::test::camp_surroundings_double_t::get().sort = &sort_mode;
  }
  void TearDown() override {
    menus.clear();
    CampTest::TearDown();
  }

  // The camp (inside a dungeon with the recording interface, else on the
  // saved data), its first menu made by the double.
  void open_camp(bool in_dungeon) {
    if (in_dungeon)
      ostrel::camp::make_facilitator(std::make_shared<camp_test::recording_io_t>(), 1, 0);
    else
      ASSERT_EQ(ostrel::camp::launch(std::make_shared<ostrel::data::io_t>(),
                                     std::make_shared<ostrel::camp::camp_t>(true, false)),
                1);
    command = nodes->last.lock();
    ASSERT_TRUE(command);
  }

  // An item menu over a test plug-in the function sets up, opened from the
  // first menu as a command would; it has the focus.
  std::shared_ptr<ostrel::camp::itemlike_menu_t> open_menu(const std::function<void(test_plugin_t&)>& setup = {}) {
    auto plugin = std::make_unique<test_plugin_t>(camp());
    plugin->journal = &journal;
    if (setup) setup(*plugin);
    ostrel::inputter::state_t state = camp_test::ready_state();
    auto menu = command->open_item_menu(std::move(plugin), state);
    // A frame passes: the menu lays out (its requested cursor row applies)
    // and takes the focus.
    camp_test::CampTest::frame();
    menu2::CWidgets::GetInstance().Refresh();
    if (menu) menus.push_back(menu);
    return menu;
  }
  static test_plugin_t& plugin_of(ostrel::camp::itemlike_menu_t& menu) {
    return dynamic_cast<test_plugin_t&>(*menu.plugin);
  }

  // The rows' values in order: a row's item id, or the command row's number
  // as a negative one.
  static std::vector<std::int64_t> rows(ostrel::camp::itemlike_menu_t& menu) {
    std::vector<std::int64_t> out;
    for (std::int32_t r = 0; r < static_cast<std::int32_t>(menu.menu->item_count()); ++r) {
      const any::CAny* v = menu.menu->value_at(r);
      if (!v) {
        out.push_back(0);
      } else if (const auto* row = v->boxed<ostrel::camp::row_value_t>()) {
        out.push_back(dynamic_cast<const ostrel::camp::item_data_t&>(*row->first).item.id);
      } else {
        out.push_back(-v->get_int64());
      }
    }
    return out;
  }
  static const menu2::CMenu2Item& label_item(ostrel::camp::itemlike_menu_t& menu, int row) {
    return *menu.menu->grid().GetItem(menu2::Grid{0, row});
  }
  static const menu2::CMenu2Item& count_item(ostrel::camp::itemlike_menu_t& menu, int row) {
    return *menu.menu->grid().GetItem(menu2::Grid{1, row});
  }

  // Decides (or cancels) on a row through the grid menu, as a key would.
  static ostrel::inputter::state_t press(ostrel::camp::itemlike_menu_t& menu, bool decided, int row) {
    ostrel::inputter::state_t state = camp_test::ready_state();
    const std::shared_ptr<ostrel::widget::menu::menu_t> widget = menu.menu;
    if (!widget) return state;
    const menu2::Grid cell{static_cast<int>(widget->grid().columns.size()) - 1, row};
    widget->grid().Decide(decided, row >= 0 ? &cell : nullptr, false);
    widget->input(state);
    return state;
  }
  static void cursor_to(ostrel::camp::itemlike_menu_t& menu, int row) {
    menu.menu->grid().SetCursorAt(1, row, true);
  }
  // One input step of the item menu's own node (the shortcut keys).
  static ostrel::inputter::state_t key_step(ostrel::camp::itemlike_menu_t& menu) {
    ostrel::inputter::state_t state = camp_test::ready_state();
    menu.input(state);
    return state;
  }

  std::uint32_t sort_mode = 2;
  std::shared_ptr<camp_test::test_node_t> command;
  std::vector<std::shared_ptr<ostrel::camp::itemlike_menu_t>> menus;
  std::vector<std::string> journal;
};

}  // namespace items_test
