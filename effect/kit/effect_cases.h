// What the families' case bodies and their registrations share.
#pragma once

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
