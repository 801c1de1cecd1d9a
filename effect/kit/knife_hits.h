// The hit pictures of cutting attacks: three slash streaks laid 0.04 s
// apart, rings flashing out from the point of impact, a spray of streaks and
// sparks, and the cutting sounds. Only the slash effect keeps state; the rest
// goes to the batchers at once.
#pragma once

#include <cstdint>

#include "effect/effect.h"
#include "host/gpu/x/d3dx_math.h"

namespace efEffect {

// Lays one "ball_03" streak every 0.04 s that stretches to the length while
// it thins, and ends in the update that lays the third (a long frame lays
// several at once, never more than three).
class CKnifeSkill : public CEffect {
 public:
  CKnifeSkill(const D3DXVECTOR3& position, float length, std::uint32_t color, float rotation, float width_factor);
  bool Update(double dt) override;

  D3DXVECTOR3 m_position;
  float m_length;
  std::uint32_t m_color;
  float m_rotation;
  float m_widthFactor;
  int m_count = 0;
};

}  // namespace efEffect

// Rings, two "hit1" flashes, streaks toward the viewer and the slash.
void SpawnKnifeSlashHit(const D3DXVECTOR3& position, std::uint32_t color, float scale);
void SpawnKnifeSlashHitBlue(const D3DXVECTOR3& position, float scale);
// A glow burst, three rings, 24 streaks, 32 sparks and the slash turned by
// the rotation.
void SpawnKnifeBurst(const D3DXVECTOR3& position, std::uint32_t color, float scale, float length, float rotation);
// The burst in blue, every part `delay` seconds late, without the slash.
void SpawnKnifeBurstDelayed(const D3DXVECTOR3& position, float scale, double delay);
// The ring hit's three "circle_11" and two "circle_04" rings and its four
// cutting sounds.
void SpawnKnifeRingHitRings(const D3DXVECTOR3& position, float scale);
// Rings, the four cutting sounds and a burst turned by the rotation.
void SpawnKnifeRingHit(const D3DXVECTOR3& position, std::uint32_t color, float scale, float rotation);
// The ring hit turned by an angle in degrees (negative angles taken as a
// turn more), mirrored when `mirror` is negative; blue or orange.
void SpawnKnifeRingHitAngled(const D3DXVECTOR3& position, float scale, float angle, float mirror);
void SpawnKnifeRingHitAngledOrange(const D3DXVECTOR3& position, float scale, float angle, float mirror);
// Six ring pairs, four wide rings and two crossing bursts.
void SpawnTwinKnifeHit(const D3DXVECTOR3& position, float scale);
// Twice glow balls, a double hit ring and twelve streaks of 0.72 the scale.
void SpawnGlowBallHits(const D3DXVECTOR3& position, float scale);
// The twin hit's rings, then two glow-ball hits with their ring flashes.
void SpawnRingSparkHit(const D3DXVECTOR3& position, float scale);
