// What every list menu of the camp is made of: rows (one per listed item,
// unit, skill or shortcut) and a plug-in per concrete menu. The generic item
// menu (itemlike_menu.h) asks the plug-in for its size, texts, rows and
// command rows, and the rows for their texts, colour, description and
// action. Here: the row and plug-in interfaces, the item rows, the plug-in
// of an item list with its tidy, and the plug-in of the belongings.
#pragma once

#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "base/basic_string.h"
#include "camp/menu_node.h"
#include "data/game_sections.h"
#include "data/item.h"

namespace ostrel {
// A battle text id (group 0) that a command row of a plug-in carries.
struct text_id {
  std::int32_t id = 0;
};
}  // namespace ostrel

namespace ostrel::camp {

class itemlike_menu_t;
class system_t;

// The value of a row: a boxed (row, enabled when added) or (text id,
// enabled), or a 64-bit integer for the menu's own command rows.
class itemlike_data_t;
using row_value_t = std::pair<std::shared_ptr<const itemlike_data_t>, bool>;
using command_value_t = std::pair<text_id, bool>;

// The menu's own command rows.
inline constexpr std::int64_t kTidyRow = 65;
inline constexpr std::int64_t kEmptyRow = 178;
inline constexpr std::int64_t kBackRow = 57;

inline constexpr std::uint32_t kEnabledColour = 0xffffffffu;
inline constexpr std::uint32_t kDisabledColour = 0xff808080u;

// One listed entry.
class itemlike_data_t {
 public:
  using parts_t = std::vector<std::shared_ptr<void>>;

  virtual ~itemlike_data_t() = default;
  // What the shortcut table stores for the row.
  virtual std::pair<std::int32_t, std::int32_t> key() const = 0;
  virtual basic_string_t label() const = 0;
  // The right-hand cell; may be empty.
  virtual basic_string_t count_text() const = 0;
  virtual bool enabled() const = 0;
  virtual bool can_shortcut() const { return false; }
  virtual std::uint32_t colour(bool enabled) const { return enabled ? kEnabledColour : kDisabledColour; }
  // Appends what the viewers show for the row; `parts` keeps it shown.
  virtual void describe_item(parts_t& parts, std::int32_t mode) const = 0;
  // What the menu calls while the cursor rests on the row.
  virtual void describe(parts_t& parts) const = 0;
  virtual void adjust_describe_mode(std::int32_t& mode) const { (void)mode; }
  // The row's own action: a menu result (-1 not handled).
  virtual std::int32_t execute(itemlike_menu_t& menu, menu2::CMenu2Item& item, inputter::state_t& state,
                               bool extra) const = 0;
  virtual void clone(std::unique_ptr<itemlike_data_t>& out) const = 0;
};

// A row for one item, copied when the row is made: the row shows the item as
// it was when the menu was filled (the menu is filled again after every
// change).
class item_data_t : public itemlike_data_t {
 public:
  // Where an item lies: a list of the game data and its position there.
  struct holding_t {
    data::item_list_section* list = nullptr;
    std::uint32_t index = 0;

    // The list entry the row stands for: null when the list changed under
    // the menu (the position is past its end or holds another item).
    data::item_t* entry(const data::item_t& item) const;
  };

  item_data_t(system_t* system, const data::item_t& item) : system(system), item(item) {}

  std::pair<std::int32_t, std::int32_t> key() const override;
  // "{holder icon}" and the item's name.
  basic_string_t label() const override;
  // "x%d" for stacks of more than one, or of a stackable item.
  basic_string_t count_text() const override;
  bool can_shortcut() const override;
  // Mode 1 compares the item with the equipment, 2 shows the status without
  // it, 3 picks one of them (2 for the player's own equipment in the
  // belongings), a negative mode previews a refinement by -mode.
  void describe_item(parts_t& parts, std::int32_t mode) const override;

