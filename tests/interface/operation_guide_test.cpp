// The table of controls: where it goes at each screen scale, its bands and
// dividers, and the operation guides the scripts show: fades on the program
// clock (faster while the fast-forward key is held), hiding at once or over
// its own time, and the list letting finished guides go. Drawn on GL at the
// design size, every cell of the 11 rows and 4 columns shows its band's
// colour between white dividers; a guide halfway in, at half strength.
#include "interface/operation_guide.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstdint>
#include <limits>
#include <memory>

#include "base/clock.h"
#include "core/frame_input.h"
#include "tests/platform/d3d/d3d_fixture.h"
#include "ui/widget/widget_draw.h"

namespace {

namespace I = ostrel::Interface;

constexpr float guide_nan = std::numeric_limits<float>::quiet_NaN();

TEST(ManualLayout, SizesAndPlaceFollowTheScaleAndTheDrawingRectangle) {
  struct case_t {
    const char* name;
    double scale;
    RECT content;
    float vertical;
    float first, column, row, left, top, frame, grid;
    int font;
  };
  const case_t cases[] = {
      {"design size", 1.0, {0, 0, 1280, 720}, guide_nan, 200, 312, 40, 72, 154, 3, 1, 20},
      {"scale 1.5", 1.5, {0, 0, 1920, 1080}, guide_nan, 300, 468, 60, 108, 231, 5, 1, 30},
      {"letterboxed, at the top", 1.0, {100, 50, 1380, 770}, 0.0f, 200, 312, 40, 172, 50, 3, 1, 20},
      {"a small screen rounds the sizes", 0.75, {0, 0, 960, 540}, 1.0f, 150, 234, 30, 54, 210, 3, 1, 15},
  };
  for (const case_t& c : cases) {
    SCOPED_TRACE(c.name);
    const I::manual_layout_t l = I::manual_layout_t::make(c.scale, c.content, c.vertical);
    EXPECT_EQ(l.first_width, c.first);
    EXPECT_EQ(l.column_width, c.column);
    EXPECT_EQ(l.row_height, c.row);
    EXPECT_EQ(l.width, 3 * c.column + c.first);
    EXPECT_EQ(l.height, 11 * c.row);
    EXPECT_EQ(l.left, c.left);
    EXPECT_EQ(l.top, c.top);
    EXPECT_EQ(l.right, c.left + l.width);
    EXPECT_EQ(l.bottom, c.top + l.height);
    EXPECT_EQ(l.frame_line, c.frame);
    EXPECT_EQ(l.grid_line, c.grid);
    EXPECT_EQ(l.font_height, c.font);
  }
}

// A script's share far beyond the screen keeps the table within one table
// height of the drawing rectangle, with its three column and ten row
// dividers: far out, a float step no longer moves a position at all.
TEST(ManualLayout, AFarOrEndlessShareKeepsTheTableNearTheScreen) {
  const float inf = std::numeric_limits<float>::infinity();
  const RECT screen{0, 0, 1280, 720};
  struct case_t {
    float vertical;
    float top;
  };
  const case_t cases[] = {{5e6f, 720}, {4e6f, 720}, {7e6f, 720}, {1e10f, 720}, {inf, 720},
                          {-5e6f, -440}, {-1e10f, -440}, {-inf, -440}, {guide_nan, 154}};
  for (const case_t& c : cases) {
    SCOPED_TRACE(c.vertical);
    const I::manual_layout_t l = I::manual_layout_t::make(1.0, screen, c.vertical);
    EXPECT_EQ(l.top, c.top);
    EXPECT_EQ(l.pixels.top, static_cast<LONG>(c.top));
    EXPECT_EQ(l.pixels.bottom, static_cast<LONG>(c.top + 440));
  }
  // When the table fills the height exactly, an endless share has no free
  // height to multiply (0 x inf): the table sits at the top.
  EXPECT_EQ(I::manual_layout_t::make(1.0, RECT{0, 0, 1280, 440}, inf).top, 0.0f);
}

TEST(ManualDraw, ThreeBandsAndDividersBetweenEveryRowAndColumn) {
  const I::manual_draw_t table(guide_nan, 0.0);
  const auto& v = table.vertices();
  ASSERT_EQ(v.size(), 12u);
  ASSERT_EQ(table.indices().size(), 18u);
  struct band_t {
    float x0, y0, x1, y1;
    std::uint32_t colour;
  };
  const band_t bands[] = {
      {72, 154, 1208, 194, 0xB300000Eu},  // the title row
      {72, 194, 272, 594, 0xB3113172u},   // the first column
      {272, 194, 1208, 594, 0xB3222121u}, // the body
  };
  for (int b = 0; b < 3; ++b) {
    SCOPED_TRACE(b);
    const auto* q = &v[static_cast<std::size_t>(b) * 4];
    EXPECT_EQ(q[0].x, bands[b].x0);
    EXPECT_EQ(q[0].y, bands[b].y0);
    EXPECT_EQ(q[2].x, bands[b].x1);
    EXPECT_EQ(q[2].y, bands[b].y1);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(q[i].color, bands[b].colour);
    const std::uint16_t* idx = &table.indices()[static_cast<std::size_t>(b) * 6];
    const int first = b * 4;
    EXPECT_EQ((std::vector<int>{idx[0], idx[1], idx[2], idx[3], idx[4], idx[5]}),
              (std::vector<int>{first, first + 1, first + 2, first + 2, first + 3, first}));
  }

  // Three column dividers and ten row dividers, each run the other way from
  // the one before, so the points make one strip.
  const auto& columns = table.vertical_points();
  ASSERT_EQ(columns.size(), 6u);
  const float xs[] = {272, 584, 896};
  for (std::size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(columns[2 * i].x, xs[i]);
    EXPECT_EQ(columns[2 * i + 1].x, xs[i]);
    EXPECT_EQ(columns[2 * i].y, i % 2 == 0 ? 154 : 594);
    EXPECT_EQ(columns[2 * i + 1].y, i % 2 == 0 ? 594 : 154);
  }
  const auto& rows = table.horizontal_points();
  ASSERT_EQ(rows.size(), 20u);
  for (std::size_t i = 0; i < 10; ++i) {
    EXPECT_EQ(rows[2 * i].y, 194 + 40.0f * static_cast<float>(i));
    EXPECT_EQ(rows[2 * i].x, i % 2 == 0 ? 72 : 1208);
  }
  const auto& frame = table.frame_points();
  ASSERT_EQ(frame.size(), 5u);
  EXPECT_EQ(frame.front().x, frame.back().x);
  EXPECT_EQ(frame.front().y, frame.back().y);
  EXPECT_EQ(frame[2].x, 1208);
  EXPECT_EQ(frame[2].y, 594);
}

// The program clock under the test's hand.
std::int64_t clock_ns = 0;
bool test_clock(std::int64_t& ns) {
  ns = clock_ns;
  return true;
}

class OperationGuide : public ::testing::Test {
 protected:
  void SetUp() override {
    clock_ns = 0;
    SetClockSource(&test_clock);
  }
  void TearDown() override { SetClockSource(nullptr); }

