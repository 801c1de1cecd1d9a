#include "script/api/BattleDataSeam.h"

#include "battle/btSystem.h"
#include "battle/rewards/floor_events.h"
#include "battle/unit/row_bytes.h"
#include "battle/lifecycle.h"
#include "battle/unit/unit.h"
#include "core/process_wrapper.h"

script_api::battle_data_seam_t& script_api::BattleDataSeam() {
  static battle_data_seam_t seam;
  return seam;
}

bool script_api::BattleRunning() {
  auto& f = BattleDataSeam().running_battle;
  return f && f();
}

bool script_api::BattleBodyExists() {
  auto& f = BattleDataSeam().battle_body;
  return f && f();
}

void script_api::InstallBattleDataSeam() {
  battle_data_seam_t& seam = BattleDataSeam();
  seam.battle_body = [] { return ostrel::process::stepping::wrapper().body != nullptr; };
  seam.running_battle = [] { return ostrel::battle::running_system() != nullptr; };
  seam.set_active_player = ostrel::battle::set_active_player;
  seam.on_change_mp = ostrel::battle::on_change_mp;
  seam.boss_alive = [] {
    ostrel::battle::system_t* world = ostrel::battle::running_system();
    if (!world) return false;
    for (const auto& [serial, object] : world->units) {
      const auto* u = dynamic_cast<const ostrel::battle::unit::unit_t*>(object.get());
      if (u && (u->type & 0x0200u) != 0 && u->hp() >= 1.0) return true;
    }
    return false;
  };
  // The floor start: the difficulty's reveal word, then the item growth and
  // the reveal it asks for.
  seam.floor_flag_word = [] {
    const ostrel::battle::system_t* world = ostrel::battle::running_system();
    return world ? ostrel::battle::row_field<std::uint32_t>(world->difficulty, 176) : 0u;
  };
  seam.floor_entry_items = [] {
    if (ostrel::battle::system_t* world = ostrel::battle::running_system()) ostrel::battle::grow_items_on_floor(*world);
  };
  seam.floor_entry_flags = [] {
    if (ostrel::battle::system_t* world = ostrel::battle::running_system()) ostrel::battle::reveal_on_floor(*world);
  };
}
