#include "field/frame_draw.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <unordered_map>
#include <utility>
#include <vector>

#include "base/float_cast.h"
#include "field/field_background.h"
#include "field/field_definition.h"
#include "field/field_map.h"
#include "field/material_extension.h"
#include "field/field_targets.h"
#include "field/model.h"
#include "field/model_batch.h"
#include "field/scene_pass.h"
#include "field/subset_setup.h"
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

// Light 0's diffuse colour while lighting and the light are on, else white.
D3DCOLOR LightColour(IDirect3DDevice9* d, bool lighting) {
  BOOL enabled = FALSE;
  D3DLIGHT9 light{};
  if (!lighting || FAILED(d->GetLightEnable(0, &enabled)) || !enabled || FAILED(d->GetLight(0, &light)))
    return 0xFFFFFFFFu;
  auto byte = [](float v) { return static_cast<D3DCOLOR>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f)); };
  return (byte(light.Diffuse.a) << 24) | (byte(light.Diffuse.r) << 16) | (byte(light.Diffuse.g) << 8) |
         byte(light.Diffuse.b);
}

D3DCOLOR MeanColour(D3DCOLOR a, D3DCOLOR b) {
  D3DCOLOR out = 0;
  for (int shift = 0; shift < 32; shift += 8) out |= ((((a >> shift) & 0xFFu) + ((b >> shift) & 0xFFu)) / 2) << shift;
  return out;
}

// The background colour scaled by the light scale tints the picture; a
// definition without a background colour shows the picture as it is.
D3DCOLOR BackgroundTint(const SFieldSetting& setting) {
  return ScaledColor(setting.bgColor ? setting.bgColor : 0xFFFFFFFFu, setting.lightScale);
}

D3DCOLOR Grey(double level) {
  const std::uint32_t v = std::min<std::uint32_t>(
      255u, ostrel::saturate_to_uint32(std::lround(std::clamp(level, 0.0, 1.0) * 255.0)));
  return 0xFF000000u | (v << 16) | (v << 8) | v;
}

void RenderInto(IDirect3DDevice9* d, D3DTexture* texture, IDirect3DSurface9* otherwise) {
  com_ptr<IDirect3DSurface9> surface;
  if (texture && texture->Texture2D() && SUCCEEDED(texture->Texture2D()->GetSurfaceLevel(0, surface.put())))
    d->SetRenderTarget(0, surface.get());
  else if (otherwise)
    d->SetRenderTarget(0, otherwise);
}

void FullViewport(IDirect3DDevice9* d, const D3DTexture& texture) {
  const D3DVIEWPORT9 v{0, 0, texture.surfaceWidth, texture.surfaceHeight, 0.0f, 1.0f};
  d->SetViewport(&v);
}

// The main pass went into "SCENE": it is shrunk into "GLARE", drawn over the
// rectangle of the real target, and "GLARE" added over it, spread out.
void ComposeGlare(IDirect3DDevice9* d, const SFieldSetting* setting, const RECT& rect, D3DTexture* target,
                  IDirect3DSurface9* backBuffer, const D3DVIEWPORT9& viewport) {
  FieldRenderState& state = GetFieldRenderState();
  for (DWORD s = 0; s < 2; ++s) {
    d->SetSamplerState(s, D3DSAMP_ADDRESSU, D3DTADDRESS_CLAMP);
    d->SetSamplerState(s, D3DSAMP_ADDRESSV, D3DTADDRESS_CLAMP);
  }
  for (D3DRENDERSTATETYPE off : {D3DRS_ALPHATESTENABLE, D3DRS_ALPHABLENDENABLE, D3DRS_FOGENABLE, D3DRS_LIGHTING,
                                 D3DRS_SPECULARENABLE, D3DRS_ZENABLE, D3DRS_ZWRITEENABLE})
    d->SetRenderState(off, FALSE);
  d->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_ONE);
  d->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_ZERO);
  const float whole[4] = {static_cast<float>(rect.left), static_cast<float>(rect.top), static_cast<float>(rect.right),
                          static_cast<float>(rect.bottom)};
  D3DTexture* glare = setting ? state.glare.get() : nullptr;
  if (glare) {
    RenderInto(d, glare, nullptr);
    FullViewport(d, *glare);
    const float all[4] = {0, 0, static_cast<float>(glare->surfaceWidth), static_cast<float>(glare->surfaceHeight)};
    D3DTexture::Draw(state.scene.get(), all, whole, 0xFFFFFFFF, 0.0f);
  }
  RenderInto(d, target, backBuffer);
  d->SetViewport(&viewport);
  D3DTexture::Draw(state.scene.get(), whole, whole, glare ? 0xFFD9D9D9 : 0xFFFFFFFF, 0.0f);
  if (glare) {
    d->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
    d->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_ONE);
    d->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_ONE);
    const float all[4] = {0, 0, static_cast<float>(glare->surfaceWidth), static_cast<float>(glare->surfaceHeight)};
    for (const GlareQuad& q : FieldGlareQuads(*setting, rect, g_PresentParameters.BackBufferWidth,
                                              g_PresentParameters.BackBufferHeight))
      D3DTexture::Draw(glare, q.rect, all, q.color, 0.0f);
    d->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
    d->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
    if (setting->glareValue2 > 0.0f) {
      const std::uint32_t alpha = setting->glareValue2 >= 1.0f
                                      ? 255u
                                      : ostrel::saturate_to_uint32(std::lround(setting->glareValue2 * 255.0f));
      D3DTexture::Draw(state.scene.get(), whole, whole, (alpha << 24) | 0xFFFFFFu, 0.0f);
    }
  }
  for (DWORD s = 0; s < 2; ++s) {
    d->SetSamplerState(s, D3DSAMP_ADDRESSU, D3DTADDRESS_WRAP);
    d->SetSamplerState(s, D3DSAMP_ADDRESSV, D3DTADDRESS_WRAP);
  }
}

}  // namespace

