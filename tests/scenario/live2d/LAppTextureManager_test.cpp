// Model textures through the program's texture cache: ids from 1 up, shared
// pictures, releases, the "MipMap" setting and premultiplied colours.
#include "scenario/live2d/LAppTextureManager.h"

#include <gtest/gtest.h>

#include <cstring>

#include "platform/d3d/d3d_font.h"
#include "tests/platform/d3d/d3d_fixture.h"
#include "tests/support/log_capture.h"

namespace {

class Live2DTextureTest : public d3d_test::DeviceTest {
 protected:
  // The device has to exist before any texture is made. The first picture is half transparent with
  // three different colour channels, so that premultiplying shows in each of them.
  void SetUp() override {
    DeviceTest::SetUp();
    pictures_.Png("live2d\\t0.png", 8, 4, 0x80FF4020);
    pictures_.Png("live2d\\t1.png", 16, 16);
    savedMipMap_ = g_MipMap;
  }
  // The mip-map setting is a global and would leak into later tests. The manager is a member that
  // outlives this call, so its textures are released by hand before the device goes.
  void TearDown() override {
    g_MipMap = savedMipMap_;
    manager_.ReleaseAllTextures();
    DeviceTest::TearDown();
  }
  // Reads the top-left texel of level 0, taking the format to be 32 bits a texel. A failed lock
  // gives a marker colour that matches no expected value, so the caller's comparison fails.
  static D3DCOLOR Texel(IDirect3DTexture9* t) {
    D3DLOCKED_RECT locked{};
    if (FAILED(t->LockRect(0, &locked, nullptr, D3DLOCK_READONLY))) return 0xdeadbeef;
    D3DCOLOR value;
    std::memcpy(&value, locked.pBits, 4);
    t->UnlockRect(0);
    return value;
  }

  d3d_test::PictureFiles pictures_;
  LAppTextureManager manager_;
  int savedMipMap_ = 0;
};

// The third path differs from the first only in case. It gets an id of its own, yet ids 1 and 3
// give the same texture, so releasing 1 must leave 3 usable.
TEST_F(Live2DTextureTest, TexturesGetIdsFromOneAndShareTheCache) {
  const auto* a = manager_.CreateTextureFromFile(false, 1, "live2d\\t0.png");
  const auto* b = manager_.CreateTextureFromFile(false, 1, "live2d\\t1.png");
  const auto* again = manager_.CreateTextureFromFile(false, 1, "live2d\\T0.PNG");
  ASSERT_TRUE(a && b && again);
  EXPECT_EQ(a->id, 1u);
  EXPECT_EQ(b->id, 2u);
  EXPECT_EQ(again->id, 3u);
  EXPECT_EQ(a->width, 8);
  EXPECT_EQ(a->height, 4);
  EXPECT_EQ(manager_.GetTexture(1), manager_.GetTexture(3));
  EXPECT_EQ(manager_.GetTextureCount(), 3u);

  // An id never handed out changes nothing; a real one goes alone.
  manager_.ReleaseTexture(99);
  EXPECT_EQ(manager_.GetTextureCount(), 3u);
  manager_.ReleaseTexture(1);
  EXPECT_EQ(manager_.GetTextureCount(), 2u);
  EXPECT_EQ(manager_.GetTexture(1), nullptr);
  EXPECT_NE(manager_.GetTexture(3), nullptr);
  // The last id stays at 3 although two textures remain: a release does not wind the numbering
  // back.
  EXPECT_EQ(manager_.GetLastId(), 3u);
}

// The id is taken only once the picture has loaded, so a failure leaves the last id at 0.
TEST_F(Live2DTextureTest, AMissingPictureIsLoggedAndGetsNoId) {
  test_support::log_capture_t log;
  EXPECT_EQ(manager_.CreateTextureFromFile(false, 1, "live2d\\none.png"), nullptr);
  EXPECT_NE(log.text().find("Texture Load Error : live2d\\none.png"), std::string::npos);
  EXPECT_EQ(manager_.GetLastId(), 0u);
}

TEST_F(Live2DTextureTest, TheMipMapSettingOffLoadsOneLevel) {
  g_MipMap = 0;
  const auto* off = manager_.CreateTextureFromFile(false, 4, "live2d\\t1.png");
  ASSERT_NE(off, nullptr);
  EXPECT_EQ(manager_.GetTexture(off->id)->GetLevelCount(), 1u);
  EXPECT_EQ(g_TextureMipLevels, 1u);
  manager_.ReleaseAllTextures();
  // The cache is shared and would otherwise still hold the one-level texture for this path, which
  // would hide the changed setting from the second load.
  ImageCache::Instance().Clear();
  g_MipMap = 1;
  const auto* on = manager_.CreateTextureFromFile(false, 4, "live2d\\t1.png");
  ASSERT_NE(on, nullptr);
  EXPECT_GT(manager_.GetTexture(on->id)->GetLevelCount(), 1u);
}

// The first argument asks for the scaling. For 0x80FF4020, red 255 x 129 >> 8 = 128 (0x80), green
// 64 gives 32 (0x20) and blue 32 gives 16 (0x10); alpha itself stays 0x80.
TEST_F(Live2DTextureTest, PremultiplyScalesColoursByAlpha) {
  const auto* info = manager_.CreateTextureFromFile(true, 1, "live2d\\t0.png");
  ASSERT_NE(info, nullptr);
  // Alpha 0x80: each colour c becomes c x 129 >> 8.
  EXPECT_EQ(Texel(manager_.GetTexture(info->id)), 0x80802010u);
}

}  // namespace
