// Character voices: the speaker table with its per-character settings (kept
// in the settings store's "voice" subkey), voice buffers, the list of playing
// voices and the voice timing. Story pages, the battle's speech, the
// background voices and the preference pages share this one table.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "host/base/win_types.h"

namespace ostrel::sound {
class speaker_volumes_t;
}

namespace Script {

class ListedSound;

// One speaker of the voice table.
struct VoiceCharacterRow {
  std::int32_t dialogControl;  // the preference page's check box; 0 ends the table
  std::uint8_t hiddenUntilHeard;  // "？？？" on the page until its setting exists
  std::uint8_t female;  // follows the "female" group switch, else "male"
  const char* prefix;  // of the speaker's voice file names, any case
  const char* registryName;  // its setting value under "voice"
  const char* groupMark;  // "*" for a group of minor speakers
};

inline constexpr int kVoiceRowCount = 5;
// The end row (index 4) takes every name that matches no prefix.
inline constexpr int kVoiceEndRow = kVoiceRowCount - 1;
extern const VoiceCharacterRow VoiceCharacterTable[kVoiceRowCount];

// Bits of a speaker's setting word beside its volume (bits 0-15).
inline constexpr std::uint32_t kVoiceSpeakerOff = 0x10000;
inline constexpr std::uint32_t kVoiceGroupOff = 0x20000;

struct VoiceCharacterState {
  bool loadPending = true;
  std::uint32_t setting = 100;
};
std::array<VoiceCharacterState, kVoiceRowCount>& GetVoiceCharacterState();

// Whether the name begins with the prefix in any case (the prefixes are
// ASCII); a null or empty prefix matches every name.
bool VoicePrefixMatches(const char* name, const char* prefix);
// The row of a voice file name: the first prefix it begins with, else the end row.
int VoiceRowOf(const char* name);

// Start-up: the speakers' settings from the settings store.
void LoadVoiceSettings();
// From the voice preference page: every row of that check box.
void SetVoiceCharacterSetting(int dialogControl, int volume, bool enabled);
// The percentage (1 to 100) the voice plays at, 0 when it must not play;
// `record` keeps the name as its speaker's sample.
int GetVoiceVolume(const char* name, bool record);
// A stopped buffer of the voice in `buffer` (none when muted, skipped or
// failed); `volume` receives GetVoiceVolume's answer.
HRESULT LoadVoice(const char* name, bool record, ListedSound& buffer, int* volume = nullptr);
// Starts a voice: 0 when no buffer could be made, else 1 (also when muted).
int PlayVoice(const char* name, bool record);
void StopAllVoices();
// With a name: that voice's length in seconds. Null: the furthest play
// position among the playing voices (0 when none).
double GetVoiceTime(const char* name);

// The playing voices, in start order; finished ones stay until StopAllVoices.
std::vector<ListedSound>& PlayingVoices();
// Whether any listed voice still reports playing.
bool AnyVoicePlaying();

// The playback flags around the voice list.
struct VoicePlayback {
  bool started = false;  // set by every PlayVoice; the page text's auto wait reads it
  bool replay = false;  // the next PlayVoice stops the voices first
  bool replayNameTag = false;  // the backlog's own replays: buffers named "@@" + name
  std::int32_t effectiveLevel = 0;  // the level of the last voice started (0..10000)
};
VoicePlayback& GetVoicePlayback();

// Row -> the last name recorded for that speaker, read from the store on first
// use; written back at exit (WriteVoiceSettingsTable), except the end row's.
const std::map<int, std::string>& GetVoiceSettingsTable();
void WriteVoiceSettingsTable();

// Whether the speaker of the name counts as heard: its setting exists, or its
// row is not hidden until heard (the end row reads nothing and answers true).
bool IsOncePlayedVoice(const char* name);
// Every playing voice takes the relative level and fades to it over the
// seconds on its own timer.
void FadeVoices(std::int32_t volume, double seconds);

// The speaker table as the sound layer below asks for it.
std::shared_ptr<ostrel::sound::speaker_volumes_t> MakeSpeakerVolumes();

}  // namespace Script
