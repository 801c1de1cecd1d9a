/*
 * Pours black drops onto a disc around a point and gives each one its splash. SpawnCurseRain
 * creates the emitter and schedules the sounds at once; CCurseRain then only counts drops and
 * picks landing points, while SpawnCurseDrop builds a streak, ripples, droplets and, through
 * SpawnRippleRing, four rings. The splash pieces are created together with the streak and wait on
 * a negative clock, so nothing has to report the landing.
 */
#include "effect/status/curse_rain.h"

#include <cmath>

#include "effect/billboard.h"
#include "effect/effect_random.h"
#include "effect/effect_sound.h"
#include "effect/kit/effect_mesh.h"
#include "effect/kit/effect_pieces.h"
#include "effect/kit/effect_spawn_kit.h"
#include "effect/vertex_mgr.h"

namespace {

constexpr float kRainTwoPi = static_cast<float>(2 * kEffectPi);

}  // namespace

namespace efEffect {

CCurseRain::CCurseRain(const D3DXVECTOR3& position, float scale)
    : CEffect(kEffectLogicLayer, EffectSpawnGroup2 ? 2u : 1u, 1, 0.0, 0), m_position(position), m_scale(scale) {
  RegisterEffect(this, 1);
}

// Emits one drop per 1/350 s of elapsed time, so 700 drops take about 2 s whatever the frame rate.
// Returning false from inside the loop ends the effect on the 700th drop and keeps a long frame
// from going past it.
bool CCurseRain::Update(double dt) {
  const std::uint64_t n = EmissionCount(m_time, dt, 1.0 / 350);
  for (std::uint64_t i = 0; i < n; ++i) {
    const float phi = kRainTwoPi * SpawnFraction();
    // The square root spreads the drops evenly over the disc's area; a plain fraction would crowd
    // them at the centre.
    const float r = 22 * std::sqrt(SpawnFraction());
    // At 1.4 pi (252 degrees) the fall direction is about (-0.31, -0.95), so with a fall of 30 a
    // streak starts some 28.5 above and 9.3 to the +x side of its landing point.
    SpawnCurseDrop(m_position + D3DXVECTOR3(r * std::cos(phi), 0, r * std::sin(phi)), 30, 10 * m_scale,
                   1.4f * static_cast<float>(kEffectPi), 0.75, 0);
    if (++m_count >= kDrops) return false;
  }
  return true;
}

}  // namespace efEffect

void SpawnCurseRain(const D3DXVECTOR3& position, float scale) {
  new efEffect::CCurseRain(position, scale);
  PlaySoundEffect("ef940", 100, 0);
  for (double delay : {0.0, 1.0, 2.0}) PlaySoundEffect("ef077", 100, delay);
  // A drop falls for 0.75 s, so these sounds and the random ones below start no sooner than the
  // first landing.
  for (double delay : {0.75, 1.25, 1.75, 2.25, 2.75}) PlaySoundEffect("ef807z", 100, delay);
  for (int i = 0; i < 40; ++i) {
    PlaySoundEffect("ef703", 100, 0.75 + 2 * RandomUnit());
    PlaySoundEffect("ef704", 100, 0.75 + 2 * RandomUnit());
  }
}

void SpawnRippleRing(const D3DXVECTOR3& position, std::uint32_t color, float radius, float height, float scale,
                     int layer, double duration, double delay) {
  // Both the start radius and the growth are in here: radius 0.05 with scale 2 widens to 0.45,
  // nine times its start, while the track takes the height to 0.
  const float wide = radius * (1 + 4 * scale);
  const PieceTrack widen{kModelTrackScale, LerpVec3, EaseSqrt, {wide, 0, wide}};
  const PieceTrack fade{kModelTrackAlpha, FadeInOut, EaseLinear, {0.1f}, {0.5f}};
  const PieceRecipe recipe{"effect01", layer, duration, {widen, fade}, false, 0, 0.7f, EaseLinear, true, delay};
  const ModelDesc desc = MakeModelDesc(position, D3DXVECTOR3(radius, height, radius), 0, color, color, {0, 0, 8, 1});
  BuildModelPiece(recipe, desc, [](C3DModel& model) { return model.BuildCylinder(24, 1.0f, 1.0f); });
}

