/*
 * Makes the blessing effects: light columns, falling star sparkles and sparkle bursts. CRevival
 * and CFortune are timed emitters whose Update reads the age and spawns pieces that then play out
 * on their own, so the pieces can outlive the effect that made them. Both share hang_columns and
 * falling_sparkle, and differ in scale, colours and timing. SpawnFortune staggers three CFortune
 * objects, while SpawnSparkleBurst starts everything in one call and keeps no object of its own.
 */
#include "effect/status/revival.h"

#include <cmath>

#include "effect/billboard.h"
#include "effect/billboard_after.h"
#include "effect/effect_camera.h"
#include "effect/effect_random.h"
#include "effect/effect_sound.h"
#include "effect/kit/drifting_pieces.h"
#include "effect/kit/effect_pieces.h"
#include "effect/kit/effect_spawn_kit.h"
#include "effect/kit/view_frames.h"
#include "effect/vertex_mgr.h"

namespace {

constexpr float kBlessTwoPi = static_cast<float>(2 * kEffectPi);

// Read while an effect is being constructed, so EffectSpawnGroup2 has to be set before the effect
// is made; changing it later does not move an existing one.
std::uint32_t bless_update_mask() { return EffectSpawnGroup2 ? 2u : 1u; }

// Two light columns hanging from the anchor, their textures running apart.
void hang_columns(const D3DXVECTOR3& anchor, float s, float height, std::uint32_t color, const std::uint32_t* target,
                  double life) {
  static const float kRect[4] = {0, 0.01f, 1, 1};
  for (float way : {0.5f, -0.5f}) {
    BillboardDesc desc(0, anchor, 0.5f * s, 0, color, kRect);
    desc.offset[1] = 1;
    PieceTrack grow{kTrackSize, LerpVec2, EaseSqrtSqrt, {1.2f * s, -height}};
    // The same speed goes to both u values, so the texture rectangle slides sideways without
    // changing its width. The two columns get 0.5 and -0.5.
    PieceTrack scroll{kTrackRect, VelocityFloat4, EaseLinear, {way, 0, way, 0}};
    PieceTrack tint{kTrackColor, LerpFloat4, EaseLinear};
    if (target) {
      // Unpacks ARGB into red, green, blue and alpha from 0 to 1, the order the colour track
      // takes: 0x50C83232 becomes about 0.78, 0.20, 0.20 and 0.31.
      const std::uint32_t c = *target;
      const float rgba[4] = {((c >> 16) & 0xFF) / 255.0f, ((c >> 8) & 0xFF) / 255.0f, (c & 0xFF) / 255.0f,
                             (c >> 24) / 255.0f};
      for (int i = 0; i < 4; ++i) tint.a[i] = rgba[i];
    }
    // The tint track is filled in only when there is a target colour, so without one the plain
    // recipe is used, which leaves the track out.
    const PieceRecipe with_tint{"effect01", 5, life, {grow, scroll, tint}, true, 0.2f, 0.8f, EaseLinear, false};
    const PieceRecipe plain{"effect01", 5, life, {grow, scroll}, true, 0.2f, 0.8f, EaseLinear, false};
    CPrimitive* column = BuildPrimitivePiece(target ? with_tint : plain, desc, 1, D3DXVECTOR3(0, 1, 0));
    if (column) column->m_faceCamera = 1;
  }
}

// One star sparkle falling from the height over a disc of radius rho.
void falling_sparkle(const D3DXVECTOR3& p, float g, float rho, float h0, float k, std::uint32_t color) {
  // Both callers pass an h0 of 5 to 6 times k, and the drop below is a fresh draw of 5 to 6 times
  // k. A sparkle therefore ends within k of the height of p, a little above or below it.
  const double d = 1.2 + 0.6 * SpawnFraction();
  const float psi = kBlessTwoPi * SpawnFraction();
  const float theta = kBlessTwoPi * SpawnFraction();
  const D3DXVECTOR3 start = p + D3DXVECTOR3(rho * std::cos(theta), h0, rho * std::sin(theta));
  CBillboard* b = AddTexturedBillboard("cross_00", new CBillboard(d, BillboardDesc(psi, start, g, g, color, nullptr), 5));
  if (!b) return;
  LerpPositionTo(b, start - D3DXVECTOR3(0, (5.0f + SpawnFraction()) * k, 0), EaseSquare);
  // The low bit of a random draw picks the direction of the turn; its amount lies between half a
  // turn and a full one.
  const float sigma = (ostrel::Xorshift::xor128_next() & 1) ? 1.0f : -1.0f;
  LerpRotationTo(b, psi + sigma * (kBlessTwoPi - static_cast<float>(kEffectPi) * SpawnFraction()), EaseLinear);
  // The target alpha is 100 to 199 out of 255, so the sparkles differ in strength.
  const std::uint32_t m = ostrel::Xorshift::xor128_next() % 100;
  LerpAlphaTo(b, (100.0f + static_cast<float>(m)) / 255.0f, EaseAbsSinFive);
}

// Brightened channels can pass 1: 200 / 255 + 0.3 is about 1.08. Clamping before the cast gives
// 255 there, where the bare product would not fit a byte. Values in between are rounded to the
// nearest step.
std::uint8_t channel_byte(float v) {
  if (v >= 1) return 255;
  if (v <= 0) return 0;
  return static_cast<std::uint8_t>(std::floor(v * 255 + 0.5f));
}

// Leaves the sums unclamped, so a blend between two colours is worked out first and cut to range
// afterwards by channel_byte. Alpha is not raised.
void brightened(std::uint32_t c, float* out) {
  out[0] = ((c >> 16) & 0xFF) / 255.0f + 0.3f;
  out[1] = ((c >> 8) & 0xFF) / 255.0f + 0.3f;
  out[2] = (c & 0xFF) / 255.0f + 0.3f;
  out[3] = (c >> 24) / 255.0f;
}

}  // namespace

