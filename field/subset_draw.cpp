#include "field/subset_draw.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <optional>

#include "base/float_cast.h"
#include "base/log_print.h"
#include "field/field_lights.h"
#include "field/field_map.h"
#include "field/material_extension.h"
#include "field/model.h"
#include "host/gpu/x/d3dx_mesh.h"
#include "platform/d3d/d3d_application.h"
#include "platform/d3d/d3d_mesh.h"
#include "platform/d3d/d3d_texture.h"

namespace {

constexpr std::uint32_t kPassReflect = 0x20;
constexpr std::uint32_t kPassUnder = 0x4000000;
constexpr std::uint32_t kPassShadowMap = 0x10000000;
constexpr std::uint32_t kPassShadowReceive = 0x20000000;

IDirect3DDevice9* SubsetDevice() { return g_D3DApplication ? g_D3DApplication->device : nullptr; }

// A render state read on the way in and written back on the way out, only
// when it was read.
class SavedRenderState {
 public:
  SavedRenderState(IDirect3DDevice9* device, D3DRENDERSTATETYPE state) : device_(device), state_(state) {
    saved_ = SUCCEEDED(device_->GetRenderState(state_, &value_));
  }
  ~SavedRenderState() {
    if (saved_) device_->SetRenderState(state_, value_);
  }
  SavedRenderState(const SavedRenderState&) = delete;
  SavedRenderState& operator=(const SavedRenderState&) = delete;
  DWORD value() const { return value_; }

 private:
  IDirect3DDevice9* device_;
  D3DRENDERSTATETYPE state_;
  DWORD value_ = 0;
  bool saved_ = false;
};

HRESULT DrawMeshSubset(D3DXMESHCONTAINER* c, SSubsetInfo* subset) {
  return c->MeshData.pMesh ? c->MeshData.pMesh->DrawSubset(subset->index) : E_FAIL;
}

void SetStageTexture(IDirect3DDevice9* device, DWORD stage, D3DTexture* texture) {
  const HRESULT hr = device->SetTexture(stage, texture ? texture->texture.get() : nullptr);
  if (FAILED(hr)) log_fail(hr, "D3D_SetTexture");
}

D3DTexture* MaterialTexture(D3DXMESHCONTAINER* c, std::uint32_t i) {
  auto* mesh = static_cast<D3DMesh*>(c);
  return i < mesh->textures.size() ? mesh->textures[i].get() : nullptr;
}

D3DTexture* SecondTexture(D3DXMESHCONTAINER* c, std::uint32_t i) {
  auto* mesh = static_cast<D3DMesh*>(c);
  return i < mesh->secondTextures.size() ? mesh->secondTextures[i].get() : nullptr;
}

// The frame of an animated texture at the model's time; an interval of 0
// holds the first frame.
D3DTexture* DecalTexture(CModel* model, D3DXMESHCONTAINER* c, const SSubsetInfo& subset) {
  const SFieldMaterialExtend* e = subset.extend.get();
  if (!e || e->animeFrames.empty()) return MaterialTexture(c, subset.index);
  const std::size_t n = e->animeFrames.size();
  std::size_t k = 0;
  if (e->animeInterval > 0.0f) {
    const double frames = static_cast<double>(n) * model->m_Time / static_cast<double>(e->animeInterval);
    // Negative or non-finite times hold the first frame.
    if (std::isfinite(frames) && frames > 0.0)
      k = static_cast<std::size_t>(std::fmod(std::floor(frames), static_cast<double>(n)));
  }
  return e->animeFrames[k].get();
}

// The rotation a "@trace" subset turns with to face the camera; false when
// the switches define none (the third alone).
bool TraceRotation(std::uint32_t flags, D3DXQUATERNION& q) {
  const D3DApplication& app = *g_D3DApplication;
  const D3DXVECTOR3 d = app.lookAt - app.eye;
  const bool yaw = (flags & kExtendTrace2) != 0;
  const bool pitch = (flags & kExtendTrace1) != 0;
  if (!yaw && !pitch) return false;
  D3DXQuaternionIdentity(&q);
  if (yaw) {
    const D3DXVECTOR3 y(0, 1, 0);
    D3DXQuaternionRotationAxis(&q, &y, std::atan2(d.x, d.z));
  }
  if (pitch) {
    D3DXVECTOR3 axis;
    D3DXVec3Cross(&axis, &app.up, &d);
    const float length = D3DXVec3Length(&d);
    if (D3DXVec3Length(&axis) == 0.0f || length == 0.0f) return yaw;
    const float theta = std::asin(std::clamp(-d.y / length, -1.0f, 1.0f)) - D3DX_PI / 2;
    D3DXQUATERNION turn;
    D3DXQuaternionRotationAxis(&turn, &axis, theta);
    if (yaw)
      D3DXQuaternionMultiply(&q, &q, &turn);
    else
      q = turn;
  }
  return true;
}

// Decal on stage 0 and a second wrapping texture on stage 1, combined with
// the stage's alpha operation; stage 1 is off again afterwards.
void DrawWithSecondStage(IDirect3DDevice9* device, D3DXMESHCONTAINER* c, SSubsetInfo* subset, D3DTexture* decal,
                         D3DTexture* second, DWORD alphaOp, bool reflecting, bool mirrored) {
  device->SetSamplerState(1, D3DSAMP_ADDRESSU, D3DTADDRESS_WRAP);
  device->SetSamplerState(1, D3DSAMP_ADDRESSV, D3DTADDRESS_WRAP);
  device->SetTextureStageState(1, D3DTSS_COLOROP, D3DTOP_MODULATE);
  device->SetTextureStageState(1, D3DTSS_ALPHAOP, alphaOp);
  SetStageTexture(device, 0, decal);
  SetStageTexture(device, 1, second);
  DrawSubsetWithStates(c, subset, reflecting, mirrored);
  device->SetTextureStageState(1, D3DTSS_COLOROP, D3DTOP_DISABLE);
  device->SetTextureStageState(1, D3DTSS_ALPHAOP, D3DTOP_DISABLE);
  device->SetTexture(1, nullptr);
}

}  // namespace

