// What the core family's blocks share: the small helpers of their bodies and
// the bodies that serve numbers of more than one block (each defined in the
// block of its first number). Each body builds its pieces at the request's
// position and scale and plays its own sounds; none of them hands an object
// back.
#pragma once

#include <cstddef>
#include <cstdint>

#include "effect/ease.h"
#include "effect/effect_request.h"
#include "effect/kit/emitters.h"

class CEffect;

// A flare turned by the request's param1, read as degrees.
inline float CoreFlareRotation(const EffectRequest& r) {
  constexpr float kDegrees = static_cast<float>(kEffectPi / 180.0);
  return r.param1.f * kDegrees;
}

// Bodies that are one spawn turned by param1.
template <auto Spawn>
CEffect* CoreTurned(const EffectRequest& r) {
  Spawn(r.position, r.scale, CoreFlareRotation(r));
  return nullptr;
}

// A lookup in a constexpr table of constants indexed by the number's place in
// its run; the first row for a number outside the run.
template <typename Row, std::size_t N>
const Row& CoreRunRow(const Row (&rows)[N], int id, int first) {
  const int i = id - first;
  return rows[(i >= 0 && static_cast<std::size_t>(i) < N) ? i : 0];
}

// The bat status burst of one puff and bubble colour at the request.
inline void CoreStatusBurst(const EffectRequest& r, std::uint32_t puff, std::uint32_t bubble) {
  SpawnBatStatusBurst(r.position, puff, 1.5f * r.scale, r.scale, bubble, 5);
}

// 297 to 302: the element burst colours of param1 (numbers_251_300.cpp).
CEffect* CoreElementBurst(const EffectRequest& r);
// 437, 609, 610, 638, 639: streaks toward the camera, two shine flashes and
// a ring (numbers_401_450.cpp).
CEffect* CoreShineHit(const EffectRequest& r);
