// The SDL2 back end of the input layer: the keyboard from SDL's key state,
// pads through SDL's joystick and game-controller interfaces. SDL's event
// queue is pumped by the message layer, so the states here are those of the
// last pump.
#include <SDL.h>

#include <algorithm>
#include <map>

#include "host/base/host_log.h"
#include "host/input/input.h"
#include "host/input/input_backend.h"

namespace host::input {
namespace {

// SDL scan codes (physical key positions) to DirectInput key codes.
const BYTE* dik_table() {
  // Built once, on the first call, and shared from then on; later calls only return the pointer.
  static const auto table = [] {
    // Static, so the pointer handed out stays valid after the lambda returns. Entries start at 0,
    // which stands for a scan code without a DirectInput key, and those not filled in below keep
    // it.
    static BYTE t[SDL_NUM_SCANCODES] = {};
    // SDL numbers the letters alphabetically while DirectInput follows the keyboard's rows, so the
    // codes are listed from A to Z and picked by offset.
    static const BYTE letters[26] = {DIK_A, DIK_B, DIK_C, DIK_D, DIK_E, DIK_F, DIK_G, DIK_H, DIK_I,
                                     DIK_J, DIK_K, DIK_L, DIK_M, DIK_N, DIK_O, DIK_P, DIK_Q, DIK_R,
                                     DIK_S, DIK_T, DIK_U, DIK_V, DIK_W, DIK_X, DIK_Y, DIK_Z};
    for (int i = 0; i < 26; ++i) t[SDL_SCANCODE_A + i] = letters[i];
    // Both sides number 1 to 9 in a row and put 0 after 9, so one offset serves both.
    for (int i = 0; i < 9; ++i) t[SDL_SCANCODE_1 + i] = static_cast<BYTE>(DIK_1 + i);
    t[SDL_SCANCODE_0] = DIK_0;
    // Stops at F10, since DirectInput's F11 does not follow on from it; F11 to F15 are in the list
    // below.
    for (int i = 0; i < 10; ++i) t[SDL_SCANCODE_F1 + i] = static_cast<BYTE>(DIK_F1 + i);
    // Several scan codes may lead to one key code: both backslash positions give DIK_BACKSLASH,
    // and three Japanese keys give DIK_KANA. The table therefore cannot be turned round to find a
    // single scan code for a key.
    const std::pair<int, BYTE> rest[] = {
        {SDL_SCANCODE_F11, DIK_F11},
        {SDL_SCANCODE_F12, DIK_F12},
        {SDL_SCANCODE_F13, DIK_F13},
        {SDL_SCANCODE_F14, DIK_F14},
        {SDL_SCANCODE_F15, DIK_F15},
        {SDL_SCANCODE_RETURN, DIK_RETURN},
        {SDL_SCANCODE_ESCAPE, DIK_ESCAPE},
        {SDL_SCANCODE_BACKSPACE, DIK_BACK},
        {SDL_SCANCODE_TAB, DIK_TAB},
        {SDL_SCANCODE_SPACE, DIK_SPACE},
        {SDL_SCANCODE_MINUS, DIK_MINUS},
        {SDL_SCANCODE_EQUALS, DIK_EQUALS},
        {SDL_SCANCODE_LEFTBRACKET, DIK_LBRACKET},
        {SDL_SCANCODE_RIGHTBRACKET, DIK_RBRACKET},
        {SDL_SCANCODE_BACKSLASH, DIK_BACKSLASH},
        {SDL_SCANCODE_NONUSHASH, DIK_BACKSLASH},
        {SDL_SCANCODE_SEMICOLON, DIK_SEMICOLON},
        {SDL_SCANCODE_APOSTROPHE, DIK_APOSTROPHE},
        {SDL_SCANCODE_GRAVE, DIK_GRAVE},
        {SDL_SCANCODE_COMMA, DIK_COMMA},
        {SDL_SCANCODE_PERIOD, DIK_PERIOD},
        {SDL_SCANCODE_SLASH, DIK_SLASH},
        {SDL_SCANCODE_CAPSLOCK, DIK_CAPITAL},
        {SDL_SCANCODE_PRINTSCREEN, DIK_SYSRQ},
        {SDL_SCANCODE_SCROLLLOCK, DIK_SCROLL},
        {SDL_SCANCODE_PAUSE, DIK_PAUSE},
        {SDL_SCANCODE_INSERT, DIK_INSERT},
        {SDL_SCANCODE_HOME, DIK_HOME},
        {SDL_SCANCODE_PAGEUP, DIK_PRIOR},
        {SDL_SCANCODE_DELETE, DIK_DELETE},
        {SDL_SCANCODE_END, DIK_END},
        {SDL_SCANCODE_PAGEDOWN, DIK_NEXT},
        {SDL_SCANCODE_RIGHT, DIK_RIGHT},
        {SDL_SCANCODE_LEFT, DIK_LEFT},
        {SDL_SCANCODE_DOWN, DIK_DOWN},
        {SDL_SCANCODE_UP, DIK_UP},
        {SDL_SCANCODE_NUMLOCKCLEAR, DIK_NUMLOCK},
        {SDL_SCANCODE_KP_DIVIDE, DIK_DIVIDE},
        {SDL_SCANCODE_KP_MULTIPLY, DIK_MULTIPLY},
        {SDL_SCANCODE_KP_MINUS, DIK_SUBTRACT},
        {SDL_SCANCODE_KP_PLUS, DIK_ADD},
        {SDL_SCANCODE_KP_ENTER, DIK_NUMPADENTER},
        {SDL_SCANCODE_KP_1, DIK_NUMPAD1},
        {SDL_SCANCODE_KP_2, DIK_NUMPAD2},
        {SDL_SCANCODE_KP_3, DIK_NUMPAD3},
        {SDL_SCANCODE_KP_4, DIK_NUMPAD4},
        {SDL_SCANCODE_KP_5, DIK_NUMPAD5},
        {SDL_SCANCODE_KP_6, DIK_NUMPAD6},
        {SDL_SCANCODE_KP_7, DIK_NUMPAD7},
        {SDL_SCANCODE_KP_8, DIK_NUMPAD8},
        {SDL_SCANCODE_KP_9, DIK_NUMPAD9},
        {SDL_SCANCODE_KP_0, DIK_NUMPAD0},
        {SDL_SCANCODE_KP_PERIOD, DIK_DECIMAL},
        {SDL_SCANCODE_KP_EQUALS, DIK_NUMPADEQUALS},
        {SDL_SCANCODE_KP_COMMA, DIK_NUMPADCOMMA},
        {SDL_SCANCODE_NONUSBACKSLASH, DIK_OEM_102},
        {SDL_SCANCODE_APPLICATION, DIK_APPS},
        {SDL_SCANCODE_POWER, DIK_POWER},
        {SDL_SCANCODE_SLEEP, DIK_SLEEP},
        {SDL_SCANCODE_STOP, DIK_STOP},
        {SDL_SCANCODE_MUTE, DIK_MUTE},
        {SDL_SCANCODE_VOLUMEUP, DIK_VOLUMEUP},
        {SDL_SCANCODE_VOLUMEDOWN, DIK_VOLUMEDOWN},
        {SDL_SCANCODE_AUDIONEXT, DIK_NEXTTRACK},
        {SDL_SCANCODE_AUDIOPREV, DIK_PREVTRACK},
        {SDL_SCANCODE_AUDIOSTOP, DIK_MEDIASTOP},
        {SDL_SCANCODE_AUDIOPLAY, DIK_PLAYPAUSE},
        {SDL_SCANCODE_MAIL, DIK_MAIL},
        {SDL_SCANCODE_CALCULATOR, DIK_CALCULATOR},
        {SDL_SCANCODE_AC_SEARCH, DIK_WEBSEARCH},
        {SDL_SCANCODE_AC_HOME, DIK_WEBHOME},
        {SDL_SCANCODE_AC_BACK, DIK_WEBBACK},
        {SDL_SCANCODE_AC_FORWARD, DIK_WEBFORWARD},
        {SDL_SCANCODE_AC_STOP, DIK_WEBSTOP},
        {SDL_SCANCODE_AC_REFRESH, DIK_WEBREFRESH},
        {SDL_SCANCODE_AC_BOOKMARKS, DIK_WEBFAVORITES},
        // The Japanese keyboard's own keys.
        {SDL_SCANCODE_INTERNATIONAL1, DIK_ABNT_C1},   // ろ (\ _)
        {SDL_SCANCODE_INTERNATIONAL2, DIK_KANA},      // カタカナ/ひらがな
        {SDL_SCANCODE_INTERNATIONAL3, DIK_YEN},       // ¥ |
        {SDL_SCANCODE_INTERNATIONAL4, DIK_CONVERT},   // 変換
        {SDL_SCANCODE_INTERNATIONAL5, DIK_NOCONVERT}, // 無変換
        {SDL_SCANCODE_LANG3, DIK_KANA},               // カタカナ
        {SDL_SCANCODE_LANG4, DIK_KANA},               // ひらがな
        {SDL_SCANCODE_LANG5, DIK_KANJI},              // 半角/全角 where reported apart from `
        {SDL_SCANCODE_LCTRL, DIK_LCONTROL},
        {SDL_SCANCODE_RCTRL, DIK_RCONTROL},
        {SDL_SCANCODE_LSHIFT, DIK_LSHIFT},
        {SDL_SCANCODE_RSHIFT, DIK_RSHIFT},
        {SDL_SCANCODE_LALT, DIK_LMENU},
        {SDL_SCANCODE_RALT, DIK_RMENU},
        {SDL_SCANCODE_LGUI, DIK_LWIN},
        {SDL_SCANCODE_RGUI, DIK_RWIN},
    };
    for (const auto& [code, dik] : rest) t[code] = dik;
    return t;
  }();
  return table;
}

// A controller mapping outranks SDL's own type, so a wheel that has one is shown as a gamepad.
// Types without a case of their own, unknown ones included, become plain joysticks.
DWORD type_of(SDL_JoystickType type, bool controller) {
  if (controller) return DI8DEVTYPE_GAMEPAD;
  switch (type) {
    case SDL_JOYSTICK_TYPE_WHEEL: return DI8DEVTYPE_DRIVING;
    case SDL_JOYSTICK_TYPE_FLIGHT_STICK:
    case SDL_JOYSTICK_TYPE_THROTTLE: return DI8DEVTYPE_FLIGHT;
    case SDL_JOYSTICK_TYPE_GAMECONTROLLER: return DI8DEVTYPE_GAMEPAD;
    default: return DI8DEVTYPE_JOYSTICK;
  }
}

// Flips an axis without leaving 16 bits: -(-32768) would be 32768, one too many, so that end is
// pinned to 32767. The other end gives -32767, and 0 stays 0.
SHORT invert(Sint16 v) { return static_cast<SHORT>(v == -32768 ? 32767 : -v); }

// Keeps the open pads by SDL instance id. Only devices() opens pads, so a new pad cannot be read
// until devices() has run since it came. The read methods look pads up and never change the map.
// start() has to succeed before the object is put to use.
class sdl_backend_t final : public backend_t {
 public:
  // Kept out of the constructor so that a failure can be returned; create_sdl_backend() turns it
  // into a null pointer.
  bool start() {
    if (SDL_InitSubSystem(SDL_INIT_JOYSTICK | SDL_INIT_GAMECONTROLLER) != 0) {
      host::log("SDL_InitSubSystem: %s", SDL_GetError());
      return false;
    }
    return true;
  }
  // The pads are closed first because their handles belong to the subsystems that are shut down
  // next.
  ~sdl_backend_t() override {
    for (auto& [id, pad] : pads_) close(pad);
    SDL_QuitSubSystem(SDL_INIT_JOYSTICK | SDL_INIT_GAMECONTROLLER);
  }