namespace efEffect {

CRevival::CRevival(const D3DXVECTOR3& position, int bursts, float big_sparkle, bool light, float scale)
    : CEffect(kEffectLogicLayer, bless_update_mask(), 1, 0.0, 0),
      m_position(position),
      m_scale(scale),
      m_bursts(bursts),
      m_bigSparkle(big_sparkle),
      m_light(light) {
  RegisterEffect(this, 1);
  // The columns are separate pieces with a life of 1.8 s and do not depend on Update. Passing
  // nullptr as the target keeps them in one colour.
  hang_columns(position + D3DXVECTOR3(0, 9.6f * scale, 0), scale, 6 * scale, light ? 0x50FFFFFF : 0x505A5AE6,
               nullptr, 1.8);
  PlaySoundEffect("ef107", 100, 0);
}

bool CRevival::Update(double dt) {
  const double t = m_time;
  const float s = m_scale;
  const D3DXVECTOR3& p = m_position;
  if (t <= 1.0) {
    // One sparkle per 0.02 s of age, about fifty over the first second. The count comes from the
    // age and the frame time, so a long frame makes several at once.
    const std::uint64_t n = EmissionCount(t, dt, 0.02);
    for (std::uint64_t i = 0; i < n; ++i) {
      const float g = (0.15f + 0.15f * SpawnFraction()) * s;
      const float rho = 0.6f * s - 0.5f * s * SpawnFraction();
      const float h0 = (5.0f + SpawnFraction()) * s;
      falling_sparkle(p, g, rho, h0, s, m_light ? 0xC86464C8 : 0xC83232C8);
    }
  }
  if (Crossed(t, dt, 1.2)) {
    // The big sparkle's size comes from m_bigSparkle alone; the effect's scale only lifts it.
    if (m_bigSparkle > 0) SpawnCrossSparkle(p + D3DXVECTOR3(0, 0.5f * s, 0), 0xC8FFFFFF, 1.5, 4 * m_bigSparkle, 0, 0);
    for (int i = 0; i < m_bursts; ++i)
      for (int j = 0; j < 2; ++j) {
        const double m = 1 + 0.5 * SpawnFraction();
        const D3DXVECTOR3 d = RandomDirection();
        const float r = 3 * (1 + SpawnFraction());
        // With a scale of 1 the first sparkle of a pair is 0.48 to 0.72 in size and the second
        // 0.96 to 1.44. Their distance of 3 to 6 from the centre does not follow the scale. Both
        // share the delay 0.05 * i, so the pairs go off one after another.
        const float size = (0.8f + 0.4f * SpawnFraction()) * (j == 0 ? 2.0f : 4.0f) * s * 0.3f;
        SpawnCrossSparkle(p + D3DXVECTOR3(0, 2.5f, 0) + r * d, 0xFF6464C8, m, size,
                          static_cast<float>(kEffectPi / 4), 0.05 * i);
      }
    // Outside the loops, so the sounds play once however many bursts there are, and not at all for
    // none.
    if (m_bursts != 0) {
      PlaySoundEffect("ef108", 100, 0);
      PlaySoundEffect("ef112", 100, 0);
    }
  }
  if (t >= 1.2) {
    const std::uint64_t n = EmissionCount(t, dt, 0.1);
    for (std::uint64_t i = 0; i < n; ++i) {
      const double d = 0.7 + 0.2 * SpawnFraction();
      const float l = 2.5f * s * (0.8f + 0.4f * SpawnFraction());
      const std::uint32_t color = m_light ? 0x506464C8 : 0x503232C8;
      const D3DXVECTOR3 at = p + D3DXVECTOR3(0, 0.1f, 0);
      SpawnWindStreak(at, color, d, 0.4f * l, l, 5);
      SpawnWindStreak(at, color, d, 0.2f * l, 0.7f * l, 5);
      // Checked inside the loop, so a long frame that asks for several rounds still stops at
      // exactly ten. This is the only way the effect ends.
      if (++m_count >= 10) return false;
    }
  }
  return true;
}

CFortune::CFortune(const D3DXVECTOR3& position, std::uint32_t color1, std::uint32_t color2, double column_life,
                   float scale)
    : CEffect(kEffectLogicLayer, bless_update_mask(), 1, 0.0, 0),
      m_columnLife(column_life),
      m_position(position),
      m_scale(scale),
      m_color1(color1),
      m_color2(color2) {
  // Only the sparkles use the brightened copies; the columns take the packed colours as given.
  brightened(color1, m_color1f);
  brightened(color2, m_color2f);
  RegisterEffect(this, 1);
}

bool CFortune::Update(double dt) {
  const double t = m_time;
  const float s = m_scale;
  // The flag makes the columns and their sound a single event, whatever the age is at the first
  // update.
  if (!m_started) {
    m_started = true;
    hang_columns(m_position + D3DXVECTOR3(0, 2.4f * s, 0), s, 1.5f * s, m_color1, &m_color2, m_columnLife);
    PlaySoundEffect("ef107", 100, 0);
  }
  // Ends the sparkles only. The columns run for m_columnLife, which SpawnFortune sets to 0.8, and
  // so outlast this object.
  if (t > 0.4) return false;
  const std::uint64_t n = EmissionCount(t, dt, 0.02);
  for (std::uint64_t i = 0; i < n; ++i) {
    const float g = (0.15f + 0.15f * SpawnFraction()) * s / 4;
    const float x = SpawnFraction();
    std::uint32_t color = 0xC8000000u;
    // One x serves all three channels, so the colour lies on the line between the two brightened
    // colours. The shifts 16, 8 and 0 put red, green and blue in place under the fixed alpha 0xC8.
    for (int c = 0; c < 3; ++c)
      color |= static_cast<std::uint32_t>(channel_byte(m_color1f[c] + (m_color2f[c] - m_color1f[c]) * x))
               << (16 - 8 * c);
    const float rho = 1.2f * s - s * SpawnFraction();
    const float h0 = (5.0f + SpawnFraction()) * s / 4;
    falling_sparkle(m_position, g, rho, h0, s / 4, color);
  }
  return true;
}

}  // namespace efEffect

