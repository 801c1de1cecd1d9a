/*
 * Runs an aura as an emitter: each update works out how many cones and streaks fall due in the
 * step and spawns them as pieces that live 0.3 s on their own, until 60 streaks have been made. A
 * colour without red, green and blue on layer 5 makes the pieces step through a rainbow, whose
 * position is kept in file-wide counters that all auras advance. The particle column needs no
 * emitter: it creates all its motes at once and staggers them by start time.
 */
#include "effect/kit/rising_aura.h"

#include <cmath>

#include "effect/billboard.h"
#include "effect/effect_sound.h"
#include "effect/kit/effect_mesh.h"
#include "effect/kit/effect_pieces.h"
#include "effect/kit/effect_spawn_kit.h"
#include "effect/vertex_mgr.h"

namespace {

constexpr float kUpperTwoPi = static_cast<float>(2 * kEffectPi);
constexpr std::uint32_t kRainbow[7] = {0xC83232, 0xC86432, 0x969632, 0x32C832, 0x5FBEFF, 0x3232C8, 0x643296};
// Cones and streaks count separately, so the many streaks do not disturb the order of the cone
// colours.
int g_cone_palette = 0;
int g_streak_palette = 0;

std::uint32_t next_rainbow(int& counter) {
  const std::uint32_t rgb = kRainbow[counter];
  counter = (counter + 1) % 7;
  return rgb;
}

void play_all(std::initializer_list<const char*> names) {
  for (const char* name : names) PlaySoundEffect(name, 100, 0);
}

// Three pairs of auras on layer 2, 0.3 s apart, without their own sounds.
void dark_triple(const D3DXVECTOR3& position, float size, float height_factor, std::uint32_t color) {
  // An aura needs about 0.3 s for its 60 streaks at 0.005 s each, so each pair starts roughly as
  // the one before stops emitting. Black stays black here because the rainbow replaces it only on
  // layer 5.
  for (int i = 0; i < 3; ++i)
    for (std::uint32_t c : {0xC8000000u, color}) {
      auto* aura = new efEffect::CUpper(position, c, height_factor, false, 2, size);
      aura->m_time = -0.3 * i;
    }
}

}  // namespace

namespace efEffect {

CUpper::CUpper(const D3DXVECTOR3& position, std::uint32_t color, float height_factor, bool sounds, int piece_layer,
               float size)
    : CEffect(kEffectLogicLayer, EffectSpawnGroup2 ? 2u : 1u, 1, 0.0, 0),
      m_position(position),
      m_size(size),
      m_color(color),
      m_heightFactor(height_factor == 0 ? 1.0f : height_factor),
      m_pieceLayer(piece_layer) {
  // The base is given 0 and the effect registers itself here, once its members are set; the
  // spawners below keep no pointer to it.
  RegisterEffect(this, 1);
  if (sounds) play_all({"ef064", "ef109", "ef802"});
}

void CUpper::SetPosition(const D3DXVECTOR3* position) {
  CopyEffectPosition(m_position, position);
}

void CUpper::SpawnCone() {
  const float a = kUpperTwoPi * SpawnFraction();
  std::uint32_t v = m_color;
  // The low 24 bits are known to be zero, so the OR puts the colour in and leaves the alpha as it
  // was.
  if (m_pieceLayer == 5 && (v & 0xFFFFFFu) == 0) v |= next_rainbow(g_cone_palette);
  // The cone takes 0.8 of the alpha: 200 becomes 160.
  v = WithAlpha(v, static_cast<std::uint32_t>((v >> 24) * 0.8));
  const float s = m_size;
  // The cone spreads from 0.7 of the size to the full size while its height sinks to 0, turning 9
  // degrees on the way.
  PieceTrack flatten{kModelTrackScale, LerpVec3, EaseLinear, {s, 0, s}};
  PieceTrack turn{kModelTrackRotation, LerpFloat, EaseLinear, {a + static_cast<float>(kEffectPi / 20)}};
  const PieceRecipe recipe{"effect09", m_pieceLayer, 0.3, {flatten, turn}, true, 0.2f, 0.6f};
  const ModelDesc desc =
      MakeModelDesc(m_position, D3DXVECTOR3(0.7f * s, 4 * s * m_heightFactor, 0.7f * s), a, v, v, {0, 0, 3, 1});
  CEffectModel* cone =
      BuildModelPiece(recipe, desc, [](C3DModel& mesh) { return mesh.BuildCylinder(12, 1.5f, 1.0f); });
  if (!cone) return;
  cone->m_base.color1 &= 0xFFFFFFu;  // the top edge fades out
  cone->m_cull = 0;
}

void CUpper::SpawnStreak() {
  const float s = m_size;
  const float w = (0.4f + 0.4f * SpawnFraction()) * s;
  const float q = 0.3f + 0.7f * SpawnFraction();
  const float a = kUpperTwoPi * SpawnFraction();
  const D3DXVECTOR3 ring(std::cos(a), 0, std::sin(a));
  const D3DXVECTOR3 start = m_position + q * s * ring;
  std::uint32_t c = m_color;
  if (m_pieceLayer == 5 && (c & 0xFFFFFFu) == 0) c |= next_rainbow(g_streak_palette);
  const BillboardDesc desc(0, start, 0.6f * w, 2 * w, c, nullptr);
  // The cast holds because the object handed over is the CPrimitive made here; a null result stays
  // null and is caught below.
  auto* streak = static_cast<CPrimitive*>(
      AddTexturedBillboard("ball_02", new CPrimitive(desc, m_pieceLayer, 0, D3DXVECTOR3(0, 1, 0), 0, 0.3)));
  if (!streak) return;
  D3DXVECTOR3 goal = m_position + 1.25f * q * s * ring;
  goal.y = m_position.y + (1 + 0.5f * SpawnFraction()) * s * m_heightFactor;
  // This makes the path three times the way from start to goal. A streak starting at 1 from the
  // centre has its goal at 1.25 and ends at 1.75, so it leans outwards as it climbs.
  const D3DXVECTOR3 end = goal + 2 * (goal - start);
  LerpPositionTo(streak, end, EaseLinear);
  FadeAlpha(streak, 0.2f, 0.8f);
  D3DXVECTOR3 along = end - start;
  D3DXVec3Normalize(&along, &along);
  AlignStreak(streak, along);
}

bool CUpper::Update(double dt) {
  const double t = m_time;
  // Cones come first because the streak loop can end the effect in the middle of a step; this way
  // the last step still gets its cones.
  for (std::uint64_t n = EmissionCount(t, dt, 0.05); n > 0; --n) SpawnCone();
  for (std::uint64_t n = EmissionCount(t, dt, 0.005); n > 0; --n) {
    SpawnStreak();
    // The count holds across updates and caps a long step too: if 100 streaks were due at once, 60
    // would be made. Pieces already spawned play on after the aura ends.
    if (++m_count >= 60) return false;
  }
  return true;
}

}  // namespace efEffect