  const char* name() const override { return "sdl"; }

  // Clears the array, then only ever sets bytes. Where two scan codes share a key code, the key
  // reads as down while either is held, and an idle twin cannot wipe it out.
  void keyboard(BYTE keys[256]) override {
    std::fill(keys, keys + 256, BYTE{0});
    int count = 0;
    const Uint8* state = SDL_GetKeyboardState(&count);
    const BYTE* table = dik_table();
    // The loop is bounded by SDL's own count and by the table's size, as both arrays are indexed.
    // Codes that map to 0 are skipped, so keys[0] stays clear.
    for (int code = 0; code < count && code < SDL_NUM_SCANCODES; ++code)
      if (state[code] && table[code]) keys[table[code]] = 0x80;
  }

  // Works in two passes: SDL's device indices are searched for new pads, then the map is walked to
  // drop those that went and describe the rest. The result is ordered by instance id, as the map
  // is sorted by it.
  std::vector<device_t> devices() override {
    // Pads that came since the last look are opened, pads that went are closed.
    const int count = SDL_NumJoysticks();
    for (int i = 0; i < count; ++i) {
      // The index i is only a place in SDL's current list and may shift as pads come and go; the
      // instance id stays with the pad while it is attached, so it is the key. SDL gives -1 when
      // the index is no longer valid.
      const SDL_JoystickID id = SDL_JoystickGetDeviceInstanceID(i);
      if (id < 0 || pads_.count(id)) continue;
      pad_t pad;
      // When the controller interface fails to open the pad, controller stays null and the next
      // line opens it as a plain joystick, so it still shows up, without the standard layout.
      if (SDL_IsGameController(i)) pad.controller = SDL_GameControllerOpen(i);
      pad.joystick = pad.controller ? SDL_GameControllerGetJoystick(pad.controller) : SDL_JoystickOpen(i);
      // A pad that failed to open is not stored, so the next call to devices() tries it again.
      if (!pad.joystick) {
        host::log("SDL_JoystickOpen: %s", SDL_GetError());
        if (pad.controller) SDL_GameControllerClose(pad.controller);
        continue;
      }
      pads_.emplace(id, pad);
    }
    std::vector<device_t> out;
    // The iterator moves on in two ways: erase() returns the next entry for a pad that went, and
    // the step at the loop's end serves a pad that stays.
    for (auto it = pads_.begin(); it != pads_.end();) {
      if (!SDL_JoystickGetAttached(it->second.joystick)) {
        // pad_t has no destructor to release its handles, so erasing the entry without closing it
        // would leak them.
        close(it->second);
        it = pads_.erase(it);
        continue;
      }
      SDL_Joystick* j = it->second.joystick;
      device_t d;
      d.id = it->first;
      // SDL may return null for a pad without a name, and a std::string must not be built from
      // null.
      const char* name = SDL_JoystickName(j);
      d.name = name ? name : "";
      const SDL_JoystickGUID guid = SDL_JoystickGetGUID(j);
      std::copy(guid.data, guid.data + 16, d.guid);
      d.controller = it->second.controller != nullptr;
      d.type = type_of(SDL_JoystickGetType(j), d.controller);
      // These counts come from the raw joystick even for a controller, so they match the lists
      // read_joystick() fills and not the XInput shape.
      d.axes = SDL_JoystickNumAxes(j);
      d.buttons = SDL_JoystickNumButtons(j);
      d.hats = SDL_JoystickNumHats(j);
      out.push_back(std::move(d));
      ++it;
    }
    return out;
  }

