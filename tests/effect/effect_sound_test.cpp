// Effect sounds over the sound device of a headless message layer: which
// sounds started (told apart by their lengths), at what volume and when.
#include "effect/effect_sound.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "core/sound/sound.h"
#include "effect/effect_sound_list.h"
#include "tests/effect/effect_fixture.h"
#include "tests/platform/sound/sound_fixture.h"

namespace {

// Sound names and their lengths in frames.
const std::pair<const char*, int> kSounds[] = {{"ef060", 100}, {"ef061", 200}, {"ef062", 300}};

// Gives each test three sound files of different lengths, since a started buffer carries no name.
// Samples are 16-bit mono, so 100, 200 and 300 frames make buffers of 200, 400 and 600 bytes,
// which Played() maps back to names.
class EffectSoundTest : public sound_test::SoundDevice {
 protected:
  void SetUp() override {
    SoundDevice::SetUp();
    // Taken before the effect state is reset, so TearDown returns the generator as it was before
    // the test.
    saved_random_ = ostrel::game_random;
    effect_test::ResetEffectState();
    ostrel::sound::volume_levels() = {};
    for (const auto& [name, frames] : kSounds)
      sound_test::WriteAll(Data() + "sound/" + name + ".wav",
                           sound_test::WavBytes(std::vector<std::int16_t>(static_cast<std::size_t>(frames), 500)));
  }
  // Undoes SetUp in reverse, so the effect state is reset while the base's sound device still
  // stands.
  void TearDown() override {
    effect_test::ResetEffectState();
    ostrel::game_random = saved_random_;
    ostrel::sound::volume_levels() = {};
    SoundDevice::TearDown();
  }

  // What the device holds, in the order started: the name by the buffer's length and its volume.
  static std::vector<std::pair<std::string, LONG>> Played() {
    std::vector<std::pair<std::string, LONG>> out;
    for (DSSound* s : g_DirectSound->m_buffers) {
      std::string name = "?";
      for (const auto& [n, frames] : kSounds)
        if (s->m_bytes == static_cast<DWORD>(frames * 2)) name = n;
      out.emplace_back(name, s->m_volume);
    }
    return out;
  }

