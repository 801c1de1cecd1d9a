/*
 * Builds short hit bursts from billboards, ring models, explosions and sparks around one impact
 * point. The free functions create their pieces at once, while CSkillHit1 and CShearHit wait for
 * their first Update, create their pieces there and return false to end. CMachineGun differs: it
 * owns its streak, advances it by hand over several updates and reports a trimmed screen rectangle
 * for it. Pieces made together are staggered by giving the later ones a negative start time.
 */
#include "effect/skills/strike_bursts.h"

#include <cmath>

#include "effect/billboard.h"
#include "effect/effect_camera.h"
#include "effect/effect_random.h"
#include "effect/effect_request.h"
#include "effect/effect_resources.h"
#include "effect/effect_sound.h"
#include "effect/kit/effect_cases.h"
#include "effect/kit/effect_mesh.h"
#include "effect/kit/effect_spawn.h"
#include "effect/kit/effect_spawn_kit.h"
#include "effect/kit/emitters.h"
#include "effect/kit/explosion_sprites.h"
#include "effect/kit/thrust_hit.h"
#include "effect/skills/critical_hit.h"
#include "effect/skills/skill_hit10.h"
#include "effect/vertex_mgr.h"

namespace {

constexpr float kBurstPi = static_cast<float>(kEffectPi);

// The result is null when AddTexturedBillboard returns null, so callers test it before adding
// tracks. With the depth test off, nearer scenery does not hide the burst.
CBillboard* burst_piece(const char* texture, const D3DXVECTOR3& at, double life, int layer, float w, float h,
                        float rotation, std::uint32_t color, const float* rect = nullptr) {
  CBillboard* b = AddTexturedBillboard(texture, new CBillboard(life, BillboardDesc(rotation, at, w, h, color, rect), layer));
  if (b) b->m_depthTest = 0;
  return b;
}

// Shared by both shear hits, which differ only in the explosion and streak colours; the ring wave
// keeps its own. CShearHit receives a fifth of s, so its widest flashes, 12 times its scale, come
// out at 12 * 0.2 = 2.4 times s.
void shear_body(const D3DXVECTOR3& p, float s, std::uint32_t explosion, std::uint32_t streaks) {
  SpawnRingWaveNoDepth(p, 0xFFC86432, 1.8f * s, 0x3C6464C8, 1.0f, 0.5);
  new efEffect::CExplode(p, 0.3f * s, true, explosion, 1, false, 0.4, 0.3f * s, 0);
  new efEffect::CExplode(p, 0.5f * s, true, explosion, 1, false, 0.4, 0.3f * s, 0.3f * s);
  SpawnTintedThrustSparks(p, 0, s);
  SpawnHitStreaksToward(p, streaks, 0.3f, 1.2f * s, 1.0, 0);
  new efEffect::CShearHit(p, 0.2f * s);
}

}  // namespace

