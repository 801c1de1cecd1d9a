/*
 * Turns a text of timed key, button and picture lines into two lists sorted by frame, then plays
 * them into the headless devices. Parsing collects a reason for each bad line instead of stopping.
 * InputReplay walks the sorted lists with indexes that only move forward: one for events put in
 * place, one for events checked against the input record, one for pictures. BeforeFrame has to run
 * once ahead of each frame with rising numbers, because it first settles the frame that just ran
 * and only then prepares the next. The replay clock reads the frame number BeforeFrame stores.
 */
#include "app/input_script.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cctype>
#include <fstream>
#include <iterator>
#include <sstream>
#include <utility>

#include "app/screenshot.h"
#include "base/clock.h"
#include "base/log_print.h"
#include "core/frame_input.h"
#include "host/fs/fs.h"
#include "host/gpu/gpu.h"
#include "host/input/headless/headless_input.h"
#include "host/input/input_types.h"
#include "host/win/headless/headless_win.h"
#include "host/win/win_backend.h"
#include "host/win/win_types.h"

namespace {

struct key_name_t {
  const char* name;
  BYTE code;
};

// The names the key configuration shows for its default keys, then the keys
// a player might rebind an action to.
constexpr std::array kKeyNames{
    key_name_t{"Esc", DIK_ESCAPE}, key_name_t{"Tab", DIK_TAB},       key_name_t{"Enter", DIK_RETURN},
    key_name_t{"Ctrl", DIK_LCONTROL}, key_name_t{"Shift", DIK_LSHIFT}, key_name_t{"Space", DIK_SPACE},
    key_name_t{"Up", DIK_UP},      key_name_t{"Left", DIK_LEFT},     key_name_t{"Right", DIK_RIGHT},
    key_name_t{"Down", DIK_DOWN},  key_name_t{"Backspace", DIK_BACK}, key_name_t{"Home", DIK_HOME},
    key_name_t{"End", DIK_END},    key_name_t{"PageUp", DIK_PRIOR},  key_name_t{"PageDown", DIK_NEXT},
    key_name_t{"Insert", DIK_INSERT}, key_name_t{"Delete", DIK_DELETE},
};

// Letters and digits by the keyboard's rows; F1 to F12 by their codes.
constexpr std::string_view kLetters = "QWERTYUIOPASDFGHJKLZXCVBNM";
// Entry i is the code of kLetters[i]; both must keep the same order, since look-ups in either
// direction share the index.
constexpr std::array<BYTE, 26> kLetterCodes{DIK_Q, DIK_W, DIK_E, DIK_R, DIK_T, DIK_Y, DIK_U, DIK_I, DIK_O,
                                            DIK_P, DIK_A, DIK_S, DIK_D, DIK_F, DIK_G, DIK_H, DIK_J, DIK_K,
                                            DIK_L, DIK_Z, DIK_X, DIK_C, DIK_V, DIK_B, DIK_N, DIK_M};
// The codes of F11 and F12 do not follow on from F10, so a table replaces arithmetic on DIK_F1.
constexpr std::array<BYTE, 12> kFunctionCodes{DIK_F1, DIK_F2, DIK_F3, DIK_F4,  DIK_F5,  DIK_F6,
                                              DIK_F7, DIK_F8, DIK_F9, DIK_F10, DIK_F11, DIK_F12};

// The virtual key of a key the scripts name: a keyboard's key reaches the
// window as a key message too; 0 for none.
int VirtualKey(int dik) {
  switch (dik) {
    case DIK_ESCAPE: return VK_ESCAPE;
    case DIK_TAB: return VK_TAB;
    case DIK_RETURN: return VK_RETURN;
    case DIK_LCONTROL: return VK_CONTROL;
    case DIK_LSHIFT: return VK_SHIFT;
    case DIK_SPACE: return VK_SPACE;
    case DIK_UP: return VK_UP;
    case DIK_LEFT: return VK_LEFT;
    case DIK_RIGHT: return VK_RIGHT;
    case DIK_DOWN: return VK_DOWN;
    case DIK_BACK: return VK_BACK;
    case DIK_HOME: return VK_HOME;
    case DIK_END: return VK_END;
    case DIK_PRIOR: return VK_PRIOR;
    case DIK_NEXT: return VK_NEXT;
    case DIK_INSERT: return VK_INSERT;
    case DIK_DELETE: return VK_DELETE;
    case DIK_0: return '0';
    default: break;
  }
  // DIK_1 to DIK_9 are consecutive, as are '1' to '9'. DIK_0 comes after DIK_9, which is why the
  // switch handles it apart.
  if (dik >= DIK_1 && dik <= DIK_9) return '1' + (dik - DIK_1);
  for (std::size_t i = 0; i < kLetterCodes.size(); ++i)
    if (kLetterCodes[i] == dik) return kLetters[i];
  for (std::size_t i = 0; i < kFunctionCodes.size(); ++i)
    if (kFunctionCodes[i] == dik) return VK_F1 + static_cast<int>(i);
  return 0;
}

// Compares without regard to case. The casts to unsigned char are needed because tolower is
// undefined for negative values other than EOF.
bool same_letters(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
         });
}

