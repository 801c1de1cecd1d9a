// The shop, the refinery and the command menu through their driver: the item
// menus' world with prices, a stackable pebble of limit 99, a flag item, a
// small refine cost table and the texts the lists show; the real command menu
// as the places' first node; and a driver that finds the front menu, decides
// on the row holding a value and cancels.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "camp/commands/command_menu.h"
#include "camp/facilitator.h"
#include "camp/items/refine_menu.h"
#include "camp/items/trade_menu.h"
#include "camp/viewers/money_viewer.h"
#include "core/any.h"
#include "data/unit_params.h"
#include "tests/camp/items/items_fixture.h"
#include "ui/menu2/widgets.h"
#include "ui/widget/font_text.h"
#include "ui/widget/menu.h"

namespace trade_test {

using namespace items_test;

constexpr std::int32_t kPebble = 0x06000004;  // kind 6, limit 99, price 10
constexpr std::int32_t kCharm = 0x06000005;   // kind 6, sub-kind 5, owned-flag bit 8
constexpr std::int32_t kFree = 0x06000006;    // kind 6, price 0
constexpr std::int32_t kGem = 0x06000007;     // kind 6, limit 9, price 100
constexpr std::int32_t kLineupKey = 5;
constexpr std::int32_t kCharmBit = 0x100;
// The back rows as values() shows them: a count list's (true), a list's (57).
constexpr std::int64_t kBackRow = -57;
constexpr std::int64_t kListBack = 57;

inline fld_record_t priced_row(std::int32_t id, std::int32_t kind, std::int32_t limit, std::int32_t price,
                               std::int32_t sub_kind = 0, std::int32_t mask = 0) {
  fld_record_t r = unit_row(id, kind, 4, limit, price, 0x01);
  r.i32(32, sub_kind).i32(40, mask);
  return r;
}

// The rows of the item menus' world (same order, so the same sort numbers)
// and the shop's goods after them.
inline void put_trade_tables() {
  ASSERT_TRUE(test_support::put_fld_table(
      "btUnit", 76,
      {unit_row(kPlayer, 1, 0, 0, 0x1F, 0, 100, 20, 10, 30), unit_row(kCompanion, 1, 0, 0, 0x1F, 0, 80, 10, 10, 10),
       unit_row(kSword, 7, 1, 0x01, 50, 0x01, 10), unit_row(kRod, 7, 1, 0x10, 40, 0x01, 8),
       unit_row(kAxe, 7, 1, 0x02, 30, 0x01, 12), unit_row(kShield, 8, 2, 0, 20, 0x01, 6),
       unit_row(kRing, 9, 3, 0, 10, 0x01), unit_row(kPotion, 6, 4, 4, 5, 0x01), unit_row(kBomb, 6, 4, 9, 8, 0x01, 30),
       unit_row(kHerb, 6, 4, 0, 2, 0x01), unit_row(kSeed, 6, 5, 5, 1, 0x00), unit_row(kScroll, 10, 6, 3, 12, 0x01),
       unit_row(kOrb, 11, 7, 2, 3, 0x01), unit_row(kWhetstone, 6, 4, 9, 6, 0x01), priced_row(kPebble, 6, 99, 1),
       priced_row(kCharm, 6, 1, 20, 5, kCharmBit), priced_row(kFree, 6, 9, 0), priced_row(kGem, 6, 9, 10)}));
  camp_test::fld_record_t lineup(20);
  lineup.i32(0, kLineupKey).i32(4, kPotion).i32(8, kAxe).i32(12, kCharm).i32(16, kFree);
  camp_test::fld_record_t lineup2(20);
  lineup2.i32(0, kLineupKey).i32(4, kPebble).i32(8, kSword).i32(12, 0).i32(16, 0);
  ASSERT_TRUE(test_support::put_fld_table("btShop", 20, {lineup, lineup2}));
  // Refine cap 5: the costs t[1..5] are 60, 120, 250, 500, 1000.
  test_support::put_config({{214, camp_test::kSheerAlpha},
                            {215, camp_test::kSecondSheerAlpha},
                            {10, 5},
                            {11, 1000},
                            {12, 0.5},
                            {13, 0}});
  std::vector<test_support::text_entry_t> texts = item_texts();
  const std::vector<test_support::text_entry_t> more = {
      {0, 44, {"Back to the title?"}}, {0, 45, {"Yes, back"}},     {0, 46, {"Farewell"}},
      {0, 47, {"Items"}},              {0, 48, {"Bag"}},          {0, 49, {"Floor", "", "", "Nothing lies here"}},
      {0, 54, {"Load"}},               {0, 55, {"Save"}},         {0, 56, {"Title"}},
      {0, 58, {"Refine"}},             {0, 59, {"Buy"}},          {0, 60, {"Sell"}},
      {0, 67, {"Trade"}},              {0, 88, {"Options"}},      {0, 151, {"Money"}},
      {0, 152, {"Change"}},            {0, 153, {"After"}},       {0, 157, {"Purse full"}},
      {0, 158, {"No money"}},          {0, 160, {"No room"}},     {0, 161, {"None"}},
      {0, 162, {"At the top"}},        {0, 164, {"%d pieces"}},   {0, 165, {"sell %d"}},
      {0, 166, {"%d steps"}},          {0, 180, {"Price"}},       {0, 182, {"Pays"}},
      {0, 211, {"Youkon"}},            {0, 231, {"Not a weapon"}}, {0, 237, {"Sell it?"}},
      {0, 15, {"Yes"}},                {0, 16, {"No"}},
  };
  texts.insert(texts.end(), more.begin(), more.end());
  test_support::put_texts(texts);
  ostrel::fld_base_t::unload_all();
  ostrel::data::reset_level_value_table();
}

// The real command menu, the newest one kept for the test.
class command_nodes_t : public ostrel::camp::command_first_nodes_t {
 public:
  std::shared_ptr<ostrel::camp::node_t> command_menu(ostrel::camp::system_t& system) override {
    auto made = command_first_nodes_t::command_menu(system);
    last = std::dynamic_pointer_cast<ostrel::camp::command_menu_t>(made);
    return made;
  }
  std::weak_ptr<ostrel::camp::command_menu_t> last;
};

class TradeTest : public ItemMenuTest {
 protected:
  void SetUp() override {
    ItemMenuTest::SetUp();
    put_trade_tables();
    commands = std::make_shared<command_nodes_t>();
    ostrel::camp::first_nodes_slot().install(commands);
    belongings().clear();
    ostrel::data::game_sections().items.get_for_update().limit = 20;
  }

