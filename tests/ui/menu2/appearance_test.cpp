// Appearances and their support: vertex batches, vertex alpha, fonts of the
// families, the balloon factory's full-size pictures, and the vertices the
// standard frame, picture and cursor build (goldens).
#include "ui/menu2/appearance.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <limits>
#include <memory>
#include <sstream>
#include <string>

#include "platform/d3d/d3d_texture.h"
#include "tests/platform/d3d/d3d_fixture.h"
#include "tests/support/golden.h"
#include "ui/menu2/font.h"
#include "ui/menu2/image_ref.h"
#include "ui/menu2/frame_metrics.h"
#include "ui/menu2/widgets.h"
#include "ui/screen_metrics.h"

namespace {

// Checks the parts that turn an appearance's size, state and transform into vertices, first alone
// and then together. Render brings dirty geometry up to date and fills the out vertices, which are
// compared with a golden text, while Update rebuilds geometry without drawing. The fixture writes
// the frame set pictures before an appearance asks for them. Picture metrics, screen metrics, the
// texture divisor and the serial for ids are shared by the program, so tests reset them or rely on
// no appearance being left alive.
TEST(QuadBatch, FourQuadsIndexTwoTrianglesEach) {
  menu2::quad_batch_t<4> batch;
  // Quad q uses the vertices from 4q on, as 0, 1, 2 and 2, 3, 0. For the last quad that is 12, 13,
  // 14 and 14, 15, 12.
  const std::uint16_t expected[24] = {0, 1, 2, 2, 3, 0, 4, 5, 6, 6, 7, 4, 8, 9, 10, 10, 11, 8, 12, 13, 14, 14, 15, 12};
  for (int i = 0; i < 24; ++i) EXPECT_EQ(expected[i], batch.indices[i]) << i;
  // No quad is in use yet, though the indices and the rhw of all 16 vertices are already set. Code
  // that adds quads can rely on both.
  EXPECT_EQ(0, batch.count);
  EXPECT_EQ(1.0f, batch.vertices[15].rhw);
}

TEST(FillVertexAlpha, OpacityBecomesWhiteWithAlpha) {
  const struct {
    float opacity;
    std::uint32_t colour;
  } cases[] = {{0.5f, 0x80FFFFFFu}, {-1.0f, 0x00FFFFFFu}, {2.0f, 0xFFFFFFFFu}, {0.0f, 0x00FFFFFFu}, {1.0f, 0xFFFFFFFFu}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.opacity);
    menu2::appearance_vertex_t v[2] = {};
    // The pointer is to the first vertex's colour and the count is in vertices, so the fill must
    // step by whole vertices to reach the second colour. 0.5 gives 0x80, which is 127.5 rounded
    // up; opacities outside 0 to 1 are clamped.
    EXPECT_FALSE(menu2::FillVertexAlpha(menu2::SAppearanceParam{c.opacity}, &v[0].diffuse, 2));
    EXPECT_EQ(c.colour, v[0].diffuse);
    EXPECT_EQ(c.colour, v[1].diffuse);
  }
  menu2::appearance_vertex_t v{};
  menu2::FillVertexAlpha(menu2::SAppearanceParam{0.5f}, &v.diffuse, 0);
  EXPECT_EQ(0u, v.diffuse);
  // A null pointer with a count above 0 must simply return; there is nothing to compare
  // afterwards.
  menu2::FillVertexAlpha(menu2::SAppearanceParam{0.5f}, nullptr, 4);
}

