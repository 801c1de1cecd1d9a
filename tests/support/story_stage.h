// A story on the stage the menus and the backlog need: the story harness
// with the list menus' tables, a main window, the sound device with the four
// interface sounds (told apart by their lengths, 0.1 s for "se001" to 0.4 s
// for "se004"), the null device and the recording fonts; every menu, the
// message windows and the devices go again after the test.
#pragma once

#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "core/sound/sound.h"
#include "host/fs/fs.h"
#include "platform/d3d/d3d_application.h"
#include "platform/sound/DirectSound.h"
#include "scenario/message/MessageWindow.h"
#include "tests/platform/d3d/d3d_fixture.h"
#include "tests/platform/sound/sound_fixture.h"
#include "tests/support/main_window.h"
#include "tests/support/recording_font.h"
#include "tests/support/story_harness.h"
#include "tests/support/ui_tables.h"
#include "ui/list_menu/list_menu.h"

namespace test_support {

class StoryStage : public StoryHarness {
 protected:
  explicit StoryStage(void (*open_api)(lua_State*)) : StoryHarness(open_api) {}
  void SetUp() override {
    StoryHarness::SetUp();
    fill_ui_tables();
    window_ = std::make_unique<main_window_t>();
    ASSERT_EQ(DirectSound::Initialize(), S_OK);
    ostrel::sound::volume_levels() = {};
    for (const int n : {1, 2, 3, 4})
      sound_test::WriteAll(host::fs::folder(host::fs::folder_t::data) + "sound/se00" + std::to_string(n) + ".wav",
                           sound_test::WavBytes(std::vector<std::int16_t>(static_cast<std::size_t>(4410 * n), 1000)));
    app_ = d3d_test::StartNullDevice();
    ASSERT_NE(app_, nullptr);
    fonts_ = install_recording_fonts();
  }
  void TearDown() override {
    StoryHarness::TearDown();
    while (!CMenu::List().empty()) delete CMenu::List().back();
    Script::ReleaseMessageWindows();
    if (g_D3DApplication) g_D3DApplication->Destroy();
    g_D3DApplication = nullptr;
    DirectSound::Shutdown();
    sound_test::Pull(1);
    ostrel::sound::clear_cache();
    ostrel::sound::volume_levels() = {};
    window_.reset();
  }

  // How many times the interface sound ("se001" to "se004") was started.
  static int Count(const std::string& se) {
    const double length = 0.1 * (se.back() - '0');
    int n = 0;
    std::lock_guard<std::recursive_mutex> hold(SoundLock());
    for (DSSound* s : g_DirectSound->m_buffers) {
      double seconds = 0;
      if (SUCCEEDED(s->GetLength(&seconds)) && seconds > length - 0.01 && seconds < length + 0.01) ++n;
    }
    return n;
  }

  std::unique_ptr<main_window_t> window_;
  D3DApplication* app_ = nullptr;
  std::shared_ptr<font_record_t> fonts_;
  d3d_test::PictureFiles pictures_;  // the data and write folders too
};

}  // namespace test_support
