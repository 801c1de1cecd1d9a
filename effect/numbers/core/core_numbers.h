// The core family's registration: the numbers whose bodies use only the
// effect engine and its kit. The bodies of numbers N to N+49 live in
// numbers_<first>_<last>.cpp, whose one function below registers them.
#pragma once

// Every block of the family, in number order.
void RegisterCoreEffectCases();

void RegisterCoreNumbers001To050();
void RegisterCoreNumbers101To150();
void RegisterCoreNumbers151To200();
void RegisterCoreNumbers251To300();
void RegisterCoreNumbers301To350();
void RegisterCoreNumbers351To400();
void RegisterCoreNumbers401To450();
void RegisterCoreNumbers451To500();
void RegisterCoreNumbers501To550();
void RegisterCoreNumbers551To600();
void RegisterCoreNumbers601To650();