  static std::int32_t money() { return ostrel::data::ivalue(3); }

  // Opens the place on the saved game data; its command menu has the focus.
  std::shared_ptr<ostrel::camp::command_menu_t> open_place(std::shared_ptr<ostrel::camp::facilitator_t> place) {
    EXPECT_EQ(ostrel::camp::launch(std::make_shared<ostrel::data::io_t>(), std::move(place)), 1);
    settle();
    return commands->last.lock();
  }
  // Leaves the place from its command menu; the camp ends with the frame.
  void leave(std::shared_ptr<ostrel::camp::command_menu_t> command) {
    ASSERT_EQ(front(), command->menu.get()) << "back in the command menu";
    choose(57);
    command.reset();
    CampTest::frame();
    EXPECT_FALSE(camp());
  }
  static void settle() {
    CampTest::frame();
    menu2::CWidgets::GetInstance().Refresh();
  }

  // The widget menu in front (the newest menu or box).
  ostrel::widget::menu::menu_t* front() {
    menu2::CWidget* widget = menu2::CWidgets::GetInstance().Front();
    ostrel::widget::menu::menu_t* found = nullptr;
    if (!camp()) return nullptr;
    camp()->input_nodes().for_each([&](ostrel::inputter::node_t& node) {
      auto* m = dynamic_cast<ostrel::widget::menu::menu_t*>(&node);
      if (m && static_cast<menu2::CWidget*>(&m->grid()) == widget) found = m;
    });
    return found;
  }
  // The front menu's rows: an item row's id, a number row's value, true as
  // -57 (back), a row without a value as 0.
  static std::vector<std::int64_t> values(ostrel::widget::menu::menu_t& m) {
    std::vector<std::int64_t> out;
    for (std::int32_t r = 0; r < static_cast<std::int32_t>(m.item_count()); ++r) out.push_back(value_of(m.value_at(r)));
    return out;
  }
  static std::int64_t value_of(const any::CAny* v) {
    if (!v || v->empty()) return 0;
    if (const auto* row = v->boxed<ostrel::camp::row_value_t>())
      return dynamic_cast<const ostrel::camp::item_data_t&>(*row->first).item.id;
    if (v->kind() == any::CAny::kind_bool) return v->get_bool() ? -57 : -1;
    return v->get_int64();
  }
  static std::vector<std::string> labels(ostrel::widget::menu::menu_t& m) {
    std::vector<std::string> out;
    for (const menu2::CMenu2Item& item : m.grid().columns.at(0).items) out.push_back(item.text);
    return out;
  }
  // Decides on the front menu's row holding the value (-57 the back row),
  // with Enter or with a click, or cancels with `cancel`; a frame passes.
  void choose(std::int64_t value, int nth = 0, bool by_mouse = false) {
    ostrel::widget::menu::menu_t* m = front();
    ASSERT_TRUE(m) << "no menu in front";
    int row = -1;
    const std::vector<std::int64_t> v = values(*m);
    for (int r = 0; r < static_cast<int>(v.size()); ++r)
      if (v[static_cast<std::size_t>(r)] == value && nth-- == 0) {
        row = r;
        break;
      }
    ASSERT_GE(row, 0) << "no row holds " << value;
    decide_row(*m, row, by_mouse);
  }
  // Decides on the menu's row; a frame passes.
  static void decide_row(ostrel::widget::menu::menu_t& m, int row, bool by_mouse = false) {
    m.grid().SetCursorAt(static_cast<int>(m.grid().columns.size()) - 1, row, true);
    ostrel::inputter::state_t state = camp_test::ready_state();
    const menu2::Grid cell{static_cast<int>(m.grid().columns.size()) - 1, row};
    m.grid().Decide(true, &cell, by_mouse);
    m.input(state);
    settle();
  }
  void cancel() {
    ostrel::widget::menu::menu_t* m = front();
    ASSERT_TRUE(m);
    ostrel::inputter::state_t state = camp_test::ready_state();
    m->grid().Decide(false, nullptr, false);
    m->input(state);
    settle();
  }
  ostrel::camp::money_viewer_t* viewer() { return camp() ? camp()->money_viewer.get() : nullptr; }
  // The texts of the money panel's value column.
  std::vector<std::string> panel() {
    std::vector<std::string> out;
    auto* dynamic = dynamic_cast<ostrel::camp::dynamic_money_viewer_t*>(viewer());
    if (!dynamic) return out;
    for (const auto& w : dynamic->value_widgets)
      if (auto* t = dynamic_cast<ostrel::widget::font_text_t*>(w.get())) out.emplace_back(t->text().view());
    return out;
  }

  std::shared_ptr<command_nodes_t> commands;
};

}  // namespace trade_test
