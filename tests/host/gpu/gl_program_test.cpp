#include <gtest/gtest.h>

#include "tests/host/gpu/gpu_test_device.h"

namespace host::gpu::test {
namespace {

const char* const vertex_source = R"(
layout(location = 0) in vec4 a_position;
layout(location = 4) in vec4 a_texcoord0;
uniform mat4 u_transform;
out vec2 v_uv;
void main() {
  v_uv = a_texcoord0.xy;
  vec4 clip = u_transform * vec4(a_position.xyz, 1.0);
  gl_Position = d3d_position(clip);
}
)";

const char* const fragment_source = R"(
in vec2 v_uv;
uniform vec4 u_tint;
uniform sampler2D u_picture;
out vec4 o_color;
void main() { o_color = texture(u_picture, v_uv) * u_tint; }
)";

// An effect program draws in place of fixed function with the device's
// vertices, textures and targets, and gives way to it again when unset.
TEST(GlProgram, EffectProgramDrawsInPlaceOfFixedFunction) {
  device_fixture_t f("gl");
  ASSERT_NE(f.device, nullptr);
  IDirect3DDevice9* d = f.device;
  EXPECT_EQ(create_program(d, "void main() { broken", fragment_source), nullptr);
  program_t* p = create_program(d, vertex_source, fragment_source);
  ASSERT_NE(p, nullptr);
  // Row-major as Direct3D keeps it: x halved, moved right by half the screen.
  const float transform[16] = {0.5f, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0.5f, 0, 0, 1};
  const float tint[4] = {1.0f, 0.5f, 1.0f, 1.0f};
  const int unit = 0;
  EXPECT_EQ(set_uniform(d, p, "u_transform", transform, 16), D3D_OK);
  EXPECT_EQ(set_uniform(d, p, "u_tint", tint, 4), D3D_OK);
  EXPECT_EQ(set_uniform_int(d, p, "u_picture", &unit, 1), D3D_OK);
  EXPECT_EQ(set_uniform(d, p, "u_not_there", tint, 4), D3D_OK);
  IDirect3DTexture9* tex = make_texture(d, 2, 2, D3DFMT_A8R8G8B8, [](UINT, UINT) { return 0xFF80FF40u; });
  d->SetTexture(0, tex);
  d->SetRenderState(D3DRS_ZENABLE, D3DZB_FALSE);
  d->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000, 1.0f, 0);
  struct xyz_uv_t {
    float x, y, z, u, v;
  };
  xyz_uv_t strip[4] = {{-1, 1, 0.5f, 0, 0}, {1, 1, 0.5f, 1, 0}, {-1, -1, 0.5f, 0, 1}, {1, -1, 0.5f, 1, 1}};
  d->SetFVF(D3DFVF_XYZ | D3DFVF_TEX1);
  ASSERT_EQ(set_program(d, p), D3D_OK);
  ASSERT_EQ(d->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, strip, sizeof strip[0]), D3D_OK);
  EXPECT_TRUE(color_near(f.pixel(48, 32), 0xFF808040));
  EXPECT_TRUE(color_near(f.pixel(8, 32), 0xFF000000));
  set_program(d, nullptr);
  d->SetTexture(0, nullptr);
  f.quad(0, 0, 8, 8, 0xFF0000FF);
  EXPECT_TRUE(color_near(f.pixel(4, 4), 0xFF0000FF));
  release_program(d, p);
  tex->Release();
}

}  // namespace
}  // namespace host::gpu::test
