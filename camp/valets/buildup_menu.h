// The build-up: the valet list in build-up mode (command 68) and, beside it,
// the step list of the chosen valet offering one row per number of levels
// the money pays for, up to the valet level limit. Choosing a number pays,
// raises the valet, plays the power-up effect and shows what it gained.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "camp/items/itemlike_menu.h"
#include "camp/valets/valet_step_menu.h"

namespace ostrel::camp {

class buildup_menu_t : public valet_step_list_t<buildup_menu_t> {
 public:
  class data_t : public valet_step_menu_t::data_t {
   public:
    data_t(system_t* owner, std::weak_ptr<itemlike_menu_t> menu, std::int32_t valet_id)
        : valet_step_menu_t::data_t(owner, std::move(menu), valet_id, 1) {}

    // White below the valet level limit, grey at it.
    std::uint32_t colour(bool enabled) const override;
    // Opens the step list beside the list.
    std::int32_t execute(itemlike_menu_t& menu, menu2::CMenu2Item& item, inputter::state_t& state,
                         bool extra) const override;
    void clone(std::unique_ptr<itemlike_data_t>& out) const override { out = std::make_unique<data_t>(*this); }
    // The sheet, and the price of the next level in the money panel.
    void describe_valet(parts_t& parts, balloon_viewer_t* viewer) const override;
  };

  class plugin_t : public valet_step_menu_t::plugin_t<data_t> {
   public:
    // Turns the balloon's valet sheets to the build-up state while it lives.
    explicit plugin_t(system_t* system);
    ~plugin_t() override;
    basic_string_t header_text() override;
    basic_string_t header_right_text() override;
    bool has_back_row() override { return true; }

    std::shared_ptr<bool> describe_flag;
  };

  buildup_menu_t(const std::shared_ptr<camp::node_t>& self, system_t* system, const path_t& opener,
                 const itemlike_data_t& row);
  ~buildup_menu_t() override;

  void build() override;
  // Left pages down and right pages up, as the trade lists.
  menu2::Input_ID translate_input(menu2::Input_ID id, bool a, bool b) override;
  void on_decide(const menu2::CMenu2Item* item, const any::CAny* value, inputter::state_t& state,
                 bool flag) override;
  void on_cursor(const any::CAny* value, keep_t& keep) override;

  // Cumulative costs of k levels (affordable only), read at each build.
  std::vector<std::int32_t> costs;
  const data_t* row;
};

}  // namespace ostrel::camp
