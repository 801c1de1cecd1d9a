/*
 * Loads a 3D field with extra models, advances it, and draws it together with the scene's objects
 * and the effect layers. Load puts the field's map first in m_Models, where Update and DrawField
 * expect it, and AddModel appends to the same list; with an empty list both do nothing. DrawField
 * sets up viewport, camera, lights and fog, then lets the map drawing call back into
 * DrawObjectsPass, which fits figures and effects between the map's blend stages. Camera, light
 * and fog values are shared through g_FieldSetting, and the device's render states carry over from
 * one stage to the next.
 */
#include "field/objects/field_object.h"

#include <algorithm>
#include <memory>
#include <string>

#include "base/registry_store.h"
#include "effect/effect.h"
#include "effect/effect_camera.h"
#include "effect/effect_fade.h"
#include "field/field_camera.h"
#include "field/field_definition.h"
#include "field/field_lights.h"
#include "field/field_map.h"
#include "field/frame_draw.h"
#include "field/material_extension.h"
#include "field/model.h"
#include "field/render_state.h"
#include "field/scene_pass.h"
#include "platform/d3d/d3d_application.h"
#include "platform/d3d/d3d_object.h"
#include "platform/d3d/d3d_texture.h"
#include "platform/files/data_path.h"
#include "scenario/sprites/ISprite.h"

