/*
 * Plays a spell from one clock: CPlanetThunderSpark compares its time with the previous step's to
 * release beams one after another, then sets off the bombs and explosions once. It keeps no
 * pointer to these, so they run on their own; what it does keep is the hidden billboard that
 * answers for its screen area. Each CThunderBomb makes its ring wave at construction and emits
 * arcs, bolts and sparks from Update, in numbers that follow the elapsed time.
 */
#include "effect/magic/planet_thunder.h"

#include <cmath>

#include "effect/billboard.h"
#include "effect/effect_random.h"
#include "effect/effect_sound.h"
#include "effect/kit/drifting_pieces.h"
#include "effect/kit/effect_spawn.h"
#include "effect/kit/effect_spawn_kit.h"
#include "effect/kit/emitters.h"
#include "effect/kit/lightning.h"
#include "effect/kit/proxy_rects.h"
#include "effect/kit/thunder_beam.h"
#include "effect/kit/view_frames.h"

namespace {

constexpr float kBombTwoPi = static_cast<float>(2 * kEffectPi);
constexpr float kBombPi = static_cast<float>(kEffectPi);

D3DXVECTOR3 random_direction() {
  // Two statements fix the order of the draws; inside one argument list it would be unspecified,
  // and the random sequence could differ between builds.
  const float b = kBombTwoPi * SpawnFraction();
  const float a = kBombTwoPi * SpawnFraction();
  return DirectionFromAngles(a, b);
}

float random_sign() { return (ostrel::Xorshift::xor128_next() & 1) ? 1.0f : -1.0f; }

}  // namespace

