#include "effect/effect_sound.h"

#include <algorithm>
#include <map>

#include "base/float_cast.h"
#include "core/sound/sound.h"
#include "platform/files/data_path.h"
#include "platform/sound/DirectSound.h"

namespace {

constexpr double kRepeatGuard = 0.05;
constexpr int kSoundPathRow = 9;
constexpr DWORD kEffectSoundCategory = 192;

std::map<std::string, double>& recent_sounds() {
  static std::map<std::string, double> sounds;
  return sounds;
}

bool play_effect_sound_now(const char* name, std::int32_t level, std::int32_t effect_volume) {
  const char* path = DataPathA(g_PathTableA, kSoundPathRow, name);
  if (!path) return false;
  return SUCCEEDED(DirectSound::PlayOnce(path, EffectSoundVolume(level, effect_volume), kEffectSoundCategory, 1.0f));
}

// Sets the entry's level when it changes.
void set_timed_level(TimedSound& entry, std::int32_t level) {
  if (level == entry.current) return;
  entry.current = level;
  if (entry.buffer) entry.buffer->SetVolume(level);
}

std::int32_t fade_level(std::int32_t from, std::int32_t to, double fraction) {
  return from + ostrel::saturate_to_int32((static_cast<double>(to) - from) * fraction);
}

}  // namespace

std::int32_t SoundEffectLevel() { return ostrel::sound::volume_levels().se; }

std::int32_t EffectSoundVolume(std::int32_t level, std::int32_t effect_volume) {
  // Wide arithmetic: a large caller level must not wrap into a loud sound.
  const std::int64_t scaled = std::int64_t{level} * effect_volume / 100;
  const std::int64_t v = std::int64_t{SoundEffectLevel()} * scaled / 100;
  return static_cast<std::int32_t>(std::clamp<std::int64_t>(v, 0, 10000)) - 10000;
}

bool RecentSoundCheck(const char* name) {
  if (!name) return false;
  auto& sounds = recent_sounds();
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

bool PlaySoundEffect(const char* name, std::int32_t level, double delay) {
  if (!name) return false;
  if (delay > 0) {
    new CSoundEffect(name, level, delay);
    return true;
  }
  if (!RecentSoundCheck(name)) return true;
  if (SoundEffectLevel() == 0 || EffectVolume == 0) return true;
  return play_effect_sound_now(name, level, EffectVolume);
}

CSoundEffect::CSoundEffect(const char* name, std::int32_t level, double delay)
    : CEffect(kEffectLogicLayer, 1, 1, -delay, 1), m_name(name ? name : ""), m_level(level) {}

bool CSoundEffect::Update(double) {
  if (!RecentSoundCheck(m_name.c_str())) return false;
  if (SoundEffectLevel() != 0) play_effect_sound_now(m_name.c_str(), m_level, EffectVolume);
  return false;
}

std::list<TimedSound>& TimedSoundList() {
  static std::list<TimedSound> sounds;
  return sounds;
}

bool StepTimedSound(TimedSound& entry, double dt) {
  entry.elapsed += dt;
  if (entry.duration <= entry.elapsed) return false;
  if (entry.fadeIn != 0) {
    if (entry.elapsed < entry.fadeIn) {
      set_timed_level(entry, fade_level(entry.start, entry.target, entry.elapsed / entry.fadeIn));
    } else {
      set_timed_level(entry, entry.target);
      entry.start = entry.target;
      entry.fadeIn = 0;
    }
  }
  if (entry.fadeOutStart != 0 && entry.fadeOutStart < entry.elapsed && entry.target != entry.end) {
    const double fraction = (entry.elapsed - entry.fadeOutStart) / (entry.duration - entry.fadeOutStart);
    set_timed_level(entry, fade_level(entry.target, entry.end, fraction));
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
    if (it->buffer) it->buffer->Release();
    it = sounds.erase(it);
  }
}

void ClearTimedSounds() {
  auto& sounds = TimedSoundList();
  for (TimedSound& entry : sounds)
    if (entry.buffer) entry.buffer->Release();
  sounds.clear();
}
