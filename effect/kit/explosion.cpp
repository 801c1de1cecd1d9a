/*
 * Plays an explosion as one large burst followed by a short run of wind streaks, and offers a
 * separate strike burst made of tubes, sparks and streaks. The explosion object is only a driver:
 * its first update builds the domes, disc, rings, flash and sounds, and later updates add streaks
 * alone. The spawned pieces carry their own durations and outlive it. Colours come from a fixed
 * table chosen by the scheme number, and late starts are made by giving a piece a negative clock.
 */
#include "effect/kit/explosion.h"

#include <algorithm>
#include <cmath>

#include "base/float_cast.h"
#include "effect/billboard.h"
#include "effect/effect_random.h"
#include "effect/effect_resources.h"
#include "effect/effect_sound.h"
#include "effect/kit/drifting_pieces.h"
#include "effect/kit/effect_mesh.h"
#include "effect/kit/effect_spawn.h"
#include "effect/kit/effect_spawn_kit.h"
#include "effect/kit/explosion_sprites.h"
#include "effect/vertex_mgr.h"

namespace {

constexpr float kBlastPi = static_cast<float>(kEffectPi);

// The order of the rows is tied to VariantColorRow, so a row moved or inserted here needs the same
// change there.
constexpr ExplosionColors kSchemes[] = {
    {0x64C89664, 0xC8C86432, 0xFAC85032, 0x64643296, 0x7DC83232},  // 1
    {0x64502814, 0xC8FFD700, 0xFAC86432, 0x64969632, 0x7D3C3C14},  // 4
    {0x64502814, 0xC8C86496, 0xFAFFE6B4, 0x64643296, 0x7D28143C},  // 5
    {0x6428143C, 0xC887CDEB, 0xFA5FBEFF, 0x646464C8, 0x7D3232C8},  // 7
    {0x64145014, 0xC864FA14, 0xFA32C832, 0x6464F064, 0x7D3C3C14},  // the rest
};

// The pointer starts as null, so a lookup that writes nothing hands the model a null texture
// rather than a stray one.
void blast_textured(CEffectModel* model, const char* texture) {
  D3DTexture* picture = nullptr;
  GetEffectTexture(&picture, texture);
  model->SetTexture(picture);
}

}  // namespace

// The result is a row index from 0 to 4, not the variant itself: 5 gives row 2, while 0, 2, 3, 6
// and negative numbers share row 4. Any integer is therefore a valid input.
int VariantColorRow(int variant) {
  switch (variant) {
    case 1:
      return 0;
    case 4:
      return 1;
    case 5:
      return 2;
    case 7:
      return 3;
    default:
      return 4;
  }
}

// Returns a reference into the constant table, so it stays valid for the whole run and nothing has
// to be released.
const ExplosionColors& ExplosionColorSet(int scheme) { return kSchemes[VariantColorRow(scheme)]; }

std::uint32_t ExplosionFlashAlpha(float strength, float full) {
  // A strength above 1 would overflow the byte: it holds at full.
  const double v = static_cast<double>(full) * static_cast<double>(strength);
  // Saturating first keeps a huge product from overflowing the integer conversion. The clamp is to
  // the byte range and not to the full value: with a full of 60, a strength of 0.5 gives 30 and a
  // strength of 2 gives 120.
  return static_cast<std::uint32_t>(std::clamp(ostrel::saturate_to_int32(v), 0, 255));
}

