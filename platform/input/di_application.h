// The program's one input object: the keyboard by DirectInput key code, the
// mouse through raw input, and one pad at a time (a DirectInput game
// controller or an XInput pad). Every poll keeps the current and the previous
// state of each control, behind small accessors; what they mean to the game
// (presses, holds, repeats) is the frame's input record's to say
// (core/frame_input.h), which is filled from here after every poll.
// Main thread only; the input lock serialises the operations that change devices.
#pragma once

#include <cstdint>
#include <mutex>

#include "host/base/win_types.h"
#include "host/input/input_types.h"
#include "host/win/win_types.h"

// DIMOUSESTATE2: motions since the last poll, then 8 button bytes (0 left,
// 1 right, 2 middle, 3 X1, 4 X2).
struct DIMouseRecord {
  LONG lX;
  LONG lY;
  LONG lZ;
  BYTE rgbButtons[8];
};
static_assert(sizeof(DIMouseRecord) == 20);

// DIJOYSTATE2 followed by the POV vector and the direction the game reads
// (the stick combined with the POV; negative X is left, negative Y is up).
struct PadState {
  DIJOYSTATE2 joy;
  LONG povX;
  LONG povY;
  LONG dirX;
  LONG dirY;
};
static_assert(sizeof(PadState) == 288);

// One raw XInput reading as the poll keeps it.
struct XInputRawState {
  WORD buttons;
  BYTE leftTrigger;
  BYTE rightTrigger;
  SHORT thumbLX;
  SHORT thumbLY;
  SHORT thumbRX;
  SHORT thumbRY;
  DWORD buttonWord;  // the 16 buttons, bit 16 left trigger > 30, bit 17 right trigger > 30
  LONG dirX;         // XInput units, Y up positive
  LONG dirY;
};

struct XInputPadRecord {
  DWORD userIndex;
  XInputRawState current;
  XInputRawState previous;
};

class DIApplication {
 public:
  static HRESULT Initialize();
  static void Uninitialize();

  void SetMouseDevice(HWND window);
  HRESULT SetKeyboardDevice(HWND window);
  // instance: a DirectInput instance or null; index: an XInput user index,
  // 0xFFFFFFFF for none.
  HRESULT SetPadDevice(HWND window, const GUID* instance, DWORD index);
  HRESULT SetPadRange();
  // devices: bit 0 keyboard, bit 2 pad.
  HRESULT SetAcquire(DWORD devices, bool acquire);
  HRESULT Poll(DWORD devices);
  void PollMouseButtons();
  LRESULT OnRawInput(HRAWINPUT raw);

  // ---- what the last poll read (the previous poll with `before`) ----
  // Keys by DirectInput code; codes past 255 are never down.
  bool KeyDown(unsigned code, bool before = false) const;
  bool KeyWentDown(unsigned code) const { return KeyDown(code) && !KeyDown(code, true); }
  bool KeyWentUp(unsigned code) const { return !KeyDown(code) && KeyDown(code, true); }
  // Mouse buttons 0 left, 1 right, 2 middle, 3 X1, 4 X2 (8 in all).
  bool ButtonDown(int index, bool before = false) const;
  bool ButtonWentDown(int index) const { return ButtonDown(index) && !ButtonDown(index, true); }
  bool ButtonWentUp(int index) const { return !ButtonDown(index) && ButtonDown(index, true); }
  // Pad buttons 0 to 127.
  bool PadButtonDown(int index, bool before = false) const;
  bool PadButtonWentDown(int index) const { return PadButtonDown(index) && !PadButtonDown(index, true); }
  bool PadButtonWentUp(int index) const { return !PadButtonDown(index) && PadButtonDown(index, true); }
  // The mouse's motions since the poll before and its buttons.
  const DIMouseRecord& Mouse(bool before = false) const { return before ? m_mousePrev : m_mouse; }
  // The pad's axes, POV and direction over the range.
  const PadState& Pad(bool before = false) const { return before ? m_padPrev : m_padState; }
  // The XInput pad's raw readings, null for any other pad.
  const XInputPadRecord* XInput() const { return m_xinput; }

