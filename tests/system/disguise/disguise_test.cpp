// The screen disguise: which one F1 makes for the mode's type, its question
// before the game comes back, and what it silences and hides meanwhile.
#include "system/disguise/disguise.h"

#include <gtest/gtest.h>

#include "base/registry_store.h"
#include "host/ui/answerer.h"
#include "host/ui/ui.h"
#include "platform/sound/DirectSound.h"
#include "tests/system/system_fixture.h"

namespace {

// Toggles the disguise as F1 does and reads the result from the program's shared state:
// g_Disguise, the window's title, the class icon and the sound ceiling. The type comes from the
// registry value that goes with g_Windowed, so a test sets both before the first toggle. Questions
// are answered from the answerer's queue, so each press or step must be queued before the toggle
// that uses it.
class Disguise : public system_test::SystemTest {
 protected:
  void SetUp() override {
    SystemTest::SetUp();
    ostrel::system::RegisterDisguiseDialogs();
    SetWindowTextA(g_MainWindow, "game");
    saved_windowed_ = g_Windowed;
  }
  // A test that stops halfway can leave its disguise up, so it is released here while the base
  // fixture still stands; the null check covers tests that already brought the game back.
  void TearDown() override {
    if (g_Disguise) g_Disguise->Release();
    g_Windowed = saved_windowed_;
    SystemTest::TearDown();
  }
  // The zeroed buffer makes a blank title come back as "".
  static std::string title() {
    char text[64] = {};
    GetWindowTextA(g_MainWindow, text, sizeof text);
    return text;
  }
  // This is the icon of the window class, so a test keeps the value from before the toggle to
  // compare with afterwards.
  static ULONG_PTR icon() { return GetClassLongPtrA(g_MainWindow, GCLP_HICON); }
  static ULONG_PTR icon_of(int id) { return reinterpret_cast<ULONG_PTR>(LoadIconA(nullptr, MAKEINTRESOURCEA(id))); }
  // Counts the question dialog alone, so the editor's own dialog does not add to the number.
  static std::size_t questions() {
    std::size_t n = 0;
    for (const host::ui::asked_t& a : host::ui::answerer().asked())
      n += a.kind == host::ui::asked_t::dialog && a.dialog_id == ostrel::system::kQuestionDialog;
    return n;
  }
  bool saved_windowed_ = true;
};

TEST_F(Disguise, AnUnknownTypeHidesTheGameBehindABlackScreenUntilYes) {
  g_Windowed = true;
  RegWriteDword("main", "WindowDisguiseType", 5);
  const ULONG_PTR game_icon = icon();
  EXPECT_TRUE(ostrel::system::IsDisguiseAvailable());
  EXPECT_TRUE(ostrel::system::ToggleDisguise());
  ASSERT_NE(dynamic_cast<TDISGUISE_BLACK*>(g_Disguise), nullptr);
  EXPECT_EQ(title(), "") << "the title bar is blank";
  EXPECT_EQ(icon(), icon_of(102)) << "the game's own icon";
  // DirectSound counts volume in hundredths of a decibel: -10000 is its lowest value and 0 leaves
  // the sound as it is.
  EXPECT_EQ(g_DirectSound->m_masterCeiling, -10000) << "every sound silenced";
  EXPECT_TRUE(g_Disguise->Draw());

  // No press is queued here, and the answerer's own reply counts as No.
  EXPECT_FALSE(ostrel::system::ToggleDisguise()) << "No to the question keeps it";
  EXPECT_NE(g_Disguise, nullptr);
  EXPECT_EQ(questions(), 1u);

  host::ui::answerer().push_dialog_press(IDYES);
  EXPECT_TRUE(ostrel::system::ToggleDisguise());
  EXPECT_EQ(g_Disguise, nullptr);
  EXPECT_EQ(title(), "game");
  EXPECT_EQ(icon(), game_icon);
  EXPECT_EQ(g_DirectSound->m_masterCeiling, 0);
}

TEST_F(Disguise, TheTrayInFullScreenComesBackWithoutAQuestion) {
  g_Windowed = false;
  RegWriteDword("main", "FullScreenDisguiseType", 3);
  EXPECT_TRUE(ostrel::system::ToggleDisguise());
  ASSERT_NE(g_Disguise, nullptr);
  // Asked directly, the tray gives 0 without opening a dialog, so the next toggle needs no queued
  // press.
  EXPECT_EQ(g_Disguise->AskQuit(nullptr, nullptr, 0, 0), 0);
  EXPECT_TRUE(ostrel::system::ToggleDisguise());
  EXPECT_EQ(g_Disguise, nullptr);
  EXPECT_EQ(questions(), 0u);
}

TEST_F(Disguise, TypeZeroDoesNothing) {
  g_Windowed = true;
  RegWriteDword("main", "WindowDisguiseType", 0);
  EXPECT_FALSE(ostrel::system::IsDisguiseAvailable());
  EXPECT_FALSE(ostrel::system::ToggleDisguise());
  EXPECT_EQ(g_Disguise, nullptr);
}

TEST_F(Disguise, TheEditorShowsTheMemoAndKeepsWhatWasTyped) {
  g_Windowed = true;
  RegWriteDword("main", "WindowDisguiseType", 2);
  const ULONG_PTR game_icon = icon();
  ASSERT_TRUE(host::fs::replace_file(roots.root(host::fs::folder_t::write) + "memo.txt", "note"));
  std::string shown;
  // The step runs while the editor is open, inside ToggleDisguise, so what holds only during the
  // disguise is checked here. The references it captures stay valid because the toggle is called
  // in this same scope.
  host::ui::answerer().push_dialog_step([&](HWND dialog) {
    char text[64] = {};
    GetDlgItemTextA(dialog, ostrel::system::kEditorText, text, sizeof text);
    shown = text;
    EXPECT_NE(dynamic_cast<TDISGUISE_NOTEPAD*>(g_Disguise), nullptr);
    EXPECT_EQ(icon(), icon_of(101)) << "the editor's icon";
    const auto* font = host::ui::font_record(reinterpret_cast<HFONT>(
        SendDlgItemMessageA(dialog, ostrel::system::kEditorText, WM_GETFONT, 0, 0)));
    EXPECT_NE(font, nullptr) << "the editor's text has its font";
    if (font) {
      EXPECT_EQ(font->lfHeight, 14);
    }
    SetDlgItemTextA(dialog, ostrel::system::kEditorText, "note\r\nmore");
    // The restore command leads to the question, which takes the next queue entry, the IDYES
    // pushed after this step.
    SendMessageA(dialog, WM_COMMAND, ostrel::system::kRestoreCommand, 0);
    return true;
  });
  host::ui::answerer().push_dialog_press(IDYES);
  EXPECT_TRUE(ostrel::system::ToggleDisguise());
  EXPECT_EQ(shown, "note");
  EXPECT_EQ(g_Disguise, nullptr) << "the editor closed and the game is back";
  std::string bytes;
  ASSERT_TRUE(host::fs::read_file(roots.root(host::fs::folder_t::write) + "memo.txt", bytes));
  EXPECT_EQ(bytes, "note\r\nmore");
  EXPECT_EQ(icon(), game_icon);
  EXPECT_EQ(title(), "game");
}

TEST_F(Disguise, F1InTheEditorAsksAndBringsTheGameBack) {
  g_Windowed = true;
  RegWriteDword("main", "WindowDisguiseType", 2);
  // The key is posted, not sent: it waits in the queue until the step has returned and the
  // editor's message loop fetches it.
  auto press_f1 = [](HWND) {
    PostMessageA(g_MainWindow, WM_KEYDOWN, VK_F1, 0x003B0001);
    return true;
  };
  bool kept = false;
  // The queue is used up in order: F1 in the editor, No, F1 in the editor that stayed, Yes.
  host::ui::answerer().push_dialog_step(press_f1);
  host::ui::answerer().push_dialog_press(IDNO);
  host::ui::answerer().push_dialog_step([&](HWND dialog) {
    // Starts false and is set only here, so the check below also fails if the second step never
    // ran.
    kept = dynamic_cast<TDISGUISE_NOTEPAD*>(g_Disguise) != nullptr && IsWindow(dialog);
    return press_f1(dialog);
  });
  host::ui::answerer().push_dialog_press(IDYES);
  EXPECT_TRUE(ostrel::system::ToggleDisguise());
  EXPECT_TRUE(kept) << "No to the question keeps the editor";
  EXPECT_EQ(questions(), 2u) << "each F1 asks once";
  EXPECT_EQ(g_Disguise, nullptr) << "Yes closes the editor and the game is back";
  EXPECT_EQ(title(), "game");
}

}  // namespace
