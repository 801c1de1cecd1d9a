// The per-core input record: the core's own view of the mouse, refreshed
// lazily, and what the input layer's devices mean to the game: one game
// direction (arrow keys, number pad, the pad's stick and POV), the right
// stick, the trigger axis and mouse-wheel steps, each with its repeat timing.
#pragma once

#include <array>
#include <cstdint>
#include <limits>
#include <vector>

#include "host/base/win_types.h"

struct PadState;

namespace ostrel::input_info {

// Four straight flags (up, right, down, left) and eight direction bytes
// (0 up, 1 up-right ... 7 up-left), from one keyboard state.
struct direction_keys_t {
  std::uint16_t straight[4] = {};
  std::uint8_t dirs[8] = {};

  bool any() const;
};

struct direction_t {
  std::int32_t source = -1;  // -1 none, 1 keys, 2 stick
  std::int32_t index8 = -1;
  std::int32_t index4 = -1;
  std::int32_t fire = 0;     // 2 first press, 1 repeat, -1 held, 0 none
  float angle = std::numeric_limits<float>::quiet_NaN();  // radians clockwise from up
  float magnitude = 0.0f;
  double next_fire = std::numeric_limits<double>::infinity();
};

// A binding record of the program-wide binding stacks: four key codes.
struct binding_entry_t {
  std::int32_t id = 0;
  std::array<std::int32_t, 4> codes{};
};
// The straight directions in the order left, up, right, down; the top record
// (the last) replaces the arrow keys.
std::vector<binding_entry_t>& arrow_bindings();
// The diagonals in the order up-left, up-right, down-right, down-left.
std::vector<binding_entry_t>& diagonal_bindings();
// The actions: the fast-forward key of the key configuration, its keyboard
// code first and its pad button plus 1 second; the top record replaces the
// default (Ctrl or the pad's second button).
std::vector<binding_entry_t>& action_bindings();
// Whether the mouse wheel moves the game (the wheel setting); on by default.
bool& wheel_enabled();

class input_inf_t {
 public:
  // The lazily refreshed value of a view: a reader that finds `wanted`
  // different from `done` first refreshes it.
  struct updater_t {
    virtual ~updater_t() = default;
    virtual void update() = 0;
    void read_if_needed() {
      if (wanted != done) {
        done = wanted;
        update();
      }
    }
    float x = std::numeric_limits<float>::quiet_NaN();
    float y = std::numeric_limits<float>::quiet_NaN();
    bool inside = false;
    std::int32_t wanted = 1;
    std::int32_t done = 0;
  };

  // The mouse in client coordinates plus 0.5.
  class cursor_t : public updater_t {
   public:
    explicit cursor_t(input_inf_t* owner) : owner(owner) {}
    void update() override;
    input_inf_t* owner;
  };

  struct trigger_axis_t {
    std::int32_t state = -1;  // 2 active, -1 none
    float value = 0.0f;       // -1..1, left trigger positive
  };

  struct wheel_t {
    std::int64_t total = 0;
    std::int32_t remainder = std::numeric_limits<std::int32_t>::max();  // before the first movement
    std::int32_t steps = 0;
  };

  input_inf_t() = default;
  input_inf_t(const input_inf_t&) = delete;
  input_inf_t& operator=(const input_inf_t&) = delete;

  // Once per core update, before the inputter pass.
  void update();
  // Drops what the four directions fired at this poll, so one press acts
  // once; a direction held on fires again at its next repeat.
  void clear_pending_directions();
  // The directions, trigger and wheel from the input layer (the update's
  // device part).
  void update_from_devices();

  cursor_t cursor{this};
  direction_t main;
  direction_t keys;
  direction_t pad;
  direction_t right;
  trigger_axis_t trigger;
  wheel_t wheel;
  std::uint32_t update_counter = 1;
  std::uint32_t cursor_changes = 1;
  // The window holds the mouse while a button is down: the pointer then
  // counts as on the screen wherever it goes.
  bool captured = false;
};

// The other key of a left/right pair (Ctrl, Shift, Alt, Windows), else 0.
int paired_key(int code);
// 0 without an XInput pad; else bit 0 left trigger pressed, bit 1 right.
int trigger_state();
// A pad state at rest: all zero, POV hats centred.
void reset(PadState& pad);

// The keys record of a keyboard state (down flags by key code).
direction_keys_t read_direction_keys(const std::array<bool, 256>& keys);
// The direction of the keys at `now`, timed against the record's last fire.
void direction_from_keys(const direction_keys_t& current, const direction_keys_t& previous, double now,
                         double first_delay, double interval, direction_t& d);
// The direction of a stick (components -1..1; y up positive).
void direction_from_stick(float x, float y, float prev_x, float prev_y, double now, double first_delay,
                          double interval, direction_t& d);
// One wheel movement of `delta` with the given wheel step.
void add_wheel(input_inf_t::wheel_t& wheel, std::int32_t delta, std::int32_t step, std::int32_t half_step);

}  // namespace ostrel::input_info
