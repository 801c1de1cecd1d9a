#include "battle/act/orders.h"

#include <exception>

#include "base/log_print.h"
#include "battle/act/run_context.h"
#include "battle/act/suborders.h"
#include "battle/unit/unit.h"

namespace ostrel::battle::act {

void base_add_unit_actor_t::with_unit_placed(const std::function<void(unit::unit_t&)>& add) const {
  const std::shared_ptr<unit::unit_t> unit = place.unit.lock();
  if (!unit) return;
  const stratum::point_t saved{unit->area.x0, unit->area.y0};
  const std::int32_t saved_dir = unit->dir;
  unit->move_to({place.x, place.y});
  unit->dir = place.dir;
  try {
    add(*unit);
  } catch (const std::exception& e) {
    print_log("ostrel::battle::act: adding the actor of unit 0x%08X failed: %s", unit->serial, e.what());
  } catch (...) {
    print_log("ostrel::battle::act: adding the actor of unit 0x%08X failed", unit->serial);
  }
  unit->move_to(saved);
  unit->dir = saved_dir;
}

show_hp_t::show_hp_t(const unit::unit_t& unit, double hp, double max_hp, std::int32_t danger, bool immediate)
    : kind_flags(unit.type), serial(unit.serial), hp(hp), max_hp(max_hp), danger(danger), immediate(immediate) {}

// The presentations of these orders and sub-orders are built with their
// own parts of the screen; meanwhile they add nothing, and an order lets
// later orders of its units chain behind `after`.

void hide_t::execute(handle_t& result, Interface::interface_t&, handle_t& after) { result = after; }
void show_t::execute(handle_t& result, Interface::interface_t&, handle_t& after) { result = after; }
void hides_t::execute(handle_t& result, Interface::interface_t&, handle_t& after) { result = after; }
void marker_t::execute(handle_t& result, Interface::interface_t&, handle_t& after) { result = after; }
void marker_blind_t::execute(handle_t& result, Interface::interface_t&, handle_t& after) { result = after; }
void upd_marker_t::execute(handle_t& result, Interface::interface_t&, handle_t& after) { result = after; }
void pop_hp_t::execute(handle_t& result, Interface::interface_t&, handle_t& after) { result = after; }
void change_hp_t::execute(handle_t& result, Interface::interface_t&, handle_t& after) { result = after; }
void change_tp_t::execute(handle_t& result, Interface::interface_t&, handle_t& after) { result = after; }
void change_dp_t::execute(handle_t& result, Interface::interface_t&, handle_t& after) { result = after; }
void change_valet_turn_t::execute(handle_t& result, Interface::interface_t&, handle_t& after) { result = after; }
void change_lv_t::execute(handle_t& result, Interface::interface_t&, handle_t& after) { result = after; }
void flash_unit_t::execute(handle_t& result, Interface::interface_t&, handle_t& after) { result = after; }
void dead_anime_t::execute(handle_t& result, Interface::interface_t&, handle_t& after) { result = after; }
void dead_to_hide_t::execute(handle_t& result, Interface::interface_t&, handle_t& after) { result = after; }
void dead_to_hide_like_t::execute(handle_t& result, Interface::interface_t&, handle_t& after) { result = after; }
void del_unit_actor_t::execute(handle_t& result, Interface::interface_t&, handle_t& after) { result = after; }
void add_unit_actor_t::execute(handle_t& result, Interface::interface_t&, handle_t& after) { result = after; }
void modify_actor_t::execute(handle_t& result, Interface::interface_t&, handle_t& after) { result = after; }
void actor_condition_t::execute(handle_t& result, Interface::interface_t&, handle_t& after) { result = after; }
void change_aura_t::execute(handle_t& result, Interface::interface_t&, handle_t& after) { result = after; }
void footer_t::execute(handle_t& result, Interface::interface_t&, handle_t& after) { result = after; }
void end_hug_t::execute(handle_t& result, Interface::interface_t&, handle_t& after) { result = after; }
void mirror_t::execute(handle_t& result, Interface::interface_t&, handle_t& after) { result = after; }
void speak_t::execute(handle_t& result, Interface::interface_t&, handle_t& after) { result = after; }
void se_speak_t::execute(handle_t& result, Interface::interface_t&, handle_t& after) { result = after; }
void singly_od::execute(handle_t& result, Interface::interface_t&, handle_t& after) { result = after; }
void pop_item_t::execute(handle_t& result, Interface::interface_t&, handle_t& after) { result = after; }
void show_alert_t::execute(handle_t& result, Interface::interface_t&, handle_t& after) { result = after; }
void show_loss_t::execute(handle_t& result, Interface::interface_t&, handle_t& after) { result = after; }
void show_dark_t::execute(handle_t& result, Interface::interface_t&, handle_t& after) { result = after; }
void restore_the_world_t::execute(handle_t& result, Interface::interface_t&, handle_t& after) { result = after; }
void add_valet_cockpit_t::execute(handle_t& result, Interface::interface_t&, handle_t& after) { result = after; }

void move_t::run(run_context_t&) {}
void still_t::run(run_context_t&) {}

void shake_so::run(Interface::interface_t&, stage_t&, const timing_t&) {}
void singly_so::run(Interface::interface_t&, stage_t&, const timing_t&) {}
void effect_so::run(Interface::interface_t&, stage_t&, const timing_t&) {}
void sound_so::run(Interface::interface_t&, stage_t&, const timing_t&) {}
void footer_so::run(Interface::interface_t&, stage_t&, const timing_t&) {}
void dead_to_hide_like_so::run(Interface::interface_t&, stage_t&, const timing_t&) {}
void add_actor_t::run(Interface::interface_t&, stage_t&, const timing_t&) {}
void erase_actor_t::run(Interface::interface_t&, stage_t&, const timing_t&) {}
void erase_actors_t::run(Interface::interface_t&, stage_t&, const timing_t&) {}
void hide_actor_t::run(Interface::interface_t&, stage_t&, const timing_t&) {}
void ignite_actor_t::run(Interface::interface_t&, stage_t&, const timing_t&) {}
void modify_actor_s::run(Interface::interface_t&, stage_t&, const timing_t&) {}
void move_actor_t::run(Interface::interface_t&, stage_t&, const timing_t&) {}
void begin_hug_so::run(Interface::interface_t&, stage_t&, const timing_t&) {}
void end_hug_so::run(Interface::interface_t&, stage_t&, const timing_t&) {}
void change_aura_so::run(Interface::interface_t&, stage_t&, const timing_t&) {}
void actor_condition_so::run(Interface::interface_t&, stage_t&, const timing_t&) {}
void drop_items_t::run(Interface::interface_t&, stage_t&, const timing_t&) {}
void marker_so::run(Interface::interface_t&, stage_t&, const timing_t&) {}
void marker_blind_so::run(Interface::interface_t&, stage_t&, const timing_t&) {}
void update_marker_t::run(Interface::interface_t&, stage_t&, const timing_t&) {}
void reset_marker_t::run(Interface::interface_t&, stage_t&, const timing_t&) {}
void hide_marker_t::run(Interface::interface_t&, stage_t&, const timing_t&) {}
void update_detect_so::run(Interface::interface_t&, stage_t&, const timing_t&) {}
void touch_ladar_so::run(Interface::interface_t&, stage_t&, const timing_t&) {}
void scope_so::run(Interface::interface_t&, stage_t&, const timing_t&) {}
void show_hp_t::run(Interface::interface_t&, stage_t&, const timing_t&) {}
void show_dp_t::run(Interface::interface_t&, stage_t&, const timing_t&) {}
void show_consumed_t::run(Interface::interface_t&, stage_t&, const timing_t&) {}
void show_levelup_t::run(Interface::interface_t&, stage_t&, const timing_t&) {}
void show_valet_turn_t::run(Interface::interface_t&, stage_t&, const timing_t&) {}
void add_valet_cockpit_so::run(Interface::interface_t&, stage_t&, const timing_t&) {}
void show_alert_so::run(Interface::interface_t&, stage_t&, const timing_t&) {}
void the_world_so::run(Interface::interface_t&, stage_t&, const timing_t&) {}
void show_loss_so::run(Interface::interface_t&, stage_t&, const timing_t&) {}
void show_dark_so::run(Interface::interface_t&, stage_t&, const timing_t&) {}
void combine_t::run(Interface::interface_t&, stage_t&, const timing_t&) {}

void burn_item_t<0>::fire(Interface::interface_t&, const handle_t&) {}
void show_hide_so::fire(Interface::interface_t&, const handle_t&) {}

}  // namespace ostrel::battle::act
