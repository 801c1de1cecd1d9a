#include "effect/effect_request.h"

#include <bitset>

#include "base/log_print.h"
#include "effect/effect.h"
#include "effect/effect_case_table.h"

CEffect* CreateEffectById(const EffectRequest& request) {
  // Numbers without a body (out of range, 106, 108, 109) build nothing: a
  // puff nobody registers would never show and never be freed.
  if (EffectBodyOf(request.id) == 0) return nullptr;
  if (EffectCaseFn body = EffectCaseTable::Case(request.id)) return body(request);
  static std::bitset<kEffectNumberCount + 1> told;
  if (!told[request.id]) {
    told[request.id] = true;
    print_log("CreateEffectById: effect %d has no body yet and shows nothing", request.id);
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

void PlayEffectDropped(const EffectRequest& request) {
  CEffect* effect = CreateEffectById(request);
  // A long-lived object the factory left unregistered runs only for a keeping
  // caller; for one that drops the pointer it would never run nor be freed.
  if (effect && !(effect->m_flags & CEffect::kRegistered)) delete effect;
}
