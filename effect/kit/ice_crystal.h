// The ice crystal the ice spells of every family grow: a three- or
// four-sided double pyramid of "ice_00" shooting out of a point along an
// axis, opaque at its tip and clear at its foot, whose texture slides slowly
// over the faces; when its life ends it breaks into one flying shard per
// triangle and, when its finish value is not 0, sparkle trails (the needle
// form adds "ice_01" splinters).
#pragma once

#include <cstdint>

#include "effect/ease.h"
#include "host/gpu/x/d3dx_math.h"

class CEffectModel;

struct IceCrystalRecipe {
  D3DXVECTOR3 position{0, 0, 0};
  double duration = 0.8;
  float width = 1;   // the scale's x and z
  float height = 1;  // the scale's y once grown
  // The axis the crystal's height runs along; upright without one.
  bool has_axis = false;
  D3DXVECTOR3 axis{0, 1, 0};
  std::uint32_t finish = 0;    // sizes the sparkles and splinters; 0: shards only
  std::uint32_t segments = 0;  // 0: three or four at random
  std::uint32_t rings = 2;
  int tip_alpha = 255;
  int foot_alpha = -240;
  // The scale it starts from: (width, 0, width) unless set.
  bool has_start_scale = false;
  D3DXVECTOR3 start_scale{0, 0, 0};
  float rotation = 0;
  float rect_end[2] = {2, 3};  // the texture rectangle's u1, v1
  bool scroll = true;          // the slow texture slide
  EaseFunc growth = nullptr;   // null: EaseSqrtRisePoint15
  bool needle = false;         // breaks as a needle, with splinters
  double time = 0;             // the model's time at its start
};

// The crystal, registered in the effect table; null when its mesh cannot be
// built (the model is deleted at once).
CEffectModel* SpawnIceCrystal(const IceCrystalRecipe& recipe);

// The finish callbacks: the shards, then for a finish value k above 0 two
// sparkle trails (the needle also four "ice_01" splinters). Always false,
// so the crystal ends.
bool ShatterIceCrystal(CEffectModel& crystal, std::uint32_t k);
bool ShatterIceNeedle(CEffectModel& needle, std::uint32_t k);

class CBillboard;

// A "ball_02" glow of the ice spells: size (g, g), faded in over the first
// tenth and out from nine tenths, drawn without depth test, `delay` late;
// null when its layer refuses it.
CBillboard* SpawnIceGlow(const D3DXVECTOR3& position, float size, std::uint32_t color, double duration,
                         double delay = 0);
