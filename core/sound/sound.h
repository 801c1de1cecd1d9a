// Sound effects by name and character voices by voice id, through one cache
// of decoded sounds: a sound is decoded once while it is in use or among the
// 128 most recently used, and each playing instance gets its own device
// buffer made from the decoded data.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "base/basic_string.h"
#include "host/audio/dsound.h"
#include "host/base/win_types.h"

class DSSound;

namespace ostrel::sound {

// Buffers handed to a caller that wants to stop them itself; each entry holds
// one reference of the buffer.
using keep_list_t = std::vector<std::shared_ptr<DSSound>>;

// The playback levels, 0 (silent) to 10,000, the voice amplification and the
// voice switches the scenario reads. Start-up derives the levels from the
// volume settings before any sound plays; the volume page recomputes them.
struct volume_levels_t {
  int se = 10000;
  int voice = 10000;
  int music = 10000;
  int back = 10000;  // the background voices
  bool voice_power = false;
  float voice_power_gain = 2.0f;
  bool back_mute = false;  // "BackMute": no background voice starts
  bool voice_skip = false;  // "VoiceSkip": finishing a page stops its voices
};
volume_levels_t& volume_levels();


// One decoded sound, always owned through shared pointers.
class buffer_t {
 public:
  buffer_t() = default;
  ~buffer_t();
  buffer_t(const buffer_t&) = delete;
  buffer_t& operator=(const buffer_t&) = delete;

  // Starts the sound at `level` (0..10,000) scaled by the effective volume of
  // `volume`, panned by `pan` (-1 left .. 1 right): one device buffer, or two
  // at half the factor each when the effective volume is above 1. True when
  // any copy started.
  bool play(int level, keep_list_t* keep, float volume, float pan);
  // The effective volume for a requested volume (cached per request).
  float get_effective_volume(float volume);

  basic_string_t name;
  bool flag = false;
  std::int32_t kind = 0;  // 1 sound folder, 2 voice folder
  void* data = nullptr;
  std::int32_t size = 0;
  WAVEFORMATEX format{};
  double duration = 0;
  float effective_volume = 0;
  float volume_key = 1.0f;
};

// The decoded sound of that name and folder: from the cache, or decoded now.
// Empty for an empty name or a failed load (which leaves no log line).
std::shared_ptr<buffer_t> get_buffer(std::int32_t kind, const char* name, bool flag);
// A sound effect; a name starting with "*" is a file of the voice folder.
std::shared_ptr<buffer_t> play_se(const char* name, float volume = 1.0f, float pan = 0.0f,
                                  keep_list_t* keep = nullptr);

// A record of the voice table "btVoice".
struct voiceinf_t {
  std::uint32_t id;  // bits 0-15 number, 16-23 variant, 24-31 group
  std::uint16_t unused0;
  std::uint8_t flags;  // bit 0 is handed to the buffer
  std::uint8_t unused1;
  char file[12];
  char alternative1[12];
  char alternative2[12];
};
static_assert(sizeof(voiceinf_t) == 44, "the voice table's records are 44 bytes");

struct voice_key_t {
  std::int32_t number;
  std::int32_t variant;
  std::int32_t group;
};

// What play_voice started; moving it leaves the source without a buffer.
struct voice_record_t {
  std::shared_ptr<buffer_t> buffer;
  std::int32_t number = 0;
  std::int32_t variant = 0;
  std::int32_t group = 0;
};

// The record with exactly that id, or null (the table loads on first use).
const voiceinf_t* find_voice(std::uint32_t id);
// Drops the loaded voice table (it loads again on the next look-up).
void release_voice_table();
// One voice of the candidate keys (chosen at random among several).
voice_record_t play_voice(const std::vector<voice_key_t>& keys, float volume = 1.0f, float pan = 0.0f);

// After a volume change: every cached buffer computes its effective volume anew.
void reset_effective_volumes();
// Empties the cache (buffers still held elsewhere live on).
void clear_cache();

// Scales the sound-effect and voice levels by a factor for its lifetime.
class volume_scope_t {
 public:
  explicit volume_scope_t(float factor);
  ~volume_scope_t();
  volume_scope_t(const volume_scope_t&) = delete;
  volume_scope_t& operator=(const volume_scope_t&) = delete;

 private:
  std::int32_t se_;
  std::int32_t voice_;
};

}  // namespace ostrel::sound
