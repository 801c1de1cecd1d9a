// The top-level menus' host: the hooks newest first, a hook that holds the
// scene, and the scene's list menus, balloons and sprites suspended while any menu is
// open and given back when the last one ends.
#include "system/menu/toplevel.h"

#include <gtest/gtest.h>

#include "core/top_level.h"
#include "platform/d3d/d3d_font.h"
#include "scenario/state/ScenarioState.h"
#include "scenario/sprites/ISprite.h"
#include "tests/platform/d3d/d3d_fixture.h"
#include "tests/support/ui_tables.h"
#include "tests/system/system_fixture.h"
#include "ui/balloon.h"
#include "ui/list_menu/list_menu.h"
#include "ui/menu2/text_style.h"

namespace {

using ostrel::system::OpenTopLevelMenu;
using ostrel::system::TopLevelMenuQueue;
using ostrel::system::TopLevelTextStyle;

// A menu whose hook notes each message and answers as told.
class noting_menu_t : public ostrel::system::toplevel_menu_ex {
 public:
  // The journal belongs to the fixture. The base TearDown empties the menu queue while the
  // fixture's members still exist, so the pointer outlasts the queued menus.
  noting_menu_t(std::string name, std::vector<std::string>* journal)
      : toplevel_menu_ex(false), name_(std::move(name)), journal_(journal) {}
  // Any decision closes the menu, whatever the arguments, which lets a test end a menu from inside
  // its own Decide call.
  void OnMenuInput(menu2::CMenu2&, bool, const menu2::Grid*) override { Close(1); }
  bool OnWindowMessage(HWND, UINT message, WPARAM, LPARAM) override {
    // The message is noted by its decimal number, so WM_KEYDOWN (0x100) from the menu "box" reads
    // "box:256".
    journal_->push_back(name_ + ":" + std::to_string(message));
    return answer;
  }
  // True passes the message on to the next older hook; false consumes it there.
  bool answer = true;

