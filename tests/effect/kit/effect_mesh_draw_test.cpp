// A model drawn on the GL device: its texture rectangle picks the part of
// the picture it shows.
#include <gtest/gtest.h>

#include <cstring>

#include "effect/kit/effect_mesh.h"
#include "platform/d3d/d3d_application.h"
#include "platform/d3d/d3d_texture.h"
#include "tests/effect/effect_fixture.h"
#include "tests/platform/d3d/d3d_fixture.h"

namespace {

class ModelDrawTest : public d3d_test::GlDeviceTest {
 protected:
  void SetUp() override {
    effect_test::ResetEffectState();
    StartDevice(64, 64);
    if (!app_) return;
    D3DXMATRIX identity;
    D3DXMatrixIdentity(&identity);
    app_->SetTransform(D3DTS_VIEW, &identity);
    app_->SetTransform(D3DTS_PROJECTION, &identity);
  }
  void TearDown() override {
    effect_test::ResetEffectState();
    GlDeviceTest::TearDown();
  }

  // Two texels: red on the left, blue on the right.
  static D3DTexture* RedBlue() {
    D3DTexture* t = nullptr;
    if (FAILED(D3DTexture::CreateNew(&t, 2, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED))) return nullptr;
    D3DLOCKED_RECT locked{};
    if (FAILED(t->Texture2D()->LockRect(0, &locked, nullptr, 0))) return t;
    const D3DCOLOR texels[2] = {0xFFFF0000, 0xFF0000FF};
    std::memcpy(locked.pBits, texels, sizeof texels);
    t->Texture2D()->UnlockRect(0);
    return t;
  }
};

TEST_F(ModelDrawTest, TheTextureRectangleScrollsThePicture) {
  ModelDesc desc;
  desc.rect[0] = 0.5f;  // the right half of the picture only
  auto* model = new CEffectModel(1, desc, 4);
  // One quad over the whole screen.
  ASSERT_TRUE(model->m_model.CreateGrid(1, 1));
  ASSERT_TRUE(model->m_model.EditVertices([](EffectMeshVertex* v, UINT) {
    const float corners[4][2] = {{-1, 1}, {1, 1}, {-1, -1}, {1, -1}};
    for (int i = 0; i < 4; ++i)
      v[i] = {corners[i][0], corners[i][1], 0.5f, 0xFFFFFFFF, static_cast<float>(i % 2), static_cast<float>(i / 2)};
  }));
  model->SetTexture(RedBlue());
  ASSERT_NE(nullptr, model->m_texture);
  ASSERT_TRUE(model->Draw());
  EXPECT_EQ(0xFF0000FFu, BackBufferPixel(8, 32));
  EXPECT_EQ(0xFF0000FFu, BackBufferPixel(56, 32));
}

}  // namespace
