/*
 * Draws single subsets of a field model's meshes on the Direct3D 9 device, turning each subset's
 * material extension into render states, texture stages and effect parameters. DrawFieldSubset
 * does the main work: it reads the pass flags from the field render state, sets states, picks the
 * shadow, normal map or fixed-function path, and then puts back what it changed.
 * DrawTranslucentSubset wraps it for subsets that are partly faded, and UpdateTranslucentSubset
 * moves that fade and writes it into the vertex colours. The normal map effect has a fixed order:
 * select a technique, which opens the pass, then set the parameters, draw, and end the effect.
 */
#include "field/subset_draw.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <optional>

#include "base/float_cast.h"
#include "base/log_print.h"
#include "base/registry_store.h"
#include "field/field_lights.h"
#include "field/field_targets.h"
#include "field/material_extension.h"
#include "field/model.h"
#include "field/render_state.h"
#include "field/scene_pass.h"
#include "field/shadow_map.h"
#include "host/gpu/x/d3dx_mesh.h"
#include "platform/d3d/d3d_application.h"
#include "platform/d3d/d3d_effect.h"
#include "platform/d3d/d3d_mesh.h"
#include "platform/d3d/d3d_texture.h"

namespace {

// Null until the application exists. A non-null result also proves g_D3DApplication is set, which
// later code relies on when it dereferences it.
IDirect3DDevice9* SubsetDevice() { return g_D3DApplication ? g_D3DApplication->device : nullptr; }

// A render state read on the way in and written back on the way out, only
// when it was read.
class SavedRenderState {
 public:
  // Construct it before changing the state, because the value read here is the one the destructor
  // writes back.
  SavedRenderState(IDirect3DDevice9* device, D3DRENDERSTATETYPE state) : device_(device), state_(state) {
    saved_ = SUCCEEDED(device_->GetRenderState(state_, &value_));
  }
  ~SavedRenderState() {
    if (saved_) device_->SetRenderState(state_, value_);
  }
  // A copy would write the old value back a second time, possibly over a later change.
  SavedRenderState(const SavedRenderState&) = delete;
  SavedRenderState& operator=(const SavedRenderState&) = delete;
  DWORD value() const { return value_; }

