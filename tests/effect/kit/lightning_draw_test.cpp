// A bolt drawn on GL: the points behind the camera split it into separate
// strips instead of one strip bridging the gap; bolts a pass joins into one
// strip draw the very pixels they draw one by one.
#include <gtest/gtest.h>

#include <vector>

#include "effect/effect.h"
#include "effect/effect_camera.h"
#include "effect/effect_state_guard.h"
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

// Overlapping bolts of different colours (so a changed order would show),
// one split by points behind the camera and one without depth test (which
// gives the joined strip out and starts another).
std::vector<CEffectThunder*> OverlappingBolts() {
  struct row_t {
    float y, dip;
    std::uint32_t color;
    std::uint8_t depth_test;
  };
  const row_t rows[] = {{0.0f, 0.5f, 0xFFFF0000, 1},
                        {0.05f, -0.5f, 0xFF00FF00, 1},
                        {-0.05f, 0.5f, 0xFF0000FF, 0},
                        {0.02f, 0.5f, 0xFFFFFF00, 0}};
  std::vector<CEffectThunder*> bolts;
  for (const row_t& r : rows) {
    auto* bolt = new CEffectThunder(D3DXVECTOR3(-0.8f, r.y, 0.5f), D3DXVECTOR3(0, r.y + 0.1f, r.dip),
                                    D3DXVECTOR3(0.8f, r.y, 0.5f), 0.08f, 0, 0);
    bolt->m_segments = 8;
    bolt->BuildBolt();
    bolt->m_lastDrawn = 8;
    bolt->m_color = r.color;
    bolt->m_depthTest = r.depth_test;
    bolts.push_back(bolt);
  }
  return bolts;
}

TEST_F(LightningDrawTest, BoltsJoinedByAPassDrawTheirPixelsAlone) {
  if (!app_) return;
  const std::vector<CEffectThunder*> bolts = OverlappingBolts();
  const auto sample = [this] {
    const d3d_test::SurfacePixels frame = BackBufferPixels();
    std::vector<D3DCOLOR> pixels;
    for (UINT y = 40; y < 88; y += 2)
      for (UINT x = 0; x < 256; x += 4) pixels.push_back(frame(x, y));
    return pixels;
  };
  // Alone, under the state the pass of layer 5 sets.
  {
    SavedTextureStageState color_op(D3DTSS_COLOROP, D3DTOP_MODULATE2X);
    for (CEffectThunder* bolt : bolts) ASSERT_TRUE(bolt->Draw());
  }
  const std::vector<D3DCOLOR> alone = sample();
  device()->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xff000000, 1.0f, 0);
  UpdateEffects(0);
  DrawEffectLayer(5, 0xFFFFFFFF);
  const std::vector<D3DCOLOR> joined = sample();
  EXPECT_EQ(alone, joined);
  int lit = 0;
  for (D3DCOLOR c : joined) lit += c != 0xFF000000u ? 1 : 0;
  EXPECT_GT(lit, 100) << "the bolts cover the middle of the screen";
}

}  // namespace
