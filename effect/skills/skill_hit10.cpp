/*
 * Runs a burst of force along a direction and offers ready arrangements of it. CSkillHit10 does
 * the work in Update: the opening cones are made once, then rings, wind quads, light shafts and
 * sparks are emitted as the strike advances. Their place comes from skill_share, which maps
 * elapsed time to a share of the distance and reaches 1 at 0.35 s, when the effect ends. The free
 * functions place one or more strikes, add flashes and sounds, and delay them with a negative
 * m_time.
 */
#include "effect/skills/skill_hit10.h"

#include <algorithm>
#include <cmath>

#include "effect/billboard.h"
#include "effect/effect_random.h"
#include "effect/effect_resources.h"
#include "effect/effect_sound.h"
#include "effect/kit/effect_mesh.h"
#include "effect/kit/effect_pieces.h"
#include "effect/kit/effect_spawn.h"
#include "effect/kit/effect_spawn_kit.h"
#include "effect/kit/thrust_hit.h"
#include "effect/vertex_mgr.h"

namespace {

constexpr float kSkillPi = static_cast<float>(kEffectPi);
const D3DXVECTOR3 kSkillUp(0, 1, 0);

// The distance share of a moment along the strike: min(0.35, m) / 0.35.
float skill_share(double m) { return static_cast<float>(std::min(0.35, m) / 0.35); }

// A cone or ring of the strike: its mesh made by the builder, textured,
// turned onto the axis; deleted (null) when the mesh cannot be built.
CEffectModel* skill_model(double life, const ModelDesc& desc, float first_radius, float last_radius,
                          const D3DXVECTOR3& axis) {
  // The recipe is given no tracks here; callers add them with SetModelTrack once the model exists.
  PieceRecipe recipe;
  recipe.texture = "effect06";
  recipe.duration = life;
  CEffectModel* model = BuildModelPiece(
      recipe, desc, [&](C3DModel& m) { return m.BuildCylinder(16, first_radius, last_radius); });
  if (!model) return nullptr;
  model->m_axis = axis;
  model->m_axisMode = 1;
  return model;
}

// Replaces only the alpha of the two end colours, so the mesh can fade along its length.
void skill_ring_alphas(CEffectModel* model, std::uint32_t alpha1, std::uint32_t alpha2) {
  model->m_base.color1 = WithAlpha(model->m_base.color1, alpha1);
  model->m_base.color2 = WithAlpha(model->m_base.color2, alpha2);
}

// A growing textured quad on layer 5, `delay` seconds late.
void skill_flash(const char* texture, const D3DXVECTOR3& position, float size, std::uint32_t color, double delay) {
  if (CPrimitive* p = SpawnTexturedPrimitiveSqrt(texture, position, 0.4, size, color, nullptr)) p->m_time = -delay;
}

}  // namespace

