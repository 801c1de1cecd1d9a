/*
 * Builds light effects out of short-lived billboards and funnel meshes. Each Update asks
 * EmissionCount how many pieces fall due in the step for a given interval, creates them and gives
 * them position, size, rotation or alpha tracks, after which this code does not touch them again.
 * CVivevSkill7 orients its streaks through a matrix prepared in its constructor and ends itself by
 * returning false; CYinyang and CFlowerLight spread the shared streak and glow helpers round a
 * vertical axis and keep running. SpawnRingBurstSkill lays out a staggered flash along a heading
 * and then launches the beam from the same point.
 */
#include "effect/skills/light_beam.h"

#include <cmath>

#include "effect/billboard.h"
#include "effect/effect_random.h"
#include "effect/effect_resources.h"
#include "effect/effect_sound.h"
#include "effect/kit/effect_mesh.h"
#include "effect/kit/effect_spawn.h"
#include "effect/kit/effect_spawn_kit.h"
#include "effect/kit/rising_smoke.h"
#include "effect/kit/view_frames.h"
#include "effect/vertex_mgr.h"

namespace {

constexpr float kLightPi = static_cast<float>(kEffectPi);
const D3DXVECTOR3 kLightUp(0, 1, 0);

// A cone or funnel of the beam: pale yellow at its first ring, red at its
// last, its first ring clear and its last at alpha 150 of the fade; null
// (nothing left) when its mesh cannot be built.
CEffectModel* beam_funnel(double life, const ModelDesc& desc, float last_radius) {
  // The mesh is built before the texture is fetched, so on failure there is just the model to
  // delete, and callers must test for null.
  auto* model = new CEffectModel(life, desc, 5);
  if (!model->m_model.BuildCylinder(32, 1.2f, last_radius)) {
    delete model;
    return nullptr;
  }
  D3DTexture* picture = nullptr;
  GetEffectTexture(&picture, "effect06");
  model->SetTexture(picture);
  return model;
}

void funnel_colors(CEffectModel* model, const D3DXVECTOR3& axis) {
  // The fade works in fractions of the life: up over the first tenth and down from seven tenths.
  // For the 0.56 s cone that is full strength from 0.056 s to about 0.39 s.
  SetModelTrack(model, kModelTrackAlpha, FadeInOut, EaseLinear, {0.1f}, {0.7f});
  // The fractions are byte colours over 255: 0.90196 is 230, 0.70588 is 180, 0.78431 is 200 and
  // 0.19608 is 50. The alpha of the two ends is set separately through the base colours below.
  model->m_model.SetRingColors(1.0f, 0.90196f, 0.70588f, 0, 0.78431f, 0.19608f, 0.19608f, 0, EaseLinear);
  model->m_base.color1 = WithAlpha(model->m_base.color1, 0);
  model->m_base.color2 = WithAlpha(model->m_base.color2, 150);
  model->m_axis = axis;
  model->m_axisMode = 1;
  model->m_depthTest = 0;
}

// A piece of the held lights: flat on the ground or facing the camera, on
// its layer with depth test on.
CBillboard* light_piece(const char* texture, bool flat, const D3DXVECTOR3& at, float w, float h, std::uint32_t color,
                        double life, int layer) {
  // The flat flag also decides the concrete type: true gives a CPrimitive with an upward normal,
  // false a plain CBillboard. A caller that casts the result down must pass true.
  const BillboardDesc desc(0, at, w, h, color, nullptr);
  CBillboard* piece = flat ? new CPrimitive(desc, layer, 0, kLightUp, 0, life) : new CBillboard(life, desc, layer);
  return AddTexturedBillboard(texture, piece);
}

// Starts a thin streak near the rim of a circle of radius s and moves it up and slightly outwards.
// With s = 10 and every random fraction at 0.5, w is 3, the start radius is 8.55, the end radius
// 1.125 times that (about 9.6) and the climb 11.25.
void rising_streak(const D3DXVECTOR3& p, float s, std::uint32_t color, int layer) {
  const float w = (0.2f + 0.2f * SpawnFraction()) * s;
  const float m = (0.9f + 0.1f * SpawnFraction()) * 0.9f;
  const float c = 2 * kLightPi * SpawnFraction();
  const float r = m * s;
  const D3DXVECTOR3 q = p + D3DXVECTOR3(r * std::cos(c), 0, r * std::sin(c));
  // The cast is valid because the flat argument is true, so light_piece made a CPrimitive;
  // AlignStreak below needs that type.
  auto* streak = static_cast<CPrimitive*>(light_piece("ball_03", true, q, 0.1f * w, 2 * w, color, 1.2, layer));
  if (!streak) return;
  const float e = (0.9f + 0.45f * SpawnFraction()) * s;
  const D3DXVECTOR3 end = p + D3DXVECTOR3(1.125f * r * std::cos(c), e, 1.125f * r * std::sin(c));
  LerpPositionTo(streak, end, EaseLinear);
  // The streak is turned along its own path, outward lean included, so its long side follows its
  // movement. The climb is at least 0.9 * s, so the vector has a length to normalize unless s is
  // 0.
  D3DXVECTOR3 along = end - q;
  D3DXVec3Normalize(&along, &along);
  AlignStreak(streak, along);
  FadeAlpha(streak, 0.2f, 0.8f);
}

void rising_glow(const char* texture, const D3DXVECTOR3& p, float s, std::uint32_t color, int layer) {
  const float c = 2 * kLightPi * SpawnFraction();
  // The radius is linear in the random fraction, not its square root, so glows crowd towards the
  // middle of the circle rather than covering it evenly.
  const float r = SpawnFraction() * s;
  const D3DXVECTOR3 q = p + D3DXVECTOR3(r * std::cos(c), 0, r * std::sin(c));
  const float z = (0.2f + 0.2f * SpawnFraction()) * s;
  CBillboard* glow = light_piece(texture, false, q, z, 2 * z, color, 1.4, layer);
  if (!glow) return;
  LerpPositionTo(glow, q + D3DXVECTOR3(0, (2 + 0.5f * SpawnFraction()) * s, 0), EaseLinear);
  FadeAlpha(glow, 0.1f, 0.7f);
}

}  // namespace

