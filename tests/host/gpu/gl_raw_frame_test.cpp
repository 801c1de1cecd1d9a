// The GL-level recording of a device frame and its hand-written replay: the
// replay must draw the device's picture from its own copies, and leave the
// device drawing as before.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "host/gpu/gl/gl_raw_frame.h"
#include "tests/host/gpu/gpu_test_device.h"

namespace host::gpu::test {
namespace {

constexpr UINT frame_size = 64;

struct raw_lit_vertex_t {
  float x, y, z;
  float nx, ny, nz;
  D3DCOLOR diffuse;
};
constexpr DWORD raw_lit_fvf = D3DFVF_XYZ | D3DFVF_NORMAL | D3DFVF_DIFFUSE;

class GlRawFrame : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!f_.device) GTEST_SKIP() << "no GL back end here";
    d_ = f_.device;
    ASSERT_EQ(d_->CreateTexture(32, 32, 1, D3DUSAGE_RENDERTARGET, D3DFMT_A8R8G8B8, D3DPOOL_DEFAULT, &target_, nullptr),
              D3D_OK);
    target_->GetSurfaceLevel(0, &level_);
    d_->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &back_);
    picture_ = make_texture(d_, 8, 8, D3DFMT_A8R8G8B8,
                            [](UINT x, UINT y) { return ((x + y) & 1) ? 0xFFE0A040u : 0xFF2060C0u; });
    ASSERT_NE(picture_, nullptr);
    // A lit, indexed mesh in static buffers: a fan of triangles leaning
    // away from the light, so each face gets its own shade.
    std::vector<raw_lit_vertex_t> vertices;
    std::vector<WORD> indices;
    for (int i = 0; i < 6; ++i) {
      const float x0 = -0.9f + 0.3f * static_cast<float>(i), x1 = x0 + 0.28f;
      const float lean = 0.2f * static_cast<float>(i);
      const WORD at = static_cast<WORD>(vertices.size());
      for (const auto& [x, y] : {std::pair{x0, -0.8f}, std::pair{x1, -0.8f}, std::pair{x0, 0.6f}, std::pair{x1, 0.6f}})
        vertices.push_back({x, y, 0.5f, lean, 0.0f, -1.0f, 0xFFFFFFFF});
      for (WORD k : {0, 2, 1, 1, 2, 3}) indices.push_back(static_cast<WORD>(at + k));
    }
    const UINT vbytes = static_cast<UINT>(vertices.size() * sizeof(raw_lit_vertex_t));
    const UINT ibytes = static_cast<UINT>(indices.size() * sizeof(WORD));
    ASSERT_EQ(d_->CreateVertexBuffer(vbytes, 0, raw_lit_fvf, D3DPOOL_MANAGED, &vb_, nullptr), D3D_OK);
    ASSERT_EQ(d_->CreateIndexBuffer(ibytes, 0, D3DFMT_INDEX16, D3DPOOL_MANAGED, &ib_, nullptr), D3D_OK);
    void* p = nullptr;
    vb_->Lock(0, 0, &p, 0);
    std::memcpy(p, vertices.data(), vbytes);
    vb_->Unlock();
    ib_->Lock(0, 0, &p, 0);
    std::memcpy(p, indices.data(), ibytes);
    ib_->Unlock();
    triangles_ = static_cast<UINT>(indices.size() / 3);
  }
  void TearDown() override {
    if (!d_) return;
    d_->SetRenderTarget(0, back_);
    d_->SetTexture(0, nullptr);
    d_->SetStreamSource(0, nullptr, 0, 0);
    d_->SetIndices(nullptr);
    const auto release = [](auto*& o) {
      if (o) o->Release();
      o = nullptr;
    };
    release(vb_);
    release(ib_);
    release(picture_);
    release(back_);
    release(level_);
    release(target_);
  }

  // A frame of every kind of op the recorder knows but mipmaps: clears, a
  // fill and a copy into a texture target, a textured draw from caller
  // memory into it, a lit indexed draw from static buffers with blending
  // and depth, and the target drawn onto the back buffer last.
  void draw_frame() {
    d_->SetRenderTarget(0, back_);
    d_->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER | D3DCLEAR_STENCIL, 0xFF000020, 1.0f, 0);
    const RECT band = {0, 0, 32, 10};
    d_->ColorFill(level_, &band, 0xFF30C030);
    d_->SetRenderTarget(0, level_);
    d_->SetRenderState(D3DRS_ZENABLE, FALSE);
    d_->SetRenderState(D3DRS_LIGHTING, FALSE);
    d_->SetRenderState(D3DRS_ALPHABLENDENABLE, FALSE);
    d_->SetTexture(0, picture_);
    f_.quad(4, 12, 28, 30, 0xFFFFFFFF);
    const RECT source = {0, 0, 16, 8}, dest = {16, 24, 32, 32};
    d_->StretchRect(level_, &source, level_, &dest, D3DTEXF_NONE);

    d_->SetRenderTarget(0, back_);
    d_->SetTexture(0, nullptr);
    d_->SetRenderState(D3DRS_ZENABLE, TRUE);
    d_->SetRenderState(D3DRS_LIGHTING, TRUE);
    d_->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
    d_->SetRenderState(D3DRS_AMBIENT, 0xFF202020);
    D3DLIGHT9 light{};
    light.Type = D3DLIGHT_DIRECTIONAL;
    light.Diffuse = {1.0f, 0.8f, 0.6f, 1.0f};
    light.Direction = {-0.6f, 0.0f, 0.8f};
    d_->SetLight(0, &light);
    d_->LightEnable(0, TRUE);
    D3DMATERIAL9 material{};
    material.Diffuse = {1, 1, 1, 1};
    material.Ambient = {1, 1, 1, 1};
    d_->SetMaterial(&material);
    d_->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
    d_->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_ONE);
    d_->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_ONE);
    d_->SetFVF(raw_lit_fvf);
    d_->SetStreamSource(0, vb_, 0, sizeof(raw_lit_vertex_t));
    d_->SetIndices(ib_);
    d_->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 0, triangles_ * 2, 0, triangles_);

    d_->SetRenderState(D3DRS_LIGHTING, FALSE);
    d_->SetRenderState(D3DRS_ZENABLE, FALSE);
    d_->SetRenderState(D3DRS_ALPHABLENDENABLE, FALSE);
    d_->SetTexture(0, target_);
    f_.quad(32, 32, 64, 64, 0xFFFFFFFF);
    d_->SetTexture(0, nullptr);
  }

  device_fixture_t f_{"gl", frame_size, frame_size, true};
  IDirect3DDevice9* d_ = nullptr;
  IDirect3DTexture9* target_ = nullptr;
  IDirect3DTexture9* picture_ = nullptr;
  IDirect3DSurface9* level_ = nullptr;
  IDirect3DSurface9* back_ = nullptr;
  IDirect3DVertexBuffer9* vb_ = nullptr;
  IDirect3DIndexBuffer9* ib_ = nullptr;
  UINT triangles_ = 0;
};

