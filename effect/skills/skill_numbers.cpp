#include "effect/skills/skill_numbers.h"

void RegisterSkillEffectCases() {
  RegisterSkillNumbers001To050();
  RegisterSkillNumbers051To100();
  RegisterSkillNumbers151To200();
  RegisterSkillNumbers201To250();
  RegisterSkillNumbers251To300();
  RegisterSkillNumbers351To400();
  RegisterSkillNumbers401To450();
  RegisterSkillNumbers551To600();
  RegisterSkillNumbers601To650();
  RegisterSkillNumbers701To715();
}
