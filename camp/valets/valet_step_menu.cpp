/*
 * Small helpers for menus that open a second menu over a valet row. They settle the list after the
 * attempt to open it, and supply the valet's sheet to the step menu and to the report after a
 * purchase.
 */
#include "camp/valets/valet_step_menu.h"

#include "camp/system.h"
#include "camp/valets/effects.h"
#include "camp/viewers/balloon_viewer.h"
#include "camp/viewers/money_viewer.h"
#include "data/game_sections.h"
#include "ui/menu2/grid_menu_item.h"

namespace ostrel::camp {

bool valet_step_menu_t::data_t::step_opened(itemlike_menu_t& menu, const cursor_snapshot_t& snapshot,
                                            menu2::CMenu2Item& item, inputter::state_t& state, bool stands) const {
  if (!stands) {
    sound::play_se("se003");
    return false;
  }
  // The snapshot comes from the caller, taken before the step menu was made, so the list remembers
  // the cursor as it stood at the choice.
  menu.remembered_row = snapshot.row;
  menu.remembered_scroll = snapshot.scroll;
  state.input_ready = false;
  item.SetColors(kStepChosenColour);
  return true;
}

void valet_step_menu_t::data_t::describe_over(buildup_effect_t& step) const {
  describe_valet(step.parts, owner ? owner->balloon_viewer.get() : nullptr);
}

std::shared_ptr<void> valet_step_menu_t::sheet_of(system_t& system, const itemlike_data_t* row) {
  // The cast gives null for a null row as well as for a row of another class, so both end in the
  // same early return.
  const auto* valet = dynamic_cast<const data_t*>(row);
  if (!valet || !system.balloon_viewer) return nullptr;
  return system.balloon_viewer->describe_valet(valet->valet_id, valet->viewer_mode);
}

std::shared_ptr<void> show_purchase(system_t& system, std::int32_t valet_id, std::int32_t viewer_mode) {
  if (money_viewer_t* viewer = system.money_viewer.get()) {
    viewer->set_value(data::ivalue(3));
    viewer->refresh();
  }
  play_buildup_effect(system);
  if (!system.balloon_viewer) return nullptr;
  return system.balloon_viewer->describe_valet(valet_id, viewer_mode);
}

}  // namespace ostrel::camp
