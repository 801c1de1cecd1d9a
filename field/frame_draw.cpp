#include "field/frame_draw.h"

#include <algorithm>
#include <cmath>

#include "base/float_cast.h"
#include "field/field_definition.h"
#include "field/field_map.h"
#include "field/model.h"
#include "field/model_batch.h"
#include "field/scene_pass.h"
#include "platform/d3d/d3d_application.h"
#include "platform/d3d/d3d_mesh.h"
#include "platform/d3d/d3d_object.h"
#include "platform/d3d/d3d_texture.h"

namespace {

CFieldMap* FirstMap(CFieldMap* map) {
  if (map) return map;
  const auto& list = FieldMapList();
  return list.empty() ? nullptr : list.front();
}

std::uint32_t ScaledByte(std::uint32_t byte, float scale) {
  const double v = std::clamp(static_cast<double>(byte) / 255.0 * scale, 0.0, 1.0) * 255.0;
  return std::min<std::uint32_t>(255u, ostrel::saturate_to_uint32(std::lround(v)));
}

D3DCOLOR ScaledColor(D3DCOLOR c, float scale) {
  if (scale == 1.0f) return c;
  D3DCOLOR out = 0;
  for (int shift = 0; shift < 32; shift += 8) out |= ScaledByte((c >> shift) & 0xFFu, scale) << shift;
  return out;
}

bool HasStencil(D3DFORMAT f) { return f == D3DFMT_D15S1 || f == D3DFMT_D24S8 || f == D3DFMT_D24X4S4; }

}  // namespace

D3DCOLOR FieldClearColor(const SFieldSetting& setting, bool fogOn, D3DCOLOR fogColor) {
  D3DCOLOR c = setting.bgColor;
  if (c == 0) c = fogOn ? fogColor : 0xFF000000u;
  return ScaledColor(c, setting.lightScale);
}

int AdvanceFieldMap(CFieldMap* map, double step) {
  map = FirstMap(map);
  FieldClock += step;
  ++g_SkinningBatchDepth;
  // The list may not change while it is walked: a copy of it.
  const std::vector<CModel*> models = ModelList();
  for (CModel* model : models)
    if (model->m_Flags & CModel::kAnimated) model->Advance(step, map);
  if (--g_SkinningBatchDepth == 0 && g_SkinningPending) D3DObject::WaitSkinning();
  if (TakeMaxLayersStale()) RebuildMaxLayers();
  return 0;
}

int DrawFieldMap(D3DTexture* target, const SFieldSetting* setting, const RECT* rectangle, CFieldMap* map) {
  IDirect3DDevice9* d = g_D3DApplication ? g_D3DApplication->device : nullptr;
  if (!d) return 0;
  map = FirstMap(map);
  UpdateModelBatches();
  FieldRenderState& state = GetFieldRenderState();
  com_ptr<IDirect3DSurface9> kept;
  d->GetRenderTarget(0, kept.put());
  D3DTexture* frameTarget = state.scene ? state.scene.get() : target;

  d->SetSamplerState(0, D3DSAMP_ADDRESSU, D3DTADDRESS_WRAP);
  d->SetSamplerState(0, D3DSAMP_ADDRESSV, D3DTADDRESS_WRAP);
  d->SetRenderState(D3DRS_ALPHABLENDENABLE, FALSE);
  d->SetRenderState(D3DRS_ALPHATESTENABLE, FALSE);
  d->SetRenderState(D3DRS_ALPHAFUNC, D3DCMP_GREATEREQUAL);
  d->SetRenderState(D3DRS_ALPHAREF, 96);
  d->SetRenderState(D3DRS_ZENABLE, D3DZB_TRUE);
  for (DWORD s = 0; s < 2; ++s) {
    d->SetTextureStageState(s, D3DTSS_COLOROP, s == 0 ? D3DTOP_MODULATE : D3DTOP_DISABLE);
    d->SetTextureStageState(s, D3DTSS_ALPHAOP, s == 0 ? D3DTOP_MODULATE : D3DTOP_DISABLE);
    d->SetTextureStageState(s, D3DTSS_COLORARG1, D3DTA_TEXTURE);
    d->SetTextureStageState(s, D3DTSS_COLORARG2, D3DTA_CURRENT);
    d->SetTextureStageState(s, D3DTSS_ALPHAARG1, D3DTA_TEXTURE);
    d->SetTextureStageState(s, D3DTSS_ALPHAARG2, D3DTA_CURRENT);
  }
  DWORD fog = 0, fogColor = 0;
  d->GetRenderState(D3DRS_FOGENABLE, &fog);
  d->GetRenderState(D3DRS_FOGCOLOR, &fogColor);

  RECT rect{0, 0, 0, 0};
  if (rectangle) {
    rect = *rectangle;
  } else if (frameTarget) {
    rect.right = static_cast<LONG>(frameTarget->surfaceWidth);
    rect.bottom = static_cast<LONG>(frameTarget->surfaceHeight);
  } else {
    rect.right = static_cast<LONG>(g_PresentParameters.BackBufferWidth);
    rect.bottom = static_cast<LONG>(g_PresentParameters.BackBufferHeight);
  }

  // The main pass.
  com_ptr<IDirect3DSurface9> surface;
  if (frameTarget && frameTarget->Texture2D() && SUCCEEDED(frameTarget->Texture2D()->GetSurfaceLevel(0, surface.put())))
    d->SetRenderTarget(0, surface.get());
  const D3DVIEWPORT9 viewport{static_cast<DWORD>(std::max<LONG>(rect.left, 0)),
                              static_cast<DWORD>(std::max<LONG>(rect.top, 0)),
                              static_cast<DWORD>(std::max<LONG>(rect.right - rect.left, 0)),
                              static_cast<DWORD>(std::max<LONG>(rect.bottom - rect.top, 0)), 0.0f, 1.0f};
  d->SetViewport(&viewport);
  if (setting) {
    const bool stencil = g_PresentParameters.EnableAutoDepthStencil &&
                         HasStencil(g_PresentParameters.AutoDepthStencilFormat);
    const DWORD depth = g_PresentParameters.EnableAutoDepthStencil ? D3DCLEAR_ZBUFFER : 0;
    d->Clear(0, nullptr, D3DCLEAR_TARGET | depth | (stencil ? D3DCLEAR_STENCIL : 0),
             FieldClearColor(*setting, fog != 0, fogColor), 1.0f, 0);
  }
  state.passFlags = 0;
  DrawFieldScene(map);

  if (state.stageCallback) state.stageCallback(15, 0, nullptr);
  if (kept) d->SetRenderTarget(0, kept.get());
  return 0;
}