namespace pashen {

namespace {

constexpr int kFieldObjectMeshRow = 21;
constexpr DWORD kLastSampler = 7;
// The alpha reference of the figures' opaque pass.
constexpr DWORD kFigureAlphaReference = 0x60;

// Effect layers by the stage after which they draw.
constexpr int kLayerAfterAlpha0 = 1;
// Drawn at the start of the kBlendAlpha stage, before the figures, while the other layers follow
// the objects of their stage.
constexpr int kLayerOpaque = 0;
constexpr int kLayerAfterAlpha = 2;
constexpr int kLayerAfterAdd0 = 4;
constexpr int kLayerAfterAdd = 5;
constexpr int kLayerAfterSub = 6;
constexpr int kLayerLast = 8;
// A stage number, not a layer: it shares the switch in DrawObjectsPass with the kBlend values and
// must differ from them.
constexpr int kStageEnd = 15;

IDirect3DDevice9* Device() { return g_D3DApplication ? g_D3DApplication->device : nullptr; }

// The divisor a picture load takes from a reduction setting: 2 to its power.
UINT FieldDivisor() {
  // The cap keeps the shift below the width of the type. A missing setting counts as 0 and gives
  // the divisor 1.
  const DWORD level = std::min<DWORD>(RegReadMainDword("FieldReduce", 0), 30);
  return std::max<UINT>(1, 1u << level);
}

void DrawLayer(int layer) { DrawEffectLayer(layer, 0xFFFFFFFF); }

// A texture filter setting: 0 point, 1 linear, n >= 2 anisotropic up to
// 2^(n-1).
DWORD FilterOf(DWORD setting) {
  return setting == 0 ? D3DTEXF_POINT : setting == 1 ? D3DTEXF_LINEAR : D3DTEXF_ANISOTROPIC;
}

void ApplyTextureFilters() {
  const DWORD min = RegReadMainDword("TextureFilterMin", 1);
  const DWORD mag = RegReadMainDword("TextureFilterMag", 1);
  // One anisotropy serves both filters, taken from the larger setting: min 1 and mag 5 give 1 << 4
  // = 16. The cap at 17 bounds the shift.
  const DWORD level = std::min<DWORD>(std::max(min, mag), 17);
  SetSamplerFilters(0, kLastSampler, FilterOf(min), FilterOf(mag), level >= 2 ? 1u << (level - 1) : 1u);
}

// What every later drawing of the frame expects: plain alpha blending, no
// depth, fog or lighting.
void SetOverlayStates(IDirect3DDevice9* d) {
  d->SetRenderState(D3DRS_ALPHATESTENABLE, FALSE);
  d->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
  d->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
  d->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
  d->SetRenderState(D3DRS_FOGENABLE, FALSE);
  d->SetRenderState(D3DRS_LIGHTING, FALSE);
  d->SetRenderState(D3DRS_SPECULARENABLE, FALSE);
  d->SetRenderState(D3DRS_ZENABLE, D3DZB_FALSE);
  d->SetRenderState(D3DRS_ZWRITEENABLE, FALSE);
}

D3DVIEWPORT9 WholeBackBuffer() {
  // This size is used only while there is no application or its back-buffer width is still 0.
  D3DVIEWPORT9 vp{0, 0, 1280, 720, 0.0f, 1.0f};
  if (g_D3DApplication && g_D3DApplication->presentParameters.BackBufferWidth) {
    vp.Width = g_D3DApplication->presentParameters.BackBufferWidth;
    vp.Height = g_D3DApplication->presentParameters.BackBufferHeight;
  }
  return vp;
}

// Every scene object in list order, as the pass draws them.
template <class F>
void ForEachObject(const F& f) {
  // A copy: an object's drawing must not see the list change under it.
  const std::vector<std::shared_ptr<CObject>> objects = SceneObjects();
  for (const auto& object : objects)
    if (object) f(*object);
}

}  // namespace

CFieldObj::CFieldObj() : CObject(kFieldObjectKind) {}
CFieldObj::~CFieldObj() { Release(); }

// Drops this object's references only; a map that a caller of AddModel still holds lives on.
void CFieldObj::Release() { m_Models.clear(); }

// The old field and its added models go first, so a failed load leaves the object empty rather
// than with its former field.
bool CFieldObj::Load(const char* path) {
  Release();
  if (!path) return false;
  auto map = com_ptr<CFieldMap>::attach(new CFieldMap());
  const char* full = DataPathA(g_PathTableA, kFieldObjectMeshRow, path);
  if (!full) return false;
  const std::string fieldPath(full);
  // The divisor is a global read during loading. It is put back to 1 right after the load, before
  // the result is tested, so that a failure does not leave it set for other textures.
  g_TextureDivisor = FieldDivisor();
  std::unique_ptr<CXFileExtend> extend = LoadModelExtension(fieldPath.c_str());
  CModel* model = map->Load(fieldPath.c_str(), extend.get(), &g_FieldSetting, nullptr, false);
  g_TextureDivisor = 1;
  if (!model) return false;
  // Only a model with an animation controller is started, on animation 0 from time 0.
  if (model->Object() && model->Object()->controller) model->Object()->SetAnimation(0, 0.0);
  m_Models.push_back(std::move(map));
  return true;
}

// To be called after Load: Load empties the list, and the first entry is taken for the field
// itself. The map is returned as well as stored, or null when nothing was added.
com_ptr<CFieldMap> CFieldObj::AddModel(const char* path, const D3DXMATRIX& m) {
  if (!path) return nullptr;
  auto map = com_ptr<CFieldMap>::attach(new CFieldMap());
  const char* full = DataPathA(g_PathTableA, kFieldObjectMeshRow, path);
  if (!full) return nullptr;
  const std::string modelPath(full);
  g_TextureDivisor = FieldDivisor();
  // An added model is drawn as it is: its extension file is not read.
  CModel* model = map->Load(modelPath.c_str(), nullptr, &g_FieldSetting, &m, false);
  g_TextureDivisor = 1;
  if (!model) return nullptr;
  m_Models.push_back(map);
  return map;
}

void CFieldObj::Update(double dt) {
  if (!IsActive() || m_Models.empty()) return;
  // The object's own speed scales the time of both map and effects: at 0.5 a step of 1/30 s
  // advances them by 1/60 s.
  const double s = m_Speed * dt;
  g_FieldSetting.cameraShake = m_CameraShake;
  AdvanceFieldMap(m_Models.front().get(), s);
  UpdateEffectCamera();
  ApplyEffectLights();
  UpdateEffectsFwd(s);
  // Comes last, after the camera and light calls above have had their chance to use the mark;
  // DrawField keeps the same order.
  ClearEffectCameraChanged();
}

void CFieldObj::DrawField(const RECT* rect, D3DTexture* target) {
  IDirect3DDevice9* d = Device();
  if (!IsVisible() || m_Models.empty() || !d) return;
  D3DApplication& app = *g_D3DApplication;
  ApplyTextureFilters();

  D3DVIEWPORT9 vp = WholeBackBuffer();
  if (rect) {
    // Only the corner is clamped; the size still comes from the unclamped edges. left = -20 and
    // right = 100 give X = 0 and Width = 120, and a reversed rectangle gives 0.
    vp.X = static_cast<DWORD>(std::max<LONG>(rect->left, 0));
    vp.Y = static_cast<DWORD>(std::max<LONG>(rect->top, 0));
    vp.Width = static_cast<DWORD>(std::max<LONG>(rect->right - rect->left, 0));
    vp.Height = static_cast<DWORD>(std::max<LONG>(rect->bottom - rect->top, 0));
  }
  app.SetViewport(&vp);

  SetFieldCamera(&g_FieldSetting);
  // With a height of 0 the previous aspect is kept, which avoids a division by zero.
  if (vp.Height > 0) g_FieldSetting.aspect = static_cast<float>(vp.Width) / static_cast<float>(vp.Height);
  app.SetPerspective(g_FieldSetting.fieldOfView, g_FieldSetting.aspect, g_FieldSetting.nearPlane,
                     g_FieldSetting.farPlane);
  ApplyFieldLights(&g_FieldSetting);
  ApplyFieldAmbient(&g_FieldSetting);
  d->SetRenderState(D3DRS_SPECULARENABLE, g_FieldSetting.specularEnabled ? TRUE : FALSE);
  ApplyFieldFog(&g_FieldSetting);
  app.UpdateScreenMatrices();

  // The figures' sprites are drawn by the passes below, each pass anew.
  for (ISprite* sprite : ISprite::List())
    if (sprite) sprite->drawn = false;

  if (rect && (rect->left != 0 || rect->top != 0)) d->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000, 1.0f, 0);