void DrawSubsetWithStates(D3DXMESHCONTAINER* c, SSubsetInfo* subset, bool reflection, bool mirrored) {
  IDirect3DDevice9* device = SubsetDevice();
  if (!device || !subset) return;
  const SFieldMaterialExtend* e = subset->extend.get();
  const std::int32_t zTest = e ? e->zTest : kExtendUnset;
  const std::int32_t zWrite = e ? e->zWrite : kExtendUnset;
  const std::int32_t cull = e ? e->cull : kExtendUnset;
  const bool swapped = reflection != mirrored;
  const DWORD first = swapped ? D3DCULL_CCW : D3DCULL_CW;
  const DWORD second = swapped ? D3DCULL_CW : D3DCULL_CCW;
  std::optional<SavedRenderState> zEnable, zWriteEnable, source, destination;
  if (zTest != kExtendUnset) {
    zEnable.emplace(device, D3DRS_ZENABLE);
    // The w-buffer is drawn as the z-buffer (logged once where it is read).
    device->SetRenderState(D3DRS_ZENABLE, zTest == 0 ? D3DZB_FALSE : D3DZB_TRUE);
  }
  if (zWrite != kExtendUnset) {
    zWriteEnable.emplace(device, D3DRS_ZWRITEENABLE);
    device->SetRenderState(D3DRS_ZWRITEENABLE, zWrite != 0);
    if (zWrite == 2) {
      source.emplace(device, D3DRS_SRCBLEND);
      destination.emplace(device, D3DRS_DESTBLEND);
      device->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_ZERO);
      device->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_ONE);
    }
  }
  if (cull == kExtendUnset) {
    if (subset->blend >= kBlendAlpha0 && subset->blend <= kBlendAlpha3) {
      device->SetRenderState(D3DRS_CULLMODE, first);
      DrawMeshSubset(c, subset);
      device->SetRenderState(D3DRS_CULLMODE, second);
      DrawMeshSubset(c, subset);
    } else if (subset->blend == kBlendCopyA && zWrite != 2) {
      {
        // Depth first, then the colour over it.
        SavedRenderState s(device, D3DRS_SRCBLEND), d(device, D3DRS_DESTBLEND);
        device->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_ZERO);
        device->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_ONE);
        DrawMeshSubset(c, subset);
      }
      DrawMeshSubset(c, subset);
    } else {
      DrawMeshSubset(c, subset);
    }
  } else {
    SavedRenderState saved(device, D3DRS_CULLMODE);
    if (cull == 12 || cull == 13) {
      device->SetRenderState(D3DRS_CULLMODE, cull == 12 ? first : second);
      DrawMeshSubset(c, subset);
      device->SetRenderState(D3DRS_CULLMODE, cull == 12 ? second : first);
      DrawMeshSubset(c, subset);
    } else {
      DWORD mode = static_cast<DWORD>(cull);
      if (mirrored && mode == D3DCULL_CW)
        mode = D3DCULL_CCW;
      else if (mirrored && mode == D3DCULL_CCW)
        mode = D3DCULL_CW;
      device->SetRenderState(D3DRS_CULLMODE, mode);
      DrawMeshSubset(c, subset);
    }
  }
}

