// The preferences dialog and its pages, headless on a temporary settings
// folder: the tab memory, the order of page writes, each page's opening
// state, its commands and its reset, the font choice and the vertical
// position with its preview, and the machine's report.
#include "settings/pages/pages.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "base/main_window.h"
#include "base/registry_store.h"
#include "core/sound/sound.h"
#include "host/text/text.h"
#include "host/ui/answerer.h"
#include "host/ui/ui.h"
#include "host/ui/ui_backend.h"
#include "platform/d3d/d3d_application.h"
#include "scenario/state/MessageSettings.h"
#include "scenario/text/WindowRecords.h"
#include "scenario/voice/Voice.h"
#include "settings/message_font.h"
#include "settings/volume.h"
#include "tests/host/win/win_fixture.h"
#include "tests/support/log_capture.h"
#include "tests/support/temp_roots.h"

namespace {

namespace s = ostrel::settings;

std::string cp(const char* text) { return host::text::utf8_to_cp932(text); }

// Runs the pages on a temporary settings folder, with the live values held in members that the
// tests can set and read. A page is opened by itself with Open, and Close makes it write its
// settings, so the store is checked after Close and the live values before or after it.
class PreferencesPages : public win_test::WinTest {
 protected:
  void SetUp() override {
    WinTest::SetUp();
    host::ui::answerer().clear();
    // The main window is a global of the program, so the former one is kept and put back in
    // TearDown.
    saved_main_ = g_MainWindow;
    g_MainWindow = main;
    // From here on the settings code works on this fixture's members, so each test starts from
    // their default values.
    s::UseVolumeValues(&volume);
    Script::UseMessageValues(&messages);
    s::UsePageValues(&pages);
    ostrel::sound::volume_levels() = {};
    // Records each switch of the dialog mode. The opening test expects one `true` and one `false`
    // for each dialog.
    s::PreferencesHooks().EnableDialogBox = [this](bool on) { modes.push_back(on); };
    // The last tab outlives a dialog, and without this a plain opening would show the page that an
    // earlier test left.
    s::PreferencesLastTab() = 0;
    // The font sets come before the message font is loaded, because the loader falls back on the
    // default font when nothing is stored, as here.
    s::BuildFontSets();
    s::LoadMessageFontSetting();
    s::RegisterPreferenceDialogs();
  }
  void TearDown() override {
    // A page still open writes its settings as it goes, so it is destroyed while the values it
    // uses are still attached.
    if (page && IsWindow(page)) DestroyWindow(page);
    host::ui::answerer().clear();
    s::UseVolumeValues(nullptr);
    Script::UseMessageValues(nullptr);
    s::UsePageValues(nullptr);
    g_MainWindow = saved_main_;
    WinTest::TearDown();
  }
  // Creates one page directly as a child of the main window, without the dialog and its tabs
  // around it. It does not wait, so the test goes on working with the page.
  HWND Open(int resource, DLGPROC proc) {
    page = CreateDialogParamA(nullptr, MAKEINTRESOURCEA(resource), main, proc, 0);
    EXPECT_NE(page, nullptr);
    return page;
  }
  // Destroying the window is what makes a page store its settings, so tests look into the store
  // after this call.
  void Close() {
    DestroyWindow(page);
    page = nullptr;
  }
  HWND Item(int id) const { return GetDlgItem(page, id); }
  void Press(int id) { host::ui::press_control(*host::ui::find_control(Item(id))); }
  std::string Text(int id) const {
    char text[256] = {};
    GetDlgItemTextA(page, id, text, sizeof text);
    return text;
  }
  int Pos(int id) const { return static_cast<int>(SendMessageA(Item(id), TBM_GETPOS, 0, 0)); }
  // The settings-changed messages waiting for the main window.
  int SettingsChangedPosted() {
    int n = 0;
    MSG m;
    while (PeekMessageA(&m, main, s::kSettingsChangedMessage, s::kSettingsChangedMessage, PM_REMOVE)) ++n;
    return n;
  }

  test_support::temp_roots_t roots;
  s::volume_values_t volume;
  Script::MessageSettings messages;
  s::page_values_t pages;
  std::vector<bool> modes;
  HWND page = nullptr;

