// The scenario's music and sound-effect commands: music by number through the
// music window (its number kept in the script variable "MusicNo", so a save
// keeps it; recorded instead of played while a loaded game replays), and
// sound effects, one-shot or looping on named channels.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "scenario/voice/ListedSound.h"

namespace Script {

// The music commands' own state.
struct ScenarioMusicState {
  // Set by the save loader: the next PlayScenarioMusic restarts even the
  // same number once.
  bool forceRestart = false;
  // The path of the music last requested (empty when the path table has none).
  std::string musicPath;
};
ScenarioMusicState& GetScenarioMusicState();

void PlayScenarioMusic(std::int32_t number, std::uint32_t mode, std::int32_t volume);
void StopScenarioMusic();
// Fades the music to the percentage of the music level over the seconds (at
// once while skipping).
void FadeScenarioMusic(std::int32_t level, double seconds);

// A looping sound effect, listed until its channel is stopped.
struct SoundChannel {
  std::int32_t volume = 0;  // relative level, percent
  bool loop = true;
  std::string channel;  // possibly empty
  std::string file;
  ListedSound buffer;
};
std::vector<SoundChannel>& SoundChannelList();

// A negative loop loops when a channel is named. Nothing happens at all
// while the sound-effect level is 0.
void PlaySoundChannel(const char* file, const char* channel, std::int32_t volume, std::int32_t loop);
// The empty (or null) channel stops every listed sound.
void StopSoundChannel(const char* channel);
// The first listed sound of the channel takes the relative level and fades to
// that percentage of the sound-effect level over the seconds; nothing
// happens when no listed sound of the channel is left.
void FadeSoundChannel(const char* channel, std::int32_t volume, double seconds);
void StopAllSoundChannels();
// The window's activation: plays the listed sounds again (looping) or stops them.
void LoopingSounds(bool play);

}  // namespace Script