int DrawFieldSubset(CModel* model, D3DXFRAME*, D3DXMESHCONTAINER* c, SSubsetInfo* subset, void*) {
  IDirect3DDevice9* device = SubsetDevice();
  if (!device || !model || !c || !subset) return 1;
  const std::uint32_t pass = GetFieldRenderState().passFlags;
  const std::uint32_t flags = subset->flags;
  const bool reflecting = (pass & kPassReflect) != 0;
  if ((reflecting || (pass & kPassUnder)) && (flags & (kExtendReflect | kExtendWaterWaves))) return 1;
  if (reflecting ? (flags & kExtendNoReflect) != 0 : (flags & kExtendReflectCaster) != 0) return 1;
  const SFieldMaterialExtend* e = subset->extend.get();
  const SFieldMaterialExtend none;
  const SFieldMaterialExtend& extend = e ? *e : none;

  DWORD fog = 0, lighting = 0;
  device->GetRenderState(D3DRS_FOGENABLE, &fog);
  device->GetRenderState(D3DRS_LIGHTING, &lighting);
  const bool fogOff = (flags & kExtendFogDisable) && fog;
  const bool lightOff = (flags & kExtendLightDisable) && lighting;
  if (fogOff) device->SetRenderState(D3DRS_FOGENABLE, FALSE);
  if (lightOff) device->SetRenderState(D3DRS_LIGHTING, FALSE);

  D3DTexture* decal = DecalTexture(model, c, *subset);
  if (flags & kExtendNormalLight) {
    BOOL enabled = FALSE;
    D3DLIGHT9 light{};
    if (SUCCEEDED(device->GetLightEnable(0, &enabled)) && enabled && SUCCEEDED(device->GetLight(0, &light))) {
      const D3DXVECTOR3 v = -D3DXVECTOR3(light.Direction.x, light.Direction.y, light.Direction.z);
      if (v != subset->normalLight && c->MeshData.pMesh) {
        SetVertexNormals(c->MeshData.pMesh, subset->vertices, v);
        subset->normalLight = v;
      }
    }
  }
  if (subset->index < c->NumMaterials) device->SetMaterial(&c->pMaterials[subset->index].MatD3D);
  // Level k of the bias pulls the subset 2^-16 k towards the eye.
  if (extend.zBias != 0.0f)
    device->SetRenderState(D3DRS_DEPTHBIAS, FloatBits(-static_cast<float>(static_cast<std::uint32_t>(extend.zBias)) /
                                                     65536.0f));
  const int scrollStages = std::clamp(extend.scrollMode, 0, 2);
  for (int s = 0; s < scrollStages; ++s) {
    double t = model->m_Time;
    if (extend.scrollValue3 != 0.0f)
      t = std::cos(2.0 * D3DX_PI * std::fmod(model->m_Time, static_cast<double>(extend.scrollValue3)) /
                   static_cast<double>(extend.scrollValue3));
    const D3DXMATRIX m = ScrollTextureMatrix(extend.scrollValue1, extend.scrollValue2, static_cast<float>(t),
                                             !extend.animeFrames.empty(), s == 1);
    device->SetTransform(static_cast<D3DTRANSFORMSTATETYPE>(D3DTS_TEXTURE0 + s), &m);
    device->SetTextureStageState(static_cast<DWORD>(s), D3DTSS_TEXTURETRANSFORMFLAGS, D3DTTFF_COUNT2);
  }
  const bool traced = (flags & (kExtendTrace1 | kExtendTrace2 | kExtendTrace3)) != 0;
  const D3DXMATRIX world0 = g_D3DApplication->world;
  if (traced) {
    D3DXQUATERNION q;
    if (TraceRotation(flags, q)) {
      D3DXMATRIX turn;
      D3DXMatrixRotationQuaternion(&turn, &q);
      g_D3DApplication->world = turn * world0;
      device->SetTransform(D3DTS_WORLD, &g_D3DApplication->world);
    }
  }

  const bool mirrored = (model->m_Flags & CModel::kMirrored) != 0;
  if (pass & kPassShadowMap) {
    if (flags & kExtendCaster) DrawSubsetWithStates(c, subset, reflecting, mirrored);
  } else if (pass & kPassShadowReceive) {
    if (flags & kExtendReceiver) DrawSubsetWithStates(c, subset, reflecting, mirrored);
  } else {
    D3DTexture* second = SecondTexture(c, subset->index);
    if ((flags & kExtendMulti) && second) {
      DrawWithSecondStage(device, c, subset, decal, second, D3DTOP_MODULATE, reflecting, mirrored);
      if (extend.scrollMode != 0) device->SetTextureStageState(1, D3DTSS_TEXTURETRANSFORMFLAGS, D3DTTFF_DISABLE);
    } else if (extend.scrollMode >= 2) {
      // The decal twice, each layer scrolling on its own.
      device->SetTextureStageState(1, D3DTSS_TEXCOORDINDEX, 0);
      device->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_MODULATE2X);
      DrawWithSecondStage(device, c, subset, decal, decal, D3DTOP_MODULATE2X, reflecting, mirrored);
      device->SetTextureStageState(1, D3DTSS_TEXCOORDINDEX, 1);
      device->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_MODULATE);
    } else {
      SetStageTexture(device, 0, decal);
      DrawSubsetWithStates(c, subset, reflecting, mirrored);
    }
  }

  for (int s = 0; s < scrollStages; ++s)
    device->SetTextureStageState(static_cast<DWORD>(s), D3DTSS_TEXTURETRANSFORMFLAGS, D3DTTFF_DISABLE);
  if (extend.zBias != 0.0f) device->SetRenderState(D3DRS_DEPTHBIAS, 0);
  if (traced) {
    g_D3DApplication->world = world0;
    device->SetTransform(D3DTS_WORLD, &world0);
  }
  if (fogOff) device->SetRenderState(D3DRS_FOGENABLE, TRUE);
  if (lightOff) device->SetRenderState(D3DRS_LIGHTING, TRUE);
  return 1;
}

