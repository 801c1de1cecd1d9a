/*
 * Spawns short-lived glows whose motion, growth and colour are settled when they are made. Each
 * preset hands aura_ring a list of pieces, and aura_ring calls SpawnAuraParticle for each piece at
 * each ring point; from then on the batcher runs them. The only state kept is a flag that limits a
 * log message.
 */
#include "effect/kit/aura_particles.h"

#include <cmath>

#include "base/log_print.h"
#include "effect/billboard.h"
#include "effect/ease.h"
#include "effect/effect_random.h"
#include "effect/kit/effect_spawn_kit.h"
#include "effect/vertex_mgr.h"

namespace {

constexpr float kAuraTwoPi = static_cast<float>(2 * kEffectPi);
constexpr double kAuraLife = 1.0;
constexpr int kAuraRingPoints = 10;

// One or two particles of a preset at every ring point.
struct aura_piece_t {
  std::uint32_t start, end;
  int layer;
};

// The ten ring points at the height above the position; each gets the
// pieces in order before the next point is drawn.
void aura_ring(const D3DXVECTOR3& position, float radius, float height, float size,
               std::initializer_list<aura_piece_t> pieces) {
  // i does not enter the angle, so the points fall at random and may bunch. Pieces of one point
  // share its position but draw their own size and throw.
  for (int i = 0; i < kAuraRingPoints; ++i) {
    const float theta = kAuraTwoPi * TurnFraction();
    const D3DXVECTOR3 at(position.x + radius * std::cos(theta), position.y + height,
                         position.z + radius * std::sin(theta));
    for (const aura_piece_t& piece : pieces)
      SpawnAuraParticle(at, size, piece.start, piece.end, piece.layer, kAuraLife);
  }
}

// Stays set once raised, so a later bad index is silent even if its value differs.
bool logged_pulse_index = false;

}  // namespace

CBillboard* SpawnAuraParticle(const D3DXVECTOR3& position, float size, std::uint32_t start_color,
                              std::uint32_t end_color, int layer, double duration) {
  const float w = size * (0.8f + 0.2f * SpawnFraction());
  const float rotation = kAuraTwoPi * SpawnFraction();
  const BillboardDesc desc(rotation, position, w, w, start_color, nullptr);
  CBillboard* b = AddTexturedBillboard("ball_02", new CBillboard(duration, desc, layer));
  if (!b) return nullptr;
  const float theta = kAuraTwoPi * TurnFraction();
  const float m = 5.0f * SpawnFraction();
  const D3DXVECTOR3 h(m * size * std::cos(theta), 0, m * size * std::sin(theta));
  const float g = -1.3f - 0.3f * SpawnFraction();
  const float rise = (7.5f + 4.5f * SpawnFraction()) * size;
  // Over a one-second life the height gained is size plus half of rise: 1 + 3.75 = 4.75 up to 1 +
  // 6 = 7 sizes. Sideways the pull opposes the throw, so h ends scaled by 1 + g/2, between 0.35
  // and 0.2.
  ThrowOverLife(b, D3DXVECTOR3(h.x, size, h.z), D3DXVECTOR3(g * h.x, rise, g * h.z), duration);
  LerpSizeTo(b, 1.6f * w, 1.6f * w, EaseLinear);
  LerpColorTo(b, end_color, EaseLinear);
  // The fade scales the start colour's alpha, not the colour track's.
  FadeAlpha(b, 0.2f, 0.6f);
  return b;
}

void SpawnAuraRed(const D3DXVECTOR3& position, float radius, float size) {
  aura_ring(position, radius, 0, size, {{0x3CC85032, 0, 5}});
}

void SpawnAuraSmoke(const D3DXVECTOR3& position, float radius, float size) {
  aura_ring(position, radius, 0.6f, size, {{0x646464C8, 0x32000000, 2}, {0x1E6464C8, 0, 5}});
}

void SpawnAuraSmokeBlue(const D3DXVECTOR3& position, float radius, float size) {
  aura_ring(position, radius, 0.6f, size, {{0x643232C8, 0x32000000, 2}, {0x1E3232C8, 0, 5}});
}

void SpawnAuraWatery(const D3DXVECTOR3& position, float radius, float size) {
  aura_ring(position, radius, 0, size, {{0x506464C8, 0, 5}});
}

void SpawnAuraPulse(const D3DXVECTOR3& position, float radius, float size, int preset) {
  static constexpr std::uint32_t kPulse[8] = {0x00000000, 0xB43232C8, 0x64C86432, 0x78643296,
                                              0x6432C832, 0x64000000, 0x64969632, 0x78C85032};
  if (preset < 0 || preset > 7) {
    if (!logged_pulse_index) print_log("SpawnAuraPulse: preset %d is not 0 to 7; no particles", preset);
    logged_pulse_index = true;
    return;
  }
  const std::uint32_t color = kPulse[preset];
  // The black of preset 5 goes to layer 2, like the smoke pieces that end in black; the other
  // presets use layer 5.
  aura_ring(position, radius, 0, size, {{color, 0, color == 0x64000000 ? 2 : 5}});
}

