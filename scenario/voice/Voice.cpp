/*
 * Turns a voice file name into a row of a fixed speaker table, and lets that row's volume and mute
 * bits decide whether the voice sounds. PlayVoice goes through LoadVoice, which asks
 * GetVoiceVolume first, so a muted voice ends there without a buffer. A started buffer belongs to
 * the list of playing voices and stops when that list is cleared. The row settings are shared by
 * the loading, preference and playback code, while the last name heard per row sits in a second
 * table behind its own mutex and reaches the store only through WriteVoiceSettingsTable.
 */
#include "scenario/voice/Voice.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <mutex>

#include "base/float_cast.h"
#include "base/installed.h"
#include "base/registry_store.h"
#include "core/sound/sound.h"
#include "core/sound/sound_services.h"
#include "platform/files/data_path.h"
#include "platform/files/file_access.h"
#include "platform/sound/DirectSound.h"
#include "platform/sound/attenuation.h"
#include "scenario/state/ScenarioState.h"
#include "scenario/voice/ListedSound.h"

namespace Script {

// The row index is also the index into the state array and the key of the recorded names. Prefixes
// are tried from the top, so a prefix that begins another one would have to stand below it.
const VoiceCharacterRow VoiceCharacterTable[kVoiceRowCount] = {
    {1191, 0, 0, "Me", "MENS", "*"},
    {1071, 0, 1, "Vl", "VELINDA", nullptr},
    {1072, 1, 1, "Kn", "VIDEV", nullptr},
    {1192, 0, 1, "La", "LADIES", "*"},
    {0, 0, 0, nullptr, nullptr, nullptr},
};

namespace {

constexpr const char* kVoiceKey = "voice";
constexpr DWORD kSampleNameBytes = 1024;

// A group switch under "voice": absent or unreadable means on.
bool GroupOn(bool female) {
  DWORD value = 0;
  DWORD size = 0;
  if (!RegReadDword(kVoiceKey, female ? "female" : "male", &value, sizeof value, &size)) return true;
  return value != 0;
}

// Touches one bit only: the volume and the speaker's own off bit survive, so switching a group
// back on keeps single speakers muted.
void ApplyGroup(VoiceCharacterState& state, bool groupOn) {
  if (groupOn) {
    state.setting &= ~kVoiceGroupOff;
  } else {
    state.setting |= kVoiceGroupOff;
  }
}

// The voice settings table: the latest speaker recorded for each voice group,
// read from the store on first use and written back at exit.
struct VoiceSettingsTable {
  std::mutex lock;
  bool built = false;
  int rowsRead = 0;
  std::map<int, std::string> names;
};

VoiceSettingsTable& VoiceSettings() {
  static VoiceSettingsTable samples;
  // The static initializer registers the reset once. The callback takes the mutex, which is not
  // recursive, so it must not run on a thread that already holds it.
  static const bool registered = (ostrel::on_restore([] {
                                    std::lock_guard<std::mutex> hold(samples.lock);
                                    samples.built = false;
                                    samples.rowsRead = 0;
                                    samples.names.clear();
                                  }),
                                  true);
  (void)registered;
  return samples;
}

// The caller holds s.lock; taking it here would deadlock. The built flag is set before reading, so
// a store without any samples is not read again on each call.
std::map<int, std::string>& BuildSamples(VoiceSettingsTable& s) {
  if (s.built) return s.names;
  s.built = true;
  for (int row = 0; row < kVoiceEndRow; ++row) {
    const std::string name = std::string("S_") + VoiceCharacterTable[row].registryName;
    // One byte longer than the size given to the read and zeroed, so a value that fills the whole
    // size is still terminated.
    char text[kSampleNameBytes + 1] = {};
    DWORD size = 0;
    if (RegReadDword(kVoiceKey, name.c_str(), text, kSampleNameBytes, &size) && text[0]) s.names[row] = text;
  }
  s.rowsRead = kVoiceEndRow;
  return s.names;
}

// Moves a level where 10000 is full to DirectSound's scale, where 0 is full and -10000 is silence:
// level 8000 gives -2000. Only percentages below 100 are scaled further.
LONG VoiceAttenuation(int percent) {
  LONG a = ostrel::sound::volume_levels().voice - 10000;
  if (percent < 100) a = ostrel::sound::attenuation_to_scale(a, percent / 100.0);
  return a;
}

class SpeakerVolumes : public ostrel::sound::speaker_volumes_t {
 public:
  // Passes false for recording, so a volume query from the sound layer never replaces a speaker's
  // remembered name.
  int GetVoiceVolume(const char* name) override { return Script::GetVoiceVolume(name, false); }
};

}  // namespace

std::array<VoiceCharacterState, kVoiceRowCount>& GetVoiceCharacterState() {
  using States = std::array<VoiceCharacterState, kVoiceRowCount>;
  static States state;
  return ostrel::restorable_table(state, +[] { return States{}; });
}

std::vector<ListedSound>& PlayingVoices() {
  static std::vector<ListedSound> voices;
  return ostrel::restorable_table(voices, +[] { return std::vector<ListedSound>{}; });
}

VoicePlayback& GetVoicePlayback() {
  static VoicePlayback playback;
  return ostrel::restorable_table(playback, +[] { return VoicePlayback{}; });
}

bool VoicePrefixMatches(const char* name, const char* prefix) {
  if (!prefix) return true;
  if (!name) return !*prefix;
  const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
  for (; *prefix; ++prefix, ++name) {
    // The test for the name's end comes first, so "K" fails against "Kn" instead of being read
    // past its terminator.
    if (!*name || lower(*name) != lower(*prefix)) return false;
  }
  return true;
}

int VoiceRowOf(const char* name) {
  if (!name) return kVoiceEndRow;
  // The end row is left out of the search because its null prefix would match anything. "kn_01"
  // fails rows 0 and 1 and gives row 2.
  for (int row = 0; row < kVoiceEndRow; ++row) {
    if (VoicePrefixMatches(name, VoiceCharacterTable[row].prefix)) return row;
  }
  return kVoiceEndRow;
}

void LoadVoiceSettings() {
  const bool male = GroupOn(false);
  const bool female = GroupOn(true);
  auto& states = GetVoiceCharacterState();
  for (int row = 0; row < kVoiceEndRow; ++row) {
    const VoiceCharacterRow& r = VoiceCharacterTable[row];
    VoiceCharacterState& state = states[static_cast<std::size_t>(row)];
    DWORD word = 0;
    DWORD size = 0;
    // A value of another size counts as missing. The row then stays pending, and GetVoiceVolume
    // gives it its default when the speaker is first asked for.
    if (RegReadDword(kVoiceKey, r.registryName, &word, sizeof word, &size) && size == sizeof word) {
      state.setting = word;
      state.loadPending = false;
    } else {
      state.loadPending = true;
    }
    // Runs after the stored word is taken, so the current group switch overrides whatever group
    // bit was saved in it.
    ApplyGroup(state, r.female ? female : male);
  }
}

void SetVoiceCharacterSetting(int dialogControl, int volume, bool enabled) {
  const bool male = GroupOn(false);
  const bool female = GroupOn(true);
  auto& states = GetVoiceCharacterState();
  for (int row = 0; row < kVoiceEndRow; ++row) {
    const VoiceCharacterRow& r = VoiceCharacterTable[row];
    if (r.dialogControl != dialogControl) continue;
    VoiceCharacterState& state = states[static_cast<std::size_t>(row)];
    // Replaces the low 16 bits and keeps the flags: 0x10050 with volume 40 becomes 0x10028, and
    // enabling the speaker then leaves 0x28.
    state.setting = (state.setting & ~0xFFFFu) | static_cast<std::uint32_t>(std::clamp(volume, 0, 100));
    if (enabled) {
      state.setting &= ~kVoiceSpeakerOff;
    } else {
      state.setting |= kVoiceSpeakerOff;
    }
    ApplyGroup(state, r.female ? female : male);
  }
}

int GetVoiceVolume(const char* name, bool record) {
  if (!name || !*name) return 0;
  if (name[0] == '_') return 100;  // system voices pass every switch
  const int row = VoiceRowOf(name);
  // Recording comes before the mute tests, so a silenced voice is still remembered as its
  // speaker's latest.
  if (record) {
    VoiceSettingsTable& s = VoiceSettings();
    std::lock_guard<std::mutex> hold(s.lock);
    BuildSamples(s)[row] = name;
  }
  VoiceCharacterState& state = GetVoiceCharacterState()[static_cast<std::size_t>(row)];
  // First request for a speaker without a stored setting: it starts at 100, or 0x20064 when its
  // group is off, and is stored at once. The end row has no value name and stays in memory only.
  if (state.loadPending) {
    state.loadPending = false;
    state.setting = 100;
    const VoiceCharacterRow& r = VoiceCharacterTable[row];
    if (!GroupOn(r.female != 0)) state.setting |= kVoiceGroupOff;
    // The value's existence marks the speaker as heard.
    if (r.registryName) RegWriteDword(kVoiceKey, r.registryName, state.setting);
  }
  // These tests must follow the block above, otherwise a speaker met while voices are muted would
  // not be marked as heard.
  if (ostrel::sound::volume_levels().voice == 0 || name[0] == '*') return 0;
  if (state.setting & (kVoiceSpeakerOff | kVoiceGroupOff)) return 0;
  // Read as signed, so a stored low word of 0xFFFF gives -1, which LoadVoice treats as muted.
  return static_cast<std::int16_t>(state.setting & 0xFFFF);
}

// S_OK does not promise a buffer: muted and skipped voices also succeed, with `buffer` left empty,
// so callers must check both.
HRESULT LoadVoice(const char* name, bool record, ListedSound& buffer, int* volume) {
  buffer.Reset();
  const int v = GetVoiceVolume(name, record);
  if (volume) *volume = v;
  if (v <= 0) return S_OK;
  const char* path = DataPathA(g_PathTableA, 11, name);
  if (!path) return E_FAIL;
  if (GetScenarioState().skipActive) {
    // Skipping: a voice that exists counts as played.
    ArchiveFindDataA find;
    int inArchive = 0;
    if (FileExists(path, &find, &inArchive)) return S_OK;
  }
  const ostrel::sound::volume_levels_t& levels = ostrel::sound::volume_levels();
  const float gain = levels.voice_power ? levels.voice_power_gain : 1.0f;
  if (!g_DirectSound) return E_FAIL;
  DSSound* sound = nullptr;
  // DSBCAPS_CTRLVOLUME is required for the later SetVolume and fade calls; DirectSound refuses
  // volume changes on a buffer made without it.
  const HRESULT hr = DirectSound::CreateWaveBuffer(path, &sound, DSBCAPS_CTRLVOLUME, 0, gain);
  if (SUCCEEDED(hr)) buffer = ListedSound::Attach(sound);
  return hr;
}

int PlayVoice(const char* name, bool record) {
  VoicePlayback& playback = GetVoicePlayback();
  playback.started = true;
  ListedSound buffer;
  int v = 0;
  if (FAILED(LoadVoice(name, record, buffer, &v))) return 0;
  if (!buffer.Get()) return 1;
  // Reached only once the new buffer exists, so a muted or failed voice leaves the old ones
  // playing and the replay request standing.
  if (playback.replay) {
    StopAllVoices();
    // The voice about to start is this page's: the auto wait must still see it.
    playback.started = true;
  }
  DSSound* sound = buffer.Get();
  if (!sound) return 0;
  sound->m_category = 2;
  sound->SetName(playback.replayNameTag ? ("@@" + std::string(name)).c_str() : name);
  sound->m_relativeLevel = static_cast<DWORD>(v);
  const LONG a = VoiceAttenuation(v);
  // Kept on the 0 to 10000 scale because FadeVoices takes its percentage of this value.
  playback.effectiveLevel = a + 10000;
  sound->SetVolume(a);
  sound->Play(false);
  ScenarioState& state = GetScenarioState();
  state.waitMs = 0;
  state.strictWaitUntil = 0;
  if (state.strictWaitState != 0) state.strictWaitState = -1;
  // The list takes over the buffer; left in the local holder, it would be given back on return and
  // the voice would stop.
  PlayingVoices().push_back(std::move(buffer));
  return 1;
}

void StopAllVoices() {
  PlayingVoices().clear();  // each holder gives its buffer back, which stops it
  VoicePlayback& playback = GetVoicePlayback();
  playback.started = false;
  playback.replay = false;
}

bool AnyVoicePlaying() {
  for (ListedSound& voice : PlayingVoices()) {
    if (voice.Playing()) return true;
  }
  return false;
}

// The named form loads the voice just to measure it, and also records the name. A muted or skipped
// voice has no buffer and gives 0.
double GetVoiceTime(const char* name) {
  if (name) {
    ListedSound buffer;
    LoadVoice(name, true, buffer);
    double seconds = 0;
    if (DSSound* sound = buffer.Get()) sound->GetLength(&seconds);
    return seconds;
  }
  double furthest = 0;
  bool any = false;
  for (ListedSound& voice : PlayingVoices()) {
    DSSound* sound = voice.Playing();
    if (!sound || sound->m_format.nAvgBytesPerSec == 0) continue;
    DWORD cursor = 0;
    if (FAILED(sound->Buffer()->GetCurrentPosition(&cursor, nullptr))) continue;
    // Bytes played over bytes per second: a cursor at 88200 with 44100 bytes per second is 2
    // seconds. A zero rate was passed over above.
    const double seconds = static_cast<double>(cursor) / sound->m_format.nAvgBytesPerSec;
    if (!std::isfinite(seconds)) continue;
    furthest = any ? std::max(furthest, seconds) : seconds;
    any = true;
  }
  return any ? furthest : 0.0;
}

const std::map<int, std::string>& GetVoiceSettingsTable() {
  VoiceSettingsTable& s = VoiceSettings();
  std::lock_guard<std::mutex> hold(s.lock);
  return BuildSamples(s);
}

void WriteVoiceSettingsTable() {
  VoiceSettingsTable& s = VoiceSettings();
  std::lock_guard<std::mutex> hold(s.lock);
  if (!s.built) return;
  for (const auto& [row, text] : s.names) {
    // rowsRead is 4 once the table is built, so a name recorded under the end row, index 4, is
    // dropped here.
    if (row < 0 || row >= s.rowsRead || !VoiceCharacterTable[row].registryName) continue;
    const std::string name = std::string("S_") + VoiceCharacterTable[row].registryName;
    // The text with its terminating zero, even when it is empty.
    RegWriteValue(HKEY_CURRENT_USER, kVoiceKey, name.c_str(), REG_SZ, text.c_str(),
                  static_cast<DWORD>(text.size() + 1));
  }
}

bool IsOncePlayedVoice(const char* name) {
  // VoiceRowOf gives an index from 0 to 4 even for a null name, so the lookup stays inside the
  // table.
  const VoiceCharacterRow& row = VoiceCharacterTable[VoiceRowOf(name)];
  if (!row.registryName) return true;
  if (RegValueExists(kVoiceKey, row.registryName)) return true;
  return row.hiddenUntilHeard == 0;
}

void FadeVoices(std::int32_t volume, double seconds) {
  // Volume 50 with an effective level of 8000 gives 4000 - 10000 = -6000. The product is formed in
  // 64 bits so that a large volume cannot overflow before the clamp. All listed voices share this
  // target, taken from the last voice started.
  const std::int64_t target =
      static_cast<std::int64_t>(volume) * GetVoicePlayback().effectiveLevel / 100 - 10000;
  const LONG attenuation = static_cast<LONG>(std::clamp<std::int64_t>(target, -10000, 0));
  // A negative duration becomes 0 and a huge one saturates, so the unsigned conversion cannot
  // wrap.
  const DWORD ms = static_cast<DWORD>(std::max(0, ostrel::saturate_to_int32(seconds * 1000.0)));
  std::lock_guard<std::recursive_mutex> hold(SoundLock());
  for (ListedSound& voice : PlayingVoices()) {
    DSSound* sound = voice.Get();
    if (!sound || !sound->m_device) continue;
    sound->m_relativeLevel = static_cast<DWORD>(volume);
    sound->FadeVolume(attenuation, ms);
  }
}

std::shared_ptr<ostrel::sound::speaker_volumes_t> MakeSpeakerVolumes() {
  return std::make_shared<SpeakerVolumes>();
}

}  // namespace Script