namespace efEffect {

// Nothing is spawned here; the picture and the sounds wait for the first update.
CExplosion::CExplosion(const D3DXVECTOR3& position, bool sound, float flash_strength, int color_scheme, float size)
    : CEffect(kEffectLogicLayer, 1, 1, 0.0, 1),
      m_position(position),
      m_size(size),
      m_sound(sound),
      m_flash(flash_strength),
      m_scheme(color_scheme) {}

bool CExplosion::Update(double dt) {
  const ExplosionColors& set = ExplosionColorSet(m_scheme);
  const D3DXVECTOR3& p = m_position;
  const float s = m_size;
  const double t = m_time;
  // The flag is set before building, so the whole set appears once. Without it every update would
  // add another set of domes and rings.
  if (!m_started) {
    m_started = true;
    struct dome_t {
      int layer;
      std::uint32_t color;
      float v;
    };
    // The two black shells go on layer 2 and scroll their texture one way; the four coloured ones
    // go on layer 5 and scroll the other way, each faster than the one before.
    const dome_t domes[] = {{2, 0x7D000000, -0.4f}, {2, 0x64000000, -0.8f}, {5, set.dome3, 1.0f},
                            {5, set.disc, 1.2f},    {5, set.rings, 1.4f},   {5, set.dome6, 1.6f}};
    for (const dome_t& dome : domes) {
      auto* model = new CEffectModel(1.5, MakeModelDesc(p, D3DXVECTOR3(0, 0, 0), 0, dome.color, dome.color, {0, 0, 1, 3}),
                                     dome.layer);
      // A model whose mesh cannot be built is deleted at once and skipped, so the remaining domes
      // still appear.
      if (!model->m_model.BuildSphere(16, 16, 0, 0.6f * kBlastPi)) {
        delete model;
        continue;
      }
      blast_textured(model, "effect06");
      // Both colours start out equal, so clearing one alpha leaves them differing in transparency
      // only.
      model->m_base.color2 = WithAlpha(model->m_base.color2, 0);
      SetModelTrack(model, kModelTrackScale, LerpVec3, EaseSqrt, {s, s, s});
      // The velocity pair is given twice so that both corners of the texture window move together,
      // scrolling the picture without stretching it.
      SetModelTrack(model, kModelTrackRect, VelocityFloat4, EaseLinear, {0.1f, dome.v, 0.1f, dome.v});
      SetModelTrack(model, kModelTrackAlpha, FadeInOut, EaseLinear, {0}, {0.6f});
    }
    const BillboardDesc disc_desc(0, p, 0, 0, set.disc, nullptr);
    auto* disc = static_cast<CPrimitive*>(
        AddTexturedBillboard("circle_18", new CPrimitive(disc_desc, 5, 0, D3DXVECTOR3(0, 1, 0), 0, 1.5)));
    if (disc) {
      LerpSizeTo(disc, 1.6f * s, 1.6f * s, EaseSqrt);
      FadeAlpha(disc, 0, 0.7f);
    }
    const std::uint32_t ring_color = WithAlpha(set.rings, 0x78);
    // For a size of 10, h is 10, 8 and 6, which makes the height scales 5, 4 and 3, while the top
    // radius widens from 1.3 to about 1.43.
    for (int i = 0; i < 3; ++i) {
      const float a = 2 * kBlastPi * SpawnFraction();
      const float h = s * static_cast<float>(5 - i) / 5;
      auto* ring = new CEffectModel(1.5, MakeModelDesc(p, D3DXVECTOR3(0, h, 0), a, ring_color, ring_color, {0, 0, 4, 1}),
                                    5);
      if (!ring->m_model.BuildCylinder(12, 1.3f + static_cast<float>(i) / 15, 1.0f)) {
        delete ring;
        continue;
      }
      blast_textured(ring, "effect09");
      ring->m_base.color1 = WithAlpha(ring->m_base.color1, 0);
      SetModelTrack(ring, kModelTrackScale, LerpVec3, EaseSqrt, {s, 0.5f * h, s});
      // The factor i - 1 turns the first ring 18 degrees back and the third 18 degrees forward
      // from their random start angles; the middle one keeps its angle.
      SetModelTrack(ring, kModelTrackRotation, LerpFloat, EaseLinear,
                    {a + static_cast<float>(i - 1) * kBlastPi / 10});
      SetModelTrack(ring, kModelTrackAlpha, FadeInOut, EaseLinear, {0.2f}, {0.6f});
    }
    // A strength of 0 or less leaves out both the flash and its ring wave.
    if (m_flash > 0) {
      const std::uint32_t flash = WithAlpha(set.disc, ExplosionFlashAlpha(m_flash, 255));
      SpawnTexturedBillboardSqrt("circle_11", p, 1.05, 1.65f * s, flash, 5);
      SpawnRingWaveNoDepth(p, flash, 3.3f * s, WithAlpha(0x6464C8, ExplosionFlashAlpha(m_flash, 60)), 1.0f, 0.9);
    }
    if (m_sound)
      for (const char* name : {"ef929b", "ef078b", "ef079"}) PlaySoundEffect(name, 100, 0);
  }
  // Each tick lays two streaks that share one life and one base width, the layer 2 streak having a
  // final size a fifth larger.
  for (std::int64_t n = TruncatedTicks(t, dt, 0.1); n > 0; --n) {
    const double life = 1.4 + 0.4 * RandomUnit();
    const float w = 1.5f * (0.9f + 0.3f * SpawnFraction()) * s;
    SpawnWindStreak(p, WithAlpha(set.rings, 0x64), life, 0.2f * w, w, 5);
    SpawnWindStreak(p, set.streaks, life, 0.2f * w, 1.2f * w, 2);
  }
  // False ends only the driver. The last streaks are spawned before this test and live on for
  // their own time.
  return t < 0.75;
}

}  // namespace efEffect

