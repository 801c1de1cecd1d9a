#include <gtest/gtest.h>

#include "tests/host/gpu/gpu_test_device.h"

namespace host::gpu::test {
namespace {

TEST(GlDevice, ClearsAndDrawsAPreTransformedQuad) {
  device_fixture_t f("gl");
  ASSERT_NE(f.device, nullptr);
  EXPECT_STREQ(backend_name(f.device), "gl");
  ASSERT_EQ(f.device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFFFF0000, 1.0f, 0), D3D_OK);
  EXPECT_TRUE(color_near(f.pixel(5, 5), 0xFFFF0000));
  f.device->SetTexture(0, nullptr);
  ASSERT_EQ(f.quad(16, 16, 48, 48, 0xFF00FF00), D3D_OK);
  EXPECT_TRUE(color_near(f.pixel(32, 32), 0xFF00FF00));
  EXPECT_TRUE(color_near(f.pixel(5, 5), 0xFFFF0000));
}

}  // namespace
}  // namespace host::gpu::test
