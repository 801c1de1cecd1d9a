// The grid menu without a picture: items, layout, scrolling, the cursor's
// rules and moves, and input driven as scripted frames on an injected clock.
#include "ui/menu2/grid_menu.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "base/clock.h"
#include "platform/d3d/d3d_font.h"
#include "tests/platform/d3d/d3d_fixture.h"
#include "tests/ui/menu2/widget_fixture.h"
#include "ui/menu2/text_style.h"
#include "ui/ui_hooks.h"
#include "tests/support/ui_tables.h"

namespace {

using menu2::CMenu2;
using menu2::CMenu2Item;
using menu2::Grid;

// Time the tests run on, in nanoseconds. At() sets it and nothing advances it by itself, so the
// interval between two inputs is exactly what a test scripts.
std::int64_t g_grid_clock_ns = 0;
bool GridTestClock(std::int64_t& ns) {
  ns = g_grid_clock_ns;
  return true;
}

// Runs each test on a device with fresh widget state and the scripted clock. Make() builds menus,
// Send() feeds them single input events, and the decide callback writes its calls into decisions_
// for comparison.
class GridMenuTest : public d3d_test::DeviceTest {
 protected:
  void SetUp() override {
    DeviceTest::SetUp();
    // The widget container is a singleton, so focus, balloon and input state from an earlier test
    // would carry over without this reset.
    widget_test::ResetWidgets();
    test_support::fill_ui_tables();
    g_grid_clock_ns = 0;
    SetClockSource(&GridTestClock);
  }
  void TearDown() override {
    // The menus go first, while the widget container and the device still exist. Their callbacks
    // also capture this fixture, so none should outlive the test.
    menus_.clear();
    widget_test::ResetWidgets();
    // Uninstalls the scripted clock. Otherwise code running after this test would go on reading a
    // time that stands still.
    SetClockSource(nullptr);
    DeviceTest::TearDown();
  }
  // A menu at (0, 0) of columns of rows, cells fixed at 100 x 24.
  CMenu2& Make(std::vector<int> rows, float w = 300, float h = 240, float cw = 100, float ch = 24) {
    // The vector gives one row count per column: {5, 2} makes a column of five items beside one of
    // two.
    auto m = std::make_shared<CMenu2>(0.0f, 0.0f, w, h);
    m->fixed_cell_w = cw;
    m->fixed_cell_h = ch;
    // Without titles, cell (c, r) starts at x = c * 100, y = r * 24 under the default sizes. The
    // pointer tests rely on this: y = 36 is in row 1, y = 60 in row 2 and y = 84 in row 3.
    m->row_title_width = 0;
    m->column_title_height = 0;
    m->SetColumnCount(static_cast<int>(rows.size()));
    for (std::size_t c = 0; c < rows.size(); ++c) {
      // EditItems() works on the column chosen here, so this must be set before the pushes. It
      // goes back to 0 after the loop, and tests that call EditItems() later start at the first
      // column.
      m->edit_column = static_cast<int>(c);
      for (int r = 0; r < rows[c]; ++r) {
        std::string label = "c";
        label += std::to_string(c);
        label += 'r';
        label += std::to_string(r);
        m->EditItems().push_back(CMenu2Item(0, label));
      }
    }
    m->edit_column = 0;
    // Records a decision as text: "decide(0,1)" for column 0, row 1, and "decide()" or "cancel()"
    // when the menu passes no cell.
    m->OnDecide = [this](CMenu2&, bool decided, const Grid* cell, bool) {
      decisions_.push_back(std::string(decided ? "decide" : "cancel") +
                          (cell ? "(" + std::to_string(cell->column) + "," + std::to_string(cell->row) + ")" : "()"));
    };
    menus_.push_back(m);
    // The reference stays valid for the whole test, since menus_ shares ownership. A later Make()
    // may move the pointers in the vector but not the menu itself.
    return *m;
  }
  // Disables rows from up to but not including to. Every row in the range must exist, because the
  // item pointer is used without a check.
  static void Disable(CMenu2& m, int column, int from, int to) {
    for (int r = from; r < to; ++r) m.GetItem(Grid{column, r})->flags |= CMenu2Item::kDisabled;
  }
  // The kind goes into the upper 16 bits of the event's flags. The tests use 1 for a fresh press,
  // 3 for a held or repeating one, and 0 for a release or a plain pointer move.
  static std::uint32_t Send(CMenu2& m, std::uint32_t id, std::uint32_t kind, int x = 0, int y = 0,
                            std::uint32_t flags = 0) {
    return m.Input(menu2::input_event_t{id, kind << 16, x, y}, flags);
  }
  // Sets the absolute time, not a step: At(1.5) makes the clock read 1,500,000,000 ns.
  static void At(double seconds) { g_grid_clock_ns = static_cast<std::int64_t>(seconds * 1e9); }
  std::vector<std::shared_ptr<CMenu2>> menus_;
  std::vector<std::string> decisions_;
};

TEST_F(GridMenuTest, LayoutOfAutomaticFixedAndTitleSizes) {
  struct Case {
    const char* name;
    float w, h;
    std::vector<int> rows;
    std::vector<std::string> row_titles;
    const char* column_title;
    // A requested 0 means automatic. Three columns in 300 pixels get 300 / 3 = 100 each; two
    // columns with a named row title share the width three ways, which leaves 200 for the view.
    float cw, ch, rt, ct;  // requested
    // The expected content is at least as large as the view: three rows of 24 make 72, yet 110 is
    // expected in a view of 110. Scrolling starts once the rows exceed it, as with 8 * 24 = 192
    // against 96.
    float cell_w, cell_h, rt_width, ct_height, view_w, view_h, content_w, content_h;
    bool hscroll, vscroll;
  } cases[] = {
      {"automatic width", 300, 240, {5, 5, 5}, {}, nullptr, 0, 24, 0, 0, 100, 24, 0, 0, 300, 240, 300, 240, false, false},
      {"one named row title takes a cell", 300, 240, {2, 2}, {"", "A"}, nullptr, 0, 24, 0, 0, 100, 24, 100, 0, 200, 240, 200, 240, false, false},
      {"empty row titles take nothing", 300, 240, {2, 2}, {"", ""}, nullptr, 0, 24, 0, 0, 150, 24, 0, 0, 300, 240, 300, 240, false, false},
      {"fixed cells scroll both ways", 200, 120, {10, 10, 10, 10, 10}, {}, nullptr, 80, 30, 0, 0, 80, 30, 0, 0, 200, 120, 400, 300, true, true},
      {"fixed row-title width", 250, 240, {3, 3}, {"a"}, nullptr, 0, 24, 50, 0, 100, 24, 50, 0, 200, 240, 200, 240, false, false},
      {"automatic column titles", 300, 120, {8}, {}, "T", 0, 24, 0, 0, 300, 24, 0, 24, 300, 96, 300, 192, false, true},
      {"fixed column-title height", 300, 120, {3}, {}, "T", 0, 24, 0, 10, 300, 24, 0, 10, 300, 110, 300, 110, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CMenu2& m = Make(c.rows, c.w, c.h, c.cw, c.ch);
    // Make() has set both title sizes to 0, so the case's own requests have to be written
    // afterwards and before the layout is computed.
    m.row_title_width = c.rt;
    m.column_title_height = c.ct;
    for (const std::string& t : c.row_titles) m.row_titles.push_back(CMenu2Item(0, t));
    if (c.column_title) m.SetColumnTitle(CMenu2Item(0, c.column_title), 0);
    // Works out the layout now; the fields read below are results of it, and the changes above
    // have not reached them yet.
    m.BringUpToDate();
    EXPECT_FLOAT_EQ(c.cell_w, m.cell_w);
    EXPECT_FLOAT_EQ(c.cell_h, m.cell_h);
    EXPECT_FLOAT_EQ(c.rt_width, m.rt_width);
    EXPECT_FLOAT_EQ(c.ct_height, m.ct_height);
    EXPECT_FLOAT_EQ(c.view_w, m.view.x);
    EXPECT_FLOAT_EQ(c.view_h, m.view.y);
    EXPECT_FLOAT_EQ(c.content_w, m.content.x);
    EXPECT_FLOAT_EQ(c.content_h, m.content.y);
    EXPECT_EQ(c.hscroll, m.needs_hscroll);
    EXPECT_EQ(c.vscroll, m.needs_vscroll);
  }
}

TEST_F(GridMenuTest, FittedSizesFollowTheMeasuredTexts) {
  CMenu2& m = Make({3});
  m.width = menu2::kFitToContent;
  m.height = menu2::kFitToContent;
  m.row_title_width = menu2::kFitToContent;
  m.column_title_height = menu2::kFitToContent;
  m.edit_column = 0;
  m.EditItems()[1].text = "a much longer text";
  m.row_titles.push_back(CMenu2Item(0, "row"));
  m.FitToContent();
  menu2::CTextStyle* style = m.TextStyle();
  // Without a style the expectation falls back to lines of 24 pixels and texts of no width.
  const int line = style ? style->LineHeight() : 24;
  const float widest = style ? static_cast<float>(menu2::MeasureTextWithFont(*style, "a much longer text").width) : 0;
  const float rt = style ? static_cast<float>(menu2::MeasureTextWithFont(*style, "row").width) : 0;
  EXPECT_FLOAT_EQ(rt, m.fit_row_title_width);
  EXPECT_FLOAT_EQ(0.0f, m.fit_column_title_height);  // no column has a title
  // Adding 0.9 before cutting to an integer rounds up fractions from a tenth on, while a whole
  // number stays: 72 gives 72.9 and then 72.
  EXPECT_FLOAT_EQ(static_cast<float>(static_cast<int>(widest + rt + 0.9f)), m.Width());
  EXPECT_FLOAT_EQ(static_cast<float>(static_cast<int>(3.0f * line + 0.9f)), m.Height());
  // Fitting changes the sizes but leaves the layout marked as still to be done.
  EXPECT_TRUE(m.dirty & CMenu2::kLayout);
}

TEST_F(GridMenuTest, ItemsKeepTheirColoursRevisionAndValue) {
  const CMenu2Item plain(0, "a", 0xFF204060u);
  EXPECT_EQ(0xFF204060u, plain.colours[1]);
  // The third colour is the given one with red, green and blue halved and alpha kept: 20, 40, 60
  // become 10, 20, 30 in hex.
  EXPECT_EQ(0xFF102030u, plain.colours[2]);
  EXPECT_EQ(1u, plain.revision);
  CMenu2Item item(0, "b");
  // The largest 32-bit value, so the next step overflows. The revision then continues at 1 and
  // skips 0.
  item.revision = 0xffffffffu;
  item.SetShadowColor(0xFF000000u);
  EXPECT_EQ(1u, item.revision);
  item.SetColors(0xFFFFFFFFu);  // the colours it has already
  EXPECT_EQ(1u, item.revision);
  item.SetHighlight();  // one step per changed colour
  EXPECT_EQ(4u, item.revision);
  // A value held as a string is not parsed, so "12" reads as 0; only a stored integer comes back.
  EXPECT_EQ(0, CMenu2Item(0, "s", any::CAny("12")).GetIntValue());
  EXPECT_EQ(12, CMenu2Item(0, "i", any::CAny(12)).GetIntValue());
}

TEST_F(GridMenuTest, AMenuWithoutRowsClampsToOneCell) {
  CMenu2& m = Make({0});
  EXPECT_FALSE(m.SetCursor(Grid{5, 5}, false));
  EXPECT_EQ((Grid{0, 0}), m.GetCursor());
  // Cell (0, 0) is accepted although no item is there, which gives the cursor of an empty menu a
  // valid place. Its neighbours are refused.
  EXPECT_TRUE(m.TryMoveTo(Grid{0, 0}, false, false, -1).first);
  EXPECT_FALSE(m.TryMoveTo(Grid{0, 1}, false, false, -1).first);
  EXPECT_FALSE(m.TryMoveTo(Grid{-1, 0}, false, false, -1).first);
}

TEST_F(GridMenuTest, DisabledItemsAreSkippedInTheDirectionOfTravel) {
  // The direction of travel comes from comparing from with target. Going 1 to 2 with rows 2 and 3
  // disabled searches on to 4; going 3 to 1 with 0 and 1 disabled runs off the top and turns back
  // to 2.
  struct Case {
    const char* name;
    std::vector<int> disabled;
    int from, target, expected;
  } cases[] = {
      {"forward to the nearest free cell", {2, 3}, 1, 2, 4},
      {"backward to the nearest free cell", {2, 3}, 4, 3, 1},
      {"past the first cell, the other way", {0, 1}, 3, 1, 2},
      {"all disabled keeps the cursor", {0, 1, 2, 3, 4}, 0, 3, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CMenu2& m = Make({5});
    // Written directly so that the start row is exact; SetCursor() would apply the rules under
    // test.
    m.cursor = Grid{0, c.from};
    for (int r : c.disabled) Disable(m, 0, r, r + 1);
    m.SetCursor(Grid{0, c.target}, false);
    EXPECT_EQ(c.expected, m.cursor.row);
  }
  CMenu2& all = Make({5});
  Disable(all, 0, 0, 5);
  EXPECT_FALSE(all.MoveRows(1, false, true, false, false));
  EXPECT_EQ(0, all.GetCursor().row);
}

TEST_F(GridMenuTest, TheCursorMayRestOnAnEmptyCellOfAShortColumn) {
  CMenu2& m = Make({5, 2});
  m.SetCursor(Grid{0, 4}, false);
  EXPECT_TRUE(m.MoveColumns(1, false, false, false, false));
  EXPECT_EQ((Grid{1, 4}), m.GetCursor());
  EXPECT_EQ(nullptr, m.GetCursorItem());
}

TEST_F(GridMenuTest, WrappingNeedsAFreshPressAndJumpsTheView) {
  CMenu2& m = Make({30});
  m.wrap_v = true;
  Send(m, menu2::kInputUp, 3);  // auto-repeat on row 0: stays
  EXPECT_EQ(0, m.GetCursor().row);
  Send(m, menu2::kInputUp, 1);
  EXPECT_EQ(29, m.GetCursor().row);
  // Thirty rows of 24 are 720 pixels high, so in a view of 240 the scroll ends at 720 - 240 = 480.
  EXPECT_FLOAT_EQ(480.0f, m.applied_scroll.y);
  Send(m, menu2::kInputDown, 1);
  EXPECT_EQ(0, m.GetCursor().row);
  EXPECT_FLOAT_EQ(0.0f, m.applied_scroll.y);
}

TEST_F(GridMenuTest, PageDownMovesCursorAndViewTogether) {
  CMenu2& m = Make({30});
  m.SetCursor(Grid{0, 2}, false);
  Send(m, menu2::kInputPageDown, 1);
  // A page is 240 / 24 = 10 rows. Cursor and view both move by it, so the cursor keeps its place
  // two rows below the first visible one.
  EXPECT_EQ(12, m.GetCursor().row);
  EXPECT_FLOAT_EQ(240.0f, m.applied_scroll.y);
  EXPECT_EQ(2, m.GetCursor().row - m.first_visible.row);
}

TEST_F(GridMenuTest, EdgeScrollShowsTheEndAndTheTopPastDisabledItems) {
  CMenu2& down = Make({30});
  Disable(down, 0, 25, 30);
  down.SetCursor(Grid{0, 24}, true);
  // Row 24 ends at 25 * 24 = 600, and 600 - 240 = 360 is the least scroll that shows it whole.
  EXPECT_FLOAT_EQ(360.0f, down.applied_scroll.y);
  // No enabled row is left below, so the key moves the view to its end instead of the cursor. This
  // keeps the disabled rows reachable by eye.
  Send(down, menu2::kInputDown, 1);
  EXPECT_EQ(24, down.GetCursor().row);
  EXPECT_FLOAT_EQ(480.0f, down.applied_scroll.y);

  CMenu2& up = Make({30});
  Disable(up, 0, 0, 5);
  up.SetCursor(Grid{0, 5}, false);
  Send(up, menu2::kInputUp, 1);  // at scroll 0 nothing moves
  EXPECT_EQ(5, up.GetCursor().row);
  EXPECT_FLOAT_EQ(0.0f, up.applied_scroll.y);
  up.SetScroll(0, 48);
  Send(up, menu2::kInputUp, 1);
  EXPECT_EQ(5, up.GetCursor().row);
  EXPECT_FLOAT_EQ(0.0f, up.applied_scroll.y);
}

TEST_F(GridMenuTest, OneColumnMenusPageWithLeftAndRight) {
  CMenu2& m = Make({30});
  Send(m, menu2::kInputRight, 1);
  EXPECT_EQ(10, m.GetCursor().row);
  Send(m, menu2::kInputLeft, 1);
  EXPECT_EQ(0, m.GetCursor().row);
}

TEST_F(GridMenuTest, DecideAndCancelByKeyAndMouse) {
  CMenu2& m = Make({5});
  // A decision on this item is reported without its cell, hence the "decide()" expected from the
  // click on row 1.
  m.GetItem(Grid{0, 1})->flags |= CMenu2Item::kDecideWithoutCell;
  Send(m, menu2::kInputDecide, 3);  // Return held: never repeats
  Send(m, menu2::kInputDecide, 1);
  // The point lies far outside the 300 x 240 menu, and the press with its release yields a single
  // cancel.
  Send(m, menu2::kInputRightButton, 1, 900, 700);  // anywhere
  Send(m, menu2::kInputRightButton, 0, 900, 700);
  Send(m, menu2::kInputPointer, 0, 50, 36);  // onto row 1
  EXPECT_EQ(1, m.GetCursor().row);
  Send(m, menu2::kInputLeftButton, 1, 50, 36);
  Send(m, menu2::kInputLeftButton, 0, 50, 36);
  Send(m, menu2::kInputLeftButton, 1, 50, 36);
  Send(m, menu2::kInputLeftButton, 0, 50, 60);  // released on another cell
  EXPECT_EQ((std::vector<std::string>{"decide(0,0)", "cancel()", "decide()"}), decisions_);
}

TEST_F(GridMenuTest, PointerOverADisabledItemLeavesTheCursor) {
  CMenu2& m = Make({5});
  Disable(m, 0, 2, 3);
  Send(m, menu2::kInputPointer, 0, 50, 60);
  EXPECT_EQ(0, m.GetCursor().row);
  EXPECT_EQ(menu2::kInputPointerOver, Send(m, menu2::kInputPointer, 0, 50, 84) & menu2::kInputPointerOver);
  EXPECT_EQ(3, m.GetCursor().row);
}

TEST_F(GridMenuTest, AQuickWheelStopsAtTheFirstRowOfAWrappingMenu) {
  CMenu2& m = Make({5});
  m.wrap_v = true;
  m.SetCursor(Grid{0, 1}, false);
  At(1.0);
  Send(m, menu2::kInputWheelUp, 1);
  EXPECT_EQ(0, m.GetCursor().row);
  // Only 0.1 s after the last notch, so the wheel does not wrap. The next notch comes 0.4 s later
  // and does, to row 4.
  At(1.1);
  Send(m, menu2::kInputWheelUp, 1);
  EXPECT_EQ(0, m.GetCursor().row);
  At(1.5);
  Send(m, menu2::kInputWheelUp, 1);
  EXPECT_EQ(4, m.GetCursor().row);
}

TEST_F(GridMenuTest, FiltersReplaceIdsBeforeTheyAct) {
  CMenu2& m = Make({5});
  std::vector<int> seen;
  m.InputFilter = [&seen](CMenu2&, menu2::Input_ID id, bool, bool, bool) {
    seen.push_back(static_cast<int>(id));
    return id == menu2::kInputDown ? menu2::kInputBottom : static_cast<menu2::Input_ID>(0);
  };
  Send(m, menu2::kInputDown, 1);
  EXPECT_EQ(4, m.GetCursor().row);
  // The filter saw only the id that was sent; its replacement is not passed through it again.
  EXPECT_EQ(std::vector<int>{2}, seen);
}

TEST_F(GridMenuTest, DraggingTheThumbMovesCursorAndViewAndPutsThemBackOutsideTheBand) {
  CMenu2& m = Make({30});
  // Places the scroll bars. Their visibility and transforms are read right below and depend on it.
  m.UpdateParts();
  ASSERT_TRUE(m.bar_visible[0]);
  RECT thumb{};
  m.bars[0].appearance->GetThumbRect(&thumb, m.bars[0].transform);
  const int tx = (thumb.left + thumb.right) / 2, ty = (thumb.top + thumb.bottom) / 2;
  // Pick() reports scroll bar parts as negative columns: -2 is the thumb here, and -4 in the next
  // test is the track after it.
  ASSERT_EQ((Grid{-2, 0}), m.Pick(POINT{tx, ty}, false));
  auto* bar = dynamic_cast<menu2::CStandardScrollBarAppearance*>(m.bars[0].appearance.get());
  ASSERT_NE(nullptr, bar);
  // The distance the thumb can travel: the bar's length less the share its page takes up.
  const float usable = bar->length * (1.0f - bar->page);
  ASSERT_GT(usable, 0.0f);
  Send(m, menu2::kInputLeftButton, 1, tx, ty);
  const int travel = 40;
  const std::uint32_t r = Send(m, menu2::kInputPointer, 0, tx, ty + travel);
  EXPECT_EQ(0xBu, r & 0xBu);
  // Thumb travel is scaled to the 480 pixels of scroll, then snapped to whole rows. If usable were
  // 160, 40 pixels would give 120, which is row 5.
  const float distance = travel * 480.0f / usable;
  EXPECT_EQ(static_cast<int>(std::nearbyint(distance / 24)), m.GetCursor().row);
  EXPECT_FLOAT_EQ(std::nearbyint(distance / 24) * 24, m.applied_scroll.y);
  // Moving 200 pixels sideways leaves the band around the bar. Cursor and scroll return to where
  // the drag began, though the button is still down.
  EXPECT_EQ(menu2::kInputCovered, Send(m, menu2::kInputPointer, 0, tx + 200, ty + travel) & 0xFu);
  EXPECT_EQ(0, m.GetCursor().row);
  EXPECT_FLOAT_EQ(0.0f, m.applied_scroll.y);
  Send(m, menu2::kInputLeftButton, 0, tx + 200, ty + travel);
  EXPECT_EQ(nullptr, m.press);
  EXPECT_TRUE(decisions_.empty());
}

TEST_F(GridMenuTest, TheTrackAfterTheThumbPagesWhileHeld) {
  CMenu2& m = Make({30});
  m.UpdateParts();
  RECT thumb{};
  m.bars[0].appearance->GetThumbRect(&thumb, m.bars[0].transform);
  // Four pixels below the thumb, on the track after it.
  const int px = (thumb.left + thumb.right) / 2, py = thumb.bottom + 4;
  ASSERT_EQ((Grid{-4, 0}), m.Pick(POINT{px, py}, false));
  Send(m, menu2::kInputLeftButton, 1, px, py);
  EXPECT_EQ(10, m.GetCursor().row);
  EXPECT_FLOAT_EQ(240.0f, m.applied_scroll.y);
  Send(m, menu2::kInputLeftButton, 3, px, py);  // the thumb has moved: another part, no repeat
  EXPECT_EQ(10, m.GetCursor().row);
  Send(m, menu2::kInputLeftButton, 0, px, py);
  EXPECT_TRUE(decisions_.empty());
}

TEST_F(GridMenuTest, TheHoveredCellAsksForOneBalloonPerCell) {
  CMenu2& m = Make({5});
  std::vector<std::string> asked;
  m.MakeBalloon = [&asked](const CMenu2&, const CMenu2Item::SBalloonParam& p) {
    asked.push_back(p.item->text + "@" + std::to_string(static_cast<int>(p.y)));
    return 7u;
  };
  Send(m, menu2::kInputPointer, 0, 50, 5);
  Send(m, menu2::kInputPointer, 0, 60, 6);
  Send(m, menu2::kInputPointer, 0, 50, 30);
  // The first two moves stay within row 0 and ask once. The position passed is the top of the
  // cell, not that of the pointer.
  EXPECT_EQ((std::vector<std::string>{"c0r0@0", "c0r1@24"}), asked);
  EXPECT_EQ(7u, m.balloon_ref.key);
}

TEST_F(GridMenuTest, DecideKeysOnlyDropsADecideWithoutItsKey) {
  CMenu2& m = Make({5});
  m.decide_keys_only = true;
  Send(m, menu2::kInputDecide, 1);
  EXPECT_TRUE(decisions_.empty());
  // Cancel is not affected by the setting.
  Send(m, menu2::kInputCancel, 1);
  EXPECT_EQ(std::vector<std::string>{"cancel()"}, decisions_);
}

TEST_F(GridMenuTest, ThePointerIsSentToTheCursorCellsLowerRight) {
  CMenu2& m = Make({30});
  std::vector<std::pair<int, int>> targets;
  test_support::fill_ui_tables();
  ui::UiHooks().CursorAutoMove = [] { return true; };
  ui::UiHooks().SetCursorTarget = [&targets](int px, int py) { targets.emplace_back(px, py); };
  m.SetCursor(Grid{0, 2}, false);
  m.MoveMouseToCursor(false, false);
  m.SetCursor(Grid{0, 20}, false);  // scrolled out of view: the first visible row stands in
  m.MoveMouseToCursor(false, true);
  // Row 2 spans x 0 to 100 and y 48 to 72, so the target is 6 pixels in from the right and 3 up
  // from the bottom. Row 0 stands in for row 20, which gives 24 - 3 = 21.
  EXPECT_EQ((std::vector<std::pair<int, int>>{{94, 69}, {94, 21}}), targets);
  EXPECT_EQ(0, m.input_state);
}

TEST_F(GridMenuTest, PointerOverIsReportedOnlyForItemsThatCountAsOverTheMenu) {
  // The flag can only add bit 0x8: 0x5 becomes 0xD when over, and a 0xD already holding it stays
  // 0xD when not.
  struct {
    std::uint32_t result;
    bool over;
    std::uint32_t expected;
  } const cases[] = {{0x0, false, 0x0}, {0x0, true, 0x8}, {0x5, true, 0xD}, {0xD, false, 0xD}, {0x8, true, 0x8}};
  for (const auto& c : cases) EXPECT_EQ(c.expected, menu2::AdjustInputResult(c.result, c.over));
  CMenu2& m = Make({3});
  m.GetItem(Grid{0, 1})->flags |= CMenu2Item::kNotOverMenu;
  EXPECT_EQ(0u, Send(m, menu2::kInputPointer, 0, 50, 36) & menu2::kInputPointerOver);
  EXPECT_EQ(1, m.GetCursor().row);  // the cursor still follows the pointer
  EXPECT_EQ(menu2::kInputPointerOver, Send(m, menu2::kInputPointer, 0, 50, 60) & menu2::kInputPointerOver);
}

TEST_F(GridMenuTest, TheDefaultStyleKeepsItsGlyphSheetForTheNextMenuUntilTheFontsAreReleased) {
  // A weak pointer watches the sheet without keeping it alive, so the checks show whether
  // something else still owns it.
  std::weak_ptr<D3DFont::SSharedObject> sheet;
  {
    auto first = std::make_shared<CMenu2>(0.0f, 0.0f, 100.0f, 100.0f);
    ASSERT_TRUE(first->TextStyle() && first->TextStyle()->font);
    sheet = first->TextStyle()->font->shared;
  }
  ASSERT_FALSE(sheet.expired());  // the menu is gone, its default sheet is not
  auto next = std::make_shared<CMenu2>(0.0f, 0.0f, 100.0f, 100.0f);
  ASSERT_TRUE(next->TextStyle() && next->TextStyle()->font);
  EXPECT_EQ(sheet.lock(), next->TextStyle()->font->shared);
  // The device's fonts released (their sheets went with it): a new sheet.
  D3DFont::ReleaseAll();
  // The second menu still exists here, so this also shows that its font has let go of the sheet.
  EXPECT_TRUE(sheet.expired());
  auto after = std::make_shared<CMenu2>(0.0f, 0.0f, 100.0f, 100.0f);
  ASSERT_TRUE(after->TextStyle() && after->TextStyle()->font);
  EXPECT_TRUE(after->TextStyle()->font->shared);
}

}  // namespace