TEST(ToolkitFonts, FamiliesVariantsAndTheDefaultScaleOfFamilyTwo) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  // NaN stands for a shift that was not given, so the family's own 0.35 is used. A real number
  // such as the 0.5 below wins over the family's value.
  const D3DFontDesc two = menu2::MakeFontDescription(menu2::font_desc_t{30, 2, 0, 1, 0, nan, 0x100});
  EXPECT_EQ(0.35f, two.baselineShift);
  EXPECT_EQ(30, two.logFont.lfHeight);
  EXPECT_EQ(0x100u, two.flags & 0x100u);
  const D3DFontDesc bold = menu2::MakeFontDescription(menu2::font_desc_t{20, 1, 1, 0, 0, 0.5f, 0});
  EXPECT_EQ(0.5f, bold.baselineShift);
  // The fields 1, 0 after the family number choose variant 3, while 0, 1 in the plain description
  // choose variant 0.
  EXPECT_EQ(menu2::FontFamily(1).variants[3].logFont.lfWeight, bold.logFont.lfWeight);
  const D3DFontDesc plain = menu2::MakeFontDescription(menu2::font_desc_t{20, 0, 0, 1, 0, nan, 0});
  EXPECT_EQ(menu2::FontFamily(0).variants[0].baselineShift, plain.baselineShift);
}

class AppearanceTest : public d3d_test::DeviceTest {
 protected:
  void SetUp() override {
    DeviceTest::SetUp();
    // Default screen metrics keep the vertex positions independent of what other tests set.
    ui::ScreenMetrics() = ui::screen_metrics_t{};
    // Frame pictures of 32 x 32; the corner sheet 24 x 16.
    files_.Png("bmp\\frame0.png", 32, 32);
    files_.Png("bmp\\frame1.png", 32, 32);
    files_.Png("bmp\\frame2.png", 32, 32);
    files_.Png("bmp\\frame3.png", 24, 16);
    files_.Png("bmp\\frame4.png", 32, 32);
    menu2::ReloadMainFrameMetrics();
  }
  void TearDown() override {
    menu2::ReloadMainFrameMetrics();
    DeviceTest::TearDown();
  }
  d3d_test::PictureFiles files_;
};

// The format is part of the golden file: a change to the decimals or the order of fields changes
// the text even when the vertices are the same.
std::string Dump(const char* title, const menu2::appearance_vertex_t* v, int n) {
  std::ostringstream out;
  out << title << "\n";
  char line[160];
  for (int i = 0; i < n; ++i) {
    std::snprintf(line, sizeof line, "  %.3f %.3f %.3f %.1f %08X %.5f %.5f\n", v[i].x, v[i].y, v[i].z, v[i].rhw,
                  v[i].diffuse, v[i].u, v[i].v);
    out << line;
  }
  return out.str();
}

TEST_F(AppearanceTest, StandardFrameImageAndCursorVertices) {
  std::string text;
  {
    menu2::CStandardFrameAppearance frame(100.0f, 60.0f);
    ASSERT_NE(nullptr, frame.parts[0].picture);
    menu2::STransform t;
    t.x = 10.0f;
    t.y = 20.0f;
    t.alpha = 0.5f;
    frame.Render(t);
    const char* names[4] = {"frame background", "frame edges left right", "frame edges top bottom", "frame corners"};
    // count is in quads, so each part has four times as many vertices to print; unused room in the
    // batch is left out.
    for (int i = 0; i < 4; ++i) text += Dump(names[i], frame.parts[i].out, frame.parts[i].count * 4);
    float l, tp, r, b;
    frame.GetInsets(&l, &tp, &r, &b);
    char insets[96];
    std::snprintf(insets, sizeof insets, "insets %.1f %.1f %.1f %.1f\n", l, tp, r, b);
    text += insets;
  }
  {
    menu2::CImageAppearance image;
    const float rect[4] = {4, 8, 20, 24};
    ASSERT_TRUE(image.SetPicture(menu2::GetFrameSetPicture(0), rect));
    image.px = 3.4f;
    image.py = 5.6f;
    menu2::STransform t;
    t.scale = 2.0f;
    image.Render(t);
    text += Dump("image", image.out, 4);
  }
  {
    menu2::CStandardCursorAppearance cursor(50.0f, 20.0f);
    // Set by hand, so the cursor's look does not depend on a clock and the golden stays the same
    // from run to run.
    cursor.time = 0.25;
    menu2::STransform t;
    t.x = 7.0f;
    cursor.Render(t);
    std::ostringstream out;
    out << "cursor\n";
    char line[120];
    // Printed here and not through Dump, as these lines carry no texture coordinates.
    for (const auto& v : cursor.out) {
      std::snprintf(line, sizeof line, "  %.3f %.3f %.3f %.1f %08X\n", v.x, v.y, v.z, v.rhw, v.diffuse);
      out << line;
    }
    text += out.str();
  }
  {
    menu2::CStandardScrollBarAppearance bar(0, 100.0f, 50);
    bar.page = 0.2f;
    bar.ox = 200.0f;
    menu2::STransform t;
    bar.Render(t);
    text += Dump("scroll bar", bar.out, bar.count * 4);
  }
  test_support::expect_golden("tests/ui/menu2/golden/appearance_vertices.txt", text);
}

