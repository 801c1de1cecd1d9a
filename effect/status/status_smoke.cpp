/*
 * Makes the smoke, poison, blindness and blast effects of the status family. Three small emitters
 * run on their age: CBatPoison changes from smoke to bubbles halfway, CBatFailItem gives smoke
 * throughout and CBatBlind counts its clouds. The free functions combine them with flares, rings
 * and sounds, and several build on one another, the strike on the large cloud and that on the
 * plain cloud. They return at once and the pieces play out by themselves.
 */
#include "effect/status/status_smoke.h"

#include <cmath>

#include "effect/billboard.h"
#include "effect/effect_camera.h"
#include "effect/effect_random.h"
#include "effect/effect_sound.h"
#include "effect/kit/drain_orbs.h"
#include "effect/kit/effect_spawn.h"
#include "effect/kit/effect_spawn_kit.h"
#include "effect/kit/emitters.h"
#include "effect/kit/hit_presets.h"
#include "effect/kit/knife_barrage.h"
#include "effect/kit/status_particles.h"
#include "effect/kit/view_frames.h"
#include "effect/vertex_mgr.h"

namespace {

constexpr float kSmokeTwoPi = static_cast<float>(2 * kEffectPi);

void smoke_sound(const char* name, double delay = 0) { PlaySoundEffect(name, 100, delay); }

// Taken when an effect is constructed, so the group has to be chosen before the effect is made.
std::uint32_t smoke_update_mask() { return EffectSpawnGroup2 ? 2u : 1u; }

// One bubble of the poison's second phase.
void spawn_poison_bubble(const D3DXVECTOR3& position, float s, float h, std::uint32_t color, int layer) {
  const D3DXVECTOR3 d = RandomDirection();
  const float k = 6.0f - 4.0f * SpawnFraction();
  // The bubble starts 2 to 6 times s from a centre lifted by 2.5 * s * h. The height factor
  // squeezes only the vertical: with s = 1, h = 0.6 and a direction straight up, the farthest
  // start is (6 + 2.5) * 0.6 = 5.1.
  const D3DXVECTOR3 o(k * d.x * s, (k * d.y + 2.5f) * s * h, k * d.z * s);
  const float g = (0.3f + 0.2f * SpawnFraction()) * s;
  const D3DXVECTOR3 at = position + o;
  CBBSprite* bubble = SpawnBubbleSprite(at, g, color, layer);
  if (!bubble) return;
  // The climb of 1.5 to 2.5 uses the same s * h, so it stays in proportion to the cloud.
  LerpPositionTo(bubble, at + D3DXVECTOR3(0, (1.5f + SpawnFraction()) * s * h, 0), EaseLinear);
  FadeAlpha(bubble, 0.1f, 0.7f);
  bubble->m_depthTest = 0;
}

}  // namespace

void SpawnStatusSmokeTrio(const D3DXVECTOR3& position, float s, float h, std::uint32_t color) {
  const D3DXVECTOR3 d = RandomDirection();
  const float k = 3.0f - 2.0f * SpawnFraction();
  // Places the puffs 1 to 3 times s from a centre lifted by 5 * s * h, higher and tighter than the
  // bubbles.
  const D3DXVECTOR3 v(k * d.x * s, (k * d.y + 5.0f) * s * h, k * d.z * s);
  const float size = (1.0f + SpawnFraction()) * s;
  // Points back towards the vertical axis by half the sideways offset and down by 3 to 5 times h.
  // The downward part does not grow with s, unlike the offset.
  const D3DXVECTOR3 drift(-v.x / 2, (-3.0f - 2.0f * SpawnFraction()) * h, -v.z / 2);
  SpawnSmokeBallPuffs(position + v, color, size, &drift, 0, 1.0);
}

