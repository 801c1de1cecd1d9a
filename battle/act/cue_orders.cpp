// Logs aside, the small cues of a turn: speech, sounds, single effects,
// item pop-ups, screen shakes, footers, and the battle-wide overlays (the
// alert, the loss, the darkness, the time stop). None of them delays later
// orders of its units.
#include <limits>

#include "battle/act/orders.h"
#include "battle/act/push_shapes.h"
#include "battle/act/suborders.h"
#include "battle/btSystem.h"
#include "battle/stratum/grid.h"

namespace ostrel::battle::act {

namespace {

// The late field of a timed sub-order: timing point 4 or 7 (read as the
// fields 6 and 8 of the timing record), else timing point 3.
double late_or_point3(const timing_t& timing, bool late, std::int32_t late_point) {
  return late ? timing.at(late_point) : timing.at(3);
}

Interface::cell_t cell_of(const stratum::point_t& p) { return {p.x, p.y}; }

}  // namespace

// ---- orders ----------------------------------------------------------------------------------

void speak_t::execute(handle_t& result, Interface::interface_t& facade, handle_t& after) {
  beside(result, facade, after, facade.speak(voices, {}));
}

void se_speak_t::execute(handle_t& result, Interface::interface_t& facade, handle_t& after) {
  if (!se_name.empty()) facade.push_after(after, facade.se(std::string(se_name.view()), 1.0));
  if (!voices.empty()) {
    facade.push_after(after, facade.speak(std::make_shared<Interface::voice_list_t>(voices), {}));
  }
  result = after;
}

void singly_od::execute(handle_t& result, Interface::interface_t& facade, handle_t& after) {
  facade.push_after(after_delay(facade, after, delay), facade.flash(singly, to_facade(from), serial, to_facade(to)));
  result = after;
}

void pop_item_t::execute(handle_t& result, Interface::interface_t& facade, handle_t& after) {
  beside(result, facade, after, facade.pop_item(item, cell_of(cell), flag));
}

void show_alert_t::execute(handle_t& result, Interface::interface_t& facade, handle_t& after) {
  beside(result, facade, after, facade.show_alert(on));
}

void show_loss_t::execute(handle_t& result, Interface::interface_t& facade, handle_t& after) {
  beside(result, facade, after, facade.show_loss(on, 0));
}

void show_dark_t::execute(handle_t& result, Interface::interface_t& facade, handle_t& after) {
  beside(result, facade, after, facade.make_dark_callback(darkness, dark_mode));
}

void restore_the_world_t::execute(handle_t& result, Interface::interface_t& facade, handle_t& after) {
  beside(result, facade, after, facade.make_resume_music_callback(2));
}

// ---- sub-orders --------------------------------------------------------------------------------

void burn_item_t<0>::fire(Interface::interface_t& facade, const handle_t& at) {
  facade.push_after(at, facade.pop_item(item, cell_of(cell), owner != 0));
}

void shake_so::run(Interface::interface_t& facade, stage_t& stage, const timing_t& timing) {
  // A lead of 0.5 centres the shake on its timing point.
  const double t = late_or_point3(timing, late, 4) - lead * duration;
  facade.push_after(stage.second.at(t), facade.make_shake_callback(static_cast<float>(strength), duration));
}

void singly_so::run(Interface::interface_t& facade, stage_t& stage, const timing_t& timing) {
  const double t = late_or_point3(timing, late, 7) + offset;
  facade.push_after(stage.second.at(t), facade.flash(singly, to_facade(from), serial, to_facade(to)));
}

void effect_so::run(Interface::interface_t& facade, stage_t& stage, const timing_t& timing) {
  // Aimed at the centre of its own area, its one candidate.
  const stratum::float_point_t c = stratum::rect_centre(area);
  const double t = late_or_point3(timing, late, 7) + offset;
  facade.push_after(stage.second.at(t), facade.effect(effect, to_facade(area), param, {{c.x, c.y}}, {},
                                                      {cell_of(stratum::to_int_point(c))}, {}));
}

void sound_so::run(Interface::interface_t& facade, stage_t& stage, const timing_t& timing) {
  facade.push_after(stage.second.at(late_or_point3(timing, late, 4)),
                    facade.make_sound_callback(std::string(sound.view()), volume));
}

void footer_so::run(Interface::interface_t& facade, stage_t& stage, const timing_t& timing) {
  at_point(facade, stage, timing, 7, facade.footer(serial, std::string(text.view())));
}

void show_alert_so::run(Interface::interface_t& facade, stage_t& stage, const timing_t& timing) {
  at_point(facade, stage, timing, 3, facade.show_alert(on));
}

void the_world_so::run(Interface::interface_t& facade, stage_t& stage, const timing_t& timing) {
  // The time stop stays on screen through the world's record, however long
  // after this sub-order: until the rules clear the record.
  system_t* const held = world;
  at_point(facade, stage, timing, 6, facade.make_the_world_callback([held](std::shared_ptr<void> ref) {
    if (ref && held && held->state.stop_the_world) held->state.stop_the_world->handle = std::move(ref);
  }));
}

void show_loss_so::run(Interface::interface_t& facade, stage_t& stage, const timing_t& timing) {
  at_point(facade, stage, timing, 3, facade.show_loss(on, 0));
}

void show_dark_so::run(Interface::interface_t& facade, stage_t& stage, const timing_t& timing) {
  at_point(facade, stage, timing, 3, facade.make_dark_callback(darkness, dark_mode));
}

}  // namespace ostrel::battle::act
