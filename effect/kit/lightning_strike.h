// The lightning strike: three running bolts that race along the ground from
// a point in a heading, with an invisible streak that reports the screen
// area they cover; the strike made from a request, with its flash and a fan
// of short bolts about the heading; and the curves of the strikes and beams.
#pragma once

#include <vector>

#include "effect/effect.h"
#include "host/gpu/x/d3dx_math.h"

class CBillboard;
struct EffectRequest;

// 2t up to 0.5, 1 up to 0.85, then down to 0 at 1.
double EaseRiseHalfHold(double t);
// Up in the first 5 %, 1 until 90 %, down over the last 10 %.
double EasePlateauLate(double t);

namespace efEffect {

class CLightningVolt : public CEffect {
 public:
  // Runs from the position `length` units along the heading (0: +z, pi/2:
  // +x); registered (kind 5) only when asked, else its creator owns it.
  CLightningVolt(const D3DXVECTOR3& position, float width, bool register_now, double start_time, float heading,
                 float length);
  ~CLightningVolt() override;
  bool Update(double dt) override;
  void AddScreenRects(std::vector<EffectScreenRect>& rects) override;

  // Owned, never handed to a batcher: it lives as long as the bolts run.
  CBillboard* m_streak = nullptr;
};

}  // namespace efEffect

// The update of an effect whose life is one billboard it holds: the
// billboard advances by the step (0 when the effect's update group is
// masked) and the effect lives while it does; no billboard, no life.
bool LightningVoltUpdate(const CEffect& effect, CBillboard* billboard, double dt);

// A flash, eight short bolts fanned about the request's heading, then the
// strike of the request's scale (width), angle (heading), param1 (length)
// and start time, which it returns.
efEffect::CLightningVolt* SpawnLightningStrike(const EffectRequest& request, bool register_now);