TEST_F(GlRawFrame, TheReplayDrawsTheDevicesPictureAndLeavesTheDeviceAsItWas) {
  draw_frame();  // builds the programs and uploads the textures
  x::raw_frame_t raw;
  raw.begin_record();
  draw_frame();
  const char* why = "";
  ASSERT_TRUE(raw.end_record(&why)) << why;
  const std::vector<D3DCOLOR> device_picture = f_.read(back_);
  const x::raw_frame_counts_t& c = raw.counts();
  EXPECT_EQ(c.draws, 3);
  EXPECT_EQ(c.triangles, 2 + 2 + triangles_);
  EXPECT_EQ(c.clears, 1);
  EXPECT_EQ(c.fills, 1);
  EXPECT_EQ(c.blits, 1);
  EXPECT_EQ(c.skipped, 0);

  // Twice, with a device frame between, as the benchmark alternates: the
  // second replay uploads only the uniforms that change between draws.
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round);
    raw.draw_frame();
    std::vector<D3DCOLOR> replayed;
    int width = 0, height = 0;
    ASSERT_TRUE(raw.read_last_target(replayed, width, height));
    ASSERT_EQ(width, static_cast<int>(frame_size));
    ASSERT_EQ(height, static_cast<int>(frame_size));
    ASSERT_EQ(replayed.size(), device_picture.size());
    int differ = 0;
    for (std::size_t i = 0; i < replayed.size(); ++i)
      if ((replayed[i] & 0xFFFFFF) != (device_picture[i] & 0xFFFFFF)) ++differ;
    EXPECT_EQ(differ, 0);
    // The picture has what each op drew: the lit faces differ, the band
    // filled into the target shows through its copy on the back buffer.
    EXPECT_NE(replayed[30 * frame_size + 8] & 0xFFFFFF, replayed[30 * frame_size + 26] & 0xFFFFFF);
    EXPECT_TRUE(color_near(replayed[34 * frame_size + 40] | 0xFF000000, 0xFF30C030, 2));
    // The device draws the same frame after the replay.
    d_->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFFFF00FF, 1.0f, 0);
    draw_frame();
    EXPECT_EQ(f_.read(back_), device_picture);
  }
}

TEST_F(GlRawFrame, AnEmptyRecordingHasNothingToReplay) {
  x::raw_frame_t raw;
  raw.begin_record();
  const char* why = "";
  EXPECT_FALSE(raw.end_record(&why));
  EXPECT_STREQ(why, "nothing was recorded");
  raw.draw_frame();  // does nothing
  std::vector<D3DCOLOR> picture;
  int width = 0, height = 0;
  EXPECT_FALSE(raw.read_last_target(picture, width, height));
  EXPECT_EQ(x::g_raw_frame_record, nullptr);
}

}  // namespace
}  // namespace host::gpu::test
