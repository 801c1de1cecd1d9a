/*
 * Brings the shared render state in line with the settings, the device and a field definition,
 * once per call. Sizes are worked out first, then each pass keeps, makes or drops what it needs. A
 * failed make clears the pass's feature bit, while a pass switched off by its own setting mostly
 * just loses its resources. The normal map step comes last because a finished shadow map also
 * calls for its effect.
 */
#include "field/field_targets.h"

#include <algorithm>
#include <memory>

#include "base/registry_store.h"
#include "core/field3d.h"
#include "field/field_definition.h"
#include "field/model.h"
#include "field/render_state.h"
#include "field/shadow_map.h"
#include "field/subset_setup.h"
#include "platform/d3d/d3d_application.h"
#include "platform/d3d/d3d_effect.h"
#include "platform/d3d/d3d_mesh.h"
#include "platform/d3d/d3d_texture.h"
#include "platform/files/data_path.h"

namespace {

constexpr int kShaderPathRow = 13;
constexpr int kPicturePathRow = 22;

// Settings are 32-bit words: a negative level reads as off.
std::int32_t Setting(const char* name, DWORD fallback) {
  return static_cast<std::int32_t>(RegReadMainDword(name, fallback));
}


// A render target of the size: kept while its size holds, else made
// again; false (and no target) when it cannot be made.
bool SizedTarget(com_ptr<D3DTexture>& target, UINT width, UINT height, const char* name) {
  if (target && target->surfaceWidth == width && target->surfaceHeight == height) return true;
  // The old target is let go before the new one is made, so a failure leaves none rather than one
  // of the wrong size.
  target = nullptr;
  if (width == 0 || height == 0) return false;
  com_ptr<D3DTexture> made;
  if (FAILED(D3DTexture::CreateNew(made.put(), width, height, D3DUSAGE_RENDERTARGET, D3DFMT_UNKNOWN,
                                   D3DPOOL_DEFAULT)))
    return false;
  made->SetName(name);
  target = std::move(made);
  return true;
}

// The caller's texture is replaced only once the new one has loaded; on failure it stays as it
// was.
bool LoadPicture(com_ptr<D3DTexture>& texture, const std::string& name) {
  com_ptr<D3DTexture> loaded;
  if (FAILED(D3DTexture::Get(DataPathA(g_PathTableA, kPicturePathRow, name.c_str()), loaded.put(), 0, 0,
                             D3DFMT_UNKNOWN, D3DPOOL_MANAGED)) ||
      !loaded || !loaded->texture)
    return false;
  texture = std::move(loaded);
  return true;
}

// An effect of the shader folder, shared when it is loaded already.
com_ptr<D3DEffect> TakeEffect(const char* name) {
  const char* path = DataPathA(g_PathTableA, kShaderPathRow, name);
  if (!path) return nullptr;
  if (D3DEffect* found = D3DEffect::Find(path)) return com_ptr<D3DEffect>::share(found);
  com_ptr<D3DEffect> made;
  if (FAILED(D3DEffect::Create(made.put(), path))) return nullptr;
  return made;
}

// The base size of the last preparation. A computed base is at least 256, so 0 makes the next one
// count as changed.
UINT g_PreviousBase = 0;

}  // namespace