  // With no field map listed there is nothing to call the object pass, so the frame is just
  // cleared to black, depth included.
  if (FieldMapList().empty()) {
    app.SetRenderTarget(nullptr);
    d->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF000000, 1.0f, 0);
  } else {
    UpdateEffectCamera();
    ApplyEffectLights();
    FieldRenderState& state = GetFieldRenderState();
    // Captures this object by pointer, so it is valid only while the object lives; it is set just
    // before the map is drawn and removed straight after.
    state.stageCallback = [this](int stage, std::uint32_t passFlags, CFieldMap* map) {
      return DrawObjectsPass(stage, passFlags, map);
    };
    state.stageData = reinterpret_cast<std::uintptr_t>(this);
    DrawFieldMap(target, &g_FieldSetting, rect, m_Models.front().get());
    // The callback holds this object: no later frame of another owner may
    // call into it once it is gone.
    state.stageCallback = nullptr;
    state.stageData = 0;
    ClearEffectCameraChanged();
  }

  SetOverlayStates(d);
  // Undoes the viewport of rect, so that what is drawn next covers the whole back buffer again.
  const D3DVIEWPORT9 whole = WholeBackBuffer();
  app.SetViewport(&whole);
}

// Called back by the map drawing for a stage of a pass. It returns 1 on each path, and once the
// world matrix has been replaced each way out puts the application's back.
int CFieldObj::DrawObjectsPass(int stage, std::uint32_t passFlags, void* param) {
  // The objects neither cast into the shadow map nor receive from it.
  if (passFlags & (kFieldPassShadowMap | kFieldPassShadowReceive)) return 1;
  IDirect3DDevice9* d = Device();
  if (!d) return 1;
  D3DApplication& app = *g_D3DApplication;
  D3DXMATRIX identity;
  D3DXMatrixIdentity(&identity);
  d->SetTransform(D3DTS_WORLD, &identity);
  auto restoreWorld = [&] { d->SetTransform(D3DTS_WORLD, &app.world); };
  // A hook that returns 0 takes over the stage: neither objects nor effect layers are drawn for
  // it.
  if (DrawHook(stage, passFlags, param) == 0) {
    restoreWorld();
    return 1;
  }
  switch (stage) {
    case kBlendAlpha0:
      DrawLayer(kLayerAfterAlpha0);
      break;
    case kBlendAlpha: {
      static constexpr D3DRENDERSTATETYPE kKept[] = {D3DRS_ZENABLE,   D3DRS_ZWRITEENABLE, D3DRS_ALPHATESTENABLE,
                                                     D3DRS_ALPHAFUNC, D3DRS_ALPHAREF,     D3DRS_FOGENABLE};
      DWORD saved[std::size(kKept)] = {};
      // saved follows the order of kKept, and the restoring below uses fixed indices, so a change
      // to the list must be carried through to them.
      for (std::size_t i = 0; i < std::size(kKept); ++i) d->GetRenderState(kKept[i], &saved[i]);
      d->SetRenderState(D3DRS_FOGENABLE, FALSE);
      d->SetRenderState(D3DRS_ZENABLE, D3DZB_TRUE);
      d->SetRenderState(D3DRS_ZWRITEENABLE, TRUE);
      d->SetRenderState(D3DRS_ALPHATESTENABLE, FALSE);
      DrawLayer(kLayerOpaque);
      // The figures' solid texels first, writing depth; then their soft
      // edges over them without.
      d->SetRenderState(D3DRS_ALPHATESTENABLE, TRUE);
      d->SetRenderState(D3DRS_ALPHAFUNC, D3DCMP_GREATEREQUAL);
      // With "greater or equal", a texel of alpha 0x60 is drawn in this pass and one of 0x5F is
      // not.
      d->SetRenderState(D3DRS_ALPHAREF, kFigureAlphaReference);
      ForEachObject([](CObject& o) { o.Draw(0, 1); });
      d->SetRenderState(D3DRS_ZWRITEENABLE, FALSE);
      d->SetRenderState(D3DRS_ALPHAFUNC, D3DCMP_LESS);
      // Back as found, but for the alpha function, which stays at "less".
      d->SetRenderState(D3DRS_ZENABLE, saved[0]);
      d->SetRenderState(D3DRS_ZWRITEENABLE, saved[1]);
      d->SetRenderState(D3DRS_ALPHATESTENABLE, saved[2]);
      d->SetRenderState(D3DRS_ALPHAREF, saved[4]);
      ForEachObject([](CObject& o) { o.Draw(1, 1); });
      DrawLayer(kLayerAfterAlpha);
      // Fog comes back only here, so both figure passes and both effect layers of this stage are
      // drawn without it.
      d->SetRenderState(D3DRS_FOGENABLE, saved[5]);
      break;
    }
    case kBlendAdd0:
      DrawLayer(kLayerAfterAdd0);
      break;
    case kBlendAdd:
      ForEachObject([](CObject& o) { o.Draw(2, 1); });
      DrawLayer(kLayerAfterAdd);
      break;
    case kBlendSub:
      // An object's shadow follows its own pass 3 directly, before the next object is drawn.
      ForEachObject([](CObject& o) {
        o.Draw(3, 1);
        o.DrawShadow();
      });
      DrawLayer(kLayerAfterSub);
      break;
    case kStageEnd:
      // The last layer is drawn flat over the picture, without depth test or fog; these states are
      // left set on return.
      SetOverlayStates(d);
      DrawLayer(kLayerLast);
      break;
    default:
      break;
  }
  restoreWorld();
  return 1;
}

}  // namespace pashen
