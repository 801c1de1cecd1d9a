/*
 * Makes a whirling attack and a forward sword stroke from two timed effects that register
 * themselves in their constructors. CRotateAttack creates its cones and slash at once and leaves
 * the repeated hit streaks to Update. CSwordSkill creates nothing visible until Update runs, which
 * then emits blade flashes, slivers and an optional set of bolts around a point one m_size ahead.
 * Both turn the frame's time into a number of pieces through EmissionCount and end by returning
 * false from Update. The free functions at the end combine the whirl with ground rings and sounds.
 */
#include "effect/skills/rotate_attack.h"

#include <cmath>

#include "effect/billboard.h"
#include "effect/effect_random.h"
#include "effect/effect_sound.h"
#include "effect/kit/effect_mesh.h"
#include "effect/kit/effect_pieces.h"
#include "effect/kit/effect_spawn.h"
#include "effect/kit/effect_spawn_kit.h"
#include "effect/kit/lightning.h"
#include "effect/kit/rotate_hit.h"
#include "effect/skills/skill_hit10.h"
#include "effect/vertex_mgr.h"

namespace {

const D3DXVECTOR3 kSwordUp(0, 1, 0);

}  // namespace

CEffectModel* SpawnSpinCone(const D3DXVECTOR3& position, std::uint32_t color, float width, float height, float spin,
                            double duration) {
  const ModelDesc desc = MakeModelDesc(position, D3DXVECTOR3(width, height, width), 0, color, color, {0, 0, 3, 1});
  // The target equals the starting scale, so the cone keeps its size while the second track turns
  // it from 0 to spin.
  PieceTrack hold{kModelTrackScale, LerpVec3, EaseLinear, {width, height, width}};
  PieceTrack turn{kModelTrackRotation, LerpFloat, EaseLinear, {spin}};
  const PieceRecipe recipe{"effect09", 5, duration, {hold, turn}, true, 0.1f, 0.9f};
  CEffectModel* cone =
      BuildModelPiece(recipe, desc, [](C3DModel& mesh) { return mesh.BuildCylinder(12, 1.0f, 0.1f); });
  if (!cone) return nullptr;
  cone->m_base.color1 &= 0xFFFFFFu;  // the first ring is clear
  cone->m_cull = 0;
  return cone;
}

