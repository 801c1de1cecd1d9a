// The frame box: its whole-pixel box under the draw transform (scale and
// translation, not rotation) reaches the skin; a hidden box draws nothing.
#include "ui/widget/frame_box.h"

#include <gtest/gtest.h>

#include "tests/platform/d3d/d3d_fixture.h"
#include "ui/menu2/appearance.h"

namespace {

using ostrel::widget::rect_t;

class FrameBoxTest : public d3d_test::DeviceTest {};

TEST_F(FrameBoxTest, TheSkinTakesTheScaledRoundedSizeAndIgnoresRotation) {
  // The edges 10.2 and 110.2 round to 10 and 110, which gives the skin a width of exactly 100.
  ostrel::widget::frame_box_t box(rect_t{10.2f, 20, 110.2f, 60});
  ASSERT_NE(box.skin(), nullptr);
  ostrel::draw::state_t state;
  box.prepare(state);
  EXPECT_EQ(box.skin()->width, 100.0f);
  EXPECT_EQ(box.skin()->height, 40.0f);
  EXPECT_EQ(box.x(), 10.0f);

  // The rotation contributes nothing: with scale 1.5 and x translation 4, the left edge is 10 x
  // 1.5 + 4 = 19 and the top 20 x 1.5 = 30.
  auto m = std::make_shared<D3DXMATRIXA16>();
  D3DXMATRIX rotate, scale;
  D3DXMatrixRotationZ(&rotate, 0.5f);
  D3DXMatrixScaling(&scale, 1.5f, 1.5f, 1.0f);
  *m = rotate * scale;
  // Set after the product, which would otherwise overwrite it; m[3][0] is the x translation for
  // row vectors.
  m->m[3][0] = 4.0f;
  state.transform = m;
  box.prepare(state);
  EXPECT_EQ(box.skin()->width, 150.0f);
  EXPECT_EQ(box.skin()->height, 60.0f);
  EXPECT_EQ(box.x(), 19.0f);
  EXPECT_EQ(box.y(), 30.0f);
}

TEST_F(FrameBoxTest, AlphaReachesTheSkinCappedAtOneAndZeroDrawsNothing) {
  ostrel::widget::frame_box_t box(rect_t{0, 0, 50, 20});
  ostrel::draw::state_t state;
  box.prepare(state);
  box.set_alpha(4.0);
  box.draw(state);
  EXPECT_EQ(box.skin()->alpha, 1.0f);
  state.opacity = 0.25;
  box.draw(state);
  // The cap comes after the product. Capping 4 to 1 first would give 0.25 here.
  EXPECT_EQ(box.skin()->alpha, 1.0f);  // 4 x 0.25
  box.set_alpha(1.0);
  box.draw(state);
  EXPECT_EQ(box.skin()->alpha, 0.25f);
  state.opacity = 0.0;
  // The skin keeps the 0.25 of the previous draw, which shows that a fully transparent box returns
  // before touching it.
  box.draw(state);
  EXPECT_EQ(box.skin()->alpha, 0.25f);
}

TEST_F(FrameBoxTest, TheSceneFlagAsksForABackdrop) {
  // The flag is read during construction: the first box keeps its backdrop after the flag is
  // cleared. Clearing it also leaves it off for later tests.
  ostrel::widget::frame_backdrop_scene() = true;
  ostrel::widget::frame_box_t with(rect_t{0, 0, 1, 1});
  ostrel::widget::frame_backdrop_scene() = false;
  ostrel::widget::frame_box_t without(rect_t{0, 0, 1, 1});
  EXPECT_TRUE(with.skin()->backdrop);
  EXPECT_FALSE(without.skin()->backdrop);
}

}  // namespace
