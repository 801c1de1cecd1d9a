// The lists that move items between the belongings, the storage and the
// delivery list, one unit per choice or the whole entry while a Ctrl key is
// held: entrust (belongings to storage), withdraw (storage to belongings),
// delivery (delivery list to belongings, with a send-all row to the
// storage), and swap (a carried item for the floor item under the player).
#pragma once

#include <cstdint>
#include <memory>

#include "camp/items/itemlike.h"
#include "camp/items/itemlike_menu.h"

namespace ostrel::camp {

// A row that moves its entry into another list.
class move_row_t : public packed_items_item_data_t {
 public:
  move_row_t(system_t* system, const data::item_t& item, data::item_list_section* list, std::uint32_t index,
             data::item_list_section* destination)
      : packed_items_item_data_t(system, item, list, index), destination(destination) {}
  bool enabled() const override { return true; }
  std::int32_t execute(itemlike_menu_t& menu, menu2::CMenu2Item& item, inputter::state_t& state,
                       bool extra) const override;

  data::item_list_section* destination;
};

// The plug-in the three moving lists share: placed left of the centre,
// marking allowed, a back row.
class move_plugin_t : public packed_itemlike_plugin_t {
 public:
  move_plugin_t(system_t* system, data::item_list_section* list, std::int32_t title_id, std::int32_t format_id,
                data::item_list_section* counted)
      : itemlike_plugin_t(system), packed_itemlike_plugin_t(system, list), title_id(title_id),
        format_id(format_id), counted(counted) {}
  void adjust_position(point_t& position) override;
  // The format text with the title, the counted list's entries and capacity.
  basic_string_t header_text() override;
  bool has_back_row() override { return true; }
  bool allows_marking() override { return true; }

  std::int32_t title_id;
  std::int32_t format_id;
  data::item_list_section* counted;
};

struct entrust_menu_t {
  class data_t : public move_row_t {
   public:
    data_t(system_t* system, const data::item_t& item, std::uint32_t index);
    void describe(parts_t& parts) const override { describe_item(parts, 3); }
    void clone(std::unique_ptr<itemlike_data_t>& out) const override { out = std::make_unique<data_t>(*this); }
  };
  class plugin_t : public move_plugin_t {
   public:
    explicit plugin_t(system_t* system);
    bool allows_shortcuts() override { return true; }
    void make_row(std::unique_ptr<itemlike_data_t>& out, const data::item_t& item, std::uint32_t index) override;
  };
};

struct withdraw_menu_t {
  class data_t : public move_row_t {
   public:
    data_t(system_t* system, const data::item_t& item, data::item_list_section* list, std::uint32_t index);
    void describe(parts_t& parts) const override { describe_item(parts, 1); }
    void clone(std::unique_ptr<itemlike_data_t>& out) const override { out = std::make_unique<data_t>(*this); }
  };
  class plugin_t : public move_plugin_t {
   public:
    explicit plugin_t(system_t* system);
    void make_row(std::unique_ptr<itemlike_data_t>& out, const data::item_t& item, std::uint32_t index) override;
  };
};

struct delivery_menu_t {
  using data_t = withdraw_menu_t::data_t;
  // The send-all row: a command row of text 66.
  static constexpr std::int32_t kSendAll = 66;

  class plugin_t : public move_plugin_t {
   public:
    explicit plugin_t(system_t* system);
    // The send-all row first, then the delivery list.
    void add_rows(widget::menu::menu_t& menu, itemlike_menu_t& item_menu) override;
    std::int32_t decide_command(text_id id, bool enabled, inputter::state_t& state) override;
    void make_row(std::unique_ptr<itemlike_data_t>& out, const data::item_t& item, std::uint32_t index) override;

    // The entries of the delivery list when the menu opened.
    std::size_t entries_when_opened;
    // The menu node the plug-in belongs to (set when its rows are added).
    std::weak_ptr<camp::node_t> node;
  };
};

struct swap_menu_t {
  // Enabled while the carried item can be swapped.
  class data_t : public belongings_item_data_t {
   public:
    data_t(system_t* system, const data::item_t& item, std::uint32_t index,
           std::shared_ptr<const data::item_t> floor_object)
        : belongings_item_data_t(system, item, index), floor_object(std::move(floor_object)) {}
    bool enabled() const override;
    void describe(parts_t& parts) const override { describe_item(parts, 3); }
    std::int32_t execute(itemlike_menu_t& menu, menu2::CMenu2Item& item, inputter::state_t& state,
                         bool extra) const override;
    void clone(std::unique_ptr<itemlike_data_t>& out) const override { out = std::make_unique<data_t>(*this); }

    std::shared_ptr<const data::item_t> floor_object;
  };
  class plugin_t : public belongings_plugin_t {
   public:
    plugin_t(system_t* system, basic_string_t header, std::shared_ptr<const data::item_t> floor_object)
        : itemlike_plugin_t(system), belongings_plugin_t(system), header(std::move(header)),
          floor_object(std::move(floor_object)) {}
    basic_string_t header_text() override { return header; }
    bool has_back_row() override { return true; }
    bool rebuild_on_player_switch() override { return true; }
    void make_row(std::unique_ptr<itemlike_data_t>& out, const data::item_t& item, std::uint32_t index) override;

    basic_string_t header;
    std::shared_ptr<const data::item_t> floor_object;
  };
};

// Moves every delivery entry that fits into the storage, unit by unit, in
// list order (an entry that does not fit is passed over); stops when no unit
// moves. Whether the delivery list is empty afterwards.
bool send_all(data::item_list_t& storage, data::item_list_t& delivery);
// The same tried on copies: whether every delivery entry would fit.
bool all_would_fit(const data::item_list_t& storage, const data::item_list_t& delivery);

}  // namespace ostrel::camp
