// The refinery's list: the belongings, each weapon refined step by step for
// money. Choosing a row opens a step list beside it offering the number of
// steps the player can pay for; choosing a number refines the weapon, charges
// the cost of the steps applied, flashes the screen and plays two sounds.
#pragma once

#include <cstdint>
#include <map>
#include <memory>

#include "camp/items/itemlike.h"
#include "camp/items/itemlike_menu.h"
#include "camp/viewers/status_viewer.h"

namespace ostrel::camp {

// Steps k = 1, 2, ... mapped to minus the money k steps cost together.
using refine_steps_t = std::map<std::int32_t, std::int32_t>;

// Fills `steps` for the entry with what `money` pays for (`at_least_one`
// lets the first step in whatever it costs); false when the entry is at the
// refine cap.
bool refine_step_costs(const data::item_t& entry, std::int64_t money, bool at_least_one, refine_steps_t& steps);

class refine_menu_t : public itemlike_submenu_t {
 public:
  class data_t : public belongings_item_data_t {
   public:
    using belongings_item_data_t::belongings_item_data_t;
    bool enabled() const override { return true; }
    // White for a weapon that can be refined, grey otherwise.
    std::uint32_t colour(bool enabled) const override;
    void describe_item(parts_t& parts, std::int32_t mode) const override;
    void describe(parts_t& parts) const override { describe_item(parts, 1); }
    std::int32_t execute(itemlike_menu_t& menu, menu2::CMenu2Item& item, inputter::state_t& state,
                         bool extra) const override;
    void clone(std::unique_ptr<itemlike_data_t>& out) const override { out = std::make_unique<data_t>(*this); }
  };
  class plugin_t : public belongings_plugin_t {
   public:
    // `status_token` keeps a status row underlined while the list is open.
    plugin_t(system_t* system, std::shared_ptr<void> status_token);
    void adjust_position(point_t& position) override;
    basic_string_t header_text() override;
    bool has_back_row() override { return true; }
    void make_row(std::unique_ptr<itemlike_data_t>& out, const data::item_t& item, std::uint32_t index) override;

    std::shared_ptr<void> status_token;
  };

  refine_menu_t(const std::shared_ptr<camp::node_t>& self, system_t* system, const path_t& opener,
                const itemlike_data_t& row);

  bool node_flag() override { return false; }
  void build() override;
  menu2::Input_ID translate_input(menu2::Input_ID id, bool a, bool b) override;
  void on_decide(const menu2::CMenu2Item* item, const any::CAny* value, inputter::state_t& state,
                 bool extra) override;
  void on_cursor(const any::CAny* value, keep_t& keep) override;

  // Set when the last step list built offered steps.
  static bool& steps_offered();

  refine_steps_t steps;
  point_t position;
  const data_t* row;
  std::shared_ptr<void> item_balloon;
};

}  // namespace ostrel::camp
