// The two sound lists the effect update ages each frame and the teardown
// empties: the names played within the last 0.05 s, which keep an effect
// that spawns many pieces at once to one sound, and the playing buffers
// whose level fades in and out over their duration. They sit apart from the
// effect sounds, which are effects themselves, so that the effect table can
// step them without knowing the sounds.
#pragma once

#include <cstdint>
#include <list>

#include "base/smart_ptr.h"

class DSSound;

// False while the name played within the last 0.05 s; otherwise the name is
// noted and true.
bool RecentSoundCheck(const char* name);
// Called by the effect update and teardown.
void AgeRecentSounds(double dt);
void ClearRecentSounds();
// Whether the name is among the recent sounds (for tests and tools).
bool IsRecentSound(const char* name);

// A playing buffer whose level fades in from its start level to its target
// and out to its end level before its duration ends.
struct TimedSound {
  com_ptr<DSSound> buffer;  // dropped when the entry ends
  double duration = 0;
  double elapsed = 0;
  std::int32_t target = 0;
  std::int32_t current = 0;
  std::int32_t start = 0;
  std::int32_t end = 0;
  double fadeIn = 0;        // 0: none
  double fadeOutStart = 0;  // 0: none
};

std::list<TimedSound>& TimedSoundList();
// One step of one entry; false when its duration has run out.
bool StepTimedSound(TimedSound& entry, double dt);
// Steps every entry, releasing and removing those that end.
void StepTimedSounds(double dt);
void ClearTimedSounds();
