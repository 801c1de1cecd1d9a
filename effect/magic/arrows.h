// Arrows: a shot flying in a given time from a start over an apex to a
// target, a mesh arrow turning along its path and spinning about its length,
// a beam trail with two glows at its head, or both. Charged arrows (levels 1
// to 3) carry a glow, shed sparkles and throw streaks and rings off the
// trail; level-0 arrows end in a hit of one of three strengths or a fountain
// of sparks.
#pragma once

#include <cstdint>

#include "effect/effect.h"
#include "effect/kit/arrow_flight.h"

class CBillboard;
class CEffectBeam;
class CPrimitive;
class CEffectModel;

namespace efEffect {

class alignas(16) CArrow : public CEffect {
 public:
  // Registers itself. A blue arrow has no mesh (and no held glow); a trail
  // width of 0 no trail; a streak spread of 0 no streaks.
  CArrow(const D3DXVECTOR3& start, const D3DXVECTOR3& apex, const D3DXVECTOR3& target, float size,
         float trail_width, float streak_spread, int level, int hit_kind, bool blue, double flight_time);
  ~CArrow() override;
  bool Update(double dt) override;
  bool Draw() override;

  ArrowMesh m_mesh;
  double m_flightTime;
  ArrowPath m_path;
  float m_size;
  float m_trailWidth;
  float m_streakSpread;
  std::uint8_t m_blue;
  std::int32_t m_level;
  std::int32_t m_hitKind;
  CEffectBeam* m_trail = nullptr;
  CBillboard* m_heldGlow = nullptr;
  D3DXMATRIX m_world;
  std::uint8_t m_fountain = 0;

 private:
  bool TrailDone() const;
  void Arrive();
  void LayTrail(double dt);
};

}  // namespace efEffect

void SpawnChargedArrow1(const D3DXVECTOR3& start, const D3DXVECTOR3& target, float size, bool blue,
                        double flight_time);
void SpawnChargedArrow2(const D3DXVECTOR3& start, const D3DXVECTOR3& target, float size, bool blue,
                        double flight_time);
void SpawnChargedArrow3(const D3DXVECTOR3& start, const D3DXVECTOR3& target, float size, bool blue,
                        double flight_time);
// Arcing arrows of hit kind 1, 2 and 3 (`fountain`: the third throws a spark
// fountain instead of its hit). `blue` gives the blue look without a mesh.
efEffect::CArrow* SpawnArcArrow1(const D3DXVECTOR3& start, const D3DXVECTOR3& target, float height, float size,
                                 bool fountain, double flight_time, bool blue = false);
efEffect::CArrow* SpawnArcArrow2(const D3DXVECTOR3& start, const D3DXVECTOR3& target, float height, float size,
                                 bool fountain, double flight_time, bool blue = false);
efEffect::CArrow* SpawnArcArrow3(const D3DXVECTOR3& start, const D3DXVECTOR3& target, float height, float size,
                                 bool fountain, double flight_time, bool blue = false);
// One streak thrown off the trail at P, lying along its own motion; the
// colour's alpha is drawn afresh.
CPrimitive* SpawnTrailStreak(const D3DXVECTOR3& position, const D3DXVECTOR3& direction, float r, float g, float b,
                             float a, float size, float spread);
// One ring around the trail at P, its height along the flight.
CEffectModel* SpawnTrailRing(const D3DXVECTOR3& position, const D3DXVECTOR3& direction, float r, float g, float b,
                             float a, float size);