namespace efEffect {

// The body makes no RegisterEffect call; registration is left to the base constructor. The reach
// is 12 * scale, so a strike made at a tenth of a scale of 1 reaches 1.2.
CSkillHit10::CSkillHit10(const D3DXVECTOR3& position, const D3DXVECTOR3& direction, bool sounds, float scale)
    : CEffect(kEffectLogicLayer, 1, 1, 0.0, 1),
      m_position(position),
      m_direction(direction),
      m_reach(12 * scale),
      m_scale(scale),
      m_sounds(sounds ? 1 : 0) {}

// Returning false ends the strike. A cone that fails is merely skipped, but a ring or shaft that
// cannot be built stops the whole effect at once. Pieces already made carry their own lifetimes
// and can outlast it.
bool CSkillHit10::Update(double dt) {
  const double t = m_time, tp = t - dt;
  const D3DXVECTOR3& p = m_position;
  const D3DXVECTOR3& d = m_direction;
  const float r = m_reach, s = m_scale;
  // Passed on a single frame, so the cones and the sounds happen once per strike.
  if (Crossed(t, dt, 0.01)) {
    for (int j = 0; j < 2; ++j) {
      const ModelDesc desc = MakeModelDesc(p + 0.8f * d, D3DXVECTOR3(0, -2, 0), 0, 0x64C83232, 0x64C83232, {0, 0, 4, 1});
      // A cone whose mesh cannot be built is left out at once.
      CEffectModel* cone = skill_model(0.42, desc, 1.4f, 0.1f, d);
      if (!cone) continue;
      SetModelTrack(cone, kModelTrackScale, LerpVec3, EaseSqrt, {r, -2, r});
      const float turn = kSkillPi / 4 * SpawnFraction();
      // The two cones turn opposite ways, each by a random angle of up to 45 degrees.
      SetModelTrack(cone, kModelTrackRotation, LerpFloat, EaseLinear, {j == 0 ? turn : -turn});
      SetModelTrack(cone, kModelTrackAlpha, FadeInOut, EaseLinear, {0.3f}, {0.4f});
      cone->m_model.SetRingColors(0.7843138f, 0.19607845f, 0.19607845f, 0, 1, 1, 1, 0, EaseLinear);
      skill_ring_alphas(cone, 100, 50);
    }
    if (m_sounds)
      for (const char* name : {"se910", "se911", "ef060", "ef073", "ef704"}) PlaySoundEffect(name, 100, 0);
  }
  std::uint64_t n = EmissionCount(t, dt, 0.08);
  for (std::uint64_t k = 0; k < n; ++k) {
    const float turn = SpawnFraction();
    // Counting from the start of the frame gives several rings emitted in one long frame different
    // places along the path.
    const float f = skill_share(tp + 0.08 * static_cast<double>(k));
    const float g = r * f * 0.9f;
    // Rings narrow as they travel and close to nothing at the far end. Halfway, f = 0.5, so a
    // reach of 1.2 puts the ring 0.54 out with a scale of about 0.85. The share never exceeds 1,
    // which keeps the root defined.
    const float open = std::sqrt(1 - f);
    const ModelDesc desc =
        MakeModelDesc(p + g * d, D3DXVECTOR3(0, -1, 0), 2 * kSkillPi * turn, 0x641E91FF, 0x641E91FF, {0, 0, 6, 1});
    CEffectModel* ring = skill_model(0.37, desc, 1.0f, 0.4f, d);
    if (!ring) return false;
    SetModelTrack(ring, kModelTrackScale, LerpVec3, EaseSqrt, {open * r, -1, open * r});
    SetModelTrack(ring, kModelTrackAlpha, FadeInOut, EaseLinear, {0.35f}, {0.4f});
    ring->m_model.SetRingColors(0.11764707f, 0.5686275f, 1, 0, 1, 1, 1, 0, EaseLinear);
    skill_ring_alphas(ring, 100, 150);
    const BillboardDesc flat(0, p + (g - 0.2f * s) * d, 0, 0, 0xC83232C8, nullptr);
    if (CBillboard* b = AddTexturedBillboard("circle_11", new CPrimitive(flat, 5, 1, d, 0, 0.37))) {
      LerpSizeTo(b, 7.2f * open * s, 7.2f * open * s, EaseSqrt);
      FadeAlpha(b, 0.35f, 0.4f);
    }
  }
  n = EmissionCount(t, dt, 0.015);
  for (std::uint64_t k = 0; k < n; ++k) {
    const float a = 2 * kSkillPi * SpawnFraction();
    const float f = skill_share(tp + 0.01 * static_cast<double>(k));
    // Later quads live shorter: at f = 0.75 the 0.3 to 1 s range is halved.
    const double life = (0.3 + 0.7 * RandomUnit()) * std::sqrt(1 - f);
    // Gives 100 to 149, shifted below into the top byte of the colour.
    const std::uint32_t alpha = 100 + ostrel::Xorshift::xor128_next() % 50;
    const BillboardDesc desc(a, p + 0.9f * r * f * d, 0, 0, alpha << 24 | 0xC83232u, nullptr);
    if (CBillboard* b = AddTexturedBillboard("wind_00", new CPrimitive(desc, 5, 1, d, 0, life))) {
      LerpSizeTo(b, 0.75f * r, 0.75f * r, EaseSqrt);
      FadeAlpha(b, 0.2f, 0.45f);
    }
  }
  // Shafts start only in the first 0.3 s and last 0.29 s each.
  if (t < 0.3) {
    n = EmissionCount(t, dt, 0.08);
    const float column[2][3] = {{0.7843138f, 0.3137255f, 0.19607845f}, {0.5294118f, 0.80392164f, 0.92156863f}};
    const ImpactShaft shaft{0.29, 0.35f * r, 2 * r, 0x3287CDEB, 0,
                            {column[0][0], column[0][1], column[0][2]}, {column[1][0], column[1][1], column[1][2]},
                            50, 100};
    for (std::uint64_t k = 0; k < n; ++k) {
      if (!SpawnImpactShaft(p, d, shaft)) return false;
      SpawnImpactRing("Circle_11", p, d, 0.29, 0x64C89664, 0.4f * r);
    }
  }
  n = EmissionCount(t, dt, 0.045);
  for (std::uint64_t k = 0; k < n; ++k) {
    const float f = skill_share(tp + 0.08 * static_cast<double>(k));
    // Eight sparks burst from the current point of the strike. Their spread follows the reach, but
    // their size stays 0.25 to 0.35 at any scale.
    for (int i = 0; i < 8; ++i) {
      const double life = 0.2 + 0.15 * RandomUnit();
      const float size = 0.25f + 0.1f * SpawnFraction();
      SpawnSkillSpark(p + 0.9f * r * f * d, 0xFFC86432, life, 0.5f * r, size, true);
    }
  }
  return t < 0.35;
}

}  // namespace efEffect

