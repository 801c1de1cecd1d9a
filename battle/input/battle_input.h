// The battle main node's per-frame input handler: the bookkeeping it does for
// the battle world each frame, the readiness gate, and the mapping of keys,
// pad buttons and mouse actions to player commands (move, stay, strike),
// menus, shortcuts, quick uses, the log history, the radar mode and the
// manual. Presses that arrive while the previous turn still plays are
// latched and honoured when at most 0.3 seconds old once the player may act.
//
// The node's own state (phase, open windows, busy tests) belongs to the main
// node, which hands the handler itself; the input's fields live here so the
// main node only holds them.
#pragma once

#include <cfloat>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <vector>

#include "base/clock.h"
#include "battle/battle_fwd.h"
#include "battle/input/pointing.h"
#include "battle/stratum/grid_types.h"
#include "core/input_info.h"

namespace ostrel::inputter {
struct state_t;
}
namespace ostrel::core {
class core_t;
}
namespace ostrel::Interface {
class window_t;
}
namespace ostrel::stratum {
class grid_line_t;
}

namespace ostrel::battle {

class system_t;
class main_t;

inline constexpr double latch_lifetime = 0.3;
inline constexpr double direction_repeat_delay = 0.1;
inline constexpr double direction_arming_delay = 0.05;
inline constexpr double exclamation_idle = 0.1 + 0.7;
inline constexpr double condition_icon_delay = 0.25;
inline constexpr double reach_preview_delay = 0.1;

// A press kept with the time it was made.
template <class T>
struct latch_t {
  double time = -DBL_MAX;
  T value{};
  bool flag = false;
};

// (pressed or chosen value, fires on release).
struct press_t {
  std::int32_t value = 0;
  bool release = false;
  friend bool operator==(const press_t&, const press_t&) = default;
};

// Floor grid lines and the rays drawn over them.
struct overlay_t {
  std::shared_ptr<stratum::grid_line_t> lines;
  std::shared_ptr<void> rays;
};

// The unit or area under the mouse and its markers.
struct target_preview_t {
  bool valid = false;
  std::vector<std::shared_ptr<void>> markers;
  stratum::point_t last_cell = stratum::none_point;
  stratum::rect_t rect = stratum::none_rect;
  bool on_self = false;
};

// The rest of a multi-step player action: steps left, the player's last
// cell, and units to be put on new cells.
struct continuation_t {
  std::int32_t remaining = 0;
  std::uint8_t flag = 0;
  stratum::point_t last_cell = stratum::none_point;
  std::map<std::int32_t, stratum::point_t> moves;
};

// The input's fields of the battle main node.
struct input_fields_t {
  input_fields_t() = default;
  input_fields_t(const input_fields_t&) = delete;
  input_fields_t& operator=(const input_fields_t&) = delete;
  // Takes the node's entries off the program-wide binding stacks.
  ~input_fields_t();

  std::optional<std::int32_t> wheel_base;
  double last_step_time = 0.0;
  std::optional<input_info::direction_t> stored_direction;
  bool open_log_request = false;
  std::int32_t mouse_hold_mode = 0;
  bool right_press_armed = false;
  pointing_t pointing;
  target_preview_t target;
  bool auto_face_pending = false;
  stratum::float_point_t last_facing_position{-1.0f, -1.0f};
  bool turn_only_held = false;
  std::optional<overlay_t> turn_overlay;
  press_t look_around;
  bool diagonal_only_held = false;
  std::optional<overlay_t> diagonal_overlay;
  struct reach_preview_t {
    double time = 0.0;
    std::int32_t direction = -1;
    std::shared_ptr<void> handle;
  } reach;
  bool latched_pending = false;
  bool swallow_next = false;
  latch_t<std::uint16_t> click;
  latch_t<std::uint16_t> decide;
  latch_t<press_t> menu;
  latch_t<press_t> shortcut;
  latch_t<press_t> quick_use;
  std::int32_t binding_ids[3] = {0, 0, 0};
  std::unique_ptr<continuation_t> continuation;
};

// A window the main node keeps open: a facade window (a message box, the
// log history, the manual) or a camp scene (the camp menu, a shortcut
// place). The node is busy while one of them lives.
// A script flow's token counts the same way while its events are pending.
struct open_window_t {
  std::weak_ptr<Interface::window_t> box;
  std::weak_ptr<core::core_t> scene;
  std::weak_ptr<void> token;
  bool expired() const { return box.expired() && scene.expired() && token.expired(); }
};

// A command: kind 0 none, 1 move, 2 stay, 3 strike; direction 0 to 7 or -1.
struct command_t {
  std::int32_t kind = 0;
  std::int32_t direction = -1;
  friend bool operator==(const command_t&, const command_t&) = default;
};

// The per-frame handler of the main node. It runs every step of the frame in
// order; the handled flag of the frame's commands is returned.
bool run_battle_input(main_t& main, inputter::state_t& state);

// Latches a value with the program clock.
template <class T>
void latch(input_fields_t& node, latch_t<T>& l, T value) {
  l.time = GetTime();
  l.value = value;
  node.latched_pending = true;
}

// The latch's value when at most 0.3 seconds old; the value is cleared.
template <class T>
std::optional<T> take_latch(latch_t<T>& l) {
  const bool fresh = GetTime() - l.time <= latch_lifetime;
  const T value = l.value;
  l.value = T{};
  if (!fresh || value == T{}) return std::nullopt;
  return value;
}

// The parts of the handler, for the main node and the battle interface.
press_t menu_input(main_t& main, inputter::state_t& state, bool sample);
press_t shortcut_input(main_t& main, inputter::state_t& state, bool sample);
press_t quick_use_input(main_t& main, inputter::state_t& state, bool sample);
command_t command_input(main_t& main, inputter::state_t& state);
// (direction, from the mouse).
std::pair<std::int32_t, bool> direction_input(main_t& main, inputter::state_t& state);
std::int32_t take_direction(input_fields_t& node, inputter::state_t& state, const input_info::direction_t& input,
                            bool strict);
// Plays the window sound when asked, takes the keys from the other layers
// and runs the floor-end check.
void after_window(main_t& main, inputter::state_t& state, bool with_sound);
// Adopts a live window or camp scene as one of the node's open windows;
// false for none.
bool adopt_window(main_t& main, inputter::state_t& state, const std::shared_ptr<Interface::window_t>& window);
bool adopt_window(main_t& main, inputter::state_t& state, const std::shared_ptr<core::core_t>& scene);
// The same without the after-window step, with its sound.
bool adopt_window_quietly(main_t& main, const std::shared_ptr<Interface::window_t>& window);
// The radar mode after one step forward (delta > 0) or backward.
std::int32_t next_radar_mode(std::int32_t mode, std::int32_t delta);

// The unit's pass limit, with its flag set when it stands on an open cell.
std::pair<std::int32_t, bool> pass_limit_here(const unit::unit_t& u);

// Clears the program-wide arming time of the primary direction input.
void reset_direction_arming();

// Takes the node's entries off the program-wide binding stacks.
void release_bindings(input_fields_t& node);
// The cursor record's wheel accumulator, as the wheel base keeps it.
std::int32_t wheel_accumulator(const input_info::input_inf_t& cursor);

void update_target_preview(system_t& world, input_fields_t& node);
void update_target_marks(main_t& main);
void update_turn_overlay(main_t& main);
void update_reach_preview(system_t& world, input_fields_t& node, bool hide);
// Makes the turn-only overlay anew (after the player's facing changed), the
// old handles released only after the new ones exist.
void refresh_turn_overlay(system_t& world, input_fields_t& node);

}  // namespace ostrel::battle
