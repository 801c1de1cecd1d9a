// The scene's links through the window's messages: the pointer hovering the
// nearest sprite link, the arrows walking to a link, a click or Enter
// choosing, a right click cancelling (or choosing the cancel link), a group
// without a chosen animation releasing the driver at once, input switched
// off, the link markers' fade, and links that can never be hit.
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <vector>

#include "core/sound/sound.h"
#include "host/win/win.h"
#include "scenario/Links.h"
#include "scenario/state/ScenarioState.h"
#include "scenario/ScriptProcess.h"
#include "scenario/state/ScriptVariables.h"
#include "scenario/layer/Timeline.h"
#include "ui/ui_hooks.h"
#include "tests/scenario/layer/layer_fixture.h"
#include "tests/support/main_window.h"

namespace {

class LinkInput : public layer_test::LayerTest {
 protected:
  // The interface sounds were asked for without files: no later test may
  // find that answer cached.
  void TearDown() override {
    ostrel::sound::clear_cache();
    layer_test::LayerTest::TearDown();
  }
  // A sprite link of the group at (x, y) whose hit rectangle is 100 x 100
  // around it.
  Script::CSprite* Link(const char* name, std::int32_t group, LONG x, LONG y) {
    Script::CSprite* sprite = BareSprite(name);
    sprite->x = static_cast<float>(x);
    sprite->y = static_cast<float>(y);
    sprite->bounds = {x - 50, y - 50, x + 50, y + 50};
    const char* const none[5] = {};
    Script::AddSpriteLink(name, group, none);
    return sprite;
  }
  void StartWait(bool cancelable, const char* cancelName = "") {
    Script::StartLinkSelect(cancelable, "", cancelName);
  }
  int Send(UINT message, WPARAM wparam = 0, LPARAM lparam = 0) {
    return process.WindowMessage(g_MainWindow, message, wparam, lparam);
  }
  int MoveTo(int x, int y) { return Send(WM_MOUSEMOVE, 0, MAKELPARAM(x, y)); }
  // Hands the posted pointer moves to the process, as the window would.
  void DeliverMoves() {
    MSG msg;
    while (PeekMessageA(&msg, g_MainWindow, WM_MOUSEMOVE, WM_MOUSEMOVE, PM_REMOVE))
      Send(msg.message, msg.wParam, msg.lParam);
  }
  static POINT Pointer() {
    POINT p{};
    GetCursorPos(&p);
    ScreenToClient(g_MainWindow, &p);
    return p;
  }

