#include "effect/numbers/effect_init.h"

void InitEffectSystem() {
  RegisterCoreEffectCases();
  RegisterElementalEffectCases();
  RegisterSkillEffectCases();
  RegisterStatusEffectCases();
}

// TODO: the elemental, skill and status families move these into their own
// folders and fill them as their classes and spawn functions land; until
// then their numbers stay empty rows.
void RegisterElementalEffectCases() {}
void RegisterSkillEffectCases() {}
void RegisterStatusEffectCases() {}