int DrawClipSubset(CModel*, D3DXFRAME*, D3DXMESHCONTAINER* c, SSubsetInfo* subset, void*) {
  if (c && subset) DrawMeshSubset(c, subset);
  return 1;
}

int DrawTranslucentSubset(CModel* model, D3DXFRAME* frame, D3DXMESHCONTAINER* c, SSubsetInfo* subset, void* user) {
  IDirect3DDevice9* device = SubsetDevice();
  if (!device || !subset || !subset->extend) return DrawFieldSubset(model, frame, c, subset, user);
  const SFieldMaterialExtend& e = *subset->extend;
  const std::uint32_t pass = GetFieldRenderState().passFlags;
  if ((pass & (kPassShadowMap | kPassShadowReceive)) || e.spareScale2 >= 1.0f)
    return DrawFieldSubset(model, frame, c, subset, user);
  SavedRenderState cull(device, D3DRS_CULLMODE);
  int result;
  if (e.setupBlend != kBlendCopy) {
    device->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
    device->SetRenderState(D3DRS_ZWRITEENABLE, TRUE);
    device->SetRenderState(D3DRS_ALPHATESTENABLE, TRUE);
    result = DrawFieldSubset(model, frame, c, subset, user);
    device->SetRenderState(D3DRS_ALPHAFUNC, D3DCMP_LESS);
    device->SetRenderState(D3DRS_ZWRITEENABLE, FALSE);
    DrawFieldSubset(model, frame, c, subset, user);
    device->SetRenderState(D3DRS_ALPHAFUNC, D3DCMP_GREATEREQUAL);
  } else {
    // Depth alone first, so the faded subset hides what lies behind it.
    device->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_ZERO);
    device->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_ONE);
    device->SetRenderState(D3DRS_ZWRITEENABLE, TRUE);
    device->SetRenderState(D3DRS_ALPHATESTENABLE, FALSE);
    if (subset->index < c->NumMaterials) device->SetMaterial(&c->pMaterials[subset->index].MatD3D);
    SetStageTexture(device, 0, MaterialTexture(c, subset->index));
    DrawMeshSubset(c, subset);
    device->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
    device->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
    device->SetRenderState(D3DRS_ZWRITEENABLE, FALSE);
    result = DrawFieldSubset(model, frame, c, subset, user);
  }
  return result;
}