 private:
  HWND saved_main_ = nullptr;
};

// ---- The dialog ------------------------------------------------------------------------------

TEST_F(PreferencesPages, TheDialogRemembersItsTabAndTellsTheSceneAfterEveryClose) {
  std::vector<int> shown;
  auto watch = [&shown](HWND dialog) {
    shown.push_back(static_cast<int>(SendDlgItemMessageA(dialog, s::kPreferencesTab, TCM_GETCURSEL, 0, 0)));
    EndDialog(dialog, 0);
    return true;
  };
  // 0 is a plain opening, which keeps the last tab. The five openings lead to the tabs 1, 1, 0, 4
  // and 4.
  for (int command : {s::kCommandMessage, 0, s::kCommandVolume, s::kCommandSystemInfo, 0}) {
    host::ui::answerer().push_dialog_step(watch);
    s::ShowPreferencesDialog(command);
    EXPECT_EQ(SettingsChangedPosted(), 1) << command;
  }
  // F9 shows the message page and the next plain opening keeps it; the menu's
  // (and the scripts') 41012 shows the sound page.
  EXPECT_EQ(shown, (std::vector<int>{1, 1, 0, 4, 4}));
  EXPECT_EQ(modes, (std::vector<bool>{true, false, true, false, true, false, true, false, true, false}));
  // A second opening while the dialog is open opens nothing.
  host::ui::answerer().push_dialog_step([](HWND dialog) {
    // The call is made from within the open dialog. It neither waits nor switches: the tab stays
    // at 4, the one from the last opening, and not that of the voice page.
    s::ShowPreferencesDialog(s::kCommandVoice);
    EXPECT_EQ(SendDlgItemMessageA(dialog, s::kPreferencesTab, TCM_GETCURSEL, 0, 0), 4);
    EndDialog(dialog, 0);
    return true;
  });
  s::ShowPreferencesDialog(0);
  EXPECT_EQ(SettingsChangedPosted(), 1);
  // Five openings in the loop and one after it. A dialog opened from within the step would have
  // made it seven.
  EXPECT_EQ(host::ui::answerer().asked().size(), 6u);
  EXPECT_EQ(host::ui::answerer().asked()[0].dialog_id, s::kPreferencesDialog);
  EXPECT_EQ(host::ui::answerer().asked()[0].caption, cp("環境設定"));
}

// F7 to F11 open the pages over the game; pressed while the dialog is open
// they switch to their pages, as a click on the tab does.
TEST_F(PreferencesPages, TheFunctionKeysSwitchThePagesOfTheOpenDialog) {
  std::vector<int> shown;
  host::ui::answerer().push_dialog_step([&](HWND dialog) {
    // The keys are out of order so that each one has to move the tab: F8 gives 0, F11 2, F7 4, F10
    // 3 and F9 1. The second F9 asks for the page already shown, which must stay without a second
    // copy.
    for (const BYTE key : {VK_F8, VK_F11, VK_F7, VK_F10, VK_F9, VK_F9}) {
      MSG m{};
      m.hwnd = dialog;
      m.message = WM_KEYDOWN;
      m.wParam = key;
      EXPECT_TRUE(host::ui::translate_modal_key(m)) << int{key};
      while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&m);
      shown.push_back(static_cast<int>(SendDlgItemMessageA(dialog, s::kPreferencesTab, TCM_GETCURSEL, 0, 0)));
      EXPECT_EQ(host::ui::pages_of(dialog).size(), 1u) << "one page at a time";
    }
    EndDialog(dialog, 0);
    return true;
  });
  s::ShowPreferencesDialog(s::kCommandMessage);
  EXPECT_EQ(shown, (std::vector<int>{0, 2, 4, 3, 1, 1}));
  EXPECT_EQ(s::PreferencesLastTab(), 1);
}

TEST_F(PreferencesPages, SwitchingTabsStoresTheOldPageBeforeTheNewOneReads) {
  bool stored_before_next_page = false;
  host::ui::answerer().push_dialog_step([&](HWND dialog) {
    std::vector<host::ui::dialog_t*> open = host::ui::pages_of(dialog);
    EXPECT_EQ(open.size(), 1u);
    HWND message_page = open.front()->hwnd;
    // The click changes the control only. The check below it shows that the store is untouched
    // until the page is left.
    host::ui::press_control(*host::ui::find_control(GetDlgItem(message_page, 1257)));
    EXPECT_FALSE(RegValueExists("main", "MsgSkipUnseen"));
    host::ui::select_tab(*host::ui::find_control(GetDlgItem(dialog, s::kPreferencesTab)), 3);
    // Read right after the switch and inside the step, so that the end of the dialog cannot be
    // what stored the value.
    stored_before_next_page = RegReadMainDword("MsgSkipUnseen", 0) == 1;
    EXPECT_FALSE(IsWindow(message_page));
    EXPECT_EQ(host::ui::pages_of(dialog).size(), 1u);
    return true;
  });
  s::ShowPreferencesDialog(s::kCommandMessage);
  EXPECT_TRUE(stored_before_next_page);
  EXPECT_EQ(messages.MsgSkipUnseen, 1);
  EXPECT_EQ(s::PreferencesLastTab(), 3);
}

// ---- Volume page -----------------------------------------------------------------------------

TEST_F(PreferencesPages, TheVolumePageShowsTheSettingsAndMasterMuteDisablesEveryRow) {
  volume.MusicVolume = 60;
  // The sound row has a mute of its own, so its slider 1240 is disabled before the master mute is
  // touched.
  volume.SoundMute = 1;
  Open(s::kVolumePage, &s::VolumePageProc);
  EXPECT_EQ(Pos(1236), 60);
  EXPECT_EQ(Text(1237), "60");
  EXPECT_TRUE(IsDlgButtonChecked(page, 1239));
  EXPECT_FALSE(IsWindowEnabled(Item(1240)));
  // No "backvoice.pak" in the data: the background-voice row is out of sight.
  for (int id : {1382, 1250, 1252, 1254, 1256}) EXPECT_FALSE(IsWindowVisible(Item(id))) << id;
  // The first press mutes everything and disables the sliders, the second one lifts it. The second
  // list leaves out 1240, as a row muted by itself must not be woken by the master.
  Press(1231);
  for (int id : {1232, 1236, 1240, 1244, 1252}) EXPECT_FALSE(IsWindowEnabled(Item(id))) << id;
  Press(1231);
  for (int id : {1232, 1236, 1244, 1252}) EXPECT_TRUE(IsWindowEnabled(Item(id))) << id;
  EXPECT_FALSE(IsWindowEnabled(Item(1240)));  // its own mute stays
  // 1233 is the number field beside the master slider 1232. Typing there changes the master
  // volume, which is stored when the page closes.
  host::ui::type_text(Item(1233), "80");
  Close();
  EXPECT_EQ(RegReadMainDword("MasterVolume", 0), 80u);
  EXPECT_EQ(RegReadMainDword("MusicVolume", 0), 60u);
  EXPECT_EQ(RegReadMainDword("SoundMute", 0), 1u);
  // Written even without a background-voice row; defaults not stored before stay out.
  EXPECT_FALSE(RegValueExists("main", "BackVolume"));
  EXPECT_FALSE(RegValueExists("main", "MasterMute"));
}

