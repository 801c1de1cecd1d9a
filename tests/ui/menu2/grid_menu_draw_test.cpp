// The grid menu's drawing on the null device: what is drawn in which pass,
// the placement of the scroll bars and arrows, and the cell text's measure
// cache.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "base/smart_ptr.h"
#include "platform/d3d/d3d_texture.h"
#include "tests/platform/d3d/d3d_fixture.h"
#include "tests/ui/menu2/widget_fixture.h"
#include "ui/menu2/cell_text.h"
#include "ui/menu2/frame_metrics.h"
#include "ui/menu2/grid_menu.h"
#include "ui/menu2/text_style.h"

namespace {

using menu2::CMenu2;
using menu2::CMenu2Item;
using menu2::Grid;

// Draws grid menus on a device that shows nothing and judges them by what their hooks journal, by
// which parts UpdateParts makes visible and by where it places them. Make builds a menu of fixed
// cells and Watch attaches the hooks; a test then changes fields, and Draw or UpdateParts acts on
// them. The second fixture leaves the menu out and calls DrawCellText directly, counting
// measurements through a program-wide counter. Frame metrics and widget state are global as well,
// so SetUp and TearDown reset them around each test.
class GridMenuDrawTest : public d3d_test::DeviceTest {
 protected:
  void SetUp() override {
    DeviceTest::SetUp();
    files_ = std::make_unique<d3d_test::PictureFiles>();
    menu2::ReloadMainFrameMetrics();
    widget_test::ResetWidgets();
  }
  void TearDown() override {
    // Menus hold pictures and other device objects, so they go while the device is still up.
    menus_.clear();
    widget_test::ResetWidgets();
    files_.reset();
    // Follows the removal of the files, so the metrics of a test do not stay loaded for the next
    // one.
    menu2::ReloadMainFrameMetrics();
    DeviceTest::TearDown();
  }
  // With cells of 100 x 24 and no titles, the default 300 x 240 shows 3 columns and 10 rows. The
  // menu is owned by menus_, so the returned reference is good until that is cleared.
  CMenu2& Make(int columns, int rows, float px = 0, float py = 0, float w = 300, float h = 240) {
    auto m = std::make_shared<CMenu2>(px, py, w, h);
    m->fixed_cell_w = 100;
    m->fixed_cell_h = 24;
    m->row_title_width = 0;
    m->column_title_height = 0;
    m->SetColumnCount(columns);
    for (int c = 0; c < columns; ++c) {
      // EditItems gives the items of the column named by edit_column, so it is set before each
      // column is filled and put back to 0 after the loop.
      m->edit_column = c;
      for (int r = 0; r < rows; ++r) m->EditItems().push_back(CMenu2Item(0, "x"));
    }
    m->edit_column = 0;
    menus_.push_back(m);
    return *m;
  }
  // Journals the hooks; items as "c,r".
  void Watch(CMenu2& m) {
    m.DrawBefore = [this](const CMenu2&, bool mask) {
      journal_.push_back(mask ? "before:mask" : "before");
      // Read at each call, so a test can change the answer after the hooks were attached.
      return before_answer_;
    };
    m.DrawAfter = [this](const CMenu2&, bool mask) { journal_.push_back(mask ? "after:mask" : "after"); };
    m.DrawItem = [this](const CMenu2&, const CMenu2Item::SDrawParam& p) {
      // Title cells come through the same hook: column -1 is a row title and row -1 a column
      // title.
      journal_.push_back(std::to_string(p.column) + "," + std::to_string(p.row));
    };
  }
  std::unique_ptr<d3d_test::PictureFiles> files_;
  std::vector<std::shared_ptr<CMenu2>> menus_;
  std::vector<std::string> journal_;
  bool before_answer_ = true;
};

std::string Metrics(const std::vector<std::pair<int, std::int32_t>>& values) {
  std::string bytes(64, '\0');
  // Number i lies at byte 4i, so i must be 0 to 15; numbers not named stay 0.
  for (const auto& [i, v] : values) std::memcpy(&bytes[i * 4], &v, 4);
  return bytes;
}

TEST_F(GridMenuDrawTest, TheMaskPassDrawsNoItemsAndAFalseDrawBeforeHidesAll) {
  CMenu2& m = Make(1, 2);
  m.text_style = std::make_shared<menu2::CTextStyle>();
  Watch(m);
  m.Draw(true);
  // Both hooks run in the mask pass too and can tell it by their flag, but no items come between
  // them.
  EXPECT_EQ((std::vector<std::string>{"before:mask", "after:mask"}), journal_);
  journal_.clear();
  m.Draw(false);
  EXPECT_EQ((std::vector<std::string>{"before", "0,0", "0,1", "after"}), journal_);
  journal_.clear();
  before_answer_ = false;
  m.Draw(false);
  // A false answer ends the draw at once: neither the items nor the DrawAfter hook are reached.
  EXPECT_EQ((std::vector<std::string>{"before"}), journal_);
}

// A menu draws a mask when a part it shows has a picture, or a hook may draw.
TEST_F(GridMenuDrawTest, AMenuDrawsAMaskWhenAShownPartHasAPictureOrAHookIsSet) {
  D3DTexture* made = nullptr;
  ASSERT_EQ(S_OK, D3DTexture::CreateNew(&made, 8, 8, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED));
  // The texture is reference counted, so the deleter releases it and does not delete it.
  const std::shared_ptr<D3DTexture> picture(made, smart_ptr::releaser_t());
  using Setup = std::function<void(CMenu2&)>;
  const auto frame = [](CMenu2& m) { return dynamic_cast<menu2::CStandardFrameAppearance*>(m.frame_appearance.get()); };
  const auto bar = [](CMenu2& m) { return dynamic_cast<menu2::CStandardScrollBarAppearance*>(m.bars[1].appearance.get()); };
  struct Case {
    const char* name;
    Setup setup;
    bool masks;
  };
  const Case cases[] = {
      {"no pictures, no hooks", [](CMenu2&) {}, false},
      {"a draw-before hook", [](CMenu2& m) { m.DrawBefore = [](const CMenu2&, bool) { return true; }; }, true},
      {"a draw-after hook", [](CMenu2& m) { m.DrawAfter = [](const CMenu2&, bool) {}; }, true},
      {"a frame corner picture", [&](CMenu2& m) { frame(m)->parts[3].picture = picture; }, true},
      {"a frame picture, frame hidden", [&](CMenu2& m) { frame(m)->parts[0].picture = picture; m.show_frame = false; },
       false},
      {"a bar picture", [&](CMenu2& m) { bar(m)->picture = picture; }, true},
      {"a bar picture, bars hidden", [&](CMenu2& m) { bar(m)->picture = picture; m.show_scroll_bars = false; }, false},
      {"an arrow picture", [&](CMenu2& m) { m.arrows[2].appearance->images[1].SetPicture(picture, nullptr); }, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CMenu2& m = Make(1, 2);
    // Both casts give null for another kind of appearance. Checking them here lets the setups use
    // the results directly.
    ASSERT_TRUE(frame(m) && bar(m));
    // The default appearances may already have pictures from the frame set. All are taken out
    // first, so the answer depends on the case's own setup alone.
    for (menu2::frame_part_t& part : frame(m)->parts) part.picture.reset();
    for (auto& b : m.bars) static_cast<menu2::CStandardScrollBarAppearance&>(*b.appearance).picture.reset();
    for (auto& a : m.arrows)
      for (auto& image : a.appearance->images) image.SetPicture(nullptr, nullptr);
    c.setup(m);
    EXPECT_EQ(c.masks, m.DrawsMask());
  }
}

TEST_F(GridMenuDrawTest, WithoutATextStyleNoItemsAreDrawn) {
  CMenu2& m = Make(1, 2);
  m.text_style.reset();
  // Marks the style as already looked for, so the menu does not make one itself during Draw and
  // undo the reset above.
  m.text_style_tried = true;
  Watch(m);
  m.Draw(false);
  EXPECT_EQ((std::vector<std::string>{"before", "after"}), journal_);
}

TEST_F(GridMenuDrawTest, OnlyVisibleCellsAndTitlesAreDrawn) {
  CMenu2& m = Make(2, 30, 0, 0, 300, 240);
  m.text_style = std::make_shared<menu2::CTextStyle>();
  for (int i = 0; i < 3; ++i) m.row_titles.push_back(CMenu2Item(0, "t"));
  m.row_title_width = 50;
  m.SetColumnTitle(CMenu2Item(0, "head"), 1);
  Watch(m);
  m.SetScroll(0, 240);  // rows 10 to 19: past the row titles
  m.Draw(false);
  // A set, as the order of the cells does not matter here, just whether each was drawn.
  std::set<std::string> drawn(journal_.begin(), journal_.end());
  // The scroll of 240 passes 240 / 24 = 10 rows. The title line takes 24 of the 240 pixels, which
  // leaves 216, or rows 10 to 18.
  EXPECT_TRUE(drawn.count("0,10") && drawn.count("1,18"));
  EXPECT_FALSE(drawn.count("0,9"));
  // There are titles for rows 0 to 2 alone, and those have been scrolled away.
  EXPECT_FALSE(drawn.count("-1,0") || drawn.count("-1,2"));
  // Column titles do not scroll off with the rows. Column 0 gets a title cell as well, though a
  // title was set just for column 1.
  EXPECT_TRUE(drawn.count("0,-1") && drawn.count("1,-1"));
}

TEST_F(GridMenuDrawTest, ACursorOnANoCursorItemIsHidden) {
  CMenu2& m = Make(1, 3);
  m.GetItem(Grid{0, 0})->flags |= CMenu2Item::kNoCursor;
  m.UpdateParts();
  EXPECT_FALSE(m.cursor_visible);
  // The cursor's visibility follows the item it stands on, so moving to a row without the flag
  // brings it back.
  m.SetCursor(Grid{0, 1}, false);
  m.UpdateParts();
  EXPECT_TRUE(m.cursor_visible);
}

TEST_F(GridMenuDrawTest, ScrollPartsArePlacedByTheFrameSetMetrics) {
  struct Case {
    const char* name;
    std::string metrics;
    const char* column_title;
  } cases[] = {
      {"zero metrics", Metrics({}), nullptr},
      {"zero metrics with column titles", Metrics({}), "head"},
      {"metrics", Metrics({{6, 5}, {7, 3}, {8, 2}, {9, -4}, {10, 6}, {11, 7}, {12, -8}, {13, 9}, {14, 10}, {15, 11}}),
       nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    files_->Raw("data\\mainFrame.dat", c.metrics);
    menu2::ReloadMainFrameMetrics();
    const MainFrameMetrics& m = menu2::GetMainFrameMetrics();
    // 5 columns of 100 exceed the width of 200 and 10 rows of 24 exceed the height of 120, so both
    // bars are needed.
    CMenu2& menu = Make(5, 10, 100, 50, 200, 120);
    if (c.column_title) menu.SetColumnTitle(CMenu2Item(0, c.column_title), 0);
    menu.front_group = true;
    // Neither end is reached in either direction: 100 lies between 0 and 300, and 24 between 0 and
    // at least 120. All four arrows therefore have somewhere to lead.
    menu.SetScroll(100, 24);
    menu.UpdateParts();
    ASSERT_TRUE(menu.bar_visible[0] && menu.bar_visible[1]);
    ASSERT_TRUE(menu.arrow_visible[0] && menu.arrow_visible[1] && menu.arrow_visible[2] && menu.arrow_visible[3]);
    const float fs = menu.frame_appearance->scale;
    // An untouched transform, so the rectangles asked for with it give plain sizes: tv is the
    // thickness of the vertical bar, th that of the horizontal one.
    menu2::STransform probe;
    RECT track{};
    menu.bars[0].appearance->GetTrackRect(&track, probe);
    const int tv = track.right - track.left;
    menu.bars[1].appearance->GetTrackRect(&track, probe);
    const int th = track.bottom - track.top;
    const float ct = menu.ct_height;
    EXPECT_FLOAT_EQ(c.column_title ? 24.0f : 0.0f, ct);
    // The vertical bar runs along the item area, half a thickness in at each end.
    auto* vbar = dynamic_cast<menu2::CStandardScrollBarAppearance*>(menu.bars[0].appearance.get());
    ASSERT_NE(nullptr, vbar);
    EXPECT_FLOAT_EQ(static_cast<float>(static_cast<int>(120 - ct - tv)), vbar->length);
    EXPECT_FLOAT_EQ(menu2::Round(m.values[6] * fs + 200 + tv + 100 + 0.5f), menu.bars[0].transform.x);
    EXPECT_FLOAT_EQ(menu2::Round(m.values[7] * fs + ct + tv / 2 + 50), menu.bars[0].transform.y);
    EXPECT_EQ(0, vbar->minimum);
    EXPECT_EQ(1000, vbar->maximum);
    // The position is the scroll as thousandths of its range. Without titles that is 24000 / 120 =
    // 200; with a title line of 24 the range is 240 - 96 = 144, and 166.67 is cut to 166.
    EXPECT_EQ(static_cast<int>(24 * 1000.0f / (240 - (120 - ct))), vbar->position);
    // The horizontal bar uses the same two metrics with their roles exchanged: number 7 shifts it
    // along its length and number 6 away from the edge.
    EXPECT_FLOAT_EQ(menu2::Round(m.values[7] * fs + 0 + th / 2 + 100), menu.bars[1].transform.x);
    EXPECT_FLOAT_EQ(menu2::Round(m.values[6] * fs + 120 + th + 50 + 0.5f), menu.bars[1].transform.y);
    // The arrows sit outside the edges, centred on them.
    RECT r{};
    menu.arrows[0].appearance->GetRect(&r, probe);
    const float h = static_cast<float>(r.bottom - r.top), w = static_cast<float>(r.right - r.left);
    // The metrics do not follow the arrows' index order: numbers 8 and 9 serve arrow 0, 11 arrow
    // 2, 12 arrow 1 and 15 arrow 3. The plain 100 at the end is half the menu's width.
    EXPECT_FLOAT_EQ(menu2::Round(100 + m.values[8] * fs + 100), menu.arrows[0].transform.x);
    EXPECT_FLOAT_EQ(menu2::Round(50 + m.values[9] * fs - h / 2), menu.arrows[0].transform.y);
    menu.arrows[2].appearance->GetRect(&r, probe);
    const float hd = static_cast<float>(r.bottom - r.top);
    EXPECT_FLOAT_EQ(menu2::Round(50 + 120 + m.values[11] * fs + hd / 2 + th / 2.0f), menu.arrows[2].transform.y);
    menu.arrows[1].appearance->GetRect(&r, probe);
    const float wl = static_cast<float>(r.right - r.left);
    EXPECT_FLOAT_EQ(menu2::Round(100 + m.values[12] * fs - wl / 2 + tv / 2.0f), menu.arrows[1].transform.x);
    EXPECT_FLOAT_EQ(menu2::Round(50 + m.values[15] * fs + 60), menu.arrows[3].transform.y);
    (void)w;
    // The next case loads other metrics, so it must start with a new menu and not one placed by
    // these.
    menus_.clear();
  }
}

TEST_F(GridMenuDrawTest, ArrowsOnlyInTheFrontGroupAndBothWhenWrapping) {
  CMenu2& m = Make(1, 30);
  m.SetScroll(0, 24);
  // A scroll of 24 has rows hidden above and below, so it is the group alone that keeps both
  // arrows away.
  m.UpdateParts();
  EXPECT_FALSE(m.arrow_visible[0] || m.arrow_visible[2]);
  m.front_group = true;
  m.OnShow(true);
  m.SetScroll(0, 0);
  m.UpdateParts();
  EXPECT_FALSE(m.arrow_visible[0]);
  EXPECT_TRUE(m.arrow_visible[2]);
  m.wrap_v = true;
  // wrap_v is a plain field and setting it marks nothing. Without this flag UpdateParts would keep
  // the arrows it worked out before.
  m.dirty |= CMenu2::kParts;
  m.UpdateParts();
  // At the top, wrapping still gives the upward arrow somewhere to go, namely the last row.
  EXPECT_TRUE(m.arrow_visible[0] && m.arrow_visible[2]);
}

class CellTextTest : public d3d_test::DeviceTest {
 protected:
  void SetUp() override {
    DeviceTest::SetUp();
    // Can be null when no font is available; the tests that need it skip themselves then.
    style_ = menu2::MakeTextStyle(20);
  }
  void TearDown() override {
    style_.reset();
    DeviceTest::TearDown();
  }
  CMenu2Item::SDrawParam Param(const CMenu2Item& item, float w = 200, float h = 24) {
    // Holds plain pointers to the style and the item, so both must outlive the draw call.
    return CMenu2Item::SDrawParam{style_.get(), &item, 0, 0, 0, 10, 10, w, h, nullptr};
  }
  std::shared_ptr<menu2::CTextStyle> style_;
};

TEST_F(CellTextTest, TextIsMeasuredOnlyWhenItemStyleOrCellChange) {
  if (!style_) GTEST_SKIP() << "no font";
  CMenu2Item item(0x10000, "centre");
  const auto draw = [&](float w) { menu2::DrawCellText(Param(item, w), 0xFFFFFFFFu, 0, 0, 0, item.text.c_str(), -1); };
  // The counter runs on through the whole program, so the checks compare with its value at the
  // start.
  const std::uint64_t start = menu2::CellTextMeasureCount();
  draw(200);
  draw(200);
  EXPECT_EQ(start + 1, menu2::CellTextMeasureCount());
  item.SetColors(0xFF00FF00u);
  draw(200);
  // New colours do not alter the width, but any change to the item through its setter makes the
  // cached measure stale.
  EXPECT_EQ(start + 2, menu2::CellTextMeasureCount());
  draw(180);
  EXPECT_EQ(start + 3, menu2::CellTextMeasureCount());
  CMenu2Item top_left(0x100000, "plain");
  menu2::DrawCellText(Param(top_left), 0xFFFFFFFFu, 0, 0, 0, "plain", -1);
  EXPECT_EQ(start + 3, menu2::CellTextMeasureCount());
  // This item's flags let the text be drawn from the cell's corner without a measure, so no layout
  // is stored either.
  EXPECT_EQ(nullptr, top_left.layout);
  CMenu2Item hidden(0x10000, "hidden");
  menu2::DrawCellText(Param(hidden), 0x00FFFFFFu, 0, 0, 0, "hidden", -1);
  // The colour has alpha 0, so nothing would be seen and the measure is saved.
  EXPECT_EQ(start + 3, menu2::CellTextMeasureCount());
}

TEST_F(CellTextTest, ATrailingFullStopIsMeasuredHalfWidthWhenAsked) {
  if (!style_) GTEST_SKIP() << "no font";
  const char* text = "\x82\xa0\x82\xa2\x81\x42";  // two kana and an ideographic full stop
  CMenu2Item plain(0x20000, text), compact(0x20000 | CMenu2Item::kCompactPunctuation, text);
  menu2::DrawCellText(Param(plain), 0xFFFFFFFFu, 0, 0, 0, text, -1);
  menu2::DrawCellText(Param(compact), 0xFFFFFFFFu, 0, 0, 0, text, -1);
  ASSERT_TRUE(plain.layout && compact.layout);
  // The compact text measures narrower, so its aligned start lies further right. The check needs
  // an alignment that depends on the width.
  EXPECT_GT(compact.layout->x, plain.layout->x);
}

TEST(CellShadow, AlphaFollowsTheTextAlpha) {
  EXPECT_EQ(90, menu2::CellShadowAlpha(255));
  EXPECT_EQ(0, menu2::CellShadowAlpha(0));
  const int half = menu2::CellShadowAlpha(128);
  EXPECT_GT(half, 0);
  // In proportion, 128 would give 90 x 128 / 255 = 45. The shadow must stay below that, so it
  // fades faster than its text, yet not vanish.
  EXPECT_LT(half, 90 * 128 / 255);
}

}  // namespace
