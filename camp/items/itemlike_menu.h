// The one menu node behind every list menu of the camp: it owns a plug-in,
// builds its widget menu from the plug-in's texts and rows, offers the tidy
// row (or tidies by itself under "BtlSortMode" 3), keeps the balloon of the
// row under the cursor, puts items into the ten shortcut slots, and turns
// decide and cancel into menu results. Beside it the menu nodes that act on
// one row (itemlike_submenu_t, itemlike_submenu_ex) and the standard item
// handlers.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "camp/items/itemlike.h"
#include "camp/menu_node.h"
#include "core/nodes.h"

namespace ostrel::camp {

class itemlike_menu_t : public menu_node_t, public inputter::node_t, public organizable_t {
 public:
  using item_handler_t = std::function<std::int32_t(itemlike_menu_t& menu, menu2::CMenu2Item& item,
                                                    const itemlike_data_t& row, inputter::state_t& state,
                                                    bool extra)>;
  // Before the widget menus: the shortcut keys see the input first.
  static constexpr std::int32_t kInputPriority = static_cast<std::int32_t>(0x80000007u);

  // Takes the plug-in over and builds the menu at once.
  itemlike_menu_t(const std::shared_ptr<camp::node_t>& self, system_t* system, const path_t& opener,
                  std::unique_ptr<itemlike_plugin_t> plugin, item_handler_t item_handler);
  ~itemlike_menu_t() override;

  // With keep_alive the shortcut keys are taken too.
  void attach(bool keep_alive) override;
  bool node_flag() override { return plugin->node_flag(); }
  float offset_x(float left, float width, float gap) override { return plugin->offset_x(left, width, gap); }
  void build() override;
  void on_decide(const menu2::CMenu2Item* item, const any::CAny* value, inputter::state_t& state,
                 bool extra) override;
  void on_cancel(inputter::state_t& state, bool flag) override;
  void on_cursor(const any::CAny* value, keep_t& keep) override;
  void on_menu_made(const menu_ptr& made) override;
  void on_switch_player(std::int32_t player) override;

  std::vector<std::int32_t> tidy_keys() override { return tidy_key_list; }
  data::item_list_t* tidy_list() override;
  // Sorts, then builds again with the cursor and scroll where they were; the
  // tidy row is marked as the row that acted.
  void tidy_by(std::int32_t key) override;

  // The shortcut keys: the ten number keys of the key configuration, or the
  // pad's buttons while a trigger holds a bank.
  void input(inputter::state_t& state) override;

  std::unique_ptr<itemlike_plugin_t> plugin;
  // Keeps the balloon shown (and see-through where the plug-in asks).
  std::shared_ptr<void> balloon_token;
  item_handler_t item_handler;
  point_t position;
  std::vector<std::int32_t> tidy_key_list;

 private:
  void fill(widget::menu::menu_t& made, bool offer_tidy);
  void sort_list(data::item_list_t& list);
  // A result of 2 or more becomes the plug-in's cancel result where it has
  // one (not -2).
  std::int32_t closing_result(std::int32_t result, inputter::state_t& state);
  void shortcut(std::int32_t slot, inputter::state_t& state);
};

// The row's own action, as it answers.
std::int32_t pass_through_handler(itemlike_menu_t& menu, menu2::CMenu2Item& item, const itemlike_data_t& row,
                                  inputter::state_t& state, bool extra);
// -1 when the row did not act, else 6: every camp menu closes.
std::int32_t leave_on_success_handler(itemlike_menu_t& menu, menu2::CMenu2Item& item, const itemlike_data_t& row,
                                      inputter::state_t& state, bool extra);

// A menu node that acts on one row, which it keeps a copy of.
class itemlike_submenu_t : public menu_node_t {
 public:
  itemlike_submenu_t(const std::shared_ptr<camp::node_t>& self, system_t* system, const path_t& opener,
                     const itemlike_data_t& row);

  std::unique_ptr<itemlike_data_t> data;
};

// The same with integer command rows: a decided value becomes a result
// (an automatic save follows every result of 0 or more); a value the menu
// cannot carry out shows the command's reason (variant 3 of its text).
class itemlike_submenu_ex : public itemlike_submenu_t {
 public:
  using itemlike_submenu_t::itemlike_submenu_t;

  void on_decide(const menu2::CMenu2Item* item, const any::CAny* value, inputter::state_t& state,
                 bool extra) override;
  void on_cursor(const any::CAny* value, keep_t& keep) override;

  virtual std::int32_t decide_value(std::int32_t value, inputter::state_t& state, bool extra) = 0;
  virtual void describe_value(std::int32_t value, keep_t& keep) {
    (void)value;
    (void)keep;
  }
};

}  // namespace ostrel::camp