CBillboard* SpawnSkillSpark(const D3DXVECTOR3& position, std::uint32_t color, double duration, float spread,
                            float size, bool depth_test) {
  const std::uint32_t alpha = 128 + ostrel::Xorshift::xor128_next() % 127;
  const BillboardDesc desc(0, position, size, size, alpha << 24 | (color & 0xFFFFFFu), nullptr);
  CBillboard* spark = AddBillboard(new CBillboard(duration, desc, 5));
  // A refused spark returns before the texture and direction are drawn, so it uses fewer random
  // numbers than an accepted one.
  if (!spark) return nullptr;
  D3DTexture* texture = nullptr;
  GetEffectTexture(&texture, (ostrel::Xorshift::xor128_next() & 1) == 0 ? "ball_03" : "ball_05");
  spark->SetTexture(texture);
  const float q = spread * (0.8f + 0.4f * SpawnFraction());
  const float b = 2 * kSkillPi * SpawnFraction();
  const float a = 2 * kSkillPi * SpawnFraction();
  LerpPositionTo(spark, position + q * DirectionFromAngles(a, b), EaseSqrt);
  spark->m_depthTest = depth_test ? 1 : 0;
  FadeAlpha(spark, 0.4f, 0.65f);
  // The current colour starts fully clear, while the random alpha was given to the description
  // above.
  spark->m_cur.color = WithAlpha(color, 0);
  return spark;
}

// The flashes start at delay and delay + 0.08, the strike at delay. Its reach works out at 1.2 *
// scale.
void SpawnSkillHit10(const D3DXVECTOR3& position, float scale, double delay) {
  for (int i = 0; i < 2; ++i) skill_flash("circle_04", position, 2 * scale, 0x64FFFFFF, 0.08 * i + delay);
  auto* strike = new efEffect::CSkillHit10(position, kSkillUp, true, 0.1f * scale);
  strike->m_time = -delay;
}

void SpawnSkillHit10Rings(const D3DXVECTOR3& position, float scale) {
  for (int i = 0; i < 2; ++i) skill_flash("circle_11", position, 2 * scale, 0x64C86432, 0.08 * i);
  skill_flash("circle_04", position, 4 * scale, 0x64FFFFFF, 0);
}

// The outer strikes stand 60 degrees apart at a distance of scale, each 0.7 of the size. All seven
// go through SpawnSkillHit10 and so play their own sounds besides the ones here.
void SpawnSkillHit10Circle(const D3DXVECTOR3& position, float scale) {
  const float s = scale;
  for (int i = 0; i < 6; ++i) {
    const float a = static_cast<float>(i) * kSkillPi / 3;
    SpawnSkillHit10(position + D3DXVECTOR3(s * std::cos(a), 0, s * std::sin(a)), 0.7f * s, 0.3);
  }
  SpawnSkillHit10(position, s, 0);
  PlaySoundEffect("ef933", 100, 0);
  for (const char* name : {"ef933", "ef073", "ef704"}) PlaySoundEffect(name, 100, 0.3);
  SpawnSkillHit10Rings(position, s);
}

// The pairs stand 5, 10 and 15 units out whatever the scale, and start 0.15, 0.30 and 0.45 s late
// at 0.8, 0.7 and 0.6 of the size.
void SpawnSkillHit10Row(const D3DXVECTOR3& position, float scale) {
  static constexpr float kShrink[3] = {0.8f, 0.7f, 0.6f};
  SpawnSkillHit10(position, scale, 0);
  for (int i = 1; i <= 3; ++i) {
    const D3DXVECTOR3 step(5.0f * static_cast<float>(i), 0, 0);
    for (const D3DXVECTOR3& at : {position + step, position - step}) {
      // Made directly, so the side strikes have no flashes, and only the nearest pair plays
      // sounds.
      auto* strike = new efEffect::CSkillHit10(at, kSkillUp, i == 1, 0.1f * scale * kShrink[i - 1]);
      strike->m_time = -0.15 * i;
    }
  }
  PlaySoundEffect("ef933", 100, 0);
}
