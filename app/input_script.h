// Scripted input for headless runs (--input FILE): key and pad-button events
// replayed at given frames of the message loop, so a test plays the same
// turns every time. One event per line:
//
//   FRAME down|up KEY
//
// FRAME counts the loop's frames from 1; the event is in place when that
// frame polls the devices. A key reaches the window as a key message too,
// as a real keyboard's does. A line
//
//   FRAME shot NAME
//
// keeps the picture of that frame as NAME.png beside the input file (NAME
// of letters, digits, "_" and "-"); the frame draws its pixels even in a
// run whose frames nobody sees. During the replay the clock steps 1/30 s a frame. KEY is a key as the key configuration names it
// ("Enter", "Space", "Ctrl", "Shift", "Tab", "Esc", "Up", "Down", "Left",
// "Right"), a letter, a digit, F1 to F12, or a pad button "Button N" (1 to
// 32). "#" starts a comment; blank lines are skipped. A line that does not
// read is logged with its number and skipped.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

struct input_event_t {
  long frame = 0;
  bool down = false;
  bool pad = false;   // a pad button instead of a key
  int code = 0;       // the DirectInput key code, or the pad button's index from 0
  friend bool operator==(const input_event_t&, const input_event_t&) = default;
};

struct input_shot_t {
  long frame = 0;
  std::string name;
  friend bool operator==(const input_shot_t&, const input_shot_t&) = default;
};

struct input_script_t {
  std::vector<input_event_t> events;  // by frame, lines of one frame in file order
  std::vector<input_shot_t> shots;    // by frame
  std::string shot_folder;            // the input file's folder
  std::vector<std::string> errors;    // "line N: why", one per skipped line
  bool uses_pad() const;
};

// The number of pad buttons a script may name.
inline constexpr int kScriptedPadButtons = 32;

// Reads the text of an input file.
input_script_t ParseInputScript(std::string_view text);
// The DirectInput code of a key name; 0 for a name the scripts do not know.
int ScriptedKeyCode(std::string_view name);
// The event's key as a script names it ("Right", "Button 3").
std::string ScriptedKeyName(const input_event_t& event);

// Replays a script into the headless input devices.
class InputReplay {
 public:
  explicit InputReplay(input_script_t script) : m_Script(std::move(script)) {}
  // Plugs in a scripted pad when the script presses pad buttons; before the
  // input object opens its pad.
  void PlugPad();
  // Logs whether the events put in place for the frame before reached the
  // frame's input record, then puts every event of this frame (and any
  // skipped before it) in place.
  void BeforeFrame(long frame);
  // Logs whether the last frame's events reached the input record, and keeps
  // the picture of a shot of the last frame.
  void AfterRun() {
    ConfirmArrivals();
    KeepShots(m_LastFrame + 1);
  }
  // From now on the program's clock counts the replayed frames, 1/30 s each
  // (it starts again from 0), so the game's timed waits and motions take the
  // same frames on any machine and the scripted presses meet them.
  void UseFrameClock();
  std::size_t Replayed() const { return m_Next; }
  const input_script_t& Script() const { return m_Script; }

 private:
  void ConfirmArrivals();
  // Saves the pictures of the shots of frames before `frame`.
  void KeepShots(long frame);

  input_script_t m_Script;
  std::size_t m_Next = 0;
  std::size_t m_Unconfirmed = 0;  // the first event put in place but not yet looked for
  int m_Pad = 0;
  std::size_t m_NextShot = 0;
  long m_LastFrame = 0;
  bool m_UnseenBeforeShot = false;
  bool m_ShotDrawn = false;  // the frame before drew its pixels for a shot
};

// Reads FILE and logs what did not read; false (logged) when the file cannot
// be read at all.
bool LoadInputScript(const std::string& path, input_script_t& script);