namespace efEffect {

// The angle 4 pi * duration is two full turns a second, so 1.3 s gives 2.6 turns. The second cone
// is lower and takes the negated angle. The slash gets the duration less 0.3 s, the same span for
// which Update keeps this effect alive.
CRotateAttack::CRotateAttack(const D3DXVECTOR3& position, std::uint32_t streak_color, std::uint32_t cone_color,
                             std::uint32_t ring_color, double duration, float radius, float ring_size)
    : CEffect(kEffectLogicLayer, EffectSpawnGroup2 ? 2u : 1u, 1, 0.0, 0),
      m_duration(duration),
      m_position(position),
      m_radius(radius),
      m_streakColor(streak_color) {
  RegisterEffect(this, 1);
  const float turn = static_cast<float>(4 * kEffectPi * duration);
  SpawnSpinCone(position, cone_color, 1.5f * radius, 1.5f * radius, turn, duration);
  SpawnSpinCone(position, cone_color, 1.5f * radius, radius, -turn, duration);
  new CRotateHit(position, ring_size, ring_color, duration - 0.3);
}

// Each emission sends out one group of streaks. With a duration of 1.3 the effect ends at 1.0 s,
// leaving the cones to finish by themselves.
bool CRotateAttack::Update(double dt) {
  for (std::uint64_t n = EmissionCount(m_time, dt, 0.1); n > 0; --n)
    SpawnHitStreaksToward(m_position, m_streakColor, m_radius / 50, 1.5f * m_radius, 0.8, 0);
  return m_time < m_duration - 0.3;
}

// Only stores the values, registers and plays the opening sounds; m_facing and m_size are turned
// into positions in Update.
CSwordSkill::CSwordSkill(const D3DXVECTOR3& position, float facing, bool lightning, float size, float height)
    : CEffect(kEffectLogicLayer, EffectSpawnGroup2 ? 2u : 1u, 1, 0.0, 0),
      m_position(position),
      m_size(size),
      m_height(height),
      m_facing(facing),
      m_lightning(lightning ? 1 : 0) {
  RegisterEffect(this, 1);
  for (const char* name : {"ef908", "ef933", "ef060"}) PlaySoundEffect(name, 100, 0);
}

// Lays a tapered cylinder, a soft glow and a growing ring over the same middle point, all lasting
// 0.4 s. With m_size = 5 the blade is 3 long, the glow 4.5 and the ring grows to 3.6.
void CSwordSkill::SpawnBladeFlash(const D3DXVECTOR3& middle) {
  const float s = m_size, h = m_height, theta = m_facing;
  // S of 2 or less gives the blade no or a negative length: the quads then
  // extend the other way, as the stroke has always drawn them.
  const float blade = s - 2;
  const ModelDesc desc =
      MakeModelDesc(middle, D3DXVECTOR3(1.0f, 0.1f * s, blade), theta, 0x786464C8, 0x786464C8, {0, 0, 3, 1});
  PieceTrack swell{kModelTrackScale, LerpVec3, EaseSinHalf, {0.1f, h, blade}};
  // The first and third numbers of the rectangle move at the same rate, so the texture slides
  // along without stretching.
  PieceTrack scroll{kModelTrackRect, VelocityFloat4, EaseLinear, {0.5f, 0, 0.5f, 0}};
  const PieceRecipe recipe{"effect09", 5, 0.4, {swell, scroll}, true, 0.2f, 0.8f};
  if (CEffectModel* model =
          BuildModelPiece(recipe, desc, [](C3DModel& mesh) { return mesh.BuildCylinder(12, 1.5f, 1.0f); })) {
    model->m_base.color1 &= 0xFFFFFFu;
    model->m_cull = 0;
  }
  const BillboardDesc glow(theta, middle, 1.5f, 1.5f * blade, 0x786464C8, nullptr);
  if (CBillboard* b = AddTexturedBillboard("ball_02", new CPrimitive(glow, 5, 0, kSwordUp, 0, 0.4)))
    FadeAlpha(b, 0.2f, 0.8f);
  const BillboardDesc edge(theta, middle, 0, blade, 0x786464C8, nullptr);
  if (CBillboard* b = AddTexturedBillboard("circle_11", new CPrimitive(edge, 5, 0, kSwordUp, 0, 0.4))) {
    LerpSizeTo(b, 1.4f, 1.2f * blade, EaseSqrt);
    FadeAlpha(b, 0.0f, 0.8f);
  }
}

void CSwordSkill::SpawnSliver(const D3DXVECTOR3& middle, const D3DXVECTOR3& forward) {
  const float s = m_size, h = m_height;
  const double duration = 0.2 + 0.1 * RandomUnit();
  const float w = (0.02f + 0.04f * SpawnFraction()) * h / 2.5f;
  const float l = (0.4f + 0.4f * SpawnFraction()) * h / 2.5f;
  const float r = (0.7f + 0.2f * SpawnFraction()) * s;
  const float v = 2 * SpawnFraction() - 1;
  const D3DXVECTOR3 start = middle + v * r * forward;
  const BillboardDesc desc(0, start, w, l, 0x646464C8, nullptr);
  auto* sliver = static_cast<CPrimitive*>(
      AddTexturedBillboard("effect06", new CPrimitive(desc, 5, 0, kSwordUp, 0, duration)));
  if (!sliver) return;
  const D3DXVECTOR3 end = middle + 1.2f * v * r * forward + D3DXVECTOR3(0, (0.6f + 0.3f * SpawnFraction()) * h, 0);
  LerpPositionTo(sliver, end, EaseLinear);
  FadeAlpha(sliver, 0.2f, 0.8f);
  D3DXVECTOR3 along = end - start;
  // With no height the sliver does not move; it keeps its upright facing.
  if (D3DXVec3Length(&along) > 0) {
    D3DXVec3Normalize(&along, &along);
    AlignStreak(sliver, along);
  }
}

bool CSwordSkill::Update(double dt) {
  const double t = m_time, tp = t - dt;
  const D3DXVECTOR3 forward = YawDirection(m_facing);
  const D3DXVECTOR3 middle = m_position + m_size * forward;
  // The count is kept across frames, so there are at most three flashes however the frames fall.
  for (std::uint64_t n = EmissionCount(t, dt, 0.1); n > 0 && m_count < 3; --n) {
    SpawnBladeFlash(middle);
    ++m_count;
  }
  if (t >= 0.1)
    for (std::uint64_t n = EmissionCount(t, dt, 0.02); n > 0; --n) SpawnSliver(middle, forward);
  // True only on the frame that passes 0.1 s, so the bolts are made once: with dt = 0.016, t =
  // 0.11 gives tp = 0.094 and fires, while the next frame's tp is already 0.11.
  if (m_lightning && t >= 0.1 && tp < 0.1) {
    const D3DXVECTOR3 a = m_position + 0.3f * m_size * forward;
    const D3DXVECTOR3 c = m_position + 1.7f * m_size * forward;
    // The three bolts share both ends, 0.7 * m_size before and behind the middle, and differ in
    // how high their middle point is.
    for (float k : {0.3f, 0.6f, 0.9f}) {
      const D3DXVECTOR3 over(middle.x, middle.y + k * m_height, middle.z);
      auto* volt = new ::CLightningVolt(0.5, a, over, c, 0.1f * m_size, 0.4f * m_size, 0);
      volt->m_taperedEnds = 1;
    }
    PlaySoundEffect("ef153", 100, 0);
    PlaySoundEffect("ef931", 100, 0);
  }
  return t < 0.6;
}

}  // namespace efEffect

// At scale 3 the whirl has a radius of 1, cones 1.5 wide and a slash ring size of 3.
void SpawnRotateAttack(const D3DXVECTOR3& position, float scale) {
  SpawnSkillHit10Rings(position, scale);
  new efEffect::CRotateAttack(position, 0xC8C83232, 0xC8C84132, 0xC8C83232, 1.3, scale / 3, scale);
  for (const char* name : {"ef060", "ef073", "ef704", "ef810"}) PlaySoundEffect(name, 100, 0);
  PlaySoundEffect("ef810", 100, 0.3);
}

// Both whirls start together; the second has 2.1 times the radius of the first (0.7 against a
// third of the scale).
void SpawnDoubleRotateAttack(const D3DXVECTOR3& position, float scale) {
  SpawnRotateAttack(position, scale);
  new efEffect::CRotateAttack(position, 0xC8C83232, 0xC8C84132, 0xC8C83232, 1.3, 0.7f * scale, 1.5f * scale);
  PlaySoundEffect("ef810", 100, 0.6);
  PlaySoundEffect("ef933", 100, 0);
}
