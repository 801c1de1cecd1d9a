// Background voices: murmurs of characters who are present but not speaking.
// A numbered channel plays one voice of its list at a time, picked from a
// shuffle bag, checks every 0.5 s whether to start the next, and gives way to
// the main voices: a main voice of the same speaker fades it out.
#pragma once

#include <cstdint>
#include <deque>
#include <map>
#include <string>
#include <vector>

#include "base/random.h"
#include "scenario/voice/ListedSound.h"

namespace Script {

struct BackVoiceEntry {
  std::string file;
  std::int32_t volume = 0;  // percent
};

// A voice leaving its channel, faded out over 0.5 s from level 1.0.
struct FadingBackVoice {
  ListedSound sound;
  double level = 1.0;
};

struct BackVoiceChannel {
  BackVoiceChannel();

  std::vector<BackVoiceEntry> voices;
  std::vector<std::size_t> bag;  // indices into voices
  ostrel::xorshift128_t random;  // seeded from a fresh 128-bit id
  ListedSound current;
  std::deque<FadingBackVoice> fading;
  std::string currentName;
  bool active = false;
  double checkTimer = 0;
};

// Channel number -> channel, made on first use, all destroyed by the reset.
std::map<std::int32_t, BackVoiceChannel>& BackVoiceChannelMap();

// The timer every channel gets when a main voice starts or stops: below
// zero, so the next step checks at once.
inline constexpr double kBackVoiceWake = -2.2250738585072014e-308;

// Up to ten voices with their volumes; empty names are skipped and channel 0
// is ignored. During a replay the list is replaced but the active flag kept.
void SetBackVoices(std::int32_t channel, const std::vector<BackVoiceEntry>& voices);
// The current voice fades out; the list empties and the channel goes idle.
void ResetBackVoiceChannel(std::int32_t channel);
// Every channel of the map.
void ResetAllBackVoiceChannels();
void UpdateBackVoiceChannel(std::int32_t channel, double dt);
// Every channel, in number order (the frame step).
void UpdateBackVoiceChannels(double dt);
// Stops and gives back every sound of the channel.
void DestroyBackVoiceChannel(std::int32_t channel);
// Every channel's sounds stop; the channels and their lists stay.
void StopBackVoices();
// The main voices' wake-up: every channel checks at its next step.
void WakeBackVoiceChannels();
// After a replay: a channel is active when its list is not empty.
void ActivateBackVoiceChannels();

}  // namespace Script
