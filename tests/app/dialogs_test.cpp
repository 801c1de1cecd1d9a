// The safety notice's support mail, the loading dialog's start button and
// tabs, and the release list at exit, through their message-driven
// procedures with the headless answers.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/information_page.h"
#include "app/loading_dialog.h"
#include "app/safety_notice.h"
#include "app/teardown.h"
#include "base/log_file.h"
#include "base/registry_store.h"
#include "host/fs/fs.h"
#include "host/text/text.h"
#include "host/win/headless/headless_win.h"
#include "platform/d3d/d3d_application.h"
#include "tests/app/shell_fixture.h"
#include "tests/support/log_capture.h"
#include "tests/support/online_settings.h"
#include "tests/support/service_doubles.h"
#include <algorithm>

namespace shell_test {
namespace {

// Runs the dialogs on the headless window layer. Dialog steps and message-box answers are queued
// before the dialog opens, because the call that shows it returns only after it has closed.
class Dialogs : public ShellTest {
 protected:
  void SetUp() override {
    ShellTest::SetUp();
    ASSERT_TRUE(host::win::init(true));
    // Opened addresses are kept program-wide, and the tests compare the whole list.
    host::win::headless::clear_opened_urls();
    saved_indexed_ = g_ArchivesIndexed;
  }
  void TearDown() override {
    // Tests install lambdas that refer to their own locals, so the saved function must be back
    // before other code calls it.
    g_ArchivesIndexed = saved_indexed_;
    ShellTest::TearDown();
  }
  std::function<bool()> saved_indexed_;
};

// The clipboard gets the log followed directly by the support text, and the mail address carries a
// subject and a body. The support file is stored in code page 932, while the clipboard text is
// compared as UTF-8.
TEST_F(Dialogs, TheSupportMailCopiesTheLogAndTheSupportTextAndOpensAnEncodedAddress) {
  const std::string write = host::fs::folder(host::fs::folder_t::write);
  host::fs::create_folders(write, 0700);
  ASSERT_TRUE(host::fs::replace_file(write + "previous.log", "line 1\r\n", 0600));
  const std::string docs = host::fs::folder(host::fs::folder_t::data) + "doc/";
  host::fs::create_folders(docs, 0700);
  ASSERT_TRUE(host::fs::replace_file(docs + "support.txt", host::text::utf8_to_cp932("連絡先"), 0600));
  std::wstring log_path;
  // The host path is turned into a program path and then into wide characters, the form
  // SetLogFilePath takes.
  host::text::cp932_to_wide(host::fs::to_program_path(write + "previous.log"), log_path);
  SetLogFilePath(log_path);
  SendSupportMail(nullptr);
  EXPECT_EQ(host::ui::clipboard_text(), "line 1\r\n連絡先");
  const auto opened = host::win::headless::opened_urls();
  ASSERT_EQ(opened.size(), 1u);
  EXPECT_EQ(opened[0].rfind("mailto:support@vorleskworks.example?subject=", 0), 0u);
  // Subject and body are percent-encoded UTF-8: no raw byte above 0x7F, no CR LF.
  for (unsigned char c : opened[0]) EXPECT_LT(c, 0x80);
  // The body opens with an encoded CR LF, then "Ctrl" and the three UTF-8 bytes of one katakana
  // character, each written as a percent code.
  EXPECT_NE(opened[0].find("&body=%0D%0ACtrl%E3%82%AD"), std::string::npos);
  // A space becomes %20, not a plus sign; the ampersand is encoded because it would otherwise
  // start a new mail field; the tilde stays as it is.
  EXPECT_EQ(PercentEncode("a b&c~"), "a%20b%26c~");
}

TEST_F(Dialogs, TheNoticeShowsTheEmergencyTextAndHidesTheManual) {
  const std::string docs = host::fs::folder(host::fs::folder_t::data) + "doc/";
  host::fs::create_folders(docs, 0700);
  ASSERT_TRUE(host::fs::replace_file(docs + "emergency.txt", "Crashed?", 0600));
  // This value decides whether the notice appears: 1 shows it, and 0 at the end of the test lets
  // the start go on without asking.
  RegWriteDword("main", "SafetyQuit", 1);
  host::ui::answerer().push_dialog_step([](HWND dialog) {
    char text[32] = {};
    GetDlgItemTextA(dialog, kEmergencyTextControl, text, sizeof text);
    EXPECT_STREQ(text, "Crashed?");
    EXPECT_FALSE(IsWindowVisible(GetDlgItem(dialog, kManualButton)));
    // Closing the notice is not an agreement to go on: the call answers false and SafetyQuit stays
    // 1, so the notice would come again.
    SendMessageA(dialog, WM_CLOSE, 0, 0);
    return true;
  });
  EXPECT_FALSE(ShowSafetyNoticeIfNeeded());
  EXPECT_EQ(RegReadDwordOr("main", "SafetyQuit"), 1u);
  // A scripted run never waits on the notice: it says so in the log.
  host::ui::answerer().clear();
  EXPECT_TRUE(ShowSafetyNoticeIfNeeded(true));
  EXPECT_TRUE(host::ui::answerer().asked().empty());
  RegWriteDword("main", "SafetyQuit", 0);
  host::ui::answerer().clear();
  EXPECT_TRUE(ShowSafetyNoticeIfNeeded());
  EXPECT_TRUE(host::ui::answerer().asked().empty());
}

// The function answers false twice and true on the third call. Until then the button is disabled
// and shows the loading text. The final count of 3 proves that the dialog stops asking once it has
// been told yes.
TEST_F(Dialogs, TheStartButtonWaitsForTheIndexing) {
  int ticks = 0;
  g_ArchivesIndexed = [&] { return ++ticks >= 3; };
  host::ui::answerer().push_dialog_step([](HWND dialog) {
    char text[64] = {};
    GetDlgItemTextA(dialog, IDOK, text, sizeof text);
    EXPECT_EQ(host::text::cp932_to_utf8(text), "データを読み込んでいます...");
    EXPECT_FALSE(IsWindowEnabled(GetDlgItem(dialog, IDOK)));
    EXPECT_FALSE(IsWindowVisible(GetDlgItem(dialog, kLoadingKeyButton)));
    // True ends the step; a step that answers false is called again on a later turn.
    return true;
  });
  EXPECT_TRUE(ShowLoadingDialog());
  EXPECT_EQ(ticks, 3);
}

// A scripted run has nobody to press the start button: the dialog presses it
// once the indexing is done; otherwise it waits for the player.
TEST_F(Dialogs, AScriptedRunStartsByItselfOnceIndexed) {
  // The same dialog with and without the scripted flag: only the flag may decide whether it starts
  // by itself.
  for (const bool scripted : {true, false}) {
    SCOPED_TRACE(scripted);
    int ticks = 0;
    g_ArchivesIndexed = [&] { return ++ticks >= 2; };
    // The player does nothing: a few turns after the button is enabled, the step gives up.
    int turns_ready = 0;
    host::ui::answerer().push_dialog_step([&](HWND dialog) {
      // Waits for the third turn with the button enabled. The scripted dialog has pressed it by
      // then; the other is still open and is cancelled here.
      if (!IsWindowEnabled(GetDlgItem(dialog, IDOK)) || ++turns_ready < 3) return false;
      EndDialog(dialog, IDCANCEL);
      return true;
    });
    EXPECT_EQ(ShowLoadingDialog(scripted), scripted);
    // EndDialog closes the dialog without sending a command, so in the unscripted run last_command
    // stays 0.
    EXPECT_EQ(g_LoadingDialog.last_command, scripted ? IDOK : 0);
    // The scripted run can end with its step unfinished; it must not reach the next dialog.
    host::ui::answerer().clear();
  }
}

// The settings tab holds the preferences' settings page: none where the
// preferences offer none (no stand-in page).
TEST_F(Dialogs, TheSettingsTabHoldsThePreferencesPage) {
  auto preferences = ostrel::test::preferences_double_t::install();
  // Indexing never finishes, so the start button cannot end the dialog before the step has looked
  // at the tab.
  g_ArchivesIndexed = [] { return false; };
  host::ui::answerer().push_dialog_step([](HWND dialog) {
    HWND tab = GetDlgItem(dialog, kLoadingTabControl);
    // TCM_SETCURSEL changes the tab without notifying the parent, so the TCN_SELCHANGE that a
    // click would cause is sent by hand.
    SendMessageA(tab, TCM_SETCURSEL, 1, 0);
    NMHDR n{tab, static_cast<UINT_PTR>(kLoadingTabControl), TCN_SELCHANGE};
    SendMessageA(dialog, WM_NOTIFY, kLoadingTabControl, reinterpret_cast<LPARAM>(&n));
    EXPECT_EQ(g_LoadingDialog.current_tab, 1);
    EXPECT_EQ(g_LoadingDialog.current_page, nullptr);
    EndDialog(dialog, IDCANCEL);
    return true;
  });
  EXPECT_FALSE(ShowLoadingDialog());
  const auto& journal = preferences->journal();
  // The page was asked for, so the null current_page above is the preferences' answer and not a
  // skipped call.
  EXPECT_NE(std::find(journal.begin(), journal.end(), "CreateMainSettingsPage(0)"), journal.end());
}

// Pressing start without a full-screen mode first turns to the settings tab and then asks. The
// queued No leaves the dialog open on that tab, and the step cancels it afterwards.
TEST_F(Dialogs, NoFullScreenModesAsksOnTheSettingsTabAndNoKeepsTheDialog) {
  auto preferences = ostrel::test::preferences_double_t::install();
  preferences->full_screen_modes_empty = true;
  host::ui::answerer().push_message_box(IDNO);
  host::ui::answerer().push_dialog_step([](HWND dialog) {
    // SendMessageA returns only after the question has been answered, so the tab can be checked on
    // the next line.
    SendMessageA(dialog, WM_COMMAND, IDOK, 0);
    EXPECT_EQ(g_LoadingDialog.current_tab, 1);
    EXPECT_EQ(SendDlgItemMessageA(dialog, kLoadingTabControl, TCM_GETCURSEL, 0, 0), 1);
    SendMessageA(dialog, WM_COMMAND, IDCANCEL, 0);
    return true;
  });
  EXPECT_FALSE(ShowLoadingDialog());
  // The settings page always gets the creation parameter 0.
  EXPECT_EQ(preferences->journal(), (std::vector<std::string>{"DisplayPageProc()", "CreateMainSettingsPage(0)"}));
  // The loading dialog is the first entry and the question the second. Its default button is the
  // second one, No.
  ASSERT_EQ(host::ui::answerer().asked().size(), 2u);
  EXPECT_EQ(host::ui::answerer().asked()[1].type, MB_YESNO | MB_ICONWARNING | MB_DEFBUTTON2);
}

// A scripted run has nobody to answer the question: it starts in a window,
// says so in the log and never waits.
TEST_F(Dialogs, AScriptedRunWithoutFullScreenModesStartsInAWindow) {
  auto preferences = ostrel::test::preferences_double_t::install();
  preferences->full_screen_modes_empty = true;
  // Indexed from the first call, so the scripted dialog can start without a step to drive it.
  g_ArchivesIndexed = [] { return true; };
  const BOOL saved = g_PresentParameters.Windowed;
  // Full screen is requested, so the TRUE found afterwards must come from the dialog.
  g_PresentParameters.Windowed = FALSE;
  test_support::log_capture_t log;
  EXPECT_TRUE(ShowLoadingDialog(true));
  // The loading dialog itself may be listed; only a message box would have needed a person.
  for (const auto& a : host::ui::answerer().asked()) EXPECT_NE(a.kind, host::ui::asked_t::message_box);
  EXPECT_TRUE(g_PresentParameters.Windowed);
  EXPECT_EQ(preferences->journal(), (std::vector<std::string>{"DisplayPageProc()", "LoadDisplaySettings()"}));
  EXPECT_NE(log.text().find("launcher: no full-screen mode to start in; this run starts in a window"),
            std::string::npos)
      << log.text();
  // The present parameters are program-wide and are put back for later tests.
  g_PresentParameters.Windowed = saved;
}

TEST_F(Dialogs, TheInformationTabOpensThePageInTheBrowser) {
  test_support::online_settings_t settings;
  settings.set(true, "", "https://news.vorleskworks.example/", "");
  const std::string address = InformationPageAddress();
  // Checked fatally, because the comparison with the opened address below means little if this one
  // is wrong.
  ASSERT_EQ(address.rfind("https://news.vorleskworks.example/", 0), 0u) << address;
  g_ArchivesIndexed = [] { return false; };
  host::ui::answerer().push_dialog_step([](HWND dialog) {
    // The information page is already up when the dialog opens: no tab has been selected here.
    EXPECT_NE(g_LoadingDialog.current_page, nullptr);
    EXPECT_EQ(GetParent(g_LoadingDialog.current_page), dialog);
    // The command goes to the page, which is a child window with its own buttons, and not to the
    // dialog.
    SendMessageA(g_LoadingDialog.current_page, WM_COMMAND, kInfoPageOpenButton, 0);
    EndDialog(dialog, IDCANCEL);
    return true;
  });
  EXPECT_FALSE(ShowLoadingDialog());
  EXPECT_EQ(host::win::headless::opened_urls(), std::vector<std::string>{address});
  // The page goes with the dialog, and no handle to it may stay behind.
  EXPECT_EQ(g_LoadingDialog.current_page, nullptr);
}

// Names are listed in the order of registration, while the releases run backwards, so what was set
// up later goes before what it may rest on.
TEST(Teardown, ReleasesRunLastFirst) {
  test_support::temp_roots_t roots;
  std::vector<int> order;
  RegisterRelease("one", [&] { order.push_back(1); });
  RegisterRelease("two", [&] { order.push_back(2); });
  EXPECT_EQ(ReleaseNames(), (std::vector<std::string>{"one", "two"}));
  RunReleases();
  EXPECT_EQ(order, (std::vector<int>{2, 1}));
  // Running the releases also empties the list. This matters here because the lambdas refer to the
  // local vector and must not be called again after the test.
  EXPECT_TRUE(ReleaseNames().empty());

}

}  // namespace
}  // namespace shell_test
