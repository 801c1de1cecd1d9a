/*
 * Builds a whole thunderbolt in the constructor: bolts, ring, ball, glow and sounds are all
 * started there with the same delay and then run on their own. What remains is a hidden billboard,
 * m_strike, which Update advances as the effect's clock and AddScreenRects reads for the area.
 */
#include "effect/magic/thunder_volt.h"

#include "effect/billboard.h"
#include "effect/effect_sound.h"
#include "effect/kit/effect_spawn.h"
#include "effect/kit/effect_spawn_kit.h"
#include "effect/kit/lightning.h"
#include "effect/vertex_mgr.h"

namespace efEffect {

CThunderVolt::CThunderVolt(const D3DXVECTOR3& position, bool purple, double delay, double start_time, float size)
    : CEffect(5, 1, 1, start_time, 1), m_position(position), m_size(size), m_purple(purple), m_delay(delay) {
  const float s = size;
  const double d = delay;
  BillboardDesc desc(0, position, s / 2, 40, 0xFFFFFFFF, nullptr);
  desc.offset[1] = 1;
  m_strike = new CBillboard(1.0, desc, 5);
  // Time runs from -delay up to 0, the moment of the strike; the other pieces are set back by the
  // same amount so that they land together.
  m_strike->m_time = -d;
  const D3DXVECTOR3 top = position + D3DXVECTOR3(0, 40, 0), middle = position + D3DXVECTOR3(0, 20, 0);
  for (int k = 0; k < 3; ++k) {
    auto* bolt = new ::CLightningVolt(1.0, top, middle, position, (k == 0 ? 0.5f : 0.25f) * s, 0, 0);
    bolt->m_time = -d;
    bolt->m_taperedEnds = 1;
    if (!purple) bolt->LoadTexture("thunder_04");
  }
  if (CBillboard* ring =
          SpawnTexturedBillboardSqrt("circle_11", position, 0.7, 6.5f * s, purple ? 0x806464C8 : 0x50C8C88C, 5))
    ring->m_time = -d;
  SpawnThunderBall(position, 4 * s, 0.35f * s, 1.0, purple)->m_time = -d;
  if (d > 0) {
    const BillboardDesc glow_desc(0, position, 2 * s, 2 * s, purple ? 0xFF6464C8 : 0xFFC86432, nullptr);
    // The glow lives through the delay and 1 s more, and its fade marks are fractions of that
    // life: a delay of 1 s puts them at 0.5, the strike, and 0.75, half a second later.
    if (CBillboard* glow = AddTexturedBillboard(
            "ball_02", new CPrimitive(glow_desc, 5, 0, D3DXVECTOR3(0, 1, 0), 0, d + 1.0)))
      FadeAlpha(glow, static_cast<float>(d / (d + 1)), static_cast<float>((d + 0.5) / (d + 1)));
  }
  PlaySoundEffect("ef153", 100, d);
  PlaySoundEffect("ef931", 100, d);
}

CThunderVolt::~CThunderVolt() { delete m_strike; }

bool CThunderVolt::Update(double dt) {
  if (!m_strike) return false;
  const double step = (m_updateMask & EffectUpdateMask) ? dt : 0.0;
  m_strike->m_time += step;
  // Before the strike the effect stays alive but leaves the billboard untouched.
  if (m_strike->m_time < 0) return true;
  return m_strike->Update(step);
}

void CThunderVolt::AddScreenRects(std::vector<EffectScreenRect>& rects) {
  if (!m_strike || m_strike->m_time < 0) return;
  float r[4];
  m_strike->GetScreenRect(r);
  const float h = (r[2] - r[0]) / 2;
  rects.push_back({r[0] - h, r[1], r[2] + h, r[3]});
}

}  // namespace efEffect
