// The message menu of `_Message` on the real list menu: its lines cut at
// CR, LF and "/" with the "*" and "+" marks, the backlog entry recorded at
// once without braced groups, the place on the picture area, the script held
// until the message is dismissed, and the menu's events (closing, the
// backlog opened from the first line or the wheel, nothing while the
// backlog shows, the menu active before coming back).
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include <cstring>
#include <string>
#include <vector>

#include "host/input/input_types.h"
#include "host/text/text.h"
#include "scenario/state/ScenarioState.h"
#include "scenario/state/ScriptVariables.h"
#include "scenario/backlog/Backlog.h"
#include "scenario/choices/MessageMenu.h"
#include "scenario/text/WindowRecords.h"
#include "platform/d3d/d3d_font.h"
#include "script_api/ScriptAPI.h"
#include "tests/support/story_stage.h"
#include "ui/screen_metrics.h"
#include "ui/text_measure.h"
#include "ui/list_menu/list_menu.h"

namespace {

// Drives the message menu two ways: directly through ShowMessageMenu and its event handler, and
// from a Lua script run frame by frame on the story stage. Results are read back from the menu
// object, the global menu list and the backlog, all of which outlast a single call. The table
// tests therefore compare backlog growth and remove their menus before the next row. TearDown
// destroys the backlog window before the stage beneath it goes down.
class MessageMenu : public test_support::StoryStage {
 protected:
  MessageMenu() : StoryStage(&OpenScriptAPI) {}
  void TearDown() override {
    B().DestroyWindow();
    StoryStage::TearDown();
  }

