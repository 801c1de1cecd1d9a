/*
 * Gathers keyboard, mouse and pad input into current and previous snapshots that the accessors
 * compare. Initialize creates the one object, the Set methods choose devices, and each Poll moves
 * the current state to the previous one before reading anew. Mouse reports arrive between polls
 * through OnRawInput and pile up in a raw record that Poll empties. Both kinds of pad end in the
 * same PadState, whose direction ApplyPovDirection works out. While another window is active, Poll
 * stores released controls instead of readings.
 */
#include "platform/input/di_application.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "base/log_print.h"
#include "base/sys_helpers.h"
#include "host/input/input.h"
#include "host/win/win.h"

DIApplication* g_DIApplication = nullptr;

namespace {

constexpr DWORD kNoXInputUser = 0xFFFFFFFF;
constexpr DWORD kPadTypeXInput = 0x215;  // game pad, subtype 2
constexpr BYTE kDown = 0x80;

// A centred POV is all ones. Zero means straight up, so clearing the memory alone would leave the
// hat pressed.
void ResetPad(PadState& pad) {
  std::memset(&pad, 0, sizeof pad);
  for (DWORD& pov : pad.joy.rgdwPOV) pov = 0xFFFFFFFF;
}

bool IsDown(BYTE b) { return (b & kDown) != 0; }

// Outside the middle third of the range (integer division toward zero).
bool Outside(LONG v, LONG mn, LONG mx) { return v < 0 ? v < mn / 3 : v > mx / 3; }

// Averages both sources when both lie outside the middle third, takes the stick when only the
// stick does, and otherwise passes the other source on, even a small value. On a range of -1000 to
// 1000, stick 600 with other 1000 gives 800, while stick 300 with other 0 gives 0, because 300
// does not exceed 1000 / 3 = 333.
LONG CombineAxis(LONG stick, LONG other, LONG mn, LONG mx) {
  const bool stickOut = Outside(stick, mn, mx);
  LONG v;
  // The sum is formed in 64 bits, so two large LONG values cannot overflow before being halved.
  if (stickOut && Outside(other, mn, mx))
    v = static_cast<LONG>((static_cast<long long>(stick) + other) / 2);
  else if (stickOut)
    v = stick;
  else
    v = other;
  return v < mn ? mn : v > mx ? mx : v;
}

// Thumb value to the range: negative values scale by the minimum, positive
// ones by the maximum; `invert` turns XInput's up-positive Y into the pad's
// up-negative Y.
LONG ScaleThumb(SHORT value, LONG mn, LONG mx, bool invert) {
  const long long v = value;
  if (v == 0) return 0;
  // A SHORT reaches down to -32768 but only up to 32767, hence the two divisors. With -1000 to
  // 1000 both extremes land exactly on their limits, and -16384 gives -500.
  if (!invert) return static_cast<LONG>(v < 0 ? -(v * mn) / 32768 : v * mx / 32767);
  return static_cast<LONG>(v < 0 ? -(v * mx) / 32768 : v * mn / 32767);
}

}  // namespace

// Recursive because the holders call each other: Initialize runs Uninitialize, and Poll may run
// SetPadDevice, which goes on to SetAcquire and SetPadRange. A plain mutex would deadlock there.
std::recursive_mutex& InputLock() {
  static std::recursive_mutex lock;
  return lock;
}

// Each axis is decided on its own, so the stick may supply X while the other source supplies Y.
void CombineDirection(LONG stickX, LONG stickY, LONG otherX, LONG otherY, LONG mn, LONG mx, LONG& outX, LONG& outY) {
  outX = CombineAxis(stickX, otherX, mn, mx);
  outY = CombineAxis(stickY, otherY, mn, mx);
}

