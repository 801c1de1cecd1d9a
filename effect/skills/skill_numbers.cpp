/*
 * Registers the skill family's cases by calling its fifteen block functions in ascending number
 * order; a further block would need its own call in this list.
 */
#include "effect/skills/skill_numbers.h"

void RegisterSkillEffectCases() {
  RegisterSkillNumbers001To050();
  RegisterSkillNumbers051To100();
  RegisterSkillNumbers101To150();
  RegisterSkillNumbers151To200();
  RegisterSkillNumbers201To250();
  RegisterSkillNumbers251To300();
  RegisterSkillNumbers301To350();
  RegisterSkillNumbers351To400();
  RegisterSkillNumbers401To450();
  RegisterSkillNumbers451To500();
  RegisterSkillNumbers501To550();
  RegisterSkillNumbers551To600();
  RegisterSkillNumbers601To650();
  RegisterSkillNumbers651To700();
  RegisterSkillNumbers701To715();
}
