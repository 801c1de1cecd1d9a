// The volume levels from the settings, and the controllers of the volume
// page on a test template: the number field, the slider with its sample and
// the mute boxes.
#include "settings/volume.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>

#include "core/sound/sound.h"
#include "core/sound/sound_services.h"
#include "host/ui/ui.h"
#include "host/ui/ui_backend.h"
#include "platform/sound/DirectSound.h"
#include "tests/platform/sound/sound_fixture.h"

namespace {

using ostrel::settings::volume_t;
using notify_t = volume_t::notify_t;

// The settings code works on this fixture's own values through the pointer given to
// UseVolumeValues. The pointer is taken back in TearDown before the values go away, and the shared
// levels are cleared at both ends so that no test sees those of another.
class VolumeLevels : public ::testing::Test {
 protected:
  void SetUp() override {
    ostrel::settings::UseVolumeValues(&values);
    ostrel::sound::volume_levels() = {};
  }
  void TearDown() override {
    ostrel::settings::UseVolumeValues(nullptr);
    ostrel::sound::volume_levels() = {};
  }
  ostrel::settings::volume_values_t values;
};

// The table agrees with 10000 + 3320 * log10(gain), with the offset cut towards zero and the
// result held between 0 and 10000. A gain of 0.5 gives an offset of -999.4, cut to -999, so 9001;
// 0.001 gives -9960, so 40; 0.0009 falls below -10000 and ends at 0.
TEST(GainToVolumeLevel, FollowsTheLogarithmAndItsEnds) {
  // Comparisons with NaN are false, so range checks alone may let it through. Both signs are
  // listed and must come out as silence.
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const struct {
    double gain;
    int level;
  } cases[] = {{0.95, 9927}, {0.5, 9001}, {0.1, 6680}, {0.001, 40}, {0.0009, 0}, {0.0, 0},
               {-1.0, 0},    {1.0, 10000}, {2.0, 10000}, {nan, 0},  {-nan, 0}};
  for (const auto& c : cases) EXPECT_EQ(ostrel::settings::GainToVolumeLevel(c.gain), c.level) << c.gain;
}

TEST_F(VolumeLevels, CategoriesFollowPercentMasterAndMutes) {
  EXPECT_EQ(ostrel::settings::GetSoundVolumeLevel(100), 9927);  // buffer volume -73
  // Music does not follow the logarithm: its default of 35 percent gives 35 * 100 = 3500, where
  // the curve used for the other categories would give 8487.
  EXPECT_EQ(ostrel::settings::GetMusicVolumeLevel(100), 3500);
  EXPECT_EQ(ostrel::settings::GetVoiceVolumeLevel(100), 10000);
  // The argument is a percentage applied on top of the stored volume: 50 of the default 100 is a
  // gain of 0.5, hence 9001.
  EXPECT_EQ(ostrel::settings::GetBackVolumeLevel(50), 9001);
  EXPECT_EQ(ostrel::settings::GetSoundVolumeLevel(std::nan("")), 0);
  EXPECT_EQ(ostrel::settings::GetMusicVolumeLevel(std::numeric_limits<double>::infinity()), 0);
  // Stored values out of range count as their nearest end.
  values.SoundVolume = 150;
  values.MusicVolume = -20;
  EXPECT_EQ(ostrel::settings::GetSoundVolumeLevel(100), 10000);
  EXPECT_EQ(ostrel::settings::GetMusicVolumeLevel(100), 0);
  values = {};
  values.VoiceMute = 1;
  EXPECT_EQ(ostrel::settings::GetVoiceVolumeLevel(100), 0);
  EXPECT_EQ(ostrel::settings::GetSoundVolumeLevel(100), 9927);
  // Sound still had its full level on the line before, so its zero below comes from the master
  // mute.
  values.MasterMute = 1;
  for (auto get : {&ostrel::settings::GetMusicVolumeLevel, &ostrel::settings::GetSoundVolumeLevel,
                   &ostrel::settings::GetVoiceVolumeLevel, &ostrel::settings::GetBackVolumeLevel})
    EXPECT_EQ(get(100), 0);
}

TEST_F(VolumeLevels, StartUpComputesTheLevelsAndInstallsTheScopeHooks) {
  ostrel::settings::UpdateVolumeLevels();
  // This is a reference to the shared levels, so the later checks see what the scope changes
  // without fetching them again.
  const auto& levels = ostrel::sound::volume_levels();
  EXPECT_EQ(levels.se, 9927);
  EXPECT_EQ(levels.music, 3500);
  EXPECT_EQ(levels.voice, 10000);
  EXPECT_EQ(levels.back, 10000);
  ostrel::settings::InstallVolumeLevelHooks();
  {
    // The scope's factor multiplies the stored volumes: sound becomes 0.95 * 0.5 = 0.475 and voice
    // 1.0 * 0.5. When the scope ends, the level is back at 9927.
    ostrel::sound::volume_scope_t half(0.5f);
    EXPECT_EQ(levels.se, ostrel::settings::GainToVolumeLevel(0.475));
    EXPECT_EQ(levels.voice, 9001);
  }
  EXPECT_EQ(levels.se, 9927);
}

TEST_F(VolumeLevels, NotifyCallbacksResetQueryAndRecompute) {
  // Pointers to members let one loop drive the four callbacks, each with its own volume, mute,
  // level and default.
  struct row_t {
    long (*notify)(notify_t);
    std::int32_t ostrel::settings::volume_values_t::*volume;
    std::int32_t ostrel::settings::volume_values_t::*mute;
    int ostrel::sound::volume_levels_t::*level;
    std::int32_t default_volume;
  };
  const row_t rows[] = {
      {&ostrel::settings::MusicVolumeNotify, &ostrel::settings::volume_values_t::MusicVolume,
       &ostrel::settings::volume_values_t::MusicMute, &ostrel::sound::volume_levels_t::music, 35},
      {&ostrel::settings::SoundVolumeNotify, &ostrel::settings::volume_values_t::SoundVolume,
       &ostrel::settings::volume_values_t::SoundMute, &ostrel::sound::volume_levels_t::se, 95},
      {&ostrel::settings::VoiceVolumeNotify, &ostrel::settings::volume_values_t::VoiceVolume,
       &ostrel::settings::volume_values_t::VoiceMute, &ostrel::sound::volume_levels_t::voice, 100},
      {&ostrel::settings::BackVolumeNotify, &ostrel::settings::volume_values_t::BackVolume,
       &ostrel::settings::volume_values_t::BackMute, &ostrel::sound::volume_levels_t::back, 100},
  };
  auto& levels = ostrel::sound::volume_levels();
  for (const row_t& r : rows) {
    // Each row starts from fresh values, which also clears the MasterMute left by the row before.
    // Volume 0 with the mute on then gives the reset two things to restore.
    values = {};
    values.*r.volume = 0;
    values.*r.mute = 1;
    EXPECT_EQ(r.notify(notify_t::query_muted), 1);
    EXPECT_EQ(r.notify(notify_t::value_changed), 0);
    EXPECT_EQ(levels.*r.level, 0);
    EXPECT_EQ(r.notify(notify_t::query_level), 0);
    EXPECT_EQ(r.notify(notify_t::reset_default), 0);
    EXPECT_EQ(values.*r.volume, r.default_volume);
    EXPECT_EQ(values.*r.mute, 0);
    EXPECT_EQ(r.notify(notify_t::query_muted), 0);
    // The reset is followed by value_changed so that the level is recomputed before it is queried.
    r.notify(notify_t::value_changed);
    EXPECT_GT(r.notify(notify_t::query_level), 0);
    EXPECT_EQ(r.notify(notify_t::query_level), levels.*r.level);
    // The category's own mute is 0 here, yet query_muted must answer 1 because the master mute
    // counts as well.
    values.MasterMute = 1;
    EXPECT_EQ(r.notify(notify_t::query_muted), 1);
    EXPECT_EQ(r.notify(notify_t::attached), 0);
  }
}

// A page of two rows: master (ids 10..13) and sound effects (20..23).
constexpr int kPage = 7701;

// The master's callback captures this and uses the four members declared after it. It must
// therefore not run during construction, and the object must stay where it was built, which is why
// the fixture holds it by pointer.
struct page_t {
  ostrel::settings::volume_values_t* values;
  ostrel::settings::plain_volume_t master;
  ostrel::settings::se_volume_t sound;
  ostrel::settings::plain_volume_t music;
  ostrel::settings::plain_volume_t voice;
  ostrel::settings::plain_volume_t back;

