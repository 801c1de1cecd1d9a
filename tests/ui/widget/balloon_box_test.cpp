// The balloon box: its whole-pixel box under the draw transform, its colour
// from the faded alpha, and the backdrop's life with its flag.
#include "ui/widget/balloon_box.h"

#include <gtest/gtest.h>

#include <cmath>

#include "tests/platform/d3d/d3d_fixture.h"
#include "ui/balloon.h"

namespace {

using ostrel::widget::rect_t;

// The balloon's picture has to exist on disk before a box is made, so each test gets its own set
// of files, removed again before the device goes.
class BalloonBoxTest : public d3d_test::DeviceTest {
 protected:
  void SetUp() override {
    DeviceTest::SetUp();
    files_ = std::make_unique<d3d_test::PictureFiles>();
    files_->Png("bmp\\balloon.png", 64, 64);
  }
  void TearDown() override {
    files_.reset();
    DeviceTest::TearDown();
  }
  std::unique_ptr<d3d_test::PictureFiles> files_;
};

TEST_F(BalloonBoxTest, TheBoxFollowsTheTransformsScaleAndTranslationButNotItsRotation) {
  ostrel::widget::balloon_box_t box(rect_t{10.2f, 20, 110.2f, 60});
  ASSERT_NE(box.balloon(), nullptr);
  ostrel::draw::state_t state;
  box.prepare(state);
  EXPECT_EQ(box.width(), 100.0f);
  EXPECT_EQ(box.x(), 10.0f);
  EXPECT_EQ(box.balloon()->contentWidth, 100);
  // The anchor is the middle of the rounded box: 10 + 100 / 2 = 60 across and 20 + 40 / 2 = 40
  // down.
  EXPECT_EQ(box.balloon()->anchorX, 60);
  EXPECT_EQ(box.balloon()->anchorY, 40);
  EXPECT_EQ(box.balloon()->noTail, 1);
  // Centred on its anchor: the cells (16 each way) frame the content.
  EXPECT_EQ(box.balloon()->rect.right - box.balloon()->rect.left, 100 + 2 * 16);
  EXPECT_EQ(box.balloon()->rect.bottom - box.balloon()->rect.top, 40 + 2 * 16);

  auto m = std::make_shared<D3DXMATRIXA16>();
  D3DXMATRIX rotate, scale;
  D3DXMatrixRotationZ(&rotate, 0.5f);
  D3DXMatrixScaling(&scale, 1.5f, 1.5f, 1.0f);
  *m = rotate * scale;
  // Direct3D keeps the translation in the fourth row. It is written after the product, so the
  // scale doesn't multiply it.
  m->m[3][0] = 4.0f;
  state.transform = m;
  box.prepare(state);
  // The scale is the length of a matrix row, not its diagonal element: 100 * 1.5 = 150, where the
  // diagonal, 1.5 * cos(0.5), would give about 132.
  EXPECT_EQ(box.width(), 150.0f);
  EXPECT_EQ(box.height(), 60.0f);
  EXPECT_EQ(box.x(), 19.0f);  // 15.3 + 4 rounds to 19
  EXPECT_EQ(box.y(), 30.0f);
}

TEST_F(BalloonBoxTest, HalfAlphaGivesTheBalloonHalfItsColourAndOwnerDrawsStays) {
  ostrel::widget::balloon_box_t box(rect_t{0, 0, 50, 20});
  ASSERT_NE(box.balloon(), nullptr);
  ostrel::draw::state_t state;
  state.opacity = 0.5;
  box.prepare(state);
  box.draw(state);
  // Half of 255 is 127.5, cut down to 0x7F in the alpha byte; the white of the other three bytes
  // is untouched.
  EXPECT_EQ(box.balloon()->colour, 0x7FFFFFFFu);
  EXPECT_NE(box.balloon()->flags & CBalloon::kOwnerDraws, 0u);
  box.set_alpha(0.0);
  // The 1 is a marker that a draw would overwrite. It survives at alpha 0 because draw leaves
  // before it sets the colour.
  box.balloon()->colour = 1;
  box.draw(state);
  EXPECT_EQ(box.balloon()->colour, 1u);
}

TEST_F(BalloonBoxTest, TheDrawnAlphaIsTheProductClampedToOneAndNoNumberDrawsNothing) {
  ostrel::widget::balloon_box_t box(rect_t{0, 0, 50, 20});
  ASSERT_NE(box.balloon(), nullptr);
  struct case_t {
    const char* name;
    double own, parent;
    std::uint32_t colour;  // 1: not drawn
  };
  // The product is what counts: 0.8 * 2.0 = 1.6 is clamped to 1 and gives full alpha, while zero,
  // negative and NaN products leave the marker. NaN fails every ordered comparison, so a check for
  // "zero or less" alone would let it through.
  const case_t cases[] = {
      {"opaque box in a hidden parent", 1.0, 0.0, 1},
      {"a parent above 1 stays at 1", 0.8, 2.0, 0xFFFFFFFFu},
      {"no number", std::nan(""), 1.0, 1},
      {"no number above", 1.0, std::nan(""), 1},
      {"negative", -0.5, 1.0, 1},
  };
  for (const case_t& c : cases) {
    SCOPED_TRACE(c.name);
    ostrel::draw::state_t state;
    state.opacity = c.parent;
    box.set_alpha(c.own);
    box.balloon()->colour = 1;
    box.prepare(state);
    box.draw(state);
    EXPECT_EQ(box.balloon()->colour, c.colour);
  }
}

TEST_F(BalloonBoxTest, ClearingTheBackdropReleasesItAndSettingItMakesANewOneAtTheNextDraw) {
  ostrel::widget::balloon_box_t box(rect_t{0, 0, 50, 20});
  ostrel::draw::state_t state;
  const std::int32_t geometry = box.geometry_count;
  // Setting the flag twice counts as one change of geometry, since the second call alters nothing.
  box.set_backdrop(true).set_backdrop(true);
  EXPECT_EQ(box.geometry_count, geometry + 1);
  box.prepare(state);
  // The box's centre is (25, 10), and the backdrop reaches 12 beyond each half size: 25 + 12 = 37
  // across and 10 + 12 = 22 down.
  EXPECT_EQ(box.backdrop_rect().left, 25 - 37);
  EXPECT_EQ(box.backdrop_rect().bottom, 10 + 22);
  // Preparing only works out the rectangle; the object itself is made by draw.
  EXPECT_FALSE(box.has_backdrop_object());
  box.draw(state);
  EXPECT_TRUE(box.has_backdrop_object());
  box.set_backdrop(false);
  // Clearing the flag releases the object at once, without waiting for another prepare or draw.
  EXPECT_FALSE(box.has_backdrop_object());
  box.set_backdrop(true);
  box.prepare(state);
  box.draw(state);
  EXPECT_TRUE(box.has_backdrop_object());
}

}  // namespace