// Each sound row is one line: the slider (its number not drawn on it), the
// field with the number, the unit and the mute box beside it.
TEST_F(PreferencesPages, EachSoundRowHoldsItsSliderNumberUnitAndMuteOnOneLine) {
  // The check is on the template and not on a window, so it concerns the layout as declared: a
  // slider followed by its field, unit and box in this order.
  const host::ui::dialog_template_t* t = host::ui::find_dialog_template(s::kVolumePage);
  ASSERT_NE(t, nullptr);
  for (const int slider : {1232, 1236, 1240, 1244, 1252}) {
    SCOPED_TRACE(slider);
    const auto at = std::find_if(t->controls.begin(), t->controls.end(),
                                 [&](const host::ui::control_template_t& c) { return c.id == slider; });
    // Makes sure that three more entries follow the slider, since at[1] to at[3] are read below. A
    // slider that is not found stops the test here too.
    ASSERT_LE(at + 4, t->controls.end());
    EXPECT_FALSE(at->beside_previous);
    EXPECT_LT(at->width, 0) << "the slider leaves room on its line";
    EXPECT_EQ(at[1].kind, host::ui::control_kind_t::edit);
    EXPECT_EQ(at[2].text, cp("％"));
    EXPECT_EQ(at[3].kind, host::ui::control_kind_t::check);
    for (int i = 1; i <= 3; ++i) EXPECT_TRUE(at[i].beside_previous) << i;
  }
}

TEST_F(PreferencesPages, TheVolumeResetLeavesNothingStored) {
  // The value is set in the store and in the live settings alike, so the test can tell whether the
  // reset reaches both.
  RegWriteDword("main", "MusicVolume", 60);
  RegWriteDword("main", "VoicePower", 1);
  volume.MusicVolume = 60;
  messages.VoicePower = 1;
  Open(s::kVolumePage, &s::VolumePageProc);
  // The answer is queued before the press, because the question is asked and answered while Press
  // is still running.
  host::ui::answerer().push_message_box(IDYES);
  Press(1248);
  EXPECT_EQ(volume.MusicVolume, 35);
  EXPECT_EQ(messages.VoicePower, 0);
  EXPECT_FALSE(IsDlgButtonChecked(page, 1247));
  Close();
  // Values equal to their defaults are not written on closing, so after a reset the two that were
  // stored are gone and the other three do not appear.
  for (const char* name : {"MusicVolume", "VoicePower", "MasterVolume", "SoundVolume", "MusicDevice"})
    EXPECT_FALSE(RegValueExists("main", name)) << name;
  ASSERT_EQ(host::ui::answerer().asked().size(), 1u);
  // The box opens with its second button, No, as the default, so a stray Enter does not throw the
  // settings away.
  EXPECT_EQ(host::ui::answerer().asked()[0].type, MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2);
}

// ---- Message page ----------------------------------------------------------------------------

TEST_F(PreferencesPages, TheSampleFollowsTheTextSpeed) {
  // The sample has 15 characters of two bytes each in code page 932, so one character corresponds
  // to two bytes in the comparison below.
  const std::string sample = cp("メッセージ表示のサンプルです。");
  // 12 shows the whole sample at once, without steps. 8 below brings it character by character.
  messages.TextSpeed = 12;
  Open(s::kMessagePage, &s::MessagePageProc);
  EXPECT_EQ(Text(1255), sample);  // all at once
  Close();
  messages.TextSpeed = 8;
  Open(s::kMessagePage, &s::MessagePageProc);
  EXPECT_EQ(Text(1255), "");
  std::uint64_t t = 1000;
  // The step works on differences of time. The first reading has nothing to be compared with, so
  // it shows nothing yet.
  s::MessageSampleStep(page, t);  // the clock's first reading
  EXPECT_EQ(Text(1255), "");
  s::MessageSampleStep(page, t += 15);
  EXPECT_EQ(Text(1255), sample.substr(0, 2));
  // One character came with the first 15 ms, and the 14 steps here bring the other 14.
  for (int i = 1; i < 15; ++i) s::MessageSampleStep(page, t += 15);
  EXPECT_EQ(Text(1255), sample);
  s::MessageSampleStep(page, t += 400);
  EXPECT_EQ(Text(1255), sample);
  // 400 ms and 200 ms make 600 ms since the sample was complete. At 400 it still stands, at 600
  // the pause of 500 is over and it starts again from empty.
  s::MessageSampleStep(page, t += 200);  // half a second after it was complete
  EXPECT_EQ(Text(1255), "");
}

TEST_F(PreferencesPages, TheAutoSliderOpensAtTheStepOfTheStoredUnit) {
  const struct {
    int unit;
    int step;
    const char* label;
  } cases[] = {{50, 3, "速度（高速）"}, {5, 2, "速度（普通）"}, {100, 0, "速度（鈍速）"}, {60, 2, "速度（普通）"}};
  for (const auto& c : cases) {
    messages.MsgAutoUnit = c.unit;
    Open(s::kMessagePage, &s::MessagePageProc);
    EXPECT_EQ(Pos(1260), c.step) << c.unit;
    EXPECT_EQ(Text(1259), cp(c.label)) << c.unit;
    Close();
  }
  Open(s::kMessagePage, &s::MessagePageProc);
  // Moving the slider sets the unit and the interval together in the live settings, before the
  // page is closed.
  host::ui::drag_thumb(Item(1260), 4);
  EXPECT_EQ(messages.MsgAutoUnit, 10);
  EXPECT_EQ(messages.MsgAutoInterval, 300);
}