namespace efEffect {

CThunderBomb::CThunderBomb(const D3DXVECTOR3& centre, float size)
    : CEffect(kEffectLogicLayer, 1, 1, 0.0, 1), m_centre(centre), m_size(size) {
  SpawnRingWaveNoDepth(centre, 0x00969632, 20 * size, 0xFFC85032, 1.0f, 0.8);
}

bool CThunderBomb::Update(double dt) {
  const double t = m_time;
  const D3DXVECTOR3& c = m_centre;
  const float s = m_size;
  const std::uint64_t arcs = EmissionCount(t, dt, 0.02);
  for (std::uint64_t i = 0; i < arcs; ++i) {
    // Each arc gets its own moment within the step, so a long step still grows the sphere
    // smoothly: f is 0.4 at the start, 0.7 at 0.35 s and 1 at 0.7 s.
    const double ti = t - dt + 0.02 * static_cast<double>(i);
    const float f = static_cast<float>(std::min(1.0, 0.4 + 0.6 * ti / m_duration));
    const double life = 0.2 + 0.15 * SpawnFraction();
    const float run = 0.4f + 0.4f * SpawnFraction();
    const float width = 2 * s * (0.1f + 0.1f * SpawnFraction()) * f;
    const float r = 5 * s * (0.9f + 0.2f * SpawnFraction()) * f;
    const float p = kBombTwoPi * SpawnFraction();
    const float q = kBombTwoPi * SpawnFraction();
    const float sp = random_sign();
    const float dp = sp * (kBombPi / 2 + SpawnFraction() * kBombPi / 2);
    const float sq = random_sign();
    const float dq = sq * (kBombPi / 2 + SpawnFraction() * kBombPi / 2);
    // All three points use the radius r and the middle takes half of both turns, so the arc bends
    // round the sphere instead of cutting through it.
    CLightningRun* arc = SpawnLightningRun("thunder_04", c + r * DirectionFromAngles(p, q),
                                           c + r * DirectionFromAngles(p + dp / 2, q + dq / 2),
                                           c + r * DirectionFromAngles(p + dp, q + dq), width, s, 15, life, run);
    arc->m_depthTest = 0;
  }
  const std::uint64_t bolts = EmissionCount(t, dt, 0.01);
  for (std::uint64_t i = 0; i < bolts; ++i) {
    // Drops about half of the bolts at random, which leaves an uneven flicker averaging one per
    // 0.02 s.
    if (!(ostrel::Xorshift::xor128_next() & 1)) continue;
    const float g = 0.8f + 0.4f * SpawnFraction();
    const double life = 0.2 + 0.15 * SpawnFraction();
    const float width = 3 * s * (0.1f + 0.1f * SpawnFraction()) * g;
    const float r = 5 * s * (0.9f + 0.2f * SpawnFraction()) * g;
    const D3DXVECTOR3 end = c + 5 * r * random_direction();
    const D3DXVECTOR3 middle = (c + end) / 2 + r * random_direction();
    CLightningRun* bolt = SpawnLightningRun("thunder_04", c, middle, end, width, s, 20, life, 0.4f);
    bolt->m_depthTest = 0;
  }
  const std::uint64_t sparks = EmissionCount(t, dt, 0.005);
  for (std::uint64_t i = 0; i < sparks; ++i) {
    const double life = 0.5 + 0.3 * SpawnFraction();
    float size = (1 + SpawnFraction()) * s;
    // The index restarts with each step: even sparks are half size, and the first two of a step
    // take the other colour.
    if (i % 2 == 0) size /= 2;
    const float reach = (4 + 3 * SpawnFraction()) * s;
    const D3DXVECTOR3 to = c + reach * random_direction();
    CBillboard* spark = SpawnFlickerGlow(c, size, to, i < 2 ? 0xFFC85032 : 0xFF969632, life);
    if (spark) spark->m_depthTest = 0;
  }
  return t < m_duration;
}

CPlanetThunderSpark::CPlanetThunderSpark(const D3DXVECTOR3& request_position, double start_time)
    : CEffect(5, 1, 1, start_time, 0) {
  const D3DXVECTOR3 look = ViewLookAt();
  m_centre = D3DXVECTOR3(look.x, look.y, request_position.z - 1);
  m_proxy = new CBillboard(1.0, BillboardDesc(0, m_centre, 100, 100, 0xFFFFFFFF, nullptr), 5);
  new CThunderBeam(m_centre, 0, false, false, 1.2, 0.4f, 20);
  m_spirals = 1;
  for (const char* name : {"ef075", "ef077b", "ef940"}) PlaySoundEffect(name, 100, 0);
}

CPlanetThunderSpark::~CPlanetThunderSpark() { delete m_proxy; }

bool CPlanetThunderSpark::Update(double dt) {
  if (!m_proxy) return false;
  // A step that the update mask holds back counts as 0, so the proxy stands still and the test for
  // the next beam cannot pass.
  const double step = (m_updateMask & EffectUpdateMask) ? dt : 0;
  m_proxy->m_time += step;
  // The result is ignored: the proxy's own life is 1 s, while the spell's end is decided by its
  // own time below.
  m_proxy->Update(step);
  const double t = m_time;
  // True when the step crosses a multiple of 0.2 s, such as 0.39 to 0.41. One step adds at most
  // one beam, however long it is; the later three are turned by 10, 20 and 30 degrees.
  if (m_spirals < 4 && std::floor(t / 0.2) != std::floor((t - step) / 0.2)) {
    new CThunderBeam(m_centre, static_cast<float>(m_spirals) * 0.17453292f, false, false, 1.2, 0.4f, 20);
    ++m_spirals;
  }
  if (t >= 1.4 && !m_bombed) {
    // Set before the spawns and never cleared, so the bombs go off once although the time test
    // stays true.
    m_bombed = true;
    new CThunderBomb(m_centre, 2.0f);
    new CThunderBomb(m_centre, 2.0f);
    new CExplode(m_centre, 24.0f, true, 0x00C85032, 1, false, 0.8, 6.0f, 3.0f);
    new CExplode(m_centre, 24.0f, true, 0x00C85032, 1, false, 0.8, 4.0f, 2.0f);
    for (const char* name : {"ef146b", "ef153", "ef931", "ef803"}) PlaySoundEffect(name, 100, 0);
  }
  // Ends with the step that reaches 3.2 s; a spell started past that ends at
  // once instead of living on.
  return t < 3.2;
}

void CPlanetThunderSpark::AddScreenRects(std::vector<EffectScreenRect>& rects) { ProxyScreenRect(m_proxy, rects); }

}  // namespace efEffect
