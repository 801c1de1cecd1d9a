// The widget container through a test widget: groups and focus, passes that
// survive changes made by the widgets they call, the frame's input and the
// stencil passes' references.
#include "ui/menu2/widgets.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "tests/support/main_window.h"
#include "core/frame_input.h"
#include "host/input/input_types.h"
#include "tests/platform/d3d/d3d_fixture.h"
#include "tests/ui/menu2/widget_fixture.h"
#include "ui/ui_hooks.h"
#include "tests/support/ui_tables.h"

namespace {

using menu2::CWidgets;
using widget_test::TestWidget;

// The journal is passed on as a raw pointer, so it has to outlive the widget that writes to it.
std::shared_ptr<TestWidget> Make(std::vector<std::string>* journal, const std::string& name) {
  return std::make_shared<TestWidget>(journal, name);
}

// The container is a process-wide singleton, so the fixture resets it on both sides of a test.
// Tests read results from two places: the journal the widgets write to, and the container's own
// fields.
class WidgetsTest : public d3d_test::DeviceTest {
 protected:
  // The depth format goes into the global parameters before the base SetUp, so that the device is
  // started with the format the fixture chose. The old parameters are saved first, for TearDown to
  // put back.
  void SetUp() override {
    saved_pp_ = g_PresentParameters;
    g_PresentParameters.AutoDepthStencilFormat = depth_format_;
    DeviceTest::SetUp();
    widget_test::ResetWidgets();
    test_support::fill_ui_tables();
  }
  // Teardown runs from the users down to what they use: the widgets go while the container and the
  // device still exist, then the container is reset, then the device ends, and only then are the
  // global parameters restored.
  void TearDown() override {
    widgets_.clear();
    widget_test::ResetWidgets();
    DeviceTest::TearDown();
    g_PresentParameters = saved_pp_;
  }
  CWidgets& all() { return CWidgets::GetInstance(); }
  // The returned pointer is borrowed from widgets_. It stays valid when the vector grows, since
  // only the shared pointers move, and ends when the entry is erased.
  TestWidget* Add(const std::string& name) {
    widgets_.push_back(Make(&journal_, name));
    return widgets_.back().get();
  }
  // One whole frame of drawing.
  void DrawFrame() {
    all().Frame();
    all().EndFrame();
  }
  // Keeps the journal's order and drops input lines, so a test can compare the whole sequence of
  // mask and draw calls.
  std::vector<std::string> Drawn() {
    std::vector<std::string> out;
    for (const auto& line : journal_)
      if (line.find(":draw") != std::string::npos || line.find(":mask") != std::string::npos) out.push_back(line);
    return out;
  }

