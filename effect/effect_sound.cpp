/*
 * Turns a request for a named sound into an immediate one-shot play, or into a CSoundEffect that
 * waits out the delay and plays from its Update. Both routes ask RecentSoundCheck when the sound
 * is due, so a delayed sound is compared with the names played just before its start.
 */
#include "effect/effect_sound.h"

#include <algorithm>

#include "core/sound/sound.h"
#include "effect/effect_sound_list.h"
#include "platform/files/data_path.h"
#include "platform/sound/DirectSound.h"

namespace {

constexpr int kSoundPathRow = 9;
constexpr DWORD kEffectSoundCategory = 192;

bool play_effect_sound_now(const char* name, std::int32_t level, std::int32_t effect_volume) {
  // Without a sound device nothing can play: the path, whose finding looks
  // on disk, is not made (a frame of many effects asks for dozens).
  if (!g_DirectSound) return false;
  const char* path = DataPathA(g_PathTableA, kSoundPathRow, name);
  if (!path) return false;
  return SUCCEEDED(DirectSound::PlayOnce(path, EffectSoundVolume(level, effect_volume), kEffectSoundCategory, 1.0f));
}

}  // namespace

std::int32_t SoundEffectLevel() { return ostrel::sound::volume_levels().se; }

std::int32_t EffectSoundVolume(std::int32_t level, std::int32_t effect_volume) {
  // Wide arithmetic: a large caller level must not wrap into a loud sound.
  const std::int64_t scaled = std::int64_t{level} * effect_volume / 100;
  const std::int64_t v = std::int64_t{SoundEffectLevel()} * scaled / 100;
  // The result runs from -10000 (silent) to 0 (full). At a sound setting of 10000 and effect
  // volume 100, level 50 gives 5000 and so -5000; level 200 is clamped to 0.
  return static_cast<std::int32_t>(std::clamp<std::int64_t>(v, 0, 10000)) - 10000;
}

namespace {
SoundRequestObserver g_sound_request_observer = nullptr;
}  // namespace

SoundRequestObserver SetSoundRequestObserver(SoundRequestObserver observer) {
  const SoundRequestObserver previous = g_sound_request_observer;
  g_sound_request_observer = observer;
  return previous;
}

bool PlaySoundEffect(const char* name, std::int32_t level, double delay) {
  if (!name) return false;
  if (g_sound_request_observer) g_sound_request_observer(name, level, delay);
  if (delay > 0) {
    // The name is not noted as recent yet, so the same sound may still play at once during the
    // delay.
    new CSoundEffect(name, level, delay);
    return true;
  }
  // A suppressed repeat counts as success. This check also notes the name, even when the levels
  // below then keep it silent.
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
