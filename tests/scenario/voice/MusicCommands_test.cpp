// Music by number against a music window that journals its messages, the
// fade on the real streaming window, and the looping sound channels.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "platform/sound/Music.h"
#include "scenario/state/ScenarioState.h"
#include "scenario/Script.h"
#include "scenario/state/ScriptVariables.h"
#include "scenario/voice/MusicCommands.h"
#include "scenario/voice/Voice.h"
#include "tests/scenario/voice/voice_fixture.h"

namespace voice_test {
namespace {

std::vector<std::string>* g_messages = nullptr;
HWND g_watch = nullptr;

// The music window's double (and the watch dialog's): one line per message.
LRESULT MusicDoubleProc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
  if (g_messages && hwnd == g_watch && message == WM_USER) {
    g_messages->push_back("watch");
  } else if (g_messages && message >= WM_MUSIC_PLAY && message <= WM_MUSIC_ELAPSED) {
    std::string line = std::to_string(message) + "(" + std::to_string(static_cast<long long>(wparam));
    if (message == WM_MUSIC_PLAY) line += ", " + std::string(reinterpret_cast<const char*>(lparam));
    g_messages->push_back(line + ")");
  }
  return DefWindowProcA(hwnd, message, wparam, lparam);
}

class MusicCommands : public VoiceDevice {
 protected:
  void SetUp() override {
    VoiceDevice::SetUp();
    ostrel::sound::volume_levels().music = 5000;
    // A streamed-files window is made and taken down again, so the music
    // kind reads "files" while the double takes the window's place.
    CreateMusicWindow(1);
    DestroyMusicWindow();
    WNDCLASSA wc{};
    wc.lpfnWndProc = &MusicDoubleProc;
    wc.lpszClassName = "music_double";
    RegisterClassA(&wc);
    g_musicWindow = CreateWindowExA(0, "music_double", "", 0, 0, 0, 0, 0, nullptr, nullptr, nullptr, nullptr);
    watch_ = CreateWindowExA(0, "music_double", "watch", 0, 0, 0, 0, 0, nullptr, nullptr, nullptr, nullptr);
    Script::GetScenarioState().variableWatchDialog = watch_;
    g_watch = watch_;
    g_messages = &messages_;
  }
  void TearDown() override {
    g_messages = nullptr;
    g_watch = nullptr;
    DestroyWindow(g_musicWindow);
    DestroyWindow(watch_);
    g_musicWindow = nullptr;
    Script::StopAllSoundChannels();
    Script::Shutdown();
    VoiceDevice::TearDown();
  }
  std::vector<std::string> Take() { return std::exchange(messages_, {}); }
  // What follows the stop that begins every request.
  std::vector<std::string> AfterStop() {
    std::vector<std::string> all = Take();
    const auto stop = std::find(all.begin(), all.end(), "1025(0)");
    if (stop == all.end()) return all;
    // The stop puts back the level a fade was heading for.
    return {stop + 2, all.end()};
  }

