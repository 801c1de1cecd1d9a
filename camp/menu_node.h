// The base of every camp menu: one widget menu built through make_menu, the
// hooks through which the menu's decide, cancel, cursor and focus events
// reach the node, and the results 0 to 6 that close nodes along the path.
// Concrete menus override build, on_decide and often on_cursor and on_cancel.
#pragma once

#include <cstdint>
#include <functional>
#include <limits>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "camp/node.h"
#include "ui/menu2/grid_widget.h"

namespace any {
class CAny;
}
namespace menu2 {
class CMenu2Item;
}
namespace ostrel::inputter {
struct state_t;
}
namespace ostrel::widget::menu {
class menu_t;
}

namespace ostrel::camp {

class itemlike_menu_t;
class itemlike_plugin_t;

// A place on the screen; a coordinate without a value is none.
struct point_t {
  std::optional<std::int32_t> x;
  std::optional<std::int32_t> y;
};

// A widget menu's scroll and cursor row as a node remembers them.
struct cursor_snapshot_t {
  float scroll;
  std::int32_t row;
};

// The scroll (the stored one, else the grid menu's after its pending layout)
// and the cursor row (the stored row, a negative one counting from the end,
// else the grid menu's cursor row); (NaN, -1) for no menu.
cursor_snapshot_t cursor_snapshot(const std::shared_ptr<widget::menu::menu_t>& menu);

class menu_node_t : public node_t, public on_switch_player_t, public suicider::has_on_suicide {
 public:
  using keep_t = std::vector<std::shared_ptr<void>>;
  using menu_ptr = std::shared_ptr<widget::menu::menu_t>;
  using customiser_t = std::function<void(const menu_ptr&)>;
  static constexpr std::int32_t kNoRow = std::numeric_limits<std::int32_t>::min();

  menu_node_t(const std::shared_ptr<node_t>& self, system_t* system, const path_t& opener);
  ~menu_node_t() override;

  // Registers the menu for drawing and input; with keep_alive the node too.
  void attach(bool keep_alive) override;
  // Takes the menu's cursor and scroll to restore, then builds again.
  void rebuild() override;
  // Runs the cursor hook again for the current cursor.
  void refresh() override;
  void on_switch_player(std::int32_t player) override;
  void on_suicide(bool by_owner) override;

  // Where a child menu's left edge goes beside this menu.
  virtual float offset_x(float left, float width, float gap) { return left + width + gap; }
  virtual void build() = 0;
  // 0 keeps the widget menu's own translation.
  virtual menu2::Input_ID translate_input(menu2::Input_ID id, bool a, bool b) {
    (void)a;
    (void)b;
    (void)id;
    return static_cast<menu2::Input_ID>(0);
  }
  virtual void on_decide(const menu2::CMenu2Item* item, const any::CAny* value, inputter::state_t& state,
                         bool flag) = 0;
  // "se002", the input used, the node closes.
  virtual void on_cancel(inputter::state_t& state, bool flag);
  virtual void on_cursor(const any::CAny* value, keep_t& keep) {
    (void)value;
    (void)keep;
  }
  virtual void on_menu_made(const menu_ptr& menu) { (void)menu; }

  // The menu of a layout (its font size), a place (a coordinate without a
  // value centres the menu on the screen along it), visible rows (negative:
  // all), a width (negative: as wide as its rows), an option (two columns)
  // and an anchor (-1 puts the menu's edge at the coordinate, 0 centres it
  // there). Null when no widget menu could be made.
  menu_ptr make_menu(std::int32_t layout, point_t position, std::int32_t rows, std::int32_t width,
                     std::int32_t option, std::int32_t anchor_x, std::int32_t anchor_y,
                     const customiser_t& customiser);
  // The anchor from the place: the edge at a given coordinate, centred
  // along one without a value.
  menu_ptr make_menu(std::int32_t layout, point_t position, std::int32_t rows, std::int32_t width,
                     std::int32_t option, const customiser_t& customiser);
  // Layout 25, centred, all rows, as wide as its rows, one column.
  menu_ptr make_menu(const customiser_t& customiser);

  // Carries out a menu result: 0 keep, 1 rebuild, 2 and 3 close, 4 close
  // back to the menu the command menu opened, 5 back to the command menu,
  // 6 close every camp menu. Every result 0 to 6 uses the input; any other
  // value does nothing and answers false.
  bool handle_result(std::int32_t result, inputter::state_t& state);

  // Beside the nearest menu of the path: x from offset_x (gap -7), y 133.
  point_t submenu_anchor();
  // Beside the cursor row of the nearest menu of the path, moved by dx and
  // by dy rows.
  point_t cursor_anchor(float dx, float dy);
  // The value of the row under the cursor; null without a menu.
  const any::CAny* current_value();

  // Opens an item menu over the plug-in as this node's child, its rows
  // acting as they answer; this node comes back to its cursor and scroll
  // when it regains the focus. "se001" and the input used when it opened,
  // else "se003" and null.
  std::shared_ptr<itemlike_menu_t> open_item_menu(std::unique_ptr<itemlike_plugin_t> plugin,
                                                  inputter::state_t& state);

  bool first_build = true;
  menu_ptr menu;
  float remembered_scroll;
  std::int32_t remembered_row = kNoRow;
  keep_t keep;

 private:
  void install_hooks(widget::menu::menu_t& m);
  // Hands what the cursor kept alive to the end of the frame.
  void release_keep();
  std::shared_ptr<menu_node_t> nearest_menu_node();
};

}  // namespace ostrel::camp
