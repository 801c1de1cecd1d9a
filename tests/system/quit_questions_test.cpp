// The questions before quitting and before returning to the title: one quit
// question however often it is asked, the window's Close item greyed while
// it is open, and the end of the program after the quit voice.
#include "system/quit_questions.h"

#include <gtest/gtest.h>

#include "host/ui/ui.h"
#include "host/win/win.h"
#include "tests/system/system_fixture.h"

namespace {

using ostrel::system::end_messagebox_t;
using ostrel::system::TopLevelMenuQueue;

// Asks the quit and title questions, answers them through the box's buttons, and reads what
// follows from the sounds, the posted messages and the state of the main window. SetUp makes
// pre_quit and post_quit answer false, so the program plays its default sounds until a test
// changes an answer. Both sounds() and posted() use up what they report, so a check covers what
// happened since the one before it.
class QuitQuestions : public system_test::SystemTest {
 protected:
  void SetUp() override {
    SystemTest::SetUp();
    // Hooks that leave the sound to the program.
    for (const char* name : {"pre_quit", "post_quit"}) hook_answers()[name] = false;
  }
  static bool close_greyed() {
    // GetMenuState returns -1 for an item that does not exist, which would also read as greyed.
    return (GetMenuState(GetSystemMenu(g_MainWindow, FALSE), static_cast<UINT>(SC_CLOSE), MF_BYCOMMAND) & MF_GRAYED) !=
           0;
  }
  // The program's own messages posted to the main window, in order.
  static std::vector<std::string> posted() {
    std::vector<std::string> out;
    MSG m;
    // The range starts at WM_USER (0x400), so system messages and WM_COMMAND stay out of the list.
    while (PeekMessageA(&m, g_MainWindow, 0x400, 0x4FF, PM_REMOVE))
      out.push_back(std::to_string(m.message) + "(" + std::to_string(m.wParam) + "," + std::to_string(m.lParam) + ")");
    return out;
  }
};

TEST_F(QuitQuestions, ASecondQuitRequestOpensNoSecondQuestionAndNoGivesCloseBack) {
  ostrel::system::ConfirmQuit();
  ostrel::system::ConfirmQuit();
  EXPECT_EQ(TopLevelMenuQueue().size(), 1u);
  EXPECT_EQ(sounds(), std::vector<std::string>{"se001"}) << "the pre_quit default, once";
  auto box = front_box();
  ASSERT_TRUE(std::dynamic_pointer_cast<end_messagebox_t>(box));
  EXPECT_EQ(texts(*box), "本当に終了してもよろしいですか？|はい|いいえ");
  EXPECT_TRUE(ostrel::system::IsQuitBoxOpen());
  EXPECT_TRUE(close_greyed());
  EXPECT_FALSE(host::ui::close_allowed(g_MainWindow)) << "the close button asks nothing more";
  choose(*box, IDNO);
  EXPECT_FALSE(close_greyed());
  EXPECT_FALSE(ostrel::system::IsQuitBoxOpen());
  EXPECT_TRUE(posted().empty());
}

TEST_F(QuitQuestions, YesEndsAtOnceUnlessTheQuitHookPlaysItsOwnVoice) {
  ostrel::system::ConfirmQuit();
  // Discards the sound of the opening question, so the next check hears the answer alone.
  sounds();
  choose(*front_box(), IDYES);
  EXPECT_EQ(sounds(), std::vector<std::string>{"se001"}) << "post_quit has no hook: the default sound";
  EXPECT_EQ(posted(), std::vector<std::string>{"1034(0,0)"}) << "the end, without a wait";
  EXPECT_FALSE(close_greyed());
  EXPECT_TRUE(IsWindowVisible(g_MainWindow));

  // True means the hook has played its own voice: the default sound is dropped, and 1036 goes out
  // ahead of the closing 1034.
  hook_answers()["post_quit"] = true;
  g_Windowed = true;
  ostrel::system::ConfirmQuit();
  sounds();
  choose(*front_box(), IDYES);
  EXPECT_TRUE(sounds().empty());
  EXPECT_EQ(posted(), (std::vector<std::string>{"1036(0,1)", "1034(0,0)"})) << "the voice's wait, then the end";
  RECT region{};
  // The window has been given a region as well as being hidden; a window without one would make
  // this false.
  EXPECT_TRUE(host::win::window_region(g_MainWindow, &region));
  EXPECT_FALSE(IsWindowVisible(g_MainWindow)) << "a one-pixel window is hidden";
}

TEST_F(QuitQuestions, TheTitleQuestionAsksAndNoChangesNothing) {
  // Replaces the recording hooks with two that append to `calls`, so the final "pre" proves that
  // No did not run post_restart.
  lua("calls = '' system_voice = { pre_restart = function() calls = calls .. 'pre' return true end, "
      "post_restart = function() calls = calls .. 'post' end }");
  EXPECT_TRUE(ostrel::system::ConfirmReturnToTitle());
  EXPECT_EQ(sounds(), std::vector<std::string>{"se001"}) << "always, whatever the hook answered";
  auto box = front_box();
  ASSERT_TRUE(box);
  EXPECT_EQ(texts(*box), "タイトルに戻ってもよろしいですか？|はい|いいえ");
  choose(*box, IDNO);
  EXPECT_TRUE(TopLevelMenuQueue().empty());
  EXPECT_EQ(Global("calls"), "pre");
  EXPECT_EQ(sounds(), std::vector<std::string>{"se002"});
}

}  // namespace
