// The heads-up display's operations until its parts carry them out: every
// command traces its line and ends at once.
#include <utility>

#include "interface/describe.h"
#include "interface/implement.h"

namespace ostrel::Interface {

// The commands in this group go through make_command with an empty second argument, not through
// trace_only, so an actor's serial is never handed over separately.
handle_t implement_t::change_level(std::int32_t level) { return make_command(describe("change_level", level), {}); }

// serial is signed here, while change_valet_level takes an unsigned one.
handle_t implement_t::change_face(std::int32_t serial) { return make_command(describe("change_face", serial), {}); }

handle_t implement_t::mp_flash(std::int32_t pip) { return make_command(describe("mp_flash", pip), {}); }

handle_t implement_t::settle_valet_cockpit() { return make_command(describe("settle_valet_cockpit"), {}); }

// Picks the valet by serial; change_valet_level_by_id picks it by valet_id. Both are integers that
// convert silently, so the method name is what tells the reader of a line which number it holds.
handle_t implement_t::change_valet_level(std::uint32_t serial, std::int32_t level) {
  return make_command(describe("change_valet_level", serial, level), {});
}

handle_t implement_t::change_valet_level_by_id(std::int32_t valet_id, std::int32_t level) {
  return make_command(describe("change_valet_level_by_id", valet_id, level), {});
}

// key comes first and is an integer, level is a float: swapped arguments would still convert.
handle_t implement_t::dark(std::int32_t key, float level) { return make_command(describe("dark", key, level), {}); }

handle_t implement_t::miasma(std::int32_t level, bool immediate) {
  return make_command(describe("miasma", level, immediate), {});
}

handle_t implement_t::pop_item(std::int32_t item, cell_t cell, bool quick) {
  return make_command(describe("pop_item", item, cell, quick), {});
}

handle_t implement_t::pop_kotodama(std::int32_t kotodama_id, cell_t cell) {
  return make_command(describe("pop_kotodama", kotodama_id, cell), {});
}

handle_t implement_t::pop_youkon(cell_t cell) { return make_command(describe("pop_youkon", cell), {}); }

handle_t implement_t::pop_capture(std::int32_t actor_id, cell_t cell) {
  return make_command(describe("pop_capture", actor_id, cell), {});
}

// An empty list of cells is not filtered out and still yields a command.
handle_t implement_t::touch_radar(std::vector<std::int32_t> cells) {
  return make_command(describe("touch_radar", cells), {});
}

handle_t implement_t::reset_radar_pings(std::int32_t kind) {
  return make_command(describe("reset_radar_pings", kind), {});
}

handle_t implement_t::make_dp_callback(double dp) { return make_command(describe("make_dp_callback", dp), {}); }

handle_t implement_t::make_marker_blind_callback(bool blind) {
  return make_command(describe("make_marker_blind_callback", blind), {});
}

handle_t implement_t::set_detect_value(std::int32_t value) {
  return make_command(describe("set_detect_value", value), {});
}

// As with the other make_ methods here, the body builds no callable and only returns the result of
// make_command.
handle_t implement_t::make_resume_music_callback(std::int32_t mode) {
  return make_command(describe("make_resume_music_callback", mode), {});
}

handle_t implement_t::make_sound_callback(std::string name, float volume) {
  return make_command(describe("make_sound_callback", name, volume), {});
}

// token stays weak and is not locked, so this call does not keep its object alive.
handle_t implement_t::make_push_weak_callback(std::weak_ptr<void> token) {
  return make_command(describe("make_push_weak_callback", token), {});
}

}  // namespace ostrel::Interface
