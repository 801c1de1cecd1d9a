// The camp tests' world: the master rows, shop and exchange lineups,
// balance constants and icon sheet a place reads, a recording game-state
// interface for places opened inside a dungeon, a menu node whose rows carry
// plain numbers, a double for the first nodes the places open, and a driver
// that decides, cancels and moves the cursor by a row's value.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "camp/first_nodes.h"
#include "camp/launch.h"
#include "camp/menu_node.h"
#include "camp/surroundings_service.h"
#include "camp/system.h"
#include "core/any.h"
#include "core/process_wrapper.h"
#include "data/btConfig.h"
#include "data/camp_io.h"
#include "data/fld.h"
#include "data/image_table.h"
#include "data/info_records.h"
#include "tests/support/bt_config.h"
#include "tests/support/data_tables.h"
#include "tests/support/fld_tables.h"
#include "tests/support/temp_roots.h"
#include "ui/menu2/grid_menu.h"
#include "ui/menu2/widgets.h"
#include "ui/widget/menu.h"

namespace camp_test {

using test_support::fld_record_t;

// Item rows of the tables below: two lineup items, one exchange item, one
// item given by id, and the storage expansion offer. Their sort numbers put
// them in the order the catalogue lists them.
constexpr std::int32_t kLineupItemA = 0x06000011;
constexpr std::int32_t kLineupItemB = 0x06000012;
constexpr std::int32_t kExchangeItem = 0x06000021;
constexpr std::int32_t kLoneItem = 0x07000031;
constexpr std::int32_t kExpansionRow = 0x080200FF;
constexpr std::int32_t kLineup = 3;
// Balloon alphas of btConfig 214 and 215.
constexpr double kSheerAlpha = 0.5;
constexpr double kSecondSheerAlpha = 0.25;

inline fld_record_t unit_row(std::int32_t id, std::int32_t kind) {
  fld_record_t r(76);
  r.i32(0, id).i32(8, 0x21FFFFFF).i32(12, kind);
  return r;
}

inline fld_record_t lineup_row(std::int32_t key, std::int32_t a, std::int32_t b, std::int32_t c, std::int32_t d) {
  fld_record_t r(20);
  r.i32(0, key).i32(4, a).i32(8, b).i32(12, c).i32(16, d);
  return r;
}

// The tables of the places: btUnit, btShop, btExchange, btConfig, btImage.
inline void put_camp_tables() {
  // Rows in file order give the sort numbers: B before A, then the others.
  ASSERT_TRUE(test_support::put_fld_table("btUnit", 76,
                                          {unit_row(kLineupItemB, 6), unit_row(kLineupItemA, 6),
                                           unit_row(kExchangeItem, 6), unit_row(kLoneItem, 7),
                                           unit_row(kExpansionRow, 10)}));
  // The lineup holds A twice in two records and an id without a row.
  ASSERT_TRUE(test_support::put_fld_table(
      "btShop", 20, {lineup_row(kLineup, kLineupItemA, 0, 0x06000099, 0), lineup_row(kLineup, kLineupItemB, kLineupItemA, 0, 0),
                     lineup_row(kLineup + 1, kLoneItem, 0, 0, 0)}));
  ASSERT_TRUE(test_support::put_fld_table("btExchange", 20, {lineup_row(kLineup, kExchangeItem, 0, 0, 0)}));
  test_support::put_config({{214, kSheerAlpha}, {215, kSecondSheerAlpha}});
  fld_record_t sheet(64);
  sheet.i32(0, 1013).f32(16, 0).f32(20, 0).f32(24, 16).f32(28, 16);
  const std::string file = "bt_icons16";
  for (std::size_t i = 0; i < file.size(); ++i) sheet.u8(32 + i, static_cast<std::uint8_t>(file[i]));
  ASSERT_TRUE(test_support::put_fld_table("btImage", 64, {sheet}));
  ostrel::fld_t<ostrel::info::unitinf_t>::instance().unload();
  ostrel::fld_t<ostrel::info::shopinf_t>::instance().unload();
  ostrel::fld_t<ostrel::info::exchangeinf_t>::instance().unload();
  ostrel::image_table_t::instance().unload();
}

// The game-state interface inside a dungeon, answering from its fields and
// noting the questions the camp asked.
class recording_io_t : public ostrel::data::io_t {
 public:
  bool in_dungeon() override {
    journal.push_back("in_dungeon");
    return true;
  }
  ostrel::camp::underfoot_t object_underfoot() override {
    journal.push_back("object_underfoot");
    return underfoot;
  }
  bool dungeon_context_flag() override {
    journal.push_back("dungeon_context_flag");
    return context_flag;
  }
  bool battle_flag_clear() override {
    journal.push_back("battle_flag_clear");
    return may_save;
  }

  std::vector<std::string> journal;
  ostrel::camp::underfoot_t underfoot;
  bool context_flag = false;
  bool may_save = true;
};

// A camp menu whose rows carry the numbers it was given; it notes what
// reached it in a shared journal and answers a decide with a result.
class test_node_t : public ostrel::camp::menu_node_t {
 public:
  test_node_t(const std::shared_ptr<ostrel::camp::node_t>& self, ostrel::camp::system_t* system, const path_t& opener,
              std::string name, std::vector<std::int64_t> rows, std::vector<std::string>* journal)
      : menu_node_t(self, system, opener), name(std::move(name)), rows(std::move(rows)), journal(journal) {}

