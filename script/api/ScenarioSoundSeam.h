// What the music, sound and voice script functions need of the scenario
// engine, which is not built yet: its replay after a load, its voices and its
// variable window. Entries are named as the scenario names its services; an
// empty entry answers no, zero or nothing. Start-up fills them when the
// scenario engine exists; tests install recording doubles.
#pragma once

#include <cstdint>
#include <functional>

namespace script_api {

struct scenario_sound_seam_t {
  // The replay after a load: whether it runs, and the music request it keeps
  // for its end ({track, mode, volume}; cleared by a stop, its volume changed
  // by _volume).
  std::function<bool()> IsReplaying;
  std::function<void(std::int32_t track, std::uint32_t mode, std::int32_t volume)> SetReplayMusic;
  std::function<void()> ClearReplayMusic;
  std::function<void(std::int32_t volume)> SetReplayMusicVolume;
  // The flag that makes the next music request restart the same track.
  std::function<bool()> MusicForce;
  std::function<void()> ClearMusicForce;
  // The script-variable debug window: refresh when open.
  std::function<void()> RefreshVariableWindow;

  // Voices: PlayVoice answers non-zero for success.
  std::function<void(const char* voice)> RecordBacklogVoice;
  std::function<bool()> IsBacklogReplay;
  std::function<void(double timer)> SetBackVoiceTimers;
  std::function<int(const char* voice, int flag)> PlayVoice;
  std::function<void()> StopVoice;
  std::function<double(const char* voice)> GetVoiceTime;
};

scenario_sound_seam_t& ScenarioSoundSeam();

}  // namespace script_api