namespace efEffect {

CSkillHit1::CSkillHit1(const D3DXVECTOR3& position, float scale)
    : CEffect(kEffectLogicLayer, 1, 1, 0.0, 1), m_position(position), m_size(7 * scale) {
  // The threshold and the wave use the plain scale, not m_size: at 2.5 the wave gets 30 * 2.5 = 75
  // while m_size is 17.5.
  if (scale >= 2.5f) SpawnRingWaveNoDepth(position, 0xA06464C8, 30 * scale, 0xC8C86432, 1.0f, 0.7);
}

bool CSkillHit1::Update(double) {
  const D3DXVECTOR3& p = m_position;
  const float s = m_size;
  for (int j = 0; j < 2; ++j) {
    const float turn = 2 * kBurstPi * SpawnFraction();
    auto* ring = new CEffectModel(
        0.25, MakeModelDesc(p, D3DXVECTOR3(0.3f * s, 0, 0.3f * s), turn, m_color1, m_color1, {0, 0, 5, 0.75f}), 5);
    // A ring whose mesh cannot be built is deleted and ends the whole burst, so the flash, sparks
    // and rays are left out too; a first ring that succeeded stays.
    if (!ring->m_model.BuildCylinder(16, 1.0f, 0.3f)) {
      delete ring;
      return false;
    }
    D3DTexture* picture = nullptr;
    GetEffectTexture(&picture, "effect06");
    ring->SetTexture(picture);
    // The y scale is zero at both ends of the track, which keeps the cylinder pressed flat into a
    // ring while x and z grow from 0.3 to 1 times the size.
    SetModelTrack(ring, kModelTrackScale, LerpVec3, EaseSqrt, {s, 0, s});
    // Opposite signs turn the two rings against each other.
    SetModelTrack(ring, kModelTrackRotation, VelocityFloat, EaseLinear, {j == 0 ? -kBurstPi / 10 : kBurstPi / 10});
    SetModelTrack(ring, kModelTrackAlpha, FadeInOut, EaseLinear, {0.2f}, {0.6f});
    ring->m_base.color2 = WithAlpha(ring->m_base.color2, 0);
    ring->m_axis = GetEffectCamera().forward;
    ring->m_axisMode = 1;
    ring->m_depthTest = 0;
  }
  if (CBillboard* flash = burst_piece("circle_18", p, 0.25, 5, 0, 0, 0, m_color1)) {
    LerpSizeTo(flash, 0.6f * s, 0.6f * s, EaseSqrtSqrt);
    FadeAlpha(flash, 0.2f, 0.65f);
  }
  for (int i = 0; i < 10; ++i) {
    const double life = 0.4 + 0.1 * RandomUnit();
    SpawnSkillSpark(p, m_color2, life, s, 0.3f + 0.2f * SpawnFraction(), false);
  }
  // One start angle is shared by the whole star, and the step of 1.2566371 is a fifth of a full
  // turn: with a0 = 0 the rays stand at 0, 72, 144, 216 and 288 degrees.
  const float a0 = 2 * kBurstPi * SpawnFraction();
  for (int i = 0; i < 5; ++i) {
    BillboardDesc desc(a0 + 1.2566371f * static_cast<float>(i), p, 0.3f, 0, WithAlpha(m_color1, 255), nullptr);
    desc.offset[1] = 0.8f;
    CBillboard* ray = AddTexturedBillboard("ball_05", new CBillboard(0.3, desc, 5));
    if (!ray) continue;
    ray->m_depthTest = 0;
    // Only the length grows, from 0 to 1.1 times the size; the width stays at 0.3. The offset
    // moves from 0.8 to 1.2 along with it, carrying the ray outwards.
    LerpSizeTo(ray, 0.3f, 1.1f * s, EaseSquare);
    LerpOffsetTo(ray, 0, 1.2f, EaseSquare);
    FadeAlpha(ray, 0, 0.7f);
  }
  return false;
}

CShearHit::CShearHit(const D3DXVECTOR3& position, float scale)
    : CEffect(kEffectLogicLayer, 1, 1, 0.0, 1), m_position(position), m_scale(scale) {
  for (const char* name : {"ef073", "ef060", "ef061", "ef704", "ef803"}) PlaySoundEffect(name, 100, 0);
}

bool CShearHit::Update(double) {
  const float s = m_scale;
  struct flash_t {
    double life;
    int layer;
    std::uint32_t color;
    float rect[4];
    float size;
  };
  // The rectangles are quarters of the texture. The third flash repeats the cell of the first in
  // faint white, at the size of the second and one layer higher.
  const flash_t flashes[] = {{0.4, 5, 0xA0C83232, {0.5f, 0.5f, 1, 1}, 7.5f * s},
                             {0.28, 5, 0xA0C83232, {0, 0.5f, 0.5f, 1}, 12 * s},
                             {0.4, 6, 0x3CFFFFFF, {0.5f, 0.5f, 1, 1}, 12 * s}};
  for (const flash_t& f : flashes) {
    CBillboard* flash = burst_piece("recite_0", m_position, f.life, f.layer, 0, 0, 0, f.color, f.rect);
    if (!flash) continue;
    LerpSizeTo(flash, f.size, f.size, EaseSqrt);
    FadeAlpha(flash, 0, 0.7f);
  }
  SpawnCriticalSparks(m_position, 0xFFC83232, 8 * s);
  return false;
}

CMachineGun::CMachineGun(const D3DXVECTOR3& position, float length, double duration, double start_time,
                         float direction, float width)
    : CEffect(5, 1, 1, start_time, 0), m_duration(duration), m_direction(direction) {
  BillboardDesc desc(0, position, 0, width, 0xC8FFFFFF, nullptr);
  desc.offset[0] = -direction;
  // Unlike the bullet below, the streak is not handed to AddTexturedBillboard: this object holds
  // it, updates it and deletes it in the destructor.
  m_streak = new CBillboard(duration, desc, 5);
  LerpSizeTo(m_streak, length, width, EaseLinear);
  if (CBillboard* bullet = burst_piece("ball_03", position, duration, 5, width, 0.25f * width, 0, 0xC8C86432)) {
    // The travel is direction times length, so a length of 6 with a direction of -1 moves the
    // bullet 6 units towards negative x.
    LerpPositionTo(bullet, position + D3DXVECTOR3(direction * length, 0, 0), EaseLinear);
    FadeAlpha(bullet, 0.1f, 0.9f);
  }
  PlaySoundEffect("ef044", 100, 0);
}

CMachineGun::~CMachineGun() { delete m_streak; }

bool CMachineGun::Update(double dt) {
  if (!m_streak) return false;
  // When the shot's update group is not in the current mask the step is zero, and the streak
  // stands still.
  const double step = (m_updateMask & EffectUpdateMask) ? dt : 0;
  if (m_time >= m_duration) return false;
  // The streak's clock must be moved here before its Update, since its owner is what drives it.
  m_streak->m_time += step;
  return m_streak->Update(step);
}

void CMachineGun::AddScreenRects(std::vector<EffectScreenRect>& rects) {
  if (!m_streak) return;
  float r[4];
  m_streak->GetScreenRect(r);
  // The factor is negative, so adding it to one edge and subtracting it from the other shrinks the
  // height by a fifth on both sides: edges 0 and 100 become 20 and 80.
  const float shave = (r[3] - r[1]) * 0.5f * -0.39999998f;
  r[3] += shave;
  r[1] -= shave;
  const float half = (r[2] - r[0]) / 2;
  // Half of the width is dropped according to the direction: edges 0 and 200 become 100 and 200
  // for a negative direction, and 0 and 100 for a positive or zero one.
  if (m_direction < 0)
    r[0] += half;
  else
    r[2] -= half;
  rects.push_back({r[0], r[1], r[2], r[3]});
}

}  // namespace efEffect

