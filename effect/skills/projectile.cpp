/*
 * Flies an arrow mesh along a three-point path, with the effect's age as the only clock. Update
 * turns the age into a path fraction and then a world matrix; Draw places both the mesh and the
 * held glow by that matrix. The kind decides the sounds, the trail and how the flight ends.
 */
#include "effect/skills/projectile.h"

#include <cmath>

#include "effect/billboard.h"
#include "effect/effect_resources.h"
#include "effect/effect_sound.h"
#include "effect/kit/effect_spawn.h"
#include "effect/kit/emitters.h"

namespace efEffect {

CProjectile::CProjectile(int kind, const D3DXVECTOR3& start, const D3DXVECTOR3& apex, const D3DXVECTOR3& end,
                         float size, double flight_time)
    : CEffect(kind == 1 ? 5 : 0, EffectSpawnGroup2 ? 2u : 1u, 1, 0.0, 0),
      m_kind(kind),
      m_flightTime(flight_time),
      m_path{start, apex, end},
      m_size(size) {
  // Gives Draw a defined matrix even before the first Update.
  D3DXMatrixIdentity(&m_world);
  m_mesh.Load("arrow01", "arrow01");
  if (kind == 1) {
    const BillboardDesc desc(0, start, 1.5f * size, 1.5f * size, 0xFF6464C8, nullptr);
    m_held = new CBillboard(flight_time, desc, 5);
    D3DTexture* texture = nullptr;
    if (GetEffectTexture(&texture, "ball_02")) m_held->SetTexture(texture);
  }
  RegisterEffect(this, 1);
}

// The glow belongs to the projectile; for kinds 0 and 2 it is null and the delete does nothing.
CProjectile::~CProjectile() { delete m_held; }

bool CProjectile::Update(double dt) {
  const double age = m_time;
  // True only in the update that carries the age past 0.01, which needs m_time to include dt
  // already: age 0.016 with dt 0.016 fires, age 0.032 does not.
  if (age >= 0.01 && age - dt < 0.01 && (m_kind == 1 || m_kind == 2)) {
    PlaySoundEffect(m_kind == 1 ? "ef933" : "ef044", 100, 0);
    PlaySoundEffect("ef037", 100, 0);
  }
  // A flight of no time has arrived from the first update on.
  const bool arrived = !(m_flightTime > 0) || age >= m_flightTime;
  // The burst replaces the arrow at once, while the other kinds stay 0.2 s after arrival.
  if (arrived && m_kind == 2) {
    const D3DXVECTOR3 end = m_path.target;
    SpawnGlowSpray(end, 0xC8C86432, 4 * m_size);
    new CExplode(end + D3DXVECTOR3(0, m_size, 0), 0.0f, false, 0xC8C85032, 1, true, 0.1, 2.5f * m_size, 0.0f);
    SpawnTexturedPrimitive("circle_04", end, 0.6, 15 * m_size, 0xC86464C8, 5);
    PlaySoundEffect("ef803", 100, 0);
    return false;
  }
  if (arrived && age >= std::max(m_flightTime, 0.0) + 0.2) return false;
  const float u = ArrowFraction(age, m_flightTime);
  m_world = ArrowWorld(m_path, u, m_flightTime, m_size, m_pivot);
  // Sparkles come when the age enters a new 0.02 s slot, at most once per update. They need the
  // matrix set just above.
  if (m_kind == 1 && std::trunc(age / 0.02) != std::trunc((age - dt) / 0.02)) {
    SpawnArrowSparkles(D3DXVECTOR3(m_world._41, m_world._42, m_world._43), m_path.Direction(u), m_size, true);
  }
  return true;
}

bool CProjectile::Draw() {
  m_mesh.Render(m_world);
  DrawHeldGlow(m_held, D3DXVECTOR3(m_world._41, m_world._42, m_world._43), m_layer == 0);
  return true;
}

}  // namespace efEffect

efEffect::CProjectile* SpawnGlowArrow(const D3DXVECTOR3& start, const D3DXVECTOR3& end, float size,
                                      double flight_time) {
  // The midpoint as apex keeps the path straight. Size 2 gives an arrow of 3 and, by the
  // constructor's own 1.5, a glow of 4.5.
  return new efEffect::CProjectile(1, start, (start + end) * 0.5f, end, 1.5f * size, flight_time);
}