void SpawnFortune(const D3DXVECTOR3& position, float scale) {
  // Three colours in a cycle: each one is the start of one pair and the end of another.
  static constexpr std::uint32_t kPairs[3][2] = {
      {0x50C83232, 0x50969632}, {0x503232C8, 0x50C83232}, {0x50969632, 0x503232C8}};
  for (int i = 0; i < 3; ++i) {
    auto* fortune = new efEffect::CFortune(position, kPairs[i][0], kPairs[i][1], 0.8, scale);
    // The constructor starts the age at 0, so the stagger of 0, -0.3 and -0.6 has to be set
    // afterwards, before the first update.
    fortune->m_time = -0.3 * i;
  }
}

void SpawnSparkleBurst(const D3DXVECTOR3& position, float scale) {
  const float s = scale;
  if (CBillboard* ring =
          AddTexturedBillboard("circle_11", new CBillboard(0.7, BillboardDesc(0, position, 0, 0, 0x64FFFFFF, nullptr), 5))) {
    LerpSizeTo(ring, s, s, EaseSqrtSqrt);
    FadeAlpha(ring, 0, 0.8f);
    ring->m_depthTest = 0;
  }
  SpawnCrossSparkle(position, 0xF0FFFFFF, 1.25, 1.2f * s, static_cast<float>(kEffectPi / 4), 0);
  // Turns the up axis onto the direction back to the viewer. The fabs on y below keeps each offset
  // in the upper half, so after the turn no sparkle flies away from the viewer.
  const D3DXMATRIX m = TurnUpOnto(-GetEffectCamera().forward);
  for (int i = 0; i < 32; ++i) {
    const double d = 0.7 + 0.4 * SpawnFraction();
    const float g = (0.04f + 0.04f * SpawnFraction()) * s;
    const float r = (0.8f + 0.6f * SpawnFraction()) * s;
    // Starts fully transparent; the alpha track below is what makes it visible. The cast relies on
    // getting back the CBBAfter passed in, and a null stays null for the check.
    auto* b = static_cast<CBBAfter*>(
        AddTexturedBillboard("cross_00", new CBBAfter(d, BillboardDesc(0, position, g, g, 0x00FFFFFF, nullptr), 5)));
    if (!b) continue;
    b->m_afterInterval = 0.1;
    b->m_afterDuration = d / 3;
    const D3DXVECTOR3 dir = RandomDirection();
    const D3DXVECTOR3 o = TurnNormal(m, D3DXVECTOR3(dir.x * r, std::fabs(dir.y * r), dir.z * r));
    LerpPositionTo(b, position + o, EaseSqrt);
    LerpAlphaTo(b, 0.7f + 0.2f * SpawnFraction(), EaseFlicker);
  }
  PlaySoundEffect("ef906", 100, 0);
  PlaySoundEffect("se070", 100, 0.08);
}
