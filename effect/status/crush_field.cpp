#include "effect/status/crush_field.h"

#include <cstdlib>

#include "effect/effect_resources.h"
#include "effect/effect_sound.h"
#include "effect/kit/magic_circle.h"
#include "effect/kit/crush.h"
#include "platform/d3d/d3d_object.h"

namespace {

struct diamond_t {
  int k;        // grid radius
  float step;   // g
  float unit;   // w0
  float middle; // a: the centre crater in units
};

// Every cell of the diamond |r| + |c| <= k, row by row: the burst (when a
// first one is asked for) and the crater, sunk by its own half size.
void crush_diamond(const D3DXVECTOR3& centre, const diamond_t& d, bool bursts, double delay) {
  for (int r = -d.k; r <= d.k; ++r)
    for (int c = -d.k; c <= d.k; ++c) {
      const int distance = std::abs(r) + std::abs(c);
      if (distance > d.k) continue;
      const D3DXVECTOR3 q = centre + D3DXVECTOR3(5 * d.step * static_cast<float>(c), 0,
                                                 5 * d.step * static_cast<float>(r));
      if (bursts) SpawnMagicCircleBurst(q, true, 4 * d.step, 8 * d.step, 0.3, -(0.02 * r + delay));
      const float w = (d.middle - 0.5f * static_cast<float>(distance)) * d.unit;
      auto* crater = new efEffect::CCrush(q - D3DXVECTOR3(0, w, 0), D3DXVECTOR3(2 * w, 4 * w, 2 * w));
      LoadEffectMesh(crater->m_mesh.put(), "crush_break", nullptr);
      if (bursts) crater->m_time = -delay;
    }
}

void heavy_sounds() {
  for (const char* name : {"ef073", "ef810", "ef803", "ef806"}) PlaySoundEffect(name, 100, 0);
}

}  // namespace

void SpawnCrushDiamond1(const D3DXVECTOR3& centre, float scale, double delay) {
  crush_diamond(centre, {1, scale / 10, scale / 12, 1.5f}, true, delay);
}

void SpawnCrushDiamond2(const D3DXVECTOR3& centre, float scale) {
  crush_diamond(centre, {2, scale / 10, scale / 10, 1.5f}, false, 0);
  heavy_sounds();
}

void SpawnCrushDiamond3(const D3DXVECTOR3& centre, float scale) {
  PlaySoundEffect("ef077", 90, 0);
  crush_diamond(centre, {3, scale / 12, scale / 12, 2.0f}, false, 0);
  heavy_sounds();
}
