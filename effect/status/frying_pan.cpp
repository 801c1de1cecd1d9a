/*
 * Builds short impact effects by layering billboards, rings, streaks and sounds at one point. The
 * falling pan is the one effect here with an update of its own, because its two bursts must wait
 * for the landing. The other functions lay their pieces in a single call and stagger them with
 * delays or negative start times, while their sounds begin at once.
 */
#include "effect/status/frying_pan.h"

#include <cmath>

#include "effect/billboard.h"
#include "effect/effect_random.h"
#include "effect/effect_sound.h"
#include "effect/kit/effect_mesh.h"
#include "effect/kit/effect_pieces.h"
#include "effect/kit/effect_spawn.h"
#include "effect/kit/effect_spawn_kit.h"
#include "effect/kit/emitters.h"
#include "effect/kit/hit_presets.h"
#include "effect/kit/rotate_hit.h"
#include "effect/vertex_mgr.h"

namespace {

constexpr float kPanPi = static_cast<float>(kEffectPi);

void play_all(std::initializer_list<const char*> names) {
  for (const char* name : names) PlaySoundEffect(name, 100, 0);
}

}  // namespace

namespace efEffect {

CMorningShot::CMorningShot(const D3DXVECTOR3& position, float size)
    : CEffect(kEffectLogicLayer, EffectSpawnGroup2 ? 2u : 1u, 1, 0.0, 0), m_position(position), m_size(size) {
  RegisterEffect(this, 1);
  // The pan's life of 0.5 s is also the landing time tested in Update; the two numbers must change
  // together, or the burst will miss the landing.
  const BillboardDesc desc(0, position + D3DXVECTOR3(0, 40, 0), size, size, 0xFFFFFFFF, nullptr);
  if (CBillboard* pan = AddTexturedBillboard("frypan", new CBillboard(0.5, desc, 0)))
    LerpPositionTo(pan, position, EaseLinear);
}

void CMorningShot::StrikeTriple() const {
  // The same burst is used for the landing and for the echo, so both have the same size.
  const float c = 5 * m_size;
  SpawnGlowBalls(m_position, 0xC8C86432, c);
  SpawnHitRing(m_position, 0xF0C83232, c, 2, 1.4f, 0);
  SpawnHitStreaksAlong(m_position, 0xF0C83232, 1.2f * c, 12, 1.0f, 0.8, 0);
}

bool CMorningShot::Update(double dt) {
  const float c = 5 * m_size;
  // Each test holds in the one step that passes its instant. The second is not an else, so a long
  // step from 0.4 to 0.7 still plays both bursts, in order, before the effect ends.
  if (Crossed(m_time, dt, 0.5)) {
    // The rings of a group have equal size and start 0.05 s apart, so they follow each other
    // outwards.
    for (int i = 0; i < 3; ++i)
      if (CBillboard* ring = SpawnTexturedBillboardSqrt("circle_11", m_position, 0.4, 2.2f * c, 0x50644BC8, 5))
        ring->m_time = -0.05 * i;
    for (int i = 0; i < 2; ++i)
      if (CBillboard* ring = SpawnTexturedBillboardSqrt("circle_04", m_position, 0.4, 2.6f * c, 0x50FFFFFF, 5))
        ring->m_time = -0.08 * i;
    StrikeTriple();
    play_all({"sb005", "sb001", "sb000", "sb006", "ef909", "ef044", "ef703"});
  }
  if (Crossed(m_time, dt, 0.62)) {
    // Returning false ends the effect. The pieces already spawned run on by their own times.
    StrikeTriple();
    return false;
  }
  return true;
}

}  // namespace efEffect

void SpawnHeartPop(const D3DXVECTOR3& position, float scale) {
  // The heart starts at 0.4 to 0.6 of the scale and grows to three times that: at scale 2 a start
  // of 1 ends at 3. The tilt stays within 0.2 radians either way.
  const float g = (0.4f + 0.2f * SpawnFraction()) * scale;
  const float tilt = 0.4f * SpawnFraction() - 0.2f;
  if (CBillboard* heart = AddTexturedBillboard(
          "heart_01", new CBillboard(0.4, BillboardDesc(tilt, position, g, g, 0xC8C86496, nullptr), 5))) {
    LerpSizeTo(heart, 3 * g, 3 * g, EaseLinear);
    FadeAlpha(heart, 0.1f, 0.8f);
    // Without the depth test the heart is not hidden by geometry in front of it.
    heart->m_depthTest = 0;
  }
  SpawnShineFlash(position, 0xC86496, 1.5f * scale, 0xC86496, 0.5, 0);
}

void SpawnFlareRingHit(const D3DXVECTOR3& position, float scale) {
  SpawnHitFlareRing(position, scale / 2, 2 * kPanPi * SpawnFraction());
  PlaySoundEffect("ef014", 100, 0);
}