bool MirrorCameraInWater(const D3DXVECTOR3& eye, const D3DXVECTOR3& lookAt, const D3DXVECTOR3& base,
                         const D3DXVECTOR3& normal, MirroredCamera& out) {
  D3DXVECTOR3 n;
  if (D3DXVec3Length(&normal) == 0.0f) return false;
  D3DXVec3Normalize(&n, &normal);
  auto mirror = [&](const D3DXVECTOR3& p) {
    const D3DXVECTOR3 offset = p - base;
    const D3DXVECTOR3 foot = p - n * D3DXVec3Dot(&offset, &n);
    return foot * 2.0f - p;
  };
  out.eye = mirror(eye);
  out.lookAt = mirror(lookAt);
  const D3DXVECTOR3 y(0, 1, 0);
  D3DXVECTOR3 axis;
  D3DXVec3Cross(&axis, &y, &n);
  const float length = D3DXVec3Length(&axis);
  float angle = std::asin(std::min(length, 1.0f));
  if (n.y < 0.0f) angle = D3DX_PI - angle;
  if (length == 0.0f)
    axis = D3DXVECTOR3(-1, 0, 0);
  else
    axis /= length;
  D3DXMATRIX turn;
  D3DXMatrixRotationAxis(&turn, &axis, 2.0f * angle);
  D3DXVec3TransformNormal(&out.up, &y, &turn);
  out.axis = axis;
  out.angle = angle;
  return true;
}

std::vector<GlareQuad> FieldGlareQuads(const SFieldSetting& setting, const RECT& rect, UINT width, UINT height) {
  std::vector<GlareQuad> quads;
  // Counts from a definition file: a few dozen draws at most.
  const int n = std::clamp(setting.glareCount1, 0, 64), m = std::clamp(setting.glareCount2, 0, 64);
  if (m == 0) return quads;
  const double spread = setting.glareValue3, intensity = setting.glareValue1;
  const double w = width, h = height;
  const float l = static_cast<float>(rect.left), t = static_cast<float>(rect.top);
  const float r = static_cast<float>(rect.right), b = static_cast<float>(rect.bottom);
  if (n < 2) {
    for (int k = 1; k <= m; ++k) {
      const float dx = static_cast<float>(w * spread * k / m * 0.5), dy = static_cast<float>(h * spread * k / m * 0.5);
      quads.push_back({{l - dx, t - dy, r + dx, b + dy}, Grey(intensity / m)});
    }
    return quads;
  }
  for (int i = 0; i < n; ++i) {
    const double angle = (i + 0.5) * 2.0 * D3DX_PI / n;
    for (int k = 1; k <= m; ++k) {
      const float dx = static_cast<float>(w * spread * k / m * std::cos(angle));
      const float dy = static_cast<float>(h * spread * k / m * std::sin(angle));
      GlareQuad q{{l, t, r, b}, Grey(intensity / (static_cast<double>(n) * m))};
      (dx >= 0 ? q.rect[2] : q.rect[0]) += dx;
      (dy >= 0 ? q.rect[3] : q.rect[1]) += dy;
      quads.push_back(q);
    }
  }
  return quads;
}

