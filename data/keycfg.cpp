/*
 * Turns the stored key and button of each action into per-frame answers, and loads, edits, names
 * and saves those keys. A binding packs its codes into one word, and the input tests compare them
 * with the current and previous poll. Where two bindings of different groups share a code,
 * build_overlaps links them through one overlap object, so a key used through one of them can
 * cancel the release of the other. That object's state moves only in poll, rearm, set_state and
 * the consume and mark methods. Code that changes a binding's word must afterwards clear and
 * rebuild the overlaps, as the setters and the load do.
 */
#include "data/keycfg.h"

#include <algorithm>
#include <map>
#include <string>

#include "base/log_print.h"
#include "core/frame_input.h"
#include "core/input_info.h"
#include "core/input_state.h"
#include "data/btText.h"
#include "data/key_codes.h"
#include "host/text/text.h"
#include "olib/odlNode.h"
#include "olib/odlWriter.h"
#include "olib/odl_read.h"
#include "platform/files/data_path.h"
#include "platform/files/file_access.h"
#include "platform/files/local_memory.h"

namespace ostrel::data::KEYCFG {

namespace {

// The stored configuration is save slot 910 of the user's save folder.
constexpr int keycfg_path_row = 1;
constexpr int keycfg_slot = 910;

constexpr std::int32_t text_group_keys = 5;
constexpr std::int32_t text_group_buttons = 6;

// Sorted ascending: the conflict check searches it.
constexpr std::array<std::uint8_t, 45> reserved_table = [] {
  // The literal may be in any order, but its length must match the array size: missing entries
  // would be filled with 0, and code 0 would then count as reserved.
  std::array<std::uint8_t, 45> t{0x01, 0x3A, 0x38, 0xB8, 0xDB, 0xDC, 0xDD, 0x94, 0xC5, 0xB7, 0xDE, 0xDF,
                                 0xE3, 0x3B, 0x3C, 0x3D, 0x3E, 0x3F, 0x40, 0x41, 0x42, 0x43, 0x44, 0x57,
                                 0x58, 0x64, 0x65, 0x66, 0x99, 0xA0, 0xA1, 0xA2, 0xA4, 0xAE, 0xB0, 0xB2,
                                 0xE5, 0xE6, 0xE7, 0xE8, 0xE9, 0xEA, 0xEB, 0xEC, 0xED};
  // Sorting happens at compile time, so the opening 0x01, 0x3A, 0x38 ends up as 0x01, 0x38, 0x3A;
  // binary_search gives wrong answers on an unsorted table.
  std::sort(t.begin(), t.end());
  return t;
}();

// Key code 0 is "no key": never down.
bool keycfg_key_now(std::int32_t code) { return code != 0 && input_info::frame_input().key_down(code); }
bool keycfg_key_before(std::int32_t code) { return code != 0 && input_info::frame_input().key_was_down(code); }
bool keycfg_button_now(std::int32_t button) { return input_info::frame_input().pad_down(button); }
bool keycfg_button_released(std::int32_t button) { return input_info::frame_input().pad_released(button); }

bool keycfg_key_went_down(std::int32_t code) { return code != 0 && input_info::frame_input().key_pressed(code); }

// The overlap key went up this frame (the keyboard code, else its twin).
bool keycfg_went_up(std::int32_t device, std::int32_t code) {
  // Either twin going up counts here, even if the other one is still down. The callers therefore
  // test key_down first, which is true while either twin is held.
  if (device == keyboard) {
    if (key_released(code)) return true;
    const int twin = input_info::paired_key(code);
    return twin != 0 && key_released(twin);
  }
  const std::int32_t button = code - 1;
  return keycfg_button_released(button);
}

std::wstring keycfg_path() { return DataPathW(g_PathTableW, keycfg_path_row, keycfg_slot); }

}  // namespace

// Bindings are compared by their plain code, so both Shift keys must be stored as 0x2A for
// overlaps and conflicts to see them as one key. The input tests still accept the right-hand key
// because they also ask for its paired code.
std::int32_t normalize_key(std::int32_t code) {
  switch (code) {
    case 0x36: return 0x2A;
    case 0x9D: return 0x1D;
    case 0xB8: return 0x38;
    case 0xDC: return 0xDB;
    default: return code;
  }
}

bool key_pressed_now(std::int32_t code) {
  // The keyboard state has 256 entries but only the low half are asked here;
  // a negative code would index before it.
  if (code < 0 || code >= 128) return false;
  return input_info::frame_input().key_pressed(code);
}

std::span<const std::uint8_t> reserved_keys() { return reserved_table; }

// The device must be a single one: both_devices answers false here.
bool key_down(std::int32_t device, std::int32_t code) {
  if (code == 0) return false;
  if (device == keyboard) {
    if (keycfg_key_now(code)) return true;
    const int twin = input_info::paired_key(code);
    return twin != 0 && keycfg_key_now(twin);
  }
  if (device == pad) return keycfg_button_now(code - 1);
  return false;
}

// Looks at this exact code only and leaves the twin to the caller. Code 0 gives false because it
// never counts as down before.
bool key_released(std::int32_t code) { return keycfg_key_before(code) && !keycfg_key_now(code); }

// With the flag set and a mouse button held the result is {1, 0}: the keyboard stays live and the
// pad is muted.
enables_t enables_from(bool flag) {
  const bool mouse_idle = input_info::input_state().mouse_button_state() == 0;
  return {static_cast<std::uint8_t>(flag), static_cast<std::uint8_t>(flag && mouse_idle)};
}

// ---------------------------------------------------------------------------
// binding_t

std::int32_t binding_t::code_on(std::int32_t device) const {
  if (device == keyboard) return keyboard_code();
  if (device == pad) return pad_code();
  return 0;
}

bool binding_t::keyboard_held() const { return key_down(keyboard, keyboard_code()); }

// Each twin has its own edge, so pressing right Shift while left Shift is already held still
// counts as a press.
bool binding_t::keyboard_pressed() const {
  const std::int32_t code = keyboard_code();
  if (code == 0) return false;
  if (keycfg_key_went_down(code)) return true;
  const int twin = input_info::paired_key(code);
  return twin != 0 && keycfg_key_went_down(twin);
}

bool binding_t::pad_pressed() const {
  // For an unbound button this is -1, but the zero test in the return stops it from reaching the
  // input state.
  const std::int32_t button = pad_code() - 1;
  return pad_code() != 0 && input_info::frame_input().pad_pressed(button);
}

bool binding_t::pressed(std::int32_t device) const {
  if (device == keyboard) return keyboard_pressed();
  if (device == pad) return pad_pressed();
  return false;
}

// Without an overlap the press edge fires. With one, the key fires only when it was armed by an
// earlier rearm, is fully up now and went up in this frame. The method changes no state, so arming
// and resetting are left to poll.
fire_t binding_t::just_pressed(std::int32_t device, bool enabled) const {
  if (!enabled || (device != keyboard && device != pad)) return {0, 0};
  const list_t& list = overlaps(device);
  if (list.empty()) return {static_cast<std::uint8_t>(pressed(device)), 0};
  // Only the first object counts: every object of one binding shares its key.
  const overlap_t& o = *list.front();
  if (o.state != overlap_t::armed || key_down(device, o.code)) return {0, 1};
  return {static_cast<std::uint8_t>(keycfg_went_up(device, o.code)), 1};
}

// Edges are tested before rearm, and that order matters. For a shared key, the frame of the press
// fires nothing and rearm arms it; on the release frame the armed state is still there to be seen,
// and the result is {1, 1}. If rearm ran first, it would find the key up, set it to idle and lose
// the release.
fire_t binding_t::poll(enables_t enables, bool forced) {
  fire_t result;
  if (forced) {
    result = {1, 0};
  } else {
    const fire_t k = just_pressed(keyboard, enables.keyboard != 0);
    // An overlapped key that did not fire returns {0, 1}; copying it would make a later plain pad
    // press look like a release.
    if (k.fired) result = k;
    if (enables.pad) {
      if (pad_overlaps.empty()) {
        // Only the first byte is set, so a keyboard release found in the same frame keeps its
        // second byte.
        if (pad_pressed()) result.fired = 1;
      } else {
        const overlap_t& o = *pad_overlaps.front();
        if (o.state == overlap_t::armed && !key_down(pad, o.code) && keycfg_went_up(pad, o.code)) result = {1, 1};
      }
    }
  }
  if (result.fired) {
    // The objects are shared, so this also resets what the partner bindings see.
    set_state(both_devices, overlap_t::idle);
  } else {
    rearm(keyboard, enables.keyboard != 0, false);
    rearm(pad, enables.pad != 0, false);
  }
  return result;
}

// Moves idle to armed while the key is held, and anything to idle once the key is up, disabled or
// blocked. A consumed key that is still held matches neither branch and stays consumed, which is
// what keeps its release from firing.
void binding_t::rearm(std::int32_t device, bool enabled, bool blocked) {
  for (const auto& o : overlaps(device)) {
    if (blocked || !enabled || !key_down(device, o->code)) {
      o->state = overlap_t::idle;
    } else if (o->state == overlap_t::idle) {
      o->state = overlap_t::armed;
    }
  }
}

void binding_t::set_state(std::int32_t device, std::uint16_t state) {
  if (device == both_devices || device == keyboard)
    for (const auto& o : keyboard_overlaps) o->state = state;
  if (device == both_devices || device == pad)
    for (const auto& o : pad_overlaps) o->state = state;
}

// On the press frame this returns true and leaves the overlap alone. On the following frames the
// key is held but no longer newly pressed, so it is marked consumed and the partner binding will
// not fire when it is released.
bool binding_t::pressed_or_consume(enables_t enables) {
  if ((enables.keyboard && keyboard_pressed()) || (enables.pad && pad_pressed())) return true;
  consume_held(keyboard, false);
  consume_held(pad, false);
  return false;
}

// The consume step is reached with a key still held only when that key's device is disabled. With
// enables {1, 0} and the pad button down, the answer is false and the pad overlap becomes
// consumed.
bool binding_t::held_or_consume(enables_t enables, bool forced) {
  if (forced || (enables.keyboard && keyboard_held()) || (enables.pad && key_down(pad, pad_code()))) return true;
  consume_held(keyboard, false);
  consume_held(pad, false);
  return false;
}

void binding_t::consume_held(std::int32_t device, bool keep) {
  if (keep) return;
  for (const auto& o : overlaps(device))
    if (o->state != overlap_t::consumed && key_down(device, o->code)) o->state = overlap_t::consumed;
}

// A consumed object is left as it is, even with the key up, until a rearm or set_state returns it
// to idle. Otherwise a held key on an enabled device becomes consumed, and everything else, armed
// objects included, drops to idle.
void binding_t::mark_held(std::int32_t device, enables_t enables) {
  const bool enabled = (device == pad ? enables.pad : enables.keyboard) != 0;
  for (const auto& o : overlaps(device)) {
    if (o->state == overlap_t::consumed) continue;
    o->state = enabled && key_down(device, o->code) ? overlap_t::consumed : overlap_t::idle;
  }
}

void binding_t::mark_held_both(enables_t enables) {
  mark_held(keyboard, enables);
  mark_held(pad, enables);
}

// ---------------------------------------------------------------------------
// keycfg_t

keycfg_t::keycfg_t() {
  // The codes must be in place before the overlaps are built from them, and the lists must be
  // empty because build_overlaps only appends.
  apply_defaults();
  clear_overlaps();
  build_overlaps();
}

void keycfg_t::apply_defaults() {
  // Pad buttons by index; the stored byte is the index plus 1, 0 for none.
  constexpr int no_button = -1;
  struct default_t {
    std::uint8_t key;
    int button;
  };
  // {0x1D, 1} becomes the word 0x021D, and a button of -1 becomes pad byte 0.
  const auto make = [](default_t d) { return binding_t(d.key, static_cast<std::uint8_t>(d.button + 1)); };
  first = make({0x1D, 1});   // Left Ctrl
  second = make({0x1C, 0});  // Enter
  // The rows must stay in the order of middle_ids, which pairs them by index. Rows 3 and 6 share
  // both Space and button 2, so the defaults start with one keyboard overlap and one pad overlap.
  constexpr default_t middle_defaults[12] = {
      {0x39, 2},          // 3 Space
      {0x2A, 4},          // 4 Left Shift
      {0x0F, 3},          // 5 Tab (held)
      {0x0F, 3},          // 5 Tab (tap)
      {0x39, 2},          // 6 Space
      {0xC7, no_button},  // 7 Home
      {0xCF, 5},          // 8 End
      {0xC9, 6},          // 9 Page Up
      {0xD1, no_button},  // 10 Page Down
      {0xD2, no_button},  // 11 Insert
      {0xD3, no_button},  // 12 Delete
      {0x00, no_button},  // 13 none
  };
  for (std::size_t i = 0; i < middle.size(); ++i) middle[i] = make(middle_defaults[i]);
  // The digit keys 1 to 9, then 0.
  for (std::size_t i = 0; i < numbered.size(); ++i) numbered[i] = binding_t(static_cast<std::uint8_t>(0x02 + i), 0);
  // The four zeros are ids 54 to 57, the second direction set, which starts unbound.
  directions_ = {static_cast<std::uint8_t>(left_key), static_cast<std::uint8_t>(up_key),
                 static_cast<std::uint8_t>(right_key), static_cast<std::uint8_t>(down_key), 0, 0, 0, 0};
}

keycfg_t& keycfg_t::instance() {
  // Built empty, then filled by the load: the defaults, or the stored file.
  static keycfg_t record = [] {
    // The empty constructor skips building defaults that load would replace at once, since each
    // path through load assigns a full default record first or as its result.
    keycfg_t r{empty_tag{}};
    r.load();
    return r;
  }();
  return record;
}

template <class F>
void keycfg_t::for_each(F&& f) {
  f(first, 1);
  f(second, 2);
  for (std::size_t i = 0; i < middle.size(); ++i) f(middle[i], middle_ids[i]);
  for (std::size_t i = 0; i < numbered.size(); ++i) f(numbered[i], numbered_first + static_cast<std::int32_t>(i));
}

// Overlap lists move along with their bindings, so two bindings that shared an object in the other
// record share it here too, and no rebuild is needed.
void keycfg_t::assign(keycfg_t&& other) {
  first = std::move(other.first);
  second = std::move(other.second);
  middle = std::move(other.middle);
  numbered = std::move(other.numbered);
  directions_ = other.directions_;
}

void keycfg_t::clear_overlaps() {
  for_each([](binding_t& b, std::int32_t) {
    b.keyboard_overlaps.clear();
    b.pad_overlaps.clear();
  });
}

// Makes one object per clashing pair and device and puts it in both lists. If ids 6 and 7 were
// both on Space with id 3, id 3 would hold two objects and the others one each, which is why the
// state changes walk whole lists. New objects start idle, so a rebuild forgets any armed or
// consumed key.
void keycfg_t::build_overlaps() {
  struct entry_t {
    binding_t* binding;
    std::int32_t id;
  };
  const entry_t group_a[] = {{&first, 1}, {&second, 2}, {&middle[0], 3}, {&middle[1], 4}, {&middle[2], 5}};
  std::vector<entry_t> group_b;
  for (std::size_t i = 3; i < middle.size(); ++i) group_b.push_back({&middle[i], middle_ids[i]});
  for (std::size_t i = 0; i < numbered.size(); ++i)
    group_b.push_back({&numbered[i], numbered_first + static_cast<std::int32_t>(i)});

  for (const entry_t& a : group_a) {
    for (const std::int32_t device : {keyboard, pad}) {
      const std::int32_t code = a.binding->code_on(device);
      // Two unbound actions both have code 0 and must not be linked.
      if (code == 0) continue;
      for (const entry_t& b : group_b) {
        // The two id-5 bindings carry the same id and are skipped, so the tap binding keeps firing
        // on press unless its key is also shared with another group A action.
        if (b.id == a.id || b.binding->code_on(device) != code) continue;
        auto shared = std::make_shared<overlapable_t::overlap_t>();
        shared->code = static_cast<std::int16_t>(code);
        a.binding->overlaps(device).push_back(shared);
        b.binding->overlaps(device).push_back(std::move(shared));
      }
    }
  }
}

// Only actions of the same group clash, since a key shared across groups is handled as an overlap.
// With the defaults, Space (0x39) gives {3} for action 4, {6} for action 7 and, as a direction key
// belongs to neither group, {3, 6} for action 50.
void keycfg_t::conflicts(std::vector<std::int32_t>& ids, std::int32_t device, std::int32_t action,
                         std::uint16_t code) const {
  // Conflicts compare the stored bytes as they are, the pad byte unsigned.
  const auto code_of = [device](const binding_t& b) -> std::int32_t {
    if (device == keyboard) return b.keyboard_code();
    if (device == pad) return static_cast<std::uint8_t>(b.code >> 8);
    // The code is unsigned 16-bit, so -1 can match none and an unknown device yields no clash.
    return -1;
  };
  const auto add_group_a = [&] {
    const std::pair<const binding_t*, std::int32_t> a[] = {
        {&first, 1}, {&second, 2}, {&middle[0], 3}, {&middle[1], 4}, {&middle[2], 5}};
    for (const auto& [b, id] : a)
      if (code_of(*b) == code) ids.push_back(id);
  };
  const auto add_group_b = [&] {
    for (std::size_t i = 3; i < middle.size(); ++i)
      if (code_of(middle[i]) == code) ids.push_back(middle_ids[i]);
    for (std::size_t i = 0; i < numbered.size(); ++i)
      if (code_of(numbered[i]) == code) ids.push_back(numbered_first + static_cast<std::int32_t>(i));
  };
  if (action == 5) {
    // The two id-5 bindings belong to both groups: nothing is added.
  } else if ((action >= 6 && action <= 13) || (action >= 100 && action <= 109)) {
    add_group_b();
  } else if (action >= 1 && action <= 4) {
    add_group_a();
  } else {
    add_group_a();
    add_group_b();
  }
  // std::unique drops only neighbouring duplicates, so the sort must come first. Id 5 can be added
  // by both groups, and ids the caller put in beforehand are sorted and filtered as well.
  std::sort(ids.begin(), ids.end());
  ids.erase(std::unique(ids.begin(), ids.end()), ids.end());
  std::erase(ids, action);
}

std::pair<bool, std::vector<std::int32_t>> keycfg_t::keyboard_conflicts(std::int32_t action,
                                                                        std::uint16_t code) const {
  // The range test comes before the cast, which would otherwise turn 0x101 into 0x01 and report it
  // as Escape.
  if (code < 256 && std::binary_search(reserved_table.begin(), reserved_table.end(), static_cast<std::uint8_t>(code)))
    return {false, {}};
  std::vector<std::int32_t> ids;
  // Direction keys are matched for any action, whatever its group. If the action is itself a
  // direction, conflicts removes its own id afterwards.
  for (std::size_t i = 0; i < directions_.size(); ++i)
    if (directions_[i] == code) ids.push_back(direction_first + static_cast<std::int32_t>(i));
  conflicts(ids, keyboard, action, code);
  return {true, std::move(ids)};
}

bool keycfg_t::mark_all_held(bool flag) {
  // The enables are read once, so every binding is judged by the same mouse state. A shared object
  // is visited through both of its bindings, and the second visit leaves it as the first one did.
  const enables_t enables = enables_from(flag);
  for_each([&](binding_t& b, std::int32_t) { b.mark_held_both(enables); });
  return false;
}

binding_t* keycfg_t::binding(std::int32_t action, bool second_binding) {
  return const_cast<binding_t*>(static_cast<const keycfg_t*>(this)->binding(action, second_binding));
}

// Ids 3 and 4 map to middle slots 0 and 1, id 5 takes slots 2 and 3, and this shifts ids 6 to 13
// to slots 4 to 11. For ids other than 5 the second_binding argument has no effect, which the
// setters rely on.
const binding_t* keycfg_t::binding(std::int32_t action, bool second_binding) const {
  if (action == 1) return &first;
  if (action == 2) return &second;
  if (action == 3 || action == 4) return &middle[static_cast<std::size_t>(action - 3)];
  if (action == 5) return &middle[second_binding ? 3 : 2];
  if (action >= 6 && action <= 13) return &middle[static_cast<std::size_t>(action - 2)];
  if (action >= numbered_first && action < numbered_first + 10)
    return &numbered[static_cast<std::size_t>(action - numbered_first)];
  return nullptr;
}

// Any value of which other than 0 selects the second set. The default bytes CB, C8, CD, D0 give
// 0xD0CDC8CB.
std::uint32_t keycfg_t::direction_word(int which) const {
  const std::size_t base = which == 0 ? 0 : 4;
  std::uint32_t word = 0;
  for (std::size_t i = 0; i < 4; ++i) word |= static_cast<std::uint32_t>(directions_[base + i]) << (8 * i);
  return word;
}

void keycfg_t::set_direction_word(int which, std::uint32_t word) {
  const std::size_t base = which == 0 ? 0 : 4;
  for (std::size_t i = 0; i < 4; ++i) directions_[base + i] = static_cast<std::uint8_t>(word >> (8 * i));
}

void keycfg_t::copy_reset_keys(const keycfg_t& source) { directions_ = source.directions_; }

// Code 0 is accepted and unbinds the key. Direction keys are stored as given, without normalizing,
// and need no rebuild because they take no part in overlaps.
bool keycfg_t::set_keyboard_key(std::int32_t action, std::int32_t code) {
  if (code < 0 || code > 255) return false;
  if (action >= direction_first && action < direction_first + 8) {
    directions_[static_cast<std::size_t>(action - direction_first)] = static_cast<std::uint8_t>(code);
    return true;
  }
  if (!binding(action)) return false;
  const auto key = static_cast<std::uint32_t>(normalize_key(code));
  // Both passes reach the same binding for ids other than 5, where the second write repeats the
  // first.
  for (const bool second_binding : {false, true}) {
    binding_t* b = binding(action, second_binding);
    // Only the low byte changes: 0x021D with key 0x2A becomes 0x022A, and the pad button is kept.
    b->code = (b->code & ~0xFFu) | key;
  }
  clear_overlaps();
  build_overlaps();
  return true;
}

// Direction ids are refused because they have no binding and thus no pad byte. Index 2 is stored
// as 3, turning 0x0039 into 0x0339.
bool keycfg_t::set_pad_button(std::int32_t action, std::int32_t index) {
  if (index < -1 || index > 127 || !binding(action)) return false;
  const auto byte = static_cast<std::uint32_t>(index + 1);
  for (const bool second_binding : {false, true}) {
    binding_t* b = binding(action, second_binding);
    b->code = (b->code & ~0xFF00u) | byte << 8;
  }
  clear_overlaps();
  build_overlaps();
  return true;
}

// When the result is false, code is left untouched.
bool keycfg_t::key_of(std::int32_t action, std::int32_t& code) const {
  if (action >= direction_first && action < direction_first + 8) {
    code = directions_[static_cast<std::size_t>(action - direction_first)];
    return true;
  }
  const binding_t* b = binding(action);
  if (!b) return false;
  code = b->keyboard_code();
  return true;
}

// ---------------------------------------------------------------------------
// The stored file: a root array of (key, value) integer pairs.

bool keycfg_t::load() {
  const std::wstring path = keycfg_path();
  bool applied = false;
  std::string reason;
  // A file that is absent or cannot be read leads to the defaults without a log line; only content
  // that fails to apply is logged.
  if (StatFileW(path.c_str(), nullptr, nullptr)) {
    DWORD size = 0;
    void* block = LoadFileW(path.c_str(), &size, 0);
    if (block) {
      applied = load_bytes({static_cast<const std::uint8_t*>(block), size}, reason);
      // The block can go before the result is examined, because load_bytes keeps only integers
      // from it and has turned any standard exception into a false result.
      LocalFree(block);
      if (!applied)
        print_log("KEYCFG::keycfg_t::load: the key configuration is damaged (%s); the defaults stand \"%s\"",
                  reason.c_str(), host::text::wide_to_cp932(path).c_str());
      return applied;
    }
  }
  assign(keycfg_t{});
  return false;
}

bool keycfg_t::load_bytes(std::span<const std::uint8_t> bytes, std::string& reason) {
  bool applied = false;
  try {
    const std::uint8_t* position = bytes.data();
    const odlNode root = odlParse(position, bytes.data() + bytes.size());
    const odlNode::Array* array = root.GetArray();
    if (array && array->size() >= 2) {
      // The first pair of a key wins.
      std::map<std::int32_t, std::int32_t> stored;
      // A last element without a partner is ignored. Saved files hold id 5 twice, and emplace
      // keeps the first of the two.
      for (std::size_t i = 0; i + 1 < array->size(); i += 2)
        stored.emplace(odl_read_int_or((*array)[i], 0), odl_read_int_or((*array)[i + 1], 0));
      // Starting from the defaults means an action that the file does not mention keeps its
      // default key.
      assign(keycfg_t{});
      for (const auto& [key, value] : stored) {
        const auto word = static_cast<std::uint32_t>(value);
        if (key == -1 || key == -2) {
          set_direction_word(key == -1 ? 0 : 1, word);
        } else if (key == 5) {
          middle[2].code = word;
          // One stored word serves both id-5 bindings, since binding(5) alone would reach just the
          // first.
          middle[3].code = word;
        } else if (binding_t* b = binding(key)) {
          // Words are taken over unchanged, without normalize_key; keys that name no binding are
          // skipped.
          b->code = word;
        }
      }
      applied = true;
    } else {
      reason = "no array of pairs";
    }
  } catch (const std::exception& e) {
    reason = e.what();
    applied = false;
  }
  // An exception may strike after some words were applied, so the whole record is put back to the
  // defaults.
  if (!applied) assign(keycfg_t{});
  // assign brought in overlaps that fit the default codes, and the loop above may have changed
  // those codes.
  clear_overlaps();
  build_overlaps();
  return applied;
}

// Writes 26 pairs, the two direction words first. A word with its top bit set, such as 0xD0CDC8CB,
// is stored as a negative integer, and the cast back in load_bytes restores the same bits.
bool keycfg_t::save() const {
  auto writer = odlWriter::BeginRootArray();
  const auto put = [&writer](std::int32_t key, std::uint32_t value) {
    writer.PutInt(key);
    writer.PutInt(static_cast<std::int32_t>(value));
  };
  put(-1, direction_word(0));
  put(-2, direction_word(1));
  put(1, first.code);
  put(2, second.code);
  for (std::size_t i = 0; i < middle.size(); ++i) put(middle_ids[i], middle[i].code);
  for (std::size_t i = 0; i < numbered.size(); ++i) put(numbered_first + static_cast<std::int32_t>(i), numbered[i].code);
  const std::vector<std::uint8_t> bytes = writer.Finish();
  const std::wstring path = keycfg_path();
  if (WriteFileSafely(path.c_str(), bytes.data(), static_cast<DWORD>(bytes.size()), true)) return true;
  print_log("KEYCFG::keycfg_t::save: the key configuration was not written \"%s\"",
            host::text::wide_to_cp932(path).c_str());
  return false;
}

// ---------------------------------------------------------------------------
// Names

bool keycfg_t::binding_text(const binding_t& binding, std::int32_t binding_id, std::int32_t device,
                            std::int32_t action, basic_string_t& out) {
  // The result tells the caller whether to stop searching, not whether a name was found: on a
  // matching id and a known device it is true even if the text is empty.
  if (action != binding_id) return false;
  if (device == keyboard) {
    out = text_t::instance().find(text_group_keys, binding.keyboard_code());
  } else if (device == pad) {
    // An unbound button asks for id -1, which has no text.
    out = text_t::instance().find(text_group_buttons, static_cast<std::int8_t>(binding.pad_code() - 1));
  } else {
    return false;
  }
  return true;
}

basic_string_t keycfg_t::key_text(std::int32_t device, std::int32_t action) const {
  basic_string_t out;
  if (action == 0) return out;
  // For the pad, a direction id falls through the whole search and ends with an empty name.
  if (device == keyboard && action >= direction_first && action < direction_first + 8)
    return text_t::instance().find(text_group_keys, directions_[static_cast<std::size_t>(action - direction_first)]);
  if (binding_text(first, 1, device, action, out) || binding_text(second, 2, device, action, out)) return out;
  // Reached only for a device other than keyboard or pad, where searching further could not match
  // either id.
  if (action == 1 || action == 2) return out;
  for (std::size_t i = 0; i < 3; ++i)
    if (binding_text(middle[i], middle_ids[i], device, action, out)) return out;
  return key_text_rest(device, action);
}

// Id 5 is normally answered by key_text from its first binding, so the second one is used when
// this method is called directly.
basic_string_t keycfg_t::key_text_rest(std::int32_t device, std::int32_t action) const {
  basic_string_t out;
  for (std::size_t i = 3; i < middle.size(); ++i)
    if (binding_text(middle[i], middle_ids[i], device, action, out)) return out;
  for (std::size_t i = 0; i < numbered.size(); ++i)
    if (binding_text(numbered[i], numbered_first + static_cast<std::int32_t>(i), device, action, out)) return out;
  return out;
}

}  // namespace ostrel::data::KEYCFG
