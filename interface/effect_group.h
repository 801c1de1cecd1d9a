// Effects made for the battle belong to its effect group (group 2) while
// they are made; the scope restores the spawn flag however the call ends.
#pragma once

#include <cstdint>

namespace ostrel::Interface {

class battle_group_scope_t {
 public:
  explicit battle_group_scope_t(bool battle = true);
  ~battle_group_scope_t();
  battle_group_scope_t(const battle_group_scope_t&) = delete;
  battle_group_scope_t& operator=(const battle_group_scope_t&) = delete;

 private:
  std::uint8_t saved_;
};

// New effects take their first step at once (so their starting sounds play
// under the volume in force).
void first_effect_update();

}  // namespace ostrel::Interface
