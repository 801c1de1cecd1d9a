// Keyboard and pads in the shapes the game's input layer was made for: the
// keyboard as 256 bytes by DirectInput key code, pads both as DirectInput
// game controllers (axes, buttons, POV hats) and as XInput user slots. Pads
// come and go while the program runs. The mouse comes through the message
// layer's raw input (host/win). Main thread only.
#pragma once

#include <string>
#include <vector>

#include "host/input/input_types.h"

namespace host::input {

// A pad as the DirectInput enumeration of game controllers shows it.
struct joystick_info_t {
  GUID instance{};             // stable for the same pad in the same place among its twins
  GUID product{};
  std::string product_name;    // CP932
  std::string instance_name;   // CP932
  DIDEVCAPS caps{};            // size 44, attached flag, type, axes, buttons, POVs
  DWORD joystick_id = 0;       // the pad's number while it stays plugged in
};

// The attached game controllers, by joystick id.
std::vector<joystick_info_t> enum_game_controllers();
// The pad's state with every axis scaled to [range_min, range_max], POV hats
// in hundredths of a degree clockwise from up (0xFFFFFFFF centred) and
// buttons 0x80 while down. DIERR_UNPLUGGED once the pad is gone.
HRESULT get_joystick_state(const GUID& instance, LONG range_min, LONG range_max, DIJOYSTATE2& state);
// The joystick's description, false when it is not attached.
bool find_joystick(const GUID& instance, joystick_info_t& info);

// The keyboard: 0x80 for each key down, by DirectInput key code.
void get_keyboard_state(BYTE keys[256]);
// The DirectInput key code of an SDL scan code (0 for keys without one).
BYTE dik_from_sdl_scancode(int scancode);

// System settings the input layer times its repeats and reads the mouse by,
// as the Windows settings they stand for: keyboard delay 0..3, speed 0..31,
// mouse button count, wheel present, buttons swapped.
int keyboard_delay_setting();
int keyboard_speed_setting();
int mouse_button_count();
bool mouse_wheel_present();
bool mouse_buttons_swapped();

// Chooses the back end once (headless when host::headless() says so); any
// call above makes the choice too. shutdown closes every pad.
void init();
void shutdown();
const char* backend_name();

}  // namespace host::input

// XInput: user slots 0 to 3 are the pads that have a controller mapping, in
// the order they arrived (a slot stays free when its pad goes).
DWORD XInputGetState(DWORD user_index, XINPUT_STATE* state);
DWORD XInputGetCapabilities(DWORD user_index, DWORD flags, XINPUT_CAPABILITIES* capabilities);
