// The casting aria: while a unit chants, thin streaks of light in the
// spell's three colours close in on the caster from all sides and rings
// pulse out from it every 0.2 s. Its holder (an actor's aura) moves, scales
// and fades it every frame; alpha 0 hides what it makes next but does not
// end it.
#pragma once

#include <cstdint>

#include "effect/effect.h"
#include "effect/effect_resources.h"
#include "host/gpu/x/d3dx_math.h"

struct EffectRequest;

namespace efEffect {

class CAria : public CEffect {
 public:
  // Registers itself and plays "ef805"; it stands 1.0 towards -z of the
  // position and its radius is 0.75 of the one given.
  CAria(const D3DXVECTOR3& position, std::uint32_t color1, std::uint32_t color2, std::uint32_t color3,
        double duration, float radius);
  bool Update(double dt) override;
  void SetPosition(const D3DXVECTOR3* position) override;
  void SetScale(float scale) override;
  void SetAlpha(int alpha) override;
  // Switches the rings only; the streaks go on.
  bool SetSwitch(int on, int unused) override;

  EffectResources m_resources;
  double m_duration;
  D3DXVECTOR3 m_position;
  float m_radius;
  float m_scale = 1.0f;
  std::uint32_t m_color1, m_color2, m_color3;
  std::int32_t m_alpha = 255;
  std::uint8_t m_ringsOn = 1;
};

}  // namespace efEffect

// An aria in the colours of the variant (1 fire, 2 water, 3 wind, 4 earth,
// 5 dark, 6 brown, 7 ice; white for any other).
efEffect::CAria* SpawnAriaVariant(const D3DXVECTOR3& position, int variant, float radius, double duration);
// The variant from param1, the radius the scale, the life param2 (1.2 s when
// 0).
efEffect::CAria* SpawnAriaFromRequest(const EffectRequest& request);