D3DCOLOR FieldClearColor(const SFieldSetting& setting, bool fogOn, D3DCOLOR fogColor) {
  D3DCOLOR c = setting.bgColor;
  if (c == 0) c = fogOn ? fogColor : 0xFF000000u;
  return ScaledColor(c, setting.lightScale);
}

namespace {

template <class F>
void ForEachFieldFrame(D3DXFRAME* frame, const F& visit) {
  for (; frame; frame = frame->pFrameSibling) {
    visit(frame);
    ForEachFieldFrame(frame->pFrameFirstChild, visit);
  }
}

// What the water of a frame can show. Only subsets of water pieces read the
// reflection and under-water pictures, so a frame with no water piece in
// view needs neither. The under-water picture holds what lies below the
// water's top: when every other piece in view stands above it (a floor over
// water), the picture stays the clear colour and the pass draws nothing.
struct WaterSight {
  bool water = false;  // a water piece in view
  bool below = false;  // another piece in view reaching below the water's top
};

// The lowest world height of the model's box.
float LowestPoint(const CModel& model, const SModelInfo& info) {
  const D3DXMATRIX& m = model.Placement();
  const float column[3] = {m._12, m._22, m._32};
  const float lo[3] = {info.boxMin.x, info.boxMin.y, info.boxMin.z};
  const float hi[3] = {info.boxMax.x, info.boxMax.y, info.boxMax.z};
  float y = m._42;
  for (int i = 0; i < 3; ++i) y += std::min(lo[i] * column[i], hi[i] * column[i]);
  return y;
}

// Whether an object's subsets read the water pictures, and whether one
// draws in the under-water pass.
struct WaterKind {
  bool water = false;
  bool other = false;
};

WaterKind KindOf(const CModel& model) {
  constexpr std::uint32_t kReadsWater = kExtendReflect | kExtendWaterWaves;
  WaterKind kind;
  ForEachFieldFrame(model.RootFrame(), [&kind](D3DXFRAME* frame) {
    for (D3DXMESHCONTAINER* c = frame->pMeshContainer; c; c = c->pNextMeshContainer)
      if (const std::vector<SSubsetInfo>* subsets = SubsetsOf(c))
        for (const SSubsetInfo& r : *subsets) {
          if (r.vertices.empty()) continue;
          ((r.flags & kReadsWater) ? kind.water : kind.other) = true;
        }
  });
  return kind;
}

// What the look for water keeps from frame to frame while
// `ModelBatchChanges` stays: each object's kind, asked once (subset records
// are fixed once an object is prepared), and the drawn pieces that can tell
// anything. The pieces of batches stand still (one that moves has its batch
// joined again, which counts as a change), so how low each reaches is kept
// too, lowest first; the other pieces may move from frame to frame and are
// measured at each look.
struct WaterLook {
  std::uint64_t madeAt = 0;
  std::vector<CModel*> water;  // batched pieces whose object reads the water pictures
  std::vector<std::pair<float, CModel*>> reaching;  // other batched pieces: how low each reaches
  std::vector<std::pair<CModel*, WaterKind>> loose;  // the pieces outside batches
};

const WaterLook& KeptWaterLook() {
  static WaterLook look;
  if (look.madeAt == ModelBatchChanges()) return look;
  look.water.clear();
  look.reaching.clear();
  look.loose.clear();
  std::unordered_map<const D3DObject*, WaterKind> kinds;
  // Pieces of one object mostly come in a row.
  const D3DObject* lastObject = nullptr;
  WaterKind lastKind;
  for (CModel* model : ModelList()) {
    const SModelInfo* info = model->Info();
    if (!(model->m_Flags & CModel::kDrawn) || !info || !model->Object()) continue;
    if (model->Object() != lastObject) {
      lastObject = model->Object();
      const auto [it, fresh] = kinds.try_emplace(lastObject);
      if (fresh) it->second = KindOf(*model);
      lastKind = it->second;
    }
    if (!model->m_Batch) {
      // A piece with a hook may draw anything of its own.
      if (lastKind.water || lastKind.other || model->m_DrawHook) look.loose.emplace_back(model, lastKind);
      continue;
    }
    if (lastKind.water) look.water.push_back(model);
    // A height that is not a number is below nothing.
    const float lowest = LowestPoint(*model, *info);
    if (lastKind.other && !std::isnan(lowest)) look.reaching.emplace_back(lowest, model);
  }
  std::sort(look.reaching.begin(), look.reaching.end(),
            [](const auto& a, const auto& b) { return a.first < b.first; });
  look.madeAt = ModelBatchChanges();
  return look;
}

WaterSight LookForWater(const FieldRenderState& state) {
  const WaterLook& look = KeptWaterLook();
  const float top = state.waterTop.y;
  WaterSight sight;
  for (CModel* model : look.water)
    if (model->IsVisible()) {
      sight.water = true;
      break;
    }
  for (const auto& [lowest, model] : look.reaching) {
    if (!(lowest < top)) break;
    if (model->IsVisible()) {
      sight.below = true;
      break;
    }
  }
  for (const auto& [model, kind] : look.loose) {
    if (sight.water && sight.below) break;
    // Once something below the water is seen, how low the others reach
    // tells nothing.
    const bool reaches =
        !sight.below && (kind.other || model->m_DrawHook) && LowestPoint(*model, *model->Info()) < top;
    if ((kind.water && !sight.water) || reaches) {
      if (!model->IsVisible()) continue;
      sight.water = sight.water || kind.water;
      sight.below = sight.below || reaches;
    }
  }
  return sight;
}

}  // namespace