  // ---- the devices' settings ----
  // The keyboard's repeat timing in seconds.
  double FirstDelay() const { return m_firstDelay; }
  double RepeatInterval() const { return m_repeatInterval; }
  // The pad's axis range and the direction threshold.
  LONG RangeMin() const { return m_rangeMin; }
  LONG RangeMax() const { return m_rangeMax; }
  LONG Threshold() const { return m_threshold; }
  // One wheel notch, half of it, and half of it less 1 (0 without a wheel).
  DWORD WheelStep() const { return m_wheelStep; }
  DWORD HalfWheelStep() const { return m_halfWheelStep; }
  DWORD HalfWheelStepLess1() const { return m_halfWheelStepLess1; }
  const GUID& PadInstance() const { return m_padInstance; }
  // The window whose activity lets input through (tests point it elsewhere).
  void SetInputWindow(HWND window) { m_window = window; }

  // The program's pad test: whether a pad is chosen (set up).
  bool HasPad() const { return (m_flags & 4) != 0; }
  bool IsXInputPad() const { return m_xinput != nullptr; }
  // Reads and clears the mouse-button-changed flag.
  bool TakeMouseButtonChange() {
    const bool changed = m_mouseButtonChanged != 0;
    m_mouseButtonChanged = 0;
    return changed;
  }

 private:
  DIApplication() = default;
  ~DIApplication();
  HRESULT OpenDirectInputPad(HWND window, const GUID& instance);
  HRESULT OpenXInputPad(HWND window, DWORD index);
  void ReleasePad();
  void PollXInput(HRESULT& remembered);

  bool m_directInput = false;      // the interface exists
  bool m_keyboard = false;         // the keyboard device exists
  DIMouseRecord* m_rawMouse = nullptr;
  bool m_padDevice = false;        // a DirectInput pad is chosen
  GUID m_padInstance{};
  DWORD m_flags = 0;               // bit 0 keyboard, bit 1 mouse, bit 2 pad
  std::uint32_t m_pollCount = 0;
  BYTE m_mouseButtonChanged = 0;
  HINSTANCE m_instance = nullptr;
  HWND m_window = nullptr;
  DIDEVCAPS m_keyboardCaps{};
  BYTE m_keys[256] = {};
  BYTE m_keysPrev[256] = {};
  double m_firstDelay = 0;
  double m_repeatInterval = 0;
  DIDEVCAPS m_mouseCaps{};
  DWORD m_swapButtons = 0;
  DWORD m_wheelStep = 0;
  DWORD m_halfWheelStep = 0;
  DWORD m_halfWheelStepLess1 = 0;
  DIMouseRecord m_mouse{};
  DIMouseRecord m_mousePrev{};
  DIDEVCAPS m_padCaps{};
  DWORD m_padButtons = 0;
  LONG m_rangeMin = 0;
  LONG m_rangeMax = 0;
  PadState m_padState{};
  PadState m_padPrev{};
  LONG m_threshold = 500;
  XInputPadRecord* m_xinput = nullptr;
  // Set when the pad was chosen automatically and none was there: a pad
  // plugged in later is then taken up by the poll.
  bool m_padWanted = false;
};

// The program's one input object, null while none exists.
extern DIApplication* g_DIApplication;

// The input lock (re-entrant).
std::recursive_mutex& InputLock();

// The key-repeat interval of the keyboard speed setting k (0 to 31), in
// seconds: 1.2 / (k x 27.5 / 31 + 2.5), read once per run.
double KeyRepeatInterval();

// The direction combination of a stick with another source (the POV or the
// d-pad) over a range: a value counts only outside the middle third.
void CombineDirection(LONG stickX, LONG stickY, LONG otherX, LONG otherY, LONG mn, LONG mx, LONG& outX, LONG& outY);
// The XInput reading mapped into a pad state (which starts at its reset value).
void MapXInputToPad(const XInputRawState& raw, LONG mn, LONG mx, PadState& pad);
// The POV vector and the direction of a DirectInput pad's state.
void ApplyPovDirection(PadState& pad, DWORD povCount, LONG mn, LONG mx);
// The name of a DirectInput device type byte for the device report.
const char* DeviceTypeName(DWORD typeByte);
