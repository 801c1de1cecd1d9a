// The stand-in effect sounds of the data tool: one WAV per sound name the
// effects play, which the game's sound loader reads and its device plays.
#include <filesystem>
#include <set>
#include <string>

#include <gtest/gtest.h>

#include "platform/files/local_memory.h"
#include "platform/sound/DirectSound.h"
#include "tests/platform/sound/sound_fixture.h"
#include "tests/support/tool_run.h"

namespace {

namespace stdfs = std::filesystem;

class EffectSoundTool : public sound_test::SoundDevice {};

TEST_F(EffectSoundTool, EverySoundLoadsAsShortPcmAndPlays) {
  const std::string sounds = Data() + "sound";
  const test_support::tool_result_t r = test_support::run_tool("gen-effect-sounds " + sounds, Data());
  ASSERT_EQ(0, r.status) << r.err;
  EXPECT_EQ("94 sounds\n", r.out);
  std::set<std::string> names;
  for (const stdfs::directory_entry& e : stdfs::directory_iterator(sounds)) {
    ASSERT_EQ(".wav", e.path().extension().string()) << e.path();
    names.insert(e.path().stem().string());
  }
  EXPECT_EQ(94u, names.size());
  for (const char* name : {"ef153", "ef931", "ef930b", "ef026", "ef300", "sb006", "sb021", "se910", "ef925c"})
    EXPECT_EQ(1u, names.count(name)) << name;
  double loudest = 0;
  for (const std::string& name : names) {
    SCOPED_TRACE(name);
    const std::string path = sounds + "/" + name + ".wav";
    WAVEFORMATEX format{};
    void* data = nullptr;
    const DWORD bytes = DirectSound::LoadSound(path.c_str(), &format, &data, 0, 1.0f);
    ASSERT_GT(bytes, 0u);
    EXPECT_EQ(WAVE_FORMAT_PCM, format.wFormatTag);
    EXPECT_EQ(1, format.nChannels);
    EXPECT_EQ(22050u, format.nSamplesPerSec);
    EXPECT_EQ(16, format.wBitsPerSample);
    EXPECT_LE(bytes, 22050u * 2) << "under a second";
    const double rms = sound_test::Rms(data, bytes);
    EXPECT_GT(rms, 300) << "audible";
    loudest = std::max(loudest, rms);
    LocalFree(data);
  }
  EXPECT_LT(loudest, 12000) << "no sound is a square wave";
  // The device plays one from the program's data folder.
  EXPECT_EQ(S_OK, DirectSound::PlayOnce(Exe("sound\\ef153.wav").c_str(), 0, 0x80, 1.0f));
  EXPECT_GT(sound_test::Rms(sound_test::Pull(2000).data(), 2000 * 4), 50);
}

// Every build writes the same bytes, and each name sounds its own way.
TEST_F(EffectSoundTool, TheSoundsAreTheSameEachTimeAndDifferByName) {
  for (const char* folder : {"a", "b"}) {
    const test_support::tool_result_t r = test_support::run_tool(std::string("gen-effect-sounds ") + Data() + folder, Data());
    ASSERT_EQ(0, r.status) << r.err;
  }
  EXPECT_EQ(sound_test::ReadAll(Data() + "a/ef153.wav"), sound_test::ReadAll(Data() + "b/ef153.wav"));
  EXPECT_NE(sound_test::ReadAll(Data() + "a/ef153.wav"), sound_test::ReadAll(Data() + "a/ef931.wav"));
}

}  // namespace
