// The battle screen's operations on the markers of its actors, and the
// ignition of an actor's figure.
#include <memory>

#include "interface/actor_marker.h"
#include "interface/battle_screen.h"
#include "interface/describe.h"

namespace ostrel::Interface {

handle_t battle_screen_t::ignite(std::uint32_t serial, bool on, bool instant) {
  return actor_command(describe("ignite", serial, on, instant), serial,
                       [on, instant](actor_t& a) { a.ignite(on, instant); });
}

handle_t battle_screen_t::make_ignite_callback(std::uint32_t serial, bool on, bool instant) {
  return actor_command(describe("make_ignite_callback", serial, on, instant), serial,
                       [on, instant](actor_t& a) { a.ignite(on, instant); });
}

handle_t battle_screen_t::marker(serials_t serials) {
  // The lambda shares one constant copy of the ids, which lives as long as the command does and is
  // not duplicated when the lambda is copied.
  auto set = std::make_shared<const serials_t>(std::move(serials));
  return make_command(describe("marker", *set), [this, set] {
    for (auto& [serial, a] : actors_) {
      if (!a) continue;
      // Assigns both ways: with {3, 5}, actors 3 and 5 become marked and actor 4 loses its mark.
      a->marked = set->count(serial) != 0;
      a->refresh_marker();
    }
  });
}

handle_t battle_screen_t::reset_marker(serials_t serials) {
  auto set = std::make_shared<const serials_t>(std::move(serials));
  return make_command(describe("reset_marker", *set), [this, set] {
    // Changes only the listed actors, unlike marker(); an id without an actor is passed over.
    for (auto& [serial, a] : actors_) {
      if (a && set->count(serial) != 0) a->reset_marker();
    }
  });
}

handle_t battle_screen_t::hide_marker(std::uint32_t serial, std::weak_ptr<void> owner) {
  return actor_command(describe("hide_marker", serial, owner), serial,
                       [owner](actor_t& a) { a.hide_marker(owner); });
}

handle_t battle_screen_t::marker_blind(bool blind) {
  return make_command(describe("marker_blind", blind), [blind] { marker_blind_switch() = blind; });
}

handle_t battle_screen_t::make_marker_blind_callback(bool blind) {
  return make_command(describe("make_marker_blind_callback", blind), [blind] { marker_blind_switch() = blind; });
}

handle_t battle_screen_t::make_update_marker_callback() {
  return make_command(describe("make_update_marker_callback"), [this] { refresh_markers_quietly(); });
}

// Works at once instead of returning a command, and unmarks each present actor that is not in the
// list.
void battle_screen_t::restore_markers(const serials_t& serials) {
  note(describe("restore_markers", serials));
  markers().clear();
  for (auto& [serial, a] : actors_) {
    if (!a) continue;
    a->marked = serials.count(serial) != 0;
    a->refresh_marker();
  }
  refresh_markers_quietly();
}

void battle_screen_t::refresh_markers() {
  note(describe("refresh_markers"));
  refresh_markers_quietly();
}

// Writes no note, so a caller that has already described itself leaves a single line.
void battle_screen_t::refresh_markers_quietly() {
  for (auto& [serial, a] : actors_) {
    if (a) a->refresh_marker();
  }
  const bool reveal = (detect_flags_ & 1) != 0;
  // Only a change of bit 0 goes further: flags going from 1 to 3 make no call, while 3 to 2 passes
  // false to reveal_floor_.
  if (reveal == applied_reveal_) return;
  // Stored before the call, so a refresh made from inside reveal_floor_ returns early instead of
  // calling it again.
  applied_reveal_ = reveal;
  if (reveal_floor_) reveal_floor_(reveal);
}

}  // namespace ostrel::Interface
