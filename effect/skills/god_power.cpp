/*
 * Runs a charged strike as an effect with its own clock, and a rock thrust as a single call. The
 * strike's constructor lines up all charging cones at once with staggered clocks; Update then
 * waits for m_charge, releases the hit once, and sends out balls and cones until both counters are
 * full. The thrust creates all its pieces immediately and leaves them to run.
 */
#include "effect/skills/god_power.h"

#include <cmath>

#include "effect/billboard.h"
#include "effect/effect_random.h"
#include "effect/effect_resources.h"
#include "effect/effect_sound.h"
#include "effect/kit/effect_mesh.h"
#include "effect/kit/effect_spawn.h"
#include "effect/kit/effect_spawn_kit.h"
#include "effect/kit/thrust_hit.h"
#include "effect/kit/view_frames.h"
#include "effect/vertex_mgr.h"

namespace {

constexpr float kGodPi = static_cast<float>(kEffectPi);

// The 24 balls run through these 12 colours twice; white stands at both ends, so the 12th and 13th
// balls are both white.
constexpr std::uint32_t kBallPalette[12] = {0x64FFFFFF, 0x6464FA14, 0x6432C832, 0x646464C8, 0x643232C8, 0x64643296,
                                            0x64969632, 0x64C86432, 0x64C85032, 0x64C83232, 0x64C86496, 0x64FFFFFF};

// A white "effect06" cone of 32 segments; null (nothing left) when its mesh cannot be built.
CEffectModel* god_cone(double life, const D3DXVECTOR3& at, const D3DXVECTOR3& scale) {
  auto* cone = new CEffectModel(life, MakeModelDesc(at, scale, 0, 0xFFFFFFFF, 0xFFFFFFFF, {0, 0, 3, 1}), 5);
  // The mesh is built before the texture is fetched, so a failure only has the cone itself to
  // delete. Callers must test for null.
  if (!cone->m_model.BuildCylinder(32, 1.2f, 0.6f)) {
    delete cone;
    return nullptr;
  }
  D3DTexture* picture = nullptr;
  GetEffectTexture(&picture, "effect06");
  cone->SetTexture(picture);
  return cone;
}

// Leaves the two base colours with different alpha, 0 against 150 of 255, so the cone is clear at
// one colour and about 59 % opaque at the other before its alpha track acts.
void cone_axis(CEffectModel* cone, const D3DXVECTOR3& axis) {
  cone->m_base.color1 = WithAlpha(cone->m_base.color1, 0);
  cone->m_base.color2 = WithAlpha(cone->m_base.color2, 150);
  cone->m_axis = axis;
  cone->m_axisMode = 1;
}

}  // namespace

namespace efEffect {

CGodPower::CGodPower(const D3DXVECTOR3& position, const D3DXVECTOR3& direction, int cones, float scale)
    : CEffect(kEffectLogicLayer, 1, 1, 0.0, 1), m_charge(0.15 * cones), m_position(position), m_scale(scale) {
  D3DXVec3Normalize(&m_direction, &direction);
  const float w = 3 * scale;
  for (int i = 0; i < cones; ++i) {
    CEffectModel* cone = god_cone(0.3, position, D3DXVECTOR3(1.2f * w, -2.0f, 1.2f * w));
    if (cone) {
      const D3DXVECTOR3 to = position + 0.2f * w * m_direction;
      SetModelTrack(cone, kModelTrackPosition, LerpVec3, EaseSqrt, {to.x, to.y, to.z});
      // Each cone narrows from 3.6 to 0.6 times the scale while its height value goes from -2 to
      // -8; the height does not follow the scale.
      SetModelTrack(cone, kModelTrackScale, LerpVec3, EaseSqrt, {0.2f * w, -8.0f, 0.2f * w});
      SetModelTrack(cone, kModelTrackAlpha, FadeInOut, EaseLinear, {0.1f}, {0.7f});
      cone_axis(cone, m_direction);
      // Starts are 0.15 s apart and a cone lives 0.3 s, so neighbours overlap. With 3 cones the
      // charge is 0.45 s, and the last cone, started at 0.3 s, is halfway through at the release.
      cone->m_time = -0.15 * i;
    }
    PlaySoundEffect("ef109", 100, 0.15 * i);
    PlaySoundEffect("ef70z", 100, 0.15 * i);
  }
}

bool CGodPower::Update(double dt) {
  const double t = m_time;
  if (t < m_charge) return true;
  const D3DXVECTOR3& p = m_position;
  const D3DXVECTOR3& d = m_direction;
  const float s = m_scale;
  // The flag lets the hit, sparks and sounds happen once, in the first update at or past the
  // charge time.
  if (!m_released) {
    m_released = true;
    SpawnTintedThrustSparks(p, 0, s);
    new CHitThrust2(p, d, true, 0.5f * s);
    for (const char* name : {"ef044", "ef048", "ef082", "ef703", "ef931", "ef933"}) PlaySoundEffect(name, 100, 0);
  }
  // The cap keeps a long step from sending more than 24 balls. The counter rises even when no
  // billboard came back, because the end test below waits for it; the cone loop counts the same
  // way. At 0.02 s apart, 24 balls take about 0.48 s.
  for (std::uint64_t n = EmissionCount(t, dt, 0.02); n > 0 && m_balls < 24; --n) {
    const BillboardDesc desc(0, p, s, s, kBallPalette[m_balls % 12], nullptr);
    if (CBillboard* ball = AddTexturedBillboard("ball_02", new CBillboard(0.4, desc, 5))) {
      LerpPositionTo(ball, p + 5 * s * d, EaseLinear);
      FadeAlpha(ball, 0.1f, 0.7f);
      ball->m_depthTest = 0;
    }
    ++m_balls;
  }
  for (std::uint64_t n = EmissionCount(t, dt, 0.1); n > 0 && m_cones < 3; --n) {
    const float x = 0.8f * s;
    // A direction of exactly straight up keeps the start at the point. Otherwise the cone starts
    // 0.8 scales ahead and is drawn back to the point while it widens to 4.8 scales.
    const D3DXVECTOR3 start = d.y == 1.0f ? p : p + x * d;
    if (CEffectModel* cone = god_cone(0.4, start, D3DXVECTOR3(x, -8.0f, x))) {
      SetModelTrack(cone, kModelTrackPosition, LerpVec3, EaseSquare, {p.x, p.y, p.z});
      SetModelTrack(cone, kModelTrackScale, LerpVec3, EaseSquare, {4.8f * s, -2.0f, 4.8f * s});
      SetModelTrack(cone, kModelTrackAlpha, FadeInOut, EaseLinear, {0.1f}, {0.7f});
      cone_axis(cone, d);
    }
    ++m_cones;
  }
  return !(m_balls >= 24 && m_cones >= 3);
}

}  // namespace efEffect