FieldTargetSizes ComputeFieldTargetSizes(UINT width, UINT height, std::int32_t reflectLevel,
                                         std::int32_t fieldReduce, UINT largest) {
  FieldTargetSizes s;
  const std::uint64_t shorter = std::min(width, height);
  // For 1920x1080 the shorter side is 1080, so base doubles from 256 to 2048. Level 1 without
  // reduction then gives reflect 512, under 1024, glare 256 and shadow 2048.
  std::uint64_t base = 256;
  while (base < shorter && base < (1ull << 30)) base <<= 1;
  s.base = static_cast<UINT>(base);
  // Levels and reductions beyond what a size can hold change nothing more.
  const int reduce = std::clamp(fieldReduce, 0, 30);
  // Level 0 or below is sized like level 1; the caller is what turns the water passes off.
  const int level = std::clamp(reflectLevel, 1, 31);
  const std::uint64_t d = 1ull << reduce;
  const std::uint64_t limit = std::max<std::uint64_t>(largest, 1);
  // Strong reductions divide down to 0, which is raised to 1 here.
  auto fit = [limit](std::uint64_t v) { return static_cast<UINT>(std::clamp<std::uint64_t>(v, 1, limit)); };
  // Each level above 1 doubles the two water sizes: with base 2048, level 2 and a reduction of 1,
  // reflect is 2 * 512 / 2 = 512.
  const std::uint64_t scale = 1ull << (level - 1);
  s.reflect = fit(std::min<std::uint64_t>(scale * (base / 4), 1ull << 40) / d);
  s.under = fit(std::min<std::uint64_t>(scale * (base / 2), 1ull << 40) / d);
  s.glare = fit(base / 8 / d);
  s.shadow = fit(base / d);
  return s;
}