 private:
  // Borrowed without a reference, so the device has to outlive the object.
  IDirect3DDevice9* device_;
  D3DRENDERSTATETYPE state_;
  DWORD value_ = 0;
  bool saved_ = false;
};

// The subset's index is also the mesh's attribute id. A container without a mesh gives E_FAIL and
// draws nothing.
HRESULT DrawMeshSubset(D3DXMESHCONTAINER* c, SSubsetInfo* subset) {
  return c->MeshData.pMesh ? c->MeshData.pMesh->DrawSubset(subset->index) : E_FAIL;
}

// A null texture unbinds the stage. A failure is logged and not returned, so the draw that follows
// still happens.
void SetStageTexture(IDirect3DDevice9* device, DWORD stage, D3DTexture* texture) {
  const HRESULT hr = device->SetTexture(stage, texture ? texture->texture.get() : nullptr);
  if (FAILED(hr)) log_fail(hr, "D3D_SetTexture");
}

// The cast needs the container to have been created as a D3DMesh. An index past the list gives
// null, the same as an empty slot.
D3DTexture* MaterialTexture(D3DXMESHCONTAINER* c, std::uint32_t i) {
  auto* mesh = static_cast<D3DMesh*>(c);
  return i < mesh->textures.size() ? mesh->textures[i].get() : nullptr;
}

// The second slot holds either the "@multi" layer or the normal map. The list may be shorter than
// the number of subsets, since EnsureNormalMap grows it on demand.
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
    // The interval is the time of the whole cycle, not of one frame. With 4 frames, an interval of
    // 2 and a time of 2.5, this gives 4 × 2.5 / 2 = 5, and 5 mod 4 shows frame 1.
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
  // Dereferenced without a check: the caller has already got a device from the application.
  const D3DApplication& app = *g_D3DApplication;
  const D3DXVECTOR3 d = app.lookAt - app.eye;
  const bool yaw = (flags & kExtendTrace2) != 0;
  const bool pitch = (flags & kExtendTrace1) != 0;
  if (!yaw && !pitch) return false;
  D3DXQuaternionIdentity(&q);
  if (yaw) {
    const D3DXVECTOR3 y(0, 1, 0);
    // Turns the model's +z towards the horizontal view direction: a view along +x gives atan2(1,
    // 0), a quarter turn.
    D3DXQuaternionRotationAxis(&q, &y, std::atan2(d.x, d.z));
  }
  if (pitch) {
    D3DXVECTOR3 axis;
    // The axis is the camera's sideways direction, at right angles to both up and the view.
    D3DXVec3Cross(&axis, &app.up, &d);
    const float length = D3DXVec3Length(&d);
    // Looking straight along the up vector, or an eye that sits on its target, leaves no axis to
    // pitch about. The yaw found so far is then kept, if there is one.
    if (D3DXVec3Length(&axis) == 0.0f || length == 0.0f) return yaw;
    // Tips the model's +y towards the eye. A level view gives 0 - 90 = -90 degrees, and a view 30
    // degrees downwards gives 30 - 90 = -60. The clamp stops rounding from pushing asin outside
    // its domain, which would give NaN.
    const float theta = std::asin(std::clamp(-d.y / length, -1.0f, 1.0f)) - D3DX_PI / 2;
    D3DXQUATERNION turn;
    D3DXQuaternionRotationAxis(&turn, &axis, theta);
    // D3DX applies the left quaternion first, so the yaw comes before the pitch about the camera's
    // sideways axis.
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
  // The wrap modes stay on sampler 1 after the draw; the stage operations and the texture are what
  // gets reset below.
  device->SetSamplerState(1, D3DSAMP_ADDRESSU, D3DTADDRESS_WRAP);
  device->SetSamplerState(1, D3DSAMP_ADDRESSV, D3DTADDRESS_WRAP);
  device->SetTextureStageState(1, D3DTSS_COLOROP, D3DTOP_MODULATE);
  device->SetTextureStageState(1, D3DTSS_ALPHAOP, alphaOp);
  SetStageTexture(device, 0, decal);
  SetStageTexture(device, 1, second);
  DrawSubsetWithStates(c, subset, reflecting, mirrored);
  // Disabling the colour operation ends the stage cascade here, so later single-texture draws are
  // not multiplied by this layer.
  device->SetTextureStageState(1, D3DTSS_COLOROP, D3DTOP_DISABLE);
  device->SetTextureStageState(1, D3DTSS_ALPHAOP, D3DTOP_DISABLE);
  device->SetTexture(1, nullptr);
}

// Null when the holder, its effect or the D3DX effect inside is absent. Callers take that as the
// sign to draw with the fixed-function stages alone.
ID3DXEffect* NormalMapFx() {
  const auto& holder = GetFieldRenderState().normalMap;
  return holder && holder->effect && holder->effect->effect ? holder->effect->effect.get() : nullptr;
}

// Lets a missing texture be handed straight to the effect as null.
IDirect3DBaseTexture9* BaseTexture(D3DTexture* t) { return t ? t->texture.get() : nullptr; }

// Unpacks ARGB bytes to red, green, blue in 0 to 1 and drops the alpha: 0x00FF8000 becomes about
// (1, 0.5, 0, 0).
D3DXVECTOR4 ColourVector(D3DCOLOR c) {
  return {((c >> 16) & 0xFF) / 255.0f, ((c >> 8) & 0xFF) / 255.0f, (c & 0xFF) / 255.0f, 0.0f};
}

// Gives the identity when the stage's transform is off or can't be read, so the effect can apply
// the matrix without a switch.
D3DXMATRIX StageTextureMatrix(IDirect3DDevice9* device, DWORD stage) {
  D3DXMATRIX m;
  DWORD flags = D3DTTFF_DISABLE;
  device->GetTextureStageState(stage, D3DTSS_TEXTURETRANSFORMFLAGS, &flags);
  if (flags == D3DTTFF_DISABLE ||
      FAILED(device->GetTransform(static_cast<D3DTRANSFORMSTATETYPE>(D3DTS_TEXTURE0 + stage), &m)))
    D3DXMatrixIdentity(&m);
  return m;
}

bool BumpSetting() { return RegReadMainDword("BumpEnable", 1) != 0; }

// The subset's normal map in the material's second slot, loaded beside the
// decal the first time; false (and the subset's normal mapping off for
// good) when there is none to load.
bool EnsureNormalMap(D3DXMESHCONTAINER* c, SSubsetInfo& subset) {
  auto* mesh = static_cast<D3DMesh*>(c);
  // A filled slot ends the search at once, so the settings and the disk are touched only on the
  // first draw.
  if (subset.index < mesh->secondTextures.size() && mesh->secondTextures[subset.index]) return true;
  D3DTexture* decal = MaterialTexture(c, subset.index);
  const SFieldMaterialExtend* e = subset.extend.get();
  // Without a decal the normal map has no folder to be found in.
  if (!decal || decal->path.empty() || !e || e->normalMapTexture.empty()) {
    // Clearing the flag keeps a missing map from being looked up again on every draw.
    subset.flags &= ~kExtendNormalMap;
    return false;
  }
  const std::string path = MakeSiblingPath(decal->path.c_str(), e->normalMapTexture.c_str());
  // The clamp keeps the shift below defined for a 32-bit value. A setting of 2 gives a divisor of
  // 4, and 0 leaves the size alone.
  const std::int32_t reduce = std::clamp(static_cast<std::int32_t>(RegReadMainDword("FieldReduce", 0)), 0, 30);
  // The divisor is global, so it is set just around this load and goes back to 1 before the result
  // is checked; otherwise later textures would be loaded with it too.
  g_TextureDivisor = 1u << reduce;
  com_ptr<D3DTexture> loaded;
  const HRESULT hr = D3DTexture::Get(path.c_str(), loaded.put(), 1, 0, D3DFMT_UNKNOWN, D3DPOOL_MANAGED);
  g_TextureDivisor = 1;
  if (FAILED(hr) || !loaded) {
    subset.flags &= ~kExtendNormalMap;
    return false;
  }
  // Grows the list only as far as this subset; the new slots in between stay empty and read as no
  // second texture.
  if (mesh->secondTextures.size() <= subset.index) mesh->secondTextures.resize(subset.index + 1);
  mesh->secondTextures[subset.index] = std::move(loaded);
  return true;
}

}  // namespace

