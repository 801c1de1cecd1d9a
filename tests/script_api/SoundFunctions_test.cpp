// The music, sound and voice script functions, driven from Lua over a sound
// device on a headless message layer and a streaming music window.
#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "core/sound/sound.h"
#include "host/fs/fs.h"
#include "host/win/headless/headless_win.h"
#include "host/win/win.h"
#include "platform/sound/Music.h"
#include "platform/sound/attenuation.h"
#include "scenario/state/ScenarioState.h"
#include "scenario/backlog/Backlog.h"
#include "scenario/voice/BackVoice.h"
#include "scenario/voice/ListedSound.h"
#include "scenario/voice/Voice.h"
#include "tests/platform/sound/sound_fixture.h"
#include "tests/script_api/api_fixture.h"

namespace script_test {
namespace {

LRESULT SoundScriptMainProc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
  return DefWindowProcA(hwnd, message, wparam, lparam);
}

class SoundFunctions : public ApiHost {
 protected:
  void SetUp() override {
    ApiHost::SetUp();
    host::win::shutdown();
    ASSERT_TRUE(host::win::install_backend(host::win::create_headless_backend()));
    host::win::headless::set_manual_clock(true);
    WNDCLASSA wc{};
    wc.lpfnWndProc = &SoundScriptMainProc;
    wc.lpszClassName = "sound_script_test";
    RegisterClassA(&wc);
    g_MainWindow = CreateWindowExA(0, "sound_script_test", "main", WS_CAPTION, 0, 0, 64, 64, nullptr, nullptr,
                                   nullptr, nullptr);
    ASSERT_EQ(DirectSound::Initialize(), S_OK);
    CreateMusicWindow(1);
    ASSERT_TRUE(g_musicWindow);
    ostrel::sound::volume_levels() = {};
    ostrel::sound::volume_levels().music = 5000;
    ostrel::sound::volume_levels().se = 8000;
  }
  void TearDown() override {
    Eval("_stopsound()");
    DestroyMusicWindow();
    DirectSound::Shutdown();
    sound_test::Pull(1);
    g_MainWindow = nullptr;
    host::win::shutdown();
    ostrel::sound::volume_levels() = {};
    ApiHost::TearDown();
  }

