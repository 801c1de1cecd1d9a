/*
 * Gives the DirectInput-style and XInput-style calls one shared view of the attached devices. A
 * single layer, created on first use, owns the back end and a slot for each device. Calls that
 * concern pads first refresh the slots against the back end's device list, then look a slot up by
 * instance GUID or XInput user number, and read the device through its back end id. Keyboard reads
 * go straight to the back end. After shutdown the next call builds a new layer with no slots.
 */
#include "host/input/input.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <mutex>

#include "host/base/headless.h"
#include "host/base/host_log.h"
#include "host/input/input_backend.h"
#include "host/text/text.h"

namespace host::input {
namespace {

constexpr DWORD kMaxJoystickIds = 16;

// What the layer gave one attached device: its joystick id, its XInput user
// slot (-1: none), its instance identity and its last XInput reading.
struct slot_t {
  device_t device;
  DWORD joystick_id = 0;
  int user = -1;
  GUID instance{};
  // `last` and `packet` work as a pair: XInputGetState raises the count only when a reading
  // differs from `last`. Both start at zero, so a pad at rest reports packet 0 until its first
  // change.
  XINPUT_GAMEPAD last{};
  DWORD packet = 0;
};

struct layer_t {
  std::unique_ptr<backend_t> backend;
  std::map<int, slot_t> slots;  // by device id
};

std::mutex g_mutex;
layer_t* g_layer = nullptr;

// The mutex covers creating and deleting the layer, not its use, so the returned reference must
// not be kept past shutdown(). The back end is created with the lock held; it must not call back
// into layer() while starting, as the mutex is not recursive.
layer_t& layer() {
  std::lock_guard lock(g_mutex);
  if (!g_layer) {
    std::unique_ptr<backend_t> backend = host::headless() ? create_headless_backend() : create_sdl_backend();
    if (!backend) {
      host::log("host::input: the input back end could not start; running with scripted input");
      backend = create_headless_backend();
    }
    g_layer = new layer_t{std::move(backend), {}};
  }
  return *g_layer;
}

GUID guid_of(const std::uint8_t bytes[16]) {
  GUID g;
  std::memcpy(&g, bytes, sizeof g);
  return g;
}

// Brings the slots up to date with the attached devices: departed devices free
// their ids and user slots, new ones take the lowest free ones.
void refresh(layer_t& l) {
  const std::vector<device_t> devices = l.backend->devices();
  // Departed devices go first, so that a device arriving in the same refresh can take over their
  // numbers.
  std::erase_if(l.slots, [&](const auto& entry) {
    return std::none_of(devices.begin(), devices.end(), [&](const device_t& d) { return d.id == entry.first; });
  });
  for (const device_t& d : devices) {
    auto found = l.slots.find(d.id);
    // A known device keeps its slot unchanged, which keeps its ids and packet count stable while
    // it stays attached.
    if (found != l.slots.end()) continue;
    slot_t slot;
    slot.device = d;
    // With ids 0, 1 and 2 in use and 1 unplugged, the next new device gets 1, not 3.
    for (DWORD id = 0;; ++id) {
      if (std::none_of(l.slots.begin(), l.slots.end(), [id](const auto& s) { return s.second.joystick_id == id; })) {
        slot.joystick_id = id;
        break;
      }
    }
    if (d.controller) {
      // When every user number is taken, the controller keeps user -1: XInput cannot reach it, but
      // it is still listed as a joystick.
      for (int user = 0; user < static_cast<int>(XUSER_MAX_COUNT); ++user) {
        if (std::none_of(l.slots.begin(), l.slots.end(), [user](const auto& s) { return s.second.user == user; })) {
          slot.user = user;
          break;
        }
      }
    }
    // Twins share a product identity; the lowest free ordinal among them
    // tells them apart, so a stored pad is found again in the same place.
    const GUID product = guid_of(d.guid);
    for (BYTE ordinal = 0;; ++ordinal) {
      GUID instance = product;
      // The first pad of a product gets ordinal 0, which leaves this byte as it was; its twin gets
      // 1, which flips the lowest bit. The fixed change to the byte before it keeps an instance
      // GUID different from its product GUID.
      instance.Data4[7] = static_cast<BYTE>(instance.Data4[7] ^ ordinal);
      instance.Data4[6] = static_cast<BYTE>(instance.Data4[6] ^ 0x49);
      if (std::none_of(l.slots.begin(), l.slots.end(), [&](const auto& s) { return s.second.instance == instance; })) {
        slot.instance = instance;
        break;
      }
    }
    l.slots.emplace(d.id, slot);
  }
}

joystick_info_t info_of(const slot_t& s) {
  joystick_info_t info;
  info.instance = s.instance;
  info.product = guid_of(s.device.guid);
  info.product_name = host::text::utf8_to_cp932(s.device.name);
  info.instance_name = info.product_name;
  info.caps.dwSize = sizeof(DIDEVCAPS);
  info.caps.dwFlags = DIDC_ATTACHED;
  // The device type fills the low byte and the subtype, 2, the byte above it.
  info.caps.dwDevType = s.device.type | (2u << 8);
  // The upper limits match what get_joystick_state can fill in: 8 axes, 128 buttons and 4 hats.
  // The lower limit keeps a negative count from turning into a huge DWORD.
  info.caps.dwAxes = static_cast<DWORD>(std::clamp(s.device.axes, 0, 8));
  info.caps.dwButtons = static_cast<DWORD>(std::clamp(s.device.buttons, 0, 128));
  info.caps.dwPOVs = static_cast<DWORD>(std::clamp(s.device.hats, 0, 4));
  info.joystick_id = s.joystick_id;
  return info;
}

// The pointer goes into the slot map and is good until a refresh drops that device.
const slot_t* find_instance(const layer_t& l, const GUID& instance) {
  for (const auto& [id, slot] : l.slots)
    if (slot.instance == instance) return &slot;
  return nullptr;
}

slot_t* find_user(layer_t& l, DWORD user) {
  // The sign test comes before the cast because -1 would otherwise turn into 0xFFFFFFFF and count
  // as a user number.
  for (auto& [id, slot] : l.slots)
    if (slot.user >= 0 && static_cast<DWORD>(slot.user) == user) return &slot;
  return nullptr;
}

// Maps -32768..32767 linearly onto mn..mx, reaching both ends exactly. For -1000..1000, an input
// of 0 gives -1000 + 32768 * 2000 / 65535 = 0 after truncation. The product is taken in 64 bits
// because a wide range would overflow a LONG.
LONG scale_axis(int value, LONG mn, LONG mx) {
  const long long v = std::clamp(value, -32768, 32767);
  return static_cast<LONG>(mn + (v + 32768) * (static_cast<long long>(mx) - mn) / 65535);
}

// Turns hat bits into hundredths of a degree clockwise from up. Diagonals are tested first, since
// the single-direction tests would match them too. Of two opposite bits alone, up wins over down
// and right over left. Centred has its own value because 0 already means up.
DWORD pov_of(int hat) {
  const bool up = hat & kHatUp;
  const bool down = hat & kHatDown;
  const bool left = hat & kHatLeft;
  const bool right = hat & kHatRight;
  if (up && right) return 4500;
  if (down && right) return 13500;
  if (down && left) return 22500;
  if (up && left) return 31500;
  if (up) return 0;
  if (right) return 9000;
  if (down) return 18000;
  if (left) return 27000;
  return 0xFFFFFFFF;
}

}  // namespace

void init() { layer(); }

void shutdown() {
  std::lock_guard lock(g_mutex);
  delete g_layer;
  g_layer = nullptr;
}

const char* backend_name() { return layer().backend->name(); }

backend_t& current_backend() { return *layer().backend; }

std::vector<joystick_info_t> enum_game_controllers() {
  layer_t& l = layer();
  refresh(l);
  std::vector<joystick_info_t> out;
  for (const auto& [id, slot] : l.slots) out.push_back(info_of(slot));
  // The map is ordered by device id, which can differ from joystick id order once a newcomer has
  // reused a freed number.
  std::sort(out.begin(), out.end(), [](const auto& a, const auto& b) { return a.joystick_id < b.joystick_id; });
  return out;
}

bool find_joystick(const GUID& instance, joystick_info_t& info) {
  layer_t& l = layer();
  refresh(l);
  const slot_t* slot = find_instance(l, instance);
  if (!slot) return false;
  info = info_of(*slot);
  return true;
}

HRESULT get_joystick_state(const GUID& instance, LONG range_min, LONG range_max, DIJOYSTATE2& state) {
  layer_t& l = layer();
  refresh(l);
  const slot_t* slot = find_instance(l, instance);
  joystick_reading_t reading;
  // A missing slot ends the test before it is dereferenced, and on failure `state` is left as the
  // caller passed it.
  if (!slot || !l.backend->read_joystick(slot->device.id, reading)) return DIERR_UNPLUGGED;
  std::memset(&state, 0, sizeof state);
  LONG* axes[8] = {&state.lX,  &state.lY,  &state.lZ,           &state.lRx,
                   &state.lRy, &state.lRz, &state.rglSlider[0], &state.rglSlider[1]};
  // Axes the pad does not have rest in the middle of the range, as DirectInput reports them.
  for (std::size_t i = 0; i < 8; ++i)
    *axes[i] = scale_axis(i < reading.axes.size() ? reading.axes[i] : 0, range_min, range_max);
  // Hats the pad lacks must read as centred; the zero left by the memset would mean held up.
  for (std::size_t i = 0; i < 4; ++i) state.rgdwPOV[i] = i < reading.hats.size() ? pov_of(reading.hats[i]) : 0xFFFFFFFF;
  for (std::size_t i = 0; i < 128 && i < reading.buttons.size(); ++i) state.rgbButtons[i] = reading.buttons[i] ? 0x80 : 0;
  return S_OK;
}

void get_keyboard_state(BYTE keys[256]) { layer().backend->keyboard(keys); }

// The Windows defaults of a fresh installation: there is no system-wide
// keyboard repeat or mouse setting to read here.
int keyboard_delay_setting() { return 1; }
int keyboard_speed_setting() { return 31; }
int mouse_button_count() { return 5; }
bool mouse_wheel_present() { return true; }
bool mouse_buttons_swapped() { return false; }

}  // namespace host::input

