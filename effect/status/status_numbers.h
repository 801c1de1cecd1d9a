// The status family's registration: the status, item and special-move
// numbers whose pieces exist. The bodies of numbers N to N+49 live in
// numbers_<first>_<last>.cpp, whose one function below registers them.
#pragma once

// Every block of the family, in number order.
void RegisterStatusEffectCases();

void RegisterStatusNumbers001To050();
void RegisterStatusNumbers051To100();
void RegisterStatusNumbers201To250();
void RegisterStatusNumbers251To300();
void RegisterStatusNumbers301To350();
void RegisterStatusNumbers351To400();
void RegisterStatusNumbers401To450();
void RegisterStatusNumbers451To500();
void RegisterStatusNumbers501To550();
void RegisterStatusNumbers551To600();
void RegisterStatusNumbers601To650();
void RegisterStatusNumbers651To700();
void RegisterStatusNumbers701To715();
