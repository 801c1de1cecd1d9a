// A volume, the text speed and a battle option changed in the preferences
// dialog hold after a restart: the dialog is driven headless, then the
// settings are read again from the settings store as start-up reads them.
#include <gtest/gtest.h>

#include "app/preference_hooks.h"
#include "app/settings.h"
#include "base/main_window.h"
#include "battle/options.h"
#include "host/ui/answerer.h"
#include "host/ui/ui.h"
#include "host/ui/ui_backend.h"
#include "settings/pages/pages.h"
#include "tests/host/win/win_fixture.h"
#include "tests/support/temp_roots.h"

namespace {

namespace s = ostrel::settings;
namespace options = ostrel::battle::options;

class PreferencesRestart : public win_test::WinTest {
 protected:
  void SetUp() override {
    WinTest::SetUp();
    host::ui::answerer().clear();
    options::reset_defaults();
  }
  void TearDown() override {
    host::ui::answerer().clear();
    s::UseVolumeValues(nullptr);
    Script::UseMessageValues(nullptr);
    s::UsePageValues(nullptr);
    options::reset_defaults();
    WinTest::TearDown();
  }
  // Start-up's reading of the settings into a fresh record.
  void Start(main_settings_t& settings) {
    settings = main_settings_t{};
    options::reset_defaults();
    ReadMainSettings(settings);
    ostrel::battle::read_options();
    s::UseVolumeValues(&settings);
    Script::UseMessageValues(&settings);
    s::UsePageValues(&settings);
    InstallPreferenceHooks();
    // No device here: the dialog mode stays the shell's own business.
    s::PreferencesHooks().EnableDialogBox = [](bool) {};
  }
  test_support::temp_roots_t roots;
};

HWND page_of(HWND dialog) { return host::ui::pages_of(dialog).front()->hwnd; }

void select_tab(HWND dialog, int index) {
  host::ui::select_tab(*host::ui::find_control(GetDlgItem(dialog, s::kPreferencesTab)), index);
}

TEST_F(PreferencesRestart, AVolumeTheTextSpeedAndABattleOptionHold) {
  main_settings_t first;
  Start(first);
  host::ui::answerer().push_dialog_step([](HWND dialog) {
    HWND master = GetDlgItem(page_of(dialog), 1232);
    host::ui::drag_thumb(master, 40);
    host::ui::release_thumb(master);
    select_tab(dialog, 1);
    host::ui::drag_thumb(GetDlgItem(page_of(dialog), 1253), 11);
    select_tab(dialog, 3);
    HWND options_page = page_of(dialog);
    host::ui::press_control(*host::ui::find_control(GetDlgItem(options_page, 1336)));
    host::ui::choose_item(GetDlgItem(options_page, 1359), 3);
    return true;
  });
  s::ShowPreferencesDialog(s::kCommandVolume);
  ASSERT_EQ(host::ui::answerer().asked().size(), 1u);
  EXPECT_EQ(host::ui::answerer().asked()[0].dialog_id, s::kPreferencesDialog);

  main_settings_t second;
  Start(second);
  EXPECT_EQ(second.MasterVolume, 40);
  EXPECT_EQ(second.TextSpeed, 11);
  EXPECT_EQ(options::skip_enable, 1u);
  EXPECT_EQ(options::sort_mode, 3u);
  // What was left alone stays unstored.
  EXPECT_EQ(second.SoundVolume, 95);
  EXPECT_FALSE(RegValueExists("main", "SoundVolume"));
  EXPECT_EQ(options::reopen, 1u);
}

}  // namespace
