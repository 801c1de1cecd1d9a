/*
 * Builds round glow effects out of billboards. CBlackHole draws nothing itself: just after its
 * start it spawns a ball and rings that live on their own, and it keeps a private billboard that
 * supplies its lifetime and screen rectangle. The glow sphere and glow ring are plain functions
 * that create all their pieces in one call, the sphere staggering its pieces with negative clocks.
 */
#include "effect/kit/black_hole.h"

#include <cmath>

#include "effect/billboard.h"
#include "effect/effect_sound.h"
#include "effect/kit/effect_spawn_kit.h"
#include "effect/kit/lightning.h"
#include "effect/kit/proxy_rects.h"
#include "effect/kit/rise_curves.h"
#include "effect/kit/view_frames.h"
#include "effect/vertex_mgr.h"

namespace {

constexpr float kHolePi = static_cast<float>(kEffectPi);
constexpr std::uint32_t kIndexedColors[6] = {0xE6C83232, 0xFF3232C8, 0xA064F064,
                                             0xA0969632, 0xF0643296, 0xB4C86432};

// A ring swelling almost at once to its size and fading from 0.8 of its
// life, drawn without depth test.
void swelling_ring(const char* texture, const D3DXVECTOR3& at, float size, std::uint32_t color, int layer,
                   double duration) {
  const BillboardDesc desc(0, at, 0, 0, color, nullptr);
  CBillboard* b = AddTexturedBillboard(texture, new CBillboard(duration, desc, layer));
  if (!b) return;
  LerpSizeTo(b, size, size, EaseRoot16);
  FadeAlpha(b, 0, 0.8f);
  b->m_depthTest = 0;
}

CBillboard* hole_glow(const D3DXVECTOR3& at, float size, std::uint32_t color, double duration) {
  const BillboardDesc desc(0, at, size, size, color, nullptr);
  CBillboard* b = AddTexturedBillboard("ball_02", new CBillboard(duration, desc, 5));
  if (b) FadeAlpha(b, 0.1f, 0.9f);
  return b;
}

// Three rings shown or hidden at random every frame.
void blinking_rings(const D3DXVECTOR3& at, float size, std::uint32_t color, double duration, bool depth_test,
                    double delay) {
  // The rings coincide and each blinks on its own, so the number visible at once varies and the
  // brightness flickers.
  for (int i = 0; i < 3; ++i) {
    const BillboardDesc desc(0, at, size, size, color, nullptr);
    CBillboard* b = AddTexturedBillboard("circle_11", new CBillboard(duration, desc, 5));
    if (!b) continue;
    FadeAlpha(b, 0, 1.0f, EaseRandomBlink);
    b->m_depthTest = depth_test ? 1 : 0;
    b->m_time = -delay;
  }
}

}  // namespace

namespace efEffect {

CBlackHole::CBlackHole(const D3DXVECTOR3& position, double start_time, float radius, double duration)
    : CEffect(5, 1, 1, start_time, 0), m_duration(duration), m_position(position), m_radius(radius) {
  m_proxy = new CBillboard(duration, BillboardDesc(0, position, 0, 0, 0xFFFFFFFF, nullptr), 5);
  // The proxy grows by the same ease as the visible rings, so the reported rectangle keeps pace
  // with them. It is never handed to the batcher, so this object has to delete it.
  LerpSizeTo(m_proxy, radius, radius, EaseRoot16);
  RegisterEffect(this, 1);
}

CBlackHole::~CBlackHole() { delete m_proxy; }

bool CBlackHole::Update(double dt) {
  if (!m_proxy) return false;
  const double step = (m_updateMask & EffectUpdateMask) ? dt : 0.0;
  if (Crossed(m_time, step, 0.01)) {
    const float r = m_radius;
    SpawnThunderBall(m_position, 1.1f * r, r / 15, m_duration, true);
    swelling_ring("circle_19", m_position, 1.4f * r, 0xB4643296, 5, m_duration);
    for (int i = 0; i < 2; ++i) swelling_ring("circle_02", m_position, r, 0xFFFFFFFF, 6, m_duration);
  }
  // The proxy's clock is moved by hand here, and its Update result decides whether the hole lives
  // on. A masked-out step of 0 therefore freezes the remaining life.
  m_proxy->m_time += step;
  return m_proxy->Update(step);
}

void CBlackHole::AddScreenRects(std::vector<EffectScreenRect>& rects) { ProxyScreenRect(m_proxy, rects); }

}  // namespace efEffect

std::uint32_t GlowSphereColor(int index) { return index >= 1 && index <= 6 ? kIndexedColors[index - 1] : 0xA0FFFFFF; }

std::uint32_t GlowRingColor(int index) {
  // Index 7 gives the same value as index 2, but only for the ring; the sphere sends 7 to its
  // default.
  if (index == 7) return 0xFF3232C8;
  return index >= 1 && index <= 6 ? kIndexedColors[index - 1] : 0xA06464C8;
}

void SpawnGlowSphere(const D3DXVECTOR3& position, int color_index, float size) {
  const std::uint32_t c = GlowSphereColor(color_index);
  const float s = size;
  for (int j = 0; j < 30; ++j) {
    const float q = static_cast<float>(j) / 30;
    // q stops at 29/30, so the latitude runs from -90 to 84 degrees and the top pole is not
    // reached. At j = 0 the six glows coincide at the bottom.
    const float b = q * kHolePi - kHolePi / 2;
    const double delay = 0.4 * q;
    for (int k = 0; k < 6; ++k) {
      const float a = static_cast<float>(k) * kHolePi / 3;
      const D3DXVECTOR3 at = position + s * D3DXVECTOR3(std::cos(a) * std::cos(b), std::sin(b),
                                                          std::sin(a) * std::cos(b));
      // The delay is taken off the life so that the whole sphere ends together: row j = 15 waits
      // 0.2 s, lives 1.4 s and ends at 1.6 s, as do the rings below with 0.4 + 1.2.
      if (CBillboard* g = hole_glow(at, 0.2f * s, c, 1.6 - delay)) g->m_time = -delay;
    }
  }
  blinking_rings(position, s, c, 1.2, false, 0.4);
  PlaySoundEffect("ef048", 100, 0);
  PlaySoundEffect("ef075b", 100, 0);
  PlaySoundEffect("ef228", 100, 0.4);
  PlaySoundEffect("ef109b", 100, 0.4);
}

void SpawnGlowRing(const D3DXVECTOR3& position, int color_index, float size) {
  const std::uint32_t c = GlowRingColor(color_index);
  const float s = size;
  // Taken once at the spawn, so the ring does not follow a camera that turns later.
  const D3DXMATRIX turn = EffectCameraTurn();
  for (int i = 0; i < 60; ++i) {
    const float a = 2 * kHolePi * static_cast<float>(i) / 60;
    hole_glow(position + s * TurnNormal(turn, D3DXVECTOR3(std::cos(a), std::sin(a), 0)), 0.2f * s, c, 0.6);
  }
  blinking_rings(position, s, c, 0.6, true, 0);
}