// A whole number of digits only, from 1 to `most`; 0 otherwise.
long read_count(std::string_view text, long most) {
  // Nine digits at most keep the sum below 1,000,000,000, which fits a 32-bit long. Signs and
  // blanks are refused, and "0" gives 0 and so reads as a failure too.
  if (text.empty() || text.size() > 9 || text.find_first_not_of("0123456789") != std::string_view::npos) return 0;
  long value = 0;
  for (char c : text) value = value * 10 + (c - '0');
  return value <= most ? value : 0;
}

// Fills the event and returns an empty string, or returns the reason the line is refused; the
// event may then be half filled and must be dropped. For example, "12 down Button 3" gives frame
// 12, down, pad, code 2.
std::string read_line(std::string_view line, input_event_t& event) {
  std::istringstream words{std::string(line)};
  std::vector<std::string> w{std::istream_iterator<std::string>(words), std::istream_iterator<std::string>()};
  if (w.size() < 3) return "expected FRAME down|up KEY";
  event.frame = read_count(w[0], 1'000'000'000);
  if (event.frame == 0) return "the frame \"" + w[0] + "\" is not a whole number from 1";
  if (w[1] != "down" && w[1] != "up") return "\"" + w[1] + "\" is neither down nor up";
  event.down = w[1] == "down";
  std::string key = w[2];
  // Words after the third are joined with single blanks, so an unknown name of several words is
  // reported in full.
  for (std::size_t i = 3; i < w.size(); ++i) key += " " + w[i];
  if (w.size() == 4 && same_letters(w[2], "Button")) {
    const long button = read_count(w[3], kScriptedPadButtons);
    if (button == 0) return "no pad button \"" + w[3] + "\" (1 to " + std::to_string(kScriptedPadButtons) + ")";
    event.pad = true;
    // Scripts count buttons from 1, the device from 0.
    event.code = static_cast<int>(button - 1);
    return {};
  }
  event.code = ScriptedKeyCode(key);
  if (event.code == 0) return "unknown key \"" + key + "\"";
  return {};
}

// "FRAME shot NAME": a shot's line, or a reason it does not read.
std::string read_shot(std::string_view line, input_shot_t& shot) {
  std::istringstream words{std::string(line)};
  std::vector<std::string> w{std::istream_iterator<std::string>(words), std::istream_iterator<std::string>()};
  if (w.size() != 3) return "expected FRAME shot NAME";
  shot.frame = read_count(w[0], 1'000'000'000);
  if (shot.frame == 0) return "the frame \"" + w[0] + "\" is not a whole number from 1";
  // The name becomes part of a file path; without dots or slashes it cannot lead out of the
  // script's folder.
  const bool plain = !w[2].empty() && w[2].size() <= 64 && std::all_of(w[2].begin(), w[2].end(), [](char c) {
    return std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '-';
  });
  if (!plain) return "the shot's name \"" + w[2] + "\" is not letters, digits, _ and -";
  shot.name = w[2];
  return {};
}

// Looks at the second word only, so a shot line with a bad frame or name still gets read_shot's
// message rather than one about keys.
bool is_shot_line(std::string_view line) {
  std::istringstream words{std::string(line)};
  std::string frame, kind;
  return (words >> frame >> kind) && kind == "shot";
}

}  // namespace

// Tries the named keys first, then single characters, then function keys. A lone "F" is therefore
// the letter, while "F5" gets past the one-character test and gives kFunctionCodes[4].
int ScriptedKeyCode(std::string_view name) {
  for (const key_name_t& k : kKeyNames)
    if (same_letters(name, k.name)) return k.code;
  if (name.size() == 1) {
    const char c = static_cast<char>(std::toupper(static_cast<unsigned char>(name[0])));
    if (const std::size_t at = kLetters.find(c); at != std::string_view::npos) return kLetterCodes[at];
    if (c >= '1' && c <= '9') return DIK_1 + (c - '1');
    if (c == '0') return DIK_0;
  }
  if (name.size() >= 2 && (name[0] == 'F' || name[0] == 'f')) {
    const long n = read_count(name.substr(1), 12);
    if (n > 0) return kFunctionCodes[static_cast<std::size_t>(n - 1)];
  }
  return 0;
}

std::string ScriptedKeyName(const input_event_t& event) {
  if (event.pad) return "Button " + std::to_string(event.code + 1);
  for (const key_name_t& k : kKeyNames)
    if (k.code == event.code) return k.name;
  for (std::size_t i = 0; i < kLetterCodes.size(); ++i)
    if (kLetterCodes[i] == event.code) return std::string(1, kLetters[i]);
  // The remainder maps the last key of the row to its label: DIK_1 gives 1, DIK_9 gives 9, and
  // DIK_0 gives 10 % 10 = 0.
  if (event.code >= DIK_1 && event.code <= DIK_0) return std::to_string((event.code - DIK_1 + 1) % 10);
  for (std::size_t i = 0; i < kFunctionCodes.size(); ++i)
    if (kFunctionCodes[i] == event.code) return std::string("F").append(std::to_string(i + 1));
  return "key " + std::to_string(event.code);
}

bool input_script_t::uses_pad() const {
  return std::any_of(events.begin(), events.end(), [](const input_event_t& e) { return e.pad; });
}

input_script_t ParseInputScript(std::string_view text) {
  input_script_t script;
  std::size_t number = 0;
  while (!text.empty()) {
    const std::size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    text = end == std::string_view::npos ? std::string_view{} : text.substr(end + 1);
    // Blank and comment lines count too, so the number in an error matches the line in the file.
    ++number;
    // Without a "#", find gives npos and substr keeps the whole line.
    line = line.substr(0, line.find('#'));
    if (line.find_first_not_of(" \t\r") == std::string_view::npos) continue;
    if (is_shot_line(line)) {
      input_shot_t shot;
      if (std::string why = read_shot(line, shot); !why.empty())
        script.errors.push_back("line " + std::to_string(number) + ": " + why);
      else
        script.shots.push_back(std::move(shot));
      continue;
    }
    input_event_t event;
    if (std::string why = read_line(line, event); !why.empty()) {
      script.errors.push_back("line " + std::to_string(number) + ": " + why);
      continue;
    }
    script.events.push_back(event);
  }
  // The sort must be stable: a press and a release of one key at the same frame have to stay in
  // file order, or the key would end in the wrong state. BeforeFrame relies on rising frames to
  // stop at the first later event.
  std::stable_sort(script.events.begin(), script.events.end(),
                   [](const input_event_t& a, const input_event_t& b) { return a.frame < b.frame; });
  std::stable_sort(script.shots.begin(), script.shots.end(),
                   [](const input_shot_t& a, const input_shot_t& b) { return a.frame < b.frame; });
  return script;
}

bool LoadInputScript(const std::string& path, input_script_t& script) {
  // A folder opens as a stream on this system and reads as nothing; an
  // empty file is a script of no events.
  std::string text;
  if (host::fs::is_folder(path) || !host::fs::read_file(path, text)) {
    print_log("input: the file \"%s\" could not be read", path.c_str());
    return false;
  }
  // Bad lines do not make the load fail; the script keeps the good ones and the result is still
  // true.
  script = ParseInputScript(text);
  script.shot_folder = host::fs::parent_path(path);
  for (const std::string& error : script.errors)
    print_log("input: \"%s\" %s (skipped)", path.c_str(), error.c_str());
  print_log("input: %zu events from \"%s\"", script.events.size(), path.c_str());
  return true;
}

void InputReplay::PlugPad() {
  // A handle of 0 means no pad, so a second call after a successful one changes nothing.
  if (m_Pad != 0 || !m_Script.uses_pad()) return;
  host::input::headless::pad_description_t pad;
  pad.name = "Scripted Pad";
  pad.controller = false;  // read as a plain pad, button by button
  pad.buttons = kScriptedPadButtons;
  m_Pad = host::input::headless::plug_pad(pad);
  if (m_Pad == 0) print_log("input: no scripted pad (the input is not headless)");
}

// The input record holds the polls of the frame that just ran: each event
// put in place before it shows there as the control's state (an event undone
// at the same frame shows the later state).
void InputReplay::ConfirmArrivals() {
  const ostrel::input_info::frame_input_t& input = ostrel::input_info::frame_input();
  // The range from m_Unconfirmed to m_Next holds the events put in place since the last check;
  // each is logged once.
  for (; m_Unconfirmed < m_Next; ++m_Unconfirmed) {
    const input_event_t& e = m_Script.events[m_Unconfirmed];
    const bool down = e.pad ? input.pad_down(e.code) : input.key_down(e.code);
    print_log("input: frame %ld %s %s %s", e.frame, e.down ? "down" : "up", ScriptedKeyName(e).c_str(),
              down == e.down ? "arrived" : "did not arrive");
  }
}

namespace {

// The division drops a third of a nanosecond: a frame is 33,333,333 ns, and frame 30 stands at
// 999,999,990 ns.
constexpr std::int64_t kReplayFrameNs = 1'000'000'000 / 30;
std::atomic<long> g_ReplayFrame{0};

bool ReplayFrameClock(std::int64_t& ns) {
  // Relaxed order is enough because the frame number alone is shared; no other data depends on
  // seeing it.
  ns = g_ReplayFrame.load(std::memory_order_relaxed) * kReplayFrameNs;
  return true;
}

}  // namespace

void InputReplay::UseFrameClock() {
  // The counter is reset before the source is switched, so the first reading through the new clock
  // is not a frame left from an earlier replay.
  g_ReplayFrame.store(0);
  SetClockSource(&ReplayFrameClock);
}

// Deals with shots whose frame has passed. With a shot at 10, BeforeFrame(11) arrives here while
// m_LastFrame is still 10, so the picture of frame 10 is saved.
void InputReplay::KeepShots(long frame) {
  const std::vector<input_shot_t>& shots = m_Script.shots;
  for (; m_NextShot < shots.size() && shots[m_NextShot].frame < frame; ++m_NextShot) {
    const input_shot_t& shot = shots[m_NextShot];
    const std::string file =
        (m_Script.shot_folder.empty() ? std::string() : m_Script.shot_folder + "/") + shot.name + ".png";
    // A shot whose frame was jumped over fails this test and is logged as not kept, instead of
    // saving another frame's picture under its name.
    const bool kept = m_ShotDrawn && shot.frame == m_LastFrame && SaveScreenshotTo(file);
    print_log("input: frame %ld: shot \"%s\" %s", shot.frame, shot.name.c_str(), kept ? "kept" : "not kept");
  }
  // The earlier drawing mode comes back only after the saving above.
  if (m_ShotDrawn) host::gpu::set_pixels_unseen(m_UnseenBeforeShot);
  m_ShotDrawn = false;
}

void InputReplay::BeforeFrame(long frame) {
  // The clock moves first, so anything that reads the time from here on sees the new frame.
  g_ReplayFrame.store(frame, std::memory_order_relaxed);
  ConfirmArrivals();
  // This must come before m_LastFrame changes, since it compares the shots with the frame that
  // just ran.
  KeepShots(frame);
  m_LastFrame = frame;
  // A frame with a shot draws its pixels, whatever the run draws otherwise.
  if (m_NextShot < m_Script.shots.size() && m_Script.shots[m_NextShot].frame == frame) {
    // KeepShots has already restored the run's own mode, so with shots on two frames in a row this
    // does not take the first shot's forced setting for it.
    m_UnseenBeforeShot = host::gpu::pixels_unseen();
    host::gpu::set_pixels_unseen(false);
    m_ShotDrawn = true;
  }
  const std::vector<input_event_t>& events = m_Script.events;
  // "<=" also catches up on events of frames that were jumped over; they are put in place now, in
  // order.
  for (; m_Next < events.size() && events[m_Next].frame <= frame; ++m_Next) {
    const input_event_t& e = events[m_Next];
    const bool taken = e.pad ? host::input::headless::set_pad_button(m_Pad, e.code, e.down)
                             : host::input::headless::set_key(static_cast<BYTE>(e.code), e.down);
    if (!taken) print_log("input: frame %ld: the event was not taken (no headless device)", e.frame);
    // As on a real keyboard, the window hears the key too (the scene's
    // links, for one, answer the window's key messages).
    if (const int vk = e.pad ? 0 : VirtualKey(e.code); vk != 0 && taken) {
      // Only keys the headless device took get a window message, so the two ways of hearing a key
      // agree. Pad buttons have none.
      host::win::event_t key;
      key.kind = e.down ? host::win::event_t::key_down : host::win::event_t::key_up;
      key.vk = vk;
      key.scan = e.code;
      host::win::headless::push_event(key);
    }
  }
}