// Fills only the joystick part of the pad state. The POV vector and the direction come from
// ApplyPovDirection, which must run afterwards because it reads the axes and POV written here.
void MapXInputToPad(const XInputRawState& raw, LONG mn, LONG mx, PadState& pad) {
  pad.joy.lX = ScaleThumb(raw.thumbLX, mn, mx, false);
  pad.joy.lRx = ScaleThumb(raw.thumbRX, mn, mx, false);
  pad.joy.lY = ScaleThumb(raw.thumbLY, mn, mx, true);
  pad.joy.lRy = ScaleThumb(raw.thumbRY, mn, mx, true);
  // Both triggers share one axis, left toward the maximum and right toward the minimum, so equal
  // pulls cancel out. With -1000 to 1000 a full right trigger alone gives d = -255 and lZ = -1000.
  const long long d = static_cast<long long>(raw.leftTrigger) - raw.rightTrigger;
  pad.joy.lZ = static_cast<LONG>(d < 0 ? -(d * mn) / 255 : d * mx / 255);

  bool up = raw.buttons & XINPUT_GAMEPAD_DPAD_UP;
  bool down = raw.buttons & XINPUT_GAMEPAD_DPAD_DOWN;
  bool left = raw.buttons & XINPUT_GAMEPAD_DPAD_LEFT;
  bool right = raw.buttons & XINPUT_GAMEPAD_DPAD_RIGHT;
  // Opposite directions cancel before the angle is chosen: up, down and right together read as
  // plain right, 9000.
  if (up && down) up = down = false;
  if (left && right) left = right = false;
  DWORD pov = 0xFFFFFFFF;
  // Angles are hundredths of a degree, clockwise from up.
  if (up) pov = right ? 4500 : left ? 31500 : 0;
  else if (down) pov = right ? 13500 : left ? 22500 : 18000;
  else if (right) pov = 9000;
  else if (left) pov = 27000;
  pad.joy.rgdwPOV[0] = pov;

  // The order here fixes the button numbers that PadButtonDown takes: A is 0 and the right thumb
  // button is 9.
  static const WORD kButtonBits[10] = {XINPUT_GAMEPAD_A,           XINPUT_GAMEPAD_B,
                                       XINPUT_GAMEPAD_X,           XINPUT_GAMEPAD_Y,
                                       XINPUT_GAMEPAD_LEFT_SHOULDER, XINPUT_GAMEPAD_RIGHT_SHOULDER,
                                       XINPUT_GAMEPAD_BACK,        XINPUT_GAMEPAD_START,
                                       XINPUT_GAMEPAD_LEFT_THUMB,  XINPUT_GAMEPAD_RIGHT_THUMB};
  for (int i = 0; i < 10; ++i) pad.joy.rgbButtons[i] = (raw.buttons & kButtonBits[i]) ? kDown : 0;
}

void ApplyPovDirection(PadState& pad, DWORD povCount, LONG mn, LONG mx) {
  const DWORD pov = pad.joy.rgdwPOV[0];
  // Only the low word is tested, so 0xFFFF and 0xFFFFFFFF both count as centred. The direction is
  // then the stick's own value, without the middle-third rule.
  if (povCount == 0 || (pov & 0xFFFF) == 0xFFFF) {
    pad.povX = pad.povY = 0;
    pad.dirX = pad.joy.lX;
    pad.dirY = pad.joy.lY;
    return;
  }
  // Adding 270 degrees turns the clockwise-from-up angle into one for cosine and sine with Y
  // pointing down. POV 0 becomes 270 degrees, so Y goes to the minimum (up); POV 9000 becomes a
  // full turn, so X goes to the maximum (right).
  const float angle = (static_cast<float>(pov) / 100.0f + 270.0f) / 360.0f * 2.0f * 3.1415927f;
  const float c = std::cos(angle);
  const float s = std::sin(angle);
  // Negating the minimum gives a positive factor, so the sign comes from the cosine or sine. A
  // diagonal gives about 707 of 1000 on each axis, still outside the middle third, so
  // CombineDirection counts both axes.
  pad.povX = static_cast<LONG>(c >= 0 ? c * static_cast<float>(mx) : c * -static_cast<float>(mn));
  pad.povY = static_cast<LONG>(s >= 0 ? s * static_cast<float>(mx) : s * -static_cast<float>(mn));
  CombineDirection(pad.joy.lX, pad.joy.lY, pad.povX, pad.povY, mn, mx, pad.dirX, pad.dirY);
}

// Expects only the low byte of dwDevType; with the subtype still in it, no case would match.
const char* DeviceTypeName(DWORD typeByte) {
  switch (typeByte) {
    case 0x12: return "mouse";
    case 0x13: return "keyboard";
    case 0x14: return "joystick";
    case 0x15: return "game pad";
    case 0x16: return "steering type";
    case 0x17: return "for Flight Simulator";
    case 0x18: return "for 1st person";
    case 0x1A: return "screen pointer";
    case 0x1B: return "remote control device";
    case 0x1C: return "supplemental";
    default: return "unknown";
  }
}

