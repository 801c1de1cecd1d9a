// Sound effects and voices through the cache of decoded sounds: sharing by
// name, levels and factors, pans, the voice folder, eviction, voice records
// and their random choices, and the volume scope.
#include "core/sound/sound.h"

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "core/sound/sound_services.h"
#include "platform/sound/attenuation.h"
#include "tests/platform/sound/sound_fixture.h"
#include "tests/support/log_capture.h"

namespace sound_test {
namespace {

using ostrel::sound::keep_list_t;
using ostrel::sound::voice_key_t;

// The speakers' volumes and the engine's draws as the test sets them, each
// question recorded.
struct speakers_double_t : ostrel::sound::speaker_volumes_t {
  // Gives every name the same volume and records the name before answering, so a test can check
  // which voices were asked about and how they were spelt.
  int GetVoiceVolume(const char* name) override {
    asked.push_back(name);
    return volume;
  }
  int volume = 100;
  std::vector<std::string> asked;
};
struct random_double_t : ostrel::sound::program_random_t {
  // Hands out the scripted draws front first and returns `lo` once they run out, so a test without
  // a script stays deterministic. A scripted value is not clamped to lo..hi, so the script must
  // keep to the range.
  std::int32_t uniform_int(std::int32_t lo, std::int32_t hi) override {
    asked.push_back({lo, hi});
    if (draws.empty()) return lo;
    const std::int32_t d = draws.front();
    draws.erase(draws.begin());
    return d;
  }
  std::vector<std::int32_t> draws;
  std::vector<std::pair<std::int32_t, std::int32_t>> asked;
};

class SoundPlayback : public SoundDevice {
 protected:
  void SetUp() override {
    SoundDevice::SetUp();
    ostrel::sound::clear_cache();
    ostrel::sound::release_voice_table();
    // Saved before the next line overwrites them, because TearDown puts them back for later tests.
    // `= {}` restores default levels, which are not zero: a level of 0 silences play_se, yet tests
    // that set no level do play.
    saved_levels_ = ostrel::sound::volume_levels();
    ostrel::sound::volume_levels() = {};
    ostrel::sound::speaker_volumes_slot().install(speakers_);
    ostrel::sound::program_random_slot().install(random_);
  }
  void TearDown() override {
    // The cache and the voice table are emptied before the base class tears down, in the reverse
    // order of SetUp.
    ostrel::sound::clear_cache();
    ostrel::sound::release_voice_table();
    ostrel::sound::volume_levels() = saved_levels_;
    SoundDevice::TearDown();
  }

  // A sound file of `frames` mono frames of `value` in the sound or voice folder.
  void Sound(const std::string& relative, int frames = 100, std::int16_t value = 1000) {
    WriteAll(Data() + relative, WavBytes(std::vector<std::int16_t>(static_cast<std::size_t>(frames), value)));
  }

  // The voice table from records {id, flags, file, alternative 1, alternative 2}.
  void VoiceTable(const std::vector<ostrel::sound::voiceinf_t>& records) {
    // The raw bytes of the records form the body, so the file has exactly the memory layout of
    // voiceinf_t.
    std::string body(reinterpret_cast<const char*>(records.data()), records.size() * sizeof(records[0]));
    std::string file = "FLD0";
    // The size field counts the 8 header bytes as well: the four letters and this 4-byte
    // little-endian number.
    PutLE(file, static_cast<std::uint32_t>(8 + body.size()), 4);
    WriteAll(Data() + "data/btVoice.dat", file + body);
  }
  static ostrel::sound::voiceinf_t Record(std::uint32_t id, const char* file, const char* alt1 = "",
                                         const char* alt2 = "") {
    // Zeroing first and copying at most size - 1 characters leaves a zero at the end of each name,
    // even one that had to be cut. The id packs group, variant and number from the top: 0x02010002
    // is found by the key {2, 1, 2}, which lists number, variant, group.
    ostrel::sound::voiceinf_t r{};
    r.id = id;
    std::strncpy(r.file, file, sizeof r.file - 1);
    std::strncpy(r.alternative1, alt1, sizeof r.alternative1 - 1);
    std::strncpy(r.alternative2, alt2, sizeof r.alternative2 - 1);
    return r;
  }

  // A snapshot of the device's list. The pointers own nothing and are good only while the sounds
  // live.
  static std::vector<DSSound*> Listed() {
    return {g_DirectSound->m_buffers.begin(), g_DirectSound->m_buffers.end()};
  }

