// The glaciation (25 ice crystals growing in a fixed star of directions
// within a quarter of a second, with wind streaks, glows and sparkles, all
// shattering together) and the smaller ice spells built of the same crystal:
// the ice path of six rows of clumps, the ice cluster, the falling cluster
// and the ice ball.
#pragma once

#include <vector>

#include "effect/effect.h"
#include "effect/effect_resources.h"

class CBillboard;
class CEffectModel;
struct EffectRequest;

namespace efEffect {

class CGlaciation : public CEffect {
 public:
  // Registers itself; `delay` holds everything, its two sounds too.
  CGlaciation(const D3DXVECTOR3& position, double duration, double delay, float scale);
  ~CGlaciation() override;
  bool Update(double dt) override;
  void AddScreenRects(std::vector<EffectScreenRect>& rects) override;

  CBillboard* m_proxy = nullptr;
  EffectResources m_resources;
  double m_duration;
  D3DXVECTOR3 m_position;
  float m_scale;
  int m_made = 0;
};

class CIce : public CEffect {
 public:
  // Registers itself; rows run along the facing (a horizontal unit vector).
  CIce(const D3DXVECTOR3& origin, const D3DXVECTOR3& facing, float step, float scale);
  bool Update(double dt) override;

  EffectResources m_resources;
  D3DXVECTOR3 m_origin;
  D3DXVECTOR3 m_facing;
  D3DXVECTOR3 m_side;
  float m_scale;
  float m_step;
  int m_rows = 0;
  int m_pattern = 0;

 private:
  void LayRow(int m);
};

}  // namespace efEffect

// The glaciation's 25 directions, built on first use.
const D3DXVECTOR3* GlaciationDirections();
efEffect::CGlaciation* SpawnGlaciation(const EffectRequest& request);
void SpawnIcePath(const D3DXVECTOR3& position, float angle, float scale, float step);
// One spike leaning along the direction; the crystal, or null when it could not be made.
CEffectModel* SpawnIceSpike(const D3DXVECTOR3& position, const D3DXVECTOR3& direction, float scale);
// n crystals of the cluster pattern (at most 9; more are clamped to 9).
void SpawnIceCluster(const D3DXVECTOR3& position, int count, float scale, bool big);
void SpawnFallingIceCluster(const D3DXVECTOR3& position, float scale, bool big);
void SpawnIceBall(const D3DXVECTOR3& position, float scale);
