/*
 * Links the game data script functions to the battle through one shared table of callbacks, which
 * InstallBattleDataSeam fills and the two query functions read.
 */
#include "script/api/BattleDataSeam.h"

#include "battle/btSystem.h"
#include "battle/lifecycle.h"
#include "battle/unit/unit.h"
#include "core/process_wrapper.h"

script_api::battle_data_seam_t& script_api::BattleDataSeam() {
  static battle_data_seam_t seam;
  return seam;
}

bool script_api::BattleRunning() {
  auto& f = BattleDataSeam().running_battle;
  // Calling an empty std::function would throw, so the test comes first.
  return f && f();
}

bool script_api::BattleBodyExists() {
  auto& f = BattleDataSeam().battle_body;
  return f && f();
}

void script_api::InstallBattleDataSeam() {
  // Each lambda looks the battle up when called, so one installation also serves battles that
  // start later.
  battle_data_seam_t& seam = BattleDataSeam();
  seam.battle_body = [] { return ostrel::process::stepping::wrapper().body != nullptr; };
  seam.running_battle = [] { return ostrel::battle::running_system() != nullptr; };
  seam.set_active_player = ostrel::battle::set_active_player;
  seam.boss_alive = [] {
    ostrel::battle::system_t* world = ostrel::battle::running_system();
    if (!world) return false;
    for (const auto& [serial, object] : world->units) {
      // Null for an empty pointer or an object that is no unit_t; the next test skips both.
      const auto* u = dynamic_cast<const ostrel::battle::unit::unit_t*>(object.get());
      if (u && (u->type & 0x0200u) != 0 && u->hp() >= 1.0) return true;
    }
    return false;
  };
}
