#include "effect/magic/magic_numbers.h"

void RegisterElementalEffectCases() {
  RegisterElementalNumbers001To050();
  RegisterElementalNumbers151To200();
  RegisterElementalNumbers251To300();
  RegisterElementalNumbers301To350();
  RegisterElementalNumbers501To550();
  RegisterElementalNumbers551To600();
  RegisterElementalNumbers651To700();
}
