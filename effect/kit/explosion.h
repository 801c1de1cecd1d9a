// The blast at a point: six translucent domes swell out of it with
// scrolling pictures, a coloured disc and three flaring shock rings spread
// over the ground, a flash ring and ring wave flare up, and for three
// quarters of a second pairs of wind streaks are thrown out. Also the
// strike burst of light on a struck unit and its flaring tube, which the
// finishers and the special moves share.
#pragma once

#include <cstdint>

#include "effect/effect.h"
#include "host/gpu/x/d3dx_math.h"

class CEffectModel;

// The five colours of a blast: the low streaks, the disc, the rings and
// domes 3 and 6.
struct ExplosionColors {
  std::uint32_t streaks, disc, rings, dome3, dome6;
};
// The row of a colour table kept for the variants 1, 4, 5 and 7 (rows 0 to
// 3) and one row for every other number (row 4), the special moves' way of
// choosing colours by the request's variant.
int VariantColorRow(int variant);
// Schemes 1, 4, 5 and 7 have sets of their own; every other number the
// green set.
const ExplosionColors& ExplosionColorSet(int scheme);
// The alpha byte of a flash of strength f: trunc(255 f), held to 0..255.
std::uint32_t ExplosionFlashAlpha(float strength, float full);

namespace efEffect {

class CExplosion : public CEffect {
 public:
  // Registers itself; the pieces come with the first update.
  CExplosion(const D3DXVECTOR3& position, bool sound, float flash_strength, int color_scheme, float size);
  bool Update(double dt) override;

  D3DXVECTOR3 m_position;
  float m_size;
  bool m_sound;
  float m_flash;
  int m_scheme;
  bool m_started = false;
};

}  // namespace efEffect

// A tube of light that widens to the width while its height rises to the
// height at mid-life and falls back; its top fades out. Culled on every
// layer but 2. When its mesh cannot be built it is returned bare (no
// picture, tracks or delay) and ends at its own time.
CEffectModel* SpawnFlareTube(const D3DXVECTOR3& position, std::uint32_t color, float width, float height,
                             float top_radius, int layer, double duration, double delay);
// Four flaring tubes, a shower of pale blue sparks and six spinning wind
// streaks, all `delay` seconds late.
void SpawnStrikeBurst(const D3DXVECTOR3& position, float size, double delay);