  void Write(const std::string& relative, int frames) {
    sound_test::WriteAll(roots_.root(host::fs::folder_t::data) + relative,
                         sound_test::WavBytes(std::vector<std::int16_t>(static_cast<std::size_t>(frames), 1000)));
  }
  static std::vector<DSSound*> Listed() {
    std::lock_guard<std::recursive_mutex> hold(SoundLock());
    return {g_DirectSound->m_buffers.begin(), g_DirectSound->m_buffers.end()};
  }
  static void Advance(std::uint64_t ms) {
    host::win::headless::advance_ms(ms);
    MSG m;
    while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&m);
  }
  static DSSound* WaitForMusic() {
    for (int i = 0; i < 400 && Listed().empty(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    return Listed().empty() ? nullptr : Listed().front();
  }

  test_support::temp_roots_t roots_;
};

TEST_F(SoundFunctions, MusicPlaysByTrackNumberOnce) {
  Write("music/bgm03a.wav", 4410);
  EXPECT_EQ(Eval("_playmusic(3, 1, 80); return GetVar('MusicNo')"), "3");
  DSSound* music = WaitForMusic();
  ASSERT_TRUE(music);
  EXPECT_EQ(GetMusicLevel(), 4000);  // 80 % of the music level
  // The streaming thread sets the volume as it starts the track.
  const LONG expected = ostrel::sound::scale_to_attenuation(0.4);
  for (int i = 0; i < 400 && music->m_volume != expected; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  EXPECT_EQ(music->m_volume, expected);
  const DWORD number = music->m_number;
  Eval("_playmusic(3, 1, 50)");  // the track that plays: nothing happens
  EXPECT_EQ(Listed().front()->m_number, number);
  EXPECT_EQ(GetMusicLevel(), 4000);
  // A replay only records the request.
  Script::GetReplayRecord().replayActive = 1;
  EXPECT_EQ(Eval("_playmusic(4, 1, 100); return GetVar('MusicNo')"), "4");
  EXPECT_EQ(Script::GetReplayRecord().pendingMusic.number, 4);
  EXPECT_EQ(Script::GetReplayRecord().pendingMusic.volume, 100);
  EXPECT_EQ(Listed().front()->m_number, number);
  Script::GetReplayRecord().replayActive = 0;
  EXPECT_EQ(Eval("_playmusic(0, 1, 100); return GetVar('MusicNo')"), "0");
  EXPECT_TRUE(Listed().empty());
}

TEST_F(SoundFunctions, VolumeFadesTheMusic) {
  Eval("_volume(50, 0.5)");  // to 2500 in ten ticks
  for (int i = 0; i < 10; ++i) Advance(50);
  EXPECT_EQ(GetMusicLevel(), 2500);
  Eval("_stopmusic()");
  EXPECT_EQ(GetMusicLevel(), 2500);
  EXPECT_EQ(Eval("return GetVar('MusicNo')"), "0");
}

TEST_F(SoundFunctions, FadeTimesThatAreNoNumberOrNegativeCountAsNone) {
  Write("sound/se010.wav", 100);
  Eval("_playsound('se010', 'rain', 100, -1)");
  ASSERT_EQ(Listed().size(), 1u);
  const struct {
    const char* time;
    std::int32_t volume;
  } cases[] = {{"0/0", 50}, {"-(0/0)", 40}, {"-1e300", 30}, {"-1/0", 20}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.time);
    Eval("_volume(" + std::to_string(c.volume) + ", " + c.time + ")");
    Eval("_fadesound('rain', " + std::to_string(c.volume) + ", " + c.time + ")");
    // A sound's fade always takes its hundred steps, each at once.
    for (int i = 0; i < 100; ++i) Advance(10);
    EXPECT_EQ(GetMusicLevel(), c.volume * 50);
    EXPECT_EQ(Listed().front()->m_volume, c.volume * 8000 / 100 - 10000);
  }
  Eval("_stopsound('rain')");
}

TEST_F(SoundFunctions, NamedSoundsLoopUntilStoppedAndUnnamedOnesPlayOnce) {
  Write("sound/se010.wav", 100);
  Eval("_playsound('se010', '', 50, -1)");
  ASSERT_EQ(Listed().size(), 1u);
  EXPECT_EQ(Listed().front()->m_volume, 50 * 8000 / 100 - 10000);
  EXPECT_EQ(Listed().front()->m_category, 1u);
  sound_test::Pull(100);
  Advance(1000);
  EXPECT_TRUE(Listed().empty());  // played once and freed itself

  Eval("_playsound('se010', 'rain', 100, -1)");
  ASSERT_EQ(Listed().size(), 1u);
  EXPECT_STREQ(Listed().front()->GetName(), "rain");
  const DWORD first = Listed().front()->m_number;
  sound_test::Pull(300);
  Advance(3000);
  EXPECT_EQ(Listed().size(), 1u);  // loops
  // The same name again replaces it.
  Eval("_playsound('se010', 'rain', 100, -1)");
  ASSERT_EQ(Listed().size(), 1u);
  EXPECT_NE(Listed().front()->m_number, first);
  Eval("_fadesound('rain', 25, 1)");
  for (int i = 0; i < 100; ++i) Advance(10);
  EXPECT_EQ(Listed().front()->m_volume, 25 * 8000 / 100 - 10000);
  Eval("_stopsound('rain')");
  EXPECT_TRUE(Listed().empty());

  Eval("_playsound('se010', 'a', 100, 1); _playsound('se010', 'b', 100, 1)");
  EXPECT_EQ(Listed().size(), 2u);
  Eval("_stopsound('')");
  EXPECT_TRUE(Listed().empty());
  // A missing file and a silent level play nothing.
  Eval("_playsound('none', 'x', 100, 1)");
  ostrel::sound::volume_levels().se = 0;
  Eval("_playsound('se010', 'y', 100, 1)");
  EXPECT_TRUE(Listed().empty());
}

// The entries own their buffers, but a device restart frees every buffer:
// those entries are forgotten, never released a second time.
TEST_F(SoundFunctions, NamedSoundsFreedByADeviceRestartAreForgotten) {
  Write("sound/se010.wav", 100);
  Eval("_playsound('se010', 'rain', 100, 1); _playsound('se010', 'wind', 100, 1)");
  ASSERT_EQ(Listed().size(), 2u);
  DirectSound::Shutdown();
  ASSERT_EQ(DirectSound::Initialize(), S_OK);
  Eval("_stopsound('rain')");
  Eval("_playsound('se010', 'wind', 100, 1)");
  EXPECT_EQ(Listed().size(), 1u);
  Eval("_stopsound('')");
  EXPECT_TRUE(Listed().empty());
}

TEST_F(SoundFunctions, VoicesPlayAndWakeTheBackVoices) {
  Write("voice/Vl001.wav", 4410);
  EXPECT_EQ(Eval("return _getvoicevolume('hero') .. ',' .. _getvoicevolume('_sys')"), "100,100");
  Eval("_backvoice(3, false, false, 'Me01', 100)");
  Script::BackVoiceChannelMap()[3].checkTimer = 0.4;
  EXPECT_EQ(Eval("return _playvoice('Vl001', false)"), "true");
  EXPECT_EQ(Script::BackVoiceChannelMap()[3].checkTimer, Script::kBackVoiceWake);
  EXPECT_EQ(Eval("return _playvoice('missing', false)"), "false");
  // Both voices join the backlog entry being built, the missing one too.
  EXPECT_EQ(Script::CBacklog::GetInstance().Current().voices, (std::vector<std::string>{"Vl001", "missing"}));
  EXPECT_EQ(Eval("return _getvoicetime('Vl001')"), "0.1");
  sound_test::Pull(2205);
  EXPECT_EQ(Eval("return _getvoicetime('*') == _getvoicetime() and _getvoicetime() > 0"), "true");
  Script::BackVoiceChannelMap()[3].checkTimer = 0.4;
  Eval("_stopvoice()");
  EXPECT_TRUE(Listed().empty());
  EXPECT_EQ(Script::BackVoiceChannelMap()[3].checkTimer, Script::kBackVoiceWake);
  // Skipping plays no voice, unless forced; the skip stays on.
  Script::GetScenarioState().skipActive = 1;
  EXPECT_EQ(Eval("return _playvoice('Vl001', false)"), "true");
  EXPECT_TRUE(Listed().empty());
  EXPECT_EQ(Eval("return _playvoice('Vl001', true)"), "true");
  EXPECT_EQ(Listed().size(), 1u);
  EXPECT_EQ(Script::GetScenarioState().skipActive, 1);
  Eval("_stopvoice()");
  // While a replay rebuilds the backlog no voice is added; a replay plays none.
  Script::CBacklog::GetInstance().Current().voices.clear();
  Script::GetScenarioState().backlogOff = 1;
  Script::GetReplayRecord().replayActive = 1;
  EXPECT_EQ(Eval("return _playvoice('missing', false)"), "true");
  EXPECT_TRUE(Script::CBacklog::GetInstance().Current().voices.empty());
}

TEST_F(SoundFunctions, OncePlayedVoicesFadesAndBackVoiceChannels) {
  EXPECT_EQ(Eval("return tostring(_is_onceplayvoice('Kn01')) .. tostring(_is_onceplayvoice('Vl01'))"), "falsetrue");
  EXPECT_EQ(Eval("return tostring(_is_onceplayvoice('Zz01'))"), "true");
  Eval("_getvoicevolume('Kn01')");  // heard from now on
  EXPECT_EQ(Eval("return tostring(_is_onceplayvoice('kn02'))"), "true");

  Write("voice/Me01.wav", 44100);
  Eval("_playvoice('Me01', false); _fadevoice(50, 1)");
  ASSERT_EQ(Listed().size(), 1u);
  EXPECT_EQ(Listed().front()->m_relativeLevel, 50u);
  for (int i = 0; i < 100; ++i) Advance(10);
  EXPECT_EQ(Listed().front()->m_volume, 50 * 10000 / 100 - 10000);
  Eval("_stopvoice()");

  // Pairs may be left out and a nil voice skips its pair; channel 0 is ignored.
  Eval("_backvoice(2, false, false, 'Me01', 80, nil, 5, 'La02', 60)");
  Eval("_backvoice(5, true, true, 'Vl01', 100)");
  Eval("_backvoice(0, false, false, 'Me01', 80)");
  auto& channels = Script::BackVoiceChannelMap();
  ASSERT_EQ(channels.size(), 2u);
  ASSERT_EQ(channels[2].voices.size(), 2u);
  EXPECT_EQ(channels[2].voices[1].file, "La02");
  EXPECT_EQ(channels[2].voices[1].volume, 60);
  EXPECT_TRUE(channels[2].active);
  Eval("_stopbackvoice(2)");
  EXPECT_FALSE(channels[2].active);
  EXPECT_TRUE(channels[2].voices.empty());
  EXPECT_TRUE(channels[5].active);
  Eval("_stopbackvoice(7)");  // no such channel
  EXPECT_EQ(channels.size(), 2u);
  Eval("_stopbackvoice(0)");
  EXPECT_FALSE(channels[5].active);
  EXPECT_NE(Eval("_backvoice(1, false)").find("error in function '_backvoice'."), std::string::npos);
}

// A sound channel named like a playing voice destroys the voice's buffer;
// the voice list then forgets it rather than reading or releasing it again.
TEST_F(SoundFunctions, StoppingASoundNamedLikeAVoiceLeavesTheVoicesSafe) {
  Write("voice/Vl001.wav", 44100);
  Eval("_playvoice('Vl001', false)");
  ASSERT_EQ(Listed().size(), 1u);
  Eval("_stopsound('Vl001')");
  EXPECT_TRUE(Listed().empty());
  EXPECT_EQ(Eval("return _getvoicetime()"), "0");
  Eval("_fadevoice(10, 1); _stopvoice()");
  EXPECT_TRUE(Script::PlayingVoices().empty());
}

TEST_F(SoundFunctions, ArgumentsAreChecked) {
  EXPECT_NE(Eval("_playmusic('x', 1, 1)").find("error in function '_playmusic'."), std::string::npos);
  EXPECT_NE(Eval("_fadesound('a', 1)").find("error in function '_fadesound'."), std::string::npos);
  EXPECT_NE(Eval("_stopmusic(1)").find("'[no object]' expected"), std::string::npos);
}

}  // namespace
}  // namespace script_test
