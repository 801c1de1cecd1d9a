// Start-up of the numbered effects: every family registers its bodies in
// the case table once, before the first request.
#pragma once

void InitEffectSystem();

// The bodies built from the effect engine and its kit alone.
void RegisterCoreEffectCases();
// The bodies of the elemental magic, skill and status families.
void RegisterElementalEffectCases();
void RegisterSkillEffectCases();
void RegisterStatusEffectCases();