void SpawnPurpleRotateHit(const D3DXVECTOR3& position, float scale) {
  new efEffect::CRotateHit(position, scale, 0xC86464C8, 0.3);
  play_all({"ef810", "ef061"});
}

void SpawnFlareCross(const D3DXVECTOR3& position, float scale) {
  // Points are in steps of 5 units. Wave 0 lies 5 units out on the axes, wave 1 on the diagonals
  // about 7.1 units out, and wave 2 on the axes again at 10. The spacing does not follow the
  // scale; only the size of the hits does.
  static constexpr struct {
    int wave;
    float x, z;
  } kPoints[12] = {{0, 1, 0},  {0, -1, 0}, {0, 0, 1},  {0, 0, -1}, {1, 1, -1}, {1, -1, 1},
                   {1, 1, 1},  {1, -1, -1}, {2, 2, 0}, {2, -2, 0}, {2, 0, 2},  {2, 0, -2}};
  const float s = scale;
  for (const auto& point : kPoints) {
    const D3DXVECTOR3 q = position + D3DXVECTOR3(5 * point.x, 0, 5 * point.z);
    // The flare, streaks and ring of a point share this delay, so the waves land at 0, 0.1 and 0.2
    // s.
    const double delay = 0.1 * point.wave;
    SpawnHitFlare(q, 0xA0C85032, s, 5 * kPanPi / 4, 0xDCC85032, 1.2f, true, delay);
    SpawnBallStreaks(q, 0x8CC86432, 0.15f, 1.1f * s, 8, 0.6, delay);
    SpawnHitRing(q, 0xDCC85032, s, 1, 1.0f, delay);
  }
  play_all({"ef044", "sb001", "sb022", "ef703"});
}

void SpawnCycloneBurst(const D3DXVECTOR3& position, float height, float scale) {
  const float s = scale;
  // The raised centre serves the glows and rings; the cylinders and slashes below use the position
  // itself.
  const D3DXVECTOR3 q = position + D3DXVECTOR3(0, height, 0);
  for (std::uint32_t color : {0x78FFFFFFu, 0x78C86432u})
    new efEffect::CConcentrate(q, color, 5, 0.15, 0.005, 6 * s, 0.2f);
  const D3DXVECTOR3 up(0, 1, 0);
  for (int i = 0; i < 3; ++i)
    if (CPrimitive* ring = SpawnTexturedPrimitiveSqrt("circle_11", q, 0.4, 3.75f * s, 0x64C86432, nullptr))
      ring->m_time = -0.08 * i;
  for (int i = 0; i < 2; ++i)
    if (CPrimitive* ring = SpawnTexturedPrimitiveSqrt("circle_04", q, 0.4, 7.5f * s, 0x64FFFFFF, nullptr))
      ring->m_time = -0.08 * i;
  for (int i = 0; i < 3; ++i)
    if (CEffectModel* wave = SpawnRingWave(q + D3DXVECTOR3(0, 0.1f, 0), 0x64DC4B4B, 8 * s / 3, 0x64964B64, 0.3f, 0.5))
      wave->m_time = -0.05 * i;
  for (int k = 0; k < 2; ++k) {
    // The model starts with no width but already at height 0.15 s, the same height as the target
    // scale, so it opens outwards without growing taller.
    const PieceTrack widen{kModelTrackScale, LerpVec3, EaseLinear, {1.2f * s, 0.15f * s, 1.2f * s}};
    const PieceTrack fade{kModelTrackAlpha, FadeInOut, EaseLinear, {0}, {0.35f}};
    // The two cylinders turn in opposite directions at the same rate.
    const PieceTrack spin{kModelTrackRotation, VelocityFloat, EaseLinear, {(k == 0 ? 0.3f : -0.3f) * kPanPi}};
    const PieceRecipe recipe{"effect01", 5, 0.6, {widen, fade, spin}};
    const ModelDesc desc =
        MakeModelDesc(position, D3DXVECTOR3(0, 0.15f * s, 0), 0, 0xFFC83232, 0x32C83232, {0, 0.01f, 6, 1});
    BuildModelPiece(recipe, desc, [](C3DModel& model) { return model.BuildCylinder(32, 1.2f, 0.65f); });
  }
  for (int k = 0; k < 10; ++k) {
    const float rotation = 2 * kPanPi * SpawnFraction();
    // The alpha is 100 to 149 and goes into the top byte over white: 100 gives 0x64FFFFFF.
    const std::uint32_t alpha = 100 + ostrel::Xorshift::xor128_next() % 50;
    const double life = 0.35 + 0.15 * RandomUnit();
    const float end = (0.8f + 0.9f * SpawnFraction()) * s;
    // The slashes start 0.025 s apart, the last of the ten at 0.225 s.
    if (CPrimitive* slash = SpawnWindSlash(position, 1.0f, end, rotation, alpha << 24 | 0xFFFFFFu, &up, life))
      slash->m_time = -0.025 * k;
  }
  play_all({"ef044", "ef061", "ef703", "ef908", "ef933"});
}