void PrepareFieldTargets(const SFieldSetting* setting, CFieldMap* map) {
  if (!setting || !g_D3DApplication || !g_D3DApplication->device) return;
  const D3DApplication& app = *g_D3DApplication;
  FieldRenderState& state = GetFieldRenderState();
  // A reference into the shared state: a bit cleared below stays cleared for later frames until it
  // is set again elsewhere.
  std::uint32_t& f = state.featureFlags;
  const std::int32_t reduce = std::clamp(Setting("FieldReduce", 0), 0, 30);
  const std::int32_t reflectLevel = Setting("ReflectLevel", 1);
  const bool bump = Setting("BumpEnable", 1) != 0;
  const bool glareOn = Setting("GlareEnable", 1) != 0;
  const bool shadowOn = Setting("ShadowEnable", 1) != 0;
  const bool shaders = Setting("ShaderEnable", 1) != 0 && g_ShadersAllowed;
  const UINT width = g_PresentParameters.BackBufferWidth, height = g_PresentParameters.BackBufferHeight;
  const UINT largest = std::min(app.caps.MaxTextureWidth ? app.caps.MaxTextureWidth : 4096u,
                                app.caps.MaxTextureHeight ? app.caps.MaxTextureHeight : 4096u);
  const FieldTargetSizes sizes = ComputeFieldTargetSizes(width, height, reflectLevel, reduce, largest);
  const bool baseChanged = sizes.base != g_PreviousBase;
  g_PreviousBase = sizes.base;
  const UINT divisor = 1u << reduce;
  // Holds only during this call, with FieldReduce 2 giving 4; the last line puts it back to 1, so
  // no return may be added in between.
  g_TextureDivisor = divisor;

  if (!shaders || app.caps.PixelShaderVersion < D3DPS_VERSION(2, 0))
    f &= ~(kFeatureReflect | kFeatureNormalMap | kFeatureCubeMap | kFeatureWaves | kFeatureShadowMap |
           kFeatureShadowReceive);
  if (!shaders || app.caps.VertexShaderVersion < D3DVS_VERSION(2, 0))
    f &= ~(kFeatureReflect | kFeatureNormalMap | kFeatureCubeMap | kFeatureWaves);
  // The device's own depth buffer decides, as it did when the subsets were set up.
  if (!DepthBufferHasStencil()) f &= ~(kFeaturePocket | kFeatureClip);

  // Both water pictures need bump mapping and a reflection level above 0.
  const bool water = bump && reflectLevel > 0;
  if (water && (f & kFeatureReflect)) {
    if ((f & kFeatureSky) && !setting->sky.empty() && !state.sky && !LoadPicture(state.sky, setting->sky))
      f &= ~kFeatureSky;
    if (!SizedTarget(state.reflect, sizes.reflect, sizes.reflect, "REFLECT")) f &= ~kFeatureReflect;
  }
  // Not an else, since a failed target above may just have cleared the bit. The sky picture is
  // kept only along with the reflection.
  if (!water || !(f & kFeatureReflect)) {
    state.sky = nullptr;
    state.reflect = nullptr;
  }
  if (water && (f & kFeatureWaves)) {
    if (!SizedTarget(state.under, sizes.under, sizes.under, "UNDER")) f &= ~kFeatureWaves;
  } else {
    state.under = nullptr;
  }

  if (setting->glareCount1 == 0 || setting->glareCount2 == 0) f &= ~kFeatureGlare;
  if (glareOn && (f & kFeatureGlare)) {
    if (!SizedTarget(state.scene, width, height, "SCENE") ||
        !SizedTarget(state.glare, sizes.glare, sizes.glare, "GLARE"))
      f &= ~kFeatureGlare;
  }
  // Both go together: if only "GLARE" failed, a "SCENE" left behind would still be taken as the
  // frame's target by DrawFieldMap. With the setting off the bit survives, so switching glare on
  // again makes both anew.
  if (!glareOn || !(f & kFeatureGlare)) {
    state.scene = nullptr;
    state.glare = nullptr;
  }

  if ((f & kFeatureBackground) && !setting->bgImage.empty() && !state.background &&
      !LoadPicture(state.background, setting->bgImage))
    f &= ~kFeatureBackground;

  constexpr std::uint32_t kShadowBits = kFeatureShadowMap | kFeatureShadowReceive;
  if (setting->shadowMapStrength == 0.0f) {
    f &= ~kShadowBits;
    state.shadowMap = nullptr;
  } else if (shadowOn && (f & kShadowBits)) {
    // The shadow targets follow the base size, so a record is made when there is none or the base
    // has changed. It is filled locally and shared only when its effect and targets exist.
    if (!state.shadowMap || baseChanged) {
      state.shadowMap = nullptr;
      auto record = std::make_shared<ShadowMapRecord>();
      record->effect = TakeEffect("ShadowMap");
      if (!record->effect || FAILED(CreateShadowTargets(*record, sizes.shadow, sizes.shadow))) {
        f &= ~kShadowBits;
      } else {
        // The receiver box is measured only when the record is made, not on each call.
        if (map && map->Model()) ShadowReceiverBox(*record, *map->Model());
        state.shadowMap = std::move(record);
      }
    }
  }
  if (shadowOn && (f & kShadowBits) && state.shadowMap) {
    // Strength and bias are taken anew each call, so changing them needs no new targets.
    state.shadowMap->strength = setting->shadowMapStrength;
    state.shadowMap->bias = setting->shadowMapBias;
  } else {
    state.shadowMap = nullptr;
  }

  // A shadow map needs this effect even with bump mapping off, so its fate must be settled first.
  const bool normalMaps = (bump && (f & kFeatureNormalMap)) || state.shadowMap;
  if (normalMaps && !state.normalMap) {
    auto holder = std::make_shared<NormalMapEffect>();
    holder->effect = TakeEffect("NormalMap");
    if (holder->effect)
      state.normalMap = std::move(holder);
    else
      f &= ~kFeatureNormalMap;
  } else if (!normalMaps) {
    state.normalMap = nullptr;
  }
  if (state.normalMap && state.normalMap->effect && state.normalMap->effect->effect) {
    D3DXMATRIX projection;
    // The effect keeps its own copy of the projection, so the device's current one is handed over
    // on each call.
    app.device->GetTransform(D3DTS_PROJECTION, &projection);
    state.normalMap->effect->effect->SetMatrix("mP", &projection);
  }
  g_TextureDivisor = 1;
}

// Feature bits are left alone, so the next preparation can make everything again.
void ReleaseFieldTargets() {
  FieldRenderState& state = GetFieldRenderState();
  state.background = nullptr;
  state.reflect = nullptr;
  state.under = nullptr;
  state.sky = nullptr;
  state.scene = nullptr;
  state.glare = nullptr;
  state.shadowMap = nullptr;
  state.normalMap = nullptr;
  g_PreviousBase = 0;
}