TEST_F(PreferencesPages, TheOpacityIsClampedAndColoursTheWindow) {
  Open(s::kMessagePage, &s::MessagePageProc);
  // 300 is above the range of one byte and becomes 255 in the value, the field and the slider
  // alike, so the three cannot disagree.
  host::ui::type_text(Item(1251), "300");
  EXPECT_EQ(pages.WndColorHSV[3], 255);
  EXPECT_EQ(Text(1251), "255");
  EXPECT_EQ(Pos(1325), 255);
  // The opacity is the top byte of the window's colour. The untouched colour is white, so with 255
  // every byte is FF.
  EXPECT_EQ(messages.WndColor, 0xFFFFFFFFu);
  Close();
  EXPECT_EQ(RegReadMainDword("WndColor", 0), 0xFFFFFFFFu);
  std::int32_t stored[4] = {};
  DWORD size = 0;
  // The colour record holds four 32-bit numbers, hue, saturation, value and opacity, read here as
  // one block of 16 bytes.
  ASSERT_TRUE(RegReadDword("main", "WndColorHSV", stored, sizeof stored, &size));
  EXPECT_EQ(size, 16u);
  EXPECT_EQ(stored[3], 255);
}

TEST(HsvToArgb, FollowsTheSectorsOfTheHue) {
  const struct {
    int h, s, v, a;
    // The hue is in degrees and the other three run from 0 to 255, the opacity going unchanged
    // into the top byte. Halves are cut off: hue 30 lies midway between red and yellow, so green
    // is 127.5 and becomes 7F. With saturation 0 the three colours equal the value: 100 is 64 in
    // hexadecimal.
    std::uint32_t argb;
  } cases[] = {{0, 0, 255, 153, 0x99FFFFFFu}, {0, 255, 255, 255, 0xFFFF0000u}, {120, 255, 255, 0, 0x0000FF00u},
               {240, 255, 255, 16, 0x100000FFu}, {60, 255, 255, 255, 0xFFFFFF00u}, {300, 255, 128, 255, 0xFF800080u},
               {30, 255, 255, 255, 0xFFFF7F00u}, {0, 0, 100, 1, 0x01646464u}};
  for (const auto& c : cases) EXPECT_EQ(s::HsvToArgb(c.h, c.s, c.v, c.a), c.argb) << c.h << " " << c.s;
}

TEST_F(PreferencesPages, AResetBeforeLeavingStoresTheDefaults) {
  RegWriteDword("main", "TextSpeed", 3);
  messages.TextSpeed = 3;
  Open(s::kMessagePage, &s::MessagePageProc);
  // A box is ticked before the reset and not stored yet, so the reset has to undo changes on the
  // open page as well as stored ones.
  Press(1263);
  host::ui::answerer().push_message_box(IDYES);
  Press(1265);
  EXPECT_EQ(messages.TextSpeed, 8);
  EXPECT_FALSE(IsDlgButtonChecked(page, 1263));
  EXPECT_EQ(Pos(1253), 8);
  Close();
  // Closing the page after the reset writes the page's state again, and since that is now the
  // default state, none of these values may come back.
  for (const char* name : {"TextSpeed", "MsgAlreadyColor", "WndColor", "WndColorHSV", "MessageFont"})
    EXPECT_FALSE(RegValueExists("main", name)) << name;
}

TEST_F(PreferencesPages, AColourRecordOutOfRangeOpensClamped) {
  // Each entry leaves its range: hue 400 becomes 359, saturation -3 becomes 0, value 999 becomes
  // 255 and opacity 300 becomes 255.
  const std::int32_t wild[4] = {400, -3, 999, 300};
  std::memcpy(pages.WndColorHSV, wild, sizeof wild);
  Open(s::kMessagePage, &s::MessagePageProc);
  EXPECT_EQ(Pos(1325), 255);
  // Typing the opacity writes the whole record back, so the other three entries appear in the live
  // values in their clamped form as well.
  host::ui::type_text(Item(1251), "100");
  EXPECT_EQ(pages.WndColorHSV[0], 359);
  EXPECT_EQ(pages.WndColorHSV[1], 0);
  EXPECT_EQ(pages.WndColorHSV[2], 255);
  EXPECT_EQ(pages.WndColorHSV[3], 100);
}

// ---- Message font ----------------------------------------------------------------------------

TEST_F(PreferencesPages, TheDefaultFontIsNeverStoredAndTheFaceDecidesTheMode) {
  LOGFONTA font = s::DefaultMessageFont().font;
  // The slant is not part of the choice: the default font with it still counts as the default and
  // is not stored, and the other face further down is stored with 0.
  font.lfItalic = 1;
  s::StoreMessageFontChoice(font);
  EXPECT_FALSE(RegValueExists("main", "MessageFont"));
  const std::string mincho = cp("ＭＳ 明朝");
  // The field is cleared first, since the copy below brings no closing NUL and would leave the
  // tail of a longer name behind.
  std::memset(font.lfFaceName, 0, sizeof font.lfFaceName);
  std::memcpy(font.lfFaceName, mincho.data(), mincho.size());
  s::StoreMessageFontChoice(font);
  LOGFONTA stored{};
  DWORD size = 0;
  ASSERT_TRUE(RegReadDword("main", "MessageFont", &stored, sizeof stored, &size));
  // 60 bytes is the whole LOGFONTA, the size that the loader of the message font asks for.
  EXPECT_EQ(size, 60u);
  EXPECT_EQ(stored.lfItalic, 0);
  // Face and weight pick the mode: regular MS Mincho gives 0, and the same face in bold gives 3
  // below.
  EXPECT_EQ(s::CurrentMessageFont().rendering_mode, 0);
  font.lfWeight = FW_BOLD;
  s::StoreMessageFontChoice(font);
  EXPECT_EQ(s::CurrentMessageFont().rendering_mode, 3);
}

