// The common base of the save and load screens, as the queries over the
// open top-level menus see it: its kind (1 save, 0 load). The screens
// themselves derive it.
#pragma once

#include "system/menu/toplevel.h"

namespace ostrel::system {

class save_load_menu_t : public toplevel_menu_t {
 public:
  static constexpr int kLoad = 0;
  static constexpr int kSave = 1;
  save_load_menu_t(bool system_menu, int kind) : toplevel_menu_t(system_menu), kind_(kind) {}
  int kind() const { return kind_; }

 private:
  int kind_;
};

}  // namespace ostrel::system
