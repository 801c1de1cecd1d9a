// What the sound playback asks of later parts before they exist, each a class
// whose bodies are neutral, reached through one accessor: the scenario's
// speaker table, the volume settings' levels and the game data's program-wide
// 32-bit engine. The part that builds a service derives its class and
// installs it at start-up; no caller changes.
#pragma once

#include <cstdint>

#include "base/installed.h"

namespace ostrel::sound {

// The scenario's speaker table.
class speaker_volumes_t {
 public:
  virtual ~speaker_volumes_t() = default;
  // The voice volume percentage of the speaker a voice file belongs to; a
  // speaker with nothing configured speaks at 100.
  virtual int GetVoiceVolume(const char* /*name*/) { return 100; }
};

// The volume settings.
class volume_settings_t {
 public:
  virtual ~volume_settings_t() = default;
  // The playback level (0 silent to 10,000) of the sound-effect and voice
  // settings at a percentage of their values.
  virtual int GetSoundVolumeLevel(double /*percent*/) { return 0; }
  virtual int GetVoiceVolumeLevel(double /*percent*/) { return 0; }
};

// The game data's program-wide 32-bit engine.
class program_random_t {
 public:
  virtual ~program_random_t() = default;
  // A uniform integer in [lo, hi].
  virtual std::int32_t uniform_int(std::int32_t lo, std::int32_t /*hi*/) { return lo; }
};

inline installed_t<speaker_volumes_t>& speaker_volumes_slot() {
  static installed_t<speaker_volumes_t> slot;
  return slot;
}
inline speaker_volumes_t& speaker_volumes() { return speaker_volumes_slot().get(); }

inline installed_t<volume_settings_t>& volume_settings_slot() {
  static installed_t<volume_settings_t> slot;
  return slot;
}
inline volume_settings_t& volume_settings() { return volume_settings_slot().get(); }

inline installed_t<program_random_t>& program_random_slot() {
  static installed_t<program_random_t> slot;
  return slot;
}
inline program_random_t& program_random() { return program_random_slot().get(); }

}  // namespace ostrel::sound
