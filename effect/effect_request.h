// The one entry point through which the game asks for a numbered visual
// effect, its two convenience builders and the form for callers that drop
// the result.
#pragma once

#include <cstdint>

#include "host/gpu/x/d3dx_math.h"

class CEffect;

struct EffectRequest {
  std::int32_t id = 0;  // 1 to 715
  double time = 0.0;    // negative delays the start
  D3DXVECTOR3 position{0, 0, 0};
  D3DXVECTOR3 target{0, 0, 0};
  D3DXVECTOR3 direction{0, 0, 0};  // x: the facing angle in radians, as a rule
  float scale = 1.0f;
  std::int32_t variant = 0;
  // Read as a float or an integer as the effect number says.
  union Param {
    float f;
    std::int32_t i;
  };
  Param param1{.i = 0};
  Param param2{.i = 0};
};

// The long-lived effect object for the numbers that hand one back, else null.
// A caller that keeps it registers it (when it is not yet), sets kKeep, and
// later unregisters and deletes it.
CEffect* CreateEffectById(const EffectRequest& request);
CEffect* PlayEffectAt(int id, const D3DXVECTOR3& position, float scale, const D3DXVECTOR3* target);
CEffect* PlayEffectSimple(int id, const D3DXVECTOR3& position);
// For callers that do not keep the result: a returned object the factory left
// unregistered is deleted at once; what its constructor started still plays.
void PlayEffectDropped(const EffectRequest& request);
