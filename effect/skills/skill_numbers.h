// The skill family's registration: the skill numbers whose pieces exist.
// The bodies of numbers N to N+49 live in numbers_<first>_<last>.cpp, whose
// one function below registers them.
#pragma once

// Every block of the family, in number order.
void RegisterSkillEffectCases();

void RegisterSkillNumbers001To050();
void RegisterSkillNumbers051To100();
void RegisterSkillNumbers101To150();
void RegisterSkillNumbers151To200();
void RegisterSkillNumbers201To250();
void RegisterSkillNumbers251To300();
void RegisterSkillNumbers301To350();
void RegisterSkillNumbers351To400();
void RegisterSkillNumbers401To450();
void RegisterSkillNumbers451To500();
void RegisterSkillNumbers501To550();
void RegisterSkillNumbers551To600();
void RegisterSkillNumbers601To650();
void RegisterSkillNumbers651To700();
void RegisterSkillNumbers701To715();