// The order matters: ChooseNormalMapTechnique returns these indices, and SetNormalMapParams treats
// 2 and above as the techniques that need more than the decal. An index outside 0 to 7 gives null.
const char* NormalMapTechniqueName(int index) {
  static const char* const kNames[] = {"DefaultMap", "DefaultMap2", "NormalMap", "ParallaxMap",
                                       "ReflectMap", "WaterMap",    "UnderMap",  "WaterUnderMap"};
  return index >= 0 && index < 8 ? kNames[index] : nullptr;
}

// Water wins over reflection, and reflection over relief. Water with an under image and a cube map
// gives 7, water without an under image gives 5 whatever it reflects, and a dry subset with relief
// gives 3. Indices 0 and 1 never come from here; the draw functions choose them directly.
int ChooseNormalMapTechnique(bool relief, bool water, bool reflect, bool cube, bool under) {
  if (water) return under ? (reflect || cube ? 7 : 6) : 5;
  if (reflect || cube) return 4;
  return relief ? 3 : 2;
}

// On success the effect is begun with pass 0 open, so EndNormalMapEffect has to follow the draw.
HRESULT SelectNormalMapTechnique(int index) {
  const char* name = NormalMapTechniqueName(index);
  auto& holder = GetFieldRenderState().normalMap;
  if (!name || !holder || !holder->effect || !holder->effect->effect) return E_FAIL;
  // Recorded for SetNormalMapParams, which reads it to decide which parameters to fill.
  holder->technique = index;
  ID3DXEffect* fx = holder->effect->effect.get();
  D3DXHANDLE technique = fx->GetTechniqueByName(name);
  if (!technique) return E_FAIL;
  HRESULT hr = fx->SetTechnique(technique);
  if (FAILED(hr)) return hr;
  hr = holder->effect->Begin();
  if (FAILED(hr)) return hr;
  return fx->BeginPass(0);
}

// The pass is closed before the effect, the reverse of the order in which SelectNormalMapTechnique
// opened them.
HRESULT EndNormalMapEffect() {
  auto& holder = GetFieldRenderState().normalMap;
  if (!holder || !holder->effect || !holder->effect->effect) return E_FAIL;
  holder->effect->effect->EndPass();
  return holder->effect->End();
}

// Moves a device light into the model's own space through the inverse world matrix, so that
// vertices can be lit without being transformed first. Fields that don't matter for the light's
// type are set to fixed values.
D3DLIGHT9 ObjectSpaceLight(const D3DLIGHT9& light, bool enabled, int index, DWORD maxActive, bool lighting,
                           const D3DXMATRIX& inverseWorld) {
  D3DLIGHT9 out{};
  out.Attenuation0 = 1.0f;
  // A light that is off or beyond the adapter's limit gets a type that is none of Direct3D's light
  // types. The unsigned cast sends a negative index the same way.
  if (!enabled || static_cast<DWORD>(index) >= maxActive) {
    out.Type = static_cast<D3DLIGHTTYPE>(2147483647);
    return out;
  }
  out = light;
  D3DXVECTOR3 direction(light.Direction.x, light.Direction.y, light.Direction.z), position(light.Position.x,
                                                                                             light.Position.y,
                                                                                             light.Position.z);
  D3DXVec3TransformNormal(&direction, &direction, &inverseWorld);
  // The inverse matrix carries the model's scale: at a scale of 2 a unit direction comes out half
  // as long, and this makes it unit length again.
  D3DXVec3Normalize(&direction, &direction);
  D3DXVec3TransformCoord(&position, &position, &inverseWorld);
  out.Direction = {direction.x, direction.y, direction.z};
  out.Position = {position.x, position.y, position.z};
  // With lighting off, a light contributes plain white and no highlight or ambient, whatever its
  // own colours are.
  if (!lighting) {
    out.Diffuse = {1, 1, 1, 1};
    out.Specular = {0, 0, 0, 0};
    out.Ambient = {0, 0, 0, 0};
  }
  auto clearShape = [&out] {
    out.Range = out.Falloff = out.Theta = out.Phi = 0.0f;
  };
  switch (light.Type) {
    // A point light has no direction or cone. Unlike the other types it keeps the attenuation it
    // was given.
    case D3DLIGHT_POINT:
      clearShape();
      out.Direction = {0, 0, 0};
      out.Range = 1.0f;
      break;
    // A spot light keeps its range and cone, but its attenuation becomes constant.
    case D3DLIGHT_SPOT:
      out.Attenuation0 = 1.0f, out.Attenuation1 = 0.0f, out.Attenuation2 = 0.0f;
      break;
    case D3DLIGHT_DIRECTIONAL:
      clearShape();
      out.Position = {0, 0, 0};
      out.Attenuation0 = 1.0f, out.Attenuation1 = 0.0f, out.Attenuation2 = 0.0f;
      // Direct3D ignores the cone angles of a directional light, so here they carry whether
      // lighting is on: (1, 0) when it is and (0, 1) when it isn't.
      out.Theta = lighting ? 1.0f : 0.0f;
      out.Phi = lighting ? 0.0f : 1.0f;
      break;
    default:
      clearShape();
      out.Position = {0, 0, 0};
      out.Direction = {0, 0, 0};
      out.Attenuation0 = 1.0f, out.Attenuation1 = 0.0f, out.Attenuation2 = 0.0f;
      break;
  }
  return out;
}

