/*
 * Plays sound effects and character voices from a shared cache of decoded sounds. play_se goes
 * directly from a name to get_buffer and buffer_t::play, while play_voice first packs its keys
 * into ids, looks them up in the voice table and chooses among a record's file names. The global
 * volume levels decide both whether a sound may start and how loud it is. Cache and voice table
 * each have their own lock and are filled on demand.
 */
#include "core/sound/sound.h"
#include "core/sound/sound_services.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <mutex>
#include <string>
#include <unordered_map>

#include "base/clock.h"
#include "base/log_print.h"
#include "base/smart_ptr.h"
#include "host/text/text.h"
#include "olib/odlFLD.h"
#include "platform/files/data_path.h"
#include "platform/files/local_memory.h"
#include "platform/sound/DirectSound.h"
#include "platform/sound/attenuation.h"

namespace ostrel::sound {
namespace {

constexpr std::size_t kCacheLimit = 128;
// The smallest normal double, used as the duration when the byte rate is unknown, so that a
// duration is not zero for that reason.
constexpr double kSmallestStep = 2.2250738585072014e-308;

struct cache_entry_t {
  double last_used = 0;
  std::shared_ptr<buffer_t> buffer;
};

struct sound_cache_t {
  std::recursive_mutex lock;
  std::unordered_map<basic_string_t, cache_entry_t> entries;
};

sound_cache_t& cache() {
  // Allocated once and not deleted, so the cache stays usable while other static objects are
  // destroyed at exit.
  static sound_cache_t* c = new sound_cache_t;
  return *c;
}

// Upper case of a CP932 text: double-byte characters stay whole.
std::string upper_cp932(const char* text) {
  std::string out(text);
  for (std::size_t i = 0; i < out.size(); ++i) {
    const auto c = static_cast<unsigned char>(out[i]);
    // The byte after a lead byte is skipped because it can fall in the range of a to z: in 0x83
    // 0x61 the second byte is not a letter, and changing it would give another character.
    if (host::text::is_lead_byte(c)) {
      ++i;
    } else if (c >= 'a' && c <= 'z') {
      out[i] = static_cast<char>(c - 32);
    }
  }
  return out;
}

// The device pan for a pan of -1 (left) .. 1 (right).
LONG device_pan(float pan) {
  // The result is in hundredths of a decibel, as DirectSound expects. A pan of 0.5 gives -3320 *
  // log10(0.5) = 999.4, cut to 999, which lowers the left channel by about 10 dB. Both ends are
  // handled beforehand because log10(0) is minus infinity.
  constexpr double kRule = 3320.0000000000005;
  if (pan >= 1) return DSBPAN_RIGHT;
  if (pan <= -1) return DSBPAN_LEFT;
  if (pan > 0) return static_cast<LONG>(std::clamp(std::trunc(-kRule * std::log10(1.0 - pan)), 0.0, 10000.0));
  return static_cast<LONG>(std::clamp(std::trunc(kRule * std::log10(1.0 + pan)), -10000.0, 0.0));
}

int voice_volume(const char* name) { return speaker_volumes().GetVoiceVolume(name); }

std::int32_t draw(std::int32_t lo, std::int32_t hi) { return program_random().uniform_int(lo, hi); }

// ---- The voice table ------------------------------------------------------------------

struct voice_table_t {
  std::mutex lock;
  bool loaded = false;
  odlFLDImage image;
  std::vector<voiceinf_t> records;  // sorted by id (stable)
};

voice_table_t& voice_table() {
  static voice_table_t* t = new voice_table_t;
  return *t;
}

}  // namespace

volume_levels_t& volume_levels() {
  static volume_levels_t levels;
  return levels;
}

// ---- buffer_t -------------------------------------------------------------------------------

buffer_t::~buffer_t() {
  // The buffer is the sole owner of its decoded data, which must be memory that LocalFree accepts.
  // Copying is disabled so that it is freed once.
  if (data) LocalFree(data);
}

float buffer_t::get_effective_volume(float volume) {
  // NaN marks the cached value as stale. A changed level or speaker volume is picked up only after
  // reset_effective_volumes, or when a different volume is asked for.
  if (volume == volume_key && !std::isnan(effective_volume)) return effective_volume;
  volume_key = volume;
  const volume_levels_t& levels = volume_levels();
  float e = 0;
  if (kind == 1) {
    e = levels.se > 0 && !name.empty() ? volume : 0.0f;
  } else if (kind == 2 && levels.voice > 0 && !name.empty()) {
    const int p = voice_volume(name.c_str());
    // The speaker's percentage scales the request: volume 0.8 at 50 percent gives 0.4.
    e = p > 0 ? volume * static_cast<float>(p) / 100.0f : 0.0f;
  }
  effective_volume = e;
  return e;
}

bool buffer_t::play(int level, keep_list_t* keep, float volume, float pan) {
  if (!data) return false;
  const float e = get_effective_volume(volume);
  // Written as a negation so that NaN is refused together with zero and negative volumes.
  if (!(e > 0)) return false;
  const DWORD flags = DSBCAPS_CTRLVOLUME | (pan != 0 ? DSBCAPS_CTRLPAN : 0);
  // A device buffer cannot play above full volume, so louder sounds are two copies mixed together:
  // an effective volume of 1.5 starts two at 0.75 each.
  const int copies = e > 1.0f ? 2 : 1;
  const double factor = e > 1.0f ? e * 0.5 : e;
  bool started = false;
  for (int i = 0; i < copies; ++i) {
    DSSound* sound = nullptr;
    // A copy that cannot be created is skipped, and the other one may still start the sound.
    if (FAILED(DirectSound::CreateBuffer(&sound, flags, &format, data, static_cast<DWORD>(size)))) continue;
    // SetPan needs a buffer created with DSBCAPS_CTRLPAN, which is requested above under the same
    // condition.
    if (pan != 0) sound->Buffer()->SetPan(device_pan(pan));
    // Maps the level to DirectSound's attenuation: 10000 becomes 0, full volume, and 0 becomes
    // -10000, silence.
    LONG volume_level = level - 10000;
    if (factor != 1.0) volume_level = attenuation_to_scale(volume_level, factor);
    if (volume_level != sound->m_volume) sound->SetVolume(volume_level);
    if (keep) {
      if (SUCCEEDED(sound->Play(false))) started = true;
      // The sound joins the list even if Play failed, because the list entry is what releases it.
      keep->emplace_back(sound, smart_ptr::t_releaser_t<DSSound>());
    } else if (SUCCEEDED(sound->PlayAndRelease())) {
      started = true;
    }
  }
  return started;
}

// ---- The cache ---------------------------------------------------------------------------------

std::shared_ptr<buffer_t> get_buffer(std::int32_t kind, const char* name, bool flag) {
  if (!name || !*name) return {};
  // Keys are upper case, so "se01" and "SE01" share one decoded sound.
  const basic_string_t key(upper_cp932(name));
  sound_cache_t& c = cache();
  // The lock is held through decoding, so two threads asking for the same new name decode it once.
  std::lock_guard<std::recursive_mutex> hold(c.lock);
  cache_entry_t& entry = c.entries[key];
  if (entry.buffer) {
    entry.last_used = GetTime();
    return entry.buffer;
  }
  auto buffer = std::make_shared<buffer_t>();
  buffer->effective_volume = std::numeric_limits<float>::quiet_NaN();
  buffer->volume_key = 1.0f;
  const volume_levels_t& levels = volume_levels();
  const float gain = kind == 2 && levels.voice_power ? levels.voice_power_gain : 1.0f;
  // A missing sound is an expected case here: it leaves no log line.
  const int saved_log = log_enabled;
  // Logging is off only around the path look-up and the load. Both branches below must restore it
  // before anything returns.
  log_enabled = 0;
  const char* path = DataPathA(g_PathTableA, kind == 1 ? 9 : 11, key.c_str());
  if (g_DirectSound) {
    const DWORD bytes = path ? DirectSound::LoadSound(path, &buffer->format, &buffer->data, 0, gain) : 0;
    log_enabled = saved_log;
    if (bytes == 0) return {};
    buffer->size = static_cast<std::int32_t>(bytes);
  } else {
    log_enabled = saved_log;
    buffer->size = E_FAIL;  // cached, never plays
  }
  buffer->name = key;
  buffer->kind = kind;
  buffer->flag = flag;
  const DWORD rate = buffer->format.nAvgBytesPerSec;
  // Size over byte rate, in seconds: 88200 bytes at 176400 per second give 0.5. Without a device
  // the format is still zeroed, so the fallback applies.
  buffer->duration = rate ? static_cast<double>(buffer->size) / rate : kSmallestStep;
  entry = {GetTime(), buffer};
  // Evicts the least recently used entry by a linear scan. Only the cache's reference goes, so a
  // sound that someone still holds stays valid.
  if (c.entries.size() > kCacheLimit) {
    auto oldest = c.entries.begin();
    for (auto it = c.entries.begin(); it != c.entries.end(); ++it) {
      if (it->second.last_used < oldest->second.last_used) oldest = it;
    }
    c.entries.erase(oldest);
  }
  return buffer;
}

std::shared_ptr<buffer_t> play_se(const char* name, float volume, float pan, keep_list_t* keep) {
  const volume_levels_t& levels = volume_levels();
  if (!(volume > 0) || levels.se == 0 || !name || !*name) return {};
  // The star changes the folder, not the playback level: "*abc" loads "abc" as kind 2, so the
  // speaker's percentage applies and the voice level must be above 0, yet it plays at the
  // sound-effect level.
  const bool voice_folder = name[0] == '*';
  auto buffer = get_buffer(voice_folder ? 2 : 1, voice_folder ? name + 1 : name, false);
  if (!buffer || !buffer->play(levels.se, keep, volume, pan)) return {};
  return buffer;
}

void reset_effective_volumes() {
  sound_cache_t& c = cache();
  std::lock_guard<std::recursive_mutex> hold(c.lock);
  for (auto& [key, entry] : c.entries) {
    // A failed load leaves an entry without a buffer.
    if (!entry.buffer) continue;
    entry.buffer->effective_volume = std::numeric_limits<float>::quiet_NaN();
    entry.buffer->volume_key = 1.0f;
  }
}

void clear_cache() {
  sound_cache_t& c = cache();
  std::lock_guard<std::recursive_mutex> hold(c.lock);
  c.entries.clear();
}

// ---- Voices ------------------------------------------------------------------------------------

const voiceinf_t* find_voice(std::uint32_t id) {
  voice_table_t& t = voice_table();
  std::lock_guard<std::mutex> hold(t.lock);
  if (!t.loaded) {
    // Set before loading, so a missing or empty table is not looked for again until
    // release_voice_table.
    t.loaded = true;
    t.image = odlLoadFLD("btVoice", true, sizeof(voiceinf_t));
    const std::size_t n = t.image.Size(sizeof(voiceinf_t));
    t.records.resize(n);
    if (n) std::memcpy(t.records.data(), t.image.first, n * sizeof(voiceinf_t));
    // Being stable, the sort keeps records with equal ids in file order, and lower_bound then
    // finds the first of them.
    std::stable_sort(t.records.begin(), t.records.end(),
                     [](const voiceinf_t& a, const voiceinf_t& b) { return a.id < b.id; });
  }
  const auto it = std::lower_bound(t.records.begin(), t.records.end(), id,
                                   [](const voiceinf_t& r, std::uint32_t key) { return r.id < key; });
  // The pointer leads into the table's own records, so it must not be used after
  // release_voice_table.
  return it != t.records.end() && it->id == id ? &*it : nullptr;
}

void release_voice_table() {
  voice_table_t& t = voice_table();
  std::lock_guard<std::mutex> hold(t.lock);
  t.loaded = false;
  t.records.clear();
  t.image = odlFLDImage();
}

namespace {

// A name that fills all 12 bytes has no terminator, so the search is bounded by the field's end.
std::string field_text(const char (&field)[12]) { return std::string(field, std::find(field, field + 12, '\0')); }

// Plays one file name of a voice record ("*" names the sound folder).
std::shared_ptr<buffer_t> play_voice_name(const std::string& name, const voiceinf_t& record, float volume,
                                          float pan) {
  const bool sound_folder = !name.empty() && name[0] == '*';
  auto buffer = get_buffer(sound_folder ? 1 : 2, sound_folder ? name.c_str() + 1 : name.c_str(), record.flags & 1);
  // The voice level applies even to a file from the sound folder, though such a buffer stays
  // silent while the sound-effect level is 0.
  if (!buffer || !buffer->play(volume_levels().voice, nullptr, volume, pan)) return {};
  return buffer;
}

std::shared_ptr<buffer_t> play_voice_record(const voiceinf_t& record, float volume, float pan) {
  const std::string primary = field_text(record.file);
  const bool sound_folder = !primary.empty() && primary[0] == '*';
  if (!(volume > 0) || volume_levels().voice <= 0 || primary.empty()) return {};
  // A speaker set to silence ends here, before any random number is drawn. Files from the sound
  // folder have no speaker to ask.
  if (!sound_folder) {
    const int p = voice_volume(primary.c_str());
    if (!(p > 0) || !(volume * static_cast<float>(p) / 100.0f > 0)) return {};
  }
  std::int32_t n = 0;
  const std::pair<int, std::string> alternatives[] = {{2, field_text(record.alternative2)},
                                                      {1, field_text(record.alternative1)}};
  for (const auto& [position, name] : alternatives) {
    if (name.empty()) continue;
    // The range is fixed by the first alternative present: 0 to 2 with alternative2, 0 to 1 with
    // only alternative1. Any pick but 0 tries that alternative, so alternative1 alone gets one
    // pick in two. A 0, or a file that fails to play, moves on to the next name and finally to the
    // primary file.
    if (n == 0) n = position + 1;
    const std::int32_t pick = draw(0, n - 1);
    if (pick != 0) {
      if (auto played = play_voice_name(name, record, volume, pan)) return played;
    }
  }
  return play_voice_name(primary, record, volume, pan);
}

std::uint32_t voice_id(const voice_key_t& key) {
  // Group 1, variant 2, number 3 give 0x01020003. The masks keep a negative or oversized variant
  // or number out of the neighbouring bits.
  return (static_cast<std::uint32_t>(key.group) << 24) | ((static_cast<std::uint32_t>(key.variant) & 255u) << 16) |
         (static_cast<std::uint32_t>(key.number) & 65535u);
}

}  // namespace

voice_record_t play_voice(const std::vector<voice_key_t>& keys, float volume, float pan) {
  voice_record_t result;
  if (keys.empty()) return result;
  const int level = volume_levels().voice;
  if (keys.size() == 1) {
    const voice_key_t& key = keys.front();
    // A number or group of 0 means no voice. Past this check a single key is reported back even if
    // its record is missing or does not play; with several keys only the voice that started is
    // reported.
    if (key.number == 0 || key.group == 0 || !(volume > 0) || level <= 0) return result;
    result.number = key.number;
    result.variant = key.variant;
    result.group = key.group;
    if (const voiceinf_t* record = find_voice(voice_id(key))) result.buffer = play_voice_record(*record, volume, pan);
    return result;
  }
  if (!(volume > 0) || level == 0) return result;
  std::vector<const voiceinf_t*> found;
  for (const voice_key_t& key : keys) {
    if (const voiceinf_t* record = find_voice(voice_id(key))) found.push_back(record);
  }
  if (found.empty()) return result;
  // A Fisher-Yates shuffle: each position swaps with a random one up to and including itself,
  // which gives every order the same chance if the draws are uniform.
  for (std::size_t k = 1; k < found.size(); ++k) {
    const std::int32_t other = draw(0, static_cast<std::int32_t>(k));
    std::swap(found[k], found[static_cast<std::size_t>(other)]);
  }
  // Tries the shuffled records in turn until one starts, so a missing file does not silence the
  // whole choice.
  for (const voiceinf_t* record : found) {
    if (auto buffer = play_voice_record(*record, volume, pan)) {
      result.buffer = std::move(buffer);
      result.number = static_cast<std::int16_t>(record->id & 0xFFFF);
      // The signed casts bring back negative keys: a variant of -1 is packed as 255 and comes out
      // as -1.
      result.variant = static_cast<std::int8_t>((record->id >> 16) & 0xFF);
      result.group = static_cast<std::int8_t>(record->id >> 24);
      return result;
    }
  }
  return result;
}

// ---- The volume scope ------------------------------------------------------------------------

volume_scope_t::volume_scope_t(float factor) {
  volume_levels_t& levels = volume_levels();
  se_ = levels.se;
  voice_ = levels.voice;
  // Zero or less silences both levels, while 1 or more leaves them alone. In between, the settings
  // compute the level, so 0.5 asks for 50 percent of the configured value.
  if (factor <= 0) {
    levels.se = 0;
    levels.voice = 0;
  } else if (factor < 1.0f) {
    levels.se = volume_settings().GetSoundVolumeLevel(factor * 100.0);
    levels.voice = volume_settings().GetVoiceVolumeLevel(factor * 100.0);
  }
}

volume_scope_t::~volume_scope_t() {
  volume_levels_t& levels = volume_levels();
  // Restores the levels saved at construction, so scopes must end in reverse order, and a level
  // changed inside one is lost when it ends.
  levels.se = se_;
  levels.voice = voice_;
}

}  // namespace ostrel::sound
