/*
 * Throws weapons that rise to a launch point, hover there and fly at a target. CFireSpear runs the
 * whole throw from its own clock: PathPoint turns a time into a position, and Update uses it to
 * move the sprite, lay the smoke trail, notice the launch and end with the impact. The sprite
 * belongs to the effect, which advances, draws and deletes it itself. The spawn functions differ
 * in the points, timings and sizes they pass, and some start throws late with negative clocks.
 */
#include "effect/status/fire_spear.h"

#include <algorithm>
#include <cmath>

#include "effect/billboard.h"
#include "effect/effect_random.h"
#include "effect/effect_resources.h"
#include "effect/effect_sound.h"
#include "effect/kit/effect_spawn.h"
#include "effect/kit/effect_spawn_kit.h"
#include "effect/kit/fire_bottles.h"
#include "effect/kit/hit_presets.h"
#include "effect/kit/status_particles.h"
#include "effect/status/held_pieces.h"
#include "effect/vertex_mgr.h"

namespace {

constexpr float kSpearTwoPi = static_cast<float>(2 * kEffectPi);
// The weapon pictures' width over their height.
constexpr float kWeaponAspect = 0.14432989f;

D3DXVECTOR3 flat_heading(const D3DXVECTOR3& position, const D3DXVECTOR3& target) {
  D3DXVECTOR3 d = target - position;
  d.y = 0;
  D3DXVec3Normalize(&d, &d);
  return d;
}

}  // namespace

