/*
 * Runs timed effects whose Update answers whether they go on. The screen fade draws a blended
 * fill, and the field fade only keeps time. A light lists itself when constructed, works out its
 * range and attenuation in Update, and reaches the device through ApplyEffectLights, which must
 * run after Update to show the new values. CAutoLight waits out the fade-in and hold, then starts
 * its light's fade-out and ends.
 */
#include "effect/effect_fade.h"

#include <algorithm>
#include <limits>

#include "effect/effect_resources.h"
#include "effect/effect_state_guard.h"
#include "platform/d3d/d3d_application.h"

namespace {

constexpr float kNoAttenuation = std::numeric_limits<float>::max();
constexpr float kLightRangeScale = 9.869605f;
constexpr float kLightFalloffScale = 6.2831855f;

// Attenuation divides the light's strength, so the largest float leaves practically nothing. The
// light may keep its device index while dark.
void light_set_dark(D3DLIGHT9& light) {
  light.Range = 0;
  light.Attenuation0 = kNoAttenuation;
  light.Attenuation1 = kNoAttenuation;
  light.Attenuation2 = kNoAttenuation;
}

// Compares addresses without dereferencing, so it can be asked about a light already deleted.
bool light_listed(const efEffect::CLight* light) {
  const auto& list = EffectLightList();
  return std::find(list.begin(), list.end(), light) != list.end();
}

// Sets the light at the index and switches it on; false when either fails.
bool light_set_on_device(IDirect3DDevice9* device, DWORD index, const D3DLIGHT9& light) {
  return SUCCEEDED(device->SetLight(index, &light)) && SUCCEEDED(device->LightEnable(index, TRUE));
}

}  // namespace

// Holds plain pointers and owns none: the CLight constructor adds and the destructor removes.
// Being a local static, the list exists by its first use.
std::vector<efEffect::CLight*>& EffectLightList() {
  static std::vector<efEffect::CLight*> lights;
  return lights;
}

