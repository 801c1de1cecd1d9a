/*
 * Runs one menu of a camp scene: it builds the widget, ties the widget's events to the node's
 * virtual methods, and closes or rebuilds the node according to the result of a choice. A derived
 * build() calls make_menu, which installs the hooks, lets the customiser work on the menu,
 * restores the cursor and attaches the widget to the scene. rebuild() carries scroll and row over
 * to the next make_menu through the two remembered fields. Objects made for the row under the
 * cursor live in keep until the cursor moves, focus is lost or the node ends. Anchors for submenus
 * come from the nearest live menu in path.
 */
#include "camp/menu_node.h"

#include <cmath>

#include "base/float_cast.h"
#include "camp/system.h"
#include "core/any.h"
#include "core/nodes.h"
#include "core/sound/sound.h"
#include "ui/menu2/grid_menu.h"
#include "ui/widget/menu.h"

namespace ostrel::camp {

namespace {

constexpr std::int32_t kMenuDrawPriority = 0x7FFFFF81;
constexpr const char* kIconSheet = "battle\\bt_icons16";

// The stored cursor row (a negative one counts back from the item count),
// else the grid menu's cursor row.
std::int32_t stored_or_cursor_row(widget::menu::menu_t& m) {
  const std::int32_t pending = m.pending_row();
  if (pending == widget::menu::menu_t::kNoRow) return m.grid().GetCursor().row;
  if (pending >= 0) return pending;
  return static_cast<std::int32_t>(m.item_count()) - pending;
}

// Under the default rounding mode halves go to the even neighbour: 2.5 gives 2 and 3.5 gives 4.
std::int32_t nearest_int(float v) { return saturate_to_int32(std::nearbyint(v)); }

}  // namespace

cursor_snapshot_t cursor_snapshot(const std::shared_ptr<widget::menu::menu_t>& menu) {
  // The NaN scroll tells make_menu that there is nothing to restore.
  if (!menu) return {std::nanf(""), -1};
  const float scroll = menu->scroll_y();
  return {scroll, stored_or_cursor_row(*menu)};
}

menu_node_t::menu_node_t(const std::shared_ptr<node_t>& self, system_t* system, const path_t& opener)
    : node_t(self, system, opener), remembered_scroll(std::nanf("")) {}

menu_node_t::~menu_node_t() {
  release_keep();
  menu.reset();
}

void menu_node_t::release_keep() {
  // The swap empties keep before any object is let go, so a nested call finds nothing to release
  // twice. In a running scene the objects are handed to the core for a later update; otherwise
  // they go when taken leaves scope.
  if (keep.empty()) return;
  keep_t taken;
  taken.swap(keep);
  // While the scene is torn down nothing waits for the end of a frame.
  if (!core_->running()) return;
  for (std::shared_ptr<void>& object : taken) core_->release_next_update(std::move(object));
}

void menu_node_t::attach(bool keep_alive) {
  if (menu) {
    core_->draw_nodes().push(menu);
    core_->input_nodes().push(menu);
  }
  if (keep_alive) node_t::attach(true);
}

// The old menu normally stays in place until make_menu replaces it; it is dropped early only when
// no row could be remembered.
void menu_node_t::rebuild() {
  if (menu) {
    const cursor_snapshot_t snapshot = cursor_snapshot(menu);
    remembered_scroll = snapshot.scroll;
    remembered_row = snapshot.row;
    if (remembered_row == kNoRow) menu.reset();
  }
  build();
}

void menu_node_t::refresh() {
  if (menu) menu->notify_cursor();
}

void menu_node_t::on_switch_player(std::int32_t) { refresh(); }

void menu_node_t::on_suicide(bool) {
  release_keep();
  menu.reset();
}

void menu_node_t::on_cancel(inputter::state_t& state, bool) {
  sound::play_se("se002");
  state.input_ready = false;
  suicide();
}

menu_node_t::menu_ptr menu_node_t::make_menu(std::int32_t layout, point_t position, std::int32_t rows,
                                             std::int32_t width, std::int32_t option, std::int32_t anchor_x,
                                             std::int32_t anchor_y, const customiser_t& customiser) {
  // Registers once per node, not per build, or a player switch would refresh the menu once for
  // each rebuild. The entry is weak, so the list does not keep a closed node alive.
  if (first_build) {
    first_build = false;
    std::shared_ptr<node_t> self = weak_from_this().lock();
    if (self)
      system->switch_listeners.push_back(
          std::weak_ptr<on_switch_player_t>(std::static_pointer_cast<menu_node_t>(self)));
  }
  // The remembered values are used up here, so a later build does not jump back to an old row.
  const float saved_scroll = remembered_scroll;
  const std::int32_t saved_row = remembered_row;
  remembered_scroll = std::nanf("");
  remembered_row = kNoRow;

  // NaN stands for a coordinate or width that was not given.
  const float x = position.x ? static_cast<float>(*position.x) : std::nanf("");
  const float y = position.y ? static_cast<float>(*position.y) : std::nanf("");
  const float w = width < 0 ? std::nanf("") : static_cast<float>(width);
  menu = std::make_shared<widget::menu::menu_t>(0, layout, option != 0, D3DXVECTOR2(x, y), w, rows, anchor_x,
                                                anchor_y);
  if (!menu) return nullptr;
  // Held for the call: a customiser or a hook may build the node again.
  const menu_ptr made = menu;

  made->set_order(kMenuDrawPriority, 1.0f);
  made->show();
  made->set_icon_image(kIconSheet);
  // The hooks go in before the customiser runs, so it can replace or wrap them.
  install_hooks(*made);
  if (customiser) customiser(made);
  // The row is restored only together with a valid scroll; NaN or a negative scroll drops both.
  if (!std::isnan(saved_scroll) && saved_scroll >= 0.0f) {
    made->set_pending_scroll(saved_scroll);
    made->set_pending_row(saved_row);
  }
  // Only the first build registers the node itself with the scene; later ones just push the new
  // widget.
  if (!attached) {
    attached = true;
    attach(true);
  } else {
    attach(false);
  }
  on_menu_made(made);
  if (made->grid().OnCursorMoved) made->notify_cursor();
  return made;
}

menu_node_t::menu_ptr menu_node_t::make_menu(std::int32_t layout, point_t position, std::int32_t rows,
                                             std::int32_t width, std::int32_t option,
                                             const customiser_t& customiser) {
  // Each axis is decided alone: x given and y left out makes the anchors -1 and 0.
  return make_menu(layout, position, rows, width, option, position.x ? -1 : 0, position.y ? -1 : 0, customiser);
}

menu_node_t::menu_ptr menu_node_t::make_menu(const customiser_t& customiser) {
  return make_menu(25, point_t{}, -1, -1, 0, 0, 0, customiser);
}

void menu_node_t::install_hooks(widget::menu::menu_t& m) {
  // The hooks may outlive the node (the widget container can hold the grid
  // menu for a call): each finds its node again or does nothing.
  std::weak_ptr<menu_node_t> weak;
  if (std::shared_ptr<node_t> self = weak_from_this().lock()) weak = std::static_pointer_cast<menu_node_t>(self);
  menu2::CMenu2& grid = m.grid();

  grid.OnFocus = [weak](menu2::CMenu2&, bool focused) {
    std::shared_ptr<menu_node_t> node = weak.lock();
    if (!node) return;
    if (!focused) {
      node->release_keep();
    } else if (node->core_->running() && node->remembered_row != kNoRow) {
      node->build();
    }
  };

  // Two-column menus keep their own translation as the default.
  menu2::CMenu2::InputHook fallback = grid.InputFilter;
  // With c set the input is dropped before either translation. Otherwise the node's answer wins
  // and the fallback is asked only when that is 0.
  grid.InputFilter = [weak, fallback](menu2::CMenu2& menu, menu2::Input_ID id, bool a, bool b, bool c) {
    if (c) return static_cast<menu2::Input_ID>(0);
    std::shared_ptr<menu_node_t> node = weak.lock();
    menu2::Input_ID translated = node ? node->translate_input(id, a, b) : static_cast<menu2::Input_ID>(0);
    if (translated == 0 && fallback) translated = fallback(menu, id, a, b, c);
    return translated;
  };

  m.on_decide = [weak](inputter::state_t& state, const menu2::CMenu2Item* item, const any::CAny* value,
                       int column) {
    std::shared_ptr<menu_node_t> node = weak.lock();
    if (!node) return;
    const bool on_cell = column >= 0;
    if (value) {
      node->on_decide(item, value, state, on_cell);
    } else if (node->menu && node->menu->grid().decide_anywhere_left) {
      // A decide that names no value counts as cancel where the menu lets a
      // decide anywhere stand for one.
      node->on_cancel(state, on_cell);
    }
  };

  m.on_cancel = [weak](inputter::state_t& state, const menu2::CMenu2Item*, const any::CAny*, int column) {
    if (std::shared_ptr<menu_node_t> node = weak.lock()) node->on_cancel(state, column >= 0);
  };

  grid.OnCursorMoved = [weak](menu2::CMenu2& g, const menu2::Grid& at) {
    std::shared_ptr<menu_node_t> node = weak.lock();
    if (!node) return;
    const int last = static_cast<int>(g.columns.size()) - 1;
    if (last >= 1 && at.column < last) {
      // The value column holds the cursor; the move there runs this again.
      g.SetCursorAt(last, at.row, true);
      return;
    }
    // The last row's objects must go first, because on_cursor fills the same keep for the new row.
    node->release_keep();
    const any::CAny* value = node->menu ? node->menu->value_at(at.row) : nullptr;
    node->on_cursor(value, node->keep);
  };
}

// Results outside 0 to 6 are left to the caller, with the input state untouched.
bool menu_node_t::handle_result(std::int32_t result, inputter::state_t& state) {
  if (result < 0 || result > 6) return false;
  state.input_ready = false;
  // Closing may drop the last reference to this node.
  std::shared_ptr<node_t> keep_self = weak_from_this().lock();
  switch (result) {
    case 0: break;
    case 1: rebuild(); break;
    case 2:
    case 3: suicide(); break;
    case 4:
    case 5: {
      suicide();
      while (!path.empty()) {
        std::shared_ptr<node_t> entry = path.back().lock();
        path.pop_back();
        if (!entry) continue;
        if (entry->is_command_menu()) break;
        // With a path of command menu, A, B, result 4 closes B and stops at A, whose live
        // predecessor is the command menu. Result 5 closes A as well and stops at the command
        // menu.
        if (result == 4) {
          std::shared_ptr<node_t> previous;
          for (auto it = path.rbegin(); it != path.rend() && !previous; ++it) previous = it->lock();
          // The menu the command menu opened stays open.
          if (previous && previous->is_command_menu()) break;
        }
        entry->suicide();
      }
      break;
    }
    case 6: close_all(); break;
    default: break;
  }
  return true;
}

std::shared_ptr<menu_node_t> menu_node_t::nearest_menu_node() {
  for (auto it = path.rbegin(); it != path.rend(); ++it) {
    std::shared_ptr<node_t> entry = it->lock();
    auto* as_menu = dynamic_cast<menu_node_t*>(entry.get());
    // Shares ownership with the entry, so the node stays alive while the caller uses it.
    if (as_menu && as_menu->menu) return std::shared_ptr<menu_node_t>(entry, as_menu);
  }
  return nullptr;
}

point_t menu_node_t::submenu_anchor() {
  const std::shared_ptr<menu_node_t> nearest = nearest_menu_node();
  if (!nearest) return {};
  const widget::menu::menu_t& m = *nearest->menu;
  return {nearest_int(offset_x(m.grid().x, m.width(), -7.0f)), 133};
}

point_t menu_node_t::cursor_anchor(float dx, float dy) {
  const std::shared_ptr<menu_node_t> nearest = nearest_menu_node();
  if (!nearest) return {};
  widget::menu::menu_t& m = *nearest->menu;
  menu2::CMenu2& grid = m.grid();
  const float row_height = grid.cell_h;
  // Scroll is turned into whole rows, with a guard against dividing by a zero row height. At
  // height 30 and scroll 60, row 5 is visible row 3; with grid.y 133 and dy 0, y becomes 223.
  const float scrolled = row_height > 0.0f ? std::nearbyint(m.scroll_y() / row_height) : 0.0f;
  const float visible_row = static_cast<float>(stored_or_cursor_row(m)) - scrolled;
  return {nearest_int(grid.x + m.width() - 7.0f + dx), nearest_int(grid.y + row_height * (visible_row + dy))};
}

const any::CAny* menu_node_t::current_value() {
  if (!menu) return nullptr;
  // Goes by the stored row when there is one, so the value matches the row about to be selected.
  return menu->value_at(stored_or_cursor_row(*menu));
}

}  // namespace ostrel::camp