// ---- life -------------------------------------------------------------------------------

DIApplication::~DIApplication() {
  // Either pointer may be null, which delete accepts.
  delete m_rawMouse;
  delete m_xinput;
}

// Replaces an existing object, so pointers taken from g_DIApplication earlier become invalid.
// SetKeyboardDevice fails until m_directInput is set here; the mouse and pad set-up do not test
// it.
HRESULT DIApplication::Initialize() {
  std::lock_guard lock(InputLock());
  Uninitialize();
  auto* app = new DIApplication();
  ResetPad(app->m_padState);
  ResetPad(app->m_padPrev);
  app->m_threshold = 500;
  app->m_pollCount = 1;
  g_DIApplication = app;
  host::input::init();
  app->m_directInput = true;
  return S_OK;
}

void DIApplication::Uninitialize() {
  std::lock_guard lock(InputLock());
  DIApplication* app = g_DIApplication;
  if (!app) return;
  app->m_keyboard = false;
  if (app->m_rawMouse) {
    // Usage page 1 with usage 2 names the mouse. A removal has to carry a null target window.
    const RAWINPUTDEVICE device{1, 2, RIDEV_REMOVE, nullptr};
    RegisterRawInputDevices(&device, 1, sizeof device);
  }
  app->ReleasePad();
  app->m_directInput = false;
  // Cleared before the delete, so the global never points at a destroyed object.
  g_DIApplication = nullptr;
  delete app;
}

// ---- set-up --------------------------------------------------------------------------

void DIApplication::SetMouseDevice(HWND window) {
  std::lock_guard lock(InputLock());
  // With a null target window, the reports go to whichever window has the keyboard focus.
  const RAWINPUTDEVICE device{1, 2, 0, nullptr};
  if (!RegisterRawInputDevices(&device, 1, sizeof device)) {
    print_log("%s: %d", "DIApplication::SetMouseDevice", 0);
    return;
  }
  // A repeated call starts over with no motion and all buttons released. When registration fails
  // above, the earlier record stays in use.
  delete m_rawMouse;
  m_rawMouse = new DIMouseRecord{};
  m_flags |= 2;
  m_window = window;
  const int buttons = host::input::mouse_button_count();
  m_mouseCaps = DIDEVCAPS{};
  m_mouseCaps.dwSize = sizeof(DIDEVCAPS);
  m_mouseCaps.dwFlags = buttons > 0 ? DIDC_ATTACHED : 0;
  m_mouseCaps.dwDevType = 0x112;
  m_mouseCaps.dwAxes = host::input::mouse_wheel_present() ? 3 : 2;
  m_mouseCaps.dwButtons = static_cast<DWORD>(buttons);
  m_swapButtons = host::input::mouse_buttons_swapped() ? 1 : 0;
  m_wheelStep = m_mouseCaps.dwAxes > 2 ? 120 : 0;
  m_halfWheelStep = m_wheelStep / 2;
  // With a wheel the three values are 120, 60 and 59. Without one the test keeps the unsigned 0
  // from wrapping round when 1 is subtracted.
  m_halfWheelStepLess1 = m_halfWheelStep > 0 ? m_halfWheelStep - 1 : 0;
}

HRESULT DIApplication::SetKeyboardDevice(HWND window) {
  std::lock_guard lock(InputLock());
  if (!m_directInput) return log_fail(E_FAIL, "DIApplication::SetKeyboardDevice");
  m_keyboard = true;
  m_flags |= 1;
  m_window = window;
  m_keyboardCaps = DIDEVCAPS{};
  m_keyboardCaps.dwSize = sizeof(DIDEVCAPS);
  m_keyboardCaps.dwFlags = DIDC_ATTACHED;
  m_keyboardCaps.dwDevType = DI8DEVTYPE_KEYBOARD | (4u << 8);
  m_keyboardCaps.dwButtons = 128;
  const int delay = host::input::keyboard_delay_setting();
  const int speed = host::input::keyboard_speed_setting();
  // Setting 0 waits 0.25 s before the first repeat, and each step adds another 0.25 s.
  m_firstDelay = (delay + 1) * 0.25;
  // Speed 0 gives 1.2 / 2.5 = 0.48 s between repeats, and speed 31 gives 1.2 / 30 = 0.04 s.
  m_repeatInterval = 1.2 / (speed * 27.5 / 31 + 2.5);
  return SetAcquire(1, true);
}