  test_support::main_window_t window;
  Script::CScriptProcess process;
  Script::ScenarioState& s = Script::GetScenarioState();
};

TEST_F(LinkInput, ThePointerHoversTheNearestSpriteWhoseRectangleHoldsIt) {
  Link("a", 1, 400, 300);
  Link("b", 2, 440, 300);
  StartWait(false);
  EXPECT_EQ(0, MoveTo(430, 300));
  EXPECT_EQ(1, s.hoveredLink);
  MoveTo(405, 300);
  EXPECT_EQ(0, s.hoveredLink);
  MoveTo(100, 100);
  EXPECT_EQ(-1, s.hoveredLink);
  // Without a wait the pointer hovers nothing.
  Script::ChooseLink(-1);
  MoveTo(400, 300);
  EXPECT_EQ(-1, s.hoveredLink);
}

TEST_F(LinkInput, LinksThatCanNeverBeHit) {
  // A sprite never drawn has the rectangle (0, 0, -1, -1); a picture of no size.
  Script::CSprite* sprite = Link("undrawn", 1, 0, 0);
  sprite->bounds = {0, 0, -1, -1};
  Colour("flat", 1, 0);
  Script::FindPictureLayer("flat")->width = 0;
  Script::LinkList().push_back({"flat", 2, {}});
  StartWait(false);
  for (const POINT p : {POINT{0, 0}, POINT{-1, -1}, POINT{1, 1}}) {
    MoveTo(static_cast<int>(p.x), static_cast<int>(p.y));
    EXPECT_EQ(-1, s.hoveredLink);
  }
  // A picture link of a size is hit within its area about its position.
  Script::FindPictureLayer("flat")->width = 64;
  MoveTo(20, 20);
  EXPECT_EQ(1, s.hoveredLink);
  EXPECT_FLOAT_EQ(3.0f, Script::FindPictureLayer("flat")->shakeAmplitudeX);
}

TEST_F(LinkInput, AnArrowMovesOntoALoneLinkOnlyWithoutFocus) {
  Link("only", 3, 600, 400);
  StartWait(false);
  window.move_pointer(100, 100);
  for (const WPARAM key : {VK_LEFT, VK_UP, VK_RIGHT, VK_DOWN}) {
    SCOPED_TRACE(key);
    s.hoveredLink = -1;
    window.move_pointer(100, 100);
    EXPECT_EQ(0, Send(WM_KEYDOWN, key));
    EXPECT_EQ(600, Pointer().x);
    EXPECT_EQ(400, Pointer().y);
    DeliverMoves();
    EXPECT_EQ(0, s.hoveredLink);
    // With the focus there is nowhere else to go.
    window.move_pointer(100, 100);
    Send(WM_KEYDOWN, key);
    EXPECT_EQ(100, Pointer().x);
  }
}

// A sprite a script moved past every number keeps its link: its place
// saturates where it becomes a point of the window, the arrows still walk
// and the cursor's move to it stops at the window's edge numbers.
TEST_F(LinkInput, ALinkAtAnInfinitePlaceStaysWithinThePointsOfTheWindow) {
  Link("near", 1, 400, 400);
  Script::CSprite* far = Link("far", 2, 0, 0);
  far->x = std::numeric_limits<float>::infinity();
  far->y = -std::numeric_limits<float>::infinity();
  Link("lost", 3, 0, 0)->x = std::numeric_limits<float>::quiet_NaN();
  POINT at{};
  ASSERT_TRUE(Script::LinkPosition(1, &at));
  EXPECT_EQ(at.x, std::numeric_limits<LONG>::max());
  EXPECT_EQ(at.y, std::numeric_limits<LONG>::min());
  ASSERT_TRUE(Script::LinkPosition(2, &at));
  EXPECT_EQ(at.x, 0);
  StartWait(false);
  MoveTo(400, 400);
  ASSERT_EQ(0, s.hoveredLink);
  Send(WM_KEYDOWN, VK_RIGHT);
  Send(WM_KEYDOWN, VK_DOWN);
  ui::UiHooks().CursorAutoMove = [] { return true; };
  far->timeline.push_back({});
  far->timeline.back().code = Script::kTimelineMoveTo;
  far->timeline.back().a.f = std::numeric_limits<float>::infinity();
  far->timeline.back().b.f = 1e30f;
  Script::StartLinkSelect(false, "far", "");
}

TEST_F(LinkInput, AnArrowPrefersTheLinkMostNearlyAlongItsWay) {
  Link("from", 1, 400, 400);
  Link("ahead", 2, 700, 420);   // right, nearly straight on
  Link("aside", 3, 500, 200);   // right, but mostly up
  Link("behind", 4, 100, 400);  // left
  StartWait(false);
  MoveTo(400, 400);
  ASSERT_EQ(0, s.hoveredLink);
  Send(WM_KEYDOWN, VK_RIGHT);
  DeliverMoves();
  EXPECT_EQ(1, s.hoveredLink);
  Send(WM_KEYDOWN, VK_LEFT);
  DeliverMoves();
  EXPECT_EQ(0, s.hoveredLink);
  Send(WM_KEYDOWN, VK_UP);
  DeliverMoves();
  EXPECT_EQ(2, s.hoveredLink);
}

TEST_F(LinkInput, AClickOrEnterChoosesAndTheDriverGoesOnAtOnce) {
  for (const bool byKey : {false, true}) {
    SCOPED_TRACE(byKey);
    Script::ClearLayers(nullptr);
    Link("left", 5, 300, 300);
    Link("right", 6, 700, 300);
    StartWait(false);
    MoveTo(700, 300);
    if (byKey) Send(WM_KEYDOWN, VK_RETURN);
    else Send(WM_LBUTTONDOWN);
    EXPECT_EQ(6, Script::GetVar("Code"));
    // No chosen animation in the group: nothing holds the driver.
    EXPECT_EQ(0, s.linkWaitPending);
    EXPECT_EQ(0, s.linkWaitActive);
    EXPECT_TRUE(Script::LinkList().empty());
    EXPECT_EQ(-1, s.hoveredLink);
  }
  EXPECT_EQ((std::vector<Script::ChoiceAnswer>{{1, 6}, {1, 6}}), Script::GetReplayRecord().choiceHistory);
}

TEST_F(LinkInput, ARightClickCancelsOnlyACancelableWait) {
  const struct {
    const char* name;
    bool cancelable;
    const char* cancelName;
    std::int32_t code;     // "Code" afterwards (99: untouched)
    std::int32_t active;   // the wait still runs
  } cases[] = {
      {"not cancelable", false, "", 99, 1},
      {"cancelled", true, "", -1, 0},
      {"the cancel link chosen", true, "EXIT", 8, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Script::ClearLayers(nullptr);
    Script::ClearLinks();
    s.linkWaitPending = 0;
    Script::SetVar("Code", 99);
    Link("stay", 7, 300, 300);
    Link("exit", 8, 700, 300);
    StartWait(c.cancelable, c.cancelName);
    EXPECT_EQ(0, Send(WM_RBUTTONDOWN));
    EXPECT_EQ(c.code, Script::GetVar("Code"));
    EXPECT_EQ(c.active, s.linkWaitActive);
    EXPECT_EQ(c.active, s.linkWaitPending);
  }
}

TEST_F(LinkInput, WhileInputIsDisabledClicksAndKeysDoNothing) {
  Link("door", 1, 400, 300);
  StartWait(true);
  MoveTo(400, 300);
  s.inputDisabled = 1;
  window.move_pointer(10, 10);
  for (const UINT m : {WM_LBUTTONDOWN, WM_RBUTTONDOWN}) EXPECT_EQ(0, Send(m));
  for (const WPARAM k : {WPARAM{VK_RETURN}, WPARAM{VK_ESCAPE}, WPARAM{VK_SPACE}, WPARAM{VK_RIGHT}, WPARAM{'A'}}) EXPECT_EQ(0, Send(WM_KEYDOWN, k));
  EXPECT_EQ(1, s.linkWaitActive);
  EXPECT_EQ(10, Pointer().x);
  s.inputDisabled = 0;
}

TEST_F(LinkInput, MarkersHideForTheFocusedLinkAndFadeForTheOthers) {
  Link("door", 1, 400, 300);
  Script::CSprite* own = BareSprite("_DOOR");
  Script::CSprite* other = BareSprite("_well");
  other->color = 0x00FFFFFF;
  StartWait(false);
  MoveTo(400, 300);
  EXPECT_EQ(0u, own->color >> 24);
  EXPECT_EQ(255u, other->color >> 24);
  ASSERT_EQ(2u, other->timeline.size());
  EXPECT_EQ(Script::kTimelineWait, other->timeline[0].code);
  EXPECT_DOUBLE_EQ(2.0, other->timeline[0].duration);
  EXPECT_EQ(Script::kTimelineAlpha, other->timeline[1].code);
  EXPECT_EQ(0, other->timeline[1].a.i);
  EXPECT_DOUBLE_EQ(1.0, other->timeline[1].duration);
  // Off the link, its own marker shows and fades too.
  MoveTo(10, 10);
  EXPECT_EQ(255u, own->color >> 24);
  EXPECT_EQ(2u, own->timeline.size());
}

}  // namespace
