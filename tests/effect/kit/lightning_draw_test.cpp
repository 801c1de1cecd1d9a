// A bolt drawn on GL: the points behind the camera split it into separate
// strips instead of one strip bridging the gap.
#include <gtest/gtest.h>

#include "effect/effect.h"
#include "effect/effect_camera.h"
#include "effect/kit/lightning.h"
#include "tests/effect/effect_fixture.h"
#include "tests/platform/d3d/d3d_fixture.h"

namespace {

class LightningDrawTest : public d3d_test::GlDeviceTest {
 protected:
  void SetUp() override {
    effect_test::ResetEffectState();
    StartDevice(256, 128);
    if (!app_) return;
    D3DXMATRIX identity;
    D3DXMatrixIdentity(&identity);
    app_->SetTransform(D3DTS_VIEW, &identity);
    app_->SetTransform(D3DTS_PROJECTION, &identity);
    device()->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
    device()->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG2);
    device()->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_SELECTARG2);
    UpdateEffectCamera();
  }
  void TearDown() override {
    effect_test::ResetEffectState();
    GlDeviceTest::TearDown();
  }
};

TEST_F(LightningDrawTest, PointsBehindTheCameraSplitTheBoltIntoStrips) {
  if (!app_) return;
  // Identity camera: x and y map straight to the screen, z < 0 is behind.
  // The curve dips behind the camera between its second and its
  // second-to-last point.
  auto* bolt = new CEffectThunder(D3DXVECTOR3(-0.8f, 0, 0.5f), D3DXVECTOR3(0, 0, -0.5f), D3DXVECTOR3(0.8f, 0, 0.5f),
                                  0.05f, 0, 0);
  bolt->m_segments = 8;
  bolt->BuildBolt();
  bolt->m_lastDrawn = 8;
  bolt->m_depthTest = 0;
  ASSERT_TRUE(bolt->Draw());
  device()->EndScene();
  EXPECT_EQ(0xFFFFA0FFu, BackBufferPixel(38, 64)) << "the first run";
  EXPECT_EQ(0xFFFFA0FFu, BackBufferPixel(217, 64)) << "the last run";
  EXPECT_EQ(0xFF000000u, BackBufferPixel(128, 64)) << "no strip across the points behind";
  EXPECT_EQ(0xFF000000u, BackBufferPixel(38, 72)) << "3.2 pixels to each side";
}

}  // namespace
