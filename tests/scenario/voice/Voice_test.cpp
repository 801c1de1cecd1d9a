// The speaker table and its settings on a temporary settings store, and voice
// playback on a sound device whose mixer the test pulls.
#include <gtest/gtest.h>

#include <string>

#include "base/registry_store.h"
#include "core/sound/sound_services.h"
#include "platform/sound/attenuation.h"
#include "scenario/state/ScenarioState.h"
#include "scenario/voice/ListedSound.h"
#include "scenario/voice/Voice.h"
#include "tests/scenario/voice/voice_fixture.h"

namespace voice_test {
namespace {

using Script::GetVoiceVolume;

TEST(VoiceTable, RowsByPrefixInAnyCase) {
  const struct {
    const char* name;
    int row;
  } cases[] = {{"Me001", 0}, {"VL_2", 1}, {"kn010", 2}, {"La", 3}, {"K", 4}, {"Zz01", 4}, {"", 4}, {nullptr, 4}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name ? c.name : "null");
    EXPECT_EQ(Script::VoiceRowOf(c.name), c.row);
  }
}

// GetVoiceVolume over the settings store: each row sets the store, the voice
// level and a speaker switch, then asks for one name.
TEST(VoiceTable, VolumeFollowsTheSwitchesAndTheStore) {
  struct case_t {
    const char* name;
    DWORD male;  // 2: absent
    DWORD stored;  // the row's word; 0xFFFFFFFF: absent
    int level;
    bool speakerOff;  // through the preference page
    const char* voice;
    int expected;
  };
  const case_t cases[] = {
      {"nothing stored speaks at 100", 2, 0xFFFFFFFF, 10000, false, "Me01", 100},
      {"the stored volume", 2, 40, 10000, false, "Me01", 40},
      {"a speaker switched off", 2, 40, 10000, true, "Me01", 0},
      {"its group switched off", 0, 40, 10000, false, "Me01", 0},
      {"the group off while nothing is stored", 0, 0xFFFFFFFF, 10000, false, "Me01", 0},
      {"the other group off", 2, 40, 10000, false, "Vl01", 100},
      {"a system voice passes every switch", 0, 40, 10000, true, "_sys", 100},
      {"a system voice passes a level of 0", 2, 40, 0, false, "_sys", 100},
      {"voices muted", 2, 40, 0, false, "Me01", 0},
      {"a star name never plays", 2, 40, 10000, false, "*Me01", 0},
      {"an empty name", 2, 40, 10000, false, "", 0},
      {"a null name", 2, 40, 10000, false, nullptr, 0},
  };
  for (const case_t& c : cases) {
    SCOPED_TRACE(c.name);
    test_support::temp_roots_t roots;
    if (c.male != 2) RegWriteDword("voice", "male", c.male);
    if (c.stored != 0xFFFFFFFF) RegWriteDword("voice", "MENS", c.stored);
    Script::LoadVoiceSettings();
    if (c.speakerOff) Script::SetVoiceCharacterSetting(1191, 40, false);
    ostrel::sound::volume_levels().voice = c.level;
    EXPECT_EQ(GetVoiceVolume(c.voice, false), c.expected);
  }
  ostrel::sound::volume_levels() = {};
}

TEST(VoiceTable, TheFirstVoiceOfAnUnheardSpeakerMarksItHeard) {
  test_support::temp_roots_t roots;
  Script::LoadVoiceSettings();
  // "Kn" is hidden until heard; the end row reads nothing and counts as heard.
  EXPECT_FALSE(Script::IsOncePlayedVoice("Kn01"));
  EXPECT_TRUE(Script::IsOncePlayedVoice("Vl01"));
  EXPECT_TRUE(Script::IsOncePlayedVoice("Zz01"));
  EXPECT_EQ(GetVoiceVolume("kn01", false), 100);
  EXPECT_EQ(RegReadDwordOr("voice", "VIDEV"), 100u);
  EXPECT_TRUE(Script::IsOncePlayedVoice("Kn01"));
  // The end row keeps its word in memory only.
  EXPECT_EQ(GetVoiceVolume("Zz01", false), 100);
  EXPECT_FALSE(RegValueExists("voice", ""));
}

TEST(VoiceTable, ThePreferencePageClampsAndKeepsTheGroup) {
  test_support::temp_roots_t roots;
  RegWriteDword("voice", "female", 0);
  Script::LoadVoiceSettings();
  Script::SetVoiceCharacterSetting(1071, 250, true);
  EXPECT_EQ(Script::GetVoiceCharacterState()[1].setting, 100u | Script::kVoiceGroupOff);
  Script::SetVoiceCharacterSetting(1191, -5, false);
  EXPECT_EQ(Script::GetVoiceCharacterState()[0].setting, Script::kVoiceSpeakerOff);
  // Nothing was written: the page writes its own values.
  EXPECT_FALSE(RegValueExists("voice", "VELINDA"));
}

TEST(VoiceTable, TheVoiceSettingsTableComesFromTheStoreAndGoesBackExceptTheEndRows) {
  test_support::temp_roots_t roots;
  const char aya[] = "Me_old";
  RegWriteValue(HKEY_CURRENT_USER, "voice", "S_MENS", REG_SZ, aya, sizeof aya);
  EXPECT_EQ(Script::GetVoiceSettingsTable().at(0), "Me_old");
  GetVoiceVolume("La07", true);
  GetVoiceVolume("Zz01", true);
  GetVoiceVolume("Vl02", false);  // not recorded
  EXPECT_EQ(Script::GetVoiceSettingsTable().at(4), "Zz01");
  Script::WriteVoiceSettingsTable();
  char text[16] = {};
  DWORD size = 0;
  ASSERT_TRUE(RegReadDword("voice", "S_LADIES", text, sizeof text, &size));
  EXPECT_EQ(std::string(text, size), std::string("La07", 5));
  EXPECT_TRUE(RegValueExists("voice", "S_MENS"));
  EXPECT_FALSE(RegValueExists("voice", "S_VELINDA"));
  EXPECT_FALSE(RegValueExists("voice", "S_"));
}

class VoicePlay : public VoiceDevice {};

TEST_F(VoicePlay, AVoicePlaysOnceAtItsSpeakersLevelAndEndsTheWaits) {
  Write("voice/Vl001.wav");
  RegWriteDword("voice", "VELINDA", 50);
  Script::LoadVoiceSettings();
  Script::ScenarioState& state = Script::GetScenarioState();
  state.waitMs = 300;
  state.strictWaitUntil = 2;
  state.strictWaitState = 1;
  EXPECT_EQ(Script::PlayVoice("Vl001", true), 1);
  DSSound* voice = Named("Vl001");
  ASSERT_TRUE(voice);
  EXPECT_EQ(voice->m_category, 2u);
  EXPECT_EQ(voice->m_relativeLevel, 50u);
  EXPECT_EQ(voice->m_volume, ostrel::sound::attenuation_to_scale(0, 0.5));
  EXPECT_TRUE(Playing(voice));
  EXPECT_TRUE(Script::GetVoicePlayback().started);
  EXPECT_EQ(state.waitMs, 0u);
  EXPECT_EQ(state.strictWaitUntil, 0);
  EXPECT_EQ(state.strictWaitState, -1);
  EXPECT_EQ(Script::GetVoiceSettingsTable().at(1), "Vl001");
  // The play position and the length.
  sound_test::Pull(2205);
  EXPECT_NEAR(Script::GetVoiceTime(nullptr), 0.05, 0.002);
  EXPECT_DOUBLE_EQ(Script::GetVoiceTime("Vl001"), 0.1);
  sound_test::Pull(4410);
  EXPECT_FALSE(Playing(voice));
  EXPECT_EQ(Script::GetVoiceTime(nullptr), 0);
  // Finished voices stay listed until stopped.
  EXPECT_EQ(Script::PlayingVoices().size(), 1u);
  Script::StopAllVoices();
  EXPECT_TRUE(Listed().empty());
  EXPECT_FALSE(Script::GetVoicePlayback().started);
}

TEST_F(VoicePlay, MutedSkippedAndMissingVoices) {
  Write("voice/Me001.wav");
  EXPECT_EQ(Script::GetVoiceTime(nullptr), 0);
  EXPECT_EQ(Script::PlayVoice("Me404", true), 0);  // cannot load
  ostrel::sound::volume_levels().voice = 0;
  EXPECT_EQ(Script::PlayVoice("Me001", true), 1);  // muted: nothing plays
  ostrel::sound::volume_levels().voice = 10000;
  Script::GetScenarioState().skipActive = 1;
  EXPECT_EQ(Script::PlayVoice("Me001", true), 1);  // skipping: nothing plays
  EXPECT_EQ(Script::PlayVoice("Me404", true), 0);  // but a missing one fails
  EXPECT_TRUE(Listed().empty());
  EXPECT_TRUE(Script::PlayingVoices().empty());
}

TEST_F(VoicePlay, AfterABacklogReplayTheNextVoiceCutsTheReplayedOne) {
  Write("voice/Me001.wav");
  Write("voice/Me002.wav");
  Script::VoicePlayback& playback = Script::GetVoicePlayback();
  playback.replayNameTag = true;
  playback.replay = true;
  EXPECT_EQ(Script::PlayVoice("Me001", false), 1);
  playback.replayNameTag = false;
  EXPECT_TRUE(Named("@@Me001"));
  // Several voices may play at once; the replay flag cuts them.
  playback.replay = true;
  EXPECT_EQ(Script::PlayVoice("Me002", false), 1);
  EXPECT_FALSE(Named("@@Me001"));
  EXPECT_TRUE(Named("Me002"));
  EXPECT_TRUE(playback.started);
  EXPECT_EQ(Script::PlayVoice("Me001", false), 1);
  EXPECT_EQ(Listed().size(), 2u);
}

TEST_F(VoicePlay, FadingTakesEveryVoiceToItsLevelOnItsOwnTimer) {
  Write("voice/Me001.wav", 44100);
  ASSERT_EQ(Script::PlayVoice("Me001", false), 1);
  DSSound* voice = Named("Me001");
  Script::FadeVoices(50, 1.0);
  EXPECT_EQ(voice->m_relativeLevel, 50u);
  for (int i = 0; i < 100; ++i) Advance(10);
  EXPECT_EQ(voice->m_volume, 50 * 10000 / 100 - 10000);
}

// A channel stop by a voice's name destroys the voice under the voice list:
// the list forgets it instead of touching it again.
TEST_F(VoicePlay, AVoiceDestroyedElsewhereIsForgotten) {
  Write("voice/Me001.wav");
  ASSERT_EQ(Script::PlayVoice("Me001", false), 1);
  Named("Me001")->Destroy();
  EXPECT_EQ(Script::GetVoiceTime(nullptr), 0);
  Script::FadeVoices(10, 0.5);
  EXPECT_FALSE(Script::AnyVoicePlaying());
  Script::StopAllVoices();
  EXPECT_TRUE(Script::PlayingVoices().empty());
}

TEST_F(VoicePlay, TheSoundLayerAsksTheSpeakerTable) {
  RegWriteDword("voice", "LADIES", 30);
  Script::LoadVoiceSettings();
  auto speakers = Script::MakeSpeakerVolumes();
  EXPECT_EQ(speakers->GetVoiceVolume("La01"), 30);
  EXPECT_EQ(speakers->GetVoiceVolume("*La01"), 0);
}

}  // namespace
}  // namespace voice_test
