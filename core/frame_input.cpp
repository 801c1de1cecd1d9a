/*
 * Copies the device's current and previous polls into plain records and works out when a held
 * control fires again. take() reads both polls from the device, while step() shifts the record's
 * own readings along; both end in update_repeats(), which passes keys, buttons and directions
 * through next_repeat_stamp(). The clock has to be advanced before either call, because the stamps
 * are compared with it.
 */
#include "core/frame_input.h"

#include <cmath>
#include <cstdlib>

#include "base/installed.h"
#include "platform/input/di_application.h"

namespace ostrel::input_info {

namespace {

reading_t read(const DIApplication& device, bool before) {
  reading_t r;
  for (unsigned code = 0; code < 256; ++code) r.keys[code] = device.KeyDown(code, before);
  for (int i = 0; i < 8; ++i) r.mouse[static_cast<std::size_t>(i)] = device.ButtonDown(i, before);
  for (int i = 0; i < 128; ++i) r.pad[static_cast<std::size_t>(i)] = device.PadButtonDown(i, before);
  const DIMouseRecord& mouse = device.Mouse(before);
  r.mouse_x = mouse.lX;
  r.mouse_y = mouse.lY;
  r.wheel = mouse.lZ;
  const PadState& pad = device.Pad(before);
  r.stick_x = pad.joy.lX;
  r.stick_y = pad.joy.lY;
  r.dir_x = pad.dirX;
  r.dir_y = pad.dirY;
  if (const XInputPadRecord* x = device.XInput()) {
    const XInputRawState& raw = before ? x->previous : x->current;
    r.right_x = raw.thumbRX;
    r.right_y = raw.thumbRY;
    r.left_trigger = raw.leftTrigger;
    r.right_trigger = raw.rightTrigger;
    r.xinput_buttons = raw.buttonWord;
  }
  return r;
}

settings_t settings_of(const DIApplication& device) {
  settings_t s;
  s.first_delay = device.FirstDelay();
  s.repeat_interval = device.RepeatInterval();
  s.has_pad = device.HasPad();
  s.xinput = device.IsXInputPad();
  s.range_min = device.RangeMin();
  s.range_max = device.RangeMax();
  s.threshold = device.Threshold();
  s.wheel_step = static_cast<std::int32_t>(device.WheelStep());
  s.half_wheel_step = static_cast<std::int32_t>(device.HalfWheelStep());
  s.half_wheel_step_less1 = static_cast<std::int32_t>(device.HalfWheelStepLess1());
  return s;
}

}  // namespace

double next_repeat_stamp(double old, bool down_now, bool down_before, double now, double first_delay,
                         double interval) {
  double stamp;
  if (!down_now)
    stamp = 0;
  else if (!down_before)
    stamp = -(now + first_delay);
  else
    stamp = std::fabs(old);
  if (stamp > 0 && stamp <= now) stamp = -(now + interval);
  return stamp;
}

int frame_input_t::trigger_state() const {
  if (!settings.xinput) return 0;
  // Moves bits 16 and 17 down to 0 and 1: 0x20000 gives 2, 0x30000 gives 3.
  return static_cast<int>(((now.xinput_buttons >> 16) & 1) | (((now.xinput_buttons >> 17) & 1) << 1));
}

void frame_input_t::take(const DIApplication* device, bool new_poll) {
  if (new_poll) ++polls;
  connected = device != nullptr;
  if (!device) {
    // Clearing both readings sets the stamps to 0 below; the default threshold of 500 keeps a zero
    // axis from counting as a direction.
    now = before = reading_t{};
    settings = settings_t{};
  } else {
    now = read(*device, false);
    before = read(*device, true);
    settings = settings_of(*device);
  }
  update_repeats();
}

void frame_input_t::step(const reading_t& next) {
  connected = true;
  before = now;
  now = next;
  update_repeats();
}

void frame_input_t::update_repeats() {
  const auto stamp = [this](double& s, bool down_now, bool down_before) {
    s = next_repeat_stamp(s, down_now, down_before, clock, settings.first_delay, settings.repeat_interval);
  };
  for (std::size_t i = 0; i < key_repeat.size(); ++i) stamp(key_repeat[i], now.keys[i], before.keys[i]);
  for (std::size_t i = 0; i < mouse_repeat.size(); ++i) stamp(mouse_repeat[i], now.mouse[i], before.mouse[i]);
  for (std::size_t i = 0; i < pad_repeat.size(); ++i) stamp(pad_repeat[i], now.pad[i], before.pad[i]);
  // A direction counts past the threshold; it was held when its axis was.
  const std::int32_t t = settings.threshold;
  // A stick thrown from -800 to 800 between two polls counts as held, so the right direction keeps
  // its stamp of 0 and does not fire.
  const bool held_x = std::labs(before.dir_x) >= t;
  const bool held_y = std::labs(before.dir_y) >= t;
  stamp(direction_repeat[0], now.dir_x <= -t, held_x);
  stamp(direction_repeat[1], now.dir_x >= t, held_x);
  stamp(direction_repeat[2], now.dir_y <= -t, held_y);
  stamp(direction_repeat[3], now.dir_y >= t, held_y);
}

frame_input_t& frame_input() {
  static frame_input_t record;
  // The static initialiser registers the reset once, on the first call.
  static const bool registered = (on_restore([] { record = frame_input_t{}; }), true);
  (void)registered;
  return record;
}

}  // namespace ostrel::input_info
