/*
 * Fans a single registration call out to fourteen blocks of fifty numbers each, from 1 to 700 in
 * ascending order; a further block needs its own call in this list.
 */
#include "effect/magic/magic_numbers.h"

void RegisterElementalEffectCases() {
  RegisterElementalNumbers001To050();
  RegisterElementalNumbers051To100();
  RegisterElementalNumbers101To150();
  RegisterElementalNumbers151To200();
  RegisterElementalNumbers201To250();
  RegisterElementalNumbers251To300();
  RegisterElementalNumbers301To350();
  RegisterElementalNumbers351To400();
  RegisterElementalNumbers401To450();
  RegisterElementalNumbers451To500();
  RegisterElementalNumbers501To550();
  RegisterElementalNumbers551To600();
  RegisterElementalNumbers601To650();
  RegisterElementalNumbers651To700();
}
