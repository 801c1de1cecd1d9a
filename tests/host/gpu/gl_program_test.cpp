/*
 * Draws full strips with GLSL programs through a Direct3D 9 device on the GL back end and checks
 * the pixels read back. Each test compiles its programs, writes their uniforms by name, selects
 * one with set_program, draws from caller memory and compares a pixel. One test covers the path
 * from vertices, texture and uniforms to the target and the return to fixed function; the other
 * covers repeated uniform writes. Programs are unset before they are released.
 */
#include <gtest/gtest.h>

#include <iterator>

#include "tests/host/gpu/gpu_test_device.h"

namespace host::gpu::test {
namespace {

// d3d_position is not defined in this source, so create_program has to supply it.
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
  // The sampler takes a texture stage number, so 0 must match the stage given to SetTexture below.
  const int unit = 0;
  EXPECT_EQ(set_uniform(d, p, "u_transform", transform, 16), D3D_OK);
  EXPECT_EQ(set_uniform(d, p, "u_tint", tint, 4), D3D_OK);
  EXPECT_EQ(set_uniform_int(d, p, "u_picture", &unit, 1), D3D_OK);
  // Writing a name the program does not have still succeeds.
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
  // Clip x from -1 to 1 becomes 0.5 * x + 0.5, so 0 to 1: pixels 32 to 63. Pixel 48 gets the
  // texture colour with green halved, 0xFF to about 0x80; pixel 8 keeps the clear colour.
  EXPECT_TRUE(color_near(f.pixel(48, 32), 0xFF808040));
  EXPECT_TRUE(color_near(f.pixel(8, 32), 0xFF000000));
  set_program(d, nullptr);
  d->SetTexture(0, nullptr);
  // This corner lies in the half the program left black, so blue here can only come from this
  // quad.
  f.quad(0, 0, 8, 8, 0xFF0000FF);
  EXPECT_TRUE(color_near(f.pixel(4, 4), 0xFF0000FF));
  release_program(d, p);
  tex->Release();
}

// A uniform written with the values it already holds may be left alone, but
// every change shows: values changed and changed back, the same name in
// another program, and an array written whole after one of its elements.
TEST(GlProgram, UniformsWrittenAgainDrawWhatWasLastWritten) {
  device_fixture_t f("gl");
  ASSERT_NE(f.device, nullptr);
  IDirect3DDevice9* d = f.device;
  const char* const plain_vertex = "layout(location = 0) in vec4 a_position;\n"
                                   "void main() { gl_Position = d3d_position(vec4(a_position.xyz, 1.0)); }\n";
  const char* const sum_fragment = "uniform vec4 u_tint[2];\nout vec4 o_color;\n"
                                   "void main() { o_color = u_tint[0] + u_tint[1]; }\n";
  program_t* p = create_program(d, plain_vertex, sum_fragment);
  program_t* q = create_program(d, plain_vertex, sum_fragment);
  ASSERT_NE(p, nullptr);
  ASSERT_NE(q, nullptr);
  // Blue has alpha 0 because the shader adds both elements: red plus blue gives 0xFFFF00FF with
  // alpha still 1.
  const float red[8] = {1, 0, 0, 1, 0, 0, 0, 0}, green[8] = {0, 1, 0, 1, 0, 0, 0, 0}, blue[4] = {0, 0, 1, 0};
  const struct {
    program_t* program;
    const char* name;
    const float* values;
    UINT count;
    D3DCOLOR drawn;
  } steps[] = {
      {p, "u_tint", red, 8, 0xFFFF0000},     {p, "u_tint", red, 8, 0xFFFF0000},
      {q, "u_tint", green, 8, 0xFF00FF00},   {p, "u_tint", red, 8, 0xFFFF0000},
      {p, "u_tint", green, 8, 0xFF00FF00},   {p, "u_tint", red, 8, 0xFFFF0000},
      {p, "u_tint[1]", blue, 4, 0xFFFF00FF}, {p, "u_tint", red, 8, 0xFFFF0000},
  };
  struct xyz_t {
    float x, y, z;
  };
  const xyz_t strip[4] = {{-1, 1, 0.5f}, {1, 1, 0.5f}, {-1, -1, 0.5f}, {1, -1, 0.5f}};
  // Only the colour target is cleared between steps, so depth testing is off to keep equal-depth
  // strips independent of it.
  d->SetRenderState(D3DRS_ZENABLE, D3DZB_FALSE);
  d->SetFVF(D3DFVF_XYZ);
  for (std::size_t i = 0; i < std::size(steps); ++i) {
    SCOPED_TRACE(i);
    // The uniform is written before its program is selected, so in the third step q is written
    // while p is still set, and p must keep red for the fourth. In the last step the whole array
    // must put element 1 back to zero; skipping it as equal to the earlier red write would leave
    // magenta.
    EXPECT_EQ(set_uniform(d, steps[i].program, steps[i].name, steps[i].values, steps[i].count), D3D_OK);
    // Clearing to black keeps a draw that paints nothing from passing on the previous step's
    // colour.
    d->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000, 1.0f, 0);
    ASSERT_EQ(set_program(d, steps[i].program), D3D_OK);
    ASSERT_EQ(d->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, strip, sizeof strip[0]), D3D_OK);
    EXPECT_TRUE(color_near(f.pixel(32, 32), steps[i].drawn)) << std::hex << f.pixel(32, 32);
  }
  set_program(d, nullptr);
  release_program(d, p);
  release_program(d, q);
}

}  // namespace
}  // namespace host::gpu::test