// Copies the device's transforms, lights, material and fog into the effect, so set those on the
// device first. Call it after SelectNormalMapTechnique, whose technique index decides which
// textures and water values are used.
void SetNormalMapParams(D3DTexture* decal, D3DTexture* second, D3DTexture* reflect, D3DTexture* cube,
                        D3DTexture* under, float water1, float water2, float normalMapValue) {
  IDirect3DDevice9* device = SubsetDevice();
  ID3DXEffect* fx = NormalMapFx();
  if (!device || !fx) return;
  D3DXMATRIX world, view, worldView, inverse;
  device->GetTransform(D3DTS_WORLD, &world);
  device->GetTransform(D3DTS_VIEW, &view);
  worldView = world * view;
  fx->SetMatrix("mWV", &worldView);
  D3DXVECTOR4 eye(0, 0, 0, 1);
  // The eye is the origin of view space, so the inverse of world × view brings it into the model's
  // space. If the matrix has no inverse, the eye stays at the model's origin.
  if (D3DXMatrixInverse(&inverse, nullptr, &worldView)) D3DXVec4Transform(&eye, &eye, &inverse);
  fx->SetVector("vEyePos", &eye);
  DWORD lighting = 0, fog = 0, ambient = 0;
  device->GetRenderState(D3DRS_LIGHTING, &lighting);
  device->GetRenderState(D3DRS_FOGENABLE, &fog);
  device->GetRenderState(D3DRS_AMBIENT, &ambient);
  const D3DXVECTOR4 zero(0, 0, 0, 0);
  const D3DXVECTOR4 ambientColour = lighting ? ColourVector(ambient) : zero;
  fx->SetVector("AmbientColor", &ambientColour);
  D3DXMATRIX inverseWorld;
  // A world matrix without an inverse leaves the lights in world space.
  if (!D3DXMatrixInverse(&inverseWorld, nullptr, &world)) D3DXMatrixIdentity(&inverseWorld);
  const DWORD maxActive = g_D3DApplication ? g_D3DApplication->caps.MaxActiveLights : 8;
  D3DLIGHT9 lights[8];
  for (int i = 0; i < 8; ++i) {
    BOOL enabled = FALSE;
    D3DLIGHT9 light{};
    // A light whose state can't be read counts as off.
    if (FAILED(device->GetLightEnable(static_cast<DWORD>(i), &enabled))) enabled = FALSE;
    if (enabled && FAILED(device->GetLight(static_cast<DWORD>(i), &light))) enabled = FALSE;
    lights[i] = ObjectSpaceLight(light, enabled != FALSE, i, maxActive, lighting != 0, inverseWorld);
  }
  // The array goes over as raw bytes, so the effect's light structure must match the layout of
  // D3DLIGHT9.
  fx->SetValue("LightObj", lights, sizeof lights);
  D3DMATERIAL9 material{};
  device->GetMaterial(&material);
  fx->SetValue("Material", &material, sizeof material);
  const D3DXVECTOR4 specular =
      lighting ? D3DXVECTOR4(material.Specular.r, material.Specular.g, material.Specular.b, 0.0f) : zero;
  fx->SetVector("LightSpecular", &specular);
  fx->SetFloat("Power", lighting ? material.Power : 0.0f);
  // The effect can get the linear fog factor as x + y × distance. Start 100 and end 300 give x =
  // 1.5 and y = -0.005, which is 1 at distance 100 and 0 at 300. With fog off the vector stays
  // zero.
  D3DXVECTOR4 fogVector = zero;
  if (fog) {
    DWORD start = 0, end = 0;
    device->GetRenderState(D3DRS_FOGSTART, &start);
    device->GetRenderState(D3DRS_FOGEND, &end);
    float s = 0, e = 0;
    // Direct3D keeps these floats as bits in a DWORD, so the bits are copied; a numeric conversion
    // would give a wrong distance.
    std::memcpy(&s, &start, sizeof s);
    std::memcpy(&e, &end, sizeof e);
    // Start = end would divide by zero: the factor is 0 (all fog) instead.
    fogVector = e != s ? D3DXVECTOR4(e / (e - s), -1.0f / (e - s), 0, 0) : D3DXVECTOR4(0, -1, 0, 0);
  }
  fx->SetVector("vFog", &fogVector);
  fx->SetTexture("DecaleTex", BaseTexture(decal));
  // Picks up the scroll matrices, which DrawFieldSubset has set on the device before this call.
  const D3DXMATRIX tex0 = StageTextureMatrix(device, 0), tex1 = StageTextureMatrix(device, 1);
  fx->SetMatrix("mTex0", &tex0);
  fx->SetMatrix("mTex1", &tex1);
  const int technique = GetFieldRenderState().normalMap->technique;
  // Techniques 0 and 1 use none of the values below.
  if (technique >= 2) {
    if (second) fx->SetTexture("NormalMap", BaseTexture(second));
    if (reflect || cube) fx->SetFloat("WaterWave", water1);
    if (reflect) {
      fx->SetTexture("ReflectMap", BaseTexture(reflect));
      D3DVIEWPORT9 v{};
      device->GetViewport(&v);
      // Width over height, so 1024 × 768 gives about 1.33; a viewport without height gives 1 in
      // place of a division by zero.
      fx->SetFloat("Aspect", v.Height ? static_cast<float>(v.Width) / static_cast<float>(v.Height) : 1.0f);
    }
    // Written even when there is no reflection, because effect parameters keep their value and the
    // previous subset's would otherwise stay on.
    fx->SetBool("ReflectEnable", reflect != nullptr);
    if (cube) fx->SetTexture("CubeMap", BaseTexture(cube));
    fx->SetBool("CubeEnable", cube != nullptr);
    if (under) {
      fx->SetTexture("UnderMap", BaseTexture(under));
      fx->SetFloat("UnderWave", water2);
    }
    fx->SetFloat("HeightScale", normalMapValue);
  }
  // The pass is already open, and D3DX sends changes made inside a pass to the device only on this
  // call.
  fx->CommitChanges();
}