void SpawnCurseDrop(const D3DXVECTOR3& position, float fall, float size, float angle, double life, double delay) {
  const float g = size;
  const D3DXVECTOR3 v(std::cos(angle), std::sin(angle), 0);
  const D3DXVECTOR3 start = position - fall * v;
  const float w = (0.04f + 0.02f * SpawnFraction()) * g;
  const float h = (0.8f + 0.4f * SpawnFraction()) * g;
  if (auto* streak = static_cast<CPrimitive*>(AddTexturedBillboard(
          "hit2", new CPrimitive(BillboardDesc(0, start, w, 0, 0xC8000000, nullptr), 2, 1, -v, 0, life)))) {
    streak->m_faceCamera = 1;
    LerpPositionTo(streak, position, EaseLinear);
    LerpSizeTo(streak, w / 3, h, EaseLinear);
    FadeAlpha(streak, 0, 0.8f);
    streak->m_depthTest = 0;
    streak->m_time = -delay;
  }
  // Everything below starts at this moment, even when the streak could not be created.
  const double landed = life + delay;
  for (int i = 0; i < 6; ++i) {
    const float e = (0.1f + 0.05f * SpawnFraction()) * g;
    const float rotation = kRainTwoPi * SpawnFraction();
    auto* ripple = static_cast<CPrimitive*>(AddTexturedBillboard(
        "wind_00", new CPrimitive(BillboardDesc(rotation, position, e, e, 0x32000000, nullptr), 2, 1,
                                  D3DXVECTOR3(0, 1, 0), 0, 0.5)));
    if (!ripple) continue;
    LerpSizeTo(ripple, 4 * e, 4 * e, EaseSqrt);
    const float rate = 0.5f + 0.5f * SpawnFraction();
    SpinAt(ripple, (ostrel::Xorshift::xor128_next() & 1) ? rate : -rate, EaseLinear);
    FadeAlpha(ripple, 0.2f, 0.6f);
    ripple->m_time = -landed;
  }
  const float k = (0.02f + 0.01f * SpawnFraction()) * g;
  for (int i = 0; i < 4; ++i) {
    // The direction is drawn before the reach: the two draws in one
    // expression would come in whichever order the compiler chose.
    const D3DXVECTOR3 direction = RandomDirection();
    const D3DXVECTOR3 o = direction * (0.12f * g - 0.096f * g * SpawnFraction());
    const float m = (0.3f + 0.6f * SpawnFraction()) * k;
    const std::uint32_t alpha = static_cast<std::uint32_t>(70 + 60 * SpawnFraction());
    CBillboard* drop = AddTexturedBillboard(
        "ball_03",
        new CBillboard(0.4 + 0.2 * RandomUnit(), BillboardDesc(0, position + o, m, m, alpha << 24, nullptr), 2));
    if (!drop) continue;
    const float c = 1 + SpawnFraction();
    const float up = (1 + SpawnFraction()) * 0.8f * g;
    // The sideways speed reuses the offset o, so a droplet flies outwards on the side where it
    // started.
    ThrowBallistic(drop, D3DXVECTOR3(o.x * c, up + o.y, o.z * c), D3DXVECTOR3(0, -1.6f * g, 0), EaseLinear);
    FadeAlpha(drop, 0, 0.7f);
    drop->m_time = -landed;
  }
  static constexpr struct {
    std::uint32_t color;
    float radius, height, scale;
  } kRings[4] = {{0x32000000, 0.04f, 0.8f, 1.0f},
                 {0x32000000, 0.05f, 0.4f, 2.0f},
                 {0x06000000, 0.04f, 0.8f, 1.0f},
                 {0x06000000, 0.05f, 0.4f, 2.0f}};
  for (const auto& ring : kRings)
    SpawnRippleRing(position, ring.color, ring.radius * g, ring.height * g, ring.scale, 2, 0.4, landed);
}
