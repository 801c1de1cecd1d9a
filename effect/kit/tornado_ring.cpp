/*
 * Makes flat textured rings and sets them circling a point. SpawnOrbitRingPiece creates the ring
 * with a random turn and hands that angle back, because SpawnTornadoRing needs it as the start of
 * the ring's own spin. SetOrbitTrack then replaces the position track, and size, rotation and
 * alpha tracks complete the motion.
 */
#include "effect/kit/tornado_ring.h"

#include <algorithm>

#include "effect/billboard.h"
#include "effect/effect_random.h"
#include "effect/kit/effect_spawn_kit.h"
#include "effect/vertex_mgr.h"

namespace {
constexpr float kRingPi = static_cast<float>(kEffectPi);
}  // namespace

CPrimitive* SpawnOrbitRingPiece(const D3DXVECTOR3& position, std::uint32_t color, float size, int layer,
                                double duration, float* rotation) {
  *rotation = 2 * kRingPi * SpawnFraction();
  const float b1 = static_cast<float>(ostrel::Xorshift::xor128_next() & 1u);
  const float b2 = static_cast<float>(ostrel::Xorshift::xor128_next() & 1u);
  // Each random bit swaps one pair of texture edges: b1 = 1 and b2 = 0 give {1, 0, 0, 1}, mirrored
  // along one axis only.
  const float rect[4] = {b1, b2, 1 - b1, 1 - b2};
  const BillboardDesc desc(*rotation, position, size, size, color, rect);
  auto* p = static_cast<CPrimitive*>(
      AddTexturedBillboard("wind_00", new CPrimitive(desc, layer, 0, D3DXVECTOR3(0, 1, 0), 0, duration)));
  if (p) p->m_cur.color = color & 0xFFFFFFu;
  return p;
}

// The three values are read by the given interpolator; SpawnTornadoRing passes angle, 0 and
// radius.
void SetOrbitTrack(CBillboard* b, TrackInterpolator orbit, const float (&a)[3], const float (&to)[3]) {
  BillboardTrack& track = b->m_tracks[kTrackPosition];
  track.interpolator = orbit;
  track.user.curve = EaseLinear;
  std::copy(a, a + 3, track.a);
  std::copy(to, to + 3, track.b);
}

bool SpawnTornadoRing(const D3DXVECTOR3& position, std::uint32_t color, float start_size, float end_size,
                      float orbit_radius, float start_angle, int layer, double duration) {
  float rotation;
  CPrimitive* p = SpawnOrbitRingPiece(position, color, start_size, layer, duration, &rotation);
  if (!p) return false;
  const float d = static_cast<float>(duration);
  // The angle grows by pi per second: over 2 s it gains 2 pi, one full orbit, while the ring's own
  // spin below gains 4 pi.
  SetOrbitTrack(p, OrbitVec3, {start_angle, 0, orbit_radius}, {start_angle + kRingPi * d, 0, orbit_radius});
  LerpSizeTo(p, end_size, end_size, EaseSquare);
  LerpRotationTo(p, rotation + 2 * kRingPi * d, EaseLinear);
  FadeAlpha(p, 0.2f, 0.8f);
  return true;
}