// The static keeps the value of the first call, whereas RepeatInterval() is worked out anew by
// each SetKeyboardDevice, so the two can differ after the setting has changed.
double KeyRepeatInterval() {
  static const double interval = 1.2 / (host::input::keyboard_speed_setting() * 27.5 / 31 + 2.5);
  return interval;
}

// Leaves the pad bit in m_flags and the capabilities as they are. SetPadDevice clears the bit
// itself, since HasPad looks only at that.
void DIApplication::ReleasePad() {
  m_padDevice = false;
  m_padInstance = GUID{};
  delete m_xinput;
  m_xinput = nullptr;
}

HRESULT DIApplication::OpenDirectInputPad(HWND window, const GUID& instance) {
  host::input::joystick_info_t info;
  // SetPadDevice has already let go of the former pad, so a failure here leaves no pad chosen.
  if (!host::input::find_joystick(instance, info)) return log_fail(DIERR_DEVICENOTREG, "DIApplication::SetPadDevice");
  m_padCaps = info.caps;
  m_padButtons = m_padCaps.dwButtons;
  print_log("Device Name: %s(%s)", info.product_name.c_str(), info.instance_name.c_str());
  print_log("Device Type: %s (0x%02x, sub:0x%02x)", DeviceTypeName(m_padCaps.dwDevType & 0xFF),
            m_padCaps.dwDevType & 0xFF, (m_padCaps.dwDevType >> 8) & 0xFF);
  print_log("Axes: %d", static_cast<int>(m_padCaps.dwAxes));
  print_log("Buttons: %d", static_cast<int>(m_padCaps.dwButtons));
  print_log("POVs: %d", static_cast<int>(m_padCaps.dwPOVs));
  print_log("Firmware Revision: %d", static_cast<int>(m_padCaps.dwFirmwareRevision));
  print_log("Hardware Revision: %d", static_cast<int>(m_padCaps.dwHardwareRevision));
  print_log("Driver Version: %d", static_cast<int>(m_padCaps.dwFFDriverVersion));
  // Must be set before SetPadRange, which fails when neither kind of pad is present.
  m_padDevice = true;
  m_padInstance = instance;
  m_flags |= 4;
  m_window = window;
  SetAcquire(4, true);
  return SetPadRange();
}

// Overwrites m_xinput without freeing it, so ReleasePad has to run first, as SetPadDevice does.
// The slot stays chosen even if nothing is connected to it, and a controller that appears there
// later is read by the next poll without a new set-up.
HRESULT DIApplication::OpenXInputPad(HWND window, DWORD index) {
  m_xinput = new XInputPadRecord{};
  m_xinput->userIndex = index;
  m_padCaps = DIDEVCAPS{};
  XINPUT_CAPABILITIES caps{};
  const DWORD answer = XInputGetCapabilities(index, XINPUT_FLAG_GAMEPAD, &caps);
  // A disconnected slot gets the same fixed capabilities, only without the attached flag. The POV
  // count matters later: at 0, ApplyPovDirection would ignore the d-pad. The five axes are the
  // ones MapXInputToPad fills.
  if (answer == ERROR_SUCCESS || answer == ERROR_DEVICE_NOT_CONNECTED) {
    m_padCaps.dwSize = sizeof(DIDEVCAPS);
    m_padCaps.dwDevType = kPadTypeXInput;
    m_padCaps.dwAxes = 5;
    m_padCaps.dwPOVs = 1;
    m_padCaps.dwButtons = 10;
    m_padCaps.dwFlags = answer == ERROR_SUCCESS ? DIDC_ATTACHED : 0;
  }
  m_padButtons = m_padCaps.dwButtons;
  print_log("XInput user index: %d", static_cast<int>(index));
  if (answer != ERROR_SUCCESS) {
    print_log("Unconnected.");
  } else {
    print_log("Device Type: %s (0x%02x, sub:0x%02x)", "game pad", m_padCaps.dwDevType & 0xFF,
              (m_padCaps.dwDevType >> 8) & 0xFF);
    print_log("Axes: %d", static_cast<int>(m_padCaps.dwAxes));
    print_log("Buttons: %d", static_cast<int>(m_padCaps.dwButtons));
    print_log("POVs: %d", static_cast<int>(m_padCaps.dwPOVs));
  }
  m_flags |= 4;
  m_window = window;
  const HRESULT hr = SetAcquire(4, true);
  SetPadRange();
  return hr;
}

