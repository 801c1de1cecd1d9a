/*
 * Holds two lists that live as long as the program: sound names with the seconds left before they
 * may start again, and playing buffers with their fades. No clock is read here; both advance only
 * by the dt handed to the stepping functions.
 */
#include "effect/effect_sound_list.h"

#include <map>
#include <string>

#include "base/float_cast.h"
#include "platform/sound/DirectSound.h"

namespace {

constexpr double kRepeatGuard = 0.05;

std::map<std::string, double>& recent_sounds() {
  static std::map<std::string, double> sounds;
  return sounds;
}

// Sets the entry's level when it changes.
void set_timed_level(TimedSound& entry, std::int32_t level) {
  if (level == entry.current) return;
  entry.current = level;
  if (entry.buffer) entry.buffer->SetVolume(level);
}

std::int32_t timed_fade_level(std::int32_t from, std::int32_t to, double fraction) {
  return from + ostrel::saturate_to_int32((static_cast<double>(to) - from) * fraction);
}

}  // namespace

bool RecentSoundCheck(const char* name) {
  if (!name) return false;
  auto& sounds = recent_sounds();
  // A refused repeat does not renew the guard, so a name asked for on every frame can still start
  // again once its first 0.05 s have run out.
  if (sounds.count(name)) return false;
  sounds.emplace(name, kRepeatGuard);
  return true;
}

bool IsRecentSound(const char* name) { return name && recent_sounds().count(name) != 0; }

void AgeRecentSounds(double dt) {
  auto& sounds = recent_sounds();
  for (auto it = sounds.begin(); it != sounds.end();) {
    it->second -= dt;
    it = it->second <= 0 ? sounds.erase(it) : std::next(it);
  }
}

void ClearRecentSounds() { recent_sounds().clear(); }

std::list<TimedSound>& TimedSoundList() {
  static std::list<TimedSound> sounds;
  return sounds;
}

bool StepTimedSound(TimedSound& entry, double dt) {
  entry.elapsed += dt;
  if (entry.duration <= entry.elapsed) return false;
  if (entry.fadeIn != 0) {
    if (entry.elapsed < entry.fadeIn) {
      // With start -10000, target 0 and a fadeIn of 2 s, 0.5 s elapsed gives -7500.
      set_timed_level(entry, timed_fade_level(entry.start, entry.target, entry.elapsed / entry.fadeIn));
    } else {
      set_timed_level(entry, entry.target);
      entry.start = entry.target;
      // Zeroing fadeIn makes this branch run once, so it cannot pull the level back to the target
      // during the fade-out.
      entry.fadeIn = 0;
    }
  }
  if (entry.fadeOutStart != 0 && entry.fadeOutStart < entry.elapsed && entry.target != entry.end) {
    // The divisor is above zero, because fadeOutStart < elapsed < duration holds here. With a fade
    // from 8 to 10 s, 9 s gives 0.5.
    const double fraction = (entry.elapsed - entry.fadeOutStart) / (entry.duration - entry.fadeOutStart);
    set_timed_level(entry, timed_fade_level(entry.target, entry.end, fraction));
  }
  return true;
}

void StepTimedSounds(double dt) {
  auto& sounds = TimedSoundList();
  for (auto it = sounds.begin(); it != sounds.end();) {
    if (StepTimedSound(*it, dt)) {
      ++it;
      continue;
    }
    it = sounds.erase(it);
  }
}

void ClearTimedSounds() {
  TimedSoundList().clear();
}