namespace efEffect {

CBatPoison::CBatPoison(const D3DXVECTOR3& position, float scale, float height, std::uint32_t smoke_color,
                       std::uint32_t bubble_color, int bubble_layer)
    : CEffect(kEffectLogicLayer, smoke_update_mask(), 1, 0.0, 0),
      m_position(position),
      m_scale(scale),
      m_height(height),
      m_smokeColor(smoke_color),
      m_bubbleColor(bubble_color),
      m_bubbleLayer(bubble_layer) {
  HoldEffectTexture(m_resources, "smoke_00");
  RegisterEffect(this, 1);
}

bool CBatPoison::Update(double dt) {
  const std::uint64_t n = EmissionCount(m_time, dt, 0.04);
  for (std::uint64_t i = 0; i < n; ++i) {
    // The age is the same for the whole batch, so one frame makes either smoke or bubbles, never
    // both. At one per 0.04 s each half of the 1.2 s gives about fifteen.
    if (m_time < 0.6)
      SpawnStatusSmokeTrio(m_position, m_scale, m_height, m_smokeColor);
    else
      spawn_poison_bubble(m_position, m_scale, m_height, m_bubbleColor, m_bubbleLayer);
  }
  return m_time < 1.2;
}

CBatFailItem::CBatFailItem(const D3DXVECTOR3& position, float scale, float height, std::uint32_t smoke_color)
    : CEffect(kEffectLogicLayer, smoke_update_mask(), 1, 0.0, 0),
      m_position(position),
      m_scale(scale),
      m_height(height),
      m_smokeColor(smoke_color) {
  RegisterEffect(this, 1);
}

bool CBatFailItem::Update(double dt) {
  // The sounds wait for the age to pass 0.01, which makes them a single event tied to the effect's
  // own clock.
  if (Crossed(m_time, dt, 0.01))
    for (const char* name : {"ef072", "ef103", "ef098"}) smoke_sound(name);
  // Twice the rate of the poison's smoke and no bubble phase: about sixty trios over the 1.2 s.
  const std::uint64_t n = EmissionCount(m_time, dt, 0.02);
  for (std::uint64_t i = 0; i < n; ++i) SpawnStatusSmokeTrio(m_position, m_scale, m_height, m_smokeColor);
  return m_time < 1.2;
}

CBatBlind::CBatBlind(const D3DXVECTOR3& position, float scale, std::uint32_t color)
    : CEffect(kEffectLogicLayer, smoke_update_mask(), 1, 0.0, 0), m_position(position), m_scale(scale),
      m_color(color) {
  RegisterEffect(this, 5);
}

bool CBatBlind::Update(double dt) {
  // The zero count brings the first cloud in the first update without waiting for the interval.
  // After that an update adds one cloud at most, even if several intervals have passed, so with
  // long frames the ten clouds take longer.
  if (m_count == 0 || EmissionCount(m_time, dt, 0.1) > 0) {
    SpawnBubbleCloud(m_position, m_color, m_scale, 0);
    ++m_count;
  }
  return m_count < 10;
}

}  // namespace efEffect

void SpawnPoisonCloud(const D3DXVECTOR3& position, float scale) {
  // Smoke and bubbles share one green and differ in alpha, 0xA0 and 0x78. The emitter works at a
  // third of the scale given here, so a scale of 6 gives it 2.
  new efEffect::CBatPoison(position, scale / 3, 0.6f, 0xA032C832, 0x7832C832, 5);
  smoke_sound("ef072");
  smoke_sound("ef807z");
}

void SpawnPoisonCloudGlow(const D3DXVECTOR3& position, float scale) {
  SpawnPoisonCloud(position, scale);
  SpawnGlowBallBurst(position, 0x7832C832, 0.6f * scale, 5, 0);
  smoke_sound("ef098");
}

void SpawnPoisonBubbles(const D3DXVECTOR3& position, float scale) {
  SpawnBubbleCloud(position, 0xA032C832, scale, 60);
  for (const char* name : {"ef072", "ef807z", "ef098", "ef077b"}) smoke_sound(name);
}

void SpawnPoisonCloudLarge(const D3DXVECTOR3& position, float scale) {
  // Flattens the range of sizes: a scale of 5 stays 5, 2 becomes 3.2 and 10 becomes 8.
  const float s = 0.6f * scale + 2;
  SpawnPoisonCloud(position, s);
  SpawnGlowBallBurst(position, 0x7832C832, 0.6f * s, 5, 0);
  smoke_sound("ef098");
  auto* column = new efEffect::CSmoke(position + D3DXVECTOR3(0, s / 4, 0), s, 0xA032C832, nullptr, 0.015, 1.0f, 0);
  // A positive age, not a delay: the column starts as if it had already run for 0.4 s.
  column->m_time = 0.4;
}

void SpawnPoisonStrike(const D3DXVECTOR3& position, float scale) {
  const float q = 1.4f * scale;
  const D3DXVECTOR3 at = position + D3DXVECTOR3(0, q, 0);
  // The flare returns the delay that the two streak sprays take, so they follow its timing. The
  // sounds and the poison cloud below do not wait for it.
  const double delay = SpawnTripleFlare(at, 0x8C64FA14, q, static_cast<float>(5 * kEffectPi / 4), 0xC864FA14);
  SpawnBallStreaks(at, 0x8C32C832, 1.1f * q, 0.15f, 8, 0.6, delay);
  SpawnHitStreaks(at, 0xF0145014, 1.2f * q, 12, 0.5f, 0.8, delay);
  smoke_sound("sb020");
  smoke_sound("sb023");
  // Uses the original position and scale, not the raised point and the enlarged q of the flare.
  SpawnPoisonCloudLarge(position, scale);
}

