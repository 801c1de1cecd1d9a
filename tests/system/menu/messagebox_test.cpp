// The in-game message box: its buttons and cancel answers per style, the
// access keys and Space, the lines of its text, and the system box it
// becomes while the program closes.
#include "system/menu/messagebox.h"

#include <gtest/gtest.h>

#include <optional>

#include "host/ui/ui.h"
#include "scenario/state/SystemFlags.h"
#include "tests/system/system_fixture.h"

namespace {

using ostrel::system::messagebox_t;
using ostrel::system::OpenTopLevelMenu;
using ostrel::system::TopLevelMenuQueue;

// Opens boxes in the top-level queue and answers them in three ways: by a direct choice or cancel,
// by frames with a set of held keys, and by moving the menu's cursor. The callback puts the
// button's code in `answer`, which stays empty while the box is undecided. Reading sounds() also
// empties the list, so each check sees only what was played since the last one.
class MessageBox : public system_test::SystemTest {
 protected:
  // Opens a box whose answer lands in `answer`.
  std::shared_ptr<messagebox_t> open(const char* utf8_text, UINT style) {
    // Cleared for each box, so an answer to an earlier one cannot pass for this one's.
    answer.reset();
    const std::string text = cp932(utf8_text);
    auto box = std::make_shared<messagebox_t>(false, text.c_str(), nullptr, style, [this](int code) { answer = code; });
    OpenTopLevelMenu(box);
    return box;
  }
  std::optional<int> answer;
};

TEST_F(MessageBox, ButtonsAndCancelAnswersFollowTheStyle) {
  struct case_t {
    const char* name;
    UINT style;
    const char* shown;
    std::optional<int> cancel;  // none: the cancel is ignored
    std::vector<std::string> sounds;
  };
  // The low digit picks the button set. Set 0 shows no button yet its cancel answers 1, while the
  // unknown set 9 shows one button and ignores the cancel. The last row is set 4 with a high flag
  // that only takes away the sound.
  const case_t cases[] = {
      {"OK only", 0, "text", 1, {}},
      {"OK, Cancel", 1, "text|ＯＫ|キャンセル", 2, {"se002"}},
      {"Abort, Retry, Ignore", 2, "text|中止|再試行|無視", std::nullopt, {}},
      {"Yes, No, Cancel", 3, "text|はい|いいえ|キャンセル", 7, {"se002"}},
      {"Yes, No", 4, "text|はい|いいえ", 7, {"se002"}},
      {"Retry, Cancel", 5, "text|再試行|キャンセル", 2, {"se002"}},
      {"Cancel, Try again, Continue", 6, "text|キャンセル|再実行|続行", 2, {"se002"}},
      {"any other set", 9, "text|ＯＫ", std::nullopt, {}},
      {"silent Yes, No", 0x10000004, "text|はい|いいえ", 7, {}},
  };
  for (const case_t& c : cases) {
    SCOPED_TRACE(c.name);
    auto box = open("text", c.style);
    EXPECT_EQ(texts(*box), c.shown);
    cancel(*box);
    EXPECT_EQ(answer, c.cancel);
    EXPECT_EQ(sounds(), c.sounds);
    EXPECT_EQ(TopLevelMenuQueue().empty(), c.cancel.has_value()) << "an answered box leaves the queue";
    // A box that ignored its cancel is still queued and would stay in front of the next case's
    // box.
    TopLevelMenuQueue().clear();
  }
}

TEST_F(MessageBox, ADecisionAnswersTheButtonAndTheDefaultButtonTakesTheCursor) {
  // Row 0 is the text line, so the buttons start at row 1 and the second one, chosen by 0x100, is
  // row 2.
  auto box = open("text", 3 | 0x100);
  EXPECT_EQ(box->menu().cursor.row, 2) << "the second button";
  choose(*box, 2);
  EXPECT_EQ(answer, 2);
  EXPECT_EQ(sounds(), std::vector<std::string>{"se002"});
  // 0x300 asks for a fourth button, but the set has two, so the cursor stops at row 2.
  box = open("text", 4 | 0x300);
  EXPECT_EQ(box->menu().cursor.row, 2) << "kept on the last button";
  choose(*box, 6);
  EXPECT_EQ(answer, 6);
  EXPECT_TRUE(sounds().empty());
}

TEST_F(MessageBox, TheYKeyAnswersYesOnlyOnceItWasPressedWhileTheBoxWasOpen) {
  open("text", MB_YESNO);
  // A frame without keys lets the box see Y released, so the Y in the next frame is a new press.
  EXPECT_TRUE(frame({}));
  EXPECT_FALSE(frame({DIK_Y})) << "pressed: the box decides and holds the frame";
  EXPECT_EQ(answer, 6);

  frame({DIK_Y});  // held down before the next box opens
  open("text", MB_YESNO);
  EXPECT_TRUE(frame({DIK_Y}));
  EXPECT_TRUE(frame({DIK_Y}));
  EXPECT_FALSE(answer.has_value()) << "held since the box opened";
  // Only after this release does the same key count again.
  EXPECT_TRUE(frame({}));
  EXPECT_FALSE(frame({DIK_Y}));
  EXPECT_EQ(answer, 6);

  open("text", MB_YESNO);
  frame({});
  EXPECT_TRUE(frame({DIK_A})) << "no Abort button: the key does nothing";
  frame({});
  frame({DIK_N});
  EXPECT_EQ(answer, 7);
}

TEST_F(MessageBox, SpaceChoosesTheButtonItWasPressedAndReleasedOn) {
  auto box = open("text", MB_YESNO);
  frame({});
  frame({DIK_SPACE});  // pressed on Yes
  cancel(*box);        // the toolkit's cancel from Space is the box's own
  EXPECT_FALSE(answer.has_value());
  // Yes is row 1 and No row 2, so the release below falls on another button than the press.
  box->menu().cursor.row = 2;  // moved to No while held
  frame({DIK_SPACE});
  EXPECT_TRUE(frame({}));
  EXPECT_FALSE(answer.has_value()) << "released on another button";
  frame({DIK_SPACE});
  EXPECT_FALSE(frame({}));
  EXPECT_EQ(answer, 7);
}

TEST_F(MessageBox, LinesOfAnyLengthAndNoEmptyOnes) {
  // The doubled line end would give an empty line between the two; it is dropped.
  auto box = open("first\r\n\r\nsecond", MB_OK);
  EXPECT_EQ(texts(*box), "first|second");
  TopLevelMenuQueue().clear();
  const std::string long_line(6000, 'x');
  auto long_box = std::make_shared<messagebox_t>(false, long_line.c_str(), nullptr, MB_OK, nullptr);
  ASSERT_EQ(long_box->menu().columns[0].items.size(), 1u);
  EXPECT_EQ(long_box->menu().columns[0].items[0].text.size(), 6000u) << "no line is cut";
  // A null text still gives one line, a single space.
  auto empty = std::make_shared<messagebox_t>(false, nullptr, nullptr, MB_OK, nullptr);
  EXPECT_EQ(texts(*empty), " ");
}

TEST_F(MessageBox, WhileTheProgramClosesTheSystemBoxAsks) {
  // Both the flag and the answer must be set before the box opens, because the system box asks
  // within that call.
  Script::GetScenarioState().programClosing = 1;
  host::ui::answerer().push_message_box(IDNO);
  auto box = open("quit?", MB_YESNO);
  EXPECT_TRUE(box->win32_mode());
  ASSERT_EQ(host::ui::answerer().asked().size(), 1u);
  EXPECT_EQ(host::text::cp932_to_utf8(host::ui::answerer().asked()[0].caption), "お知らせ");
  // Dialog mode is switched on before the system box and off after it.
  EXPECT_EQ(dialog_mode, (std::vector<bool>{true, false}));
  EXPECT_FALSE(answer.has_value()) << "the answer comes with the posted result";
  MSG m;
  // With the same number as lower and upper limit, only the result message is taken from the
  // queue. No message loop runs in the test, so it is handed to the SystemMenu process by hand.
  ASSERT_TRUE(PeekMessageA(&m, g_MainWindow, ostrel::system::kMessageBoxResultMessage,
                           ostrel::system::kMessageBoxResultMessage, PM_REMOVE));
  EXPECT_EQ(FindProcessByName("SystemMenu")->WindowMessage(g_MainWindow, m.message, 0, 0), 0);
  EXPECT_EQ(answer, 7);
  Script::GetScenarioState().programClosing = 0;
}

}  // namespace
