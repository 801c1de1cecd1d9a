// Bubble spray, swinging streaks and splashes: an emitter that sprays
// animated bubbles along a horizontal heading for a second, twenty glowing
// streaks that swing up over both sides under two blue glows, and splashes
// scattered through a ball around one large splash.
#pragma once

#include <cstdint>

#include "effect/effect.h"
#include "host/gpu/x/d3dx_math.h"

struct EffectRequest;

namespace efEffect {

// Ten bubbles every 0.1 s in a cone about the heading; registers itself and
// lives one second.
class CBubblePoison : public CEffect {
 public:
  CBubblePoison(const D3DXVECTOR3& position, const D3DXVECTOR3& direction, std::uint32_t color, float size);
  bool Update(double dt) override;

  D3DXVECTOR3 m_position;
  D3DXVECTOR3 m_direction;
  float m_size;
  std::uint32_t m_color;
  // Turns (0, 1, 0) onto the heading.
  D3DXMATRIX m_frame;
};

}  // namespace efEffect

// Reads the request's position and scale; makes no effect of its own.
CEffect* SpawnSwingStreaks(const EffectRequest& request);
// 24 small splashes through a ball of a third of the scale, 0.28 s after
// one large one.
void SpawnBloodSplashScatter(const D3DXVECTOR3& position, float scale);
// The large splash alone, of the scatter's size at the same scale.
void SpawnBloodBurst(const D3DXVECTOR3& position, float scale);
