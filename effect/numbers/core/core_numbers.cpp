/*
 * Registers the core family's effect cases by calling its blocks one after another; the ranges 51
 * to 100 and 201 to 250 have no call.
 */
#include "effect/numbers/core/core_numbers.h"

// Aliases (161 of 12, 294 of 290, 486 of 480) take their group's row.
void RegisterCoreEffectCases() {
  RegisterCoreNumbers001To050();
  RegisterCoreNumbers101To150();
  RegisterCoreNumbers151To200();
  RegisterCoreNumbers251To300();
  RegisterCoreNumbers301To350();
  RegisterCoreNumbers351To400();
  RegisterCoreNumbers401To450();
  RegisterCoreNumbers451To500();
  RegisterCoreNumbers501To550();
  RegisterCoreNumbers551To600();
  RegisterCoreNumbers601To650();
}
