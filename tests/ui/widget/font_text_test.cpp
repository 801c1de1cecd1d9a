// Font texts: the font height under the draw transform, text changes that
// count, alignment offsets from the measured text, the effect patterns with
// their scale and alpha, and the drawn text with its outline on GL.
#include "ui/widget/font_text.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <memory>

#include "platform/d3d/d3d_font.h"
#include "tests/platform/d3d/d3d_fixture.h"
#include "tests/ui/widget/widget_tables.h"
#include "ui/menu2/text_style.h"

namespace {

using ostrel::widget::font_text_t;

// Direct3D multiplies row vectors from the left, so s times r scales first and turns afterwards.
// With the factors swapped, an uneven scale would act on axes that are already turned.
std::shared_ptr<const D3DXMATRIX> ScaledTurn(float sx, float sy, float angle) {
  D3DXMATRIX s, r, m;
  D3DXMatrixScaling(&s, sx, sy, 1.0f);
  D3DXMatrixRotationZ(&r, angle);
  D3DXMatrixMultiply(&m, &s, &r);
  return std::make_shared<D3DXMATRIX>(m);
}

class FontTextTest : public d3d_test::DeviceTest {};

TEST_F(FontTextTest, TheFontHeightFollowsTheTransformsVerticalScale) {
  const float kQuarter = 1.5707963f;
  // The expected height is the nominal 16 times the vertical factor, for example 16 x 1.5 = 24.
  struct {
    const char* name;
    std::shared_ptr<const D3DXMATRIX> transform;
    int expected;
  } const cases[] = {
      {"no transform", nullptr, 16},
      {"scale 2", ScaledTurn(2.0f, 2.0f, 0.0f), 32},
      {"scale 1.5", ScaledTurn(1.5f, 1.5f, 0.0f), 24},
      // Turned a quarter, the vertical factor is the scale turned back: 2, not 3.
      {"turned", ScaledTurn(2.0f, 3.0f, kQuarter), 32},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    font_text_t text(16, D3DXVECTOR2(100.0f, 100.0f), 0xFFFFFFFFu, 1.0);
    text.set_text("abc");
    ostrel::draw::state_t state;
    state.transform = c.transform;
    text.prepare(state);
    // The style appears during prepare and stays null when no font can be had. The skip leaves the
    // whole test, not just this round of the loop.
    if (!text.style()) GTEST_SKIP() << "no font";
    EXPECT_EQ(c.expected, text.font_height());
  }
}

TEST_F(FontTextTest, TextsOfTheSameHeightKindAndWeightShareOneFont) {
  font_text_t a(20, D3DXVECTOR2(0, 0), 0xFFFFFFFFu, 1.0), b(20, D3DXVECTOR2(0, 0), 0xFFFFFFFFu, 1.0),
      bold(20, D3DXVECTOR2(0, 0), 0xFFFFFFFFu, 1.0);
  // Weight has to be set before prepare, because that is where the style is chosen.
  bold.bold = 1;
  ostrel::draw::state_t state;
  a.prepare(state);
  b.prepare(state);
  bold.prepare(state);
  if (!a.style()) GTEST_SKIP() << "no font";
  // These compare pointers, not contents: equal texts must hold the very same style object, while
  // the bold one must hold another.
  EXPECT_EQ(a.style(), b.style());
  EXPECT_NE(a.style(), bold.style());
}

TEST_F(FontTextTest, OnlyADifferentTextCountsAsAChange) {
  font_text_t text(16, D3DXVECTOR2(0, 0), 0xFFFFFFFFu, 1.0);
  // Counts are compared with this starting value, so the test does not depend on what construction
  // leaves in the counter.
  const std::int32_t start = text.content_count;
  text.set_text("");  // empty as before
  EXPECT_EQ(start, text.content_count);
  text.set_text(ostrel::basic_string_t("HP 12"));
  EXPECT_EQ(start + 1, text.content_count);
  // Two calls in a row produce characters equal to the stored ones, and the count stays at start +
  // 1. The comparison is by content, so it does not matter which setter or string object delivers
  // the text.
  text.set_format("HP %d", 12);  // the same characters in another string
  text.set_text(ostrel::basic_string_t("HP 12"));
  EXPECT_EQ(start + 1, text.content_count);
  text.set_format("HP %d", 13);
  EXPECT_EQ(start + 2, text.content_count);
  EXPECT_EQ("HP 13", text.text().view());
  // A text change counts as content, not as geometry, so this counter has not moved through all
  // the calls above.
  EXPECT_EQ(0, text.geometry_count);
}

TEST_F(FontTextTest, AlignmentPlacesTheMeasuredTextAroundTheAnchor) {
  font_text_t text(24, D3DXVECTOR2(0, 0), 0xFFFFFFFFu, 1.0);
  text.set_text("Level up");
  ostrel::draw::state_t state;
  text.prepare(state);
  if (!text.style()) GTEST_SKIP() << "no font";
  const menu2::text_size_t size = menu2::MeasureTextWithFont(*text.style(), "Level up");
  ASSERT_GT(size.width, 0);
  const float w = static_cast<float>(size.width), ht = static_cast<float>(size.height);
  // No transform is set, so this is the nominal 24, and the top alignment shifts the text up by 24
  // x 0.25 = 6 pixels.
  const float p = static_cast<float>(text.font_height());
  // Horizontally the text moves left by none, half or all of its width for -1, 0 and 1; the value
  // 7 behaves like 1. The vertical offsets mix the measured height with the font height, and 2
  // sits lower on the text than 1.
  struct {
    int h, v;
    float x, y;
  } const cases[] = {
      {-1, -1, 0.0f, -p * 0.25f},
      {0, 0, -w * 0.5f, -(p * 0.25f + ht * 0.28125f)},
      {1, 1, -w, -(ht * 0.5f + p * 0.25f)},
      {7, 2, -w, -(ht * 0.625f + p * 0.25f)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.h << "," << c.v);
    text.set_align(c.h, c.v);
    text.prepare(state);
    // Offsets land on whole pixels, so the expected values go through the same rounding before an
    // exact comparison.
    EXPECT_EQ(std::nearbyint(c.x), text.layout_offset().x);
    EXPECT_EQ(std::nearbyint(c.y), text.layout_offset().y);
  }
}

TEST_F(FontTextTest, IconStripsComeFromThePictureTable) {
  d3d_test::PictureFiles files;
  widget_test::ForgetTables();
  // The strip is 64 by 32 and its table row gives 16 by 16 cells, hence 64 / 16 = 4 columns and 32
  // / 16 = 2 rows. Id 6 has no row and yields null.
  files.Png("bmp\\icons.png", 64, 32);
  ASSERT_TRUE(test_support::put_fld_table("btImage", 64, {widget_test::ImageRecord(5, 0, 0, 0, 0, 16, 16, "icons")}));
  const auto icons = font_text_t::make_icons(5);
  ASSERT_TRUE(icons);
  EXPECT_EQ(16, icons->size);
  EXPECT_EQ(4, icons->columns);
  EXPECT_EQ(2, icons->rows);
  EXPECT_EQ(nullptr, font_text_t::make_icons(6));
  widget_test::ForgetTables();
}

TEST(FontTextEffects, PatternsScaleWithTheFontAndWeighTheirAlpha) {
  using ostrel::widget::font_effect_alpha;
  using ostrel::widget::font_effect_pattern;
  using ostrel::widget::font_effect_scale;
  // The scale is 1 at height 24 and grows in both directions: 12 and 48 are each a factor of two
  // away and both give 2. Height 0 gives a finite 2 as well.
  EXPECT_FLOAT_EQ(1.0f, font_effect_scale(24));
  EXPECT_FLOAT_EQ(2.0f, font_effect_scale(12));
  EXPECT_FLOAT_EQ(2.0f, font_effect_scale(48));
  EXPECT_FLOAT_EQ(2.0f, font_effect_scale(0));
  // The ring effect changes its pattern between heights 24 and 25, from 16 points to 43, so both
  // sides of the limit are tested. Effect 0 and the unknown effect 9 have no points.
  struct {
    int effect, height, count;
  } const counts[] = {{0, 20, 0}, {1, 40, 5}, {2, 20, 8}, {2, 30, 8}, {3, 24, 16}, {3, 25, 43}, {9, 20, 0}};
  for (const auto& c : counts)
    EXPECT_EQ(c.count, font_effect_pattern(c.effect, c.height).count) << c.effect << "/" << c.height;
  // The large outline's points lie on the unit circle; the rings start at 5/3.
  const auto outline = font_effect_pattern(2, 30);
  EXPECT_NEAR(1.0f, std::hypot(outline.offsets[0].x, outline.offsets[0].y), 0.01f);
  const auto rings = font_effect_pattern(3, 30);
  EXPECT_NEAR(5.0f / 3.0f, std::hypot(rings.offsets[0].x, rings.offsets[0].y), 1e-4f);
  // An opaque text: k / sqrt(n) of 255; a half-transparent one is weaker still.
  const auto shadow = font_effect_pattern(1, 20);
  // For five points and k = 1 this is 255 / sqrt(5) = 114.04, cut to 114.
  EXPECT_EQ(114, font_effect_alpha(255, shadow));
  // Plain proportion would give 128 x 114 / 255 = 57 in integer arithmetic; the result must be
  // below that, so the effect fades faster than its text.
  EXPECT_LT(font_effect_alpha(128, shadow), 128 * 114 / 255);
  EXPECT_EQ(0, font_effect_alpha(0, shadow));
}

class FontTextDrawTest : public d3d_test::GlDeviceTest {
 protected:
  // The back buffer pixel holds green in bits 8 to 15.
  int Green(UINT x, UINT y) { return static_cast<int>((BackBufferPixel(x, y) >> 8) & 0xFF); }
  // The green of row y after drawing the text on grey.
  void DrawRow(font_text_t& text, UINT y, int* out) {
    // The target is cleared on each call, so rows from successive draws can be compared. The
    // caller's array must hold 160 values, one for each column of the 160 wide back buffer.
    IDirect3DDevice9* d = device();
    d->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF808080u, 1.0f, 0);
    d->BeginScene();
    ostrel::draw::state_t state;
    text.prepare(state);
    text.draw(state);
    d->EndScene();
    for (UINT x = 0; x < 160; ++x) out[x] = Green(x, y);
  }
};

