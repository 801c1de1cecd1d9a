// What the families' case bodies share.
#pragma once

#include "effect/effect_request.h"

class CEffect;

// A body that is one spawn at the request's position and scale.
template <auto Spawn>
CEffect* SpawnAtScale(const EffectRequest& request) {
  Spawn(request.position, request.scale);
  return nullptr;
}
