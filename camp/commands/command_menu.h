// The first menu of every camp place that offers commands: the place lists
// its commands (a greyed one carries its id negated), the menu describes the
// command under the cursor in the balloon where the place shows one, and
// carries out the chosen command: the item, valet, skill and shortcut lists,
// the configuration, the save and load screens, the return to the title and
// leaving the place. An id without a row answers "se003" and does nothing.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>

#include "camp/first_nodes.h"
#include "camp/menu_node.h"

namespace ostrel::camp {

class command_facilitator_t;

class command_menu_t : public menu_node_t {
 public:
  // The widget menu's layout (its font size).
  static constexpr std::int32_t kLayout = 25;

  command_menu_t(const std::shared_ptr<node_t>& self, system_t* system, const path_t& opener);
  ~command_menu_t() override;

  bool is_command_menu() const override { return true; }
  void build() override;
  void on_decide(const menu2::CMenu2Item* item, const any::CAny* value, inputter::state_t& state,
                 bool flag) override;
  void on_cursor(const any::CAny* value, keep_t& keep) override;

  // The dispatcher: what each command id does.
  using action_t = void (*)(command_menu_t& menu, std::int32_t id, inputter::state_t& state, bool flag);
  static const std::map<std::int32_t, action_t>& dispatcher();

  command_facilitator_t& place;
  std::shared_ptr<void> balloon_token;

 private:
  // The script's camp closes with the result; elsewhere the screen opens.
  void to_system_screen(std::int32_t script_result, const std::function<bool()>& open, inputter::state_t& state);
  void load(inputter::state_t& state);
  void save(inputter::state_t& state);
  void return_to_title(inputter::state_t& state);
  void open_refine(inputter::state_t& state);
  void open_config(inputter::state_t& state);
  // The menu of what lies under the player.
  void open_lower_menu(inputter::state_t& state);
};

// The title of the suspend save: text (0, 146) with the floor's extended
// name, or text (0, 33) when the floor has none.
std::string suspend_save_title();

// Leaves for the title: the label "return_title" of the script "battle", or
// the main window's back-to-title command when that call fails.
void return_to_title_screen();

// The first nodes of the places: the command places open the command menu,
// the shortcut slot the shortcuts list on its slot.
class command_first_nodes_t : public first_nodes_t {
 public:
  std::shared_ptr<node_t> command_menu(system_t& system) override;
  std::shared_ptr<node_t> shortcuts_menu(system_t& system, std::int32_t slot) override;
};

}  // namespace ostrel::camp
