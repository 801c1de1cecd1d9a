#include "effect/effect_request.h"

#include "base/log_print.h"

CEffect* CreateEffectById(const EffectRequest& request) {
  // TODO: build the numbered effects here once the effect factory exists;
  // until then a request shows nothing, which the log says once.
  static bool told = false;
  if (!told) {
    told = true;
    print_log("CreateEffectById: no effect factory yet, effect %d and later ones show nothing", request.id);
  }
  return nullptr;
}

CEffect* PlayEffectAt(int id, const D3DXVECTOR3& position, float scale, const D3DXVECTOR3* target) {
  EffectRequest request;
  request.id = id;
  request.position = position;
  if (target) request.target = *target;
  request.scale = scale;
  return CreateEffectById(request);
}

CEffect* PlayEffectSimple(int id, const D3DXVECTOR3& position) { return PlayEffectAt(id, position, 1.0f, nullptr); }
