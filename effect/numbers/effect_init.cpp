#include "effect/numbers/effect_init.h"

void InitEffectSystem() {
  RegisterCoreEffectCases();
  RegisterElementalEffectCases();
  RegisterSkillEffectCases();
  RegisterStatusEffectCases();
}