namespace efEffect {

// Prepares the turn from vertical to the heading and fires the opening cone. The direction is
// expected to have unit length, because the offsets below multiply it by plain distances: with a
// scale of 30 the cone starts 15 units out and ends 60 units out.
CVivevSkill7::CVivevSkill7(const D3DXVECTOR3& position, const D3DXVECTOR3& direction, float scale)
    : CEffect(kEffectLogicLayer, 1, 1, 0.0, 1), m_position(position), m_direction(direction), m_scale(scale) {
  D3DXVECTOR3 axis;
  float angle;
  AxisAngleBetween(&axis, &angle, kLightUp, direction);
  D3DXMatrixRotationAxis(&m_turn, &axis, angle);
  const float s = scale;
  const ModelDesc desc =
      MakeModelDesc(position + 0.5f * s * direction, D3DXVECTOR3(0.3f * s, -0.5f * s, 0.3f * s), 0, 0xFFFF6446,
                    0xFFFF6446, {0, 0, 3, 1});
  if (CEffectModel* cone = beam_funnel(0.56, desc, 0)) {
    const D3DXVECTOR3 tip = position + 2 * s * direction;
    SetModelTrack(cone, kModelTrackPosition, LerpVec3, EaseSqrt, {tip.x, tip.y, tip.z});
    // Width goes to 0 while the length grows from 0.5 * s to 2 * s, which is what draws the cone
    // out into a line. The negative y scale is kept at both ends, so the mesh never flips over on
    // the way.
    SetModelTrack(cone, kModelTrackScale, LerpVec3, EaseSqrt, {0, -2 * s, 0});
    funnel_colors(cone, direction);
  }
  for (const char* name : {"ef073", "ef044", "ef082", "ef703", "ef810", "ef933"}) PlaySoundEffect(name, 100, 0);
}

// Emits streaks every 0.01 s and funnel pairs every 0.02 s, catching up on several at once after a
// long step. The streaks come first, so the update that spawns the tenth pair, at about 0.2 s,
// still adds its streaks before returning false.
bool CVivevSkill7::Update(double dt) {
  const double t = m_time;
  const float k = 0.3f * m_scale;
  for (std::uint64_t n = EmissionCount(t, dt, 0.01); n > 0; --n) {
    const double life = (0.4 + 0.2 * RandomUnit()) * 0.3;
    const float w = (0.02f + 0.04f * SpawnFraction()) * k;
    const float l = (0.8f + 0.8f * SpawnFraction()) * k;
    const float m = 1 + 0.2f * SpawnFraction();
    const float c = 2 * kLightPi * SpawnFraction();
    // The circle is made in the horizontal plane and then turned by m_turn, which leaves it square
    // to the beam's direction; start points lie between 1 and 1.2 times k from the axis.
    const D3DXVECTOR3 around(std::cos(c), 0, std::sin(c));
    D3DXVECTOR3 r;
    D3DXVec3TransformNormal(&r, &around, &m_turn);
    const D3DXVECTOR3 start = m_position + m * k * r;
    const BillboardDesc desc(0, start, w, l, 0x78C86432, nullptr);
    auto* streak = static_cast<CPrimitive*>(AddTexturedBillboard("effect06", new CPrimitive(desc, 5, 0, kLightUp, 0, life)));
    if (!streak) continue;
    const float travel = 4 + 2 * SpawnFraction();
    D3DXVECTOR3 forward;
    D3DXVec3TransformNormal(&forward, &kLightUp, &m_turn);
    // Half of a travel between 4 and 6 gives a path of 2 to 3 times k, measured along the beam.
    const D3DXVECTOR3 path = 0.5f * travel * k * forward;
    LerpPositionTo(streak, start + path, EaseLinear);
    FadeAlpha(streak, 0.2f, 0.8f);
    D3DXVECTOR3 facing;
    D3DXVec3Normalize(&facing, &path);
    AlignStreak(streak, facing);
  }
  for (std::uint64_t n = EmissionCount(t, dt, 0.02); n > 0; --n) {
    // m_pairs is read again for each pair, so several pairs due in one step still land at
    // different places: the first at 0.2 of the scale along the beam, the tenth at 1.1.
    const D3DXVECTOR3 centre = m_position + (static_cast<float>(m_pairs + 2) * m_scale / 10) * m_direction;
    for (const float q : {0.7f, 0.35f}) {
      const float wide = 0.2f * m_scale * q;
      // A ring starts 0.4 of the scale ahead of its centre and slides back to it while widening
      // sixfold, from 0.2 to 1.2 of the scale times q. Its length shrinks from 8 * q to 2 * q,
      // independent of the scale.
      const ModelDesc desc = MakeModelDesc(centre + 0.4f * m_scale * m_direction, D3DXVECTOR3(wide, -8 * q, wide), 0,
                                           0xFFFF6446, 0xFFFF6446, {0, 0, 3, 1});
      CEffectModel* ring = beam_funnel(0.4, desc, 0.6f);
      if (!ring) return false;
      SetModelTrack(ring, kModelTrackPosition, LerpVec3, EaseSqrt, {centre.x, centre.y, centre.z});
      const float grown = 1.2f * m_scale * q;
      SetModelTrack(ring, kModelTrackScale, LerpVec3, EaseSqrt, {grown, -2 * q, grown});
      funnel_colors(ring, m_direction);
    }
    // The count lasts across updates and is checked inside the loop, so a long step cannot spawn
    // an eleventh pair.
    if (++m_pairs >= 10) return false;
  }
  return true;
}

CYinyang::CYinyang(const D3DXVECTOR3& position, float scale)
    : CEffect(kEffectLogicLayer, 1, 1, 0.0, 5), m_position(position), m_scale(scale) {}

bool CYinyang::Update(double dt) {
  const double t = m_time;
  const D3DXVECTOR3& p = m_position;
  const float s = m_scale;
  const std::uint64_t sigils = EmissionCount(t, dt, 0.03);
  for (std::uint64_t j = 0; j < sigils; ++j) {
    // The start angle follows the time at which this sigil fell due, at half a radian per second,
    // so sigils emitted in one step are still 0.015 apart. With a life of 0.5 s and one every 0.03
    // s, about 16 overlap, which is why the alpha of a single one is as low as 0x24.
    const auto rho = static_cast<float>((t - dt + 0.03 * static_cast<double>(j)) * 0.5);
    const BillboardDesc desc(rho, p, 0.9f * s, 0.9f * s, 0x24FFFFFF, nullptr);
    CBillboard* sigil = AddTexturedBillboard("yinyang", new CPrimitive(desc, 2, 0, kLightUp, 0, 0.5));
    if (!sigil) continue;
    LerpRotationTo(sigil, rho + 0.1f, EaseLinear);
    FadeAlpha(sigil, 0.3f, 0.7f);
  }
  for (std::uint64_t n = EmissionCount(t, dt, 0.7); n > 0; --n) {
    // The toggle starts false, so the first ring is the strong one on layer 6 with alpha 224 and
    // the next the weak one on layer 5 with 112. It flips before the ring is created, so a ring
    // that fails does not upset the alternation.
    const int layer = m_ringToggle ? 5 : 6;
    const std::uint32_t color = WithAlpha(0x808080, m_ringToggle ? 112 : 224);
    m_ringToggle = !m_ringToggle;
    CBillboard* ring = light_piece("circle_04", true, p, 0.8f * s, 0.8f * s, color, 2.4, layer);
    if (!ring) continue;
    LerpSizeTo(ring, 1.2f * s, 1.2f * s, EaseSqrt);
    FadeAlpha(ring, 0.1f, 0.7f);
  }
  for (std::uint64_t n = EmissionCount(t, dt, 0.05); n > 0; --n) {
    const int layer = m_streakToggle ? 5 : 6;
    const std::uint32_t color = WithAlpha(0x808080, m_streakToggle ? 96 : 240);
    m_streakToggle = !m_streakToggle;
    rising_streak(p, s, color, layer);
  }
  for (std::uint64_t n = EmissionCount(t, dt, 0.05); n > 0; --n) {
    const char* texture = m_glowToggle ? "ball_02" : "ball_03";
    const int layer = m_glowToggle ? 5 : 6;
    const std::uint32_t color = WithAlpha(0x808080, m_glowToggle ? 60 : 90);
    m_glowToggle = !m_glowToggle;
    rising_glow(texture, p, s, color, layer);
  }
  return true;
}

CFlowerLight::CFlowerLight(const D3DXVECTOR3& position, float scale)
    : CEffect(kEffectLogicLayer, 1, 1, 0.0, 5), m_position(position), m_scale(scale) {}

void CFlowerLight::SetPosition(const D3DXVECTOR3* position) {
  CopyEffectPosition(m_position, position);
}

void CFlowerLight::SetScale(float scale) { m_scale = scale; }

// Nothing but zero matters here: other alphas do not dim the light, and one set before the next
// Update takes back a pending end.
void CFlowerLight::SetAlpha(int alpha) { m_finish = alpha == 0; }

bool CFlowerLight::SetSwitch(int on, int unused) {
  (void)unused;
  m_on = on != 0;
  return true;
}

bool CFlowerLight::Update(double dt) {
  // The end is tested before the pause, so a light that is switched off can still be ended.
  if (m_finish) return false;
  if (!m_on) return true;
  const double t = m_time;
  const D3DXVECTOR3& p = m_position;
  const float s = m_scale;
  for (std::uint64_t n = EmissionCount(t, dt, 0.1); n > 0; --n)
    for (const bool flat : {true, false})
      if (CBillboard* ring = light_piece("circle_02", flat, p, 0.9f * s, 0.9f * s, 0x28969632, 0.5, 5))
        FadeAlpha(ring, 0.1f, 0.7f);
  // These rings start at size 0 and grow to 1.2 * s. At one pair every 0.9 s and a life of 2.4 s,
  // two or three pairs are visible together, one ring of a pair lying flat and the other facing
  // the camera.
  for (std::uint64_t n = EmissionCount(t, dt, 0.9); n > 0; --n)
    for (const bool flat : {true, false})
      if (CBillboard* ring = light_piece("circle_11", flat, p, 0, 0, 0x3C969632, 2.4, 5)) {
        LerpSizeTo(ring, 1.2f * s, 1.2f * s, EaseSqrt);
        FadeAlpha(ring, 0.1f, 0.7f);
      }
  for (std::uint64_t n = EmissionCount(t, dt, 0.1); n > 0; --n) rising_streak(p, s, 0x78969632, 5);
  for (std::uint64_t n = EmissionCount(t, dt, 0.1); n > 0; --n) rising_glow("ball_02", p, s, 0x5D969632, 5);
  return true;
}

}  // namespace efEffect