int AdvanceFieldMap(CFieldMap* map, double step) {
  map = FirstMap(map);
  FieldClock += step;
  ++g_SkinningBatchDepth;
  // The list may not change while it is walked: a copy of it.
  const std::vector<CModel*> models = ModelList();
  // A floor's thousands of pieces share a few objects. Where advancing an
  // object only places it, the last model to advance it is where it stands
  // afterwards; the models before it advance their clocks alone. A byte
  // each, not a bit: every piece's is written and read once a frame.
  std::vector<std::uint8_t> placedLater(models.size(), 0);
  {
    std::unordered_map<const D3DObject*, bool> seen;  // whether advancing the object only places it
    const D3DObject* last = nullptr;  // pieces of one object mostly come in a row
    bool lastAlone = false;
    for (std::size_t i = models.size(); i-- > 0;) {
      const CModel* model = models[i];
      const D3DObject* object = model->Object();
      if (!(model->m_Flags & CModel::kAnimated) || !object) continue;
      if (object != last) {
        const auto [it, fresh] = seen.try_emplace(object, false);
        if (fresh) it->second = model->ObjectMovesAlone();
        last = object;
        lastAlone = it->second;
        if (fresh) continue;
      }
      placedLater[i] = lastAlone;
    }
  }
  for (std::size_t i = 0; i < models.size(); ++i) {
    CModel* model = models[i];
    if (!(model->m_Flags & CModel::kAnimated)) continue;
    if (placedLater[i])
      model->AdvanceClock(step);
    else
      model->Advance(step, map);
  }
  if (--g_SkinningBatchDepth == 0 && g_SkinningPending) D3DObject::WaitSkinning();
  if (TakeMaxLayersStale()) RebuildMaxLayers();
  return 0;
}

