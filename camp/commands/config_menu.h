// The configuration from the command menu (command 88): a short list that
// opens the key configuration, the battle options and the operation manual;
// and the battle options themselves, three on/off options and the item tidy
// mode, each change taking effect at once and kept in the settings store
// (subkey "main").
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "camp/menu_node.h"

namespace ostrel::camp {

class config_menu_t : public menu_node_t {
 public:
  config_menu_t(const std::shared_ptr<node_t>& self, system_t* system, const path_t& opener);
  ~config_menu_t() override;

  void build() override;
  void on_decide(const menu2::CMenu2Item* item, const any::CAny* value, inputter::state_t& state,
                 bool flag) override;
  void on_cursor(const any::CAny* value, keep_t& keep) override;

  std::shared_ptr<void> balloon_token;
  point_t position;

 private:
  // Opens the child menu as this node's; "se003" when it was not made.
  template <class child_t>
  void open_child(const menu2::CMenu2Item* item, inputter::state_t& state);
};

class any_config_menu_t : public menu_node_t {
 public:
  any_config_menu_t(const std::shared_ptr<node_t>& self, system_t* system, const path_t& opener);
  ~any_config_menu_t() override;

  void build() override;
  void on_decide(const menu2::CMenu2Item* item, const any::CAny* value, inputter::state_t& state,
                 bool flag) override;
  void on_cursor(const any::CAny* value, keep_t& keep) override;

  std::shared_ptr<void> balloon_token;
  point_t position;
  // The rows follow the settings-changed message while this lives.
  std::shared_ptr<int> refresh_token;

 private:
  void listen();
};

// The tidy mode's help (the mode's description, and the Shift note for the
// modes other than 2), lines joined by "/{00}", in the thread's code page.
std::string tidy_help_body(std::int32_t mode);
// A tidy mode's name (0 to 3) in the thread's code page; empty for others.
std::string tidy_mode_name(std::int32_t mode);

// Stores a battle option and writes it to the settings store; a value equal
// to its default is written only over a stored one.
void store_battle_option(const char* name, std::uint32_t value, std::uint32_t fallback);

}  // namespace ostrel::camp
