// Fire spells built from many small flying parts: the burst (a fire shard
// dropped at a slant that bursts into eight shards and a ring wave where it
// lands) and the breath (a point travelling to its end at 100 units a
// second, leaving a growing line of smoke puffs), sent as a series along one
// line or as a fan of five.
#pragma once

#include <cstdint>
#include <vector>

#include "effect/effect.h"
#include "host/gpu/x/d3dx_math.h"

class CBillboard;
struct EffectRequest;

// One fire shard: an unseen proxy flying L along the angle a in D seconds
// and its "smoke" afterimage ball; the caller owns and advances the proxy.
CBillboard* SpawnFireShard(const D3DXVECTOR3& position, std::uint32_t color, float angle, float length,
                           double duration, float size);

namespace efEffect {

class CFireBurst : public CEffect {
 public:
  CFireBurst(const D3DXVECTOR3& position, float size, std::uint32_t color, float angle, double start_time);
  ~CFireBurst() override;
  bool Update(double dt) override;
  void AddScreenRects(std::vector<EffectScreenRect>& rects) override;

  D3DXVECTOR3 m_position;
  float m_size;
  std::uint32_t m_color;
  float m_angle;
  CBillboard* m_falling = nullptr;  // null after the burst
  std::vector<CBillboard*> m_shards;

 private:
  void Burst();
  void Smoke(double dt);
};

// One stream of breath; registers itself.
class CFireBreath : public CEffect {
 public:
  CFireBreath(double flight_time, const D3DXVECTOR3& start, const D3DXVECTOR3& end, float size,
              std::uint32_t color, bool layer3, double start_time);
  bool Update(double dt) override;

  double m_flightTime;
  D3DXVECTOR3 m_start;
  D3DXVECTOR3 m_end;
  float m_size;
  std::uint32_t m_color;
  bool m_layer3;
};

}  // namespace efEffect

// A non-zero parameter 2 puts the burst into update group 2; parameter 1 is
// the slant as a fraction of a half turn, mirrored when the angle is below 0.
efEffect::CFireBurst* SpawnFireBurst(const EffectRequest& request, std::uint32_t color);
// `count` streams from start to end, 0.2 s apart; returns the count.
int SpawnFireBreathSeries(const D3DXVECTOR3& start, const D3DXVECTOR3& end, float size, std::uint32_t color,
                          int count);
// Five streams fanned over +-36 degrees about the vertical, each sent every
// 0.2 s for T seconds, in the colour of the index.
void SpawnFireBreathFan(const D3DXVECTOR3& start, const D3DXVECTOR3& end, float size, int color_index,
                        double duration);
