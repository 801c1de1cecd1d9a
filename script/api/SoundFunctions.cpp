// Script functions of the sound family: background music by track number
// with fades, sound effects (one-shot, or looping under a name), voices, the
// scripts' registry numbers, random numbers and the weighted draw list.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "base/random.h"
#include "base/registry_store.h"
#include "core/core_hooks.h"
#include "core/sound/sound.h"
#include "core/sound/sound_services.h"
#include "core/util/helpers.h"
#include "host/win/win.h"
#include "platform/files/data_path.h"
#include "platform/sound/DirectSound.h"
#include "platform/sound/Music.h"
#include "scenario/ScriptVariables.h"
#include "scenario/scenario_engine.h"
#include "script/ScriptBinding.h"
#include "script/api/ScriptAPI.h"

namespace {

constexpr double kBackVoiceRestart = -2.2250738585072014e-308;

bool Replaying() { return Script::scenario_engine().IsReplaying(); }

bool SkipMode() { return ostrel::core::core_hooks().skip_mode(); }

void RefreshVariableWindow() { Script::scenario_engine().RefreshVariableWindow(); }

// ---- Music ---------------------------------------------------------------------------------

void PlayMusicCommand(std::int32_t track, std::uint32_t mode, std::int32_t volume) {
  Script::scenario_engine_t& scenario = Script::scenario_engine();
  // The flag is read before it is cleared, and a request made during a replay leaves it set.
  const bool force = scenario.MusicForce();
  if (!Replaying()) scenario.ClearMusicForce();
  // A repeat of the track noted in MusicNo ends here, so its mode and volume are dropped too.
  // Track 0 gets past this test to reach the stop below.
  if (track != 0 && track == Script::GetVar("MusicNo") && !force) return;
  if (Replaying()) {
    // Nothing sounds during a replay, but MusicNo still follows the request so that the repeat
    // test above holds for the next one.
    scenario.SetReplayMusic(track, mode, volume);
    Script::SetVar("MusicNo", track);
    return;
  }
  if (track == 0) {
    StopMusic();
    Script::SetVar("MusicNo", 0);
    return;
  }
  Script::SetVar("MusicNo", track);
  StopMusic();
  if (!g_musicWindow) return;
  // A fade timer left running could change the level that is set next.
  KillTimer(g_musicWindow, kMusicFadeTimer);
  // The level first: the streaming thread takes it for the new buffer.
  const std::int64_t level = static_cast<std::int64_t>(volume) * ostrel::sound::volume_levels().music / 100;
  // The product is 64-bit because the volume comes unchecked from the script. Volume 80 at a music
  // level of 9000 gives 7200; the clamp keeps the result within 0 to 10000.
  SendMessageA(g_musicWindow, WM_MUSIC_LEVEL, static_cast<WPARAM>(std::clamp<std::int64_t>(level, 0, 10000)), 0);
  // Kind 2 takes the track number itself, the other kinds a file path. SendMessageA returns only
  // once the message is handled, so the path need not outlive the call. Without a path no play
  // message is sent.
  if (GetMusicKind() == 2) {
    SendMessageA(g_musicWindow, WM_MUSIC_PLAY, mode, track);
  } else if (const char* path = DataPathA(g_PathTableA, 2, track)) {
    SendMessageA(g_musicWindow, WM_MUSIC_PLAY, mode, reinterpret_cast<LPARAM>(path));
  }
  RefreshVariableWindow();
}

void StopMusicCommand() {
  if (Replaying()) {
    Script::scenario_engine().ClearReplayMusic();
    Script::SetVar("MusicNo", 0);
    return;
  }
  StopMusic();
  Script::SetVar("MusicNo", 0);
  RefreshVariableWindow();
}

// A fade time from a script in milliseconds; NaN counts as no fade.
DWORD FadeMilliseconds(double seconds) {
  // std::clamp would let NaN through, and converting NaN to an integer is undefined.
  if (std::isnan(seconds)) return 0;
  return static_cast<DWORD>(std::clamp(seconds * 1000.0, 0.0, 4294967295.0));
}

// Changes the level of the running music by a fade. During a replay only the volume is kept and
// the fade time is dropped; in skip mode the fade takes 0 ms.
void MusicVolumeCommand(std::int32_t volume, double seconds) {
  if (Replaying()) {
    Script::scenario_engine().SetReplayMusicVolume(volume);
    return;
  }
  const std::int64_t level = static_cast<std::int64_t>(volume) * ostrel::sound::volume_levels().music / 100;
  FadeMusic(SkipMode() ? 0 : FadeMilliseconds(seconds), static_cast<int>(std::clamp<std::int64_t>(level, 0, 10000)));
}

// ---- Named sounds -------------------------------------------------------------------------

struct NamedSound {
  std::int32_t level;  // relative level, percent
  std::uint32_t looping;
  std::string name;
  std::string file;
  DSSound* buffer;
  std::uint64_t serial;  // the buffer's, to tell it from a later one at its address
};
// Holds looping sounds only, unnamed ones included. The buffer pointers can go stale, so
// ForgetLostSounds has to run before they are used.
std::vector<NamedSound> g_namedSounds;

// A percentage of the sound-effect level as a buffer volume.
LONG SoundVolume(std::int32_t percent) {
  // Full level is 0 and silence -10000, the range DirectSound uses. With an effect level of 8000,
  // 50 percent gives 4000 - 10000 = -6000.
  const std::int64_t v = static_cast<std::int64_t>(percent) * ostrel::sound::volume_levels().se / 100 - 10000;
  return static_cast<LONG>(std::clamp<std::int64_t>(v, -10000, 0));
}

// Entries whose buffer a device restart took away are forgotten first.
void ForgetLostSounds() {
  std::erase_if(g_namedSounds,
                [](const NamedSound& s) { return !DirectSound::IsListed(s.buffer, false, s.serial); });
}

// Finds the buffer through DirectSound rather than the list, so a named one-shot can be stopped as
// well.
void StopSoundCommand(const char* name) {
  ForgetLostSounds();
  DSSound* buffer = DirectSound::FindSound(name);
  if (!buffer) return;
  // The entry goes before the buffer is destroyed, so the list never keeps a pointer to it.
  std::erase_if(g_namedSounds, [buffer](const NamedSound& s) { return s.buffer == buffer; });
  buffer->Destroy();
}

// Reaches the listed loops only; one-shots are not in the list and are left alone.
void StopAllNamedSounds() {
  ForgetLostSounds();
  for (NamedSound& s : g_namedSounds) {
    s.buffer->Stop();
    s.buffer->Release();
  }
  g_namedSounds.clear();
}

void PlaySoundCommand(const char* file, const char* name, std::int32_t volume, std::uint32_t loop) {
  if (ostrel::sound::volume_levels().se == 0 || !file) return;
  const bool named = name && *name;
  // A negative loop value lets the name decide: -1 with a name gives 1, without one 0. Only the
  // value 1 loops; 2, for example, plays once.
  const std::uint32_t looping = static_cast<std::int32_t>(loop) >= 0 ? loop : (named ? 1u : 0u);
  // A new sound replaces the one of the same name. This comes before the replay test, so even a
  // one-shot skipped in a replay ends its predecessor.
  if (named) StopSoundCommand(name);
  if (Replaying() && looping != 1) return;
  const char* path = DataPathA(g_PathTableA, 9, file);
  DSSound* buffer = nullptr;
  if (!path || FAILED(DirectSound::CreateWaveBuffer(path, &buffer, DSBCAPS_CTRLVOLUME, 0, 1.0f))) return;
  buffer->m_category = 1;
  buffer->m_relativeLevel = static_cast<DWORD>(volume);
  // The name lets StopSoundCommand find the buffer later. Name and volume are both set before
  // playback starts, so no part of the sound is heard at another level.
  if (named) buffer->SetName(name);
  buffer->SetVolume(SoundVolume(volume));
  if (looping == 1) {
    buffer->Play(true);
    // The serial is stored with the pointer because a later buffer may get the same address.
    g_namedSounds.push_back({volume, looping, named ? name : "", file, buffer, buffer->m_serial});
  } else {
    buffer->PlayAndDelete();
  }
}

// A missing, null or empty name stops all listed sounds.
void StopSound(script::bind::optional<const char*> name) {
  const char* n = name.value_or(nullptr);
  if (!n || !*n) {
    StopAllNamedSounds();
  } else {
    StopSoundCommand(n);
  }
}

// Fades the first listed sound of that name; a null or unlisted name changes nothing. The new
// percentage is stored in both the entry and the buffer, so they stay in step.
void FadeSound(const char* name, std::int32_t volume, double seconds) {
  ForgetLostSounds();
  for (NamedSound& s : g_namedSounds) {
    if (!name || s.name != name) continue;
    s.level = volume;
    s.buffer->m_relativeLevel = static_cast<DWORD>(volume);
    s.buffer->FadeVolume(SoundVolume(volume), FadeMilliseconds(seconds));
    return;
  }
}

// ---- Voices ---------------------------------------------------------------------------------

void RestartBackVoices() { Script::scenario_engine().SetBackVoiceTimers(kBackVoiceRestart); }

bool PlayVoiceCommand(const char* voice, bool force) {
  Script::scenario_engine_t& scenario = Script::scenario_engine();
  // The voice enters the backlog even during a replay, when it is not played. While the backlog
  // itself is replaying it is not recorded, as that would add it again.
  if (!scenario.IsBacklogReplay()) scenario.RecordBacklogVoice(voice);
  if (Replaying()) return true;
  RestartBackVoices();
  auto& hooks = ostrel::core::core_hooks();
  // A forced voice lifts skip mode just for the PlayVoice call. The mode is switched back on only
  // if it was on before.
  const bool unskip = force && hooks.skip_mode();
  if (unskip) hooks.set_skip_mode(false);
  const int played = scenario.PlayVoice(voice, 0);
  if (unskip) hooks.set_skip_mode(true);
  return played != 0;
}

void StopVoiceCommand() {
  Script::scenario_engine().StopVoice();
  RestartBackVoices();
}

double GetVoiceTimeCommand(script::bind::optional<const char*> voice) {
  const char* v = voice.value_or(nullptr);
  // "*" is passed on as null, the same as a missing name.
  if (v && std::string(v) == "*") v = nullptr;
  return Script::scenario_engine().GetVoiceTime(v);
}

std::int32_t GetVoiceVolumeCommand(const char* speaker) {
  return ostrel::sound::speaker_volumes().GetVoiceVolume(speaker ? speaker : "");
}

// {value, weight} pairs, kept until _clearlot.
std::vector<std::pair<std::int32_t, std::int32_t>> g_lots;

// The store types the value as an unsigned 32-bit DWORD, and so does the result.
DWORD GetRegistry(const char* name) { return RegReadDwordOr("Main", name ? name : ""); }
// A negative value is stored by its bit pattern: -1 becomes 4294967295, and _getregistry returns
// that unsigned number.
void SetRegistry(const char* name, std::int32_t value) {
  RegWriteDword("Main", name ? name : "", static_cast<DWORD>(value));
}

// A draw from 0 to 2147483647 of the shared engine.
std::uint32_t Draw() { return static_cast<std::uint32_t>(ostrel::random_range(ostrel::random_range_full)); }

// Equal bounds mean a count: (10, 10) gives 0 to 9, and (0, 0) gives 0. Otherwise both bounds are
// included, in either order: (3, -2) has lo -2 and n 6, so a draw of 10 gives -2 + 4 = 2.
std::int32_t Random(std::int32_t a, std::int32_t b) {
  const std::uint32_t r = Draw();
  if (a == b) return a == 0 ? 0 : static_cast<std::int32_t>(static_cast<std::int64_t>(r) % a);
  const std::int32_t lo = std::min(a, b);
  const std::int32_t hi = std::max(a, b);
  const std::uint32_t n = static_cast<std::uint32_t>(hi) - static_cast<std::uint32_t>(lo) + 1u;
  // The full 32-bit range wraps the count to 0, which would make the remainder below divide by
  // zero.
  if (n == 0) return lo;
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(lo) + r % n);
}

