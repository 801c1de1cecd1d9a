// Sounds that effects start by name, at once or after a delay. One name
// starts at most once within 0.05 s, so that an effect that spawns many
// pieces at once makes one sound. Also the list of playing buffers with
// level fades that the effect update steps.
#pragma once

#include <cstdint>
#include <list>
#include <string>

#include "effect/effect.h"

class DSSound;

// The sound settings' level for effect sounds, 0..10000; 0 silences them.
std::int32_t SoundEffectLevel();

// Plays the sound of the sound folder at the level (percent) now, or after
// the delay in seconds. True unless a sound that should play could not.
bool PlaySoundEffect(const char* name, std::int32_t level, double delay);
// False while the name played within the last 0.05 s; otherwise the name is
// noted and true.
bool RecentSoundCheck(const char* name);
// The buffer volume (hundredths of a decibel) for a level at the effect
// volume and the effect-sound level.
std::int32_t EffectSoundVolume(std::int32_t level, std::int32_t effect_volume);

// Called by the effect update and teardown.
void AgeRecentSounds(double dt);
void ClearRecentSounds();
// Whether the name is among the recent sounds (for tests and tools).
bool IsRecentSound(const char* name);

// A sound that starts when its delay has run out.
class CSoundEffect : public CEffect {
 public:
  CSoundEffect(const char* name, std::int32_t level, double delay);
  bool Update(double dt) override;

  std::string m_name;
  std::int32_t m_level;
};

// A playing buffer whose level fades in from its start level to its target
// and out to its end level before its duration ends.
struct TimedSound {
  DSSound* buffer = nullptr;  // one reference, dropped when the entry ends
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
