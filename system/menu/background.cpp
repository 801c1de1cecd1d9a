/*
 * Copies the back buffer at half size into a render-target texture and later draws that copy over
 * a black screen as a dim, softened picture. CaptureSceneBackground records the copied size and
 * the full back buffer size in scene_background_t, and DrawSceneBackground derives its texture
 * coordinates and its quad from those numbers, so the four sizes must stay in step with the
 * texture. Both take the device from restorer_device() and give up when there is none.
 */
#include "system/menu/background.h"

#include <algorithm>
#include <cmath>

#include "platform/d3d/d3d_texture.h"
#include "ui/graphic/state_restorers.h"
#include "ui/screen_metrics.h"

namespace ostrel::system {

namespace {

// Direct3D reads these vertices by offset, so the field order must match kBackgroundFvf:
// transformed position, diffuse colour, one texture coordinate pair.
struct background_vertex_t {
  float x, y, z, rhw;
  D3DCOLOR colour;
  float u, v;
};
constexpr DWORD kBackgroundFvf = D3DFVF_XYZRHW | D3DFVF_DIFFUSE | D3DFVF_TEX1;

}  // namespace

std::unique_ptr<scene_background_t> CaptureSceneBackground() {
  IDirect3DDevice9* d = ostrel::graphic::restorer_device();
  if (!d) return nullptr;
  com_ptr<IDirect3DSurface9> back;
  if (FAILED(d->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, back.put())) || !back) return nullptr;
  D3DSURFACE_DESC bd{};
  back->GetDesc(&bd);
  // Integer halves: 1280 x 720 gives 640 x 360, and a side of 1 gives 0, which ends in null.
  const int w = static_cast<int>(bd.Width) / 2, h = static_cast<int>(bd.Height) / 2;
  if (w <= 0 || h <= 0) return nullptr;
  auto background = std::make_unique<scene_background_t>();
  if (FAILED(D3DTexture::CreateNew(background->texture.put(), static_cast<UINT>(w), static_cast<UINT>(h),
                                   D3DUSAGE_RENDERTARGET, D3DFMT_UNKNOWN, D3DPOOL_DEFAULT)) ||
      !background->texture || !background->texture->Texture2D())
    return nullptr;
  background->texture->SetName("System menu BG");
  com_ptr<IDirect3DSurface9> level;
  const RECT dest{0, 0, w, h};
  if (FAILED(background->texture->Texture2D()->GetSurfaceLevel(0, level.put())) ||
      FAILED(d->StretchRect(back, nullptr, level, &dest, D3DTEXF_LINEAR)))
    return nullptr;
  D3DSURFACE_DESC ld{};
  level->GetDesc(&ld);
  background->copy_width = w;
  background->copy_height = h;
  background->back_width = static_cast<int>(bd.Width);
  background->back_height = static_cast<int>(bd.Height);
  // The texture may be larger than asked: only the copied part is drawn.
  if (ld.Width == 0 || ld.Height == 0) return nullptr;
  return background;
}

void DrawSceneBackground(const scene_background_t* background) {
  using namespace ostrel::graphic;
  IDirect3DDevice9* d = restorer_device();
  if (!d) return;
  // The clear comes before the picture is checked, so a null background still leaves black.
  d->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000, 1.0f, 0);
  if (!background || !background->texture || !background->texture->Texture2D()) return;
  D3DSURFACE_DESC ld{};
  com_ptr<IDirect3DSurface9> level;
  if (FAILED(background->texture->Texture2D()->GetSurfaceLevel(0, level.put())) || FAILED(level->GetDesc(&ld)))
    return;
  level.reset();
  // The share of the texture that holds the copy: 640 copied pixels in a texture 1024 wide give
  // 0.625.
  const float u1 = static_cast<float>(background->copy_width) / static_cast<float>(ld.Width);
  const float v1 = static_cast<float>(background->copy_height) / static_cast<float>(ld.Height);
  // Direct3D 9 puts pixel centres on whole numbers, so a width of 1280 runs from -0.5 to 1279.5 to
  // line texels up with pixels.
  const float right = static_cast<float>(background->back_width) - 0.5f;
  const float bottom = static_cast<float>(background->back_height) - 0.5f;
  const float step = std::floor(static_cast<float>(ui::ScreenMetrics().screen_scale * 1.25 * 1.5));
  const float offsets[5][2] = {{0, 0}, {0, step}, {0, -step}, {step, 0}, {-step, 0}};
  // Alpha 0x20 is about one eighth; five layers over black add up to roughly half the scene's
  // brightness.
  constexpr D3DCOLOR kFaint = 0x20FFFFFF;
  background_vertex_t v[30];
  for (int i = 0; i < 5; ++i) {
    const float dx = offsets[i][0], dy = offsets[i][1];
    const background_vertex_t q[4] = {{-0.5f + dx, -0.5f + dy, 0, 1, kFaint, 0, 0},
                                      {right + dx, -0.5f + dy, 0, 1, kFaint, u1, 0},
                                      {-0.5f + dx, bottom + dy, 0, 1, kFaint, 0, v1},
                                      {right + dx, bottom + dy, 0, 1, kFaint, u1, v1}};
    // Two triangles, both clockwise on screen, so that D3DCULL_CCW keeps them.
    const int order[6] = {0, 1, 2, 2, 1, 3};
    for (int k = 0; k < 6; ++k) v[i * 6 + k] = q[order[k]];
  }
  // These must stay named locals: each has to live until the draw call below is done.
  filter_restorer_t filter(D3DTEXF_LINEAR);
  sampler_state_restorer_t address_u(0, D3DSAMP_ADDRESSU, D3DTADDRESS_WRAP);
  sampler_state_restorer_t address_v(0, D3DSAMP_ADDRESSV, D3DTADDRESS_WRAP);
  render_state_restorer_t cull(D3DRS_CULLMODE, D3DCULL_CCW);
  render_state_restorer_t lighting(D3DRS_LIGHTING, FALSE);
  render_state_restorer_t fog(D3DRS_FOGENABLE, FALSE);
  render_state_restorer_t z_enable(D3DRS_ZENABLE, TRUE);
  render_state_restorer_t z_write(D3DRS_ZWRITEENABLE, FALSE);
  render_state_restorer_t z_func(D3DRS_ZFUNC, D3DCMP_ALWAYS);
  render_state_restorer_t stencil(D3DRS_STENCILENABLE, FALSE);
  render_state_restorer_t blending(D3DRS_ALPHABLENDENABLE, TRUE);
  render_state_restorer_t src_blend(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
  render_state_restorer_t dest_blend(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
  render_state_restorer_t alpha_test(D3DRS_ALPHATESTENABLE, FALSE);
  fvf_restorer_t fvf(kBackgroundFvf);
  texture_restorer_t texture;
  if (FAILED(d->SetTexture(0, background->texture->Texture2D()))) return;
  d->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 10, v, sizeof(background_vertex_t));
}

}  // namespace ostrel::system
