// Gauges, HP figures and levels changed outside an attack motion: a trap's
// damage, a turn-end effect, a level gained from experience.
#include <limits>

#include "battle/act/orders.h"
#include "battle/act/push_shapes.h"
#include "battle/act/suborders.h"

namespace ostrel::battle::act {

void pop_hp_t::execute(handle_t& result, Interface::interface_t& facade, handle_t& after) {
  // The figure pops even when it shows 0.
  const handle_t h = after_delay(facade, after, delay);
  facade.push_after(h, facade.pop_hp(to_facade(area), target, hp.shown_amount(), damage));
  result = after;
}

void change_hp_t::execute(handle_t& result, Interface::interface_t& facade, handle_t& after) {
  const handle_t h = after_delay(facade, after, delay);
  if (is_player) {
    facade.push_after(h, facade.change_hp(hp.after, hp.max, 0));
  } else if (is_valet) {
    facade.push_after(h, facade.change_valet_hp(target, hp.after, hp.max));
  }
  facade.push_after(h, facade.footer_hp(target, hp.after, hp.max, hp.danger));
  if (pop) {
    if (const std::int32_t shown = hp.shown_amount(); shown != 0) {
      facade.push_after(h, facade.pop_hp(to_facade(area), target, shown, hp.amount < 0.0));
    }
  }
  result = after;
}

void change_tp_t::execute(handle_t& result, Interface::interface_t& facade, handle_t& after) {
  beside(result, facade, after, facade.make_tp_callback(tp, tp_max, target));
}

void change_dp_t::execute(handle_t& result, Interface::interface_t& facade, handle_t& after) {
  beside(result, facade, after, facade.make_dp_callback(dp));
}

void change_valet_turn_t::execute(handle_t& result, Interface::interface_t&, handle_t& after) { result = after; }

void flash_unit_t::execute(handle_t& result, Interface::interface_t& facade, handle_t& after) {
  beside(result, facade, after, facade.make_flash_unit_callback(25, target));
}

void change_lv_t::execute(handle_t& result, Interface::interface_t& facade, handle_t& after) {
  const Interface::rect_t where = to_facade(area);
  handle_t r = after;
  bool stepped = false;
  if (is_player || is_valet) {
    // The panel first, then the gauge; the figure pops beside the gauge.
    handle_t panel = facade.push_after(
        r, is_player ? facade.make_pc_level_callback(level) : facade.make_valet_level_callback(target, level));
    r = facade.push_after(panel,
                          is_player ? facade.change_hp(hp, max_hp, 0) : facade.change_valet_hp(target, hp, max_hp));
    if (levels_gained > 0) facade.push_after(r, facade.pop_levelup(where, target, levels_gained, pop_flag));
  } else if (focus != 0) {
    r = facade.push_chain(
        r, {facade.make_unfocus_callback(), facade.camera_to_cell(where, 0, std::numeric_limits<float>::quiet_NaN()),
            facade.wait(0.5)});
    stepped = true;
  }
  facade.push_after(r, facade.footer_hp(target, hp, max_hp, danger));
  if (focus != 0) r = facade.push_chain(r, {facade.flash(81, where, target, where), facade.wait(0.75)});
  if (stepped && focus != -1) facade.push_after(r, facade.make_focus_callback(static_cast<std::uint32_t>(focus)));
  result = r;
}

void add_valet_cockpit_t::execute(handle_t& result, Interface::interface_t&, handle_t& after) { result = after; }

void show_hp_t::run(Interface::interface_t&, stage_t&, const timing_t&) {}
void show_dp_t::run(Interface::interface_t&, stage_t&, const timing_t&) {}
void show_consumed_t::run(Interface::interface_t&, stage_t&, const timing_t&) {}
void show_levelup_t::run(Interface::interface_t&, stage_t&, const timing_t&) {}
void show_valet_turn_t::run(Interface::interface_t&, stage_t&, const timing_t&) {}
void add_valet_cockpit_so::run(Interface::interface_t&, stage_t&, const timing_t&) {}

handle_t show_hp_change(Interface::interface_t&, handle_t node, std::uint32_t, std::uint32_t, const area_t&,
                        const hp_ex*, bool, double) {
  return node;
}

}  // namespace ostrel::battle::act