  // Returns false for an unknown id or a pad that was pulled out, and leaves out as it was. The
  // entry of a pulled pad remains until devices() next runs.
  bool read_joystick(int id, joystick_reading_t& out) override {
    auto it = pads_.find(id);
    if (it == pads_.end()) return false;
    SDL_Joystick* j = it->second.joystick;
    if (!SDL_JoystickGetAttached(j)) return false;
    // The loops below append, so a reading reused from the last call would grow without this
    // reset.
    out = {};
    for (int i = 0; i < SDL_JoystickNumAxes(j); ++i) out.axes.push_back(SDL_JoystickGetAxis(j, i));
    for (int i = 0; i < SDL_JoystickNumButtons(j); ++i) out.buttons.push_back(SDL_JoystickGetButton(j, i) != 0);
    for (int i = 0; i < SDL_JoystickNumHats(j); ++i) out.hats.push_back(SDL_JoystickGetHat(j, i));
    return true;
  }

  // Fails as read_joystick() does, and also for a pad that was opened as a plain joystick.
  bool read_controller(int id, XINPUT_GAMEPAD& out) override {
    auto it = pads_.find(id);
    if (it == pads_.end() || !it->second.controller) return false;
    SDL_GameController* c = it->second.controller;
    if (!SDL_GameControllerGetAttached(c)) return false;
    // Pairs SDL's buttons with XInput's bits by name, since the two number them differently.
    static const std::pair<SDL_GameControllerButton, WORD> buttons[] = {
        {SDL_CONTROLLER_BUTTON_DPAD_UP, XINPUT_GAMEPAD_DPAD_UP},
        {SDL_CONTROLLER_BUTTON_DPAD_DOWN, XINPUT_GAMEPAD_DPAD_DOWN},
        {SDL_CONTROLLER_BUTTON_DPAD_LEFT, XINPUT_GAMEPAD_DPAD_LEFT},
        {SDL_CONTROLLER_BUTTON_DPAD_RIGHT, XINPUT_GAMEPAD_DPAD_RIGHT},
        {SDL_CONTROLLER_BUTTON_START, XINPUT_GAMEPAD_START},
        {SDL_CONTROLLER_BUTTON_BACK, XINPUT_GAMEPAD_BACK},
        {SDL_CONTROLLER_BUTTON_LEFTSTICK, XINPUT_GAMEPAD_LEFT_THUMB},
        {SDL_CONTROLLER_BUTTON_RIGHTSTICK, XINPUT_GAMEPAD_RIGHT_THUMB},
        {SDL_CONTROLLER_BUTTON_LEFTSHOULDER, XINPUT_GAMEPAD_LEFT_SHOULDER},
        {SDL_CONTROLLER_BUTTON_RIGHTSHOULDER, XINPUT_GAMEPAD_RIGHT_SHOULDER},
        {SDL_CONTROLLER_BUTTON_A, XINPUT_GAMEPAD_A},
        {SDL_CONTROLLER_BUTTON_B, XINPUT_GAMEPAD_B},
        {SDL_CONTROLLER_BUTTON_X, XINPUT_GAMEPAD_X},
        {SDL_CONTROLLER_BUTTON_Y, XINPUT_GAMEPAD_Y},
    };
    out = {};
    for (const auto& [button, bit] : buttons)
      if (SDL_GameControllerGetButton(c, button)) out.wButtons = static_cast<WORD>(out.wButtons | bit);
    // Triggers run 0..32767 in SDL and 0..255 in XInput; SDL's stick Y grows
    // downwards, XInput's upwards.
    out.bLeftTrigger = static_cast<BYTE>(
        std::max<int>(0, SDL_GameControllerGetAxis(c, SDL_CONTROLLER_AXIS_TRIGGERLEFT)) * 255 / 32767);
    out.bRightTrigger = static_cast<BYTE>(
        std::max<int>(0, SDL_GameControllerGetAxis(c, SDL_CONTROLLER_AXIS_TRIGGERRIGHT)) * 255 / 32767);
    out.sThumbLX = SDL_GameControllerGetAxis(c, SDL_CONTROLLER_AXIS_LEFTX);
    // A stick pushed fully up reads -32768 in SDL and becomes 32767 here.
    out.sThumbLY = invert(SDL_GameControllerGetAxis(c, SDL_CONTROLLER_AXIS_LEFTY));
    out.sThumbRX = SDL_GameControllerGetAxis(c, SDL_CONTROLLER_AXIS_RIGHTX);
    out.sThumbRY = invert(SDL_GameControllerGetAxis(c, SDL_CONTROLLER_AXIS_RIGHTY));
    return true;
  }