DWORD XInputGetState(DWORD user_index, XINPUT_STATE* state) {
  using namespace host::input;
  if (!state || user_index >= XUSER_MAX_COUNT) return ERROR_BAD_ARGUMENTS;
  layer_t& l = layer();
  refresh(l);
  // The refresh above may have dropped or added slots, so the lookup has to follow it.
  slot_t* slot = find_user(l, user_index);
  XINPUT_GAMEPAD pad{};
  if (!slot || !l.backend->read_controller(slot->device.id, pad)) return ERROR_DEVICE_NOT_CONNECTED;
  if (std::memcmp(&pad, &slot->last, sizeof pad) != 0) {
    slot->last = pad;
    ++slot->packet;
  }
  state->dwPacketNumber = slot->packet;
  state->Gamepad = pad;
  return ERROR_SUCCESS;
}

DWORD XInputGetCapabilities(DWORD user_index, DWORD flags, XINPUT_CAPABILITIES* capabilities) {
  using namespace host::input;
  // Only 0 and XINPUT_FLAG_GAMEPAD pass as flags; any other bit is refused.
  if (!capabilities || user_index >= XUSER_MAX_COUNT || (flags & ~XINPUT_FLAG_GAMEPAD)) return ERROR_BAD_ARGUMENTS;
  layer_t& l = layer();
  refresh(l);
  if (!find_user(l, user_index)) return ERROR_DEVICE_NOT_CONNECTED;
  std::memset(capabilities, 0, sizeof *capabilities);
  capabilities->Type = XINPUT_DEVTYPE_GAMEPAD;
  capabilities->SubType = XINPUT_DEVSUBTYPE_GAMEPAD;
  // The answer is the same for every connected controller and is not read from the device.
  // Vibration stays zero from the memset.
  capabilities->Gamepad.wButtons = 0xF3FF;
  capabilities->Gamepad.bLeftTrigger = capabilities->Gamepad.bRightTrigger = 0xFF;
  capabilities->Gamepad.sThumbLX = capabilities->Gamepad.sThumbLY = static_cast<SHORT>(0xFFC0);
  capabilities->Gamepad.sThumbRX = capabilities->Gamepad.sThumbRY = static_cast<SHORT>(0xFFC0);
  return ERROR_SUCCESS;
}
