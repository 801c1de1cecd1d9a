// What the valet menus that change a valet share (the build-up, the youkon
// and the youriki menus): a row per stored valet that opens the valet's
// step menu beside the list, the row turning green while it is open; and,
// for the build-up and the youriki menus, the step list itself (levels,
// ranks), made for the chosen row at its cursor, which tells the row whether
// it offers anything to buy.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "camp/items/itemlike_menu.h"
#include "camp/menu_node.h"
#include "camp/valets/valets_menu.h"
#include "core/pre_shared.h"
#include "core/sound/sound.h"

namespace ostrel::camp {

// The colour of a row whose step menu is open.
inline constexpr std::uint32_t kStepChosenColour = 0xff40ff80u;
// Where the report after a valet's change stands, from the screen's centre.
inline constexpr float kValetReportShift = -0.075f;

// Description objects a valet menu keeps alive while it lives.
class buildup_effect_t {
 public:
  virtual ~buildup_effect_t() = default;
  std::vector<std::shared_ptr<void>> parts;
};

class valet_step_menu_t : public base_valets_menu_t {
 public:
  class data_t : public base_valets_menu_t::data_t {
   public:
    using base_valets_menu_t::data_t::data_t;

    bool enabled() const override { return true; }
    // After the valet's step menu was made beside the list: when it stands,
    // the list keeps its cursor, the input is used and the row turns green
    // (true); otherwise "se003" (false).
    bool step_opened(itemlike_menu_t& menu, const cursor_snapshot_t& snapshot, menu2::CMenu2Item& item,
                     inputter::state_t& state, bool stands) const;
    // The row's description, kept by its open step menu.
    void describe_over(buildup_effect_t& step) const;
  };

  // Fills the menu with a Row for every listed valet.
  template <class Row>
  class plugin_t : public base_valets_menu_t::plugin_t {
   public:
    explicit plugin_t(system_t* system) : itemlike_plugin_t(system), base_valets_menu_t::plugin_t(system) {}
    std::unique_ptr<itemlike_data_t> make_valet_row(itemlike_menu_t& item_menu, std::int32_t valet_id) override {
      return std::make_unique<Row>(
          system, std::static_pointer_cast<itemlike_menu_t>(item_menu.weak_from_this().lock()), valet_id);
    }
  };

 protected:
  // The balloon's sheet of a valet row in the row's viewer mode; null for
  // another row or without a balloon.
  static std::shared_ptr<void> sheet_of(system_t& system, const itemlike_data_t* row);
};

// The step list beside a valet menu, made for the chosen row: Self is the
// list's own class, whose build begins with begin_build and sets
// has_choices() when it offers steps.
template <class Self>
class valet_step_list_t : public itemlike_submenu_t, public buildup_effect_t, public valet_step_menu_t {
 public:
  // Set by the newest step list's build when it offers steps.
  static bool& has_choices() {
    static bool offered = false;
    return offered;
  }
  // The step list being built or shown most recently.
  static std::weak_ptr<Self>& open_menu() {
    static std::weak_ptr<Self> open;
    return open;
  }

  // What choosing the row does: the step list opens beside the valet list
  // with "se001"; one that offers nothing sounds "se003" and keeps the
  // row's description over it; -1 when it does not open.
  static std::int32_t open_for(const valet_step_menu_t::data_t& row, itemlike_menu_t& menu,
                               menu2::CMenu2Item& item, inputter::state_t& state) {
    const cursor_snapshot_t snapshot = cursor_snapshot(menu.menu);
    const auto child = pre_shared::make_pre_shared<Self>(row.owner, menu.path, row);
    if (!row.step_opened(menu, snapshot, item, state, child && child->attached)) return -1;
    sound::play_se(has_choices() ? "se001" : "se003");
    if (!has_choices())
      if (const std::shared_ptr<Self> open = open_menu().lock()) row.describe_over(*open);
    return 0;
  }

  bool node_flag() override { return false; }

  std::shared_ptr<void> valet_view;
  point_t position;

 protected:
  // Beside the cursor row of the valet list, the valet's sheet shown.
  valet_step_list_t(const std::shared_ptr<camp::node_t>& self, system_t* system, const path_t& opener,
                    const itemlike_data_t& row)
      : itemlike_submenu_t(self, system, opener, row) {
    valet_view = sheet_of(*system, data.get());
    position = cursor_anchor(0.0f, 1.0f);
  }

  // Makes this list the newest, offering nothing until its build says so.
  void begin_build() {
    has_choices() = false;
    open_menu() = std::static_pointer_cast<Self>(std::shared_ptr<camp::node_t>(weak_from_this().lock()));
  }
};

// After a valet bought a step: the money panel shows the money left and the
// power-up effect plays. The valet's new sheet, which the caller keeps while
// its report shows.
std::shared_ptr<void> show_purchase(system_t& system, std::int32_t valet_id, std::int32_t viewer_mode);

}  // namespace ostrel::camp