// An index below 4 wins even when an instance is given, and an instance is used only with an index
// of 4 or more. With neither, the first connected XInput slot is taken, then the game controller
// with the lowest id. The former pad is dropped before the search, whatever its outcome.
HRESULT DIApplication::SetPadDevice(HWND window, const GUID* instance, DWORD index) {
  std::lock_guard lock(InputLock());
  ReleasePad();
  m_flags &= ~4u;
  m_padWanted = false;
  if (instance && index >= 4) return OpenDirectInputPad(window, *instance);
  if (index < 4) return OpenXInputPad(window, index);
  for (DWORD user = 0; user < 4; ++user) {
    XINPUT_CAPABILITIES caps{};
    if (XInputGetCapabilities(user, XINPUT_FLAG_GAMEPAD, &caps) == ERROR_SUCCESS) return OpenXInputPad(window, user);
  }
  const std::vector<host::input::joystick_info_t> pads = host::input::enum_game_controllers();
  const host::input::joystick_info_t* best = nullptr;
  for (const auto& pad : pads) {
    // best points into pads, so the list must live until the instance has been handed on. Id 0
    // ends the search at once.
    if (!best || pad.joystick_id < best->joystick_id) best = &pad;
    if (pad.joystick_id == 0) break;
  }
  // S_OK does not promise a pad: after this branch HasPad() is still false.
  if (!best) {
    print_log("no devices.");
    // A pad plugged in later is taken up by the poll.
    m_padWanted = true;
    m_window = window;
    return S_OK;
  }
  return OpenDirectInputPad(window, best->instance);
}

// Until this has run the range is 0 to 0, and XInput axes would scale to 0.
HRESULT DIApplication::SetPadRange() {
  std::lock_guard lock(InputLock());
  if (!m_xinput && !m_padDevice) return E_FAIL;
  // The joystick layer scales every axis to the range it is read with.
  m_rangeMin = -1000;
  m_rangeMax = 1000;
  return S_OK;
}

HRESULT DIApplication::SetAcquire(DWORD, bool) {
  std::lock_guard lock(InputLock());
  // Devices here need no acquiring: the poll's activity test keeps input
  // from reaching the program while another window is active.
  return S_OK;
}

// ---- poll ----------------------------------------------------------------------------------

void DIApplication::PollXInput(HRESULT& remembered) {
  XInputPadRecord& x = *m_xinput;
  x.previous = x.current;
  XINPUT_STATE state{};
  const DWORD answer = XInputGetState(x.userIndex, &state);
  m_padPrev = m_padState;
  // Reset before the answer is examined, so a failed read leaves a released pad and not the last
  // values.
  ResetPad(m_padState);
  if (answer != ERROR_SUCCESS) {
    x.current = XInputRawState{};
    // A missing controller is reported as 1, which is not negative and so passes through Poll
    // without a log entry. Other errors become failing HRESULTs.
    remembered = answer == ERROR_DEVICE_NOT_CONNECTED ? 1 : HRESULT_FROM_WIN32(answer);
    return;
  }
  XInputRawState& raw = x.current;
  const XINPUT_GAMEPAD& g = state.Gamepad;
  raw.buttons = g.wButtons;
  raw.leftTrigger = g.bLeftTrigger;
  raw.rightTrigger = g.bRightTrigger;
  raw.thumbLX = g.sThumbLX;
  raw.thumbLY = g.sThumbLY;
  raw.thumbRX = g.sThumbRX;
  raw.thumbRY = g.sThumbRY;
  raw.buttonWord = g.wButtons | (g.bLeftTrigger > 30 ? 1u << 16 : 0) | (g.bRightTrigger > 30 ? 1u << 17 : 0);
  const WORD dpad = g.wButtons & (XINPUT_GAMEPAD_DPAD_UP | XINPUT_GAMEPAD_DPAD_DOWN | XINPUT_GAMEPAD_DPAD_LEFT |
                                  XINPUT_GAMEPAD_DPAD_RIGHT);
  // Without the d-pad the thumb values pass unfiltered. With it, a stick value inside the middle
  // third gives way to the d-pad's value on that axis, even when that is 0.
  if (dpad == 0) {
    raw.dirX = g.sThumbLX;
    raw.dirY = g.sThumbLY;
  } else {
    // Left and right held together add up to -1, well inside the middle third, so a deflected
    // stick still decides.
    const LONG dx = ((g.wButtons & XINPUT_GAMEPAD_DPAD_LEFT) ? -32768 : 0) +
                    ((g.wButtons & XINPUT_GAMEPAD_DPAD_RIGHT) ? 32767 : 0);
    const LONG dy = ((g.wButtons & XINPUT_GAMEPAD_DPAD_UP) ? 32767 : 0) +
                    ((g.wButtons & XINPUT_GAMEPAD_DPAD_DOWN) ? -32768 : 0);
    CombineDirection(g.sThumbLX, g.sThumbLY, dx, dy, -32768, 32767, raw.dirX, raw.dirY);
  }
  MapXInputToPad(raw, m_rangeMin, m_rangeMax, m_padState);
  ApplyPovDirection(m_padState, m_padCaps.dwPOVs, m_rangeMin, m_rangeMax);
}

