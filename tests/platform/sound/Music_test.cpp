// Background music through the streaming window: short tracks from memory,
// long tracks refilled by the streaming thread, the repeat modes with their
// loop points, levels, limits and fades.
#include "platform/sound/Music.h"

#include <chrono>
#include <thread>

#include "platform/sound/attenuation.h"
#include "tests/platform/sound/sound_fixture.h"

namespace sound_test {
namespace {

class MusicTest : public SoundDevice {
 protected:
  void SetUp() override {
    SoundDevice::SetUp();
    CreateMusicWindow(1);
    ASSERT_TRUE(g_musicWindow);
  }
  void TearDown() override {
    DestroyMusicWindow();
    SoundDevice::TearDown();
  }

  // Writes music\<name> with `frames` stereo frames whose left sample is
  // base + frame % 1000 and whose right sample is the frame's thousands.
  std::string Track(const std::string& name, int frames, int base) {
    std::vector<std::int16_t> samples;
    for (int i = 0; i < frames; ++i) {
      samples.push_back(static_cast<std::int16_t>(base + i % 1000));
      samples.push_back(static_cast<std::int16_t>(i / 1000));
    }
    WriteAll(Data() + "music/" + name, WavBytes(samples, 2));
    return Exe("music\\" + name);
  }

  static void Play(const std::string& path, int repeat) {
    SendMessageA(g_musicWindow, WM_MUSIC_PLAY, static_cast<WPARAM>(repeat), reinterpret_cast<LPARAM>(path.c_str()));
  }

  // The one listed buffer (the music's), or null.
  static DSSound* MusicBuffer() {
    std::lock_guard<std::recursive_mutex> hold(SoundLock());
    return g_DirectSound->m_buffers.empty() ? nullptr : g_DirectSound->m_buffers.front();
  }