  HWND watch_ = nullptr;
  std::vector<std::string> messages_;
};

TEST_F(MusicCommands, PlayOpensPausedThenSetsTheLevelAndStarts) {
  Script::PlayScenarioMusic(3, 1, 80);
  EXPECT_EQ(Script::GetVar("MusicNo"), 3);
  // After the stop: pause, play, level, resume, then the watch dialog's refresh.
  EXPECT_EQ(AfterStop(),
            (std::vector<std::string>{"1026(1)", "1024(1, " + Exe("music\\bgm03a.wav") + ")", "1027(4000)", "1026(0)",
                                      "watch"}));
  // The same number goes on; a load's force restarts it once.
  Script::PlayScenarioMusic(3, 1, 80);
  EXPECT_TRUE(Take().empty());
  Script::GetScenarioMusicState().forceRestart = true;
  Script::PlayScenarioMusic(3, 0, 100);
  EXPECT_EQ(AfterStop().size(), 5u);
  Script::PlayScenarioMusic(3, 0, 100);
  EXPECT_TRUE(Take().empty());
  Script::StopScenarioMusic();
  EXPECT_EQ(Script::GetVar("MusicNo"), 0);
  EXPECT_EQ(AfterStop(), std::vector<std::string>{"watch"});
  // A long number still makes a whole path.
  Script::PlayScenarioMusic(123456789, 1, 100);
  EXPECT_EQ(Script::GetScenarioMusicState().musicPath, Exe("music\\bgm123456789a.wav"));
}

TEST_F(MusicCommands, AReplayOnlyRecordsTheMusic) {
  Script::GetReplayRecord().replayActive = 1;
  Script::GetScenarioMusicState().forceRestart = true;
  Script::PlayScenarioMusic(5, 2, 70);
  Script::FadeScenarioMusic(40, 1.0);
  const Script::PendingMusic& pending = Script::GetReplayRecord().pendingMusic;
  EXPECT_EQ(pending.number, 5);
  EXPECT_EQ(pending.mode, 2u);
  EXPECT_EQ(pending.volume, 40);
  EXPECT_EQ(Script::GetVar("MusicNo"), 5);
  // The force waits for the music after the replay.
  EXPECT_TRUE(Script::GetScenarioMusicState().forceRestart);
  Script::StopScenarioMusic();
  EXPECT_EQ(pending.number, 0);
  EXPECT_EQ(Script::GetVar("MusicNo"), 0);
  EXPECT_TRUE(Take().empty());
}

TEST_F(MusicCommands, SkippingFadesAtOnce) {
  // The real streaming window runs the fade timer.
  DestroyWindow(std::exchange(g_musicWindow, nullptr));
  CreateMusicWindow(1);
  ASSERT_TRUE(g_musicWindow);
  Script::FadeScenarioMusic(50, 1.0);
  Advance(50);
  EXPECT_GT(GetMusicLevel(), 2500);
  Script::GetScenarioState().skipActive = 1;
  Script::FadeScenarioMusic(20, 1.0);
  Advance(50);
  EXPECT_EQ(GetMusicLevel(), 1000);
  DestroyMusicWindow();
  g_musicWindow = CreateWindowExA(0, "music_double", "", 0, 0, 0, 0, 0, nullptr, nullptr, nullptr, nullptr);
}

TEST_F(MusicCommands, SoundChannelsLoopAndAreReplacedByName) {
  Write("sound/rain.wav", 441);
  Script::PlaySoundChannel("rain", "rain", 100, -1);
  ASSERT_EQ(Script::SoundChannelList().size(), 1u);
  DSSound* first = Named("rain");
  ASSERT_TRUE(first);
  const DWORD number = first->m_number;
  sound_test::Pull(4410);
  EXPECT_TRUE(Playing(first));  // loops
  Script::PlaySoundChannel("rain", "rain", 50, 1);
  ASSERT_EQ(Script::SoundChannelList().size(), 1u);
  EXPECT_NE(Named("rain")->m_number, number);
  EXPECT_EQ(Named("rain")->m_volume, 50 * 10000 / 100 - 10000);
  // Without a channel a loop is listed too; only the empty text stops it.
  Script::PlaySoundChannel("rain", "", 100, 1);
  EXPECT_EQ(Script::SoundChannelList().size(), 2u);
  Script::StopSoundChannel("rain");
  ASSERT_EQ(Script::SoundChannelList().size(), 1u);
  EXPECT_EQ(Script::SoundChannelList()[0].channel, "");
  // With the sound-effect level 0 nothing happens at all, not even the stop.
  Script::PlaySoundChannel("rain", "wind", 100, 1);
  ostrel::sound::volume_levels().se = 0;
  Script::PlaySoundChannel("rain", "wind", 100, 1);
  EXPECT_EQ(Script::SoundChannelList().size(), 2u);
  EXPECT_TRUE(Playing(Named("wind")));
  ostrel::sound::volume_levels().se = 10000;
  // A one-shot sound during a replay is skipped; a loop goes on.
  Script::GetReplayRecord().replayActive = 1;
  Script::PlaySoundChannel("rain", "", 100, 0);
  Script::PlaySoundChannel("rain", "drip", 100, 1);
  EXPECT_EQ(Listed().size(), 3u);
  Script::StopSoundChannel(nullptr);
  EXPECT_TRUE(Script::SoundChannelList().empty());
  EXPECT_TRUE(Listed().empty());
}

}  // namespace
}  // namespace voice_test