  // Music, voice and back have control ids of 0 and are never attached; they exist because the
  // master's callback needs them. The last two arguments of sound are the category its sample
  // plays under and the sample's name.
  explicit page_t(ostrel::settings::volume_values_t& v)
      : values(&v),
        master(10, 11, 12, 13, &v.MasterVolume, &v.MasterMute,
               [this](notify_t c) { return ostrel::settings::MasterVolumeNotify(c, music, sound, voice, back); }),
        sound(20, 21, 22, 23, &v.SoundVolume, &v.SoundMute, &ostrel::settings::SoundVolumeNotify, 1, "se076"),
        music(0, 0, 0, 0, &v.MusicVolume, &v.MusicMute, &ostrel::settings::MusicVolumeNotify),
        voice(0, 0, 0, 0, &v.VoiceVolume, &v.VoiceMute, &ostrel::settings::VoiceVolumeNotify),
        back(0, 0, 0, 0, &v.BackVolume, &v.BackMute, &ostrel::settings::BackVolumeNotify) {}
};
// The dialog procedure is a plain function without state, so it finds the page through this
// pointer.
page_t* g_page = nullptr;

// Messages are offered to the two attached rows in turn until one accepts them. The row addresses
// are formed for each message, so g_page must be set for as long as the dialog exists.
INT_PTR page_proc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
  volume_t* rows[] = {&g_page->master, &g_page->sound};
  switch (message) {
    case WM_INITDIALOG:
      for (volume_t* r : rows) r->Attach(hwnd);
      return 1;
    case WM_HSCROLL:
      for (volume_t* r : rows)
        if (r->OnHScroll(reinterpret_cast<HWND>(lparam), LOWORD(wparam))) return 1;
      return 0;
    case WM_COMMAND:
      for (volume_t* r : rows)
        if (r->OnCommand(LOWORD(wparam), HIWORD(wparam))) return 1;
      return 0;
    default: return 0;
  }
}