void ResetUpperPalettes() {
  g_cone_palette = 0;
  g_streak_palette = 0;
}

void SpawnUpperOrange(const D3DXVECTOR3& position, float size) {
  new efEffect::CUpper(position, 0xC8C85032, 1.0f, true, 5, size);
}

void SpawnUpperRed(const D3DXVECTOR3& position, float size) {
  new efEffect::CUpper(position, 0xC8C83232, 1.0f, true, 5, size);
}

void SpawnUpperWhite(const D3DXVECTOR3& position, float size) {
  new efEffect::CUpper(position, 0xC8FFFFFF, 1.0f, true, 5, size);
}

void SpawnDarkUpperTriple(const D3DXVECTOR3& position, float size) {
  dark_triple(position, size, 1.0f, 0xC8C85032);
  play_all({"ef026", "ef098"});
}

void SpawnDarkUpperTripleLow(const D3DXVECTOR3& position, float size) {
  dark_triple(position, size, 0.3f, 0xC8C83232);
  play_all({"ef026", "ef098", "sb022", "sb023"});
}

void SpawnRisingParticleColumn(const D3DXVECTOR3& position, std::uint32_t color, float scale, int layer) {
  const std::uint32_t a = color >> 24;
  // The alpha is squared over 255 in whole numbers, then cut to 0.6: 200 gives 156, then 93. Faint
  // colours therefore lose more than strong ones.
  const std::uint32_t c = WithAlpha(color, static_cast<std::uint32_t>(static_cast<double>(a * a / 255) * 0.6));
  for (int i = 0; i < 120; ++i) {
    const float alpha = kUpperTwoPi * SpawnFraction();
    // The square root spreads the motes evenly over the disc's area; a plain fraction would crowd
    // them at the centre.
    const float rho = std::sqrt(SpawnFraction()) * scale;
    const D3DXVECTOR3 at = position + D3DXVECTOR3(rho * std::cos(alpha), 0, rho * std::sin(alpha));
    const float w = (0.2f + 0.2f * SpawnFraction()) * scale;
    CBillboard* mote =
        AddTexturedBillboard("ball_02", new CBillboard(1.0, BillboardDesc(0, at, w, 2 * w, c, nullptr), layer));
    if (!mote) continue;
    LerpPositionTo(mote, at + D3DXVECTOR3(0, (1 + 0.25f * SpawnFraction()) * scale, 0), EaseLinear);
    FadeAlpha(mote, 0.1f, 0.7f);
    mote->m_depthTest = 1;
    // Motes start 0.01 s apart, the last 1.19 s late, and each lives 1 s, so the column lasts
    // about 2.2 s.
    mote->m_time = -0.01 * i;
  }
  PlaySoundEffect("ef077b", 100, 0);
}

void SpawnVioletParticleColumn(const D3DXVECTOR3& position, float scale) {
  SpawnRisingParticleColumn(position, 0xC8643296, scale, 5);
}
