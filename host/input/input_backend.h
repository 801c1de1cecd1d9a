// The back-end side of the input layer: attached devices in a neutral form
// (SDL's), read by device id. The layer gives them their DirectInput and
// XInput identities, so both back ends share that logic. Game code never
// includes this header.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "host/input/input_types.h"

namespace host::input {

// SDL's hat bits.
constexpr int kHatUp = 1;
constexpr int kHatRight = 2;
constexpr int kHatDown = 4;
constexpr int kHatLeft = 8;

struct device_t {
  int id = 0;                     // unique for as long as the device is attached
  std::string name;               // UTF-8
  std::uint8_t guid[16] = {};     // the product: the same for twin pads
  bool controller = false;        // has a standard pad layout (the XInput shape)
  DWORD type = DI8DEVTYPE_JOYSTICK;
  int axes = 0;
  int buttons = 0;
  int hats = 0;
};

// One reading of a device in the joystick shape: axes -32768..32767, hats as
// SDL's hat bits.
struct joystick_reading_t {
  std::vector<int> axes;
  std::vector<bool> buttons;
  std::vector<int> hats;
};

class backend_t {
 public:
  virtual ~backend_t() = default;
  virtual const char* name() const = 0;
  // 0x80 for each key down, by DirectInput key code.
  virtual void keyboard(BYTE keys[256]) = 0;
  // The attached devices; also notices pads that came or went.
  virtual std::vector<device_t> devices() = 0;
  virtual bool read_joystick(int id, joystick_reading_t& out) = 0;
  // Only for devices with `controller` set.
  virtual bool read_controller(int id, XINPUT_GAMEPAD& out) = 0;
};

std::unique_ptr<backend_t> create_sdl_backend();
std::unique_ptr<backend_t> create_headless_backend();
backend_t& current_backend();

}  // namespace host::input