TEST_F(PreferencesPages, TheFontChooserOffersNoSlantedStyle) {
  // The hook answers whether a style may be offered. It knows the slanted styles by their names,
  // in English whatever the case, and in Japanese.
  EXPECT_TRUE(s::FontChooserHookProc("Regular"));
  EXPECT_TRUE(s::FontChooserHookProc(cp("太字")));
  for (const char* slanted : {"Italic", "Bold Oblique", "ITALIC", "斜体", "ボールド イタリック"})
    EXPECT_FALSE(s::FontChooserHookProc(cp(slanted))) << slanted;
  // The chooser over the installed faces: a face chosen and accepted is stored.
  host::ui::answerer().push_dialog_step([](HWND chooser) {
    // 1136, 1137 and 1138 are the lists of faces, styles and sizes in the Windows font dialog. The
    // size is out of reach, while faces are offered.
    EXPECT_FALSE(IsWindowEnabled(GetDlgItem(chooser, 1138)));
    EXPECT_GT(SendDlgItemMessageA(chooser, 1136, CB_GETCOUNT, 0, 0), 0);
    // Goes through the styles actually listed, so the filter is checked at work and not only as a
    // function.
    for (const auto& item : host::ui::find_control(GetDlgItem(chooser, 1137))->items)
      EXPECT_TRUE(s::FontChooserHookProc(item.text)) << item.text;
    SendMessageA(chooser, WM_COMMAND, IDOK, 0);
    return true;
  });
  Open(s::kMessagePage, &s::MessagePageProc);
  Press(1339);
  EXPECT_EQ(Text(1340), std::string(s::CurrentMessageFont().font.lfFaceName));
}

TEST_F(PreferencesPages, TheVerticalPositionFieldTakesSignedNumbersOnly) {
  const char* face = s::CurrentMessageFont().font.lfFaceName;
  host::ui::answerer().push_dialog_step([](HWND dialog) {
    HWND field = GetDlgItem(dialog, 1341);
    const unsigned beeps = host::ui::beep_count();
    // A lone minus sign has to be accepted although it is no number yet, or "-5" could not be
    // typed.
    for (const char* typed : {"-", "-5", "12"}) {
      host::ui::type_text(field, typed);
      char text[16] = {};
      GetDlgItemTextA(dialog, 1341, text, sizeof text);
      EXPECT_STREQ(text, typed);
    }
    host::ui::type_text(field, "1a");
    char text[16] = {};
    GetDlgItemTextA(dialog, 1341, text, sizeof text);
    // The refused text leaves the field as it was, with the last accepted "12", and costs exactly
    // one beep.
    EXPECT_STREQ(text, "12");
    EXPECT_EQ(host::ui::beep_count(), beeps + 1);
    host::ui::type_text(field, "25");
    SendMessageA(dialog, WM_COMMAND, IDOK, 0);
    return true;
  });
  Open(s::kMessagePage, &s::MessagePageProc);
  Press(1347);
  // The field holds hundredths of the font height: 25 is stored as 0.25. With `true` the stored
  // value is read, with `false` the built-in one.
  EXPECT_FLOAT_EQ(GetFontScale(face, true), 0.25f);
  EXPECT_FLOAT_EQ(s::CurrentMessageFont().vertical_position, 0.25f);
  // The built-in value deletes the stored one.
  host::ui::answerer().push_dialog_step([face](HWND dialog) {
    // Typing the built-in value is the way back to the default, so both readings of GetFontScale
    // agree afterwards.
    SetDlgItemInt(dialog, 1341, static_cast<UINT>(static_cast<int>(GetFontScale(face, false) * 100)), TRUE);
    SendMessageA(dialog, WM_COMMAND, IDOK, 0);
    return true;
  });
  Press(1347);
  EXPECT_FLOAT_EQ(GetFontScale(face, true), GetFontScale(face, false));
}

TEST_F(PreferencesPages, ThePreviewDrawsTwoRedLinesOneFontHeightApart) {
  host::ui::answerer().push_dialog_step([](HWND dialog) {
    const host::ui::canvas_t* canvas = host::ui::canvas_of(GetDlgItem(dialog, 1345));
    EXPECT_NE(canvas, nullptr);
    if (!canvas) return true;
    // A row counts only if each of its pixels is the same red, which keeps single pixels of the
    // samples from passing for a line.
    std::vector<int> red_rows;
    for (int y = 0; y < canvas->height; ++y) {
      bool all_red = true;
      for (int x = 0; x < canvas->width; ++x)
        all_red = all_red && canvas->pixels[static_cast<size_t>(y * canvas->width + x)] == 0xFFFF0000u;
      if (all_red) red_rows.push_back(y);
    }
    const int base = Script::Metrics().fontSize > 0 ? Script::Metrics().fontSize : 22;
    // The height is 1.1 times the font size, cut to a whole number: size 22 gives 24.2 and so 24.
    // The lower line then lies 12 rows below the middle, the upper one 24 above it.
    const int h = static_cast<int>(base * 1.1);
    const int y1 = canvas->height / 2 + h / 2;
    EXPECT_EQ(red_rows, (std::vector<int>{y1 - h, y1}));
    // The samples are drawn in black between them.
    bool dark = false;
    for (std::uint32_t p : canvas->pixels) dark = dark || (p & 0xFF) < 0x40;
    EXPECT_TRUE(dark);
    SendMessageA(dialog, WM_COMMAND, IDCANCEL, 0);
    return true;
  });
  Open(s::kMessagePage, &s::MessagePageProc);
  Press(1347);
}

// ---- Voice page ------------------------------------------------------------------------------

