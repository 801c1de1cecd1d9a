// The view between the screen and the models, the composite quad, the
// placement of a model and a hit area's rectangle, and the device's reset.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "host/live2d/cubism_json.h"
#include "platform/d3d/d3d_application.h"
#include "scenario/live2d/Live2DView.h"
#include "tests/scenario/live2d/live2d_fixture.h"

namespace {

using live2d_test::Live2DTest;
using Live2D::Cubism::Framework::CubismMatrix44;

// Needs a running Live2D: after a shut-down there is no current context to dereference.
Live2DView& View() { return *Live2DContext::Current()->view; }

// The width always spans 2 units and the height follows the aspect, 720 / 1280 = 0.5625 either
// side of 0. One scale serves both axes, negative for y because pixels count downwards and view
// units upwards.
TEST_F(Live2DTest, TheViewOfA1280By720PictureSpansTheScreenInViewUnits) {
  const Live2DView& v = View();
  EXPECT_FLOAT_EQ(v.viewMatrix.GetScreenLeft(), -1.0f);
  EXPECT_FLOAT_EQ(v.viewMatrix.GetScreenRight(), 1.0f);
  EXPECT_FLOAT_EQ(v.viewMatrix.GetScreenBottom(), -0.5625f);
  EXPECT_FLOAT_EQ(v.viewMatrix.GetScreenTop(), 0.5625f);
  EXPECT_FLOAT_EQ(v.deviceToScreen.GetScaleX(), 2.0f / 1280);
  EXPECT_FLOAT_EQ(v.deviceToScreen.GetScaleY(), -2.0f / 1280);
  // The centre of the picture is the view's origin; its corners are ±1 wide.
  EXPECT_FLOAT_EQ(v.ToViewX(640), 0.0f);
  EXPECT_FLOAT_EQ(v.ToViewY(360), 0.0f);
  EXPECT_FLOAT_EQ(v.ToViewX(1280), 1.0f);
  EXPECT_FLOAT_EQ(v.ToViewY(0), 0.5625f);
  EXPECT_FLOAT_EQ(v.viewMatrix.GetMaxScale(), 4.0f);
  EXPECT_FLOAT_EQ(v.viewMatrix.GetMinScale(), 0.5f);
}

// Position and pivot cancel out when they are equal, so two far apart places must give the same
// matrix.
TEST_F(Live2DTest, APivotOnThePositionLeavesTheModelWhereverBoth) {
  LAppModel* model = Load();
  ASSERT_NE(model, nullptr);
  const CubismMatrix44 base = *model->GetModelMatrix();
  CubismMatrix44 at[2];
  const float places[2][2] = {{100, 50}, {900, 600}};
  for (int i = 0; i < 2; ++i) {
    model->pivotX = model->positionX = places[i][0];
    model->pivotY = model->positionY = places[i][1];
    at[i] = model->PlacementMatrix();
  }
  // This compares the bytes of all 16 floats, so the two places have to cancel exactly; a rounding
  // difference or a negative zero would fail.
  EXPECT_EQ(std::memcmp(at[0].GetArray(), at[1].GetArray(), sizeof(float) * 16), 0);
  // The screen's top-left corner is the origin of both.
  EXPECT_FLOAT_EQ(at[0].GetScaleX(), base.GetScaleX());
  // Pixel (0, 0) lies at (-1, 0.5625) in view units, and that is the whole shift added to the
  // model's own matrix.
  EXPECT_FLOAT_EQ(at[0].GetTranslateX(), base.GetTranslateX() - 1.0f);
  EXPECT_FLOAT_EQ(at[0].GetTranslateY(), base.GetTranslateY() + 0.5625f);
  // A scale of 2 about the pivot doubles the model's own scale.
  model->scaleX = model->scaleY = 2;
  EXPECT_FLOAT_EQ(model->PlacementMatrix().GetScaleX(), 2 * base.GetScaleX());
}

// The rectangle is changed in place, and the offsets, unlike the scales, are multiplied by the
// factor 1.5. Across: centre 150, half width 50 x 2 = 100, giving 50 to 250, then 10 x 1.5 = 15 to
// the right. Down: centre 100, half height 50 x 0.5 = 25, giving 75 to 125, then -4 x 1.5 = -6.
TEST_F(Live2DTest, AHitAreaScalesAboutItsCentreAndMovesByItsOffset) {
  const std::string text = R"({"ScaleX": 2, "OffsetX": 10, "OffsetY": -4, "ScaleY": 0.5})";
  auto* json = Live2D::Cubism::Framework::Utils::CubismJson::Create(
      reinterpret_cast<const Live2D::Cubism::Framework::csmByte*>(text.data()), static_cast<unsigned>(text.size()));
  ASSERT_NE(json, nullptr);
  float l = 100, t = 50, r = 200, b = 150;
  LAppModel::AdjustHitAreaRect(json->GetRoot(), 1.5, l, t, r, b);
  EXPECT_FLOAT_EQ(l, 65);  // twice as wide, 15 pixels to the right
  EXPECT_FLOAT_EQ(r, 265);
  EXPECT_FLOAT_EQ(t, 69);  // half as high, 6 pixels up
  EXPECT_FLOAT_EQ(b, 119);
  Live2D::Cubism::Framework::Utils::CubismJson::Delete(json);
  // The model's hit areas name drawables that only the closed core holds.
  LAppModel* model = Load();
  ASSERT_NE(model, nullptr);
  EXPECT_FALSE(model->GetHitAreaRect("Head", l, t, r, b));
  EXPECT_FALSE(model->GetHitAreaRect("Nowhere", l, t, r, b));
}

// A first argument of 0 drops the quad before the reset and 1 builds it again after. The pair runs
// twice because a callback added on each rebuild would only show up as a duplicate.
TEST_F(Live2DTest, TwoDeviceResetsLeaveOneCallbackAndOneQuad) {
  LAppModel* model = Load();
  ASSERT_NE(model, nullptr);
  Live2DView* view = &View();
  for (int i = 0; i < 2; ++i) {
    Live2DView::OnDeviceReset(0, 1, view);
    EXPECT_EQ(view->sprite, nullptr);
    Live2DView::OnDeviceReset(1, 1, view);
    ASSERT_NE(view->sprite, nullptr);
  }
  EXPECT_NE(model->GetRenderer(), nullptr);
  // The first removal finds the one registration and the second finds none; a duplicate would make
  // the second return 1 as well.
  EXPECT_EQ(D3DApplication::RemoveResetCallback(&Live2DView::OnDeviceReset, view), 1);
  EXPECT_EQ(D3DApplication::RemoveResetCallback(&Live2DView::OnDeviceReset, view), 0);
  // Puts the registration back, so that the fixture's teardown meets the state the start-up left.
  D3DApplication::AddResetCallback(&Live2DView::OnDeviceReset, view);
}

TEST_F(Live2DTest, TheQuadCoversThePictureAreaAndTheTargetFallsBackTo1280By720) {
  Live2DSprite* quad = View().sprite;
  ASSERT_NE(quad, nullptr);
  quad->Render(nullptr, 1280, 720, nullptr);
  // Direct3D 9 puts pixel centres on whole coordinates, so the quad moves by half a pixel to line
  // texels up with pixels: left is -640.5 / 640 and right 639.5 / 640. In y the half pixel is
  // added, as clip space counts upwards.
  const float left = (0 - 0.5f - 640) / 640, right = (1280 - 0.5f - 640) / 640;
  const float top = (0 + 0.5f - 360) / 360, bottom = (720 + 0.5f - 360) / 360;
  const Live2DSprite::Vertex expected[4] = {{left, top, 0, 0}, {right, top, 1, 0}, {left, bottom, 0, 1},
                                            {right, bottom, 1, 1}};
  for (int i = 0; i < 4; ++i) {
    SCOPED_TRACE(i);
    EXPECT_FLOAT_EQ(quad->vertices[i].x, expected[i].x);
    EXPECT_FLOAT_EQ(quad->vertices[i].y, expected[i].y);
    EXPECT_EQ(quad->vertices[i].u, expected[i].u);
    EXPECT_EQ(quad->vertices[i].v, expected[i].v);
  }
  // The starting size has to be read first, since the fall-back replaces it for later readers.
  EXPECT_EQ(RenderTargetSize(), (std::pair<int, int>{2048, 2048}));
  RenderTargetSizeFallBack();
  EXPECT_EQ(RenderTargetSize(), (std::pair<int, int>{1280, 720}));
}

}  // namespace
