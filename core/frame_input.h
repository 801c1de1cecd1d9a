// The frame's input record: what the input object's last two polls mean to
// the game. Every key, mouse button, pad button and pad direction is held
// (down now), pressed (down now, up at the poll before), released (the other
// way round) and repeated by the keyboard's timing; beside them the pad's
// direction, sticks and triggers and the wheel's movement. It is the one
// place that turns the device's readings into these; the key configuration,
// the menus, the battle and the scene cores read it (through
// `inputter::state_t::input` where they have a step state), never the
// device. Whoever polls the device hands the poll over with take(); tests
// script frames with step().
#pragma once

#include <array>
#include <cstdint>

class DIApplication;

namespace ostrel::input_info {

// What one poll reads from the devices.
struct reading_t {
  std::array<bool, 256> keys{};  // by DirectInput key code
  std::array<bool, 8> mouse{};   // 0 left, 1 right, 2 middle, 3 X1, 4 X2
  std::array<bool, 128> pad{};
  // The mouse's motions since the poll before (wheel in its own units).
  std::int32_t mouse_x = 0;
  std::int32_t mouse_y = 0;
  std::int32_t wheel = 0;
  // The pad's left stick and its direction (the stick with the POV), over
  // the range; negative X is left, negative Y is up.
  std::int32_t stick_x = 0;
  std::int32_t stick_y = 0;
  std::int32_t dir_x = 0;
  std::int32_t dir_y = 0;
  // An XInput pad's right thumb (Y up positive), its triggers and its button
  // word (bit 16 the left trigger past 30, bit 17 the right one).
  std::int16_t right_x = 0;
  std::int16_t right_y = 0;
  std::uint8_t left_trigger = 0;
  std::uint8_t right_trigger = 0;
  std::uint32_t xinput_buttons = 0;
};

// The devices' settings the readers time and scale by.
struct settings_t {
  double first_delay = 0;      // seconds from a press to its first repeat
  double repeat_interval = 0;  // seconds between repeats
  bool has_pad = false;        // a pad is chosen
  bool xinput = false;         // the pad is an XInput pad
  std::int32_t range_min = 0;  // the pad's axis range
  std::int32_t range_max = 0;
  std::int32_t threshold = 500;  // a pad direction counts from here
  std::int32_t wheel_step = 0;   // one wheel notch; 0 without a wheel
  std::int32_t half_wheel_step = 0;
  std::int32_t half_wheel_step_less1 = 0;
};

// The pad's four directions in the order the repeat stamps keep them.
enum class pad_direction_t { left, right, up, down };

class frame_input_t {
 public:
  // ---- held, pressed, released, repeated ----
  // Keys by DirectInput code (0 to 255; others are never down).
  bool key_down(int code) const { return key(now, code); }
  bool key_was_down(int code) const { return key(before, code); }
  bool key_pressed(int code) const { return key_down(code) && !key_was_down(code); }
  bool key_released(int code) const { return key_was_down(code) && !key_down(code); }
  // Pressed at this poll or repeated by the keyboard's timing.
  bool key_fires(int code) const { return in_range(code, 256) && key_repeat[static_cast<std::size_t>(code)] < 0; }
  bool mouse_down(int index) const { return button(now.mouse, index); }
  bool mouse_pressed(int index) const { return mouse_down(index) && !button(before.mouse, index); }
  bool mouse_released(int index) const { return button(before.mouse, index) && !mouse_down(index); }
  // Pad buttons as read, whether or not the pad test accepts the pad.
  bool pad_down(int index) const { return button(now.pad, index); }
  bool pad_pressed(int index) const { return pad_down(index) && !button(before.pad, index); }
  bool pad_released(int index) const { return button(before.pad, index) && !pad_down(index); }
  // Down only when a pad is chosen.
  bool chosen_pad_down(int index) const { return settings.has_pad && pad_down(index); }
  bool direction_fires(pad_direction_t d) const { return direction_repeat[static_cast<std::size_t>(d)] < 0; }
  // 0 without an XInput pad; else bit 0 left trigger pressed, bit 1 right.
  int trigger_state() const;

  // ---- filling ----
  // Takes the poll the device has just made (its readings now and before)
  // at the record's clock; a new poll counts in `polls`, the mouse-button
  // refresh of a scene change does not. Without a device every control is up.
  void take(const DIApplication* device, bool new_poll = true);
  // The next scripted frame: the readings before become the ones now.
  void step(const reading_t& next);

  reading_t now;
  reading_t before;
  settings_t settings;
  // The input clock: the frame adds its step before it polls.
  double clock = 0;
  // How many new polls were taken: a core takes input once per new poll.
  std::uint32_t polls = 0;
  // An input object fills the record (a test that fills it counts as one).
  bool connected = false;
  // The repeat stamps: 0 not down; negative fires at this poll, its
  // magnitude the time of the next repeat; positive held, repeating then.
  std::array<double, 256> key_repeat{};
  std::array<double, 8> mouse_repeat{};
  std::array<double, 128> pad_repeat{};
  std::array<double, 4> direction_repeat{};

 private:
  static bool in_range(int i, int n) { return i >= 0 && i < n; }
  template <std::size_t N>
  static bool button(const std::array<bool, N>& a, int i) {
    return in_range(i, static_cast<int>(N)) && a[static_cast<std::size_t>(i)];
  }
  static bool key(const reading_t& r, int code) { return button(r.keys, code); }
  void update_repeats();
};

// The program's one record; it starts over after every test.
frame_input_t& frame_input();

// The repeat rule of one control for the poll at clock `now` (see the stamps).
double next_repeat_stamp(double old, bool down_now, bool down_before, double now, double first_delay,
                         double interval);

}  // namespace ostrel::input_info