class VoicePage : public PreferencesPages {
 protected:
  void SetUp() override {
    PreferencesPages::SetUp();
    Script::GetVoiceCharacterState() = {};
    Script::LoadVoiceSettings();
  }
  // Returns 0xDEAD for a value that is not stored. 0 would not do, as it is a real setting here: a
  // voice at volume 0, or a group that is off.
  DWORD Stored(const char* name) {
    DWORD v = 0;
    DWORD size = 0;
    return RegReadDword("voice", name, &v, sizeof v, &size) ? v : 0xDEADu;
  }
};

TEST_F(VoicePage, AHiddenRowShowsQuestionMarksUntilItIsStored) {
  Open(s::kVoicePage, &s::VoicePageProc);
  EXPECT_EQ(Text(1072), cp("？？？"));
  EXPECT_FALSE(IsWindowEnabled(Item(1072)));
  EXPECT_FALSE(IsWindowEnabled(Item(1102)));
  EXPECT_TRUE(IsDlgButtonChecked(page, 1072));
  EXPECT_EQ(Text(1101), "100 %");
  Close();
  // The low part is the volume, 40, and 0x10000 marks the voice as off. Its being stored is what
  // reveals the row: the name appears and the box can be used, although the voice is silent.
  RegWriteDword("voice", "VIDEV", 0x10000 | 40);
  Open(s::kVoicePage, &s::VoicePageProc);
  EXPECT_NE(Text(1072), cp("？？？"));
  EXPECT_TRUE(IsWindowEnabled(Item(1072)));
  EXPECT_FALSE(IsDlgButtonChecked(page, 1072));
  EXPECT_FALSE(IsWindowEnabled(Item(1102)));  // the voice is off
  EXPECT_EQ(Text(1102), "40 %");
}

TEST_F(VoicePage, TheFemaleGroupOffMarksOnlyStoredRows) {
  RegWriteDword("voice", "VELINDA", 70);
  Script::LoadVoiceSettings();
  Open(s::kVoicePage, &s::VoicePageProc);
  Press(1308);
  EXPECT_EQ(Stored("female"), 0u);
  // 0x20000 marks a voice silenced by its group. It is added to the stored volume of 70, so the
  // volume survives.
  EXPECT_EQ(Stored("VELINDA"), 0x20000u | 70);
  // Rows with nothing stored stay that way. Writing the mark for them would also reveal hidden
  // rows, which appear once they are stored.
  EXPECT_EQ(Stored("LADIES"), 0xDEADu);
  EXPECT_EQ(Stored("MENS"), 0xDEADu);
  for (int id : {1071, 1101, 1192, 1103}) EXPECT_FALSE(IsWindowEnabled(Item(id))) << id;
  // The men's row belongs to the other group and stays usable.
  EXPECT_TRUE(IsWindowEnabled(Item(1191)));
  EXPECT_NE(Script::GetVoiceCharacterState()[3].setting & Script::kVoiceGroupOff, 0u);
  Press(1308);
  // Turning the group on again takes the mark off and gives back the plain 70. The group's own
  // value is written as 1 and not deleted.
  EXPECT_EQ(Stored("VELINDA"), 70u);
  EXPECT_EQ(Stored("female"), 1u);
}

TEST_F(VoicePage, ThePopupSetsAVolumeOnlyOnOk) {
  Open(s::kVoicePage, &s::VoicePageProc);
  host::ui::answerer().push_dialog_step([](HWND popup) {
    // The thumb is moved and released before Cancel, so the popup has a changed volume to throw
    // away.
    host::ui::drag_thumb(GetDlgItem(popup, 1244), 30);
    host::ui::release_thumb(GetDlgItem(popup, 1244));
    SendMessageA(popup, WM_COMMAND, IDCANCEL, 0);
    return true;
  });
  Press(1100);
  EXPECT_EQ(Stored("MENS"), 0xDEADu);
  EXPECT_EQ(Text(1100), "100 %");
  host::ui::answerer().push_dialog_step([](HWND popup) {
    // The second popup opens at 100 and not at 30, so the cancelled change was not kept anywhere.
    EXPECT_EQ(SendDlgItemMessageA(popup, 1244, TBM_GETPOS, 0, 0), 100);
    host::ui::type_text(GetDlgItem(popup, 1245), "0");
    SendMessageA(popup, WM_COMMAND, IDOK, 0);
    return true;
  });
  Press(1100);
  // Without the 0x10000 mark, volume 0 is a setting of its own and the row's box stays ticked.
  EXPECT_EQ(Stored("MENS"), 0u);  // volume 0, the voice still on
  EXPECT_EQ(Text(1100), "0 %");
  EXPECT_TRUE(IsDlgButtonChecked(page, 1191));
}

TEST_F(VoicePage, AGroupRowPlaysOnlyARecordedVoice) {
  EXPECT_EQ(s::VoiceSampleName(0), "");  // "*": no sample of its own
  EXPECT_EQ(s::VoiceSampleName(1), "Ms00022");
  // Asking for the volume of a voice notes its name for the matching group row, and from then on
  // that row has a sample to play.
  Script::GetVoiceVolume("Me0042", true);
  EXPECT_EQ(s::VoiceSampleName(0), "Me0042");
}

TEST_F(VoicePage, TheResetTurnsEveryVoiceOnAndTheSkipGoesOnClose) {
  // One voice off at volume 20 and the male group off: the reset has to undo a single voice as
  // well as a group.
  RegWriteDword("voice", "VELINDA", 0x10000 | 20);
  RegWriteDword("voice", "male", 0);
  Script::LoadVoiceSettings();
  Open(s::kVoicePage, &s::VoicePageProc);
  // The skip box is ticked before the reset to show that the reset clears it. The second press
  // after it is what Close then stores.
  Press(1309);
  host::ui::answerer().push_message_box(IDYES);
  Press(1310);
  EXPECT_EQ(Stored("VELINDA"), 100u);
  // The group's value is deleted, while the voice is written back as a plain 100.
  EXPECT_FALSE(RegValueExists("voice", "male"));
  EXPECT_TRUE(IsDlgButtonChecked(page, 1307));
  EXPECT_FALSE(IsDlgButtonChecked(page, 1309));
  Press(1309);
  Close();
  EXPECT_EQ(RegReadMainDword("VoiceSkip", 0), 1u);
  EXPECT_EQ(messages.VoiceSkip, 1);
}

