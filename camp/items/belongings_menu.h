// The belongings list and the action popup that choosing an item opens
// beside it: use, equip or take off, and inside a dungeon the three item
// actions, put down and a back row. The actions run through the game-state
// interface; an item whose use needs a target item opens a target list
// (target_menu.h) instead.
#pragma once

#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "camp/items/itemlike.h"
#include "camp/items/itemlike_menu.h"

namespace ostrel::camp {

class belongings_menu_t : public itemlike_submenu_ex {
 public:
  class data_t : public belongings_item_data_t {
   public:
    using belongings_item_data_t::belongings_item_data_t;
    bool enabled() const override { return true; }
    void describe(parts_t& parts) const override { describe_item(parts, 3); }
    // Opens the popup beside the row.
    std::int32_t execute(itemlike_menu_t& menu, menu2::CMenu2Item& item, inputter::state_t& state,
                         bool extra) const override;
    void clone(std::unique_ptr<itemlike_data_t>& out) const override { out = std::make_unique<data_t>(*this); }
  };

  class plugin_t : public belongings_plugin_t {
   public:
    // `title_id`: the text of the list's title (47 or 48).
    plugin_t(system_t* system, std::int32_t title_id);
    // The title with the entries and the capacity of the belongings.
    basic_string_t header_text() override;
    bool has_back_row() override { return true; }
    void make_row(std::unique_ptr<itemlike_data_t>& out, const data::item_t& item, std::uint32_t index) override;

    std::int32_t title_id;
  };

  // The actions, as text ids of their labels.
  static constexpr std::int32_t kUse = 99;
  static constexpr std::int32_t kEquip = 100;
  static constexpr std::int32_t kTakeOff = 101;
  static constexpr std::int32_t kActionFirst = 102;  // mode 0
  static constexpr std::int32_t kActionSecond = 103;  // mode 1
  static constexpr std::int32_t kActionThird = 104;  // mode 2
  static constexpr std::int32_t kPutDown = 105;
  static constexpr std::int32_t kBack = 57;

  // `row_in_view`: the parent's cursor row within its view when chosen.
  belongings_menu_t(const std::shared_ptr<camp::node_t>& self, system_t* system, const path_t& opener,
                    const itemlike_data_t& row, float unused, std::int32_t row_in_view);

  void build() override;
  std::int32_t decide_value(std::int32_t value, inputter::state_t& state, bool extra) override;
  void describe_value(std::int32_t value, keep_t& keep) override;

  // 0 none; which row the popup offers enabled: 1 equip, 2 take off, 3 use.
  std::int32_t offered_action = 0;
  point_t position;
  const data_t* row;
  std::int32_t row_in_view;
  std::shared_ptr<void> item_balloon;
  // The actions of the last build: (id, enabled).
  std::vector<std::pair<std::int32_t, bool>> actions;

 private:
  // Opens the target list of a use, or uses the item at once.
  std::int32_t use(inputter::state_t& state, bool& opened);
};

// The skill rows of the three dungeon item actions (102, 103, 104).
const info::skillinf_t* item_action_skill(std::int32_t action);

// The entry index of a row that holds a place in its list, checked before
// an interface call: the list may have changed under an open menu. -1 (with
// a log line naming `what`) when the index is outside the list.
std::int32_t checked_index(const packed_items_item_data_t& row, const char* what);

}  // namespace ostrel::camp