TEST_F(AppearanceTest, EmptySidesDropTheirEdgesAndScaleRepeatsTheBackgroundLarger) {
  menu2::CStandardFrameAppearance frame(0.0f, 40.0f);
  frame.Update();
  // Without width there is nothing to draw along the top and bottom, so part 2 is empty, while the
  // left and right edges in part 1 keep their 2 quads. Zero height below gives the reverse.
  EXPECT_EQ(0, frame.parts[2].count);
  EXPECT_EQ(2, frame.parts[1].count);
  frame.SetSize(80.0f, 0.0f);
  frame.Update();
  EXPECT_EQ(0, frame.parts[1].count);
  EXPECT_EQ(2, frame.parts[2].count);
  menu2::CStandardFrameAppearance one(64.0f, 64.0f), two(64.0f, 64.0f);
  two.SetScale(2.0f);
  one.Update();
  two.Update();
  // Background quads of 11 + 64 + 12 and 23 + 64 + 24 pixels over a 32-pixel picture.
  EXPECT_EQ(87.0f / 32.0f, one.parts[0].uv[1][0]);
  // Scale 2 draws the 32-pixel picture 64 pixels wide, hence the other divisor. The picture
  // repeats about 1.73 times, against 2.72 at scale 1.
  EXPECT_EQ(111.0f / 64.0f, two.parts[0].uv[1][0]);
}

TEST_F(AppearanceTest, SizeUnchangedStaysCleanAndTheIdSerialRestartsWithTheLastAppearance) {
  {
    menu2::CStandardCursorAppearance cursor(10.0f, 10.0f);
    menu2::STransform t;
    // Rendering rebuilds the geometry and clears dirty. After that just a real change of size may
    // set it, so setting the same size every frame costs no rebuild.
    cursor.Render(t);
    EXPECT_FALSE(cursor.dirty);
    cursor.SetSize(10.0f, 10.0f);
    EXPECT_FALSE(cursor.dirty);
    cursor.SetSize(12.0f, 10.0f);
    EXPECT_TRUE(cursor.dirty);
  }
  menu2::CImageAppearance next;
  // The cursor ended with the block above, so no appearance is alive and ids begin at 1 again. One
  // kept alive elsewhere would make this fail.
  EXPECT_EQ(1, next.id);
}

TEST_F(AppearanceTest, ScrollBarRectanglesFollowThePositionAndAnEmptyRangeStaysAtTheStart) {
  menu2::CStandardScrollBarAppearance bar(0, 100.0f, 50);
  bar.page = 0.2f;
  menu2::STransform t;
  RECT r{};
  bar.GetThumbRect(&r, t);  // thumb at 50 x (100 - 20) / 100 = 40, half a 32-pixel cell around it
  EXPECT_EQ(-16, r.left);
  EXPECT_EQ(24, r.top);
  EXPECT_EQ(16, r.right);
  // The thumb is 0.2 x 100 = 20 long, so it ends at 40 + 20 = 60, and half a cell more gives 76.
  EXPECT_EQ(76, r.bottom);
  EXPECT_TRUE(bar.HitThumb(POINT{0, 50}, t));
  EXPECT_TRUE(bar.HitPageUp(POINT{0, 10}, t));
  EXPECT_TRUE(bar.HitPageDown(POINT{0, 90}, t));
  // The track reaches 16 pixels to each side of its middle, so x = 20 misses it although y is
  // within its length.
  EXPECT_FALSE(bar.HitTrack(POINT{20, 50}, t));
  menu2::CStandardScrollBarAppearance across(1, 100.0f, 50);
  across.page = 0.2f;
  across.GetThumbRect(&r, t);
  // Lying across, the long side is 20 + 2 x 16 = 52 and the thickness one cell of 32.
  EXPECT_EQ(52, r.right - r.left);
  EXPECT_EQ(32, r.bottom - r.top);
  bar.minimum = bar.maximum = 0;
  bar.GetThumbRect(&r, t);
  // With minimum equal to maximum there is no range to divide by. The thumb goes to 0 whatever the
  // position, and its top is half a cell above that.
  EXPECT_EQ(-16, r.top);
}

