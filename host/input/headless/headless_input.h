// The headless back end of the input layer: keys and pads scripted by the
// test. The mouse is scripted through the message layer's headless events.
#pragma once

#include <string>

#include "host/input/input_types.h"

namespace host::input::headless {

// These act on the running back end and return false (doing nothing) when it
// is not the headless one.
bool set_key(BYTE dik, bool down);
bool release_all_keys();

struct pad_description_t {
  std::string name = "Scripted Pad";  // UTF-8
  BYTE product[16] = {};
  bool controller = true;             // also an XInput pad
  int axes = 6;
  int buttons = 16;
  int hats = 1;
};
// Plugs a pad in; returns its device id (0 on failure).
int plug_pad(const pad_description_t& description);
bool unplug_pad(int id);
// The joystick shape: axis -32768..32767, hat as SDL's bits (1 up, 2 right,
// 4 down, 8 left).
bool set_pad_axis(int id, int axis, int value);
bool set_pad_button(int id, int button, bool down);
bool set_pad_hat(int id, int hat, int bits);
// The XInput shape of a controller pad.
bool set_pad_gamepad(int id, const XINPUT_GAMEPAD& gamepad);

}  // namespace host::input::headless
