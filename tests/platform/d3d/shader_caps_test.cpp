// The shader paths need the setting, the scope switch and shader model 2.
#include "platform/d3d/shader_caps.h"

#include <gtest/gtest.h>

#include "platform/d3d/d3d_mesh.h"
#include "tests/platform/d3d/d3d_fixture.h"

namespace {

class ShaderCapsTest : public d3d_test::DeviceTest {
 protected:
  // Both switches are globals that the test changes, so they go back to 1 before the base class
  // tears down.
  void TearDown() override {
    g_ShaderEnable = 1;
    g_ShadersAllowed = 1;
    DeviceTest::TearDown();
  }
};

// Each row after the first breaks one condition. A switch at 0 turns off both shader kinds, while
// an old version turns off only its own: pixel 1.4 leaves vertex shaders usable. The first row's
// vertex version 3.0 shows that newer versions pass too.
TEST_F(ShaderCapsTest, EverySwitchAndBothVersionsCount) {
  struct Case {
    const char* name;
    int enable, allowed;
    DWORD pixel, vertex;
    bool pixelUsable, vertexUsable;
  } cases[] = {
      {"all there", 1, 1, D3DPS_VERSION(2, 0), D3DVS_VERSION(3, 0), true, true},
      {"setting off", 0, 1, D3DPS_VERSION(2, 0), D3DVS_VERSION(2, 0), false, false},
      {"kept away", 1, 0, D3DPS_VERSION(2, 0), D3DVS_VERSION(2, 0), false, false},
      {"old pixel shaders", 1, 1, D3DPS_VERSION(1, 4), D3DVS_VERSION(2, 0), false, true},
      {"old vertex shaders", 1, 1, D3DPS_VERSION(2, 0), D3DVS_VERSION(1, 1), true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    g_ShaderEnable = c.enable;
    g_ShadersAllowed = c.allowed;
    app_->caps.PixelShaderVersion = c.pixel;
    app_->caps.VertexShaderVersion = c.vertex;
    EXPECT_EQ(CanUsePixelShader20(), c.pixelUsable);
    EXPECT_EQ(CanUseVertexShader20(), c.vertexUsable);
  }
}

// Uses no fixture, so no device is set up, and both questions must still answer false.
TEST(ShaderCaps, NothingWithoutADevice) {
  EXPECT_FALSE(CanUsePixelShader20());
  EXPECT_FALSE(CanUseVertexShader20());
}

}  // namespace