float RandomReal(float a, float b) {
  // Equal bounds scale instead: (2, 2) draws between 0 and 2.
  if (a == b) return a * ostrel::random_real(0.0f, 1.0f);
  return ostrel::random_real(std::min(a, b), std::max(a, b));
}

void ClearLot() { g_lots.clear(); }
void SetLot(std::int32_t value, std::int32_t weight) { g_lots.emplace_back(value, weight); }

std::int32_t TotalLot() {
  std::uint32_t total = 0;  // wraps like the 32-bit sum it is
  for (const auto& lot : g_lots) total += static_cast<std::uint32_t>(lot.second);
  return static_cast<std::int32_t>(total);
}

// Draws a value with a chance in proportion to its weight and leaves the list as it is, so it can
// be drawn again. Answers -1 when the list is empty or the total is not positive.
std::int32_t GetLot() {
  const std::int32_t total = TotalLot();
  if (g_lots.empty() || total <= 0) return -1;
  const std::int32_t r = static_cast<std::int32_t>(Draw() % static_cast<std::uint32_t>(total));
  std::int32_t sum = 0;
  // The first entry whose running sum exceeds r wins. With {7, 30}, {8, 0}, {9, 70} the total is
  // 100; r = 45 passes 7 at sum 30, skips 8, and picks 9 at sum 100.
  for (const auto& [value, weight] : g_lots) {
    if (weight == 0) continue;
    sum = static_cast<std::int32_t>(static_cast<std::uint32_t>(sum) + static_cast<std::uint32_t>(weight));
    if (sum > r) return value;
  }
  return -1;
}

}  // namespace