// Draws the subset with the depth and cull settings of its extension. Settings left at
// kExtendUnset keep the device's state, and states saved here go back when the function returns.
void DrawSubsetWithStates(D3DXMESHCONTAINER* c, SSubsetInfo* subset, bool reflection, bool mirrored) {
  IDirect3DDevice9* device = SubsetDevice();
  if (!device || !subset) return;
  const SFieldMaterialExtend* e = subset->extend.get();
  const std::int32_t zTest = e ? e->zTest : kExtendUnset;
  const std::int32_t zWrite = e ? e->zWrite : kExtendUnset;
  const std::int32_t cull = e ? e->cull : kExtendUnset;
  // A reflection and a mirrored model each reverse the triangles' winding, so the two together
  // cancel out.
  const bool swapped = reflection != mirrored;
  // Front faces wind clockwise by Direct3D's convention, so culling CW first draws the back faces
  // and the second draw adds the front ones over them.
  const DWORD first = swapped ? D3DCULL_CCW : D3DCULL_CW;
  const DWORD second = swapped ? D3DCULL_CW : D3DCULL_CCW;
  // Left empty for settings that aren't used, so only the states changed below are saved and put
  // back.
  std::optional<SavedRenderState> zEnable, zWriteEnable, source, destination;
  if (zTest != kExtendUnset) {
    zEnable.emplace(device, D3DRS_ZENABLE);
    // The w-buffer is drawn as the z-buffer (logged once where it is read).
    device->SetRenderState(D3DRS_ZENABLE, zTest == 0 ? D3DZB_FALSE : D3DZB_TRUE);
  }
  if (zWrite != kExtendUnset) {
    zWriteEnable.emplace(device, D3DRS_ZWRITEENABLE);
    device->SetRenderState(D3DRS_ZWRITEENABLE, zWrite != 0);
    // A value of 2 writes depth but no colour: with blending on, ZERO and ONE keep what the target
    // already holds.
    if (zWrite == 2) {
      source.emplace(device, D3DRS_SRCBLEND);
      destination.emplace(device, D3DRS_DESTBLEND);
      device->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_ZERO);
      device->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_ONE);
    }
  }
  if (cull == kExtendUnset) {
    // Blended faces must be laid from back to front, so the far sides go first and the near sides
    // second.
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
      // The scope above has closed and put the blend factors back, so this draw does add colour.
      DrawMeshSubset(c, subset);
    } else {
      DrawMeshSubset(c, subset);
    }
  } else {
    SavedRenderState saved(device, D3DRS_CULLMODE);
    // Both values draw the two sides in turn and differ only in order: 12 draws back faces first,
    // 13 front faces first.
    if (cull == 12 || cull == 13) {
      device->SetRenderState(D3DRS_CULLMODE, cull == 12 ? first : second);
      DrawMeshSubset(c, subset);
      device->SetRenderState(D3DRS_CULLMODE, cull == 12 ? second : first);
      DrawMeshSubset(c, subset);
    } else {
      // Other values are used as the D3DCULL mode itself. A mirrored model swaps CW and CCW
      // because its winding is reversed; D3DCULL_NONE needs no swap.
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

// Draws one subset for the current pass and returns 1, also when the subset is skipped. The states
// it changes up front are undone at the end, so an early return must not be added between the two.
int DrawFieldSubset(CModel* model, D3DXFRAME*, D3DXMESHCONTAINER* c, SSubsetInfo* subset, void*) {
  IDirect3DDevice9* device = SubsetDevice();
  if (!device || !model || !c || !subset) return 1;
  const std::uint32_t pass = GetFieldRenderState().passFlags;
  const std::uint32_t flags = subset->flags;
  const bool reflecting = (pass & kFieldPassReflect) != 0;
  // Reflecting and wavy subsets are left out of the reflection and under passes.
  if ((reflecting || (pass & kFieldPassUnder)) && (flags & (kExtendReflect | kExtendWaterWaves))) return 1;
  // In the reflection pass the subsets marked as not reflected are skipped; in other passes those
  // that exist just for the reflection are.
  if (reflecting ? (flags & kExtendNoReflect) != 0 : (flags & kExtendReflectCaster) != 0) return 1;
  const SFieldMaterialExtend* e = subset->extend.get();
  // A default extension stands in for a missing one, so the code below can read its values without
  // null checks.
  const SFieldMaterialExtend none;
  const SFieldMaterialExtend& extend = e ? *e : none;

  DWORD fog = 0, lighting = 0;
  device->GetRenderState(D3DRS_FOGENABLE, &fog);
  device->GetRenderState(D3DRS_LIGHTING, &lighting);
  // True only if fog was on, so the end of the function doesn't switch on fog that was off before.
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
      // Rewrites the normals only when the light has turned since the last time, as it means
      // changing the mesh's vertices. Each normal points at the light: light falling along (0, -1,
      // 0) gives (0, 1, 0).
      if (v != subset->normalLight && c->MeshData.pMesh) {
        SetVertexNormals(c->MeshData.pMesh, subset->vertices, v);
        subset->normalLight = v;
      }
    }
  }
  // A subset without a material of its own is drawn with the one already on the device.
  if (subset->index < c->NumMaterials) device->SetMaterial(&c->pMaterials[subset->index].MatD3D);
  // Level k of the bias pulls the subset 2^-16 k towards the eye.
  if (extend.zBias != 0.0f)
    device->SetRenderState(D3DRS_DEPTHBIAS, FloatBits(-static_cast<float>(static_cast<std::uint32_t>(extend.zBias)) /
                                                     65536.0f));
  // Mode 0 scrolls nothing, 1 scrolls stage 0, and 2 or more scrolls both stages.
  const int scrollStages = std::clamp(extend.scrollMode, 0, 2);
  for (int s = 0; s < scrollStages; ++s) {
    double t = model->m_Time;
    // With a period the scroll swings back and forth instead of running on: for a period of 4,
    // times 0, 1 and 2 give 1, 0 and -1.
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
      // With row vectors the turn on the left applies first, so the model turns about its own
      // origin before being placed. The application's matrix and the device's are changed together
      // to stay equal.
      g_D3DApplication->world = turn * world0;
      device->SetTransform(D3DTS_WORLD, &g_D3DApplication->world);
    }
  }

  const bool mirrored = (model->m_Flags & CModel::kMirrored) != 0;
  FieldRenderState& state = GetFieldRenderState();
  if (pass & (kFieldPassShadowMap | kFieldPassShadowReceive)) {
    // If both shadow flags are set, the map pass wins.
    const bool receive = (pass & kFieldPassShadowMap) == 0;
    ShadowMapRecord* shadow = state.shadowMap.get();
    ID3DXEffect* fx = shadow && shadow->effect ? shadow->effect->effect.get() : nullptr;
    if (fx && (flags & (receive ? kExtendReceiver : kExtendCaster))) {
      D3DTexture* texture = MaterialTexture(c, subset->index);
      // Unit 0 holds it even when it is none, so no earlier picture shows.
      SetStageTexture(device, 0, texture);
      fx->SetTexture("SceneTex", BaseTexture(texture));
      // The map pass needs only "mWVP". The receive pass needs "mWV", and "mLVP" to find the pixel
      // in the shadow map.
      SetShadowMatrices(*shadow, !receive, receive);
      // The fade weakens the shadow: at strength 0.7 an opaque subset gets 1 - 0.7 = 0.3, and one
      // faded to 0.5 gets 0.65.
      if (receive) fx->SetFloat("LightAmbient", 1.0f - extend.spareScale2 * shadow->strength);
      fx->CommitChanges();
      DrawSubsetWithStates(c, subset, reflecting, mirrored);
    }
  } else {
    const bool mainPass = !(pass & (kFieldPassReflect | kFieldPassUnder));
    const bool holder = NormalMapFx() != nullptr;
    // The setting is read from the store: only for a subset that could use it.
    const bool normalMapping = (flags & kExtendNormalMap) && holder && BumpSetting();
    auto* mesh = static_cast<D3DMesh*>(c);
    if (normalMapping) {
      EnsureNormalMap(c, *subset);
    } else if (!(flags & kExtendMulti) && subset->index < mesh->secondTextures.size()) {
      // The slot is shared, so with normal mapping off a map loaded earlier is dropped; otherwise
      // it would still be found as the second texture. A "@multi" layer stays.
      mesh->secondTextures[subset->index] = nullptr;
    }
    D3DTexture* second = SecondTexture(c, subset->index);
    // Reads the subset's flags again, not the local copy, because EnsureNormalMap may have just
    // cleared the normal map flag.
    if (mainPass && normalMapping && (subset->flags & kExtendNormalMap) && second) {
      const bool reflect = (flags & kExtendReflect) && state.reflect;
      const bool cube = (flags & kExtendCubeMap) && extend.cubeTexture;
      const bool under = extend.waterValue2 != 0.0f && state.under;
      SelectNormalMapTechnique(ChooseNormalMapTechnique(extend.normalMapValue != 0.0f, (flags & kExtendWater) != 0,
                                                        reflect, cube, under));
      SetNormalMapParams(decal, second, state.reflect.get(), extend.cubeTexture.get(),
                         under ? state.under.get() : nullptr, extend.waterValue1, extend.waterValue2,
                         extend.normalMapValue);
      DrawSubsetWithStates(c, subset, reflecting, mirrored);
    } else {
      // "@multi" layers keep the fixed-function stages: the default
      // techniques read the decal alone.
      const bool multi = (flags & kExtendMulti) && second;
      if (mainPass && holder && decal && !multi) {
        // Technique 1 goes with two scrolling layers, 0 with a single one.
        SelectNormalMapTechnique(extend.scrollMode >= 2 ? 1 : 0);
        // The last three numbers have no effect here, since techniques 0 and 1 don't read them.
        SetNormalMapParams(decal, second, nullptr, nullptr, nullptr, 0.06f, 0.02f, 0.03f);
      }
      if (multi) {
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
  }

  for (int s = 0; s < scrollStages; ++s)
    device->SetTextureStageState(static_cast<DWORD>(s), D3DTSS_TEXTURETRANSFORMFLAGS, D3DTTFF_DISABLE);
  if (extend.zBias != 0.0f) device->SetRenderState(D3DRS_DEPTHBIAS, 0);
  // Puts back the unturned matrix in both places, or the next subset would inherit this one's
  // turn.
  if (traced) {
    g_D3DApplication->world = world0;
    device->SetTransform(D3DTS_WORLD, &world0);
  }
  if (fogOff) device->SetRenderState(D3DRS_FOGENABLE, TRUE);
  if (lightOff) device->SetRenderState(D3DRS_LIGHTING, TRUE);
  // Closes the effect only if it is the current one, so a shadow pass's own effect stays open for
  // the subsets that follow.
  if (state.normalMap && state.normalMap->effect && g_CurrentEffect == state.normalMap->effect.get())
    EndNormalMapEffect();
  return 1;
}

// Draws the bare geometry with the states, texture and material already on the device.
int DrawClipSubset(CModel*, D3DXFRAME*, D3DXMESHCONTAINER* c, SSubsetInfo* subset, void*) {
  if (c && subset) DrawMeshSubset(c, subset);
  return 1;
}

// Draws a faded subset in two steps so that it sorts properly against itself. Shadow passes,
// subsets without an extension and fully opaque ones go straight to DrawFieldSubset.
int DrawTranslucentSubset(CModel* model, D3DXFRAME* frame, D3DXMESHCONTAINER* c, SSubsetInfo* subset, void* user) {
  IDirect3DDevice9* device = SubsetDevice();
  if (!device || !subset || !subset->extend) return DrawFieldSubset(model, frame, c, subset, user);
  const SFieldMaterialExtend& e = *subset->extend;
  const std::uint32_t pass = GetFieldRenderState().passFlags;
  if ((pass & (kFieldPassShadowMap | kFieldPassShadowReceive)) || e.spareScale2 >= 1.0f)
    return DrawFieldSubset(model, frame, c, subset, user);
  SavedRenderState cull(device, D3DRS_CULLMODE);
  int result;
  if (e.setupBlend != kBlendCopy) {
    device->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
    device->SetRenderState(D3DRS_ZWRITEENABLE, TRUE);
    device->SetRenderState(D3DRS_ALPHATESTENABLE, TRUE);
    // The first draw keeps the pixels that pass the alpha test and writes their depth. The second,
    // with the test reversed, blends in the fainter ones without depth, so they hide nothing
    // behind them. The test function must be GREATEREQUAL on entry, as that is what is put back.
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
    // With the alpha test on, transparent pixels would leave holes in the depth laid here.
    device->SetRenderState(D3DRS_ALPHATESTENABLE, FALSE);
    if (subset->index < c->NumMaterials) device->SetMaterial(&c->pMaterials[subset->index].MatD3D);
    D3DTexture* texture = MaterialTexture(c, subset->index);
    SetStageTexture(device, 0, texture);
    // Uses the effect for the depth too, because shader and fixed-function transforms need not
    // give exactly the same depth, and the colour draw has to match it.
    if (!(pass & (kFieldPassReflect | kFieldPassUnder)) && NormalMapFx()) {
      SelectNormalMapTechnique(0);
      SetNormalMapParams(texture, SecondTexture(c, subset->index), nullptr, nullptr, nullptr, 0.06f, 0.02f, 0.03f);
      DrawMeshSubset(c, subset);
      // Closed here because DrawFieldSubset begins the effect again for the colour draw.
      EndNormalMapEffect();
    } else {
      DrawMeshSubset(c, subset);
    }
    device->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
    device->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
    device->SetRenderState(D3DRS_ZWRITEENABLE, FALSE);
    result = DrawFieldSubset(model, frame, c, subset, user);
  }
  return result;
}

// Fades a subset while it stands between the camera and its target, and brings it back afterwards.
// The new fade decides the blend mode and goes into the alpha of the vertex colours.
void UpdateTranslucentSubset(CModel*, D3DXFRAME*, D3DXMESHCONTAINER* c, SSubsetInfo* subset, void*, double step) {
  if (!c || !subset || !subset->extend || !g_D3DApplication) return;
  SFieldMaterialExtend& e = *subset->extend;
  D3DXMATRIX inverse;
  // The test runs in the model's space, so the box and the mesh can be used as they are. A world
  // matrix without an inverse leaves the fade unchanged.
  if (!D3DXMatrixInverse(&inverse, nullptr, &g_D3DApplication->world)) return;
  const FieldRenderState& state = GetFieldRenderState();
  // An x of kFieldFloatMax marks the target as unset, and the camera's look-at point is used.
  D3DXVECTOR3 target = state.transTarget.x != kFieldFloatMax ? state.transTarget : g_D3DApplication->lookAt;
  D3DXVECTOR3 eye = g_D3DApplication->eye;
  D3DXVec3TransformCoord(&target, &target, &inverse);
  D3DXVec3TransformCoord(&eye, &eye, &inverse);
  const D3DXVECTOR3 direction = eye - target;
  BOOL hit = FALSE;
  // The cheap box test comes first and spares most subsets the test against each triangle.
  if (D3DXBoxBoundProbe(&e.transBoxMin, &e.transBoxMax, &target, &direction) && c->MeshData.pMesh) {
    DWORD face = 0;
    float u = 0, v = 0, distance = 0;
    if (FAILED(D3DXIntersectSubset(c->MeshData.pMesh, subset->index, &target, &direction, &hit, &face, &u, &v,
                                   &distance, nullptr, nullptr)))
      hit = FALSE;
  }
  const float before = e.spareScale2;
  const float change = static_cast<float>(2.0 * step);
  // With a step of 0.05 the fade moves by 0.1: from 0.5 it falls to 0.4 when hit and rises to 0.6
  // otherwise. It stops at transValue2 below and at 1 above.
  const float now = hit ? std::max(e.transValue2, before - change) : std::min(1.0f, before + change);
  e.spareScale2 = now;
  // The subset gets its own blend mode back only once it is fully opaque again.
  const std::int32_t blend = now >= 1.0f ? e.setupBlend : kBlendAlpha;
  if (blend != subset->blend) MarkMaxLayersStale();
  subset->blend = blend;
  // The colours already hold this fade, so the vertex buffer needn't be locked.
  if (now == before) return;
  auto* mesh = static_cast<D3DMesh*>(c);
  // A skinned mesh takes the colours in its source mesh when it has one, others in the mesh that
  // is drawn.
  ID3DXMesh* target_mesh = c->pSkinInfo && mesh->sourceMesh ? mesh->sourceMesh.get() : c->MeshData.pMesh;
  const INT offset = D3DMesh::FindDeclElement(target_mesh, D3DDECLUSAGE_COLOR, 0);
  if (!target_mesh || offset < 0) return;
  void* data = nullptr;
  if (FAILED(target_mesh->LockVertexBuffer(0, &data)) || !data) return;
  // A fade of 0.4 with a spareScale1 of 1 gives 0.4 × 255 = 102; larger products stop at 255 so
  // they can't spill out of the alpha byte.
  const std::uint32_t alpha =
      std::min<std::uint32_t>(255u, ostrel::saturate_to_uint32(static_cast<double>(now) * e.spareScale1 * 255.0));
  const DWORD stride = target_mesh->GetNumBytesPerVertex();
  const DWORD count = target_mesh->GetNumVertices();
  for (std::uint32_t v : subset->vertices) {
    // An index past the buffer would write outside the locked memory.
    if (v >= count) continue;
    auto* bytes = static_cast<std::uint8_t*>(data) + static_cast<std::size_t>(v) * stride + offset;
    std::uint32_t colour;
    std::memcpy(&colour, bytes, sizeof colour);
    // Replaces only the top byte: 0xFF336699 with an alpha of 102 becomes 0x66336699.
    colour = (colour & 0x00FFFFFFu) | (alpha << 24);
    std::memcpy(bytes, &colour, sizeof colour);
  }
  target_mesh->UnlockVertexBuffer();
}