TEST_F(FontTextDrawTest, ACentredTextWithAnOutlineDarkensAroundItsGlyph) {
  StartDevice(160, 120);
  if (!app_) return;
  // The text is drawn without a surrounding frame loop, so the test sets the source-alpha blending
  // itself; glyph edges and the outline need it to mix with the grey.
  device()->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
  device()->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
  device()->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
  font_text_t text(40, D3DXVECTOR2(80.0f, 60.0f), 0xFFFFFFFFu, 1.0);
  text.set_text("\x81\xa1");  // a full block glyph
  int plain[160], outlined[160], empty[160], clear[160];
  DrawRow(text, 60, plain);
  if (!text.style()) GTEST_SKIP() << "no font";
  int left = -1, right = -1;
  // The background is 0x80 and the text white, so 0xC0 separates the two. The loop keeps the first
  // and the last bright column.
  for (int x = 0; x < 160; ++x)
    if (plain[x] > 0xC0) {
      if (left < 0) left = x;
      right = x;
    }
  // Greater than 0 rejects both a missing glyph, where left is still -1, and one touching the
  // screen edge.
  ASSERT_GT(left, 0) << "the glyph was not drawn";
  // Centred on the anchor, within the glyph's own side bearings.
  EXPECT_LE(std::abs((left + right) / 2 - 80), 4);

  text.effect = font_text_t::kOutline;
  DrawRow(text, 60, outlined);
  int darker = 0;
  // The two columns just right of the glyph are where the outline shows; a positive difference
  // means darker than without it.
  for (int x = right + 1; x <= right + 2; ++x) darker = std::max(darker, plain[x] - outlined[x]);
  EXPECT_GT(darker, 10);
  // The column is limited to 159 to stay inside the array.
  EXPECT_LE(std::abs(outlined[std::min(right + 15, 159)] - 0x80), 1);  // far away: untouched
  EXPECT_GT(outlined[(left + right) / 2], 0xC0);  // the text is drawn over its outline

  // The outline is still switched on here, so an empty text and a text with alpha 0 must both
  // suppress the effect along with the glyphs.
  text.set_text("");
  DrawRow(text, 60, empty);
  text.set_text("\x81\xa1").set_alpha(0.0);
  DrawRow(text, 60, clear);
  for (int x = 0; x < 160; ++x) {
    EXPECT_LE(std::abs(empty[x] - 0x80), 1) << x;
    EXPECT_LE(std::abs(clear[x] - 0x80), 1) << x;
  }
}

}  // namespace