namespace efEffect {

CFireSpear::CFireSpear(const char* texture, const D3DXVECTOR3& start_point, const D3DXVECTOR3& launch_point,
                       const D3DXVECTOR3& target_point, float weapon_size, float impact_size, int ring_count,
                       double rise, double hold, double flight, double trail_start)
    : CEffect(2, EffectSpawnGroup2 ? 2u : 1u, 1, 0.0, 0),
      trailStart(trail_start),
      start(start_point),
      launchPoint(launch_point),
      target(target_point),
      size(weapon_size),
      impactSize(impact_size),
      ringCount(ring_count),
      hasTrail(trail_start >= 0 ? 1 : 0) {
  // Negative phases count as 0. The phases are then kept as fractions of the total: 0.5, 0.5 and
  // 0.25 s give a duration of 1.25, a rise up to 0.4 and a launch at 0.8.
  rise = std::max(0.0, rise);
  hold = std::max(0.0, hold);
  flight = std::max(0.0, flight);
  duration = rise + hold + flight;
  // A throw of no length at all is over at once: it counts as all flight.
  riseFraction = duration > 0 ? static_cast<float>(rise / duration) : 0.0f;
  launchFraction = duration > 0 ? static_cast<float>((rise + hold) / duration) : 0.0f;
  // Taken from launch point to target, so the weapon already points along its flight while it
  // rises and hovers.
  D3DXVECTOR3 d = target - launchPoint;
  D3DXVec3Normalize(&direction, &d);
  const BillboardDesc desc(0, start, kWeaponAspect * size, size, 0xFFFFFFFF, nullptr);
  sprite = new CPRSprite(desc, 2, 0, direction, 0, duration);
  sprite->m_faceCamera = 1;
  sprite->m_sheet = SpriteSheetAnim{1, 0.7, 0.125f, 1.0f, 8, 1, 8, 0, EaseLinear};
  D3DTexture* picture = nullptr;
  if (GetEffectTexture(&picture, texture)) sprite->SetTexture(picture);
  FadeAlpha(sprite, riseFraction, 0.99f);
  RegisterEffect(this, 5);
}

CFireSpear::~CFireSpear() {
  delete sprite;
  sprite = nullptr;
}

// Depends on nothing but the time and the fixed throw data, which lets Update ask for earlier
// points too. With fractions 0.4 and 0.8, u = 0.9 lies halfway from launch point to target. A
// launchFraction of 1 means no flight time, and returning the target there avoids dividing by 0.
D3DXVECTOR3 CFireSpear::PathPoint(double tau) const {
  const float u = duration > 0 ? static_cast<float>(std::min(1.0, tau / duration)) : 1.0f;
  if (u < riseFraction) return start + (launchPoint - start) * (u / riseFraction);
  if (u < launchFraction) return launchPoint;
  if (launchFraction >= 1.0f) return target;
  return launchPoint + (target - launchPoint) * ((u - launchFraction) / (1 - launchFraction));
}

void CFireSpear::SpawnLaunchRings(double delay, std::uint32_t color) {
  if (CPrimitive* glow = SpawnTexturedPrimitiveSqrt("circle_04", launchPoint, 0.6, 4.5f * size, 0x646464C8, &direction)) {
    glow->m_depthTest = 0;
    glow->m_time = -delay;
  }
  for (int i = 0; i < 5; ++i) {
    const float f = static_cast<float>(i) / 5;
    const BillboardDesc desc(kSpearTwoPi * SpawnFraction(), launchPoint + direction * (0.5f * size * f), 0, 0, color,
                             nullptr);
    CBillboard* ring = AddTexturedBillboard("wind_00", new CPrimitive(desc, 5, 1, direction, 0, 0.6));
    if (!ring) continue;
    const float reach = (1 - 0.1f * f) * 1.5f * size;
    LerpSizeTo(ring, reach, reach, EaseSqrt);
    FadeAlpha(ring, 0, 0.7f);
    ring->m_depthTest = 0;
    ring->m_time = -(delay + 0.05 * f);
  }
}

void CFireSpear::Impact() {
  const float m = impactSize;
  if (hasTrail) {
    const float v = m / 6;
    new CFire(target, 3 * v, 3 * v, 0.45f * v, 9 * v, 13, 0xA0C85032, 0xC8F0321F, true, 0.035, 1.4);
    SpawnTexturedBillboard("circle_11", target + D3DXVECTOR3(0, m / 2, 0), 0.7, 2.5f * m, 0x64C85032, 5);
    for (const char* name : {"ef063", "ef064", "ef704", "ef703"}) PlaySoundEffect(name, 100, 0);
  } else {
    SpawnImpactFlash(target, m);
    PlaySoundEffect("sb020", 100, 0);
  }
}

bool CFireSpear::Update(double dt) {
  const double t = m_time;
  const double u = duration > 0 ? std::min(1.0, t / duration) : 1.0;
  // Advance first, then overwrite the position, so that the path decides where the sprite is
  // drawn.
  AdvanceHeldPiece(sprite, dt);
  const D3DXVECTOR3 at = PathPoint(t);
  sprite->m_cur.position[0] = at.x;
  sprite->m_cur.position[1] = at.y;
  sprite->m_cur.position[2] = at.z;
  if (hasTrail && t >= trailStart) {
    if (Crossed(t, dt, trailStart)) {
      PlaySoundEffect("ef063", 100, 0);
      PlaySoundEffect("ef064", 100, 0);
    }
    // The puffs run one frame behind, at the path points of the frame before.
    const double interval = u >= launchFraction ? 0.025 : 0.15;
    const std::uint64_t n = EmissionCount(t - dt, dt, interval);
    for (std::uint64_t k = 0; k < n; ++k) {
      // Each group of eight is placed where the weapon was at tau and handed the time since then,
      // so a long frame still leaves an evenly timed trail.
      const double tau = t - dt + static_cast<double>(k) * interval;
      const D3DXVECTOR3 q = PathPoint(tau);
      for (int i = 0; i < 8; ++i)
        if (CBillboard* puff = SpawnArcSmokePuff(q + direction * (0.125f * size * static_cast<float>(i)), 0xC8C85032,
                                                 0.2f * size, 5, 5, 0.4, t - tau))
          puff->m_depthTest = 1;
    }
  }
  // The throw is the frame in which the weapon leaves its launch point.
  const double before = duration > 0 ? std::min(1.0, (t - dt) / duration) : 1.0;
  // True only in the frame that crosses launchFraction, so the rings and sounds come once.
  if (dt > 0 && before < launchFraction && u >= launchFraction) {
    if (ringCount != 0) {
      for (int j = 0; j < ringCount; ++j) SpawnLaunchRings(0.1 * j, hasTrail ? 0x78C85032 : 0x786464C8);
      PlaySoundEffect("ef044", 100, 0);
    }
    PlaySoundEffect("ef037", 100, 0);
  }
  if (u >= 1) {
    if (impactSize > 0) Impact();
    return false;
  }
  return true;
}

bool CFireSpear::Draw() {
  DrawHeldPiece(sprite);
  return true;
}

}  // namespace efEffect