// The lots and the named sounds belong to the program, not to the Lua state, so every state
// registered here shares them.
void script_api::RegisterSoundFunctions(lua_State* L) {
  SCRIPT_FUNCTION(L, "_playmusic", PlayMusicCommand);
  SCRIPT_FUNCTION(L, "_stopmusic", StopMusicCommand);
  SCRIPT_FUNCTION(L, "_playsound", PlaySoundCommand);
  SCRIPT_FUNCTION(L, "_stopsound", StopSound);
  SCRIPT_FUNCTION(L, "_fadesound", FadeSound);
  SCRIPT_FUNCTION(L, "_volume", MusicVolumeCommand);
  SCRIPT_FUNCTION(L, "_getregistry", GetRegistry);
  SCRIPT_FUNCTION(L, "_setregistry", SetRegistry);
  SCRIPT_FUNCTION(L, "_random", Random);
  SCRIPT_FUNCTION(L, "_frandom", RandomReal);
  SCRIPT_FUNCTION(L, "_clearlot", ClearLot);
  SCRIPT_FUNCTION(L, "_setlot", SetLot);
  SCRIPT_FUNCTION(L, "_totallot", TotalLot);
  SCRIPT_FUNCTION(L, "_getlot", GetLot);
  SCRIPT_FUNCTION(L, "_playvoice", PlayVoiceCommand);
  SCRIPT_FUNCTION(L, "_stopvoice", StopVoiceCommand);
  SCRIPT_FUNCTION(L, "_getvoicetime", GetVoiceTimeCommand);
  SCRIPT_FUNCTION(L, "_getvoicevolume", GetVoiceVolumeCommand);
}
