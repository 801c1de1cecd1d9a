// The thrust that hits: two wide cones of light flare through the target
// along the thrust, a train of narrower cones runs forward, and up to four
// impact shafts with shock rings across the thrust mark the blow; in a warm
// (orange and red) or a cold (blue) set. Also the sprays of thin sparks
// thrown from a hit point, the invisible rectangle that marks a burst's
// screen area, and the impact shaft and ring the directed blows share.
#pragma once

#include <cstdint>
#include <vector>

#include "effect/effect.h"
#include "effect/effect_resources.h"
#include "host/gpu/x/d3dx_math.h"

class CBillboard;
class CEffectModel;
class CPrimitive;
struct EffectRequest;

// What both editions of the thrust hold and advance.
struct HitThrustState {
  HitThrustState(const D3DXVECTOR3& position, const D3DXVECTOR3& direction, bool cold, float size);

  // The pictures it shows, loaded while it lives.
  EffectResources resources;
  D3DXVECTOR3 position;
  // The thrust direction as given (not normalised).
  D3DXVECTOR3 direction;
  float size;
  // Impact bursts made so far.
  int emitted = 0;
  bool cold;
};

// One frame of a thrust: the flare cones once 0.005 s in, a travelling cone
// every 0.045 s and, while fewer than four have been made when the frame
// starts, an impact every 0.035 s. The travelling cones fade from white to
// `warm_travel_end` (red, green, blue fractions) in the warm set and to blue
// in the cold one. False once the time reaches 0.35 s or a cone's mesh cannot
// be built.
bool HitThrust2Update(const CEffect& effect, HitThrustState& state, double dt, const float* warm_travel_end);

namespace efEffect {

class CHitThrust2 : public CEffect {
 public:
  // Registers itself and plays its two sounds.
  CHitThrust2(const D3DXVECTOR3& position, const D3DXVECTOR3& direction, bool cold, float size);
  bool Update(double dt) override;

  HitThrustState m_thrust;
};

// The screen area of a burst: a billboard it advances and never draws. Left
// unregistered for the requester that keeps it.
class CFlareBurst : public CEffect {
 public:
  CFlareBurst(const D3DXVECTOR3& position, double duration, double start_time, float angle, float scale);
  ~CFlareBurst() override;
  bool Update(double dt) override;
  void AddScreenRects(std::vector<EffectScreenRect>& rects) override;

  CBillboard* m_proxy = nullptr;
};

}  // namespace efEffect

// 24 thin sparks thrown from the point, each up to 0.2 s late; the tint's
// low 24 bits colour them (0: white), its alpha byte never reaches them.
void SpawnTintedThrustSparks(const D3DXVECTOR3& position, std::uint32_t tint, float scale);
// White sparks at the request's position and scale, with their sounds.
void SpawnThrustSparks(const EffectRequest& request);

// An impact shaft: a disc of the mesh effect across the axis that stretches
// into a thin shaft along it while its texture narrows; its turn is drawn
// first. Null, with nothing left behind, when its mesh cannot be built.
struct ImpactShaft {
  double life;
  float half_size;   // the disc's starting half size
  float end_length;  // the shaft's final length
  std::uint32_t color;
  float rect_top;  // the texture rectangle's top (its bottom 0.8)
  float from[3], to[3];  // ring colours (red, green, blue fractions)
  int alpha1, alpha2;    // alpha bytes of the first and the last ring
};
CEffectModel* SpawnImpactShaft(const D3DXVECTOR3& position, const D3DXVECTOR3& axis, const ImpactShaft& shaft);
// A shock ring across the axis that opens to the size, fading (0.2, 0.3).
CPrimitive* SpawnImpactRing(const char* texture, const D3DXVECTOR3& position, const D3DXVECTOR3& axis, double life,
                            std::uint32_t color, float size);
