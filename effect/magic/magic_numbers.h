// The elemental family's registration: the elemental and support numbers
// whose pieces exist. The bodies of numbers N to N+49 live in
// numbers_<first>_<last>.cpp, whose one function below registers them.
#pragma once

// Every block of the family, in number order.
void RegisterElementalEffectCases();

void RegisterElementalNumbers001To050();
void RegisterElementalNumbers051To100();
void RegisterElementalNumbers101To150();
void RegisterElementalNumbers151To200();
void RegisterElementalNumbers201To250();
void RegisterElementalNumbers251To300();
void RegisterElementalNumbers301To350();
void RegisterElementalNumbers351To400();
void RegisterElementalNumbers401To450();
void RegisterElementalNumbers451To500();
void RegisterElementalNumbers501To550();
void RegisterElementalNumbers551To600();
void RegisterElementalNumbers601To650();
void RegisterElementalNumbers651To700();
