// Sounds that effects start by name, at once or after a delay. One name
// starts at most once within 0.05 s (the recent sounds of
// effect_sound_list.h), so that an effect that spawns many pieces at once
// makes one sound.
#pragma once

#include <cstdint>
#include <string>

#include "effect/effect.h"

// The sound settings' level for effect sounds, 0..10000; 0 silences them.
std::int32_t SoundEffectLevel();

// Plays the sound of the sound folder at the level (percent) now, or after
// the delay in seconds. True unless a sound that should play could not.
bool PlaySoundEffect(const char* name, std::int32_t level, double delay);
// Told of every sound an effect asks for (name, level, delay), before the
// recent-sound check; null tells nobody. Returns the observer it replaces.
using SoundRequestObserver = void (*)(const char* name, std::int32_t level, double delay);
SoundRequestObserver SetSoundRequestObserver(SoundRequestObserver observer);
// The buffer volume (hundredths of a decibel) for a level at the effect
// volume and the effect-sound level.
std::int32_t EffectSoundVolume(std::int32_t level, std::int32_t effect_volume);

// A sound that starts when its delay has run out.
class CSoundEffect : public CEffect {
 public:
  CSoundEffect(const char* name, std::int32_t level, double delay);
  bool Update(double dt) override;

  std::string m_name;
  std::int32_t m_level;
};
