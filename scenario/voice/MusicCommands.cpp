/*
 * Carries out the scenario's music and sound-effect requests. Music goes as messages to the music
 * window and leaves its number in a script variable; during a replay, music requests go into the
 * pending record instead. Looping effects are created here and kept in a shared list, which
 * stopping, fading and window activation then work on, while one-shot effects are not listed.
 * Volumes are percentages of a level from 0 to 10000.
 */
#include "scenario/voice/MusicCommands.h"

#include <algorithm>
#include <mutex>

#include "base/float_cast.h"
#include "base/installed.h"
#include "core/sound/sound.h"
#include "host/win/win.h"
#include "platform/files/data_path.h"
#include "platform/sound/DirectSound.h"
#include "platform/sound/Music.h"
#include "scenario/state/ScenarioState.h"
#include "scenario/state/ScriptVariables.h"

namespace Script {

namespace {

constexpr const char* kMusicNo = "MusicNo";

// A percentage of a level (0..10000), in 64 bits so no script value overflows.
std::int64_t PercentOf(std::int32_t percent, int level) { return static_cast<std::int64_t>(percent) * level / 100; }

// A percentage of the sound-effect level as a buffer volume.
LONG SoundEffectVolume(std::int32_t percent, int level) {
  // 50 percent of level 8000 is 4000, which becomes -6000. DirectSound volumes run from -10000
  // (silence) to 0 (full).
  return static_cast<LONG>(std::clamp<std::int64_t>(PercentOf(percent, level) - 10000, -10000, 0));
}

// A fade's length in whole milliseconds; a negative or non-number time is none.
DWORD FadeMilliseconds(double seconds) {
  return static_cast<DWORD>(std::max(0, ostrel::saturate_to_int32(seconds * 1000.0)));
}

}  // namespace

ScenarioMusicState& GetScenarioMusicState() {
  static ScenarioMusicState state;
  return ostrel::restorable_table(state, +[] { return ScenarioMusicState{}; });
}

std::vector<SoundChannel>& SoundChannelList() {
  static std::vector<SoundChannel> list;
  return ostrel::restorable_table(list, +[] { return std::vector<SoundChannel>{}; });
}

void PlayScenarioMusic(std::int32_t number, std::uint32_t mode, std::int32_t volume) {
  ScenarioMusicState& music = GetScenarioMusicState();
  const bool force = music.forceRestart;
  // A replay leaves the flag set, so it still forces the first request made after the replay.
  if (!Replaying()) music.forceRestart = false;
  if (number != 0 && number == GetVar(kMusicNo) && !force) return;
  if (Replaying()) {
    GetReplayRecord().pendingMusic = {number, mode, volume};
    SetVar(kMusicNo, number);
    return;
  }
  if (number == 0) {
    StopMusic();
    SetVar(kMusicNo, 0);
    return;
  }
  SetVar(kMusicNo, number);
  StopMusic();  // also ends a fade that was running
  const char* path = DataPathA(g_PathTableA, 2, number);
  // Copied into the state because the window is sent a pointer to this text, and the copy outlives
  // the call.
  music.musicPath = path ? path : "";
  if (HWND window = g_musicWindow) {
    // Paused first, so that the play request opens the track without
    // starting it; the level goes in before it sounds.
    SendMessageA(window, WM_MUSIC_PAUSE, 1, 0);
    KillTimer(window, kMusicFadeTimer);
    // This kind takes the track by number; the other kinds get a file path.
    if (GetMusicKind() == 2) {
      SendMessageA(window, WM_MUSIC_PLAY, mode, static_cast<LPARAM>(number));
    } else {
      SendMessageA(window, WM_MUSIC_PLAY, mode, reinterpret_cast<LPARAM>(music.musicPath.c_str()));
    }
    // Volume 70 at a music level of 8000 gives 5600.
    const std::int64_t level = PercentOf(volume, ostrel::sound::volume_levels().music);
    SendMessageA(window, WM_MUSIC_LEVEL, static_cast<WPARAM>(std::clamp<std::int64_t>(level, 0, 10000)), 0);
    SendMessageA(window, WM_MUSIC_PAUSE, 0, 0);
  }
  RefreshVariableWindow();
}

void StopScenarioMusic() {
  if (Replaying()) {
    // Only the number is cleared; the recorded mode and volume stay.
    GetReplayRecord().pendingMusic.number = 0;
    SetVar(kMusicNo, 0);
    return;
  }
  StopMusic();
  SetVar(kMusicNo, 0);
  RefreshVariableWindow();
}

void FadeScenarioMusic(std::int32_t level, double seconds) {
  if (Replaying()) {
    GetReplayRecord().pendingMusic.volume = level;
    return;
  }
  const std::int64_t target = PercentOf(level, ostrel::sound::volume_levels().music);
  const DWORD ms = GetScenarioState().skipActive ? 0 : FadeMilliseconds(seconds);
  FadeMusic(ms, static_cast<int>(std::clamp<std::int64_t>(target, 0, 10000)));
}

void PlaySoundChannel(const char* file, const char* channel, std::int32_t volume, std::int32_t loop) {
  const int level = ostrel::sound::volume_levels().se;
  // Returning here also leaves a sound already on the channel untouched.
  if (level == 0 || !file) return;
  const bool named = channel && *channel;
  if (loop < 0) loop = named ? 1 : 0;
  // This comes before the replay test, so a replayed one-shot still ends the loop that had its
  // channel.
  if (named && DirectSound::FindSound(channel)) StopSoundChannel(channel);
  // One-shots are skipped in a replay; loops are started, since they would still be sounding at
  // the point reached.
  if (Replaying() && loop != 1) return;
  const char* path = DataPathA(g_PathTableA, 9, file);
  if (!path || !g_DirectSound) return;
  DSSound* sound = nullptr;
  if (FAILED(DirectSound::CreateWaveBuffer(path, &sound, DSBCAPS_CTRLVOLUME, 0, 1.0f))) return;
  sound->m_category = 1;
  sound->m_relativeLevel = static_cast<DWORD>(volume);
  if (named) sound->SetName(channel);
  sound->SetVolume(SoundEffectVolume(volume, level));
  // Only the value 1 loops; other non-negative values play once. The list entry takes over the
  // creator's reference. A one-shot gets no entry, so LoopingSounds and StopAllSoundChannels pass
  // it by.
  if (loop == 1) {
    sound->Play(true);
    SoundChannelList().push_back({volume, true, named ? channel : "", file, ListedSound::Attach(sound)});
  } else {
    sound->PlayAndDelete();
  }
}

void StopSoundChannel(const char* channel) {
  if (!channel || !*channel) return StopAllSoundChannels();
  std::lock_guard<std::recursive_mutex> hold(SoundLock());
  DSSound* found = DirectSound::FindSound(channel);
  if (!found) return;
  // Destroyed first: the entries that held it then see it gone and forget it.
  found->Destroy();
  // Get returns null for the buffer just destroyed and also for entries whose buffers went
  // earlier, so this sweeps out both.
  std::erase_if(SoundChannelList(), [](SoundChannel& node) { return !node.buffer.Get(); });
}

void FadeSoundChannel(const char* channel, std::int32_t volume, double seconds) {
  if (!channel) return;
  std::lock_guard<std::recursive_mutex> hold(SoundLock());
  for (SoundChannel& node : SoundChannelList()) {
    // An empty name matches unnamed loops here, while in StopSoundChannel it means every listed
    // sound.
    if (node.channel != channel) continue;
    DSSound* sound = node.buffer.Get();
    if (!sound) continue;
    node.volume = volume;
    sound->m_relativeLevel = static_cast<DWORD>(volume);
    sound->FadeVolume(SoundEffectVolume(volume, ostrel::sound::volume_levels().se), FadeMilliseconds(seconds));
    return;
  }
}

void StopAllSoundChannels() {
  std::vector<SoundChannel> list = std::move(SoundChannelList());
  // A moved-from vector has no promised content, so it is cleared to be surely empty before the
  // buffers are destroyed.
  SoundChannelList().clear();
  for (SoundChannel& node : list) node.buffer.Destroy();
}

void LoopingSounds(bool play) {
  std::lock_guard<std::recursive_mutex> hold(SoundLock());
  for (SoundChannel& node : SoundChannelList()) {
    DSSound* sound = node.buffer.Get();
    // Entries whose buffer is gone are skipped but stay in the list.
    if (!sound) continue;
    if (play) {
      sound->Play(true);
    } else {
      sound->Stop();
    }
  }
}

}  // namespace Script