 private:
  std::string name_;
  std::vector<std::string>* journal_;
};

class TopLevelHost : public system_test::SystemTest {
 protected:
  void SetUp() override {
    SystemTest::SetUp();
    test_support::fill_ui_tables();  // what the list menus ask of the shell
  }
  std::shared_ptr<noting_menu_t> open(const char* name) {
    auto menu = std::make_shared<noting_menu_t>(name, &journal);
    OpenTopLevelMenu(menu);
    return menu;
  }
  // Looked up by name at each call, so null means the host process has ended.
  static CProcess* host() { return FindProcessByName("SystemMenu"); }
  std::vector<std::string> journal;
};

TEST_F(TopLevelHost, TheNewestHookHearsFirstAndAFalseAnswerStopsTheMessage) {
  auto menu = open("menu");
  auto box = open("box");
  ASSERT_NE(host(), nullptr);
  EXPECT_EQ(GetTopProcess(), host()) << "the host is on top";
  EXPECT_EQ(host()->WindowMessage(g_MainWindow, WM_KEYDOWN, 0, 0), 1);
  EXPECT_EQ(journal, (std::vector<std::string>{"box:256", "menu:256"}));

  journal.clear();
  box->answer = false;
  EXPECT_EQ(host()->WindowMessage(g_MainWindow, WM_KEYDOWN, 0, 0), 0) << "consumed";
  // frame() runs the host's Update, which sends message 1104 through the hooks; the box answers
  // false, so Update returns 0 and the older menu hears nothing.
  EXPECT_FALSE(frame()) << "held on the frame message: the scene under it waits";
  EXPECT_EQ(journal, (std::vector<std::string>{"box:256", "box:1104"}));

  journal.clear();
  box->Close(0);
  // Both steps are needed: Close takes the box out of the queue, and the reset drops the last
  // reference the test holds.
  box.reset();
  EXPECT_TRUE(frame()) << "the closed box's hook is skipped";
  EXPECT_EQ(journal, std::vector<std::string>{"menu:1104"});
}

TEST_F(TopLevelHost, TheSceneIsSuspendedWhileAnyMenuIsOpenAndGivenBackAfterTheLast) {
  auto* list = new CMenu();
  // Starts with the input bits clear, so 0x8002 seen later was set by the suspension.
  list->flags = 0;
  CMenuItem item{};
  item.colour = 0xFF80C0FF;
  list->AddItem(item);
  list->Activate();
  auto* shown = new CBalloon();
  auto* hidden = new CBalloon();
  // Bit 0x4 hides a balloon. Setting it beforehand checks that giving the scene back does not show
  // what was already hidden.
  hidden->flags = 0x4;
  ISprite playing;
  playing.flags = ISprite::kAutoDraw | ISprite::kPlaying | ISprite::kLoop;
  ISprite still;
  // Without kPlaying, this sprite shows whether the bits taken from each sprite are remembered
  // separately.
  still.flags = ISprite::kAutoDraw;

  auto first = open("first");
  EXPECT_EQ(playing.flags, ISprite::kLoop) << "neither drawn nor played beneath the menus";
  EXPECT_EQ(still.flags, 0u);
  EXPECT_TRUE(ostrel::core::top_level_open()) << "the scene cores heard it opened";
  EXPECT_EQ(Script::GetScenarioState().systemScreenOpen, 1);
  EXPECT_EQ(list->flags & 0x8002u, 0x8002u) << "the list menu takes no input";
  // Each colour channel is halved, rounding down: 0x80 gives 0x40, 0xC0 gives 0x60 and 0xFF gives
  // 0x7F.
  EXPECT_EQ(list->items[0]->colour, 0xFF40607Fu) << "dimmed, alpha kept";
  EXPECT_EQ(shown->flags & 0x4u, 0x4u);
  auto second = open("second");
  // The older menu goes first, so the suspension must hang on any menu being open and not on the
  // one that started it.
  first->Close(0);
  first.reset();
  EXPECT_NE(host(), nullptr) << "the host stays while a menu is open";
  // Still dimmed once: a second halving when the second menu opened would have given 0xFF20303F.
  EXPECT_EQ(list->items[0]->colour, 0xFF40607Fu);

  second->Close(1);
  second.reset();
  EXPECT_EQ(host(), nullptr);
  EXPECT_FALSE(ostrel::core::top_level_open());
  EXPECT_EQ(Script::GetScenarioState().systemScreenOpen, 0);
  EXPECT_EQ(list->flags & 0x8002u, 0u) << "its input back";
  EXPECT_EQ(list->items[0]->colour, 0xFF80C0FFu);
  EXPECT_EQ(CMenu::Active(), list);
  EXPECT_EQ(shown->flags & 0x4u, 0u);
  EXPECT_EQ(hidden->flags & 0x4u, 0x4u) << "a balloon hidden before stays hidden";
  EXPECT_EQ(playing.flags, ISprite::kAutoDraw | ISprite::kPlaying | ISprite::kLoop) << "its animation goes on";
  EXPECT_EQ(still.flags, ISprite::kAutoDraw) << "a still sprite is not set playing";
  shown->Destroy();
  hidden->Destroy();
  delete list;
}

TEST_F(TopLevelHost, AMenuClosedFromItsOwnDecisionEndsSafely) {
  auto menu = open("menu");
  std::weak_ptr<noting_menu_t> watch = menu;
  menu2::CMenu2& grid = menu->menu();
  // From here the queue alone owns the menu, and grid is a reference into it.
  menu.reset();
  // Close removes the menu from the queue while its own grid is still inside Decide, so something
  // must keep it alive until the call returns. Afterwards grid refers to a destroyed object and
  // must not be used.
  grid.Decide(true, &grid.cursor, false);  // OnMenuInput closes it
  EXPECT_TRUE(watch.expired());
  EXPECT_TRUE(TopLevelMenuQueue().empty());
  EXPECT_EQ(host(), nullptr);
}

using TopLevelFonts = d3d_test::DeviceTest;

TEST_F(TopLevelFonts, AreKeptBetweenOpeningsUntilTheFontsAreReleased) {
  // Weak, so that the test itself does not keep the font's shared sheet alive.
  std::weak_ptr<D3DFont::SSharedObject> sheet;
  {
    const std::shared_ptr<menu2::CTextStyle> style = TopLevelTextStyle(23);
    ASSERT_TRUE(style && style->font);
    sheet = style->font->shared;
  }
  ASSERT_FALSE(sheet.expired());  // no menu holds the font now, and it is still there
  const std::shared_ptr<menu2::CTextStyle> again = TopLevelTextStyle(23);
  ASSERT_TRUE(again && again->font);
  EXPECT_EQ(sheet.lock(), again->font->shared);
  D3DFont::ReleaseAll();  // as when the device goes
  // The style is asked for anew, since `again` was made before the release; a release must not
  // leave a style without a sheet.
  const std::shared_ptr<menu2::CTextStyle> after = TopLevelTextStyle(23);
  ASSERT_TRUE(after && after->font);
  EXPECT_TRUE(after->font->shared);
}

}  // namespace