  D3DFORMAT depth_format_ = D3DFMT_D24S8;
  D3DPRESENT_PARAMETERS saved_pp_{};
  std::vector<std::string> journal_;
  std::vector<std::shared_ptr<TestWidget>> widgets_;
};

TEST_F(WidgetsTest, WidgetsMadeInTurnShareAGroupTheLaterFirstAndBringToFrontGivesAGroupOfItsOwn) {
  TestWidget* a = Add("a");
  TestWidget* b = Add("b");
  EXPECT_EQ(a->order, b->order);
  EXPECT_EQ(b, all().Front());
  // Front() already names b, but focused is only checked after a Refresh. BringToFront below moves
  // the focus without one.
  all().Refresh();
  EXPECT_EQ(b, all().focused);
  EXPECT_TRUE(a->IsInFrontGroup());
  all().BringToFront(a);
  EXPECT_EQ(a, all().Front());
  EXPECT_GT(a->order, b->order);
  EXPECT_FALSE(b->IsInFrontGroup());
  EXPECT_EQ(a, all().focused);
  // With a moved out, each group holds a single widget, so both are heads although only a is in
  // front.
  EXPECT_TRUE(a->IsGroupHead());
  EXPECT_TRUE(b->IsGroupHead());
}

TEST_F(WidgetsTest, AnEmptyContainerCountsNoGroupsAndHasNoFront) {
  EXPECT_EQ(nullptr, all().Front());
  std::uint32_t last = 0xFFFFFFFFu;
  int groups = 0;
  // With no entries the count reports false and leaves groups at 0, so a caller has no stencil
  // references to hand out.
  EXPECT_FALSE(all().CountDrawGroups(last, groups));
  EXPECT_EQ(0, groups);
  EXPECT_FALSE(all().DrawPlainPass());
}

TEST_F(WidgetsTest, AWidgetThatBringsAnotherToFrontWhileDrawingRestartsTheWalkWithoutRepeats) {
  TestWidget* a = Add("a");
  TestWidget* b = Add("b");
  TestWidget* c = Add("c");
  // Back to front the walk meets a first; a brings c's group... c alone to the front.
  a->on_draw = [&](bool) { all().BringToFront(c); };
  all().DrawPlainPass();
  // Only the set of calls matters here, not the order after the restart. Sorting keeps duplicates,
  // so a widget drawn twice would show as a fourth entry.
  std::vector<std::string> drawn = Drawn();
  std::sort(drawn.begin(), drawn.end());
  EXPECT_EQ((std::vector<std::string>{"a:draw", "b:draw", "c:draw"}), drawn);
  (void)b;
}

// Erasing index 1 gives up the test's reference to b in the middle of the walk, so the pass must
// not go on with a position or an element it remembered from before the call.
TEST_F(WidgetsTest, AWidgetRemovedDuringAPassIsSkippedAndTheRestAreHandledOnce) {
  TestWidget* a = Add("a");
  Add("b");
  Add("c");
  // The walk is back to front: a (oldest) first; it removes b.
  a->on_draw = [&](bool) { widgets_.erase(widgets_.begin() + 1); };
  all().DrawPlainPass();
  EXPECT_EQ((std::vector<std::string>{"a:draw", "c:draw"}), Drawn());
  journal_.clear();
  all().DrawPlainPass();  // the same frame: nothing twice
  EXPECT_TRUE(Drawn().empty());
}

TEST_F(WidgetsTest, EqualOrdersKeepTheirInsertionOrderThroughSorts) {
  TestWidget* a = Add("a");
  TestWidget* b = Add("b");
  TestWidget* c = Add("c");
  for (int i = 0; i < 3; ++i) {
    // The flag is set again each round to ask for a real sort every time; a sort that isn't stable
    // could swap widgets of equal order.
    all().sort_needed = true;
    all().Sort();
  }
  std::vector<menu2::CWidget*> order;
  for (const auto& e : all().entries) order.push_back(e.element);
  // Entries run front to back with the later widget first, the reverse of the order in which the
  // passes draw.
  EXPECT_EQ((std::vector<menu2::CWidget*>{c, b, a}), order);
}

TEST_F(WidgetsTest, TheStencilPassLeavesWidgetsToBeDrawnOnceMoreAndKeepsReferencesUnderTheCap) {
  // Four groups over a stencil of 255.
  std::vector<std::pair<std::string, DWORD>> refs;
  for (int i = 0; i < 4; ++i) {
    TestWidget* w = Add("w" + std::to_string(i));
    w->on_draw = [this, w, &refs](bool mask) {
      DWORD ref = 0, func = 0;
      device()->GetRenderState(D3DRS_STENCILREF, &ref);
      device()->GetRenderState(D3DRS_STENCILFUNC, &func);
      // A draw whose test is ALWAYS is recorded as 1000, which no 8-bit reference can equal, so an
      // untested draw can't be mistaken for one tested against its reference.
      refs.emplace_back(w->name + (mask ? ":mask" : ":draw"), mask ? ref : (func == D3DCMP_ALWAYS ? 1000 : ref));
    };
    // Each widget gets a group of its own in front of the earlier ones, so w0 ends up at the back
    // and w3 at the front.
    all().BringToFront(w);
  }
  DrawFrame();
  // The front group marks with the maximum, 255, and each group behind with one less, down to 252
  // for w0. All masks come before the first draw, and a group behind is then tested against the
  // reference it marked with.
  const std::vector<std::pair<std::string, DWORD>> expected = {
      {"w0:mask", 252}, {"w1:mask", 253}, {"w2:mask", 254}, {"w3:mask", 255},
      {"w0:draw", 252}, {"w1:draw", 253}, {"w2:draw", 254}, {"w3:draw", 1000}};
  EXPECT_EQ(expected, refs);
  // After masking and drawing, every widget carries the serial of the finished frame, which is
  // what lets it take input later.
  for (const auto& w : widgets_) EXPECT_EQ(all().last_draw_serial, w->drawn_serial);
  // A one-bit stencil caps the groups behind at 0; the front writes 1.
  refs.clear();
  // Counting down from 1 gives 0, -1 and -2 for the three groups behind; all are held at 0 instead
  // of wrapping round.
  all().stencil_max = 1;
  DrawFrame();
  ASSERT_EQ(8u, refs.size());
  for (std::size_t i = 0; i < 3; ++i) EXPECT_EQ(0u, refs[i].second) << refs[i].first;
  EXPECT_EQ(1u, refs[3].second);
}

// Groups whose widgets draw no shape hide nothing: the stencil is neither
// cleared, drawn nor tested, until one widget draws a shape again.
TEST_F(WidgetsTest, WidgetsThatDrawNoShapeLeaveTheStencilAlone) {
  TestWidget* a = Add("a");
  TestWidget* b = Add("b");
  all().BringToFront(b);
  a->shape = b->shape = false;
  std::vector<DWORD> tested;
  a->on_draw = [&](bool) {
    DWORD on = 0;
    device()->GetRenderState(D3DRS_STENCILENABLE, &on);
    tested.push_back(on);
  };
  DrawFrame();
  EXPECT_EQ((std::vector<std::string>{"a:draw", "b:draw"}), Drawn());
  EXPECT_EQ(std::vector<DWORD>{FALSE}, tested);
  journal_.clear();
  tested.clear();
  // One shape is enough to bring back the stencil for the whole frame: a is masked as well,
  // although its own shape is still off.
  b->shape = true;
  DrawFrame();
  EXPECT_EQ((std::vector<std::string>{"a:mask", "b:mask", "a:draw", "b:draw"}), Drawn());
  // The callback runs for the mask and for the draw, so two entries are expected, both with the
  // stencil test enabled.
  EXPECT_EQ((std::vector<DWORD>{TRUE, TRUE}), tested);
}

TEST_F(WidgetsTest, AStencilPassMarksWidgetsOneFrameBehind) {
  TestWidget* a = Add("a");
  TestWidget* b = Add("b");
  all().BringToFront(b);
  std::uint32_t serial_in_mask = 0;
  a->on_draw = [&](bool mask) {
    // The serial is read inside the callback because the pass changes it again before returning.
    if (mask) serial_in_mask = a->drawn_serial;
  };
  std::uint32_t last = 0xFFFFFFFFu;
  int ref = 253;
  all().stencil_max = 255;
  all().DrawStencilPass(last, ref, 254);
  EXPECT_EQ(all().draw_serial, serial_in_mask);
  // If the mask left the current serial behind, the draw pass would take the widget as already
  // drawn and skip it. One less keeps it due for drawing in this frame.
  EXPECT_EQ(all().draw_serial - 1, a->drawn_serial);
  EXPECT_EQ(all().draw_serial - 1, b->drawn_serial);
}

class WidgetsWithoutStencilTest : public WidgetsTest {
 protected:
  // The constructor runs before SetUp, so the format without stencil bits is in place when SetUp
  // copies it to the parameters.
  WidgetsWithoutStencilTest() { depth_format_ = D3DFMT_D24X8; }
};

TEST_F(WidgetsWithoutStencilTest, ADepthFormatWithoutStencilTakesThePlainPass) {
  Add("a");
  TestWidget* b = Add("b");
  all().BringToFront(b);
  DrawFrame();
  EXPECT_EQ((std::vector<std::string>{"a:draw", "b:draw"}), Drawn());
  EXPECT_EQ(-1, all().stencil_known);
}

TEST_F(WidgetsTest, OnlyWidgetsDrawnInTheLastFrameOfTheFrontGroupTakeInput) {
  TestWidget* a = Add("a");
  std::shared_ptr<menu2::CHasChangeMouseCursor> owner;
  std::uint32_t result = 0;
  const menu2::input_event_t decide{menu2::kInputDecide, 1u << 16, 0, 0};
  // Nothing has been drawn yet, so the event reaches no widget and result stays 0.
  all().DispatchInput(a->order, result, decide, owner);
  EXPECT_EQ(0u, result);
  DrawFrame();
  // Added after the frame, fresh has not been drawn, so the event must pass it by and still reach
  // a.
  TestWidget* fresh = Add("fresh");
  all().DispatchInput(a->order, result, decide, owner);
  EXPECT_EQ(menu2::kInputSeen, result);
  // A count of exactly one also shows that the dispatch before the first frame never reached a.
  EXPECT_EQ(1, std::count(journal_.begin(), journal_.end(), "a:in19/1"));
  EXPECT_EQ(0, std::count(journal_.begin(), journal_.end(), "fresh:in19/1"));
  (void)fresh;
}

TEST_F(WidgetsTest, TheFirstCursorPartAfterAPointerOverResultBecomesTheOwnerEvenBehindTheFront) {
  auto back = std::make_shared<widget_test::CursorWidget>(&journal_, "back");
  back->cursor = [](bool) { return true; };
  TestWidget* front = Add("front");
  all().BringToFront(front);
  front->answer = menu2::kInputPointerOver;
  DrawFrame();
  std::shared_ptr<menu2::CHasChangeMouseCursor> owner;
  std::uint32_t result = 0;
  all().DispatchInput(front->order, result, menu2::input_event_t{menu2::kInputPointer, 1u << 16, 5, 5}, owner);
  EXPECT_TRUE(all().cursor_request);
  // The pointer is converted to the cursor base before comparing, because owner holds that type.
  EXPECT_EQ(static_cast<menu2::CHasChangeMouseCursor*>(back.get()), owner.get());
  owner.reset();
  back.reset();
}

TEST_F(WidgetsTest, ABalloonFollowedByAnyChangeOfTheWidgetsIsNeverShown) {
  ui::UiHooks().BalloonTime = [] { return 100; };
  Add("a");
  EXPECT_NE(0u, all().ShowBalloon("tip", 10, 10));
  // Adding a widget between the request and the updates is the change that cancels the balloon;
  // afterwards it is neither shown nor left pending.
  Add("b");
  all().Update(0.05);
  all().Update(0.2);
  EXPECT_EQ(nullptr, all().shown.get());
  EXPECT_EQ(nullptr, all().pending.get());
  EXPECT_EQ(0u, all().ShowBalloon("", 0, 0));
}

TEST(Advancables, AddRefusesNullAndRepeatsAndLeavingRemovesOnce) {
  struct Counter : menu2::CAdvancable {
    void Advance(double dt) override { total += dt; }
    double total = 0;
  };
  menu2::CAdvancables& all = menu2::CAdvancables::GetInstance();
  const std::size_t before = all.Count();
  auto c = std::make_unique<Counter>();
  // Constructing the object registers it, with no call to Add, which is why adding it by hand
  // below is refused as a repeat.
  EXPECT_EQ(before + 1, all.Count());
  EXPECT_FALSE(all.Add(c.get()));
  EXPECT_FALSE(all.Add(nullptr));
  // Set to the highest value so that the next change would wrap to 0; the removal further down
  // must step over 0.
  all.version = 0xFFFFFFFFu;
  all.Advance(0.25);
  EXPECT_EQ(0.25, c->total);
  c.reset();
  EXPECT_EQ(before, all.Count());
  EXPECT_NE(0u, all.version);
}

// The frame's input through scripted frames of the input record.
class WidgetInputTest : public WidgetsTest {
 protected:
  void SetUp() override {
    WidgetsTest::SetUp();
    // The tests hold a key for at most three steps of 0.05, or 0.15 in all, well under this delay,
    // so no repeat adds a line to the journal.
    input_.settings.first_delay = 0.5;
    input_.settings.repeat_interval = 0.04;
    input_.connected = true;
    window_.move_pointer(3, 3);
  }
  // The record must step before Update reads it. Drawing comes last and marks the widgets as
  // drawn, so that the next step's input can reach them.
  void Step() {
    input_.clock += 0.05;
    input_.step(held_);
    all().Update(0.05);
    DrawFrame();
  }
  void Hold(BYTE key, bool down) { held_.keys[key] = down; }
  // Lines with in25 are left out so that a test can compare the whole list of the remaining
  // inputs. The prefix matches the start of the line, so it also takes longer names that begin
  // alike.
  std::vector<std::string> Inputs(const std::string& prefix) {
    std::vector<std::string> out;
    for (const auto& line : journal_)
      if (line.rfind(prefix, 0) == 0 && line.find(":in25/") == std::string::npos && line.find(":in") != std::string::npos)
        out.push_back(line);
    return out;
  }
  test_support::main_window_t window_;
  ostrel::input_info::frame_input_t& input_ = ostrel::input_info::frame_input();
  ostrel::input_info::reading_t held_;
};

TEST_F(WidgetInputTest, AKeyHeldWhileTheFirstWidgetOpensActsOnlyAfterItWasReleased) {
  // The key goes down before the widget exists, so the press doesn't belong to it. Only the
  // release and new press below count, and they give a single decide.
  Hold(DIK_RETURN, true);
  TestWidget* a = Add("a");
  for (int i = 0; i < 3; ++i) Step();
  EXPECT_TRUE(Inputs("a").empty());
  Hold(DIK_RETURN, false);
  Step();
  Hold(DIK_RETURN, true);
  Step();
  EXPECT_EQ((std::vector<std::string>{"a:in19/1"}), Inputs("a"));
  (void)a;
}

TEST_F(WidgetInputTest, LeftAndRightHeldTogetherProduceNeither) {
  Add("a");
  // These steps draw the widget with no key down, so the silence that follows comes from the two
  // keys cancelling each other and not from a widget that can't take input yet.
  Step();
  Step();
  Hold(DIK_LEFT, true);
  Hold(DIK_RIGHT, true);
  Step();
  Step();
  EXPECT_TRUE(Inputs("a").empty());
  // Left was never released; it starts to act once Right no longer opposes it.
  Hold(DIK_RIGHT, false);
  Step();
  EXPECT_EQ((std::vector<std::string>{"a:in3/1"}), Inputs("a"));
}

}  // namespace
