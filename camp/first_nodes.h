// The first node a place opens: the command menu of the command places and
// the shortcuts menu of a shortcut slot. The class is the neutral one (no
// menu is made, so the place opens nothing), reached through first_nodes();
// start-up installs command_first_nodes_t (camp/commands/command_menu.h),
// and tests install a recording double.
#pragma once

#include <cstdint>
#include <memory>

#include "base/installed.h"

namespace ostrel::camp {

class node_t;
class system_t;

class first_nodes_t {
 public:
  virtual ~first_nodes_t() = default;
  // The command menu of a command place, opened with an empty path; null
  // when none was made.
  virtual std::shared_ptr<node_t> command_menu(system_t& system) {
    (void)system;
    return nullptr;
  }
  // The shortcuts menu with its cursor on the slot; null when none was made.
  virtual std::shared_ptr<node_t> shortcuts_menu(system_t& system, std::int32_t slot) {
    (void)system;
    (void)slot;
    return nullptr;
  }
};

inline installed_t<first_nodes_t>& first_nodes_slot() {
  static installed_t<first_nodes_t> slot;
  return slot;
}
inline first_nodes_t& first_nodes() { return first_nodes_slot().get(); }

}  // namespace ostrel::camp