void SpawnRingBurstSkill(const D3DXVECTOR3& position, bool smoke, float angle, float size) {
  const float s = size == 0 ? 6.0f : size;
  const D3DXVECTOR3 h = YawDirection(angle);
  for (int i = 0; i < 2; ++i)
    if (CPrimitive* disc = SpawnTexturedPrimitiveSqrt("circle_11", position, 0.4, 3 * s, 0x64FF6446, &h))
      disc->m_time = -0.08 * i;
  SpawnTexturedPrimitiveSqrt("circle_04", position, 0.4, 6 * s, 0x64FFFFFF, &h);
  for (int k = 0; k < 256; ++k) {
    const float f = static_cast<float>(k) / 256;
    const D3DXVECTOR3 line = position + 5 * s * f * h;
    const D3DXVECTOR3 v = RandomDirection();
    // The square root pushes the scatter outwards from the line: a fraction of 0.25 already gives
    // half of the largest radius, 1.7 * s.
    const float r = std::sqrt(SpawnFraction()) * 1.7f * s;
    const D3DXVECTOR3 q = line + r * v;
    const float z = 0.5f + 1.5f * SpawnFraction();
    CBillboard* glow = AddTexturedBillboard(
        "ball_02", new CBillboard(0.3, BillboardDesc(0, q, 0.5f * z, 0.5f * z, 0xC8C83232, nullptr), 5));
    if (glow) {
      glow->m_depthTest = 0;
      const float g = (0.6f + 1.8f * SpawnFraction()) * z;
      const float b = 2 * kLightPi * SpawnFraction();
      const float hop = 2 * SpawnFraction();
      LerpPositionTo(glow, q + D3DXVECTOR3(hop * std::cos(b), g, hop * std::sin(b)), EaseLinear);
      LerpSizeTo(glow, z, z, EaseSqrt);
      FadeAlpha(glow, 0.1f, 0.7f);
      // A negative time makes the glow wait. The far end starts up to 0.2 s after the near end,
      // with as much as 0.1 s of random delay on top.
      glow->m_time = RandomBetween(0, -0.1) - 0.2 * f;
    }
    if (smoke && k % 8 == 0)
      if (CBillboard* puff = SpawnRisingSmoke(q, 0xC8C85032, 0.4, s, 0, 5.0f, 5, false)) puff->m_time = -0.2 * f;
  }
  // The beam registers itself, so no pointer is kept. At the default size of 6 its scale is 30.
  new efEffect::CVivevSkill7(position, h, 5 * s);
}