  static DSSound* WaitForBuffer() {
    for (int i = 0; i < 200 && !MusicBuffer(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    DSSound* b = MusicBuffer();
    for (int i = 0; i < 200 && b; ++i) {
      DWORD status = 0;
      b->Buffer()->GetStatus(&status);
      if (status & DSBSTATUS_PLAYING) break;
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return b;
  }

  // Pulls `frames` frames in steps the streaming thread keeps up with; the
  // left samples.
  static std::vector<int> PullStreamed(int frames) {
    std::vector<int> left;
    while (frames > 0) {
      const int n = std::min(frames, 32768);  // 128 KB of the 256 KB buffer
      const auto out = Pull(static_cast<std::size_t>(n));
      for (int i = 0; i < n; ++i) left.push_back(out[static_cast<std::size_t>(i) * 2]);
      frames -= n;
      EXPECT_TRUE(WaitMusicStreamPass(10000)) << "the thread refills what was played";
    }
    return left;
  }
};

TEST_F(MusicTest, NoSoundDeviceMeansNoStreamingWindow) {
  DestroyMusicWindow();
  DirectSound::Shutdown();
  CreateMusicWindow(1);
  EXPECT_EQ(g_musicWindow, nullptr);
  StopMusic();  // every request is ignored
  FadeMusic(100, 0);
  // The audio CD kind finds no drive: its window exists and plays nothing.
  CreateMusicWindow(2);
  ASSERT_TRUE(g_musicWindow);
  Play("1", 1);
  EXPECT_EQ(SendMessageA(g_musicWindow, WM_MUSIC_ELAPSED, 0, 0), 0);
  CreateMusicWindow(0);
  EXPECT_EQ(g_musicWindow, nullptr);
}

TEST_F(MusicTest, AShortTrackLoopsFromMemory) {
  Play(Track("bgm01a.wav", 3000, 0), 1);
  DSSound* b = WaitForBuffer();
  ASSERT_TRUE(b);
  EXPECT_EQ(b->m_bytes, 12000u);
  const auto out = Pull(7000);
  for (int i : {0, 999, 1000, 2999, 3000, 5999, 6000, 6999}) {
    EXPECT_EQ(out[static_cast<std::size_t>(i) * 2], (i % 3000) % 1000) << i;
    EXPECT_EQ(out[static_cast<std::size_t>(i) * 2 + 1], (i % 3000) / 1000) << i;
  }
  // Asking again for the track that plays (in other letters) changes nothing.
  const DWORD number = b->m_number;
  Play(Exe("MUSIC\\BGM01A.WAV"), 1);
  EXPECT_EQ(MusicBuffer()->m_number, number);
  StopMusic();
  EXPECT_EQ(MusicBuffer(), nullptr);
  EXPECT_EQ(SendMessageA(g_musicWindow, WM_MUSIC_ELAPSED, 0, 0), 0);
}

TEST_F(MusicTest, RepeatOnceOfAShortTrackPlaysItOnce) {
  Play(Track("bgm02a.wav", 2000, 100), 0);
  ASSERT_TRUE(WaitForBuffer());
  const auto out = Pull(3000);
  EXPECT_EQ(out[1999 * 2], 100 + 999);
  EXPECT_EQ(out[2000 * 2], 0);
  EXPECT_EQ(out[2999 * 2], 0);
}

TEST_F(MusicTest, ALongTrackStreamsAndLoopsToItsStart) {
  // 100,000 frames: longer than the 256 KB buffer.
  Play(Track("bgm03a.wav", 100000, 0), 1);
  ASSERT_TRUE(WaitForBuffer());
  const auto left = PullStreamed(150000);
  int wrong = 0;
  for (int i = 0; i < 150000; ++i) wrong += left[static_cast<std::size_t>(i)] != (i % 100000) % 1000;
  EXPECT_EQ(wrong, 0);
}

TEST_F(MusicTest, RepeatOnceOfALongTrackEndsInSilence) {
  Play(Track("bgm04a.wav", 70000, 1), 0);
  ASSERT_TRUE(WaitForBuffer());
  const auto left = PullStreamed(120000);
  EXPECT_EQ(left[69999], 1 + 999);
  int loud = 0;
  for (int i = 70000; i < 120000; ++i) loud += left[static_cast<std::size_t>(i)] != 0;
  EXPECT_EQ(loud, 0);
}

TEST_F(MusicTest, RepeatTwoContinuesWithTheCompanionAndLoopsIt) {
  Track("bgm05b.wav", 70000, 2000);
  Play(Track("bgm05a.wav", 70000, 0), 2);
  ASSERT_TRUE(WaitForBuffer());
  const auto left = PullStreamed(200000);
  int wrong = 0;
  for (int i = 0; i < 200000; ++i) {
    const int expected = i < 70000 ? i % 1000 : 2000 + ((i - 70000) % 70000) % 1000;
    wrong += left[static_cast<std::size_t>(i)] != expected;
  }
  EXPECT_EQ(wrong, 0);
  // The companion is now the track that plays: asking for the first file starts it again.
  const DWORD number = MusicBuffer()->m_number;
  Play(Exe("music\\bgm05a.wav"), 2);
  ASSERT_TRUE(WaitForBuffer());
  EXPECT_NE(MusicBuffer()->m_number, number);
}

TEST_F(MusicTest, LevelsAndTheLimit) {
  Play(Track("bgm06a.wav", 1000, 0), 1);
  DSSound* b = WaitForBuffer();
  ASSERT_TRUE(b);
  SendMessageA(g_musicWindow, WM_MUSIC_LEVEL, 5000, 0);
  EXPECT_EQ(b->m_volume, ostrel::sound::scale_to_attenuation(0.5));
  SetMusicLevelLimit(1000);
  SendMessageA(g_musicWindow, WM_MUSIC_LEVEL, 5000, 0);
  EXPECT_EQ(b->m_volume, ostrel::sound::scale_to_attenuation(0.1));
  EXPECT_EQ(GetMusicLevel(), 5000);
  SetMusicLevelLimit(10000);
  SendMessageA(g_musicWindow, WM_MUSIC_LEVEL, static_cast<WPARAM>(GetMusicLevel()), 0);
  EXPECT_EQ(b->m_volume, ostrel::sound::scale_to_attenuation(0.5));
}

TEST_F(MusicTest, FadesStepEveryFiftyMilliseconds) {
  FadeMusic(500, 0);  // ten ticks of -1000
  for (int i = 0; i < 5; ++i) Advance(50);
  EXPECT_EQ(GetMusicLevel(), 5000);
  for (int i = 0; i < 5; ++i) Advance(50);
  EXPECT_EQ(GetMusicLevel(), 0);
  Advance(50);
  EXPECT_EQ(GetMusicLevel(), 0);  // the timer is gone

  FadeMusic(30, 8000);  // under 50 ms: one tick
  Advance(50);
  EXPECT_EQ(GetMusicLevel(), 8000);
  FadeMusic(1000, 8000);  // to the current level: applied and done at the first tick
  Advance(50);
  EXPECT_EQ(GetMusicLevel(), 8000);

  // A stop in the middle of a fade leaves the music at the fade's target.
  FadeMusic(1000, 2000);
  Advance(50);
  EXPECT_EQ(GetMusicLevel(), 7700);
  StopMusic();
  EXPECT_EQ(GetMusicLevel(), 2000);
  Advance(500);
  EXPECT_EQ(GetMusicLevel(), 2000);
}

TEST_F(MusicTest, ADeviceRestartTakesTheBufferAwaySafely) {
  Play(Track("bgm08a.wav", 100000, 0), 1);
  ASSERT_TRUE(WaitForBuffer());
  ASSERT_EQ(DirectSound::Initialize(), S_OK);  // every buffer goes, the music's too
  SendMessageA(g_musicWindow, WM_MUSIC_LEVEL, 3000, 0);
  PauseMusic(true);
  PauseMusic(false);
  EXPECT_TRUE(WaitMusicStreamPass(10000)) << "the thread notices its buffer is gone";
  Pull(1000);
  StopMusic();
  EXPECT_TRUE(g_DirectSound->m_buffers.empty());
}

TEST_F(MusicTest, PauseAndResume) {
  Play(Track("bgm07a.wav", 1000, 0), 1);
  DSSound* b = WaitForBuffer();
  ASSERT_TRUE(b);
  PauseMusic(true);
  DWORD status = 1;
  b->Buffer()->GetStatus(&status);
  EXPECT_EQ(status, 0u);
  EXPECT_EQ(SendMessageA(g_musicWindow, WM_MUSIC_ELAPSED, 0, 0), 0);
  PauseMusic(false);
  b->Buffer()->GetStatus(&status);
  EXPECT_EQ(status, DSBSTATUS_PLAYING | DSBSTATUS_LOOPING);
}

}  // namespace
}  // namespace sound_test