HRESULT DIApplication::Poll(DWORD) {
  std::lock_guard lock(InputLock());
  // Skips 0 when the counter wraps round.
  if (++m_pollCount == 0) m_pollCount = 1;
  HRESULT remembered = S_OK;

  // A pad plugged in while none was chosen.
  if (m_padWanted && !HasPad() && !host::input::enum_game_controllers().empty())
    SetPadDevice(m_window, nullptr, kNoXInputUser);

  // GetActiveWindow knows only the calling thread's windows, so it returns null, and the test
  // holds, while another program is in front. With no window set, input is never held back.
  const bool inactive = m_window && GetActiveWindow() != m_window;
  if (inactive) {
    // The current state still moves to the previous one before it is cleared. A key held while the
    // window loses activity thus gives one KeyWentUp and does not stay down.
    if (m_flags & 1) {
      std::memcpy(m_keysPrev, m_keys, sizeof m_keys);
      std::memset(m_keys, 0, sizeof m_keys);
    }
    // The raw record is cleared too, so motion gathered while inactive does not arrive as one jump
    // later.
    if (m_rawMouse) {
      m_mousePrev = m_mouse;
      m_mouse = DIMouseRecord{};
      *m_rawMouse = DIMouseRecord{};
    }
    if (m_xinput) {
      m_xinput->previous = m_xinput->current;
      m_xinput->current = XInputRawState{};
    }
    if (m_flags & 4) {
      m_padPrev = m_padState;
      ResetPad(m_padState);
    }
  } else {
    if (m_flags & 1) {
      std::memcpy(m_keysPrev, m_keys, sizeof m_keys);
      host::input::get_keyboard_state(m_keys);
    }
    if (m_rawMouse) {
      m_mousePrev = m_mouse;
      // Motion is handed over once and then zeroed, but the raw buttons stay, because OnRawInput
      // hears only of changes. The swap touches the copy alone, so the raw record keeps the
      // physical order that the reports use.
      m_mouse = *m_rawMouse;
      m_rawMouse->lX = m_rawMouse->lY = m_rawMouse->lZ = 0;
      if (m_swapButtons) std::swap(m_mouse.rgbButtons[0], m_mouse.rgbButtons[1]);
    }
    if (m_xinput) {
      PollXInput(remembered);
    } else if (m_padDevice) {
      m_padPrev = m_padState;
      const HRESULT hr = host::input::get_joystick_state(m_padInstance, m_rangeMin, m_rangeMax, m_padState.joy);
      if (FAILED(hr)) {
        ResetPad(m_padState);
        if (remembered == S_OK) remembered = hr;
        // These two codes go back to the caller unlogged. Another failure is logged and returned
        // right here, so the check at the end does not log it twice.
        if (hr != E_ACCESSDENIED && hr != DIERR_UNPLUGGED) {
          log_fail(hr, "DIApplication::Poll");
          return hr;
        }
      } else {
        ApplyPovDirection(m_padState, m_padCaps.dwPOVs, m_rangeMin, m_rangeMax);
      }
    }
  }

  if (remembered < 0 && remembered != E_ACCESSDENIED && remembered != DIERR_UNPLUGGED)
    log_fail(remembered, "DIApplication::Poll");
  return remembered;
}