void UpdateTranslucentSubset(CModel*, D3DXFRAME*, D3DXMESHCONTAINER* c, SSubsetInfo* subset, void*, double step) {
  if (!c || !subset || !subset->extend || !g_D3DApplication) return;
  SFieldMaterialExtend& e = *subset->extend;
  D3DXMATRIX inverse;
  if (!D3DXMatrixInverse(&inverse, nullptr, &g_D3DApplication->world)) return;
  const FieldRenderState& state = GetFieldRenderState();
  D3DXVECTOR3 target = state.transTarget.x != kFieldFloatMax ? state.transTarget : g_D3DApplication->lookAt;
  D3DXVECTOR3 eye = g_D3DApplication->eye;
  D3DXVec3TransformCoord(&target, &target, &inverse);
  D3DXVec3TransformCoord(&eye, &eye, &inverse);
  const D3DXVECTOR3 direction = eye - target;
  BOOL hit = FALSE;
  if (D3DXBoxBoundProbe(&e.transBoxMin, &e.transBoxMax, &target, &direction) && c->MeshData.pMesh) {
    DWORD face = 0;
    float u = 0, v = 0, distance = 0;
    if (FAILED(D3DXIntersectSubset(c->MeshData.pMesh, subset->index, &target, &direction, &hit, &face, &u, &v,
                                   &distance, nullptr, nullptr)))
      hit = FALSE;
  }
  const float before = e.spareScale2;
  const float change = static_cast<float>(2.0 * step);
  const float now = hit ? std::max(e.transValue2, before - change) : std::min(1.0f, before + change);
  e.spareScale2 = now;
  const std::int32_t blend = now >= 1.0f ? e.setupBlend : kBlendAlpha;
  if (blend != subset->blend) MarkMaxLayersStale();
  subset->blend = blend;
  if (now == before) return;
  auto* mesh = static_cast<D3DMesh*>(c);
  ID3DXMesh* target_mesh = c->pSkinInfo && mesh->sourceMesh ? mesh->sourceMesh.get() : c->MeshData.pMesh;
  const INT offset = D3DMesh::FindDeclElement(target_mesh, D3DDECLUSAGE_COLOR, 0);
  if (!target_mesh || offset < 0) return;
  void* data = nullptr;
  if (FAILED(target_mesh->LockVertexBuffer(0, &data)) || !data) return;
  const std::uint32_t alpha =
      std::min<std::uint32_t>(255u, ostrel::saturate_to_uint32(static_cast<double>(now) * e.spareScale1 * 255.0));
  const DWORD stride = target_mesh->GetNumBytesPerVertex();
  const DWORD count = target_mesh->GetNumVertices();
  for (std::uint32_t v : subset->vertices) {
    if (v >= count) continue;
    auto* bytes = static_cast<std::uint8_t*>(data) + static_cast<std::size_t>(v) * stride + offset;
    std::uint32_t colour;
    std::memcpy(&colour, bytes, sizeof colour);
    colour = (colour & 0x00FFFFFFu) | (alpha << 24);
    std::memcpy(bytes, &colour, sizeof colour);
  }
  target_mesh->UnlockVertexBuffer();
}