  void build() override {
    ++builds;
    make_menu(25, ostrel::camp::point_t{}, -1, -1, two_columns ? 1 : 0, [this](const menu_ptr& m) {
      for (const std::int64_t row : rows) {
        if (row < 0)
          m->grid().EditItems().push_back(menu2::CMenu2Item(0, "  -", 0xFFFFFFFFu));  // a row without a value
        else
          m->add_aligned(2, "row", any::CAny(row), 0xFFFFFFFFu, 0);
      }
    });
  }
  bool is_command_menu() const override { return command; }
  void on_decide(const menu2::CMenu2Item*, const any::CAny* value, ostrel::inputter::state_t& state,
                 bool) override {
    note("decide " + std::to_string(value->get_int64()));
    if (decide) {
      decide(*this, *value, state);
      return;
    }
    handled = handle_result(result, state);
    input_left = state.input_ready;
  }
  void on_cancel(ostrel::inputter::state_t& state, bool flag) override {
    note("cancel");
    menu_node_t::on_cancel(state, flag);
  }
  void on_cursor(const any::CAny* value, keep_t& kept) override {
    note("cursor " + (value ? std::to_string(value->get_int64()) : std::string("none")));
    kept.push_back(std::make_shared<int>(0));
  }
  void on_suicide(bool by_owner) override {
    note("closed");
    menu_node_t::on_suicide(by_owner);
  }

  // A child opened from this node: this node remembers its cursor first.
  std::shared_ptr<test_node_t> open_child(const std::string& child_name, std::vector<std::int64_t> child_rows) {
    // The frames before have settled which menu has the focus.
    menu2::CWidgets::GetInstance().Refresh();
    const ostrel::camp::cursor_snapshot_t snapshot = ostrel::camp::cursor_snapshot(menu);
    remembered_scroll = snapshot.scroll;
    remembered_row = snapshot.row;
    auto child =
        ostrel::pre_shared::make_pre_shared<test_node_t>(system, path, child_name, std::move(child_rows), journal);
    child->build();
    // A frame passes: the child's menu takes the focus.
    menu2::CWidgets::GetInstance().Refresh();
    return child;
  }

  void note(const std::string& what) {
    if (journal) journal->push_back(name + ": " + what);
  }

  std::string name;
  std::vector<std::int64_t> rows;
  std::vector<std::string>* journal;
  bool command = false;
  bool two_columns = false;
  int builds = 0;
  std::int32_t result = 0;
  bool handled = false;
  // Whether the input was still unused after the result was carried out.
  bool input_left = false;
  std::function<void(test_node_t&, const any::CAny&, ostrel::inputter::state_t&)> decide;
};

// The first nodes the places open: a test node named after its menu, with
// rows 1 to 3, built at once (so it keeps the scene open), unless refused.
class first_nodes_double_t : public ostrel::camp::first_nodes_t {
 public:
  std::shared_ptr<ostrel::camp::node_t> command_menu(ostrel::camp::system_t& system) override {
    journal.push_back("command_menu");
    return make(system, "command");
  }
  std::shared_ptr<ostrel::camp::node_t> shortcuts_menu(ostrel::camp::system_t& system, std::int32_t slot) override {
    journal.push_back("shortcuts_menu " + std::to_string(slot));
    return make(system, "shortcuts");
  }

  std::shared_ptr<test_node_t> make(ostrel::camp::system_t& system, const std::string& name) {
    if (refuse) return nullptr;
    auto node = ostrel::pre_shared::make_pre_shared<test_node_t>(&system, ostrel::camp::node_t::path_t{}, name,
                                                                 std::vector<std::int64_t>{1, 2, 3}, &journal);
    node->command = name == "command";
    node->build();
    menu2::CWidgets::GetInstance().Refresh();
    last = node;
    return node;
  }

  std::vector<std::string> journal;
  std::weak_ptr<test_node_t> last;
  bool refuse = false;
};

// An input step of the camp's menus, with its input still unused.
inline ostrel::inputter::state_t ready_state() {
  ostrel::inputter::state_t state;
  state.input_ready = true;
  state.process_enabled = true;
  return state;
}

// The row of a node's menu whose value is the number; -1 when none.
inline int row_of(test_node_t& node, std::int64_t value) {
  int row = -1;
  int at = 0;
  node.menu->for_each([&](const any::CAny& v, const menu2::CMenu2Item&, const menu2::CMenu2Item*) {
    if (v.get_int64() == value) {
      row = at;
      return false;
    }
    ++at;
    return true;
  });
  return row;
}

// Moves the node's cursor onto the row holding the value.
inline void cursor_to(test_node_t& node, std::int64_t value) {
  ASSERT_TRUE(node.menu);
  const int row = row_of(node, value);
  ASSERT_GE(row, 0) << "no row holds " << value;
  node.menu->grid().SetCursorAt(0, row, true);
}

// Decides (or cancels) on the menu's item at a row through the grid menu, as
// a key would, and lets the menu hand it to the node in an input step.
inline ostrel::inputter::state_t press(test_node_t& node, bool decided, int row) {
  ostrel::inputter::state_t state = ready_state();
  const std::shared_ptr<ostrel::widget::menu::menu_t> menu = node.menu;
  if (!menu) return state;
  const menu2::Grid cell{static_cast<int>(menu->grid().columns.size()) - 1, row};
  menu->grid().Decide(decided, row >= 0 ? &cell : nullptr, false);
  menu->input(state);
  return state;
}

inline ostrel::inputter::state_t decide(test_node_t& node, std::int64_t value) {
  const int row = row_of(node, value);
  EXPECT_GE(row, 0) << "no row holds " << value;
  return press(node, true, row);
}

inline ostrel::inputter::state_t cancel(test_node_t& node) { return press(node, false, -1); }

}  // namespace camp_test