  system_t* system;
  // Asking whether it is identified may fill its identification bits.
  mutable data::item_t item;
};

// What a stack whose skill strengthens equipment adds to a row's
// description: the player's status with the worn item raised.
void describe_refinement(system_t& system, const data::item_t& item, const info::skillinf_t& skill,
                         itemlike_data_t::parts_t& parts);

// An item row that knows its place.
class packed_items_item_data_t : public item_data_t, public item_data_t::holding_t {
 public:
  packed_items_item_data_t(system_t* system, const data::item_t& item, data::item_list_section* list,
                           std::uint32_t index)
      : item_data_t(system, item), item_data_t::holding_t{list, index} {}
};

// An item row of the player's belongings.
class belongings_item_data_t : public packed_items_item_data_t {
 public:
  belongings_item_data_t(system_t* system, const data::item_t& item, std::uint32_t index);
};

// The tidy a menu offers over the list behind it.
class organizable_t {
 public:
  virtual ~organizable_t() = default;
  // The keys offered (the tidy row sorts by 114).
  virtual std::vector<std::int32_t> tidy_keys() = 0;
  // The list to sort, marked changed; null when there is none.
  virtual data::item_list_t* tidy_list() = 0;
  virtual void tidy_by(std::int32_t key) = 0;
};

// What makes a concrete list menu: its size, texts and rows, the command
// rows it adds and what cancel and those rows answer (-2: no opinion, which
// the menu turns into 2, close).
class itemlike_plugin_t {
 public:
  explicit itemlike_plugin_t(system_t* system) : system(system) {}
  itemlike_plugin_t(const itemlike_plugin_t&) = delete;
  itemlike_plugin_t& operator=(const itemlike_plugin_t&) = delete;
  virtual ~itemlike_plugin_t() = default;

  virtual float offset_x(float left, float width, float gap) { return left + width + gap; }
  virtual std::int32_t visible_rows() { return 15; }
  // Negative: the menu's default width.
  virtual std::int32_t width() { return 337; }
  // Called once, at construction, with the menu's place.
  virtual void adjust_position(point_t& position) { (void)position; }
  virtual void on_menu_made(itemlike_menu_t& menu, widget::menu::menu_t& widget_menu) {
    (void)menu;
    (void)widget_menu;
  }
  virtual basic_string_t header_text() = 0;
  virtual basic_string_t header_right_text() { return {}; }
  // Put before the labels of the command rows.
  virtual basic_string_t row_prefix() { return {}; }
  virtual std::int32_t empty_text_id() { return 178; }
  virtual void add_rows(widget::menu::menu_t& menu, itemlike_menu_t& item_menu) = 0;
  // -1 keeps the remembered cursor.
  virtual std::int32_t initial_cursor() { return -1; }
  virtual bool has_back_row() { return false; }
  virtual bool allows_marking() { return false; }
  virtual bool number_keys_decide() { return false; }
  virtual bool node_flag() { return true; }
  virtual bool rebuild_on_player_switch() { return false; }
  virtual bool allows_shortcuts() { return false; }
  virtual bool shows_balloon() { return true; }
  // The balloon keeps its see-through look inside a dungeon.
  virtual bool balloon_in_dungeon();
  // With "BtlSortMode" 3: 0 sorts when the menu offers tidy keys, 2 always,
  // anything else never.
  virtual std::int32_t auto_tidy_policy() { return 0; }
  // Enabled: no opinion; disabled: "se003" and 0.
  virtual std::int32_t decide_command(text_id id, bool enabled, inputter::state_t& state);
  virtual std::int32_t cancel_result(inputter::state_t& state) {
    (void)state;
    return -2;
  }

  system_t* system;
};

// Adds one two-cell row (label, count) for the row, its value the row with
// its enabled state at the time.
void add_row(widget::menu::menu_t& menu, std::unique_ptr<itemlike_data_t> row);

// The plug-in of one item list: a row per entry, the command rows' labels
// lined up with the items' icons, and the tidy over the list.
class packed_itemlike_plugin_t : public organizable_t, public virtual itemlike_plugin_t {
 public:
  packed_itemlike_plugin_t(system_t* system, data::item_list_section* list)
      : itemlike_plugin_t(system), list(list) {}

  // The row of entry `index` of the list.
  virtual void make_row(std::unique_ptr<itemlike_data_t>& out, const data::item_t& item, std::uint32_t index) = 0;

  basic_string_t row_prefix() override;
  void add_rows(widget::menu::menu_t& menu, itemlike_menu_t& item_menu) override;
  std::vector<std::int32_t> tidy_keys() override;
  data::item_list_t* tidy_list() override;
  void tidy_by(std::int32_t key) override;

  data::item_list_section* list;
};

// The player's belongings, whose items may go into the shortcut slots.
class belongings_plugin_t : public packed_itemlike_plugin_t {
 public:
  // Inside a dungeon the belongings may be identified first.
  explicit belongings_plugin_t(system_t* system);
  bool allows_shortcuts() override { return true; }
};

// An entry of the belongings looked for again after the list changed.
struct belongings_reference_t {
  std::int32_t id = 0;
  std::int32_t index_hint = 0;
  // Non-zero: the item is not in the belongings; found without looking.
  std::int32_t elsewhere = 0;
};
// (found, index): from the hint to the end, then from the start; (true, -1)
// for an item elsewhere, (false, -1) for id 0 or none found.
std::pair<bool, std::int32_t> find_in_belongings(const belongings_reference_t& reference);

}  // namespace ostrel::camp