 private:
  // With controller set, joystick is borrowed from it and must not be closed by itself; without
  // it, joystick is the pad's own handle.
  struct pad_t {
    SDL_GameController* controller = nullptr;
    SDL_Joystick* joystick = nullptr;
  };
  // Closes just one of the two handles, as closing a controller also releases its joystick. Both
  // are then reset, so a second call does nothing.
  static void close(pad_t& pad) {
    if (pad.controller)
      SDL_GameControllerClose(pad.controller);
    else if (pad.joystick)
      SDL_JoystickClose(pad.joystick);
    pad = {};
  }

  // Owns the open handles; copies of a pad_t are plain pointers and release nothing.
  std::map<SDL_JoystickID, pad_t> pads_;
};

}  // namespace

// Gives 0 for a number outside the table as well as for a key without a code, so callers cannot
// tell the two apart. It needs no running back end, as the table is static.
BYTE dik_from_sdl_scancode(int scancode) {
  if (scancode < 0 || scancode >= SDL_NUM_SCANCODES) return 0;
  return dik_table()[scancode];
}

// Returns null when SDL's pad subsystems do not start, which the caller has to check before using
// the result.
std::unique_ptr<backend_t> create_sdl_backend() {
  auto backend = std::make_unique<sdl_backend_t>();
  if (!backend->start()) return nullptr;
  return backend;
}

}  // namespace host::input
