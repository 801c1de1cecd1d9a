// Thunder that covers an area over a short time: the railgun, a charged
// shot whose long scrolling beam reaches out to one side while rings and
// spinning cones flash at its muzzle; the thunder field, which strikes the
// free cells of a 6 x 6 grid one by one; and a thunder ball with its flash.
#pragma once

#include <cstdint>
#include <vector>

#include "effect/effect.h"
#include "host/gpu/x/d3dx_math.h"

class CBillboard;
struct EffectRequest;

namespace efEffect {

class CRailgun : public CEffect {
 public:
  // Registers itself. The sign of the direction value picks the side the
  // beam reaches to (0 counts as positive) and it tilts the rings and cones.
  CRailgun(const D3DXVECTOR3& position, float width, bool blue, double duration, float direction, float length);
  ~CRailgun() override;
  bool Update(double dt) override;
  void AddScreenRects(std::vector<EffectScreenRect>& rects) override;

  // Owned and never drawn: the beam's area, and the shot's life.
  CBillboard* m_screen = nullptr;
  double m_duration;
  D3DXVECTOR3 m_position;
  float m_direction;
  float m_length;
  float m_width;
  bool m_blue;
};

// Strikes one free cell every 0.01 s until all 36 are struck; the centre
// cell counts as struck from the start.
class CThunder : public CEffect {
 public:
  CThunder(const D3DXVECTOR3& position, float bolt_height, float bolt_width, float ring_size);
  bool Update(double dt) override;

  D3DXVECTOR3 m_position;
  float m_boltWidth;
  float m_ringSize;
  // Cell (i, j) at 6 i + j: 0 free, 1 struck.
  std::int32_t m_cells[36] = {};
  std::int32_t m_strikes = 0;
  float m_boltHeight;
};

}  // namespace efEffect

// The shot's sounds and flashes, fans of running bolts every 0.2 s of its
// charge (param1, seconds), then the railgun, which it returns; param2
// non-zero makes it blue.
efEffect::CRailgun* SpawnRailgun(const EffectRequest& request);
// One "circle_11" ring growing on the ground; true when it was made.
bool SpawnThunderGroundRing(const D3DXVECTOR3& position, std::uint32_t color, float duration, float size);
// A sound and a purple thunder ball of half a second.
void SpawnThunderBallFlash(const D3DXVECTOR3& position, float size);