class VolumePage : public sound_test::SoundDevice {
 protected:
  void SetUp() override {
    SoundDevice::SetUp();
    ostrel::settings::UseVolumeValues(&values);
    ostrel::sound::volume_levels() = {};
    host::ui::dialog_template_t t;
    // The offsets follow the order of ids in the page_t constructor: slider, number field, mute
    // box, label.
    for (int base : {10, 20}) {
      t.controls.push_back({base, host::ui::control_kind_t::trackbar, ""});
      t.controls.push_back({base + 1, host::ui::control_kind_t::edit, ""});
      t.controls.push_back({base + 2, host::ui::control_kind_t::check, ""});
      t.controls.push_back({base + 3, host::ui::control_kind_t::text, "\x81\x93"});
    }
    host::ui::register_dialog_template(kPage, t);
    sound_test::WriteAll(Data() + "sound/se076.wav", sound_test::WavBytes(sound_test::Tone()));
    page = std::make_unique<page_t>(values);
    // Set before the dialog is created, because WM_INITDIALOG arrives inside CreateDialogParamA
    // and attaches the rows.
    g_page = page.get();
    dialog = CreateDialogParamA(nullptr, MAKEINTRESOURCEA(kPage), main, &page_proc, 0);
    ASSERT_NE(dialog, nullptr);
  }
  void TearDown() override {
    // The dialog goes first, while g_page is still valid for the messages sent during its
    // destruction.
    DestroyWindow(dialog);
    page.reset();
    g_page = nullptr;
    ostrel::settings::UseVolumeValues(nullptr);
    ostrel::sound::volume_levels() = {};
    SoundDevice::TearDown();
  }
  std::string Text(int id) {
    char text[16] = {};
    GetDlgItemTextA(dialog, id, text, sizeof text);
    return text;
  }
  ostrel::settings::volume_values_t values;
  std::unique_ptr<page_t> page;
  HWND dialog = nullptr;
};

