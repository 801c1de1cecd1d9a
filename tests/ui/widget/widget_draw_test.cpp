// Widgets drawn on GL: boxes, gauges, gradations, pictures and lines land
// on the pixels they cover, in their colours, faded by the draw state.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "tests/platform/d3d/d3d_fixture.h"
#include "tests/ui/widget/widget_tables.h"
#include "ui/widget/gradation_box.h"
#include "ui/widget/image_box.h"
#include "ui/widget/image_text.h"
#include "ui/widget/line_segment.h"
#include "ui/widget/solid_box.h"

namespace {

using namespace widget_test;
using ostrel::widget::directional_t;
using ostrel::widget::rect_t;

// Each channel within the tolerance.
::testing::AssertionResult Near(D3DCOLOR a, D3DCOLOR b, int tolerance = 1) {
  // Channels are compared one by one from the lowest byte up, so 0xFF7F7F7F and 0xFF808080 are
  // near at tolerance 1 although the whole numbers lie far apart.
  for (int shift = 0; shift < 32; shift += 8) {
    // The bytes become signed before the subtraction; an unsigned difference would wrap round when
    // b is the larger.
    const int ca = static_cast<int>((a >> shift) & 0xFF), cb = static_cast<int>((b >> shift) & 0xFF);
    if (std::abs(ca - cb) > tolerance)
      return ::testing::AssertionFailure() << std::hex << a << " is not near " << b;
  }
  return ::testing::AssertionSuccess();
}

// Gives each test a 160 x 120 device, empty tables and fixed render states. A test writes its
// pictures and tables first, then builds widgets that name them by id, shows them and reads back
// pixels.
class WidgetDrawTest : public d3d_test::GlDeviceTest {
 protected:
  void SetUp() override {
    files_ = std::make_unique<d3d_test::PictureFiles>();
    ForgetTables();
    StartDevice(160, 120);
    // A plain return from SetUp does not stop the test body, so each test repeats this check
    // before it touches the device.
    if (!app_) return;
    // Source-alpha blending makes a pixel source * alpha + target * (1 - alpha), which the
    // expected half tones over black rely on. Depth, lighting and culling are off so that they can
    // neither reject nor recolour a flat shape.
    device()->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
    device()->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
    device()->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
    device()->SetRenderState(D3DRS_ZENABLE, FALSE);
    device()->SetRenderState(D3DRS_LIGHTING, FALSE);
    device()->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
  }
  // Takes things down in the reverse order of SetUp: tables first, then the device, and the
  // picture files last.
  void TearDown() override {
    ForgetTables();
    GlDeviceTest::TearDown();
    files_.reset();
  }
  template <class W>
  void Show(W& widget, ostrel::draw::state_t& state) {
    // Prepare has to come first, since it builds the corners from the widget's values and the
    // state.
    widget.prepare(state);
    widget.draw(state);
  }
  std::unique_ptr<d3d_test::PictureFiles> files_;
};

TEST_F(WidgetDrawTest, BoxesGaugesAndGradationsCoverTheirPixels) {
  if (!app_) return;
  ostrel::draw::state_t state;
  // Alpha 0.5 gives the byte 127, so white over black lands on about 0x7F in each colour channel;
  // blending may round by one.
  ostrel::widget::solid_box_t half(rect_t{10, 10, 30, 30}, 0xFFFFFFFFu, 0.5);
  Show(half, state);
  EXPECT_TRUE(Near(BackBufferPixel(20, 20), 0xFF7F7F7Fu));
  EXPECT_EQ(BackBufferPixel(31, 20), 0xFF000000u);

  ostrel::widget::solid_gauge_t gauge(rect_t{40, 0, 140, 40}, directional_t::top, 0xFFFF0000u, 1.0);
  // A quarter of the 40 pixel height is 10, and the gauge grows towards the top, so rows 30 to 39
  // are filled and row 28 stays clear.
  gauge.set_value(0.25);
  Show(gauge, state);
  EXPECT_EQ(BackBufferPixel(90, 35), 0xFFFF0000u);
  EXPECT_EQ(BackBufferPixel(90, 30), 0xFFFF0000u);
  EXPECT_EQ(BackBufferPixel(90, 28), 0xFF000000u);

  ostrel::widget::gradation_box_t fade(rect_t{0, 60, 100, 80}, directional_t::right, 0xFF0000FFu, 0xFFFF0000u, 1.0,
                                       std::nanf(""));
  Show(fade, state);
  const D3DCOLOR left = BackBufferPixel(0, 70), middle = BackBufferPixel(50, 70), right = BackBufferPixel(99, 70);
  EXPECT_LE((left >> 16) & 0xFF, 4u);
  EXPECT_GE(left & 0xFF, 251u);
  // The centre of column 50 lies at 50.5 of 100, so red is 0.505 * 255, about 129, and blue is the
  // remaining 126. The end columns sit half a pixel inside the edges, hence the small margins
  // there.
  EXPECT_NEAR(static_cast<int>((middle >> 16) & 0xFF), 129, 3);
  EXPECT_NEAR(static_cast<int>(middle & 0xFF), 126, 3);
  EXPECT_GE((right >> 16) & 0xFF, 251u);

  // Both ends have colour but zero alpha, so the blend must leave the black background as it is.
  ostrel::widget::gradation_box_t clear(rect_t{100, 60, 160, 80}, directional_t::right, 0x000000FFu, 0x00FF0000u, 1.0,
                                        std::nanf(""));
  Show(clear, state);
  EXPECT_EQ(BackBufferPixel(130, 70), 0xFF000000u);
}

TEST_F(WidgetDrawTest, TheDrawStateFadesAndTransforms) {
  if (!app_) return;
  ostrel::draw::state_t hidden;
  hidden.opacity = 0.0;
  ostrel::widget::solid_box_t box(rect_t{5, 5, 10, 10}, 0xFFFFFFFFu, 1.0);
  Show(box, hidden);
  EXPECT_EQ(BackBufferPixel(7, 7), 0xFF000000u);

  ostrel::draw::state_t scaled;
  auto m = std::make_shared<D3DXMATRIXA16>();
  D3DXMatrixScaling(m.get(), 2.0f, 2.0f, 1.0f);
  scaled.transform = m;
  // The box drawn hidden is reused without calling a setter, so the result has to follow the new
  // state alone. At scale 2 its 5 to 10 square covers 10 to 20, with 20 itself outside.
  Show(box, scaled);
  EXPECT_EQ(BackBufferPixel(15, 15), 0xFFFFFFFFu);
  EXPECT_EQ(BackBufferPixel(8, 8), 0xFF000000u);
  EXPECT_EQ(BackBufferPixel(20, 20), 0xFF000000u);
}

TEST_F(WidgetDrawTest, PicturesAndPictureGaugesShowTheirCut) {
  if (!app_) return;
  files_->Png("bmp\\red.png", 16, 8, 0xFFFF0000u);
  files_->Png("bmp\\bar.png", 100, 20, 0xFF00FF00u);
  // The records leave right and bottom as NaN, and the checks below expect the whole picture then:
  // 16 x 8 for the first, 100 x 20 for the second.
  ASSERT_TRUE(test_support::put_fld_table(
      "btImage", 64, {ImageRecord(1, 0, 0, 0, 0, std::nanf(""), std::nanf(""), "red"),
                      ImageRecord(2, 0, 0, 0, 0, std::nanf(""), std::nanf(""), "bar")}));
  ostrel::draw::state_t state;
  ostrel::widget::image_box_t red(1, D3DXVECTOR2(20, 20), 1.0, 1.0f);
  Show(red, state);
  EXPECT_EQ(BackBufferPixel(27, 23), 0xFFFF0000u);
  EXPECT_EQ(BackBufferPixel(20, 20), 0xFFFF0000u);
  // The picture starts at 20, so column 20 + 16 = 36 and row 20 + 8 = 28 are the first ones
  // outside it.
  EXPECT_EQ(BackBufferPixel(36, 23), 0xFF000000u);
  EXPECT_EQ(BackBufferPixel(27, 28), 0xFF000000u);

  ostrel::widget::image_gauge_t bar(2, directional_t::right, D3DXVECTOR2(20, 50), 1.0f, 1.0);
  // Half of the 100 pixel width fills columns 20 to 69. The checks leave out column 70, right on
  // the edge.
  bar.set_value(0.5);
  Show(bar, state);
  EXPECT_EQ(BackBufferPixel(30, 60), 0xFF00FF00u);
  EXPECT_EQ(BackBufferPixel(69, 60), 0xFF00FF00u);
  EXPECT_EQ(BackBufferPixel(71, 60), 0xFF000000u);
}

TEST_F(WidgetDrawTest, AScaledPictureIsSampledLinearlyAndTheCallersFilterComesBack) {
  if (!app_) return;
  // Two texels, black and white, stretched over 32 pixels.
  host::image::picture_t two = d3d_test::PictureFiles::Solid(2, 1, 0xFF000000u);
  const D3DCOLOR white = 0xFFFFFFFFu;
  // Byte 4 is where the second texel starts, at four bytes each. A D3DCOLOR lies in little-endian
  // memory as blue, green, red, alpha, which matches the buffer.
  std::memcpy(&two.bgra[4], &white, 4);
  files_->Png("bmp\\two.png", two);
  ASSERT_TRUE(test_support::put_fld_table("btImage", 64, {ImageRecord(1, 0, 0, 0, 0, 2, 1, "two")}));
  // Point filtering is set as the caller's choice because it differs from linear, so a filter left
  // behind by the draw would show in the read-back below.
  device()->SetSamplerState(0, D3DSAMP_MINFILTER, D3DTEXF_POINT);
  device()->SetSamplerState(0, D3DSAMP_MAGFILTER, D3DTEXF_POINT);
  ostrel::draw::state_t state;
  ostrel::widget::image_box_t box(1, D3DXVECTOR2(0, 0), 1.0, 16.0f);
  Show(box, state);
  const d3d_test::SurfacePixels frame = BackBufferPixels();
  // Point sampling would give pure black and white and no greys. Linear sampling ramps between the
  // texel centres at x = 8 and x = 24, which puts about 14 pixels between the limits, so asking
  // for 8 leaves room.
  int greys = 0;
  for (int x = 0; x < 32; ++x) {
    const int v = static_cast<int>(frame(x, 8) & 0xFF);
    if (v > 20 && v < 235) ++greys;
  }
  EXPECT_GE(greys, 8);
  DWORD filter = 0;
  device()->GetSamplerState(0, D3DSAMP_MAGFILTER, &filter);
  EXPECT_EQ(filter, static_cast<DWORD>(D3DTEXF_POINT));

  // At scale 1 the caller's point filter holds: each texel stays whole.
  ostrel::widget::image_box_t plain(1, D3DXVECTOR2(40, 0), 1.0, 1.0f);
  Show(plain, state);
  EXPECT_EQ(BackBufferPixel(40, 0), 0xFF000000u);
  EXPECT_EQ(BackBufferPixel(41, 0), 0xFFFFFFFFu);
}

// A number of the heads-up display, drawn with picture glyphs: each digit
// shows its own cell of the glyph sheet (ten cells of 10 x 10 pixels, each
// one colour), at its advance of 12 pixels from the left-aligned start.
TEST_F(WidgetDrawTest, EachDigitOfAnImageTextShowsItsOwnCell) {
  if (!app_) return;
  // Red runs from 30 to 210 in steps of 20, far beyond the tolerance of Near, so a neighbouring
  // cell cannot pass for the right one. Digit 3 gives 90, or 0xFF5A00FF.
  const auto cell_color = [](int digit) { return 0xFF0000FFu | static_cast<D3DCOLOR>(20 * digit + 30) << 16; };
  host::image::picture_t sheet = d3d_test::PictureFiles::Solid(100, 10, 0xFF000000u);
  for (int y = 0; y < 10; ++y)
    for (int x = 0; x < 100; ++x) {
      const D3DCOLOR c = cell_color(x / 10);
      std::memcpy(&sheet.bgra[(static_cast<std::size_t>(y) * 100 + x) * 4], &c, 4);
    }
  files_->Png("bmp\\digits.png", sheet);
  std::vector<test_support::fld_record_t> images;
  for (int d = 0; d < 10; ++d)
    images.push_back(ImageRecord(100 + d, 0, 0, 10.0f * d, 0, 10.0f * d + 10, 10, "digits"));
  ASSERT_TRUE(test_support::put_fld_table("btImage", 64, images));
  std::vector<test_support::fld_record_t> chars;
  // A record has six slots, so ten digits take two records: digits 0 to 5, then 6 to 9 with the
  // last two slots filled by zero pairs.
  for (int first = 0; first < 10; first += 6) {
    test_support::fld_record_t rec(124);
    // Both records carry the same id, the 7 that the text widget is built with, so the digits of
    // both are available to it.
    rec.i32(0, 7);
    for (int slot = 0; slot < 6; ++slot) {
      if (first + slot < 10)
        Glyph(rec, slot, first + slot, 100 + first + slot, 0.0f, 12, 10);
      else
        Pair(rec, slot, 0, 0, 0.0f);
    }
    chars.push_back(rec);
  }
  ASSERT_TRUE(test_support::put_fld_table("btChCode", 124, chars));
  ostrel::draw::state_t state;
  // Together the three numbers use each digit from 0 to 9. The longest takes 7 * 12 = 84 pixels
  // from x = 20 and stays inside the frame.
  for (const std::int32_t number : {9876543, 210, 65}) {
    SCOPED_TRACE(number);
    // Without clearing, a digit that failed to draw could be hidden by one left from the number
    // before.
    device()->Clear(0, nullptr, D3DCLEAR_TARGET, 0xff000000, 1.0f, 0);
    ostrel::widget::image_text_t text(7, D3DXVECTOR2(20, 60), 1.0, 1.0f);
    text.set_align(-1, 1);
    text.set_number(number);
    Show(text, state);
    const d3d_test::SurfacePixels frame = BackBufferPixels();
    const std::string digits = std::to_string(number);
    for (std::size_t i = 0; i < digits.size(); ++i) {
      SCOPED_TRACE(i);
      // Samples the middle of each 10 pixel cell, 5 in from its left and top: digit 2 of the text
      // is read at 25 + 24 = 49.
      EXPECT_TRUE(Near(frame(static_cast<UINT>(25 + 12 * i), 65), cell_color(digits[i] - '0')));
    }
  }
}

TEST_F(WidgetDrawTest, ALineIsDrawnAntialiasedInItsFadedColour) {
  if (!app_) return;
  ostrel::draw::state_t state;
  state.opacity = 0.5;
  ostrel::widget::line_segment_t line(D3DXVECTOR2(10, 100), D3DXVECTOR2(100, 100), 0xFFFFFFFFu, 3.0f, 1.0);
  // Stops the test here if the line object could not be created, before anything is drawn with it.
  ASSERT_NE(line.line(), nullptr);
  Show(line, state);
  // A width of 3 reaches 1.5 pixels to each side of y = 100, so row 96 is well clear of the soft
  // edge. The tolerance is 2 because antialiasing adds its own rounding.
  EXPECT_TRUE(Near(BackBufferPixel(50, 100), 0xFF7F7F7Fu, 2));
  EXPECT_EQ(BackBufferPixel(50, 96), 0xFF000000u);
  // Here the widget's own alpha is 0 while the state stays at 0.5; the two multiply, so nothing
  // may show.
  ostrel::widget::line_segment_t hidden(D3DXVECTOR2(10, 110), D3DXVECTOR2(100, 110), 0xFFFFFFFFu, 3.0f, 0.0);
  Show(hidden, state);
  EXPECT_EQ(BackBufferPixel(50, 110), 0xFF000000u);
}

}  // namespace