// ---- Options page ----------------------------------------------------------------------------

TEST_F(PreferencesPages, TheOptionsPageOpensFromTheSettings) {
  pages.BalloonTime = 1500;
  pages.CursorSpeed = 2;
  Open(s::kOptionsPage, &s::OptionsPageProc);
  // 1500 ms is the slider's position 3. The cursor speed 2 also stands at 3, so slider and setting
  // do not share their numbers there.
  EXPECT_EQ(Pos(1208), 3);
  EXPECT_EQ(Text(1207), cp("表示まで 1.5秒"));
  EXPECT_EQ(Pos(1205), 3);
  EXPECT_EQ(Text(1204), cp("速度(高速)"));
  // Without anisotropic filtering only the two plain filters are offered.
  EXPECT_EQ(SendDlgItemMessageA(page, 1214, CB_GETCOUNT, 0, 0), 2);
  Close();
  // 3 is the Direct3D number for anisotropic filtering, which the list does not offer here. The
  // box then shows no selection and does not claim a filter that is not set.
  pages.TextureFilterMag = 3;
  Open(s::kOptionsPage, &s::OptionsPageProc);
  EXPECT_EQ(SendDlgItemMessageA(page, 1215, CB_GETCURSEL, 0, 0), CB_ERR);
  // A choice from the list is stored at once, without waiting for the page to close, even though
  // it is 0.
  host::ui::choose_item(Item(1215), 0);
  EXPECT_EQ(pages.TextureFilterMag, 0);
  EXPECT_TRUE(RegValueExists("main", "TextureFilterMag"));
}

// Values the page was given outside its sliders' ranges open at their ends.
TEST_F(PreferencesPages, TheOptionsSlidersOpenWithinTheirRanges) {
  pages.CursorSpeed = std::numeric_limits<std::int32_t>::min();
  pages.BalloonTime = std::numeric_limits<std::int32_t>::max();
  Open(s::kOptionsPage, &s::OptionsPageProc);
  // The slider runs against the setting: the smallest number gives the last position, the instant
  // cursor.
  EXPECT_EQ(Pos(1205), 4);
  EXPECT_EQ(Text(1204), cp("速度(瞬時)"));
  EXPECT_EQ(Pos(1208), 3);
  Close();
}

TEST_F(PreferencesPages, InFullScreenThePauseBoxIsNeitherReadNorWritten) {
  g_Windowed = false;
  // 0 would leave the box empty in window mode. In full screen it opens ticked regardless, which
  // shows that the setting was not read.
  pages.PauseInactive = 0;
  Open(s::kOptionsPage, &s::OptionsPageProc);
  EXPECT_TRUE(IsDlgButtonChecked(page, 1212));
  EXPECT_FALSE(IsWindowEnabled(Item(1212)));
  Close();
  // The window mode comes back only after Close, so that the page is also stored under full-screen
  // rules.
  g_Windowed = true;
  EXPECT_EQ(pages.PauseInactive, 0);
  EXPECT_FALSE(RegValueExists("main", "PauseInactive"));
}

TEST_F(PreferencesPages, TheOptionsResetAndTheBattleOptionsGoThroughTheHooks) {
  std::vector<std::string> calls;
  s::PreferencesHooks().FillBattleOptionControls = [&](HWND p) {
    calls.push_back("fill");
    // Ticked on opening so that the saving hook can tell later whether the reset cleared the box.
    CheckDlgButton(p, 1336, BST_CHECKED);
  };
  s::PreferencesHooks().SaveBattleOptions = [&](HWND p) {
    calls.push_back(IsDlgButtonChecked(p, 1336) ? "save on" : "save off");
  };
  s::PreferencesHooks().ResetBattleOptions = [&] { calls.push_back("reset"); };
  s::PreferencesHooks().SetBattleSortMode = [&](int mode) { calls.push_back("sort " + std::to_string(mode)); };
  RegWriteDword("main", "BalloonTime", 1000);
  RegWriteDword("main", "BtlSkipEnable", 1);
  pages.BalloonTime = 1000;
  Open(s::kOptionsPage, &s::OptionsPageProc);
  // The filling hook of this test puts nothing into the list, so it gets one entry for the choice
  // to work on.
  SendDlgItemMessageA(page, 1359, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>("x"));
  host::ui::choose_item(Item(1359), 0);
  host::ui::answerer().push_message_box(IDYES);
  Press(1216);
  EXPECT_EQ(pages.BalloonTime, 500);
  Close();
  // The controls are filled once, on opening. The box is empty at the end although the reset hook
  // here only notes its call, so the page itself clears the box.
  EXPECT_EQ(calls, (std::vector<std::string>{"fill", "sort 0", "reset", "save off"}));
  for (const char* name : {"BalloonTime", "BtlSkipEnable", "CursorImage", "WindowDisguiseType", "EnableImageCache"})
    EXPECT_FALSE(RegValueExists("main", name)) << name;
  // "LimitDifferenceCG" and "BtlReopen" have no control: the page leaves them be.
  EXPECT_FALSE(RegValueExists("main", "LimitDifferenceCG"));
}

