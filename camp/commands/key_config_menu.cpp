/*
 * Lets the player rebind keys through three nested menus: the device, the actions of that device,
 * and a node that waits for the new key or button. All of them work on the one keycfg_t instance
 * through key_config, so a change is in force before it is saved. The device and then the action
 * travel down as constructor arguments of the children. The capture node is also an input node:
 * input() compares each frame with the keys held when the node was built, stores a new press, and
 * bound() saves it and closes the node. Resetting a whole device goes through a question and a
 * notice.
 */
#include "camp/commands/key_config_menu.h"

#include <string>

#include "base/checked_format.h"
#include "base/log_print.h"
#include "camp/message_boxes.h"
#include "camp/system.h"
#include "camp/viewers/balloon_viewer.h"
#include "core/any.h"
#include "core/devices.h"
#include "core/frame_input.h"
#include "core/pre_shared.h"
#include "core/sound/sound.h"
#include "data/btText.h"
#include "data/keycfg.h"
#include "ui/menu2/grid_menu.h"
#include "ui/ui_hooks.h"
#include "ui/widget/menu.h"

namespace ostrel::camp {

namespace {

using data::KEYCFG::keycfg_t;

constexpr std::int32_t kKeysLayout = 20;
constexpr std::uint32_t kKeysHeading = 0xFF00FFFFu;
constexpr std::uint32_t kKeysWhite = 0xFFFFFFFFu;
constexpr std::uint32_t kKeysGrey = 0xFF808080u;
constexpr std::uint32_t kKeysActed = 0xFF40FF80u;
constexpr std::int32_t kKeyboard = data::KEYCFG::keyboard;
constexpr std::int32_t kPad = data::KEYCFG::pad;
// Text id of the Back row, and in the capture node its value too. The list of actions cannot use
// it as a value, because 57 is also an action there.
constexpr std::int32_t kKeysBack = 57;
constexpr std::int32_t kClear = 85;
constexpr std::int32_t kEscape = 1;
// Key codes and pad buttons the capture reads.
constexpr int kKeyCount = 256;
constexpr int kButtonCount = 32;

const basic_string_t& keys_text(std::int32_t group, std::int32_t id) { return data::text_t::instance().find(group, id); }
std::string keys_text_s(std::int32_t group, std::int32_t id) { return std::string(keys_text(group, id).view()); }

bool keys_integer(const any::CAny* value, std::int64_t& out) {
  if (!value || (value->kind() != any::CAny::kind_int64 && value->kind() != any::CAny::kind_uint64)) return false;
  out = value->get_int64();
  return true;
}

basic_string_t keys_formatted(std::int32_t id, const std::string& argument) {
  std::string out;
  format_checked(out, keys_text(0, id).c_str(), {argument.c_str()});
  return basic_string_t(std::string_view(out));
}

std::string device_name(std::int32_t device) { return keys_text_s(0, device == kKeyboard ? 83 : 84); }

bool is_direction(std::int32_t action) { return action >= 50 && action <= 57; }
bool is_numbered(std::int32_t action) { return action >= 100 && action <= 109; }

}  // namespace

// The order here is the order of the rows. reset_device_keys() walks the same list, so an action
// left out is neither shown nor reset. The pad list has no directions (50 to 57) and no numbered
// actions (100 to 109), in line with key_is_bound().
const std::vector<std::int32_t>& key_config_actions(std::int32_t device) {
  static const std::vector<std::int32_t> keyboard = {2,  3,  51, 50, 53, 52, 54, 57, 56,  55,  1,   4,   5,   6,   7,  8,
                                                     9,  10, 11, 12, 13, 100, 101, 102, 103, 104, 105, 106, 107, 108, 109};
  static const std::vector<std::int32_t> pad = {2, 3, 1, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13};
  return device == kPad ? pad : keyboard;
}

bool key_is_bound(const keycfg_t& keys, std::int32_t device, std::int32_t action) {
  if (device == kKeyboard) {
    std::int32_t code = 0;
    // An action may have an entry with code 0, which counts as unbound.
    return keys.key_of(action, code) && code != 0;
  }
  if (device == kPad) {
    if (is_direction(action) || is_numbered(action)) return false;
    const data::KEYCFG::binding_t* binding = keys.binding(action);
    return binding && binding->code_on(kPad) != 0;
  }
  return false;
}

void reset_device_keys(keycfg_t& keys, std::int32_t device) {
  // A freshly constructed keycfg_t supplies the defaults. The changes stay in memory until the
  // caller saves them.
  const keycfg_t defaults;
  for (const std::int32_t action : key_config_actions(device)) {
    if (device == kKeyboard) {
      std::int32_t code = 0;
      if (defaults.key_of(action, code)) keys.set_keyboard_key(action, code);
    } else if (const data::KEYCFG::binding_t* binding = defaults.binding(action)) {
      // The second byte of the code holds the pad button plus one, with 0 for none. 0x0300 gives 3
      // and so button 2; 0x0000 gives -1, which clears the button.
      const auto byte = static_cast<std::int32_t>((binding->code >> 8) & 0xFFu);
      keys.set_pad_button(action, byte - 1);
    }
  }
}

// ---- the base ----

key_config_base_t::key_config_base_t(const std::shared_ptr<camp::node_t>& self, system_t* system, const path_t& opener)
    : menu_node_t(self, system, opener), key_config(&keycfg_t::instance()) {
  if (system->balloon_viewer) balloon_token = system->balloon_viewer->show();
}

key_config_base_t::~key_config_base_t() = default;

template <class child_t, class... args_t>
void key_config_base_t::open_child(const menu2::CMenu2Item* item, inputter::state_t& state, args_t... args) {
  // The cursor is remembered and the row coloured only after the child is attached, so a failure
  // leaves this menu unchanged apart from the sound. The extra arguments go to the child's
  // constructor after the path.
  const cursor_snapshot_t snapshot = cursor_snapshot(menu);
  auto child = pre_shared::make_pre_shared<child_t>(system, path, args...);
  if (!child || !child->attached) {
    sound::play_se("se003");
    return;
  }
  remembered_scroll = snapshot.scroll;
  remembered_row = snapshot.row;
  state.input_ready = false;
  if (item) const_cast<menu2::CMenu2Item*>(item)->SetColors(kKeysActed);
  sound::play_se("se001");
}

// ---- the devices ----

key_config_menu_t::key_config_menu_t(const std::shared_ptr<camp::node_t>& self, system_t* system, const path_t& opener)
    : key_config_base_t(self, system, opener), position(submenu_anchor()) {
  build();
}

void key_config_menu_t::build() {
  make_menu(kKeysLayout, position, -1, -1, 0, [](const menu_ptr& m) {
    m->set_icon_image("battle\\bt_icons16");
    m->add_text(keys_text_s(0, 82), kKeysHeading);
    // The values 1 and 2 have to equal kKeyboard and kPad, because on_decide() compares against
    // those and closes the menu for anything else, such as the -1 of Back.
    m->add_aligned(2, keys_text_s(0, 83), any::CAny(static_cast<std::int64_t>(1)), kKeysWhite, 0);
    m->add_aligned(2, keys_text_s(0, 84), any::CAny(static_cast<std::int64_t>(2)), kKeysWhite, 0);
    m->add_aligned(2, keys_text_s(0, kKeysBack), any::CAny(static_cast<std::int64_t>(-1)), kKeysWhite, 0);
  });
}

void key_config_menu_t::on_cursor(const any::CAny* value, keep_t& keep) {
  if (!value || !system->balloon_viewer) return;
  std::int64_t v = -1;
  // A value that is not an integer is described as Back, matching on_decide(), which closes on it.
  if (!keys_integer(value, v)) v = -1;
  const std::int32_t id = v == -1 ? kKeysBack : v == 1 ? 83 : v == 2 ? 84 : 0;
  if (id != 0) keep.push_back(system->balloon_viewer->describe_text(id));
}

void key_config_menu_t::on_decide(const menu2::CMenu2Item* item, const any::CAny* value, inputter::state_t& state,
                                  bool) {
  const std::shared_ptr<camp::node_t> hold = weak_from_this().lock();
  std::int64_t v = 0;
  if (keys_integer(value, v) && (v == kKeyboard || v == kPad)) {
    open_child<kc_targets_menu_t>(item, state, static_cast<std::int32_t>(v));
    return;
  }
  sound::play_se("se002");
  state.input_ready = false;
  suicide();
}

// ---- the actions of a device ----

kc_targets_menu_t::kc_targets_menu_t(const std::shared_ptr<camp::node_t>& self, system_t* system, const path_t& opener,
                                     std::int32_t device)
    : key_config_base_t(self, system, opener), device(device), position(submenu_anchor()) {
  build();
}

void kc_targets_menu_t::build() {
  make_menu(kKeysLayout, position, 15, 380, 1, [this](const menu_ptr& m) {
    m->set_icon_image("battle\\bt_icons16");
    m->set_title(menu2::CMenu2Item(0x1a, m->indent() + keys_text_s(0, device == kKeyboard ? 83 : 84), kKeysHeading),
                 menu2::CMenu2Item());
    for (const std::int32_t action : key_config_actions(device)) {
      std::string key(key_config->key_text(device, action).view());
      // An unbound action shows text 25 in place of an empty key column.
      if (key.empty()) key = keys_text_s(0, 25);
      m->add_pair(keys_text_s(4, action), key, any::CAny(static_cast<std::int64_t>(action)), kKeysWhite);
    }
    m->add_pair(keys_text_s(0, 86), "", any::CAny(kResetRow), kKeysWhite);
    // Back is 0 here, which no action uses.
    m->add_pair(keys_text_s(0, kKeysBack), "", any::CAny(static_cast<std::int64_t>(0)), kKeysWhite);
  });
}

void kc_targets_menu_t::on_cursor(const any::CAny* value, keep_t& keep) {
  balloon_viewer_t* viewer = system->balloon_viewer.get();
  if (!viewer) return;
  std::int64_t v = 0;
  if (!keys_integer(value, v) || v == 0) {
    keep.push_back(viewer->describe_text(kKeysBack));
  } else if (v == kResetRow) {
    keep.push_back(viewer->describe_text(86));
  } else {
    const auto action = static_cast<std::int32_t>(v);
    keep.push_back(viewer->describe_texts(keys_text(4, action), data::text_t::instance().find_variant(4, action, 1),
                                          true, true));
  }
}

void kc_targets_menu_t::after_answer() {
  refresh();
  // With automatic cursor movement on, the cursor goes to the last row, which build() makes the
  // Back row.
  if (menu && ui::CursorAutoMove()) menu->set_pending_row(static_cast<std::int32_t>(menu->item_count()) - 1);
}

void kc_targets_menu_t::answered(bool yes, const std::shared_ptr<void>& description) {
  if (!yes) {
    after_answer();
    return;
  }
  // The order counts: the defaults are set, then saved, then the rows are rebuilt, so the list
  // already shows the new keys while the notice is up.
  reset_device_keys(*key_config, device);
  key_config->save();
  rebuild();
  std::weak_ptr<camp::node_t> weak = weak_from_this();
  // The reset's description stays while the notice is shown.
  message_boxes().notice(*system, keys_formatted(374, device_name(device)), [weak, description] {
    if (std::shared_ptr<camp::node_t> node = weak.lock()) static_cast<kc_targets_menu_t&>(*node).after_answer();
  });
}

void kc_targets_menu_t::on_decide(const menu2::CMenu2Item* item, const any::CAny* value, inputter::state_t& state,
                                  bool) {
  const std::shared_ptr<camp::node_t> hold = weak_from_this().lock();
  std::int64_t v = 0;
  if (!keys_integer(value, v) || v == 0) {
    sound::play_se("se002");
    state.input_ready = false;
    suicide();
    return;
  }
  if (v == kResetRow) {
    sound::play_se("se001");
    // The callback holds this token, so the reset's description stays in the balloon until the
    // question is answered.
    std::shared_ptr<void> description =
        system->balloon_viewer ? system->balloon_viewer->describe_text(86) : std::shared_ptr<void>();
    std::weak_ptr<camp::node_t> weak = weak_from_this();
    const std::shared_ptr<void> box =
        message_boxes().query(*system, keys_formatted(373, device_name(device)), [weak, description](bool yes) {
          if (std::shared_ptr<camp::node_t> node = weak.lock())
            static_cast<kc_targets_menu_t&>(*node).answered(yes, description);
        });
    // Without a box there is nothing to wait for, and input_ready stays as it was.
    if (box) state.input_ready = false;
    return;
  }
  open_child<kc_reception_node_t>(item, state, device, static_cast<std::int32_t>(v));
}

// ---- the capture ----

kc_reception_node_t::kc_reception_node_t(const std::shared_ptr<camp::node_t>& self, system_t* system,
                                         const path_t& opener, std::int32_t device, std::int32_t action)
    : key_config_base_t(self, system, opener), inputter::node_t(kInputPriority), device(device), action(action) {
  if (system->balloon_viewer)
    description_token = system->balloon_viewer->describe_texts(
        keys_text(4, action), data::text_t::instance().find_variant(4, action, 1), true, false);
  build();
}

void kc_reception_node_t::attach(bool keep_alive) {
  if (keep_alive) {
    // The pushed pointer shares ownership with the camp node but points at its inputter base.
    // Building a separate owner from the raw pointer would end in a second deletion.
    if (std::shared_ptr<camp::node_t> self = weak_from_this().lock())
      system->input_nodes().push(std::shared_ptr<inputter::node_t>(self, static_cast<inputter::node_t*>(this)));
  }
  key_config_base_t::attach(keep_alive);
}

void kc_reception_node_t::build() {
  // While ready is false, on_cursor() and input() do nothing, so nothing is captured before the
  // held keys and buttons have been recorded below.
  ready = false;
  make_menu([this](const menu_ptr& m) {
    m->set_icon_image("battle\\bt_icons16");
    std::string heading;
    format_checked(heading, keys_text(0, device == kKeyboard ? 368 : 369).c_str(), {keys_text(4, action).c_str()});
    m->add_text(heading, kKeysHeading);
    const bool bound_now = key_is_bound(*key_config, device, action);
    // With nothing bound the row carries -85: on_decide() does not take that for kClear and
    // answers "se003", while on_cursor() drops the sign and still describes the row.
    m->add_aligned(2, keys_text_s(0, kClear), any::CAny(static_cast<std::int64_t>(bound_now ? kClear : -kClear)),
                   bound_now ? kKeysWhite : kKeysGrey, 0);
    m->add_aligned(2, keys_text_s(0, kKeysBack), any::CAny(static_cast<std::int64_t>(kKeysBack)), kKeysWhite, 0);
    m->set_pending_row(1);
  });
  // What is held now (the Enter or button that opened the node) is no new
  // press for the capture.
  core::poll_mouse_buttons();
  const input_info::frame_input_t& in = input_info::frame_input();
  for (int code = 0; code < kKeyCount; ++code) held_keys[static_cast<std::size_t>(code)] = in.key_down(code);
  for (int b = 0; b < kButtonCount; ++b) held_buttons[static_cast<std::size_t>(b)] = in.pad_down(b);
  ready = true;
}

menu2::Input_ID kc_reception_node_t::translate_input(menu2::Input_ID id, bool, bool by_mouse) {
  // In a keyboard capture, input that does not come from the mouse gets -1, since a key pressed
  // now is meant for capture_keyboard(). Everything else gets 0, whatever id came in.
  if (device == kKeyboard && !by_mouse) return static_cast<menu2::Input_ID>(-1);
  (void)id;
  return static_cast<menu2::Input_ID>(0);
}

void kc_reception_node_t::on_cursor(const any::CAny* value, keep_t& keep) {
  balloon_viewer_t* viewer = system->balloon_viewer.get();
  if (!value || !ready || !viewer) return;
  std::int64_t v = 0;
  if (!keys_integer(value, v)) return;
  if (v < 0) v = -v;
  if (v == kKeysBack) {
    // While first_cursor holds, Back adds no text of its own, and the action's description from
    // the constructor is not replaced. Moving onto Clear ends this.
    if (!first_cursor) keep.push_back(viewer->describe_text(kKeysBack));
  } else if (v == kClear) {
    first_cursor = false;
    keep.push_back(viewer->describe_text(kClear));
  }
}

void kc_reception_node_t::on_decide(const menu2::CMenu2Item*, const any::CAny* value, inputter::state_t& state,
                                    bool flag) {
  // Leaves the key press to capture_keyboard(), so the key being bound does not choose a row as
  // well.
  if (device == kKeyboard && !flag) return;
  const std::shared_ptr<camp::node_t> hold = weak_from_this().lock();
  std::int64_t v = 0;
  if (!keys_integer(value, v)) v = 0;
  if (v == kKeysBack) {
    sound::play_se("se002");
    state.input_ready = false;
    suicide();
    return;
  }
  if (v == kClear) {
    // Key 0 and button -1 both mean unbound. When the setter refuses, slot stays false and the
    // code falls through to "se003".
    bool slot = false;
    if (device == kKeyboard)
      slot = key_config->set_keyboard_key(action, 0);
    else if (device == kPad)
      slot = key_config->set_pad_button(action, -1);
    if (slot) {
      bound(state);
      return;
    }
  }
  sound::play_se("se003");
}

// The common end of Clear and of both captures. It saves, logs and closes the node, so callers
// have to return at once and not go on scanning.
void kc_reception_node_t::bound(inputter::state_t& state) {
  key_config->save();
  const std::string key(key_config->key_text(device, action).view());
  print_log("camp: %s is bound to %s on the %s", keys_text_s(4, action).c_str(), key.empty() ? "nothing" : key.c_str(),
            device == kKeyboard ? "keyboard" : "pad");
  sound::play_se("se001");
  state.input_ready = false;
  suicide();
}

void kc_reception_node_t::input(inputter::state_t& state) {
  if (!state.input_ready || !ready || !menu || !menu->grid().IsActive()) return;
  // bound() and Escape close the node in the middle of the scan, so a reference is held until the
  // capture returns.
  const std::shared_ptr<camp::node_t> hold = weak_from_this().lock();
  if (device == kKeyboard)
    capture_keyboard(state);
  else if (device == kPad)
    capture_pad(state);
}

void kc_reception_node_t::capture_keyboard(inputter::state_t& state) {
  const input_info::frame_input_t& in = *state.input;
  // Code 0 stands for no key, so the scan starts at 1.
  for (int code = 1; code < kKeyCount; ++code) {
    const auto at = static_cast<std::size_t>(code);
    // A key held since build() is ignored until it is seen up, and the frame of its release is
    // skipped too. The Enter that opened the node can therefore be bound, but only by pressing it
    // again.
    if (held_keys[at]) {
      if (!in.key_down(code)) held_keys[at] = false;
      continue;
    }
    if (!in.key_pressed(code)) continue;
    // Escape leaves without a change and so can never be bound here.
    if (code == kEscape) {
      sound::play_se("se002");
      state.input_ready = false;
      suicide();
      return;
    }
    const auto [allowed, holders] = key_config->keyboard_conflicts(action, static_cast<std::uint16_t>(code));
    if (!allowed) {
      message_boxes().notice(*system, keys_formatted(370, keys_text_s(5, code)), nullptr);
      sound::play_se("se003");
      continue;
    }
    // The first call tests whether the action takes the key before any holder loses it; on refusal
    // the holders keep theirs. After they are cleared the key is set again, so that this binding
    // is the last one written. For code 30 held by action 5 and wanted for 2: set 2, clear 5, set
    // 2.
    if (!key_config->set_keyboard_key(action, code)) {
      sound::play_se("se003");
      continue;
    }
    for (const std::int32_t other : holders) key_config->set_keyboard_key(other, 0);
    if (key_config->set_keyboard_key(action, code)) {
      bound(state);
      return;
    }
    sound::play_se("se003");
  }
}

void kc_reception_node_t::capture_pad(inputter::state_t& state) {
  const input_info::frame_input_t& in = *state.input;
  for (int button = 0; button < kButtonCount; ++button) {
    const auto at = static_cast<std::size_t>(button);
    if (held_buttons[at]) {
      if (!in.pad_down(button)) held_buttons[at] = false;
      continue;
    }
    if (!in.pad_pressed(button)) continue;
    std::vector<std::int32_t> holders;
    // Conflicts are looked up by the stored form, button plus one, while set_pad_button() takes
    // the plain index: button 4 is looked up as 5 and set as 4. The order of setting and clearing
    // is that of the keyboard capture, with -1 to clear a holder.
    key_config->conflicts(holders, kPad, action, static_cast<std::uint16_t>(button + 1));
    if (!key_config->set_pad_button(action, button)) {
      sound::play_se("se003");
      continue;
    }
    for (const std::int32_t other : holders) key_config->set_pad_button(other, -1);
    if (key_config->set_pad_button(action, button)) {
      bound(state);
      return;
    }
    sound::play_se("se003");
  }
}

}  // namespace ostrel::camp
