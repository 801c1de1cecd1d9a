/*
 * Turns the frame's raw device readings into directions, a trigger axis and wheel steps. Once per
 * core update, update() reads the frame record; keys and sticks are taken from its present and its
 * earlier state, so that a press can be told from a hold. The cursor is only marked stale there
 * and fetches its position when it is read. The binding stacks and the wheel switch are function
 * statics, shared by all input records.
 */
#include "core/input_info.h"

#include <cmath>
#include <cstring>

#include "base/clock.h"
#include "core/devices.h"
#include "core/frame_input.h"
#include "core/util/helpers.h"
#include "platform/input/di_application.h"

namespace ostrel::input_info {

namespace {

constexpr float kPi = 3.14159265358979f;

void set_none(direction_t& d) {
  d.source = -1;
  d.index8 = -1;
  d.index4 = -1;
  d.fire = 0;
  d.angle = std::numeric_limits<float>::quiet_NaN();
  d.magnitude = 0.0f;
}

// Repeats are scheduled from now, not from the missed time, so a slow poll gives one repeat and no
// burst. With first_delay 0.25 and interval 0.05, a press at 1.00 gives 2, a poll at 1.20 gives
// -1, and one at 1.30 gives 1 and sets next_fire to 1.35.
void time_fire(direction_t& d, bool was_down, double now, double first_delay, double interval) {
  if (!was_down) {
    d.fire = 2;
    d.next_fire = now + first_delay;
  } else if (now > d.next_fire) {
    d.fire = 1;
    d.next_fire = now + interval;
  } else {
    d.fire = -1;
  }
}

// An axis value over the end of the range on its side.
float unit_axis(std::int32_t v, std::int32_t mn, std::int32_t mx) {
  // Each side has its own divisor: -50 with mn -200 gives -0.25. A side without a range gives 0
  // instead of dividing by zero.
  if (v < 0) return mn < 0 ? static_cast<float>(v) / static_cast<float>(-mn) : 0.0f;
  if (v > 0) return mx > 0 ? static_cast<float>(v) / static_cast<float>(mx) : 0.0f;
  return 0.0f;
}

bool down(const std::array<bool, 256>& keys, std::int32_t code) {
  return code >= 0 && code < 256 && keys[static_cast<std::size_t>(code)];
}

}  // namespace

bool direction_keys_t::any() const {
  for (auto s : straight)
    if (s) return true;
  for (auto b : dirs)
    if (b) return true;
  return false;
}

std::vector<binding_entry_t>& arrow_bindings() {
  static std::vector<binding_entry_t> stack;
  return stack;
}

std::vector<binding_entry_t>& diagonal_bindings() {
  static std::vector<binding_entry_t> stack;
  return stack;
}

std::vector<binding_entry_t>& action_bindings() {
  static std::vector<binding_entry_t> stack;
  return stack;
}

bool& wheel_enabled() {
  static bool on = true;
  return on;
}

direction_keys_t read_direction_keys(const std::array<bool, 256>& keys) {
  direction_keys_t r;
  const auto& arrows = arrow_bindings();
  // up, right, down, left
  std::int32_t straight[4] = {200, 205, 208, 203};
  std::int32_t pad_straight[4] = {72, 77, 80, 75};
  if (!arrows.empty()) {
    const auto& c = arrows.back().codes;  // left, up, right, down
    // Reorders the record to up, right, down, left; the number pad's straight keys are replaced as
    // well.
    straight[0] = pad_straight[0] = c[1];
    straight[1] = pad_straight[1] = c[2];
    straight[2] = pad_straight[2] = c[3];
    straight[3] = pad_straight[3] = c[0];
  }
  for (int i = 0; i < 4; ++i) r.straight[i] = down(keys, straight[i]) ? 1 : 0;
  if (r.straight[1] && r.straight[3]) r.straight[1] = r.straight[3] = 0;
  if (r.straight[0] && r.straight[2]) r.straight[0] = r.straight[2] = 0;

  std::int32_t diagonal[4] = {71, 73, 81, 79};  // up-left, up-right, down-right, down-left
  const auto& diagonals = diagonal_bindings();
  if (!diagonals.empty())
    for (int i = 0; i < 4; ++i) diagonal[i] = diagonals.back().codes[static_cast<std::size_t>(i)];
  for (int i = 0; i < 4; ++i) r.dirs[2 * i] = down(keys, pad_straight[i]) ? 1 : 0;
  r.dirs[7] = down(keys, diagonal[0]) ? 1 : 0;
  r.dirs[1] = down(keys, diagonal[1]) ? 1 : 0;
  r.dirs[3] = down(keys, diagonal[2]) ? 1 : 0;
  r.dirs[5] = down(keys, diagonal[3]) ? 1 : 0;

  int count = 0;
  for (auto b : r.dirs) count += b ? 1 : 0;
  const bool arrow = r.straight[0] || r.straight[1] || r.straight[2] || r.straight[3];
  // A bound key sets both its straight flag and its byte in dirs, so the bytes go when a straight
  // flag remains; two or more bytes cancel out too.
  if (count > 1 || arrow) std::memset(r.dirs, 0, sizeof r.dirs);
  return r;
}

void direction_from_keys(const direction_keys_t& current, const direction_keys_t& previous, double now,
                         double first_delay, double interval, direction_t& d) {
  static const std::int32_t kIndex4[8] = {0, 2, 2, 4, 4, 6, 6, 0};
  int index8 = -1;
  int index4 = -1;
  for (int i = 0; i < 8 && index8 < 0; ++i)
    if (current.dirs[i]) index8 = i, index4 = kIndex4[i];
  if (index8 < 0) {
    const bool up = current.straight[0], right = current.straight[1];
    const bool dn = current.straight[2], left = current.straight[3];
    if (up && right) index8 = 1;
    else if (right && dn) index8 = 3;
    else if (dn && left) index8 = 5;
    else if (left && up) index8 = 7;
    else if (up) index8 = 0;
    else if (right) index8 = 2;
    else if (dn) index8 = 4;
    else if (left) index8 = 6;
    // Up and down win over the sides here: up with right gives 0, while the number pad's up-right
    // gives 2 through kIndex4.
    index4 = up ? 0 : dn ? 4 : right ? 2 : left ? 6 : -1;
  }
  if (index8 < 0) {
    set_none(d);
    return;
  }
  d.index8 = index8;
  d.index4 = index4;
  d.angle = static_cast<float>(index8) * (kPi / 4.0f);
  d.source = 1;
  d.magnitude = 1.0f;
  // Any direction held before counts as down, so rolling from up to right keeps the repeat timing
  // and is no new press.
  time_fire(d, previous.any(), now, first_delay, interval);
}

void direction_from_stick(float x, float y, float prev_x, float prev_y, double now, double first_delay,
                          double interval, direction_t& d) {
  const float magnitude = std::sqrt(x * x + y * y);
  // Written as a negation so that a NaN magnitude also gives no direction.
  if (!(magnitude > 0.4f)) {
    set_none(d);
    return;
  }
  // With x as the first argument, the angle starts at up and grows clockwise.
  const float angle = ostrel::wrap_float(2.0f * kPi, std::atan2(x, y));
  if (std::isnan(angle)) {
    set_none(d);
    return;
  }
  d.magnitude = magnitude;
  d.angle = angle;
  // Adding about 23 degrees before dividing by 45 nearly centres each sector: 30 degrees gives
  // floor(53 / 45) = 1, up-right. The four-way index adds about 46 and divides by 90, so an exact
  // diagonal goes clockwise, as in kIndex4: 45 degrees gives 1, index4 2.
  const int i8 = static_cast<int>(std::floor((angle + 0.40142572f) / 0.7853982f));
  const int i4 = static_cast<int>(std::floor((angle + 0.80285144f) / 1.5707964f));
  d.index8 = ((i8 % 8) + 8) % 8;
  d.index4 = 2 * (((i4 % 4) + 4) % 4);
  d.source = 2;
  const bool was_down = std::sqrt(prev_x * prev_x + prev_y * prev_y) > 0.4f;
  time_fire(d, was_down, now, first_delay, interval);
}

void add_wheel(input_inf_t::wheel_t& wheel, std::int32_t delta, std::int32_t step, std::int32_t half_step) {
  wheel.total += delta;
  // The starting mark must be replaced before delta is added, or a positive delta would overflow.
  if (wheel.remainder == std::numeric_limits<std::int32_t>::max()) wheel.remainder = delta >= 0 ? -half_step : half_step;
  wheel.remainder += delta;
  // A call counts one step at most and drops the excess. With step 120 and half_step 60, a first
  // delta of 120 leaves 60; a second makes 180, counts a step and restarts at -60.
  if (wheel.remainder < -step) {
    --wheel.steps;
    wheel.remainder = half_step;
  } else if (wheel.remainder > step) {
    ++wheel.steps;
    wheel.remainder = -half_step;
  }
}

int paired_key(int code) {
  switch (code) {
    case 29: return 157;
    case 157: return 29;
    case 42: return 54;
    case 54: return 42;
    case 56: return 184;
    case 184: return 56;
    case 219: return 220;
    case 220: return 219;
    default: return 0;
  }
}

int trigger_state() { return frame_input().trigger_state(); }

void reset(PadState& pad) {
  std::memset(&pad, 0, sizeof pad);
  // A hat value of 0 means up, so zeroing alone would leave the hats pressed.
  for (DWORD& pov : pad.joy.rgdwPOV) pov = 0xFFFFFFFF;
}

void input_inf_t::cursor_t::update() {
  int cx = 0;
  int cy = 0;
  if (!core::cursor_client_position(cx, cy)) return;
  const float nx = static_cast<float>(cx) + 0.5f;
  const float ny = static_cast<float>(cy) + 0.5f;
  // The position starts as NaN, which equals nothing, so the first successful read counts as a
  // change.
  if (nx == x && ny == y) return;
  x = nx;
  y = ny;
  const core::viewport_t vp = core::viewport();
  inside = cx >= vp.left && cx < vp.right && cy >= vp.top && cy < vp.bottom;
  ++owner->cursor_changes;
}

void input_inf_t::update_from_devices() {
  const frame_input_t& in = frame_input();
  captured = false;
  if (!in.connected) return;
  for (int button = 0; button < 5; ++button) captured = captured || in.mouse_down(button);
  const double now = GetTime();
  const double first = in.settings.first_delay;
  const double interval = in.settings.repeat_interval;

  if (in.settings.xinput) {
    direction_from_stick(in.now.right_x / 32767.0f, in.now.right_y / 32767.0f, in.before.right_x / 32767.0f,
                         in.before.right_y / 32767.0f, now, first, interval, right);
    const float value =
        (static_cast<float>(in.now.left_trigger) - static_cast<float>(in.now.right_trigger)) / 255.0f;
    // A trigger difference of 25 is 0.098 and counts as rest, 26 is active. At rest value keeps
    // its old number, so check state first.
    if (std::fabs(value) <= 0.1f) {
      trigger.state = -1;
    } else {
      trigger.state = 2;
      trigger.value = value < -1.0f ? -1.0f : value > 1.0f ? 1.0f : value;
    }
  } else {
    set_none(right);
    trigger.state = -1;
  }

  const std::int32_t mn = in.settings.range_min;
  const std::int32_t mx = in.settings.range_max;
  const float px = unit_axis(in.now.stick_x, mn, mx);
  // Negated because direction_from_stick takes up as positive; the XInput right stick above
  // already reports it so.
  const float py = -unit_axis(in.now.stick_y, mn, mx);
  const float ppx = unit_axis(in.before.stick_x, mn, mx);
  const float ppy = -unit_axis(in.before.stick_y, mn, mx);
  direction_from_stick(px, py, ppx, ppy, now, first, interval, pad);

  const direction_keys_t current_keys = read_direction_keys(in.now.keys);
  const direction_keys_t previous_keys = read_direction_keys(in.before.keys);
  direction_from_keys(current_keys, previous_keys, now, first, interval, keys);

  // The source main used last is tried first, so the other device cannot take over a direction
  // still held; it is asked only when the first gives none.
  if (main.source == 1) {
    direction_from_keys(current_keys, previous_keys, now, first, interval, main);
    if (main.source < 0) direction_from_stick(px, py, ppx, ppy, now, first, interval, main);
  } else {
    direction_from_stick(px, py, ppx, ppy, now, first, interval, main);
    if (main.source < 0) direction_from_keys(current_keys, previous_keys, now, first, interval, main);
  }

  if (wheel_enabled() && in.settings.wheel_step > 0)
    add_wheel(wheel, in.now.wheel, in.settings.wheel_step, in.settings.half_wheel_step);
}

void input_inf_t::clear_pending_directions() {
  for (direction_t* d : {&main, &keys, &pad, &right}) d->fire = 0;
}

void input_inf_t::update() {
  if (++update_counter == 0) ++update_counter;
  update_from_devices();
  // Only marks the cursor stale; read_if_needed then calls cursor_t::update once, on the next
  // read.
  if (++cursor.wanted == 0) ++cursor.wanted;
}

}  // namespace ostrel::input_info