  // Moves the clock to `seconds` and runs one frame of the scenario.
  void frame_at(double seconds) {
    clock_ns = static_cast<std::int64_t>(std::llround(seconds * 1e9));
    I::step_operation_guides();
  }
  static std::shared_ptr<I::manual_draw_t> guide(std::size_t i) { return I::operation_guides().at(i); }
};

TEST_F(OperationGuide, FadesInOverItsTimeOnTheClockAndFiveTimesFasterWhileFastForwardIsHeld) {
  I::set_operation_guide(true, guide_nan, 0.5);
  ASSERT_EQ(I::operation_guides().size(), 1u);
  const auto table = guide(0);
  EXPECT_EQ(table->opacity(), 0.0);
  EXPECT_EQ(table->vertices()[0].color >> 24, 0u);
  frame_at(0.0);  // the first frame only starts the clock
  EXPECT_EQ(table->opacity(), 0.0);
  frame_at(0.25);
  EXPECT_NEAR(table->opacity(), 0.5, 1e-9);
  EXPECT_EQ(table->vertices()[0].color, 0x5900000Eu);  // 0xB3 x 0.5, truncated
  EXPECT_EQ(table->line_colour(), 0x7FFFFFFFu);
  EXPECT_TRUE(table->fading());
  frame_at(0.5);
  EXPECT_EQ(table->opacity(), 1.0);
  EXPECT_FALSE(table->fading());
  EXPECT_EQ(table->line_colour(), 0xFFFFFFFFu);

  // Held, 0.1 s of the clock is the whole fade.
  I::set_operation_guide(true, guide_nan, 0.5);
  const auto quick = guide(1);
  ostrel::input_info::reading_t ctrl;
  ctrl.keys[29] = true;
  ostrel::input_info::frame_input().step(ctrl);
  frame_at(1.0);
  frame_at(1.05);
  EXPECT_NEAR(quick->opacity(), 0.5, 1e-9);
  frame_at(1.1);
  EXPECT_EQ(quick->opacity(), 1.0);
}

TEST_F(OperationGuide, HiddenItFadesOutOverItsOwnTimeAndLeavesTheList) {
  I::set_operation_guide(true, guide_nan, 0.0);
  const auto first = guide(0);
  EXPECT_EQ(first->opacity(), 1.0);
  EXPECT_FALSE(first->fading());
  frame_at(0.0);
  // Shown again: the old table fades out beside the new one.
  I::set_operation_guide(true, 0.2f, 0.5);
  ASSERT_EQ(I::operation_guides().size(), 2u);
  EXPECT_FALSE(first->showing());
  EXPECT_TRUE(guide(1)->showing());
  EXPECT_EQ(guide(1)->layout().top, 56.0f);  // round(280 x 0.2)
  frame_at(1.0);
  EXPECT_EQ(first->opacity(), 1.0);  // each hiding starts its clock anew
  frame_at(1.5);
  EXPECT_EQ(first->opacity(), 0.0);
  ASSERT_EQ(I::operation_guides().size(), 1u);  // faded out: gone from the list
  EXPECT_EQ(guide(0)->opacity(), 1.0);

  // Hidden over a time of its own, longer than its fade-in.
  const auto second = guide(0);
  I::set_operation_guide(false, guide_nan, 2.0);
  EXPECT_TRUE(I::operation_guides().size() == 1u && !second->showing() && second->fading());
  frame_at(2.0);
  frame_at(3.0);
  EXPECT_NEAR(second->opacity(), 0.5, 1e-9);
  frame_at(4.0);
  EXPECT_TRUE(second->finished());
  EXPECT_TRUE(I::operation_guides().empty());
}

TEST_F(OperationGuide, ClearingRemovesAGuideThatIsStillFadingInAtOnce) {
  I::set_operation_guide(true, guide_nan, 0.5);
  const auto table = guide(0);
  frame_at(0.0);
  frame_at(0.1);
  ASSERT_GT(table->opacity(), 0.0);
  I::clear_operation_guide();
  // Nothing of it shows any more, and the next frame lets it go.
  EXPECT_TRUE(table->finished());
  EXPECT_EQ(table->opacity(), 0.0);
  EXPECT_EQ(table->vertices()[0].color >> 24, 0u);
  EXPECT_EQ(table->line_colour() >> 24, 0u);
  frame_at(0.1);
  EXPECT_TRUE(I::operation_guides().empty());
}

TEST_F(OperationGuide, AskingWhetherOneShowsLetsFinishedAndEmptyEntriesGo) {
  EXPECT_FALSE(I::operation_guide_shown());
  I::set_operation_guide(true, guide_nan, 0.0);
  I::operation_guides().push_back(nullptr);
  I::set_operation_guide(true, guide_nan, 0.0);  // the first goes at once, the empty entry is dropped
  ASSERT_EQ(I::operation_guides().size(), 2u);
  EXPECT_TRUE(guide(0)->finished());
  EXPECT_TRUE(I::operation_guide_shown());
  ASSERT_EQ(I::operation_guides().size(), 1u);
  EXPECT_TRUE(guide(0)->showing());

  I::set_operation_guide(false, guide_nan, 1.0);  // fading out: kept, but not shown
  EXPECT_FALSE(I::operation_guide_shown());
  EXPECT_EQ(I::operation_guides().size(), 1u);
  I::release_operation_guides();
  EXPECT_TRUE(I::operation_guides().empty());
}

// Each colour channel within the tolerance.
::testing::AssertionResult Near(D3DCOLOR a, D3DCOLOR b, int tolerance = 2) {
  for (int shift = 0; shift < 24; shift += 8) {
    const int ca = static_cast<int>((a >> shift) & 0xFF), cb = static_cast<int>((b >> shift) & 0xFF);
    if (std::abs(ca - cb) > tolerance)
      return ::testing::AssertionFailure() << std::hex << a << " is not near " << b;
  }
  return ::testing::AssertionSuccess();
}

// A band colour of alpha 0xB3 times `strength`, over black.
D3DCOLOR over_black(D3DCOLOR rgb, double strength) {
  const double a = static_cast<int>(0xB3 * strength) / 255.0;
  D3DCOLOR out = 0xFF000000u;
  for (int shift = 0; shift < 24; shift += 8)
    out |= static_cast<D3DCOLOR>(static_cast<int>(((rgb >> shift) & 0xFF) * a + 0.5)) << shift;
  return out;
}

class OperationGuideDraw : public d3d_test::GlDeviceTest {
 protected:
  void SetUp() override { StartDevice(1280, 720); }
  void TearDown() override {
    I::release_operation_guides();
    GlDeviceTest::TearDown();
  }
  // The pixel a little inside the top-left corner of the cell, clear of the
  // lines and of its centred text.
  static D3DCOLOR cell_pixel(const d3d_test::SurfacePixels& pixels, const I::manual_layout_t& l, int row,
                             int column) {
    const float x = column == 0 ? l.left : l.left + l.first_width + static_cast<float>(column - 1) * l.column_width;
    const float y = l.top + static_cast<float>(row) * l.row_height;
    return pixels(static_cast<UINT>(x + 8), static_cast<UINT>(y + 6));
  }
  void check_cells(const I::manual_layout_t& l, double strength) {
    const d3d_test::SurfacePixels pixels = BackBufferPixels();
    for (int row = 0; row < I::manual_draw_t::rows; ++row)
      for (int column = 0; column < I::manual_draw_t::columns; ++column) {
        SCOPED_TRACE(::testing::Message() << "row " << row << ", column " << column);
        const D3DCOLOR band = row == 0 ? 0x00000Eu : column == 0 ? 0x113172u : 0x222121u;
        EXPECT_TRUE(Near(cell_pixel(pixels, l, row, column), over_black(band, strength)));
      }
  }
};

TEST_F(OperationGuideDraw, EveryCellInItsBandBetweenWhiteDividers) {
  if (!app_) return;
  I::manual_draw_t table(std::numeric_limits<float>::quiet_NaN(), 0.0);
  table.draw();
  const I::manual_layout_t& l = table.layout();
  check_cells(l, 1.0);
  const d3d_test::SurfacePixels pixels = BackBufferPixels();
  const UINT mid_y = static_cast<UINT>(l.top + 5 * l.row_height + 20);
  for (int k = 0; k < 3; ++k) {
    SCOPED_TRACE(k);
    const float x = l.left + l.first_width + static_cast<float>(k) * l.column_width;
    EXPECT_TRUE(Near(pixels(static_cast<UINT>(x), mid_y), 0xFFFFFFFFu, 40));
  }
  for (int row = 1; row < I::manual_draw_t::rows; ++row) {
    SCOPED_TRACE(row);
    const float y = l.top + static_cast<float>(row) * l.row_height;
    EXPECT_TRUE(Near(pixels(600, static_cast<UINT>(y)), 0xFFFFFFFFu, 40));
  }
  EXPECT_TRUE(Near(pixels(static_cast<UINT>(l.left), mid_y), 0xFFFFFFFFu, 40));   // the frame
  EXPECT_TRUE(Near(pixels(static_cast<UINT>(l.right), mid_y), 0xFFFFFFFFu, 40));
  EXPECT_EQ(pixels(static_cast<UINT>(l.left) - 6, mid_y), 0xFF000000u);  // nothing outside
  EXPECT_EQ(pixels(600, static_cast<UINT>(l.top) - 6), 0xFF000000u);
}

TEST_F(OperationGuideDraw, AGuideHalfwayInIsDrawnAtHalfStrength) {
  if (!app_) return;
  // The count starts where the clock stands when it is installed: at 0, not
  // where an earlier test left it.
  clock_ns = 0;
  SetClockSource(&test_clock);
  I::set_operation_guide(true, std::numeric_limits<float>::quiet_NaN(), 1.0);
  I::step_operation_guides();  // drawn at strength 0
  EXPECT_EQ(BackBufferPixel(600, 400), 0xFF000000u);
  clock_ns = 500'000'000;
  I::step_operation_guides();
  check_cells(I::operation_guides().front()->layout(), 0.5);
  SetClockSource(nullptr);
}

}  // namespace
