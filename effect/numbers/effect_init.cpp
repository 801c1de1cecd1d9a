/*
 * Calls the four families' registration functions one after another: core, elemental, skill and
 * status effects.
 */
#include "effect/numbers/effect_init.h"

#include "effect/magic/magic_numbers.h"
#include "effect/numbers/core/core_numbers.h"
#include "effect/skills/skill_numbers.h"
#include "effect/status/status_numbers.h"

void InitEffectSystem() {
  RegisterCoreEffectCases();
  RegisterElementalEffectCases();
  RegisterSkillEffectCases();
  RegisterStatusEffectCases();
}
