// What the families' case bodies and their registrations share.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstddef>

#include "effect/effect_case_table.h"
#include "effect/effect_request.h"
#include "effect/effect_sound.h"

class CEffect;

// A body that is one spawn at the request's position and scale.
template <auto Spawn>
CEffect* SpawnAtScale(const EffectRequest& request) {
  Spawn(request.position, request.scale);
  return nullptr;
}

// A request's parameter read as seconds (a delay or a life) or as a length
// in world units: a value that is not a number reads 0, and one beyond the
// limit reads the limit, so no request holds its pieces back for days, keeps
// them alive for hours or lays them across the whole world.
inline constexpr double kRequestSecondsLimit = 10;
inline constexpr float kRequestLengthLimit = 200;
inline double RequestSeconds(float value) {
  if (std::isnan(value)) return 0;
  return std::clamp(static_cast<double>(value), -kRequestSecondsLimit, kRequestSecondsLimit);
}
inline float RequestLength(float value) {
  if (std::isnan(value)) return 0;
  return std::clamp(value, -kRequestLengthLimit, kRequestLengthLimit);
}

// A body's own sound at full volume, `delay` seconds from now.
inline void PlayCaseSound(const char* name, double delay = 0) { PlaySoundEffect(name, 100, delay); }

// One row of a block's registration: a number, or a run of numbers that
// share one body without being aliases, and that body.
struct EffectCaseRow {
  constexpr EffectCaseRow(int id, EffectCaseFn body) : first(id), last(id), fn(body) {}
  constexpr EffectCaseRow(int first_id, int last_id, EffectCaseFn body) : first(first_id), last(last_id), fn(body) {}

  int first;
  int last;
  EffectCaseFn fn;
};

// Fills the case table's rows of every number the block's rows name.
template <std::size_t N>
void SetEffectCases(const EffectCaseRow (&rows)[N]) {
  for (const EffectCaseRow& row : rows)
    for (int id = row.first; id <= row.last; ++id) EffectCaseTable::SetCase(id, row.fn);
}