// Puts the launch point 5.75 behind the position, away from the target, and 4.5 to 6.5 up.
D3DXVECTOR3 ThrowLaunchPoint(const D3DXVECTOR3& position, const D3DXVECTOR3& target) {
  const D3DXVECTOR3 d = flat_heading(position, target);
  const D3DXVECTOR3 behind = position - 3.25f * d;
  return behind - 2.5f * d + D3DXVECTOR3(0, 5 * (0.9f + 0.4f * SpawnFraction()), 0);
}

void SpawnSpearThrow(const D3DXVECTOR3& position, const D3DXVECTOR3& target) {
  new efEffect::CFireSpear("spear_p", position, ThrowLaunchPoint(position, target), target, 5, 0, 3, 0.5, 0.5, 0.25,
                           -1);
  PlaySoundEffect("ef075b", 100, 0);
  PlaySoundEffect("ef109b", 100, 0);
}

efEffect::CFireSpear* SpawnThrownWeapon(const char* texture, const D3DXVECTOR3& position, const D3DXVECTOR3& target) {
  return new efEffect::CFireSpear(texture, position, ThrowLaunchPoint(position, target), target, 3, 0, 0, 0.3, 0.05,
                                  0.25, -1);
}

void SpawnFireSpearVolley(const D3DXVECTOR3& position, const D3DXVECTOR3& target, float scale) {
  static constexpr double kDelays[9] = {0.4, 0.1, 0.3, 0.2, 0.0, 0.35, 0.05, 0.25, 0.15};
  const D3DXVECTOR3 d = flat_heading(position, target);
  // The launch points fan out on a half circle behind the position: turns run from -90 to 90
  // degrees in steps of 22.5, and i = 4, with no turn and no delay, goes first.
  for (int i = 0; i < 9; ++i) {
    D3DXMATRIX turn;
    D3DXMatrixRotationY(&turn, static_cast<float>(i) * static_cast<float>(kEffectPi) / 8 -
                                   static_cast<float>(kEffectPi) / 2);
    D3DXVECTOR3 w;
    D3DXVec3TransformNormal(&w, &d, &turn);
    const D3DXVECTOR3 behind = position - 6.5f * w;
    const D3DXVECTOR3 launch = behind - 5 * d + D3DXVECTOR3(0, 5 * (0.9f + 0.4f * SpawnFraction()), 0);
    const double q = 2 * kDelays[i];
    // The trail start takes q back off because the clock starts at -q: for i = 0, q is 0.8, the
    // trail begins at 0.8 on its own clock and thus 1.6 s after the call, the same moment for all
    // nine spears.
    auto* spear = new efEffect::CFireSpear("spear_f", position, launch, target, 5, scale, 1, 0.5, 1.5, 0.25, 1.6 - q);
    spear->m_time = -q;
  }
  PlaySoundEffect("ef075", 100, 0);
  PlaySoundEffect("ef109b", 100, 0);
}

void SpawnWeaponRain(const D3DXVECTOR3& position, float scale) {
  // Weapons start 13 up, move out to g + 8 and dive back in to g + 1, so they strike between 1 and
  // 14 from the centre, never on it. Only the spears, the even ones, get a launch ring and an
  // impact size.
  for (int a = 0; a < 30; ++a) {
    const bool spear = a % 2 == 0;
    const float phi = kSpearTwoPi * SpawnFraction();
    const D3DXVECTOR3 e(std::cos(phi), 0, std::sin(phi));
    const float g = 13 * std::sqrt(SpawnFraction());
    const D3DXVECTOR3 high(0, 13, 0);
    auto* weapon = new efEffect::CFireSpear(spear ? "spear_n" : "sword_n", position + high,
                                            position + (g + 8) * e + high, position + (g + 1) * e, 5,
                                            spear ? scale : 0, spear ? 1 : 0, 0.5, 1.0, 0.2, -1);
    weapon->m_time = -0.01 * a;
  }
  PlaySoundEffect("ef075", 100, 0);
  PlaySoundEffect("ef109b", 100, 0);
  // Rise and hold take 1.5 s, so these sounds fall on the first weapon's launch.
  for (const char* name : {"ef060", "ef061", "ef803"}) PlaySoundEffect(name, 100, 1.5);
}
