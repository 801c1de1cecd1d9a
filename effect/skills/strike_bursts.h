// Heavy hit pictures of skills, each a single burst at the point of impact:
// spinning rings that face the camera with a flash, sparks and five rays; a
// shear flash from a four-cell sheet with a critical spark burst; the
// machine-gun shot (a bullet glow running sideways and a streak whose
// screen rectangle the shot reports); and the free heavy strike burst.
#pragma once

#include <vector>

#include "effect/effect.h"
#include "host/gpu/x/d3dx_math.h"

class CBillboard;
struct EffectRequest;

namespace efEffect {

// Makes its pictures in its first update and ends there. From a scale of
// 2.5 on its construction adds a ring wave.
class CSkillHit1 : public CEffect {
 public:
  CSkillHit1(const D3DXVECTOR3& position, float scale);
  bool Update(double dt) override;

  D3DXVECTOR3 m_position;
  float m_size;
  std::uint32_t m_color1 = 0xC8C83232;
  std::uint32_t m_color2 = 0x00C86432;
};

class CShearHit : public CEffect {
 public:
  CShearHit(const D3DXVECTOR3& position, float scale);
  bool Update(double dt) override;

  D3DXVECTOR3 m_position;
  float m_scale;
};

// Left unregistered for the requester that keeps it.
class CMachineGun : public CEffect {
 public:
  CMachineGun(const D3DXVECTOR3& position, float length, double duration, double start_time, float direction,
              float width);
  ~CMachineGun() override;
  bool Update(double dt) override;
  void AddScreenRects(std::vector<EffectScreenRect>& rects) override;

  double m_duration;
  float m_direction;
  CBillboard* m_streak = nullptr;
};

}  // namespace efEffect

void SpawnShearHit(const D3DXVECTOR3& position, float scale);
void SpawnShearHitGreen(const D3DXVECTOR3& position, float scale);
// The flash, sparks and glow of the shot, and the shot itself (returned).
efEffect::CMachineGun* SpawnMachineGunShot(const EffectRequest& request);
void SpawnHeavyStrikeHit(const D3DXVECTOR3& position, bool large, float scale);