CEffectModel* SpawnFlareTube(const D3DXVECTOR3& position, std::uint32_t color, float width, float height,
                             float top_radius, int layer, double duration, double delay) {
  auto* tube = new CEffectModel(duration, MakeModelDesc(position, D3DXVECTOR3(0, 0, 0), 0, color, color, {0, 0, 4, 1}),
                                layer);
  if (!tube->m_model.BuildCylinder(12, top_radius, 1.0f)) return tube;
  blast_textured(tube, "effect01");
  tube->m_base.color1 = WithAlpha(tube->m_base.color1, 0);
  SetModelTrack(tube, kModelTrackScale, HopVec3, EaseLinear, {width, height, width});
  SetModelTrack(tube, kModelTrackAlpha, FadeInOut, EaseLinear, {0.1f}, {0.9f});
  // The layer also decides culling: tubes on layer 2 get 0, those on any other layer get 1.
  tube->m_cull = layer == 2 ? 0 : 1;
  tube->m_time = -delay;
  return tube;
}

// Each of the two tube shapes is spawned twice, in full-alpha blue on layer 2 and in faint white
// on layer 5. The delay is passed to every piece, so the whole burst shifts together.
void SpawnStrikeBurst(const D3DXVECTOR3& position, float size, double delay) {
  const float s = size;
  SpawnFlareTube(position, 0xFF5AC8FF, 0.8f * s, 8 * s, 1.0f, 2, 0.5, delay);
  SpawnFlareTube(position, 0xFF5AC8FF, s, 4 * s, 2.0f, 2, 0.5, delay);
  SpawnFlareTube(position, 0x40FFFFFF, 0.8f * s, 8 * s, 1.0f, 5, 0.5, delay);
  SpawnFlareTube(position, 0x40FFFFFF, s, 4 * s, 2.0f, 5, 0.5, delay);
  SpawnSparkShower("ball_03", position, 1.2f * s, 8 * s, 0.2f * s, 0x6487CDEB, 5, 12, false, delay);
  const D3DXVECTOR3 low(position.x, position.y + 0.1f, position.z);
  for (int i = 0; i < 6; ++i) {
    const float w = (0.8f + 0.4f * SpawnFraction()) * s;
    CPrimitive* streak = SpawnWindStreak(low, i % 2 == 0 ? 0xA0FFFFFF : 0xA087CDEB, 0.6, 0.5f * w, 2 * w, 5);
    // Streaks follow each other 0.08 s apart, from 0.25 s to 0.65 s after the delay. The first
    // ones therefore appear while the 0.5 s tubes are still showing.
    if (streak) streak->m_time = -(0.25 + 0.08 * i + delay);
  }
}
