/*
 * Runs numbered channels that play background lines one after another and yield to the main
 * voices. The frame step enters through Step, which first moves the fades on and then, once the
 * check timer has run out, decides whether to fade, wait or start the next voice. The setters
 * change a channel's list and flags but start nothing themselves. A voice that gives way moves
 * from current to the fading list, so a new one can start while the old one dies away.
 */
#include "scenario/voice/BackVoice.h"

#include <algorithm>
#include <mutex>

#include "base/installed.h"
#include "base/uid.h"
#include "core/sound/sound.h"
#include "platform/sound/DirectSound.h"
#include "platform/sound/attenuation.h"
#include "scenario/state/ScenarioState.h"
#include "scenario/voice/Voice.h"

namespace Script {

namespace {

constexpr double kCheckSeconds = 0.5;
constexpr double kRetrySeconds = 5.0;
constexpr std::size_t kMaxVoices = 10;

// The name stays in currentName after the move. MainVoiceHolds goes on comparing it, so the
// channel keeps waiting while that speaker's main voice plays.
void FadeOutCurrent(BackVoiceChannel& c) {
  if (c.current.Holds()) c.fading.push_back({std::move(c.current), 1.0});
}

LONG BackAttenuation(double factor) {
  return ostrel::sound::attenuation_to_scale(ostrel::sound::volume_levels().back - 10000, factor);
}

void StepFading(BackVoiceChannel& c, double dt) {
  for (auto it = c.fading.begin(); it != c.fading.end();) {
    DSSound* sound = it->sound.Playing();
    if (!sound) {
      it = c.fading.erase(it);
      continue;
    }
    // Two units a second empty the level in 0.5 s. A relative level of 80 after 0.1 s gives 80 x
    // 0.8 / 100 = 0.64 as the factor.
    it->level -= 2 * dt;
    const double v = static_cast<double>(sound->m_relativeLevel) * it->level / 100.0;
    if (v > 0) {
      sound->SetVolume(BackAttenuation(v));
      ++it;
    } else {
      // Erasing gives back a reference but does not stop the buffer, so it is stopped first.
      sound->Stop();
      it = c.fading.erase(it);
    }
  }
}

// Whether a main voice holds the channel back: one whose speaker the current
// background voice shares, or one of no known speaker.
bool MainVoiceHolds(const BackVoiceChannel& c) {
  for (ListedSound& voice : PlayingVoices()) {
    DSSound* sound = voice.Playing();
    if (!sound) continue;
    const char* name = sound->GetName();
    if (!name || VoicePrefixMatches(c.currentName.c_str(), VoiceCharacterTable[VoiceRowOf(name)].prefix))
      return true;
  }
  return false;
}

std::size_t Pick(BackVoiceChannel& c) {
  const std::size_t n = c.voices.size();
  if (n == 1) return 0;
  if (c.bag.empty()) {
    // Each index goes in twice: three voices make a bag of six, shuffled in place and drawn from
    // the back, so each is drawn twice before a refill.
    for (std::size_t i = 0; i < n; ++i) c.bag.insert(c.bag.end(), 2, i);
    for (std::size_t i = 1; i < c.bag.size(); ++i) {
      const std::size_t j = c.random.below(static_cast<std::uint32_t>(i + 1));
      if (j != i) std::swap(c.bag[i], c.bag[j]);
    }
  }
  const std::size_t picked = c.bag.back();
  c.bag.pop_back();
  return picked;
}

void StartNext(BackVoiceChannel& c) {
  const std::size_t n = c.voices.size();
  // A failed load costs one try, and a repeated index may use up another, so the loop ends after n
  // failures even when no file loads.
  for (std::size_t failed = 0; failed < n;) {
    const BackVoiceEntry& entry = c.voices[Pick(c)];
    ListedSound buffer;
    int speaker = 0;
    DSSound* sound = nullptr;
    if (FAILED(LoadVoice(entry.file.c_str(), true, buffer, &speaker)) || !(sound = buffer.Get())) {
      ++failed;
      continue;
    }
    // An entry volume of 80 with a speaker value of 50 gives 40. The product is 64-bit, so large
    // volumes cannot overflow before the clamp.
    const std::int64_t product = static_cast<std::int64_t>(entry.volume) * speaker / 100;
    const int level = static_cast<int>(std::clamp<std::int64_t>(product, 0, 100));
    c.current = std::move(buffer);
    c.currentName = entry.file;
    sound->m_category = 2;
    sound->SetName(entry.file.c_str());
    sound->m_relativeLevel = static_cast<DWORD>(level);
    LONG a = ostrel::sound::volume_levels().back - 10000;
    if (level < 100) a = ostrel::sound::attenuation_to_scale(a, level / 100.0);
    sound->SetVolume(a);
    sound->Play(false);
    return;
  }
  c.checkTimer = kRetrySeconds;
}

void Step(BackVoiceChannel& c, double dt) {
  StepFading(c, dt);
  if (c.checkTimer >= 0) c.checkTimer -= dt;
  if (c.checkTimer > 0) return;
  // An idle channel leaves before the timer is set again, so once the timer has run out, a list
  // given later is looked at on the next step.
  if (!c.current.Get() && !c.active) return;
  c.checkTimer = kCheckSeconds;
  if (MainVoiceHolds(c)) return FadeOutCurrent(c);
  const bool muted = ostrel::sound::volume_levels().back_mute;
  if (c.current.Get()) {
    if (c.current.Playing()) {
      if (muted) FadeOutCurrent(c);
      return;
    }
    // The voice has ended: the slot is emptied and the code goes on to start the next one in this
    // same check.
    c.current.Reset();
    c.currentName.clear();
  }
  if (!c.active || muted) return;
  // An active channel can have an empty list, because a replay keeps the flag while the list is
  // replaced.
  if (c.voices.empty()) {
    c.checkTimer = kRetrySeconds;
    return;
  }
  StartNext(c);
}

void Reset(BackVoiceChannel& c) {
  FadeOutCurrent(c);
  // The bag holds indices into the list, so the two must go together; old indices could lie past
  // the end of a shorter list.
  c.bag.clear();
  c.active = false;
  c.voices.clear();
}

}  // namespace

BackVoiceChannel::BackVoiceChannel() {
  const ostrel::uid128_t seed;
  random = {seed.words[0], seed.words[1], seed.words[2], seed.words[3]};
}

std::map<std::int32_t, BackVoiceChannel>& BackVoiceChannelMap() {
  using Map = std::map<std::int32_t, BackVoiceChannel>;
  static Map channels;
  return ostrel::restorable_table(channels, +[] { return Map{}; });
}

void SetBackVoices(std::int32_t channel, const std::vector<BackVoiceEntry>& voices) {
  if (channel == 0) return;
  BackVoiceChannel& c = BackVoiceChannelMap()[channel];
  const bool wasActive = c.active;
  Reset(c);
  for (const BackVoiceEntry& entry : voices) {
    if (c.voices.size() == kMaxVoices) break;
    if (!entry.file.empty()) c.voices.push_back(entry);
  }
  c.active = Replaying() ? wasActive : !c.voices.empty();
}

void ResetBackVoiceChannel(std::int32_t channel) {
  auto& map = BackVoiceChannelMap();
  if (auto it = map.find(channel); it != map.end()) Reset(it->second);
}

void ResetAllBackVoiceChannels() {
  for (auto& [number, c] : BackVoiceChannelMap()) Reset(c);
}

void UpdateBackVoiceChannel(std::int32_t channel, double dt) {
  auto& map = BackVoiceChannelMap();
  if (auto it = map.find(channel); it != map.end()) Step(it->second, dt);
}

void UpdateBackVoiceChannels(double dt) {
  for (auto& [number, c] : BackVoiceChannelMap()) Step(c, dt);
}

void DestroyBackVoiceChannel(std::int32_t channel) {
  auto& map = BackVoiceChannelMap();
  auto it = map.find(channel);
  if (it == map.end()) return;
  BackVoiceChannel& c = it->second;
  c.current.StopAndReset();
  for (FadingBackVoice& f : c.fading) f.sound.StopAndReset();
  c.fading.clear();
  c.bag.clear();
  c.voices.clear();
  c.currentName.clear();
  c.active = false;
}

void StopBackVoices() {
  // Held across Get and Stop so that no thread taking this lock can destroy a buffer between the
  // two. It is recursive because Get takes it again.
  std::lock_guard<std::recursive_mutex> hold(SoundLock());
  for (auto& [number, c] : BackVoiceChannelMap()) {
    if (DSSound* sound = c.current.Get()) sound->Stop();
    for (FadingBackVoice& f : c.fading) {
      if (DSSound* sound = f.sound.Get()) sound->Stop();
    }
  }
}

void WakeBackVoiceChannels() {
  for (auto& [number, c] : BackVoiceChannelMap()) c.checkTimer = kBackVoiceWake;
}

void ActivateBackVoiceChannels() {
  for (auto& [number, c] : BackVoiceChannelMap()) c.active = !c.voices.empty();
}

}  // namespace Script
