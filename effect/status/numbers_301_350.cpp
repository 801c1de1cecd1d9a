// The status numbers 301 to 350.
#include "effect/kit/effect_cases.h"
#include "effect/status/revival.h"
#include "effect/status/fatal_hit.h"
#include "effect/status/status_numbers.h"
#include "effect/status/dark_magic.h"
#include "effect/status/status_cases.h"

namespace {

CEffect* effect_330(const EffectRequest& r) {
  SpawnFatalHit(r.position, 0xC8C83232, r.scale, 0xC8C83232);
  return nullptr;
}

// The deep blue revival without the big sparkle.
CEffect* effect_317(const EffectRequest& r) {
  const float n = r.param1.f;
  const int bursts = !(n > 0) ? 0 : (n >= 64 ? 64 : static_cast<int>(n));
  new efEffect::CRevival(r.position, bursts, 0, false, r.scale);
  return nullptr;
}

}  // namespace

// The dark spell of 1 s and size 2.5 times the scale: plain (345, 459), or
// with the extra sounds and a ring of 16 (346) or 20 (347) small holes.
CEffect* StatusDarkMagic(const EffectRequest& r) {
  static constexpr struct {
    bool extra_sounds;
    int holes;
  } kSpells[3] = {{false, 0}, {true, 16}, {true, 20}};
  const auto& spell = kSpells[r.id >= 345 && r.id <= 347 ? r.id - 345 : 0];
  new efEffect::CDarkMagic(r.position, spell.extra_sounds, spell.holes, 1.0, 2.5f * r.scale);
  return nullptr;
}

void RegisterStatusNumbers301To350() {
  static constexpr EffectCaseRow kCases[] = {
      {317, effect_317},
{330, effect_330},
      {345, 347, StatusDarkMagic}};
  SetEffectCases(kCases);
}