namespace efEffect {

CScreenFade::CScreenFade(std::uint32_t color, double duration, float fade_in, float fade_out)
    : CEffect(8, 1, 1, 0.0, 1),
      m_duration(duration),
      m_color(color),
      m_baseAlpha(static_cast<std::int32_t>(color >> 24)) {
  m_alphaTrack.interpolator = FadeInOut;
  m_alphaTrack.user.curve = EaseLinear;
  m_alphaTrack.a[0] = fade_in;
  m_alphaTrack.b[0] = fade_out;
}

bool CScreenFade::Update(double) { return m_time < m_duration; }

// Scales the colour's own alpha by the track: a base of 128 at factor 0.5 gives 64. The result is
// not limited to a byte here; Draw does that.
std::int32_t CScreenFade::CurrentAlpha() const {
  const float one = 1.0f;
  float factor = one;
  EvaluateFloatTrack(&factor, &one, m_time, m_duration, m_alphaTrack);
  return static_cast<std::int32_t>(static_cast<float>(m_baseAlpha) * factor);
}

bool CScreenFade::Draw() {
  SavedTextureStageState color_op(D3DTSS_COLOROP, D3DTOP_MODULATE);
  SavedRenderState source(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
  SavedRenderState destination(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
  SavedRenderState depth(D3DRS_ZENABLE, FALSE);
  SavedRenderState depth_write(D3DRS_ZWRITEENABLE, FALSE);
  // Without the clamp, an alpha of 256 would shift out of the top byte and draw as 0.
  const std::uint32_t alpha = static_cast<std::uint32_t>(std::clamp(CurrentAlpha(), 0, 255));
  if (D3DApplication* app = g_D3DApplication) app->ColorFill(nullptr, (m_color & 0xFFFFFF) | alpha << 24);
  return true;
}

CFieldFade::CFieldFade(double duration, float target_level, double hold)
    : CEffect(kEffectLogicLayer, 1, 1, 0.0, 1), m_duration(duration), m_hold(hold), m_targetLevel(target_level) {}

bool CFieldFade::Update(double) {
  if (m_time < m_hold) return true;
  // With no fade time the effect ends as soon as the hold is over, which also avoids dividing by
  // 0. A hold of 2 and a duration of 4 end at 6.
  if (m_duration == 0) return false;
  return std::min(1.0, (m_time - m_hold) / m_duration) < 1.0;
}

CLight::CLight(const D3DXVECTOR3& position, const float* rgba, float range_factor, double fade_in)
    : CEffect(kEffectLogicLayer, 1, 1, 0.0, 1), m_rangeFactor(range_factor), m_fadeIn(fade_in) {
  m_light.Type = D3DLIGHT_POINT;
  m_light.Diffuse = {rgba[0], rgba[1], rgba[2], rgba[3]};
  m_light.Specular = m_light.Diffuse;
  m_light.Ambient = m_light.Diffuse;
  m_light.Position = {position.x, position.y, position.z};
  m_light.Falloff = 1.0f;
  light_set_dark(m_light);
  EffectLightList().push_back(this);
}

// Leaves the list first, so ApplyEffectLights cannot meet a dead pointer, then switches off its
// device index so that another light can claim it.
CLight::~CLight() {
  auto& list = EffectLightList();
  list.erase(std::remove(list.begin(), list.end(), this), list.end());
  if (m_index >= 0) {
    if (IDirect3DDevice9* device = EffectDevice()) device->LightEnable(static_cast<DWORD>(m_index), FALSE);
    m_index = -1;
  }
}

// A nonzero m_fadeOut takes over from the fade-in, and m_time then counts from the start of the
// fade-out. Whoever sets m_fadeOut must therefore set m_time to match.
bool CLight::Update(double) {
  float factor = 0;
  if (m_fadeOut != 0) {
    if (m_time > m_fadeOut) return m_endAfterFadeOut == 0;
    factor = 1.0f - static_cast<float>(std::min(1.0, m_time / m_fadeOut));
  } else {
    // A light without a fade-in stays dark until its fade-out.
    if (m_fadeIn == 0) return true;
    factor = static_cast<float>(std::min(1.0, m_time / m_fadeIn));
  }
  // Stored before easing, because CAutoLight turns it back into a time.
  m_factor = factor;
  const float f = static_cast<float>(ApplyEase(m_curve, factor)) * m_rangeFactor;
  // Zero must not reach the division by f * f. Halving f halves the range and makes the
  // attenuation four times as strong.
  if (f != 0) {
    m_light.Attenuation0 = 1.0f;
    m_light.Range = f * kLightRangeScale;
    m_light.Attenuation1 = kLightFalloffScale / (f * f);
    m_light.Attenuation2 = m_light.Attenuation1;
  } else {
    light_set_dark(m_light);
  }
  return true;
}

CAutoLight::CAutoLight(double life, double fade_out)
    : CEffect(kEffectLogicLayer, 1, 1, 0.0, 1), m_life(life), m_fadeOut(fade_out) {}

bool CAutoLight::Update(double) {
  if (m_time < m_life) return true;
  // The light may have gone with a teardown of its own.
  if (m_light && light_listed(m_light)) {
    m_light->m_fadeOut = m_fadeOut;
    m_light->m_endAfterFadeOut = 1;
    // Starts the fade-out at the level already reached, so the brightness does not jump. A light
    // at factor 0.25 with a fade-out of 2 starts at 1.5, where 1 - 1.5 / 2 is 0.25 again.
    m_light->m_time = (1.0 - m_light->m_factor) * m_fadeOut;
  }
  return false;
}

}  // namespace efEffect

efEffect::CScreenFade* SpawnScreenFade(std::uint32_t color, double duration, double fadeIn, double fadeOut) {
  return new efEffect::CScreenFade(color, duration, static_cast<float>(fadeIn), static_cast<float>(fadeOut));
}

efEffect::CFieldFade* SpawnFieldFade(double duration, float targetLevel, double hold) {
  if (duration == 0 && hold == 0) return nullptr;
  return new efEffect::CFieldFade(duration, targetLevel, hold);
}

efEffect::CAutoLight* SpawnAutoLight(const D3DXVECTOR3& position, float r, float g, float b, float a, float range,
                                     double fadeIn, double hold, double fadeOut) {
  // The life covers fade-in and hold, so times of 1, 3 and 2 start the fade-out at 4 and finish it
  // at 6.
  auto* owner = new efEffect::CAutoLight(fadeIn + hold, fadeOut);
  const float rgba[4] = {r, g, b, a};
  owner->m_light = new efEffect::CLight(position, rgba, range, fadeIn);
  return owner;
}

void ApplyEffectLights() {
  IDirect3DDevice9* device = EffectDevice();
  const D3DApplication* app = g_D3DApplication;
  if (!device || !app) return;
  const DWORD limit = app->caps.MaxActiveLights;
  for (efEffect::CLight* light : EffectLightList()) {
    if (light->m_index >= 0) {
      // A failure gives the index up, and the next call searches for a new one.
      if (!light_set_on_device(device, static_cast<DWORD>(light->m_index), light->m_light)) light->m_index = -1;
      continue;
    }
    for (DWORD index = 1; index < limit; ++index) {
      BOOL enabled = FALSE;
      const HRESULT hr = device->GetLightEnable(index, &enabled);
      // Direct3D 9 answers D3DERR_INVALIDCALL for an index where no light was ever set; such an
      // index is free, as SetLight creates it.
      const bool free = hr == D3DERR_INVALIDCALL || (SUCCEEDED(hr) && !enabled);
      if (!free) continue;
      if (light_set_on_device(device, index, light->m_light)) light->m_index = static_cast<std::int32_t>(index);
      // Stops at the first free index even if setting it failed. A light left without an index
      // tries again on the next call.
      break;
    }
  }
}