  static Script::CBacklog& B() { return Script::CBacklog::GetInstance(); }
  // Compares addresses without ever reading through `menu`, so it may be asked about a menu that
  // has already been deleted.
  static bool Alive(const CMenu* menu) {
    for (const CMenu* m : CMenu::List())
      if (m == menu) return true;
    return false;
  }
  static std::vector<std::string> Items(const CMenu& menu) {
    std::vector<std::string> out;
    for (const CMenuItem* item : menu.items) out.push_back(host::text::cp932_to_utf8(item->text));
    return out;
  }
  // The backlog must hold an entry, since back() on an empty list is undefined; the caller asserts
  // the count first.
  static std::vector<std::string> LastEntry() {
    std::vector<std::string> out;
    for (const std::string& l : B().Entries().back().lines) out.push_back(host::text::cp932_to_utf8(l));
    return out;
  }
  // The story on top with its page waiting, so the backlog may open.
  void Waiting() {
    // The script returns at once, so the page wait comes from the two states written below and not
    // from a running message.
    script("start", "return nil");
    ASSERT_TRUE(start());
    frame();
    state().clickWait = 1;
    Script::GetMessageWindow(0).displayState = 2;
  }

};

TEST_F(MessageMenu, LinesMarksAndTheRecordedText) {
  // Each row gives the text and then what it yields per line. A plain line has flags 2; "*" adds 8
  // (10) and its own colour, "+" adds 4 (6) and stays white. In "a{12}b/c{open" the menu keeps the
  // braces, while the record drops the closed group, leaving "ab", and everything after an
  // unclosed brace, leaving "c".
  const struct {
    const char* name;
    const char* text;
    std::vector<std::string> items;
    std::vector<std::uint32_t> flags;
    std::vector<std::uint32_t> colours;
    std::vector<std::string> recorded;
  } cases[] = {
      {"a slash cuts", "word/other", {"word", "other"}, {2, 2}, {0xFFFFFFFF, 0xFFFFFFFF}, {"word", "other"}},
      {"the marks are dropped", "*marked\r\n+centred", {"marked", "centred"}, {10, 6}, {0xFF0090FF, 0xFFFFFFFF},
       {"marked", "centred"}},
      {"no empty lines from CR LF and the ends", "\r\nA\r\n\r\nB\n", {"A", "B"}, {2, 2}, {0xFFFFFFFF, 0xFFFFFFFF},
       {"A", "B"}},
      {"braced groups leave the record", "a{12}b/c{open", {"a{12}b", "c{open"}, {2, 2}, {0xFFFFFFFF, 0xFFFFFFFF},
       {"ab", "c"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Entries from earlier rows stay in the backlog, so the check is growth by exactly one. No
    // frame runs before it, which proves the entry is recorded inside the call.
    const std::size_t before = B().Entries().size();
    CMenu* menu = Script::ShowMessageMenu(c.text, false, 100);
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(CMenu::Active(), menu);
    EXPECT_EQ(Items(*menu), c.items);
    std::vector<std::uint32_t> flags, colours;
    for (const CMenuItem* item : menu->items) {
      flags.push_back(item->flags);
      colours.push_back(item->colour);
    }
    EXPECT_EQ(flags, c.flags);
    EXPECT_EQ(colours, c.colours);
    EXPECT_TRUE(menu->flags & CMenu::kNoCursor);
    ASSERT_EQ(B().Entries().size(), before + 1);
    EXPECT_EQ(LastEntry(), c.recorded);
    EXPECT_TRUE(B().Entries().back().name.empty());
    delete menu;
  }
}

TEST_F(MessageMenu, AnyPlaceAScriptGivesSaturates) {
  // The picture's top plus a span beyond the range stays in it (and never
  // becomes the value that means "placed by the menu").
  Waiting();
  const double inf = std::numeric_limits<double>::infinity();
  // Converting NaN or a double beyond int's range to int is undefined in C++, so the place has to
  // be limited before the conversion. The list takes both ends of int, both infinities, NaN and a
  // finite value far too large.
  for (const double position : {2147483647.0, -2147483648.0, inf, -inf, std::nan(""), 1e300}) {
    SCOPED_TRACE(position);
    Script::ShowMessage("a", false, position);
    CMenu* menu = CMenu::Active();
    ASSERT_NE(menu, nullptr);
    EXPECT_NE(menu->y, CMenu::kAuto);
    delete menu;
  }
}

// On a screen smaller than 1280 x 720 the base font size shrinks with the
// rows; the text must shrink with them, or the lines overlap each other and
// the frame.
TEST_F(MessageMenu, EachLineFitsItsRowInsideTheBox) {
  const int saved = ui::ScreenMetrics().default_text_height;
  for (const int base : {15, 25}) {
    SCOPED_TRACE(base);
    ui::ScreenMetrics().default_text_height = base;
    // The menu takes cp932 text. The second byte of a cp932 character is never below 0x40, so the
    // "/" (0x2F) that cuts this into two rows cannot be half of a character.
    const std::string text = host::text::utf8_to_cp932("苔むした洞窟の入口に着いた。/奥から冷たい風が吹いてくる。");
    CMenu* menu = Script::ShowMessageMenu(text, false, 100);
    ASSERT_NE(menu, nullptr);
    ASSERT_NE(menu->font.get(), nullptr);
    // The row is 1.2 times the base size, cut to a whole number: 15 gives 18 and 25 gives 30.
    EXPECT_EQ(menu->rowHeight, static_cast<int>(static_cast<float>(base) * 1.2f));
    EXPECT_EQ(menu->fontDesc.lfHeight, base);
    // The font's full line advance is checked as well as the measured height, since either one
    // exceeding the row would make neighbouring lines overlap.
    const int line = menu->font->LineFeed();
    ASSERT_EQ(menu->items.size(), 2u);
    for (int i = 0; i < 2; ++i) {
      SCOPED_TRACE(i);
      RECT row{};
      ASSERT_EQ(menu->GetItemRect(&row, i), 1);
      const char* t = menu->items[static_cast<std::size_t>(i)]->text;
      int w = 0, h = 0;
      ui::MeasureText(menu->font.get(), t, t + std::strlen(t), &w, &h);
      EXPECT_LE(line, row.bottom - row.top) << "the text's line fits its row";
      EXPECT_LE(h, row.bottom - row.top);
      EXPECT_LE(w, menu->listRect.right - menu->listRect.left) << "the box is as wide as the text";
      EXPECT_GE(row.top, menu->listRect.top);
      EXPECT_LE(row.bottom, menu->listRect.bottom);
    }
    delete menu;
  }
  ui::ScreenMetrics().default_text_height = saved;
}

TEST_F(MessageMenu, TheScriptWaitsUntilTheMessageIsDismissed) {
  // The script runs again after returning nil, so 'shown' lets only the first run open the
  // message; later runs count in 'after'. "#0" is replaced by the value of Result, here 3.
  script("start",
         "if GetVar('shown') == 0 then SetVar('shown', 1) SetVar('Result', 3)\n"
         "_Message('#0 apples/*second', true, 0.5) return nil end\n"
         "SetVar('after', GetVar('after') + 1) return nil");
  ASSERT_TRUE(start());
  frame();
  CMenu* menu = CMenu::Active();
  ASSERT_NE(menu, nullptr);
  EXPECT_EQ(Items(*menu), (std::vector<std::string>{"3 apples", "second"}));
  EXPECT_TRUE(menu->flags & CMenu::kModal);
  const Script::MessageMetrics m = Script::Metrics();
  // A place of 0.5 means the picture's top plus half its height, in whole pixels.
  EXPECT_EQ(menu->y, m.picture.top + (m.picture.bottom - m.picture.top) / 2);
  for (int i = 0; i < 5; ++i) frame();
  EXPECT_EQ(Script::GetVar("after"), 0) << "held while the message shows";
  press({DIK_RETURN});
  frame();
  EXPECT_FALSE(Alive(menu));
  // The frame with the key press closes the menu; the script gets one more frame to go on. The
  // count is tested as at least 1 because every further run adds to it.
  frame();
  EXPECT_GE(Script::GetVar("after"), 1);
}

TEST_F(MessageMenu, EventsCloseOrOpenTheBacklog) {
  Waiting();
  // An ordinary menu is made active first, so that the message menu has something to remember in
  // `user` and to reactivate when it closes.
  CMenu* before = CMenu::Create(new CMenu(), CMenu::kAuto, 0, 0, 20, nullptr, nullptr, 0x80000000u);
  ASSERT_NE(before, nullptr);
  before->Activate();
  const struct {
    const char* name;
    int code;
    // The row index for key and choice events, but the direction for the wheel (code 13): -1 is
    // up, 1 is down.
    std::intptr_t item;
    bool backlogShown;  // before the event
    double hold;
    // The handler answers 1 only in the rows where it closed the menu; opening the backlog still
    // answers 0.
    int result;
    bool closed, backlogOpened;
  } cases[] = {
      {"Down on the first line moves on", 10, 0, false, 0, 0, false, false},
      {"Down on the last line closes", 10, 1, false, 0, 1, true, false},
      {"Up on the second line only moves", 9, 1, false, 0, 0, false, false},
      {"Up on the first line opens the backlog", 9, 0, false, 0, 0, false, true},
      {"Page Up on the first line too", 5, 0, false, 0, 0, false, true},
      {"a wheel turn up opens the backlog", 13, -1, false, 0, 0, false, true},
      {"a wheel turn down closes", 13, 1, false, 0, 1, true, false},
      {"nothing while the backlog shows", 13, 1, true, 0, 0, false, false},
      {"a choice during the hold is ignored", 1, 0, false, 0.1, 0, false, false},
      {"cancel closes", 2, 0, false, 0, 1, true, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Clears the hold left by the previous row; the row's own hold is set only once the menu is
    // up.
    state().effectHoldTimer = 0;
    // With two lines, index 0 is the first and index 1 is both the second and the last.
    CMenu* menu = Script::ShowMessageMenu("one/two", true, 100);
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(menu->user, before) << "the active menu is kept";
    if (c.backlogShown) B().Open(false);
    state().effectHoldTimer = c.hold;
    EXPECT_EQ(Script::MessageMenuNotify(menu, c.code, c.item, menu->user), c.result);
    EXPECT_EQ(!Alive(menu), c.closed);
    // Where the test itself opened the backlog, its being open does not count as the event's
    // doing.
    EXPECT_EQ(!c.backlogShown && B().IsOpen(), c.backlogOpened);
    if (c.closed) {
      EXPECT_EQ(CMenu::Active(), before) << "the menu before comes back";
    }
    if (B().IsOpen()) B().Close();
    B().DestroyWindow();
    // A closed menu has already been deleted by the handler, so only a surviving one is deleted
    // here.
    if (Alive(menu)) delete menu;
    Script::GetMessageWindow(0).displayState = 2;
    before->Activate();
  }
}

}  // namespace