TEST_F(AppearanceTest, ButtonKindsCutTheirArrowAndStatesShiftIt) {
  menu2::CStandardButtonAppearance button;
  button.SetKind(0);
  EXPECT_EQ(17.0f, button.images[0].source[0]);
  EXPECT_EQ(31.0f, button.images[0].source[2]);
  menu2::STransform t;
  RECT r0{}, r1{};
  button.GetRect(&r0, t);
  button.state = 1;
  button.GetRect(&r1, t);
  // State 1 moves the arrow 1 pixel right and 2 down, and the rectangle moves with it, so hits
  // follow what is drawn.
  EXPECT_EQ(r0.left + 1, r1.left);
  EXPECT_EQ(r0.top + 2, r1.top);
  EXPECT_TRUE(button.HitTest(POINT{0, 0}, t));
  button.SetKind(1);  // no "frame5": nothing changes
  EXPECT_EQ(17.0f, button.images[0].source[0]);
}

TEST_F(AppearanceTest, RebindingKeepsTheRectangleOrLeavesNothingWhenThePictureHasNoTexture) {
  menu2::image_ref_t ref;
  const float rect[4] = {2, 2, 10, 12};
  ASSERT_TRUE(ref.Bind(menu2::GetFrameSetPicture(0), rect));
  // Another picture takes over the old source rectangle, and the reference still counts as a part
  // of the picture, not the whole.
  ref.Rebind(menu2::GetFrameSetPicture(1));
  EXPECT_TRUE(ref.set);
  EXPECT_EQ(menu2::GetFrameSetPicture(1), ref.holder);
  EXPECT_EQ(10.0f, ref.rect[2]);
  EXPECT_FALSE(ref.whole);
  ref.Rebind(nullptr);
  EXPECT_EQ(nullptr, ref.texture);
  EXPECT_EQ(nullptr, ref.holder);
}

TEST_F(AppearanceTest, ACursorOutsideTheFocusIsInvisible) {
  for (int state : {1, 2}) {
    menu2::CStandardCursorAppearance cursor(10.0f, 10.0f);
    cursor.state = state;
    cursor.Reset();
    // A marker colour: a Render that built any vertices would overwrite it, so finding it again
    // shows that the cursor was left out.
    for (auto& v : cursor.out) v.diffuse = 0xDEADBEEF;
    menu2::STransform t;
    cursor.Render(t);
    EXPECT_EQ(0xDEADBEEFu, cursor.out[0].diffuse) << state;
  }
}

TEST_F(AppearanceTest, TheBalloonFactoryLoadsAtFullSizeAndPutsTheDivisorBack) {
  const struct {
    UINT before, after;
  } cases[] = {{2, 2}, {0, 1}};
  for (const auto& c : cases) {
    g_TextureDivisor = c.before;
    const menu2::balloon_factory_t factory{"tip"};
    auto balloon = factory(10, 10);
    // A divisor of 2 comes back as it was, but 0 comes back as 1, so the global is a usable
    // divisor after the call.
    EXPECT_EQ(c.after, g_TextureDivisor);
  }
  // Sets the global for later tests, whatever the last case left.
  g_TextureDivisor = 1;
}

}  // namespace
