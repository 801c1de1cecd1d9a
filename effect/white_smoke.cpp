#include "effect/white_smoke.h"

#include "base/log_print.h"

void SpawnWhiteSmoke(const D3DXVECTOR3&, float size) {
  // TODO: spawn the puffs once the skill effects' white smoke exists; until
  // then a smoke event shows nothing, which the log says once.
  static bool told = false;
  if (!told) {
    told = true;
    print_log("SpawnWhiteSmoke: no white smoke yet, smoke of size %g and later ones show nothing",
              static_cast<double>(size));
  }
}
