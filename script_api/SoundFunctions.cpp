// Script functions of the sound family: background music by track number
// with fades, sound effects (one-shot, or looping under a name), voices and
// background voices.
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "scenario/state/ScenarioState.h"
#include "scenario/backlog/Backlog.h"
#include "scenario/voice/BackVoice.h"
#include "scenario/voice/MusicCommands.h"
#include "scenario/voice/Voice.h"
#include "script/ScriptBinding.h"
#include "script_api/ScriptAPI.h"

namespace {

// ---- Music and sound channels ------------------------------------------------------------------

void StopSound(script::bind::optional<const char*> name) { Script::StopSoundChannel(name.value_or(nullptr)); }

// The script's loop number arrives unsigned and is passed on as a signed value with the same bits.
void PlaySound(const char* file, const char* name, std::int32_t volume, std::uint32_t loop) {
  Script::PlaySoundChannel(file, name, volume, static_cast<std::int32_t>(loop));
}

// ---- Voices ---------------------------------------------------------------------------------

bool PlayVoiceCommand(const char* voice, bool force) {
  Script::ScenarioState& state = Script::GetScenarioState();
  // Done before the replay test, so a replayed voice still enters the backlog unless the backlog
  // is switched off.
  if (!state.backlogOff) Script::CBacklog::GetInstance().AddVoice(voice);
  // While replaying, the command reports success without playing anything or waking the back voice
  // channels.
  if (Script::Replaying()) return true;
  Script::WakeBackVoiceChannels();
  // A forced voice plays even while skipping.
  const std::int32_t skip = state.skipActive;
  // The skip flag is shared scenario state, so it is cleared only around the play call. An
  // unforced voice leaves it alone and is played under the current skip state.
  if (force && skip) state.skipActive = 0;
  const int played = Script::PlayVoice(voice, true);
  // Puts back the saved value rather than a plain 1. A return added between the two steps would
  // leave skipping switched off.
  if (force && skip) state.skipActive = skip;
  return played != 0;
}

// The voices are stopped before the back voice channels are woken; PlayVoiceCommand wakes them
// too, before it starts a voice.
void StopVoiceCommand() {
  Script::StopAllVoices();
  Script::WakeBackVoiceChannels();
}

double GetVoiceTimeCommand(script::bind::optional<const char*> voice) {
  const char* v = voice.value_or(nullptr);
  // A "*" is treated like nil, and both reach GetVoiceTime as a null name. The std::string is
  // needed because comparing the pointers would compare addresses, not text.
  if (v && std::string(v) == "*") v = nullptr;
  return Script::GetVoiceTime(v);
}

std::int32_t GetVoiceVolumeCommand(const char* speaker) { return Script::GetVoiceVolume(speaker, false); }

bool IsOncePlayVoice(const char* speaker) { return Script::IsOncePlayedVoice(speaker); }

void FadeVoice(std::int32_t volume, double seconds) { Script::FadeVoices(volume, seconds); }

// The channel, two switches that change nothing, then up to ten voices with
// their volumes; a nil voice skips its pair.
using Voice = script::bind::optional<const char*>;
using Volume = script::bind::optional<std::int32_t>;
// The two unnamed switches must stay in the signature, because arguments are matched by position
// and the voices would otherwise shift.
void BackVoice(std::int32_t channel, bool, bool, Voice v0, Volume n0, Voice v1, Volume n1, Voice v2, Volume n2,
               Voice v3, Volume n3, Voice v4, Volume n4, Voice v5, Volume n5, Voice v6, Volume n6, Voice v7,
               Volume n7, Voice v8, Volume n8, Voice v9, Volume n9) {
  std::vector<Script::BackVoiceEntry> entries;
  const std::pair<Voice, Volume> pairs[] = {{v0, n0}, {v1, n1}, {v2, n2}, {v3, n3}, {v4, n4},
                                            {v5, n5}, {v6, n6}, {v7, n7}, {v8, n8}, {v9, n9}};
  for (const auto& [voice, volume] : pairs) {
    const char* name = voice.value_or(nullptr);
    // An empty name is skipped like nil, and a voice without a volume gets 0. The kept entries
    // close up: with v0 nil and v1 and v2 given, the list holds two entries and starts with v1.
    if (name && *name) entries.push_back({name, volume.value_or(0)});
  }
  // Called even when no voice was given, in which case the channel receives an empty list.
  Script::SetBackVoices(channel, entries);
}

void StopBackVoice(script::bind::optional<std::int32_t> channel) {
  // Nil and 0 both mean every channel, so 0 cannot be used to stop a single one.
  const std::int32_t c = channel.value_or(0);
  if (c == 0) {
    Script::ResetAllBackVoiceChannels();
  } else {
    Script::ResetBackVoiceChannel(c);
  }
}

}  // namespace

// Music commands, _fadesound and _volume bind the scenario functions directly, so their script
// arguments follow those functions' own signatures. The others pass through the adapters above,
// which handle nil names, defaults and fixed arguments.
void script_api::RegisterSoundFunctions(lua_State* L) {
  SCRIPT_FUNCTION(L, "_playmusic", Script::PlayScenarioMusic);
  SCRIPT_FUNCTION(L, "_stopmusic", Script::StopScenarioMusic);
  SCRIPT_FUNCTION(L, "_playsound", PlaySound);
  SCRIPT_FUNCTION(L, "_stopsound", StopSound);
  SCRIPT_FUNCTION(L, "_fadesound", Script::FadeSoundChannel);
  SCRIPT_FUNCTION(L, "_volume", Script::FadeScenarioMusic);
  SCRIPT_FUNCTION(L, "_playvoice", PlayVoiceCommand);
  SCRIPT_FUNCTION(L, "_stopvoice", StopVoiceCommand);
  SCRIPT_FUNCTION(L, "_getvoicetime", GetVoiceTimeCommand);
  SCRIPT_FUNCTION(L, "_getvoicevolume", GetVoiceVolumeCommand);
  SCRIPT_FUNCTION(L, "_fadevoice", FadeVoice);
  SCRIPT_FUNCTION(L, "_is_onceplayvoice", IsOncePlayVoice);
  SCRIPT_FUNCTION(L, "_backvoice", BackVoice);
  SCRIPT_FUNCTION(L, "_stopbackvoice", StopBackVoice);
}