  std::shared_ptr<speakers_double_t> speakers_ = std::make_shared<speakers_double_t>();
  std::shared_ptr<random_double_t> random_ = std::make_shared<random_double_t>();
  // These references reach into the two doubles, so they must be declared after `speakers_` and
  // `random_`: members are initialised in declaration order.
  int& voice_volume_ = speakers_->volume;
  std::vector<std::string>& voice_volume_asked_ = speakers_->asked;
  std::vector<std::int32_t>& draws_ = random_->draws;
  std::vector<std::pair<std::int32_t, std::int32_t>>& draws_asked_ = random_->asked;
  ostrel::sound::volume_levels_t saved_levels_;
};

TEST_F(SoundPlayback, NamesDifferingInCaseShareOneDecodedSound) {
  Sound("sound/se001.wav");
  const auto a = ostrel::sound::get_buffer(1, "se001", false);
  ASSERT_TRUE(a);
  EXPECT_STREQ(a->name.c_str(), "SE001");
  // 100 mono frames of 2 bytes make 200 bytes; at 44100 frames a second that is 88200 bytes a
  // second, hence the duration below.
  EXPECT_EQ(a->size, 200);
  EXPECT_DOUBLE_EQ(a->duration, 200.0 / 88200.0);
  // Compares pointers, so an equal second copy would fail. The last argument does not split the
  // entry either.
  EXPECT_EQ(ostrel::sound::get_buffer(1, "SE001", false), a);
  EXPECT_EQ(ostrel::sound::get_buffer(1, "Se001", true), a);
  EXPECT_FALSE(ostrel::sound::get_buffer(1, "", false));
  EXPECT_FALSE(ostrel::sound::get_buffer(1, nullptr, false));
}

TEST_F(SoundPlayback, AMissingSoundIsSilentAndTriedAgain) {
  test_support::log_capture_t log;
  EXPECT_FALSE(ostrel::sound::play_se("se404"));
  EXPECT_EQ(log.text(), "");
  // The file appears only now. If the first failure had been remembered, the second call would
  // stay silent.
  Sound("sound/se404.wav");
  EXPECT_TRUE(ostrel::sound::play_se("se404"));
}

TEST_F(SoundPlayback, VolumeFactorsAboveOneStartTwoBuffers) {
  Sound("sound/se002.wav");
  // Level 8000 lies 2000 below full, which gives the -2000 in the cases. A DirectSound buffer can
  // only be attenuated, so factor 1.5 is reached with two buffers at 0.75 each.
  ostrel::sound::volume_levels().se = 8000;
  const struct {
    float volume;
    std::size_t buffers;
    LONG each;
  } cases[] = {
      {1.0f, 1, -2000},
      {1.5f, 2, ostrel::sound::attenuation_to_scale(-2000, 0.75)},
      {0.5f, 1, ostrel::sound::attenuation_to_scale(-2000, 0.5)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.volume);
    keep_list_t keep;
    ASSERT_TRUE(ostrel::sound::play_se("se002", c.volume, 0, &keep));
    ASSERT_EQ(keep.size(), c.buffers);
    for (const auto& s : keep) {
      EXPECT_EQ(s->m_volume, c.each);
      DWORD status = 0;
      s->Buffer()->GetStatus(&status);
      EXPECT_EQ(status, DSBSTATUS_PLAYING);
    }
  }
  EXPECT_FALSE(ostrel::sound::play_se("se002", 0.0f));
  ostrel::sound::volume_levels().se = 0;
  EXPECT_FALSE(ostrel::sound::play_se("se002"));
}

TEST_F(SoundPlayback, PanFollowsTheProgramsDecibelRule) {
  Sound("sound/se003.wav");
  const struct {
    // Each halving of the distance to the side adds 999: 0.5 leaves 0.5 and gives 999, 0.75 leaves
    // 0.25 and gives 1998. At 1 and beyond, the value stops at DirectSound's limit of 10000.
    float pan;
    LONG device;
  } cases[] = {{1.0f, 10000}, {0.5f, 999}, {-0.5f, -999}, {-2.0f, -10000}, {0.75f, 1998}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.pan);
    keep_list_t keep;
    ASSERT_TRUE(ostrel::sound::play_se("se003", 1.0f, c.pan, &keep));
    LONG pan = 0;
    ASSERT_EQ(keep.front()->Buffer()->GetPan(&pan), DS_OK);
    EXPECT_EQ(pan, c.device);
  }
}

TEST_F(SoundPlayback, OneShotsReleaseThemselvesAndKeptOnesStayWithTheCaller) {
  Sound("sound/se004.wav", 10);
  EXPECT_TRUE(ostrel::sound::play_se("se004"));
  keep_list_t keep;
  EXPECT_TRUE(ostrel::sound::play_se("se004", 1.0f, 0, &keep));
  EXPECT_EQ(Listed().size(), 2u);
  // Ten frames are the whole length of the file, so both sounds have played out after this.
  Pull(10);
  Advance(1000);
  EXPECT_EQ(Listed().size(), 1u);  // the one-shot went; the kept one waits for its holder
  // The list held the last reference; dropping it also takes the sound off the device's list.
  keep.clear();
  EXPECT_TRUE(Listed().empty());
}

TEST_F(SoundPlayback, AStarNameIsAVoiceFileWithTheVoiceRules) {
  Sound("voice/v001.wav");
  voice_volume_ = 50;
  keep_list_t keep;
  ASSERT_TRUE(ostrel::sound::play_se("*v001", 1.0f, 0, &keep));
  // The star is cut off and the name put in capitals before the speaker's volume is asked.
  EXPECT_EQ(voice_volume_asked_, std::vector<std::string>{"V001"});
  EXPECT_EQ(keep.front()->m_volume, ostrel::sound::attenuation_to_scale(0, 0.5));
  voice_volume_ = 0;
  // Stands between the change to 0 and the next play, so that no volume worked out at 50 can
  // answer for it.
  ostrel::sound::reset_effective_volumes();
  EXPECT_FALSE(ostrel::sound::play_se("*v001"));
}

TEST_F(SoundPlayback, TheLeastRecentlyUsedOf129IsDecodedAgain) {
  for (int i = 0; i < 129; ++i) Sound("sound/e" + std::to_string(i) + ".wav", 2);
  // Loading e0 to e128 in order fills 128 places and pushes out e0, the one unused for longest.
  for (int i = 0; i < 129; ++i) {
    ASSERT_TRUE(ostrel::sound::get_buffer(1, std::string("e").append(std::to_string(i)).c_str(), false));
  }
  // Without its file, only the evicted one is lost.
  std::remove((Data() + "sound/e0.wav").c_str());
  std::remove((Data() + "sound/e1.wav").c_str());
  // e0 must be decoded again and fails for want of its file. The failed request evicts nothing, so
  // e1 is still found in the cache.
  EXPECT_FALSE(ostrel::sound::get_buffer(1, "e0", false));
  EXPECT_TRUE(ostrel::sound::get_buffer(1, "e1", false));
}

TEST_F(SoundPlayback, WithoutADeviceSoundsAreCachedButNeverPlay) {
  Sound("sound/se005.wav");
  DirectSound::Shutdown();
  const auto b = ostrel::sound::get_buffer(1, "se005", false);
  ASSERT_TRUE(b);
  // The entry exists but carries the failure code in its size, so a non-null result alone does not
  // mean there is something to play.
  EXPECT_EQ(b->size, E_FAIL);
  EXPECT_FALSE(ostrel::sound::play_se("se005"));
}

TEST_F(SoundPlayback, OneVoiceKey) {
  Sound("voice/a001.wav");
  VoiceTable({Record(0x01000005, "a001")});
  auto r = ostrel::sound::play_voice({{5, 0, 1}});
  ASSERT_TRUE(r.buffer);
  EXPECT_EQ(r.buffer->kind, 2);
  EXPECT_EQ(r.number, 5);
  EXPECT_EQ(r.group, 1);
  // The move leaves the source without its buffer.
  ostrel::sound::voice_record_t moved = std::move(r);
  EXPECT_TRUE(moved.buffer);
  EXPECT_FALSE(r.buffer);
  EXPECT_EQ(moved.number, 5);

  EXPECT_FALSE(ostrel::sound::play_voice({{0, 0, 1}}).buffer);  // number 0
  EXPECT_FALSE(ostrel::sound::play_voice({{6, 0, 1}}).buffer);  // no record
  ostrel::sound::volume_levels().voice = 0;
  EXPECT_FALSE(ostrel::sound::play_voice({{5, 0, 1}}).buffer);
  // Two keys take the shuffling path, which must respect a voice level of 0 too.
  EXPECT_FALSE(ostrel::sound::play_voice({{5, 0, 1}, {5, 0, 1}}).buffer);
}

TEST_F(SoundPlayback, SeveralKeysAreShuffledAndTheFirstAudibleOnePlays) {
  Sound("voice/b002.wav");
  Sound("voice/b003.wav");
  VoiceTable({Record(0x02000003, "b003"), Record(0x02010002, "b002"), Record(0x02000009, "gone")});
  draws_ = {1, 0};  // swap 1 with 1, then 2 with 0
  const auto r = ostrel::sound::play_voice({{2, 1, 2}, {9, 0, 2}, {3, 0, 2}, {7, 0, 2}});
  ASSERT_TRUE(r.buffer);
  // Three entries need two draws, the upper bound growing by one each time. Key 7 has no record
  // and drops out before the shuffle; key 9 stays in, although its file does not exist.
  const std::vector<std::pair<std::int32_t, std::int32_t>> asked = {{0, 1}, {0, 2}};
  EXPECT_EQ(draws_asked_, asked);
  // Found: b002, gone, b003; shuffled: b003, gone, b002.
  EXPECT_STREQ(r.buffer->name.c_str(), "B003");
  EXPECT_EQ(r.number, 3);
  EXPECT_EQ(r.variant, 0);
  EXPECT_EQ(r.group, 2);
}

TEST_F(SoundPlayback, AlternativesAreDrawnSecondFirst) {
  Sound("voice/c1.wav");
  Sound("voice/c2.wav");
  Sound("sound/c3.wav");
  // Inside a voice record the star works the other way round than in play_se: "*c3" comes from the
  // sound folder.
  VoiceTable({Record(0x03000001, "c1", "*c3", "c2")});
  const struct {
    std::vector<std::int32_t> draws;
    // A first draw of 2 picks the second alternative. Otherwise a second draw decides: 1 gives the
    // first alternative, 0 the primary.
    const char* played;
  } cases[] = {{{2}, "C2"}, {{0, 1}, "C3"}, {{0, 0}, "C1"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.played);
    draws_ = c.draws;
    draws_asked_.clear();
    const auto r = ostrel::sound::play_voice({{1, 0, 3}});
    ASSERT_TRUE(r.buffer);
    EXPECT_STREQ(r.buffer->name.c_str(), c.played);
    EXPECT_EQ(draws_asked_.front(), (std::pair<std::int32_t, std::int32_t>{0, 2}));
  }
  // Both alternatives empty: always the primary, without a draw.
  VoiceTable({Record(0x03000002, "c1")});
  // The table already read stays in memory; without the release the new file would go unnoticed.
  ostrel::sound::release_voice_table();
  draws_asked_.clear();
  EXPECT_TRUE(ostrel::sound::play_voice({{2, 0, 3}}).buffer);
  EXPECT_TRUE(draws_asked_.empty());
}

TEST_F(SoundPlayback, VolumeScopeScalesAndRestoresTheLevels) {
  struct levels_double_t : ostrel::sound::volume_settings_t {
    int GetSoundVolumeLevel(double p) override { return static_cast<int>(p * 10); }
    int GetVoiceVolumeLevel(double p) override { return static_cast<int>(p * 20); }
  };
  ostrel::sound::volume_settings_slot().install(std::make_shared<levels_double_t>());
  auto& levels = ostrel::sound::volume_levels();
  levels.se = 9000;
  levels.voice = 8000;
  {
    ostrel::sound::volume_scope_t half(0.5f);
    // The scope takes its levels from the settings, asked with a percentage: 50 * 10 = 500 and 50
    // * 20 = 1000. Scaling the current level would have given 4500.
    EXPECT_EQ(levels.se, 500);
    EXPECT_EQ(levels.voice, 1000);
    {
      ostrel::sound::volume_scope_t mute(0.0f);
      EXPECT_EQ(levels.se, 0);
    }
    // The inner scope restores what it found, not the outermost 9000.
    EXPECT_EQ(levels.se, 500);
  }
  EXPECT_EQ(levels.se, 9000);
  ostrel::sound::volume_scope_t full(1.0f);
  // Factor 1 leaves the levels alone; asking the settings would have given 100 * 20 = 2000.
  EXPECT_EQ(levels.voice, 8000);
}

}  // namespace
}  // namespace sound_test