void SpawnSpiderWebs(const D3DXVECTOR3& position, float scale) {
  const float big = 1.5f * scale;
  for (int i = 0; i < 5; ++i) {
    // Final sizes are 1.2 to 1.8 times the scale, each web growing from nothing.
    const float g = (0.8f + 0.4f * SpawnFraction()) * big;
    const float psi = kSmokeTwoPi * SpawnFraction() - static_cast<float>(kEffectPi);
    CBillboard* web = AddTexturedBillboard(
        "s_spiderweb", new CBillboard(0.7, BillboardDesc(psi, position, 0, 0, 0x64FFFFFF, nullptr), 5));
    if (web) {
      LerpSizeTo(web, g, g, EaseSqrt);
      FadeAlpha(web, 0, 0.8f);
      web->m_depthTest = 0;
      web->m_time = -0.07 * i;
    }
    // Webs 0, 2 and 4 sound, at 0, 0.14 and 0.28 s, in step with their start ages. This stands
    // outside the check, so the sound plays even if the web could not be made.
    if (i % 2 == 0) smoke_sound("ef044", 0.07 * i);
  }
  smoke_sound("ef048");
}

void SpawnDarkSpiral(const D3DXVECTOR3& position, float scale, float radius, float winding, double delay) {
  // The spiral is laid out with y = 0, and this turns its up axis onto the view direction, so it
  // is seen face on.
  const D3DXMATRIX m = TurnUpOnto(GetEffectCamera().forward);
  for (int i = 0; i < 200; ++i) {
    // f runs from 0 to 0.995 and drives angle, radius and wait together, so the arms wind inwards.
    // With a delay of 1, puff 100 has half the winding and half the radius and starts 0.5 s late.
    const float f = static_cast<float>(i) / 200.0f;
    const float phi = f * winding;
    const float r = radius * (1 - f);
    const D3DXVECTOR3 o = TurnNormal(m, D3DXVECTOR3(r * std::sin(phi), 0, r * std::cos(phi)));
    const float q = scale / 3 * (0.8f + 0.4f * SpawnFraction());
    const double wait = delay * f;
    const struct {
      D3DXVECTOR3 at;
      std::uint32_t color;
      float size;
      // Every step places four puffs, 800 in all: two arms on opposite sides of the centre, each
      // with a black puff on layer 2 and a coloured one, 1.2 times as large, on layer 5.
      int layer;
    } puffs[4] = {{position + o, 0xC8000000, q, 2},
                  {position - o, 0xC8000000, q, 2},
                  {position + o, 0x78643296, 1.2f * q, 5},
                  {position - o, 0x78643296, 1.2f * q, 5}};
    for (const auto& puff : puffs)
      if (CBillboard* b = SpawnArcSmokePuff(puff.at, puff.color, puff.size, 5, puff.layer, 0.6, 0)) b->m_time = -wait;
  }
  auto* dark = new efEffect::CBatPoison(position, scale / 3, 0.6f, 0xA0000000, 0x78000000, 2);
  // Both clouds start when the full delay is over, just after the last puffs have reached the
  // centre.
  dark->m_time = -delay;
  auto* purple = new efEffect::CBatPoison(position, scale / 3, 0.6f, 0xA0643296, 0x78643296, 5);
  purple->m_time = -delay;
}

namespace {

void blast_burst(const D3DXVECTOR3& position, float scale, bool streaks) {
  SpawnHitBurst(position, 0xDCC83232, scale, 0);
  SpawnBallStreaks(position, 0x8CC85032, 1.1f * scale, 0.15f, 8, 0.6, 0);
  if (streaks) SpawnHitStreaksAlong(position, 0xF0C83232, 1.2f * scale, 12, 0.5f, 0.8, 0);
  SpawnTexturedBillboardSqrt("circle_11", position, 0.4, 1.2f * scale, 0x64C85032, 5);
  // The same ring a second time, 0.05 s later, which gives a double wave.
  if (CBillboard* ring = SpawnTexturedBillboardSqrt("circle_11", position, 0.4, 1.2f * scale, 0x64C85032, 5))
    ring->m_time = -0.05;
  SpawnBallScatter(position, 0.6f * scale);
  new efEffect::CExplode(position, 0.8f * scale, true, 0x00C85032, 0xFFFFFFFFu, true, 0.4, 0.3f * scale,
                         0.3f * scale);
  for (const char* name : {"sb002", "sb005", "ef061"}) smoke_sound(name);
  // The streaks bring their own sound, so both depend on the same flag.
  if (streaks) smoke_sound("ef060");
}

}  // namespace

void SpawnBlastBurst(const D3DXVECTOR3& position, float scale) { blast_burst(position, scale, false); }

void SpawnBlastBurstWithStreaks(const D3DXVECTOR3& position, float scale) { blast_burst(position, scale, true); }

void SpawnTwinPoison(const D3DXVECTOR3& position, float scale, std::uint32_t color) {
  new efEffect::CBatPoison(position, scale / 3, 0.6f, 0xA0000000, 0x78000000, 2);
  // WithAlpha puts in fixed alphas, so only the red, green and blue of the caller's colour count.
  // The black cloud above is the same size but on layer 2.
  new efEffect::CBatPoison(position, scale / 3, 0.6f, WithAlpha(color, 0xA0), WithAlpha(color, 0x78), 5);
  for (const char* name : {"ef807z", "ef063", "ef064", "ef098", "ef103"}) smoke_sound(name);
}