// Reads the buttons directly instead of relying on raw reports, and throws away the motion
// gathered so far. It ends in a full Poll, so keyboard and pad snapshots move on as well, and a
// further Poll in the same frame would already see the presses as old.
void DIApplication::PollMouseButtons() {
  if (m_rawMouse) {
    m_rawMouse->lX = m_rawMouse->lY = m_rawMouse->lZ = 0;
    static const int kButtons[5] = {VK_LBUTTON, VK_RBUTTON, VK_MBUTTON, VK_XBUTTON1, VK_XBUTTON2};
    for (int i = 0; i < 8; ++i) {
      // Only the first five entries have a virtual key; entries 5 to 7 are set to released.
      const BYTE b = i < 5 && (GetAsyncKeyState(kButtons[i]) & 0x8000) ? kDown : 0;
      if (m_rawMouse->rgbButtons[i] != b) m_mouseButtonChanged = 1;
      m_rawMouse->rgbButtons[i] = b;
    }
  }
  Poll(7);
}

LRESULT DIApplication::OnRawInput(HRAWINPUT raw) {
  static std::vector<BYTE> buffer;
  UINT size = 0;
  // With a null buffer the call only reports the size needed, and 0 means success.
  if (GetRawInputData(raw, RID_INPUT, nullptr, &size, sizeof(RAWINPUTHEADER)) != 0) return 1;
  if (buffer.size() < size) buffer.resize(size + 64);
  UINT got = static_cast<UINT>(buffer.size());
  got = GetRawInputData(raw, RID_INPUT, buffer.data(), &got, sizeof(RAWINPUTHEADER));
  if (got == static_cast<UINT>(-1) || got < sizeof(RAWINPUT) || !m_rawMouse) return 1;
  RAWINPUT report;
  // Copied into a real RAWINPUT, since the byte buffer is not typed as one.
  std::memcpy(&report, buffer.data(), sizeof report);
  if (report.header.dwType != RIM_TYPEMOUSE) return 1;
  // Added up, because several reports may come in between two polls.
  m_rawMouse->lX += report.mouse.lLastX;
  m_rawMouse->lY += report.mouse.lLastY;
  const USHORT flags = report.mouse.usButtonFlags;
  for (int i = 0; i < 5; ++i) {
    // Each button owns two neighbouring bits, down then up: button 1 uses 0x0004 and 0x0008.
    const USHORT downFlag = static_cast<USHORT>(1u << (2 * i));
    const USHORT upFlag = static_cast<USHORT>(1u << (2 * i + 1));
    BYTE& b = m_rawMouse->rgbButtons[i];
    // Looks only for the flag that would change the stored state, so a second down report for a
    // held button changes nothing.
    if (IsDown(b) ? (flags & upFlag) != 0 : (flags & downFlag) != 0) {
      b = IsDown(b) ? 0 : kDown;
      m_mouseButtonChanged = 1;
    }
  }
  // The wheel amount is a signed number in an unsigned field: 0xFF88 has to become -120.
  if ((flags & RI_MOUSE_WHEEL) && report.mouse.usButtonData != 0)
    m_rawMouse->lZ += static_cast<SHORT>(report.mouse.usButtonData);
  return 1;
}

bool DIApplication::KeyDown(unsigned code, bool before) const {
  return code <= 255 && IsDown((before ? m_keysPrev : m_keys)[code]);
}

// An index outside 0 to 7 reads as released and touches no memory. When Windows swaps the buttons,
// index 0 is the user's primary button, since Poll has exchanged the first two.
bool DIApplication::ButtonDown(int index, bool before) const {
  return index >= 0 && index < 8 && IsDown((before ? m_mousePrev : m_mouse).rgbButtons[index]);
}

bool DIApplication::PadButtonDown(int index, bool before) const {
  return index >= 0 && index < 128 && IsDown((before ? m_padPrev : m_padState).joy.rgbButtons[index]);
}
