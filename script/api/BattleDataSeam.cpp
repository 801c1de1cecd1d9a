#include "script/api/BattleDataSeam.h"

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
