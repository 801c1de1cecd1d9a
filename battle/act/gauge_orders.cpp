// Gauges, HP figures and levels changed outside an attack motion (a trap's
// damage, a turn-end effect, a level gained from experience), and the same
// shown by a use's sub-orders at the timing points of its motion.
#include <cmath>
#include <limits>

#include "base/float_cast.h"
#include "battle/act/orders.h"
#include "battle/act/push_shapes.h"
#include "battle/act/suborders.h"
#include "battle/act/timeline.h"

namespace ostrel::battle::act {

void pop_hp_t::execute(handle_t& result, Interface::interface_t& facade, handle_t& after) {
  // The figure pops even when it shows 0.
  const handle_t h = after_delay(facade, after, delay);
  facade.push_after(h, facade.pop_hp(to_facade(area), target, hp.shown_amount(), damage));
  result = after;
}

void change_hp_t::execute(handle_t& result, Interface::interface_t& facade, handle_t& after) {
  const handle_t h = after_delay(facade, after, delay);
  // Only the player and companions have a gauge to move; for other units the footer alone is
  // updated.
  if (is_player) {
    facade.push_after(h, facade.change_hp(hp.after, hp.max, 0));
  } else if (is_valet) {
    facade.push_after(h, facade.change_valet_hp(target, hp.after, hp.max));
  }
  facade.push_after(h, facade.footer_hp(target, hp.after, hp.max, hp.danger));
  if (pop) {
    // Unlike pop_hp_t, a change whose shown amount is 0 pops no figure here. The damage flag comes
    // from the sign of the raw amount, so -12 pops as damage and 12 does not.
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

// Unlike the HP orders above, this one returns the end of its own chain, so whatever is hung on
// the result waits for the level display. With focus 7 on a unit that is neither player nor
// companion, the chain is unfocus, camera move, 0.5 s, flash and 0.75 s, and the focus on 7
// follows as a branch. With focus 0 such a unit gets just the footer, and the result equals
// `after`.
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
    // Remembers that the focus was dropped, so that it is given back only in that case.
    stepped = true;
  }
  facade.push_after(r, facade.footer_hp(target, hp, max_hp, danger));
  // This applies to the player and companions as well: a focus other than 0 adds the flash and its
  // wait to the result, though the camera stays where it is for them.
  if (focus != 0) r = facade.push_chain(r, {facade.flash(81, where, target, where), facade.wait(0.75)});
  // A focus of -1 moves the camera and flashes like other non-zero values but names no unit to
  // return to, so it must not reach the cast to an unsigned serial.
  if (stepped && focus != -1) facade.push_after(r, facade.make_focus_callback(static_cast<std::uint32_t>(focus)));
  result = r;
}

// ---- sub-orders of a use -------------------------------------------------------------------

namespace {

// These bits of kind_flags choose the gauge. The player bit is tested first, so a unit with both
// bits set is treated as the player.
constexpr std::uint32_t player_kind = 0x1u;
constexpr std::uint32_t valet_kind = 0x2u;

// The order and the sub-order both pass themselves as the data, so the panel is described in one
// place and they differ only in the node it hangs on.
handle_t push_add_valet_cockpit(Interface::interface_t& facade, const handle_t& at, const valet_cockpit_data_t& d) {
  return facade.push_after(at, facade.add_valet_cockpit(d.serial, d.data_id, d.valet_no, d.hp, d.max_hp,
                                                        d.panel_value, d.panel_flag));
}

// The player's gauge or a companion's panel gauge; nothing for other units.
void push_hp_gauge(Interface::interface_t& facade, const handle_t& at, std::uint32_t kind_flags,
                   std::uint32_t serial, double hp, double max_hp) {
  if (kind_flags & player_kind) {
    facade.push_after(at, facade.change_hp(hp, max_hp, 0));
  } else if (kind_flags & valet_kind) {
    facade.push_after(at, facade.change_valet_hp(serial, hp, max_hp));
  }
}

}  // namespace

// The panel never delays later orders of the unit.
void add_valet_cockpit_t::execute(handle_t& result, Interface::interface_t& facade, handle_t& after) {
  push_add_valet_cockpit(facade, after, *this);
  result = after;
}

void add_valet_cockpit_so::run(Interface::interface_t& facade, stage_t& stage, const timing_t& timing) {
  push_add_valet_cockpit(facade, stage.second.at(timing.at(4)), *this);
}

void show_hp_t::run(Interface::interface_t& facade, stage_t& stage, const timing_t& timing) {
  // An immediate change is shown at the second timeline's origin instead of waiting for timing
  // point 7.
  const handle_t n = stage.second.at(immediate ? 0.0 : timing.at(7));
  push_hp_gauge(facade, n, kind_flags, serial, hp, max_hp);
  facade.push_after(n, facade.footer_hp(serial, hp, max_hp, danger));
}

void show_dp_t::run(Interface::interface_t& facade, stage_t& stage, const timing_t& timing) {
  facade.push_after(stage.second.at(timing.at(7)), facade.make_dp_callback(dp));
}

void show_consumed_t::run(Interface::interface_t& facade, stage_t& stage, const timing_t& timing) {
  // Unused values are marked in two ways: hp and dp by NaN, mp and tp by no_value. NaN compares
  // unequal even to itself, so those two need isnan; a plain comparison would let them through.
  const bool any = !std::isnan(hp) || mp != no_value || tp != no_value || !std::isnan(dp);
  if (any) {
    const handle_t n = stage.second.at(timing.at(1));
    // No kind test is made here: an hp that is set goes to the player's gauge, and the serial
    // plays no part in it.
    if (!std::isnan(hp)) facade.push_after(n, facade.change_hp(hp, max_hp, 0));
    if (mp != no_value) facade.push_after(n, facade.make_mp_callback(mp, max_mp, false));
    if (tp != no_value) facade.push_after(n, facade.make_tp_callback(tp, max_tp, serial));
    // The gauge shows whole points: 2.9 shows 2.
    if (!std::isnan(dp)) facade.push_after(n, facade.make_dp_callback(saturate_to_int32(dp)));
  }
  // The voices do not depend on the gauges: they are spoken even if nothing was consumed, 0.25 s
  // after timing point 6. A null list and an empty one are both skipped.
  if (voices && !voices->empty()) {
    facade.push_after(stage.second.at(timing.at(6) + 0.25), facade.speak(voices, {}));
  }
}

void show_levelup_t::run(Interface::interface_t& facade, stage_t& stage, const timing_t& timing) {
  handle_t n = stage.second.at(timing.at(7));
  const bool player = (kind_flags & player_kind) != 0;
  if (player || (kind_flags & valet_kind)) {
    // The level first, then the gauge; the pop-up starts with the footer.
    const handle_t level_node = facade.push_after(
        n, player ? facade.make_pc_level_callback(level) : facade.make_valet_level_callback(serial, level));
    // Moving n on to the gauge makes the footer wait for level and gauge; for other units n is
    // still the timing point's node and only the footer is shown.
    n = facade.push_after(level_node,
                          player ? facade.change_hp(hp, max_hp, 0) : facade.change_valet_hp(serial, hp, max_hp));
    if (levels_gained > 0) facade.push_after(n, facade.pop_levelup(to_facade(area), serial, levels_gained, pop_flag));
  }
  facade.push_after(n, facade.footer_hp(serial, hp, max_hp, danger));
}

void show_valet_turn_t::run(Interface::interface_t&, stage_t&, const timing_t&) {}

handle_t show_hp_change(Interface::interface_t& facade, handle_t node, std::uint32_t serial, std::uint32_t kind_flags,
                        const area_t& area, const hp_ex* record, bool pop_flag, double extra) {
  // Passing the same area twice makes the figure start and end in one place.
  return show_hp_change(facade, std::move(node), serial, kind_flags, area, area, record, pop_flag, extra);
}

// Gauge and footer hang beside each other on the node, then the figure pops. The returned handle
// is the figure's, or the given node if no figure was pushed, as with a null record.
handle_t show_hp_change(Interface::interface_t& facade, handle_t node, std::uint32_t serial, std::uint32_t kind_flags,
                        const area_t& from_area, const area_t& area, const hp_ex* record, bool pop_flag,
                        double extra) {
  const Interface::rect_t from = to_facade(from_area);
  const Interface::rect_t where = to_facade(area);
  if (record) {
    push_hp_gauge(facade, node, kind_flags, serial, record->after, record->max);
    facade.push_after(node, facade.footer_hp(serial, record->after, record->max, record->danger));
    double shown = record->shown_amount();
    bool figure = true;
    if (extra > 0.0) {
      // The extra amount pops on its own; what is left of the change may be nothing.
      shown -= extra;
      figure = std::fabs(shown) >= 0.5;
    }
    if (figure) node = facade.push_after(node, facade.pop_value(from, where, serial, shown, pop_flag));
  }
  if (extra > 0.0) {
    // The 0.4 s count from the figure if there is one, which keeps the two numbers apart. This
    // chain's handle is dropped, so the caller's next command does not wait for the extra figure,
    // and pop_flag is not passed on to it.
    facade.push_chain(node, {facade.wait(0.4), facade.pop_value(from, where, serial, extra, false)});
  }
  return node;
}

}  // namespace ostrel::battle::act
