// The program-wide key configuration: which keyboard key and which pad button
// trigger each player action, the tests the battle input runs on them every
// frame, and the file in the user's save folder that keeps them.
//
// Actions are integer ids: 1 to 13 (id 5 carried by two bindings, the first
// tested as held and the second polled for a tap), 50 to 57 (keyboard-only
// direction keys) and 100 to 109 (numbered keys). Devices: 1 keyboard, 2 pad,
// -1 both where an operation allows it.
//
// A binding of group A (ids 1 to 4, the first id 5) that shares its key with a
// binding of group B (the second id 5, ids 6 to 13, 100 to 109) overlaps: such
// a key fires on release instead of press, and not at all when something used
// it while it was held. The two bindings share one overlap object per key.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "base/basic_string.h"

namespace ostrel::data::KEYCFG {

inline constexpr std::int32_t keyboard = 1;
inline constexpr std::int32_t pad = 2;
inline constexpr std::int32_t both_devices = -1;

// Right-hand modifier codes become their left-hand twins (right Shift, Ctrl,
// Alt, Windows); every other code is returned unchanged.
std::int32_t normalize_key(std::int32_t code);

// The key went down at this poll: down now, up at the poll before. Only codes
// 0 to 127 are asked; any other code answers false.
bool key_pressed_now(std::int32_t code);

// The keyboard codes that can never be bound (Escape, Caps Lock, Alt,
// Windows, Apps, Kanji, Pause, SysRq, power, F1 to F15, media and web keys),
// sorted ascending.
std::span<const std::uint8_t> reserved_keys();

// Basic key tests on the program's input state (this and the previous poll).
// A keyboard code is also matched by its left/right twin; a pad code is the
// button index plus 1. Code 0, and pad codes outside 1 to 128, never match.
bool key_down(std::int32_t device, std::int32_t code);
bool key_released(std::int32_t code);

// (keyboard enabled, pad enabled).
struct enables_t {
  std::uint8_t keyboard = 0;
  std::uint8_t pad = 0;
};

// The enables the battle input makes from one flag: the pad counts only while
// the mouse buttons leave it alone.
enables_t enables_from(bool flag);

struct overlapable_t {
  // The shared state of one key that two bindings of different groups use.
  struct overlap_t {
    static constexpr std::uint16_t idle = 0;
    static constexpr std::uint16_t armed = 1;
    static constexpr std::uint16_t consumed = 2;

    std::int16_t code = 0;  // keyboard code, or pad button plus 1
    std::uint16_t state = idle;
  };
  using list_t = std::vector<std::shared_ptr<overlap_t>>;

  list_t keyboard_overlaps;
  list_t pad_overlaps;

  list_t& overlaps(std::int32_t device) { return device == pad ? pad_overlaps : keyboard_overlaps; }
  const list_t& overlaps(std::int32_t device) const { return device == pad ? pad_overlaps : keyboard_overlaps; }
};

// (fired, second): the second byte is "via release" for a poll and
// "overlapped" for a per-device edge.
struct fire_t {
  std::uint8_t fired = 0;
  std::uint8_t second = 0;
  friend bool operator==(const fire_t&, const fire_t&) = default;
};

struct binding_t : overlapable_t {
  // Byte 0 the keyboard code, byte 1 the pad button plus 1, bytes 2 and 3 zero.
  std::uint32_t code = 0;

  binding_t() = default;
  binding_t(std::uint8_t keyboard_code, std::uint8_t pad_code) : code(keyboard_code | pad_code << 8) {}

  std::uint8_t keyboard_code() const { return static_cast<std::uint8_t>(code); }
  // Read as signed: bytes above 128 never match a button.
  std::int8_t pad_code() const { return static_cast<std::int8_t>(code >> 8); }
  // The code on a device (the pad byte as signed); 0 for other devices.
  std::int32_t code_on(std::int32_t device) const;

  bool keyboard_held() const;
  bool keyboard_pressed() const;
  bool pad_pressed() const;
  bool pressed(std::int32_t device) const;