 private:
  ostrel::xorshift128_t saved_random_{};
};

DSSound* SilentBuffer() {
  const WAVEFORMATEX mono{WAVE_FORMAT_PCM, 1, 44100, 88200, 2, 16, 0};
  DSSound* buffer = nullptr;
  return SUCCEEDED(DirectSound::CreateBuffer(&buffer, DSBCAPS_CTRLVOLUME, &mono, nullptr, 64)) ? buffer : nullptr;
}

// The entry takes over the caller's reference, so the raw pointer stays good only as long as the
// entry holds the buffer.
TimedSound Timed(DSSound* buffer, double duration) {
  TimedSound entry;
  entry.buffer = com_ptr<DSSound>::attach(buffer);
  entry.duration = duration;
  return entry;
}

using Played_t = std::vector<std::pair<std::string, LONG>>;

// A repeat inside the window answers true but starts nothing. The refused request at 0.03 s does
// not renew the window: at 0.06 s the name is free again, though only 0.03 s have passed since
// that request.
TEST_F(EffectSoundTest, OneNameStartsOnceWithinFiftyMilliseconds) {
  EXPECT_TRUE(PlaySoundEffect("ef060", 100, 0));
  EXPECT_TRUE(PlaySoundEffect("ef060", 100, 0));
  EXPECT_TRUE(PlaySoundEffect("ef061", 50, 0));
  EXPECT_EQ((Played_t{{"ef060", 0}, {"ef061", -5000}}), Played());
  UpdateEffects(0.03);
  EXPECT_TRUE(PlaySoundEffect("ef060", 100, 0));
  EXPECT_EQ(2u, Played().size());
  UpdateEffects(0.03);
  EXPECT_FALSE(IsRecentSound("ef060"));
  EXPECT_TRUE(PlaySoundEffect("ef060", 100, 0));
  EXPECT_EQ(3u, Played().size());
}

// Asks for a delayed sound inside its first update.
class DelayingEffect : public CEffect {
 public:
  DelayingEffect() : CEffect(16, 1, 1, 0, 1) {}
  bool Update(double) override {
    // Returning false ends the maker at once, so the delayed sound has to outlive it.
    PlaySoundEffect("ef061", 100, 0.3);
    return false;
  }
};

// The maker is built at volume 40 and updated after the global is back at 100. Its sound still
// plays at 40 percent: 4000 of 10000, hence -6000. The delay of 0.3 s ends in the last update, at
// 0.25 + 0.06 = 0.31 s.
TEST_F(EffectSoundTest, ADelayedSoundKeepsTheEffectVolumeOfItsMaker) {
  EffectVolume = 40;
  new DelayingEffect();
  EffectVolume = 100;
  UpdateEffects(0.1);  // the maker runs and asks for the sound
  UpdateEffects(0.25);
  EXPECT_TRUE(Played().empty());  // 0.25 s of its delay have run
  UpdateEffects(0.06);
  EXPECT_EQ((Played_t{{"ef061", -6000}}), Played());
  EXPECT_FALSE(AnyEffectAlive());
}

TEST_F(EffectSoundTest, APausedUpdateGroupPausesTheDelay) {
  EXPECT_TRUE(PlaySoundEffect("ef060", 100, 0.1));
  EffectUpdateMask = 2;
  // These steps add up to 0.25 s, well past the 0.1 s delay, yet none of it counts. Once the mask
  // is open, two steps of 0.05 bring the delay to exactly zero, which is enough to play.
  for (int i = 0; i < 5; ++i) UpdateEffects(0.05);
  EXPECT_TRUE(Played().empty());
  EffectUpdateMask = 0xFFFFFFFF;
  UpdateEffects(0.05);
  UpdateEffects(0.05);
  EXPECT_EQ(1u, Played().size());
}

TEST_F(EffectSoundTest, ADelayedSoundThatCameTooSoonAfterAnotherIsDropped) {
  PlaySoundEffect("ef062", 100, 0.1);
  UpdateEffects(0.06);
  PlaySoundEffect("ef062", 100, 0);
  // The delay ends at 0.105 s, only 0.045 s after the immediate sound started.
  UpdateEffects(0.045);  // its delay ends while the first is recent
  EXPECT_EQ(1u, Played().size());
  EXPECT_FALSE(AnyEffectAlive());
}

TEST_F(EffectSoundTest, SilencedLevelsPlayNothingAndAreNoFailure) {
  ostrel::sound::volume_levels().se = 0;
  EXPECT_TRUE(PlaySoundEffect("ef060", 100, 0));
  ostrel::sound::volume_levels().se = 10000;
  EffectVolume = 0;
  EXPECT_TRUE(PlaySoundEffect("ef061", 100, 0));
  EXPECT_TRUE(Played().empty());
  EffectVolume = 100;
  EXPECT_FALSE(PlaySoundEffect("missing", 100, 0));  // the player's failure is the result
}

// The result is an attenuation from -10000 (silent) to 0 (full). The percentages are combined in
// whole numbers: 33 * 33 / 100 gives 10, not 10.89, so the result is 1000 - 10000 = -9000.
TEST(EffectSoundVolume, CombinesLevelEffectVolumeAndTheEffectSoundLevel) {
  struct Case {
    const char* name;
    std::int32_t se, level, effect_volume, expected;
  };
  const Case cases[] = {
      {"full", 10000, 100, 100, 0},
      {"half level setting", 5000, 100, 100, -5000},
      {"forty percent effect volume", 10000, 100, 40, -6000},
      {"integer steps", 10000, 33, 33, -9000},
      {"above full is full", 10000, 300, 100, 0},
      {"negative is silent", 10000, -50, 100, -10000},
      {"a huge level does not wrap", 10000, 2000000000, 100, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ostrel::sound::volume_levels().se = c.se;
    EXPECT_EQ(c.expected, EffectSoundVolume(c.level, c.effect_volume));
  }
  // No fixture restores the shared levels for a plain TEST.
  ostrel::sound::volume_levels() = {};
}

// The volume moves linearly. Fading in from -4000 to -1000 over 0.2 s, it stands at -2500 after
// 0.1 s. Fading out runs from 0.6 s to the duration of 1.0 s, so 0.8 s is half way from -1000 to
// -3000: -2000.
TEST_F(EffectSoundTest, TimedSoundsFadeInAndOutThenEnd) {
  DSSound* buffer = SilentBuffer();
  ASSERT_NE(nullptr, buffer);
  TimedSound entry = Timed(buffer, 1.0);
  entry.start = -4000;
  entry.current = -4000;
  entry.target = -1000;
  entry.end = -3000;
  entry.fadeIn = 0.2;
  entry.fadeOutStart = 0.6;
  TimedSoundList().push_back(std::move(entry));
  // Refers into the list, so it must not be read after the update that removes the entry.
  const TimedSound& e = TimedSoundList().front();
  UpdateEffects(0.1);
  EXPECT_EQ(-2500, e.current);
  EXPECT_EQ(-2500, buffer->m_volume);
  UpdateEffects(0.0);  // a frame without time steps nothing
  UpdateEffects(0.1);
  EXPECT_EQ(-1000, e.current);
  EXPECT_EQ(0.0, e.fadeIn);
  UpdateEffects(0.6);  // 0.8 s: half way out
  EXPECT_EQ(-2000, e.current);
  EXPECT_EQ(-2000, buffer->m_volume);
  UpdateEffects(0.2);
  EXPECT_TRUE(TimedSoundList().empty());
  EXPECT_FALSE(DirectSound::IsListed(buffer, false));
}

TEST_F(EffectSoundTest, TeardownForgetsRecentSoundsAndReleasesTimedOnes) {
  DSSound* buffer = SilentBuffer();
  ASSERT_NE(nullptr, buffer);
  // Five seconds cannot run out here, so only the teardown can release the buffer.
  TimedSound entry = Timed(buffer, 5.0);
  TimedSoundList().push_back(std::move(entry));
  PlaySoundEffect("ef060", 100, 0);
  DestroyAllEffects();
  EXPECT_FALSE(IsRecentSound("ef060"));
  EXPECT_TRUE(TimedSoundList().empty());
  EXPECT_FALSE(DirectSound::IsListed(buffer, false));
}

}  // namespace
