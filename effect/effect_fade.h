// Effects that change the whole picture rather than drawing particles: a
// screen fade to a colour, a timed field fade, and point lights that fade in
// and out on free device light indices.
#pragma once

#include <cstdint>
#include <vector>

#include "effect/billboard_track.h"
#include "effect/ease.h"
#include "effect/effect.h"
#include "host/gpu/d3d9_types.h"
#include "host/gpu/x/d3dx_math.h"

namespace efEffect {

class CScreenFade : public CEffect {
 public:
  CScreenFade(std::uint32_t color, double duration, float fade_in, float fade_out);
  bool Update(double dt) override;
  bool Draw() override;
  // The fill's alpha at the current time.
  std::int32_t CurrentAlpha() const;

  double m_duration;
  std::uint32_t m_color;
  std::int32_t m_baseAlpha;
  BillboardTrack m_alphaTrack;
};

// Carries a start and a target level for its hold and fade time; it changes
// nothing itself.
class CFieldFade : public CEffect {
 public:
  CFieldFade(double duration, float target_level, double hold);
  bool Update(double dt) override;

  double m_duration;
  double m_hold;
  float m_startLevel = 1.0f;
  float m_targetLevel;
};

class CLight : public CEffect {
 public:
  CLight(const D3DXVECTOR3& position, const float* rgba, float range_factor, double fade_in);
  ~CLight() override;
  bool Update(double dt) override;

  D3DLIGHT9 m_light{};
  std::int32_t m_index = -1;
  float m_rangeFactor;
  float m_factor = 0;
  double m_fadeIn;
  double m_fadeOut = 0;
  std::uint8_t m_endAfterFadeOut = 0;
  EaseFunc m_curve = EaseLinear;
};

// Owns a light's life time and hands the light over to its fade-out.
class CAutoLight : public CEffect {
 public:
  CAutoLight(double life, double fade_out);
  bool Update(double dt) override;

  CLight* m_light = nullptr;
  double m_life;
  double m_fadeOut;
};

}  // namespace efEffect

// The live effect lights in creation order.
std::vector<efEffect::CLight*>& EffectLightList();

efEffect::CScreenFade* SpawnScreenFade(std::uint32_t color, double duration, double fadeIn, double fadeOut);
// Null when both the duration and the hold are 0.
efEffect::CFieldFade* SpawnFieldFade(double duration, float targetLevel, double hold);
efEffect::CAutoLight* SpawnAutoLight(const D3DXVECTOR3& position, float r, float g, float b, float a, float range,
                                     double fadeIn, double hold, double fadeOut);
// Gives every live effect light a device light index (never 0) and sets it.
void ApplyEffectLights();
