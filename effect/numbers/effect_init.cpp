#include "effect/numbers/effect_init.h"

void InitEffectSystem() {
  RegisterCoreEffectCases();
  RegisterElementalEffectCases();
  RegisterSkillEffectCases();
  RegisterStatusEffectCases();
}

// TODO: the status family moves this into its own folder and fills it as its
// classes and spawn functions land; until then its numbers stay empty rows.
void RegisterStatusEffectCases() {}