TEST_F(VolumePage, TheFieldStoresAtMostOneHundredAndRefusesLetters) {
  EXPECT_EQ(Text(21), "95");
  EXPECT_EQ(SendDlgItemMessageA(dialog, 20, TBM_GETPOS, 0, 0), 95);
  // The entry is cut to 100, and the cut number is written back to the field and the slider.
  host::ui::type_text(GetDlgItem(dialog, 21), "150");
  EXPECT_EQ(values.SoundVolume, 100);
  EXPECT_EQ(Text(21), "100");
  EXPECT_EQ(SendDlgItemMessageA(dialog, 20, TBM_GETPOS, 0, 0), 100);
  EXPECT_EQ(ostrel::sound::volume_levels().se, 10000);
  // One letter spoils the whole entry: neither the 4 nor the typed text remains, and the earlier
  // 100 stands.
  host::ui::type_text(GetDlgItem(dialog, 21), "4x");
  EXPECT_EQ(values.SoundVolume, 100);
  EXPECT_EQ(Text(21), "100");
  host::ui::type_text(GetDlgItem(dialog, 21), "50");
  EXPECT_EQ(values.SoundVolume, 50);
  EXPECT_EQ(SendDlgItemMessageA(dialog, 20, TBM_GETPOS, 0, 0), 50);
}

TEST_F(VolumePage, DraggingTheThumbLoopsTheSampleUntilItIsLetGo) {
  HWND slider = GetDlgItem(dialog, 20);
  host::ui::drag_thumb(slider, 40);
  EXPECT_EQ(values.SoundVolume, 40);
  ASSERT_TRUE(page->sound.Playing());
  DSSound* sample = nullptr;
  // The sample is found by category 1, the number given to the sound row in page_t.
  for (DSSound* b : g_DirectSound->m_buffers)
    if (b->m_category == 1) sample = b;
  ASSERT_NE(sample, nullptr);
  const int level = ostrel::settings::GetSoundVolumeLevel(100);
  // DirectSound volumes run from -10000 to 0, so the level is shifted down. At 40 percent the
  // level is 8679 and the buffer volume -1321.
  EXPECT_EQ(sample->m_volume, level - 10000);
  host::ui::drag_thumb(slider, 60);
  // The same buffer is checked again: a further drag must adjust the sample that is already
  // playing.
  EXPECT_EQ(sample->m_volume, ostrel::settings::GetSoundVolumeLevel(100) - 10000);
  host::ui::release_thumb(slider);
  EXPECT_FALSE(page->sound.Playing());
  EXPECT_EQ(values.SoundVolume, 60);
  // A page click changes the value without a sample.
  SendMessageA(slider, TBM_SETPOS, TRUE, 10);
  // TBM_SETPOS moves the thumb without telling the parent, so the scroll message is sent by hand.
  SendMessageA(dialog, WM_HSCROLL, MAKEWPARAM(3, 0), reinterpret_cast<LPARAM>(slider));
  EXPECT_EQ(values.SoundVolume, 10);
  EXPECT_FALSE(page->sound.Playing());
}

TEST_F(VolumePage, TheMasterMuteSilencesAndDisablesTheRows) {
  host::ui::press_control(*host::ui::find_control(GetDlgItem(dialog, 12)));
  EXPECT_EQ(values.MasterMute, 1);
  // The row's own mute box, 22, is not among the controls checked here.
  for (int id : {20, 21, 23}) EXPECT_FALSE(IsWindowEnabled(GetDlgItem(dialog, id))) << id;
  EXPECT_EQ(ostrel::sound::volume_levels().se, 0);
  // Music has no controls on this page, so its zero shows that the master's callback recomputes
  // the other categories too.
  EXPECT_EQ(ostrel::sound::volume_levels().music, 0);
  host::ui::press_control(*host::ui::find_control(GetDlgItem(dialog, 12)));
  EXPECT_EQ(values.MasterMute, 0);
  for (int id : {20, 21, 23}) EXPECT_TRUE(IsWindowEnabled(GetDlgItem(dialog, id))) << id;
  EXPECT_EQ(ostrel::sound::volume_levels().se, 9927);
  EXPECT_EQ(ostrel::sound::volume_levels().music, 3500);
  // Reset puts the defaults back into the controls.
  host::ui::type_text(GetDlgItem(dialog, 21), "5");
  page->sound.ResetToDefault();
  EXPECT_EQ(values.SoundVolume, 95);
  EXPECT_EQ(Text(21), "95");
}

}  // namespace
