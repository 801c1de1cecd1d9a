// The shop's two lists and their count lists. The sell list shows the shop's
// catalogue (the shop sells, the player pays), the buy list the player's
// belongings (the shop buys, the player is paid); choosing a row opens a
// small count list beside it, and choosing a count there moves the items
// through the game-state interface and the money through the place's money
// panel. The refine menu uses the same count-list pattern.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>

#include "camp/items/itemlike.h"
#include "camp/items/itemlike_menu.h"

namespace ostrel::camp {

class money_viewer_t;

// Money, price x count and the money cap in 64 bits, stored as 32.
std::int32_t clamp_money(std::int64_t value);
// A row flag purchase: a stackable kind (6, 10, 11) of sub-kind 5 or 7.
bool is_flag_purchase(const info::unitinf_t& row);
// The owned-flag bits a flag purchase sets: the row's mask for a stackable
// kind with a sub-kind, else bit 31.
std::uint32_t item_flag_mask(const info::unitinf_t& row);

class trade_menu_t : public itemlike_submenu_t {
 public:
  // A row of either list: `price` per unit, negative when the player pays.
  class data_t : public item_data_t {
   public:
    data_t(system_t* system, const data::item_t& item, std::int32_t price) : item_data_t(system, item), price(price) {}
    // The money preview first, then the item's description.
    void describe_item(parts_t& parts, std::int32_t mode) const override;
    // What shows while the cursor rests on count n.
    virtual void describe_count(parts_t& parts, std::int32_t n) const = 0;

    std::int32_t price;

   protected:
    void describe_change(parts_t& parts, std::int64_t change, std::int32_t mode) const;
  };

  trade_menu_t(const std::shared_ptr<camp::node_t>& self, system_t* system, const path_t& opener,
               const itemlike_data_t& row);

  bool node_flag() override { return false; }
  // Left pages down and right up.
  menu2::Input_ID translate_input(menu2::Input_ID id, bool a, bool b) override;
  void on_cursor(const any::CAny* value, keep_t& keep) override;

  // Set when the last count list built offered counts.
  static bool& count_offered();

  const data_t* row;
  point_t position;

 protected:
  // The count list of a kind: one message row (`message` not 0) that only
  // cancel leaves, or the counts from `count` down to 1 with the prompt (a
  // single confirmation row when `confirm` is given and count is 1) and the
  // back row.
  void make_count_list(std::int32_t kind, std::int32_t message, std::int64_t count, std::int32_t prompt,
                       std::int32_t confirm);
  money_viewer_t* money() const;
};

// The shop sells: the catalogue.
class sell_menu_t : public trade_menu_t {
 public:
  class data_t : public trade_menu_t::data_t {
   public:
    using trade_menu_t::data_t::data_t;
    bool enabled() const override { return price < 0; }
    void describe(parts_t& parts) const override { describe_item(parts, 1); }
    std::int32_t execute(itemlike_menu_t& menu, menu2::CMenu2Item& item, inputter::state_t& state,
                         bool extra) const override;
    void clone(std::unique_ptr<itemlike_data_t>& out) const override;
    void describe_count(parts_t& parts, std::int32_t n) const override;
  };
  // The row while the list is filled: it shows the units owned.
  class data_ex : public data_t {
   public:
    data_ex(system_t* system, const data::item_t& item, std::int32_t price,
            const std::map<std::int32_t, std::int64_t>* owned)
        : data_t(system, item, price), owned(owned) {}
    basic_string_t count_text() const override;

    const std::map<std::int32_t, std::int64_t>* owned;
  };
  class plugin_t : public itemlike_plugin_t {
   public:
    // The kind is the shop's when the place is a shop, else `kind`.
    plugin_t(system_t* system, std::int32_t kind);
    std::int32_t width() override { return 462; }
    void adjust_position(point_t& position) override;
    basic_string_t header_text() override;
    basic_string_t header_right_text() override;
    basic_string_t row_prefix() override { return basic_string_t("{00}{00}"); }
    void add_rows(widget::menu::menu_t& menu, itemlike_menu_t& item_menu) override;
    bool has_back_row() override { return true; }

    std::int32_t kind;
  };

  sell_menu_t(const std::shared_ptr<camp::node_t>& self, system_t* system, const path_t& opener,
              const itemlike_data_t& row);
  void build() override;
  void on_decide(const menu2::CMenu2Item* item, const any::CAny* value, inputter::state_t& state,
                 bool extra) override;
};

// The shop buys: the belongings.
class buy_menu_t : public trade_menu_t {
 public:
  class data_t : public trade_menu_t::data_t, public item_data_t::holding_t {
   public:
    data_t(system_t* system, const data::item_t& item, std::int32_t price, data::item_list_section* list,
           std::uint32_t index)
        : trade_menu_t::data_t(system, item, price), item_data_t::holding_t{list, index} {}
    basic_string_t count_text() const override;
    bool enabled() const override { return price > 0; }
    void describe(parts_t& parts) const override { describe_item(parts, 3); }
    std::int32_t execute(itemlike_menu_t& menu, menu2::CMenu2Item& item, inputter::state_t& state,
                         bool extra) const override;
    void clone(std::unique_ptr<itemlike_data_t>& out) const override;
    void describe_count(parts_t& parts, std::int32_t n) const override;
  };
  class plugin_t : public packed_itemlike_plugin_t {
   public:
    explicit plugin_t(system_t* system);
    std::int32_t width() override { return 399; }
    void adjust_position(point_t& position) override;
    basic_string_t header_text() override;
    basic_string_t header_right_text() override;
    void make_row(std::unique_ptr<itemlike_data_t>& out, const data::item_t& item, std::uint32_t index) override;
    bool has_back_row() override { return true; }
    bool allows_shortcuts() override { return true; }
    std::vector<std::int32_t> tidy_keys() override;
  };

  buy_menu_t(const std::shared_ptr<camp::node_t>& self, system_t* system, const path_t& opener,
             const itemlike_data_t& row);
  void build() override;
  void on_decide(const menu2::CMenu2Item* item, const any::CAny* value, inputter::state_t& state,
                 bool extra) override;
};

namespace detail {
// The count a count list's choice names: back (true) plays "se002" and
// closes the list, false does nothing, anything but a count of 1 or more
// closes it without a sound; 0 for all of these.
std::int64_t chosen_count(menu_node_t& list, const any::CAny* value, inputter::state_t& state);
// "%s %u/%u": the title text, the belongings' entries and capacity.
basic_string_t list_header(std::int32_t title_id, const data::item_list_t& list);
// (1280 - width) x 0.5 - 50, halves to the even neighbour; y 133.
void centre_position(point_t& position, std::int32_t width);
// Opens the count list `make` builds beside the item menu, the row shown as
// open: "se001" when it offered counts (`offered` after the build), else
// "se003", and 0; -1 with "se003" when it could not be made.
std::int32_t open_count_list(itemlike_menu_t& menu, menu2::CMenu2Item& item, inputter::state_t& state,
                             const std::function<std::shared_ptr<camp::node_t>()>& make, const bool& offered);
}  // namespace detail

}  // namespace ostrel::camp