  // Once per frame: (fired, via release). A forced poll fires at once.
  fire_t poll(enables_t enables, bool forced);
  // The edge of one device: (fired, overlapped).
  fire_t just_pressed(std::int32_t device, bool enabled) const;
  void rearm(std::int32_t device, bool enabled, bool blocked);
  // Device -1 sets both lists.
  void set_state(std::int32_t device, std::uint16_t state);
  bool pressed_or_consume(enables_t enables);
  bool held_or_consume(enables_t enables, bool forced);
  void consume_held(std::int32_t device, bool keep);
  void mark_held(std::int32_t device, enables_t enables);
  void mark_held_both(enables_t enables);
};

class keycfg_t {
 public:
  // The ids of the twelve middle bindings, in order.
  static constexpr std::array<std::int32_t, 12> middle_ids{3, 4, 5, 5, 6, 7, 8, 9, 10, 11, 12, 13};
  static constexpr std::int32_t numbered_first = 100;
  static constexpr std::int32_t direction_first = 50;

  // The defaults, with their overlaps built.
  keycfg_t();
  keycfg_t(keycfg_t&&) noexcept = default;
  keycfg_t& operator=(keycfg_t&&) noexcept = default;
  keycfg_t(const keycfg_t&) = delete;
  keycfg_t& operator=(const keycfg_t&) = delete;

  // The program-wide record, loaded from its file on first use.
  static keycfg_t& instance();

  // Reads the stored file into this record; false (defaults, overlaps built)
  // when there is none or it is damaged. A damaged file is logged.
  bool load();
  // The parse-and-apply step of the load, on the file's bytes: true when they
  // were applied; else the defaults stand and `reason` says why. Either way
  // the record is complete with its overlaps built.
  bool load_bytes(std::span<const std::uint8_t> bytes, std::string& reason);
  // Writes this record crash-safely; false (logged) when it was not written,
  // the previous file then stays as it was.
  bool save() const;
  // Takes every binding and both direction words of the other record.
  void assign(keycfg_t&& other);

  void clear_overlaps();
  void build_overlaps();

  // Appends the ids clashing with `code` on the device for the action, then
  // sorts them, drops duplicates and the action itself.
  void conflicts(std::vector<std::int32_t>& ids, std::int32_t device, std::int32_t action, std::uint16_t code) const;
  // (false, empty) for a reserved code; else (true, the clashing ids, the
  // direction keys among them).
  std::pair<bool, std::vector<std::int32_t>> keyboard_conflicts(std::int32_t action, std::uint16_t code) const;
  // Lets no key held now fire on its release. Returns false.
  bool mark_all_held(bool flag);

  // Rebinding, as the key-configuration menu does it; both id-5 bindings
  // change together and the overlaps are rebuilt. False when the action has
  // no key of that kind.
  bool set_keyboard_key(std::int32_t action, std::int32_t code);
  // index -1 removes the button; index 0 to 127.
  bool set_pad_button(std::int32_t action, std::int32_t index);
  // The keyboard code of the action (the first id-5 binding for id 5).
  bool key_of(std::int32_t action, std::int32_t& code) const;

  // The binding carrying the action id (id 5: the first, or the second when
  // asked); null for the direction ids and unknown ids.
  binding_t* binding(std::int32_t action, bool second = false);
  const binding_t* binding(std::int32_t action, bool second = false) const;
  std::uint8_t direction_key(std::int32_t index) const { return directions_[static_cast<std::size_t>(index & 7)]; }
  // The keyboard codes of ids 50 to 53 (low byte first), and of 54 to 57.
  std::uint32_t direction_word(int which) const;
  void set_direction_word(int which, std::uint32_t word);
  // Takes the direction keys (ids 50 to 57) of the source and nothing else:
  // restoring the defaults keeps the other keys to the menu's own steps.
  void copy_reset_keys(const keycfg_t& source);

  // Names for display, from the battle text table: group 5 by keyboard code,
  // group 6 by pad button; empty when nothing applies.
  basic_string_t key_text(std::int32_t device, std::int32_t action) const;
  static bool binding_text(const binding_t& binding, std::int32_t binding_id, std::int32_t device,
                           std::int32_t action, basic_string_t& out);
  // The second half of the search: the second id-5 binding, 6 to 13, 100 to 109.
  basic_string_t key_text_rest(std::int32_t device, std::int32_t action) const;

  binding_t first;   // id 1
  binding_t second;  // id 2
  std::array<binding_t, 12> middle;
  std::array<binding_t, 10> numbered;

 private:
  struct empty_tag {};
  explicit keycfg_t(empty_tag) {}
  void apply_defaults();
  // Calls f(binding, id) for every binding in record order.
  template <class F>
  void for_each(F&& f);

  std::array<std::uint8_t, 8> directions_{};
};

}  // namespace ostrel::data::KEYCFG
