// The elemental numbers 151 to 200.
#include "effect/kit/effect_cases.h"
#include "effect/magic/magic_cases.h"
#include "effect/magic/magic_numbers.h"

namespace {

using Request = EffectRequest;

CEffect* effect_178(const Request& r) {
  if (r.id == 179) {
    ElementalGroup2Combo(r, 0x646464C8, 0x783232C8);
  } else {
    ElementalGroup2Combo(r, 0x64C86432, 0x78C83232);
  }
  return nullptr;
}

}  // namespace

void RegisterElementalNumbers151To200() {
  static constexpr EffectCaseRow kCases[] = {
      {178, effect_178},
      {179, effect_178},
  };
  SetEffectCases(kCases);
}