int DrawFieldMap(D3DTexture* target, const SFieldSetting* setting, const RECT* rectangle, CFieldMap* map) {
  IDirect3DDevice9* d = g_D3DApplication ? g_D3DApplication->device : nullptr;
  if (!d) return 0;
  map = FirstMap(map);
  if (setting) PrepareFieldTargets(setting, map);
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
  DWORD fog = 0, fogColor = 0, lighting = 0, ambient = 0;
  d->GetRenderState(D3DRS_FOGENABLE, &fog);
  d->GetRenderState(D3DRS_FOGCOLOR, &fogColor);
  d->GetRenderState(D3DRS_LIGHTING, &lighting);
  d->GetRenderState(D3DRS_AMBIENT, &ambient);
  const D3DCOLOR lightColour = LightColour(d, lighting != 0);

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

  // The reflection: the scene seen from below the water, mirrored, clipped
  // at the water plane. A water plane of zeros has no reflection.
  const D3DXPLANE& plane = state.waterPlane;
  const bool waterPlane = plane.a != 0.0f || plane.b != 0.0f || plane.c != 0.0f;
  const WaterSight sight = state.reflect || state.under ? LookForWater(state) : WaterSight{};
  MirroredCamera mirrored;
  if (state.reflect && waterPlane && sight.water && g_D3DApplication &&
      MirrorCameraInWater(g_D3DApplication->eye, g_D3DApplication->lookAt, state.waterBase, state.waterNormal,
                          mirrored)) {
    D3DApplication& app = *g_D3DApplication;
    RenderInto(d, state.reflect.get(), nullptr);
    FullViewport(d, *state.reflect);
    const DWORD depth = g_PresentParameters.EnableAutoDepthStencil ? D3DCLEAR_ZBUFFER : 0;
    const D3DCOLOR bg = setting && setting->bgColor ? setting->bgColor : (fog ? fogColor : 0xFF000000u);
    d->Clear(0, nullptr, D3DCLEAR_TARGET | depth, bg, 1.0f, 0);
    const D3DXMATRIX view = app.view, projection = app.projection;
    D3DXMATRIX mirroredView, flipped = projection;
    D3DXMatrixLookAtLH(&mirroredView, &mirrored.eye, &mirrored.lookAt, &mirrored.up);
    flipped._22 = -flipped._22;
    app.view = mirroredView;
    app.projection = flipped;
    d->SetTransform(D3DTS_VIEW, &mirroredView);
    d->SetTransform(D3DTS_PROJECTION, &flipped);
    if (state.sky && setting) {
      DrawSkyPlane(state.sky.get(), *setting, mirrored.axis, mirrored.angle, state.waterBase,
                   map && map->Model() ? map->Model()->m_Time : 0.0, MeanColour(ambient, lightColour), fog, fogColor);
      d->SetRenderState(D3DRS_LIGHTING, lighting);
      d->SetRenderState(D3DRS_AMBIENT, ambient);
      d->SetRenderState(D3DRS_FOGENABLE, fog);
    }
    d->SetClipPlane(0, &plane.a);
    d->SetRenderState(D3DRS_CLIPPLANEENABLE, 1);
    state.passFlags = kFieldPassReflect;
    DrawFieldScene(map);
    app.view = view;
    app.projection = projection;
    d->SetTransform(D3DTS_VIEW, &view);
    d->SetTransform(D3DTS_PROJECTION, &projection);
    d->SetRenderState(D3DRS_CLIPPLANEENABLE, 0);
  }
  // Under the water: the scene from the same camera into "UNDER".
  if (state.under) {
    RenderInto(d, state.under.get(), nullptr);
    FullViewport(d, *state.under);
    const bool stencil = DepthBufferHasStencil();
    const DWORD depth = g_PresentParameters.EnableAutoDepthStencil ? D3DCLEAR_ZBUFFER : 0;
    d->Clear(0, nullptr, D3DCLEAR_TARGET | depth | (stencil ? D3DCLEAR_STENCIL : 0), 0xFFFFFFFF, 1.0f, 0);
    if (sight.water && sight.below) {
      state.passFlags = kFieldPassUnder;
      DrawFieldScene(map);
    }
  }

  // The main pass.
  if (!frameTarget && kept) d->SetRenderTarget(0, kept.get());
  com_ptr<IDirect3DSurface9> surface;
  if (frameTarget && frameTarget->Texture2D() && SUCCEEDED(frameTarget->Texture2D()->GetSurfaceLevel(0, surface.put())))
    d->SetRenderTarget(0, surface.get());
  const D3DVIEWPORT9 viewport{static_cast<DWORD>(std::max<LONG>(rect.left, 0)),
                              static_cast<DWORD>(std::max<LONG>(rect.top, 0)),
                              static_cast<DWORD>(std::max<LONG>(rect.right - rect.left, 0)),
                              static_cast<DWORD>(std::max<LONG>(rect.bottom - rect.top, 0)), 0.0f, 1.0f};
  d->SetViewport(&viewport);
  {
    const bool stencil = DepthBufferHasStencil();
    const DWORD depth = (g_PresentParameters.EnableAutoDepthStencil ? D3DCLEAR_ZBUFFER : 0) |
                        (stencil ? D3DCLEAR_STENCIL : 0);
    D3DTexture* picture = state.background.get();
    const D3DCOLOR clear = setting ? FieldClearColor(*setting, fog != 0, fogColor) : 0xFF000000u;
    if (!picture) {
      if (setting) d->Clear(0, nullptr, D3DCLEAR_TARGET | depth, clear, 1.0f, 0);
    } else {
      // A picture behind everything but the landscape covers the whole rectangle.
      const bool landscape = setting && setting->bgForm == 3;
      const DWORD what = (landscape ? D3DCLEAR_TARGET : 0) | depth;
      if (what) d->Clear(0, nullptr, what, clear, 1.0f, 0);
      if (setting) DrawFieldBackground(picture, *setting, rect, BackgroundTint(*setting), lighting, fog);
    }
  }
  state.passFlags = 0;
  DrawFieldScene(map);
  if (frameTarget && frameTarget == state.scene.get()) ComposeGlare(d, setting, rect, target, kept.get(), viewport);

  if (state.stageCallback) state.stageCallback(15, 0, nullptr);
  if (kept) d->SetRenderTarget(0, kept.get());
  return 0;
}
