// Background-voice channels on a sound device whose mixer the test pulls,
// with a fixed id source so the shuffle bag repeats.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/uid.h"
#include "scenario/state/ScenarioState.h"
#include "scenario/voice/BackVoice.h"
#include "scenario/voice/Voice.h"
#include "tests/scenario/voice/voice_fixture.h"

namespace voice_test {
namespace {

using Script::BackVoiceChannelMap;

class BackVoice : public VoiceDevice {
 protected:
  void SetUp() override {
    VoiceDevice::SetUp();
    previous_ = ostrel::set_uid_source([](std::uint32_t (&words)[4]) {
      words[0] = 1;
      words[1] = 2;
      words[2] = 3;
      words[3] = 4;
    });
    Write("voice/LaA.wav");  // 0.1 s
    Write("voice/LaB.wav");
    Write("voice/LaLong.wav", 44100);  // 1 s
    Write("voice/LaMain.wav", 44100);
    Write("voice/MeLong.wav", 44100);
    Write("voice/ZzLong.wav", 44100);
  }
  void TearDown() override {
    ostrel::set_uid_source(previous_);
    VoiceDevice::TearDown();
  }

  Script::BackVoiceChannel& Channel(int n) { return BackVoiceChannelMap().at(n); }
  // The current background voice's buffer, when one plays.
  DSSound* Current(int n) { return Channel(n).current.Playing(); }

  ostrel::uid_source_t previous_;
};

TEST_F(BackVoice, TwoFilesPlayTwiceEachPerBagInShuffledOrder) {
  // The channel's engine from the words 1, 2, 3, 4 draws 2061, 6175, 4 for
  // the first bag: j = 1, 1, 0 turns {A, A, B, B} into {B, B, A, A}, taken
  // from the back; then 8224, 4194381, 8396986: j = 0, 0, 2 gives
  // {B, A, B, A}.
  Script::SetBackVoices(1, {{"LaA", 100}, {"LaB", 100}});
  std::vector<std::string> played;
  for (int i = 0; i < 8; ++i) {
    Script::UpdateBackVoiceChannel(1, 0.5);
    played.push_back(Channel(1).currentName);
    sound_test::Pull(4410);
  }
  EXPECT_EQ(played, (std::vector<std::string>{"LaA", "LaA", "LaB", "LaB", "LaA", "LaB", "LaA", "LaB"}));
}

TEST_F(BackVoice, OneFilePlaysAgainAtTheCheckAfterItEnds) {
  Script::SetBackVoices(2, {{"LaA", 80}, {"", 100}});
  ASSERT_EQ(Channel(2).voices.size(), 1u);
  Script::UpdateBackVoiceChannels(0.0);
  DSSound* first = Current(2);
  ASSERT_TRUE(first);
  EXPECT_EQ(first->m_relativeLevel, 80u);
  EXPECT_EQ(first->m_category, 2u);
  const DWORD number = first->m_number;
  sound_test::Pull(4410);
  Script::UpdateBackVoiceChannels(0.3);  // the check is 0.5 s away
  EXPECT_FALSE(Current(2));
  Script::UpdateBackVoiceChannels(0.2);
  ASSERT_TRUE(Current(2));
  EXPECT_NE(Current(2)->m_number, number);
}

TEST_F(BackVoice, MainVoicesOfTheSameOrAnUnknownSpeakerFadeItOut) {
  const struct {
    const char* main;
    bool fades;
  } cases[] = {{"LaMain", true}, {"ZzLong", true}, {"MeLong", false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.main);
    Script::SetBackVoices(3, {{"LaLong", 100}});
    Script::UpdateBackVoiceChannel(3, 0.5);
    DSSound* back = Current(3);
    ASSERT_TRUE(back);
    const std::uint64_t serial = back->m_serial;
    ASSERT_EQ(Script::PlayVoice(c.main, false), 1);
    Script::WakeBackVoiceChannels();
    Script::UpdateBackVoiceChannel(3, 0.25);  // checks at once
    EXPECT_EQ(Current(3) == nullptr, c.fades);
    // Gone 0.5 s after that check.
    Script::UpdateBackVoiceChannel(3, 0.25);
    EXPECT_EQ(DirectSound::IsListed(back, false, serial), true);
    Script::UpdateBackVoiceChannel(3, 0.25);
    EXPECT_TRUE(Channel(3).fading.empty());
    EXPECT_EQ(DirectSound::IsListed(back, false, serial), !c.fades);
    // While that main voice plays, nothing new starts.
    Script::UpdateBackVoiceChannel(3, 0.5);
    EXPECT_EQ(Current(3) == nullptr, c.fades);
    Script::StopAllVoices();
    Script::DestroyBackVoiceChannel(3);
  }
}

TEST_F(BackVoice, BackMuteFadesAtTheNextCheckAndResumesAfter) {
  Script::SetBackVoices(4, {{"LaLong", 100}});
  Script::UpdateBackVoiceChannel(4, 0.5);
  ASSERT_TRUE(Current(4));
  ostrel::sound::volume_levels().back_mute = true;
  Script::UpdateBackVoiceChannel(4, 0.5);
  EXPECT_FALSE(Current(4));
  EXPECT_EQ(Channel(4).fading.size(), 1u);
  Script::UpdateBackVoiceChannel(4, 0.5);
  EXPECT_FALSE(Current(4));
  ostrel::sound::volume_levels().back_mute = false;
  Script::UpdateBackVoiceChannel(4, 0.5);
  EXPECT_TRUE(Current(4));
}

TEST_F(BackVoice, ChannelZeroEmptyListsAndFailures) {
  Script::SetBackVoices(0, {{"LaA", 100}});
  EXPECT_TRUE(BackVoiceChannelMap().empty());
  Script::SetBackVoices(5, {{"LaLong", 100}});
  Script::UpdateBackVoiceChannel(5, 0.5);
  ASSERT_TRUE(Current(5));
  // All names empty: inactive, and the voice that played fades out.
  Script::SetBackVoices(5, {{"", 100}, {"", 50}});
  EXPECT_FALSE(Channel(5).active);
  EXPECT_FALSE(Channel(5).current.Holds());
  EXPECT_EQ(Channel(5).fading.size(), 1u);
  // Files that cannot be loaded (or muted speakers) retry after 5 s.
  Script::GetVoiceVolume("LaA", false);
  Script::SetVoiceCharacterSetting(1192, 100, false);
  Script::SetBackVoices(6, {{"Missing", 100}, {"LaA", 100}});
  Script::UpdateBackVoiceChannel(6, 0.5);
  EXPECT_FALSE(Current(6));
  EXPECT_DOUBLE_EQ(Channel(6).checkTimer, 5.0);
}

TEST_F(BackVoice, AReplayReplacesTheListButKeepsTheActiveFlag) {
  Script::SetBackVoices(7, {{"LaA", 100}});
  Script::GetReplayRecord().replayActive = 1;
  Script::SetBackVoices(7, {});
  Script::SetBackVoices(8, {{"LaB", 100}});
  EXPECT_TRUE(Channel(7).active);
  EXPECT_TRUE(Channel(7).voices.empty());
  EXPECT_FALSE(Channel(8).active);
  Script::GetReplayRecord().replayActive = 0;
  Script::ActivateBackVoiceChannels();
  EXPECT_FALSE(Channel(7).active);
  EXPECT_TRUE(Channel(8).active);
}

}  // namespace
}  // namespace voice_test