// The pages' table starts on neutral bodies, the pages without the floors
// above; an entry left on one is what start-up reports as empty.
TEST_F(PreferencesPages, EntriesLeftOnTheirNeutralBodiesAreReported) {
  // A reference to the table itself, so the entry replaced further down is seen by the second
  // report.
  const s::preferences_hooks_t& h = s::PreferencesHooks();
  EXPECT_EQ(h.DefaultCursor(), 2);
  EXPECT_TRUE(h.CursorNames().empty());
  // The neutral bodies can be called without any check. These two calls only have to return.
  h.RunFrame();
  h.SetBattleSortMode(3);
  // The capture has to exist before the report, as only lines logged from then on are in its text.
  test_support::log_capture_t log;
  // The fixture answers the dialog mode; the other entries are neutral.
  EXPECT_EQ(s::report_empty(h), 7);
  EXPECT_NE(log.text().find("preferences_hooks: no FillBattleOptionControls"), std::string::npos);
  EXPECT_EQ(log.text().find("EnableDialogBox"), std::string::npos);
  EXPECT_EQ(log.text().find("SystemReport"), std::string::npos) << "the machine's report is the game's own";
  // Any body put in place counts as filled, even one that does nothing, so the number of empty
  // entries falls from 7 to 6.
  s::PreferencesHooks().RunFrame = [] {};
  EXPECT_EQ(s::report_empty(h), 6);
}

// ---- System information page -----------------------------------------------------------------

TEST(SystemReport, TheClockAndVersionsReadAsTheReportShowsThem) {
  const struct {
    std::uint32_t clock;
    const char* text;
  } clocks[] = {{240000, "2.40GHz"}, {99999, "999.99MHz"}, {100000, "1.00GHz"}, {0, "0.00MHz"}};
  for (const auto& c : clocks) EXPECT_EQ(s::FormatClock(c.clock), c.text) << c.clock;
  EXPECT_EQ(s::FormatVersion(0, 0), "0.00.00.0000");
  // Each argument holds two parts of 16 bits, the higher one first: 000A and 0002 give 10 and 02,
  // 0003 and 0004 give 03 and 0004.
  EXPECT_EQ(s::FormatVersion(0x000A0002, 0x00030004), "10.02.03.0004");
}

TEST(SystemReport, IsBuiltFromTheFactsAndZeroWhereTheyAreMissing) {
  host::sys::facts_t facts = {};
  // 2400.000 MHz becomes 240000 in the report, in the hundredths of a megahertz that FormatClock
  // takes.
  facts.cpu = host::sys::parse_cpuinfo("model name\t: Test CPU 9000\ncpu MHz\t\t: 2400.000\n");
  facts.os.pretty_name = "Test Linux 1";
  facts.memory.total = 8ull << 30;
  facts.file_systems.resize(3);
  facts.file_systems[0] = {true, "/data", "ext4", "/dev/a", 100, 40, false};
  // The same file system mounted twice at the same place, which must appear as one drive. With the
  // tmpfs entry, marked as temporary, three facts make two drives.
  facts.file_systems[1] = {true, "/data", "ext4", "/dev/a", 100, 40, false};
  facts.file_systems[2] = {true, "/tmp", "tmpfs", "tmpfs", 50, 10, false};
  const s::system_report_t r = s::BuildSystemReport(facts);
  EXPECT_EQ(r.processor, "Test CPU 9000");
  EXPECT_EQ(r.clock, 240000u);
  EXPECT_EQ(r.os, "Test Linux 1");
  ASSERT_EQ(r.drives.size(), 2u);
  EXPECT_FALSE(r.drives[0].temporary);
  EXPECT_TRUE(r.drives[1].temporary);
  // Without any facts the report is still complete, with zeros and an empty list in place of a
  // failure.
  const s::system_report_t empty = s::BuildSystemReport(host::sys::facts_t{});
  EXPECT_EQ(empty.clock, 0u);
  EXPECT_EQ(empty.memory, 0);
  EXPECT_TRUE(empty.drives.empty());
}

TEST_F(PreferencesPages, TheSystemPageShowsTheReportAndTogglesTheDetailedView) {
  s::PreferencesHooks().SystemReport = [] {
    s::system_report_t r;
    r.processor = "CPU";
    r.clock = 99999;
    r.memory = 1 << 20;
    // Two drives, the second one temporary. The page opens with the second selected, and its first
    // figure, 3 << 20 bytes, appears as 3.00MB.
    r.drives = {{"/", 1 << 20, 2 << 20, false}, {"/tmp", 3 << 20, 4 << 20, true}};
    return r;
  };
  Open(s::kSystemInfoPage, &s::SystemInfoPageProc);
  EXPECT_EQ(Text(1218), "999.99MHz");
  EXPECT_EQ(Text(1226), "");
  // The report leaves the version unset, and the page shows it as zeros in the usual form.
  EXPECT_EQ(Text(1227), "0.00.00.0000");
  EXPECT_EQ(SendDlgItemMessageA(page, 1356, CB_GETCURSEL, 0, 0), 1);
  EXPECT_EQ(Text(1221), "/tmp");
  EXPECT_EQ(Text(1222), "3.00MB");
  // Takes visibility and enabled state of controls from both views, so that one comparison shows
  // whether switching there and back restores everything.
  auto state = [this] {
    std::vector<bool> out;
    for (int id : {1217, 1218, 1356, 1224, 1230}) {
      out.push_back(IsWindowVisible(Item(id)) != FALSE);
      out.push_back(IsWindowEnabled(Item(id)) != FALSE);
    }
    return out;
  };
  const std::vector<bool> normal = state();
  // The detailed view shows 1230 and hides 1217. The same button leads back again.
  Press(1228);
  EXPECT_TRUE(IsWindowVisible(Item(1230)));
  EXPECT_FALSE(IsWindowVisible(Item(1217)));
  Press(1228);
  EXPECT_EQ(state(), normal);
}

}  // namespace
