// The status numbers 201 to 250.
#include "effect/kit/casting_aria.h"
#include "effect/kit/effect_cases.h"
#include "effect/status/lime_bomb.h"
#include "effect/status/status_numbers.h"

namespace {

constexpr float kBombScale = 17;
constexpr double kBombFuse = 3;

// The lime bomb under an orange ring of light.
CEffect* effect_211(const EffectRequest& r) {
  new efEffect::CAria(r.position + D3DXVECTOR3(0, 4, 0), 0xFFC86432, 0xFFC85032, 0xFFC83232, 0.8, 10);
  new efEffect::CLimeBomb(r.position, kBombScale, kBombFuse);
  return nullptr;
}

// The sheena bomb under a blue ring of light.
CEffect* effect_212(const EffectRequest& r) {
  new efEffect::CAria(r.position + D3DXVECTOR3(0, 4, 0), 0xFF6464C8, 0xFF3232C8, 0xFF5032C8, 0.8, 10);
  new efEffect::CSheenaBomb(r.position, kBombScale, kBombFuse);
  return nullptr;
}

}  // namespace

void RegisterStatusNumbers201To250() {
  static constexpr EffectCaseRow kCases[] = {
      {211, effect_211},
      {212, effect_212},
  };
  SetEffectCases(kCases);
}