void SpawnShearHit(const D3DXVECTOR3& position, float scale) { shear_body(position, scale, 0x8CC85032, 0xC8C86432); }

void SpawnShearHitGreen(const D3DXVECTOR3& position, float scale) {
  shear_body(position, scale, 0x8C32C832, 0xC832C832);
}

efEffect::CMachineGun* SpawnMachineGunShot(const EffectRequest& request) {
  const D3DXVECTOR3& p = request.position;
  const float s = request.scale;
  for (const char* texture : {"hit1", "shine_00"}) {
    const float turn = 2 * kBurstPi * SpawnFraction();
    if (CBillboard* flash = burst_piece(texture, p, 0.25, 5, 0, 0, turn, 0xFFFF5032)) {
      LerpSizeTo(flash, s, s, EaseSqrtSqrt);
      FadeAlpha(flash, 0.2f, 0.65f);
    }
  }
  for (int i = 0; i < 5; ++i) {
    const double life = 0.25 + 0.1 * RandomUnit();
    SpawnSkillSpark(p, 0xC8C85032, life, s, 0.1f + 0.1f * SpawnFraction(), false);
  }
  if (CBillboard* glow = burst_piece("ball_02", p, 0.25, 5, 3 * s, 3 * s, 0, 0x46C85032)) FadeAlpha(glow, 0.05f, 0.7f);
  // The flashes, sparks and glow above run on their own; the returned shot is left to the caller,
  // who must keep the pointer.
  return new efEffect::CMachineGun(p, RequestLength(request.param1.f), 0.25, request.time, request.direction.x,
                                   0.25f * s);
}

void SpawnHeavyStrikeHit(const D3DXVECTOR3& position, bool large, float scale) {
  const D3DXVECTOR3& p = position;
  const float s = scale;
  // A large hit enlarges the shine, along-streaks, sprites and explosions by a fifth; the circles
  // and toward-streaks keep their size.
  const float k = large ? 1.2f : 1.0f;
  SpawnHitStreaksToward(p, 0xC8C86432, 0.1f, 1.2f * s, 1.0, 0);
  SpawnShineFlash(p, 0x00C86432, 2.5f * s * k, 0x00C83232, 0.2, 0);
  SpawnHitStreaksAlong(p, 0xF0C83232, 1.5f * s * k, 16, 0.7f, 0.8, 0);
  new efEffect::CConcentrate(p, 0x786464C8, 5, 0.15, 0.005, 8 * s, 0.2f);
  if (large) new efEffect::CConcentrate(p, 0x78C86432, 5, 0.15, 0.005, 8 * s, 0.2f);
  for (int i = 0; i < 20; ++i) {
    // Separate statements fix the order of the two draws; inside one argument list C++ would leave
    // that order open.
    const float b = 2 * kBurstPi * SpawnFraction();
    const float a = 2 * kBurstPi * SpawnFraction();
    const D3DXVECTOR3 d = DirectionFromAngles(a, b);
    const float size = (0.2f + 0.2f * SpawnFraction()) * s * k;
    // The distance from the centre grows with i, from 0 to 19 / 40 = 0.475 times s, while the last
    // argument climbs from 0 to 0.114, so the cloud spreads as the loop runs.
    SpawnExplosionSprites(p + d * (static_cast<float>(i) * s / 40), false, size, 0.7, 0.006 * i);
  }
  for (int i = 0; i < 3; ++i) new efEffect::CExplode(p, s * k, true, 0x8CC85032, 1, false, 0.7, 0.3f * s * k, 0);
  for (int i = 0; i < 2; ++i)
    if (CBillboard* circle = SpawnTexturedBillboardSqrt("circle_11", p, 0.4, 2 * s, 0x64C83232, 5))
      circle->m_time = -0.08 * i;
  SpawnTexturedBillboardSqrt("circle_04", p, 0.4, 4 * s, 0x64FFFFFF, 5);
  for (const char* name : {"ef073", "ef060", "ef061", "ef704", "ef803", "ef703", "ef078c"})
    PlaySoundEffect(name, 100, 0);
}
