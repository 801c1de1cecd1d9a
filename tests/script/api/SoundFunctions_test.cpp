// The music, sound and voice script functions, driven from Lua over a sound
// device on a headless message layer and a streaming music window.
#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "core/sound/sound.h"
#include "core/sound/sound_services.h"
#include "host/fs/fs.h"
#include "host/win/headless/headless_win.h"
#include "host/win/win.h"
#include "platform/sound/Music.h"
#include "platform/sound/attenuation.h"
#include "tests/platform/sound/sound_fixture.h"
#include "tests/script/api/api_fixture.h"
#include "tests/support/service_doubles.h"

namespace script_test {
namespace {

LRESULT SoundScriptMainProc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
  return DefWindowProcA(hwnd, message, wparam, lparam);
}

class SoundFunctions : public ApiHost {
 protected:
  // The order matters: the headless layer replaces the current backend before the first window is
  // made, and the main window exists before the sound device and the music window are set up. The
  // levels come last and fix the numbers the tests expect, 5000 for music and 8000 for sounds.
  void SetUp() override {
    ApiHost::SetUp();
    host::win::shutdown();
    ASSERT_TRUE(host::win::install_backend(host::win::create_headless_backend()));
    // From here on time moves only through Advance, so fades run in exact steps.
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
  // Undone in reverse: sounds are stopped while the script and the device still exist, and the
  // window handle is cleared before the layer that owns it goes.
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
  // The streaming thread changes the list too, so it is copied under the lock. The pointers are
  // not owned and go stale once a sound is stopped or frees itself.
  static std::vector<DSSound*> Listed() {
    std::lock_guard<std::recursive_mutex> hold(SoundLock());
    return {g_DirectSound->m_buffers.begin(), g_DirectSound->m_buffers.end()};
  }
  // Moving the clock only makes timers due; their work is done when the messages are dispatched.
  // One large step is therefore not the same as many small ones for a fade that counts its ticks.
  static void Advance(std::uint64_t ms) {
    host::win::headless::advance_ms(ms);
    MSG m;
    while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&m);
  }
  // The music is opened on a real thread which the manual clock does not drive, so this waits in
  // real time, at most 400 times 5 ms, and gives null after that.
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
  // The expected value belongs to 4000 of 10000, a scale of 0.4.
  for (int i = 0; i < 400 && music->m_volume != expected; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  EXPECT_EQ(music->m_volume, expected);
  const DWORD number = music->m_number;
  Eval("_playmusic(3, 1, 50)");  // the track that plays: nothing happens
  // An unchanged number means that the same buffer plays on. The level stays at 4000 too, although
  // the call asked for 50 %.
  EXPECT_EQ(Listed().front()->m_number, number);
  EXPECT_EQ(GetMusicLevel(), 4000);
  // A replay only records the request.
  auto scenario = ostrel::test::scenario_engine_double_t::install();
  scenario->replaying = true;
  EXPECT_EQ(Eval("_playmusic(4, 1, 100); return GetVar('MusicNo')"), "4");
  EXPECT_EQ(scenario->journal(), std::vector<std::string>{"SetReplayMusic(4, 1, 100)"});
  // The script variable has moved on to 4 while track 3 is still the one that sounds.
  EXPECT_EQ(Listed().front()->m_number, number);
  scenario->replaying = false;
  EXPECT_EQ(Eval("_playmusic(0, 1, 100); return GetVar('MusicNo')"), "0");
  // Checked without waiting: track 0 must have removed the music by the time the call returns.
  EXPECT_TRUE(Listed().empty());
}

TEST_F(SoundFunctions, VolumeFadesTheMusic) {
  Eval("_volume(50, 0.5)");  // to 2500 in ten ticks
  // Ten separate steps of 50 ms, one for each tick of the half second.
  for (int i = 0; i < 10; ++i) Advance(50);
  EXPECT_EQ(GetMusicLevel(), 2500);
  Eval("_stopmusic()");
  // Stopping resets the track number but not the faded level.
  EXPECT_EQ(GetMusicLevel(), 2500);
  EXPECT_EQ(Eval("return GetVar('MusicNo')"), "0");
}

TEST_F(SoundFunctions, FadeTimesThatAreNoNumberOrNegativeCountAsNone) {
  Write("sound/se010.wav", 100);
  Eval("_playsound('se010', 'rain', 100, -1)");
  ASSERT_EQ(Listed().size(), 1u);
  // Both signs of NaN, a number far below the 32-bit range and minus infinity, none of which
  // converts to an integer in a defined way. Each row has its own volume, so a value left by the
  // row before cannot pass.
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
    // Attenuation in hundredths of a decibel, with -10000 as silence: at 50 this is 4000 - 10000 =
    // -6000.
    EXPECT_EQ(Listed().front()->m_volume, c.volume * 8000 / 100 - 10000);
  }
  Eval("_stopsound('rain')");
}

TEST_F(SoundFunctions, NamedSoundsLoopUntilStoppedAndUnnamedOnesPlayOnce) {
  Write("sound/se010.wav", 100);
  // The empty name decides that the sound plays once; the same call with a name loops below.
  Eval("_playsound('se010', '', 50, -1)");
  ASSERT_EQ(Listed().size(), 1u);
  EXPECT_EQ(Listed().front()->m_volume, 50 * 8000 / 100 - 10000);
  EXPECT_EQ(Listed().front()->m_category, 1u);
  sound_test::Pull(100);
  // The pull has used up all 100 frames of the file; the sound is freed only when a timer message
  // finds it finished.
  Advance(1000);
  EXPECT_TRUE(Listed().empty());  // played once and freed itself

  Eval("_playsound('se010', 'rain', 100, -1)");
  ASSERT_EQ(Listed().size(), 1u);
  EXPECT_STREQ(Listed().front()->GetName(), "rain");
  const DWORD first = Listed().front()->m_number;
  // Three times the length of the file, so a sound that did not loop would be gone.
  sound_test::Pull(300);
  Advance(3000);
  EXPECT_EQ(Listed().size(), 1u);  // loops
  // The same name again replaces it.
  Eval("_playsound('se010', 'rain', 100, -1)");
  ASSERT_EQ(Listed().size(), 1u);
  EXPECT_NE(Listed().front()->m_number, first);
  Eval("_fadesound('rain', 25, 1)");
  // A fade of one second is made of a hundred steps of 10 ms.
  for (int i = 0; i < 100; ++i) Advance(10);
  EXPECT_EQ(Listed().front()->m_volume, 25 * 8000 / 100 - 10000);
  Eval("_stopsound('rain')");
  EXPECT_TRUE(Listed().empty());

  Eval("_playsound('se010', 'a', 100, 1); _playsound('se010', 'b', 100, 1)");
  EXPECT_EQ(Listed().size(), 2u);
  // The empty name stops all sounds, whatever they are called.
  Eval("_stopsound('')");
  EXPECT_TRUE(Listed().empty());
  // A missing file and a silent level play nothing.
  Eval("_playsound('none', 'x', 100, 1)");
  ostrel::sound::volume_levels().se = 0;
  Eval("_playsound('se010', 'y', 100, 1)");
  EXPECT_TRUE(Listed().empty());
}

TEST_F(SoundFunctions, VoicesGoThroughTheScenario) {
  // A speaker with nothing configured speaks at full volume.
  EXPECT_EQ(Eval("return _getvoicevolume('hero')"), "100");
  auto scenario = ostrel::test::scenario_engine_double_t::install();
  scenario->played["ok"] = true;
  scenario->voice_time = 2.5;
  scenario->current_voice_time = 1.25;
  struct speakers_t : ostrel::sound::speaker_volumes_t {
    // The double gives 100 only to names with a leading underscore, so the 40 for 'hero' shows
    // that the installed object is asked and not the default used.
    int GetVoiceVolume(const char* name) override { return name[0] == '_' ? 100 : 40; }
  };
  ostrel::sound::speaker_volumes_slot().install(std::make_shared<speakers_t>());
  EXPECT_EQ(Eval("return _playvoice('ok', false)"), "true");
  EXPECT_EQ(Eval("return _playvoice('missing', false)"), "false");
  Eval("_stopvoice()");
  // The back voices restart with the smallest negative timer.
  const std::string restart = "SetBackVoiceTimers(" + std::to_string(-2.2250738585072014e-308) + ")";
  // A voice is entered in the backlog and the back voices restart before it is played, even if
  // playing then fails; on a stop the restart comes second. In the text the timer is just
  // -0.000000, so it is the sign that tells it from zero.
  const std::vector<std::string> expected = {"RecordBacklogVoice(ok)",      restart, "PlayVoice(ok, 0)",
                                             "RecordBacklogVoice(missing)", restart, "PlayVoice(missing, 0)",
                                             "StopVoice()",                 restart};
  EXPECT_EQ(scenario->journal(), expected);
  // A name gives the length of that voice, while '*' and no argument both mean the current one.
  EXPECT_EQ(Eval("return _getvoicetime('v01') .. ',' .. _getvoicetime('*') .. ',' .. _getvoicetime()"),
            "2.5,1.25,1.25");
  EXPECT_EQ(Eval("return _getvoicevolume('hero') .. ',' .. _getvoicevolume('_sys')"), "40,100");
  scenario->replaying = true;
  scenario->journal().clear();
  // In a replay the backlog entry is all that happens, and the answer is true even for a voice
  // that could not be played.
  EXPECT_EQ(Eval("return _playvoice('missing', false)"), "true");
  EXPECT_EQ(scenario->journal(), std::vector<std::string>{"RecordBacklogVoice(missing)"});
}

TEST_F(SoundFunctions, ArgumentsAreChecked) {
  // The three calls have a wrong type, too few arguments and one too many; in the last, '[no
  // object]' is what the end of the list is called.
  EXPECT_NE(Eval("_playmusic('x', 1, 1)").find("error in function '_playmusic'."), std::string::npos);
  EXPECT_NE(Eval("_fadesound('a', 1)").find("error in function '_fadesound'."), std::string::npos);
  EXPECT_NE(Eval("_stopmusic(1)").find("'[no object]' expected"), std::string::npos);
}

}  // namespace
}  // namespace script_test
