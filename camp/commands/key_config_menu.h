// The key configuration: the device list (keyboard or pad), the device's
// actions with the key or button bound to each and a reset to the defaults,
// and the capture node that waits for an action's new key or button (or
// clears its binding). Every change goes to the program's key record and is
// written to its file at once.
#pragma once

#include <bitset>
#include <cstdint>
#include <memory>
#include <vector>

#include "camp/menu_node.h"
#include "core/nodes.h"

namespace ostrel::data::KEYCFG {
class keycfg_t;
}

namespace ostrel::camp {

// The actions the lists show, in order, and whether a device lists them.
const std::vector<std::int32_t>& key_config_actions(std::int32_t device);
// Whether the action has a key (device 1) or button (device 2) now.
bool key_is_bound(const data::KEYCFG::keycfg_t& keys, std::int32_t device, std::int32_t action);
// Every binding of the device back to the default one; the other device's
// stay as they are.
void reset_device_keys(data::KEYCFG::keycfg_t& keys, std::int32_t device);

class key_config_base_t : public menu_node_t {
 public:
  key_config_base_t(const std::shared_ptr<camp::node_t>& self, system_t* system, const path_t& opener);
  ~key_config_base_t() override;

  data::KEYCFG::keycfg_t* key_config;
  std::shared_ptr<void> balloon_token;

 protected:
  // Opens the child as this node's; "se003" when it was not made.
  template <class child_t, class... args_t>
  void open_child(const menu2::CMenu2Item* item, inputter::state_t& state, args_t... args);
};

class key_config_menu_t : public key_config_base_t {
 public:
  key_config_menu_t(const std::shared_ptr<camp::node_t>& self, system_t* system, const path_t& opener);
  void build() override;
  void on_decide(const menu2::CMenu2Item* item, const any::CAny* value, inputter::state_t& state,
                 bool flag) override;
  void on_cursor(const any::CAny* value, keep_t& keep) override;

  point_t position;
};

class kc_targets_menu_t : public key_config_base_t {
 public:
  static constexpr std::int64_t kResetRow = -2147483648LL;

  kc_targets_menu_t(const std::shared_ptr<camp::node_t>& self, system_t* system, const path_t& opener,
                    std::int32_t device);
  void build() override;
  void on_decide(const menu2::CMenu2Item* item, const any::CAny* value, inputter::state_t& state,
                 bool flag) override;
  void on_cursor(const any::CAny* value, keep_t& keep) override;

  std::int32_t device;
  point_t position;

 private:
  // The reset's question answered.
  void answered(bool yes, const std::shared_ptr<void>& description);
  void after_answer();
};

class kc_reception_node_t : public key_config_base_t, public inputter::node_t {
 public:
  static constexpr std::int32_t kInputPriority = static_cast<std::int32_t>(0x80000004u);

  kc_reception_node_t(const std::shared_ptr<camp::node_t>& self, system_t* system, const path_t& opener,
                      std::int32_t device, std::int32_t action);

  // With keep_alive the capture takes every frame's input too.
  void attach(bool keep_alive) override;
  void build() override;
  // On the keyboard only the mouse moves the menu: keys are for capturing.
  menu2::Input_ID translate_input(menu2::Input_ID id, bool repeat, bool by_mouse) override;
  void on_decide(const menu2::CMenu2Item* item, const any::CAny* value, inputter::state_t& state,
                 bool flag) override;
  void on_cursor(const any::CAny* value, keep_t& keep) override;
  // The capture: the first key or button pressed becomes the binding.
  void input(inputter::state_t& state) override;

  std::int32_t device;
  std::int32_t action;
  std::shared_ptr<void> description_token;
  bool first_cursor = true;
  bool ready = false;

 private:
  void capture_keyboard(inputter::state_t& state);
  void capture_pad(inputter::state_t& state);
  void bound(inputter::state_t& state);
  // The keys and buttons held when the node was (re)built: not pressed
  // for it until they have been let go.
  std::bitset<256> held_keys;
  std::bitset<32> held_buttons;
};

}  // namespace ostrel::camp
