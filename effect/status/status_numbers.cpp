/*
 * Calls the thirteen block registrations in rising number order; there is no call for 101 to 200,
 * and a new block needs its own line here.
 */
#include "effect/status/status_numbers.h"

void RegisterStatusEffectCases() {
  RegisterStatusNumbers001To050();
  RegisterStatusNumbers051To100();
  RegisterStatusNumbers201To250();
  RegisterStatusNumbers251To300();
  RegisterStatusNumbers301To350();
  RegisterStatusNumbers351To400();
  RegisterStatusNumbers401To450();
  RegisterStatusNumbers451To500();
  RegisterStatusNumbers501To550();
  RegisterStatusNumbers551To600();
  RegisterStatusNumbers601To650();
  RegisterStatusNumbers651To700();
  RegisterStatusNumbers701To715();
}