void SpawnRockThrust(const D3DXVECTOR3& position, float scale, float angle) {
  const D3DXVECTOR3& p = position;
  const float s = scale;
  const D3DXVECTOR3 v = YawDirection(angle);
  D3DXVECTOR3 axis;
  float turn;
  // The turn that carries the up axis onto the thrust direction also carries a flat circle in x
  // and z into the plane across the thrust, where the first chips start.
  efEffect::AxisAngleBetween(&axis, &turn, D3DXVECTOR3(0, 1, 0), v);
  D3DXMATRIX m;
  D3DXMatrixRotationAxis(&m, &axis, turn);
  for (int i = 0; i < 12; ++i) {
    const float z = (0.05f - 0.030000001f * SpawnFraction()) * s;
    const double life = 0.4 + 0.1 * RandomUnit();
    const float b = 2 * kGodPi * SpawnFraction();
    const D3DXVECTOR3 ring(0.6f * s * std::cos(b), 0, 0.6f * s * std::sin(b));
    D3DXVECTOR3 l;
    D3DXVec3TransformCoord(&l, &ring, &m);
    const float rotation = 2 * kGodPi * SpawnFraction();
    CBillboard* chip =
        AddTexturedBillboard("stone_01", new CBillboard(life, BillboardDesc(rotation, p + l, z, z, 0xC8F08C46, nullptr), 5));
    if (!chip) continue;
    LerpPositionTo(chip, p + l + v * (s * (1.2f + 1.2f * SpawnFraction())), EaseSqrt);
    FadeAlpha(chip, 0.1f, 0.7f);
    chip->m_depthTest = 0;
    chip->m_time = -0.2 * RandomUnit();
  }
  for (int i = 0; i < 12; ++i) {
    const float z = (0.07f + 0.13f * SpawnFraction()) * s;
    const double life = 0.4 + 0.1 * RandomUnit();
    const float rotation = 2 * kGodPi * SpawnFraction();
    CBillboard* chip =
        AddTexturedBillboard("stone_01", new CBillboard(life, BillboardDesc(rotation, p, z, z, 0xC8F08C46, nullptr), 5));
    if (!chip) continue;
    const float c = 2 * kGodPi * SpawnFraction();
    const float k = 0.8f + 0.40000004f * SpawnFraction();
    // These chips leave the point itself and spread in the x-y plane, without the turn applied to
    // the ring.
    LerpPositionTo(chip, p + k * s * D3DXVECTOR3(std::sin(c), std::cos(c), 0), EaseSqrt);
    FadeAlpha(chip, 0.1f, 0.7f);
    chip->m_depthTest = 0;
    chip->m_time = -0.2 * RandomUnit();
  }
  for (int i = 0; i < 2; ++i)
    if (CPrimitive* circle = SpawnTexturedPrimitiveSqrt("circle_11", p, 0.4, 2 * s, 0x64C86432, &v))
      circle->m_time = -0.08 * i;
  SpawnTexturedPrimitiveSqrt("circle_04", p, 0.4, 4 * s, 0x64FFFFFF, &v);
  SpawnTintedThrustSparks(p, 0, s);
  new efEffect::CHitThrust2(p, v, false, 0.5f * s);
  for (const char* name : {"ef703", "ef095", "ef704", "ef933", "ef061", "ef806", "ef060", "ef073", "ef803"})
    PlaySoundEffect(name, 100, 0);
}
