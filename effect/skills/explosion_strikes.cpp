/*
 * Starts two strikes by creating pieces that then run on their own; no state is kept here. Timing
 * is set at creation: a negative m_time holds a piece back, and delayed sounds carry a matching
 * offset. The first strike's sizes follow the request's scale.
 */
#include "effect/skills/explosion_strikes.h"

#include <cstdlib>

#include "effect/billboard.h"
#include "effect/effect_request.h"
#include "effect/effect_resources.h"
#include "effect/effect_sound.h"
#include "effect/kit/crush.h"
#include "effect/kit/drifting_pieces.h"
#include "effect/kit/effect_spawn.h"
#include "effect/kit/effect_spawn_kit.h"
#include "effect/kit/explosion.h"
#include "effect/kit/fire_storm.h"
#include "effect/kit/glaciation.h"
#include "effect/kit/lightning.h"
#include "effect/vertex_mgr.h"

void SpawnExplosionStrike(const EffectRequest& request) {
  const D3DXVECTOR3& p = request.position;
  const float s = request.scale;
  SpawnTexturedPrimitive("circle_11", p, 0.7, 2 * s, 0xC8C85032, 5);
  for (int i = 0; i < 2; ++i) {
    const BillboardDesc desc(0, p, 0.28f * s, 0.28f * s, 0xFFC86432, nullptr);
    CBillboard* glow = AddTexturedBillboard("ball_03", new CPrimitive(desc, 5, 0, D3DXVECTOR3(0, 1, 0), 0, 0.66));
    if (glow) FadeAlpha(glow, 0.1f, 0.8f);
  }
  new efEffect::CExplosion(p, true, 1.0f, 1, s);
}

void SpawnElementalStrike(const D3DXVECTOR3& position) {
  const D3DXVECTOR3& p = position;
  new efEffect::CFireStorm(p, false, 2.0f);
  new efEffect::CGlaciation(p, 0.6, 0, 1.0f);
  for (int j = -3; j <= 3; ++j) {
    for (int i = -3; i <= 3; ++i) {
      const D3DXVECTOR3 q(p.x + 5.0f * static_cast<float>(i), p.y, p.z + 5.0f * static_cast<float>(j));
      // Steps from the centre cell, counted along x and z. Cells at 2 get lightning, the centre
      // and the cells at 3 get rocks, and those at 1 or beyond 3 stay empty: i = 2, j = -1 gives
      // 3, a rock.
      const int d = std::abs(i) + std::abs(j);
      if (d == 2) {
        for (int m = 0; m < 3; ++m) {
          auto* bolt = new ::CLightningVolt(1.0, q + D3DXVECTOR3(0, 40, 0), q + D3DXVECTOR3(0, 20, 0), q,
                                          m == 0 ? 0.8f : 0.4f, 0, 0);
          bolt->m_taperedEnds = 1;
          bolt->m_time = -0.3;
        }
        if (CBillboard* ring = SpawnTexturedBillboardSqrt("circle_11", q, 0.7, 6.5f, 0x806464C8, 5))
          ring->m_time = -0.3;
        if (CThunderBall* ball = SpawnThunderBall(q, 2.5f, 0.7f, 1.0, true)) ball->m_time = -0.3;
      } else if (d == 0 || d == 3) {
        // The centre rock is the largest: k = 1.2 gives 2.4 by 4.8 by 2.4, against 1.6 by 3.2 by
        // 1.6 for the outer ones.
        const float k = d == 0 ? 1.2f : 0.8f;
        auto* rock = new efEffect::CCrush(D3DXVECTOR3(q.x, q.y - k, q.z), D3DXVECTOR3(2 * k, 4 * k, 2 * k));
        LoadCrushMesh(rock, "crush_break");
        rock->m_time = -0.3;
      }
    }
  }
  for (int n = 0; n < 8; ++n) {
    // The whirl's life is drawn first; its delay follows.
    const double life = 1.6 + 0.4 * SpawnFraction();
    // The whirls follow each other 0.2 s apart, the eighth 1.4 s after the first.
    if (CBillboard* whirl = SpawnWindWhirl(p, 30, 0, 0x64FFFFFF, 2, life)) whirl->m_time = -0.2 * n;
  }
  // The 0.3 s matches the clocks of the bolts and rocks, so these sounds start with them, while
  // the last two play at once.
  for (const char* name : {"ef153", "ef931", "ef930", "ef803", "ef073", "ef810", "ef806"})
    PlaySoundEffect(name, 100, 0.3);
  PlaySoundEffect("ef077", 100, 0);
  PlaySoundEffect("ef121", 100, 0);
}
