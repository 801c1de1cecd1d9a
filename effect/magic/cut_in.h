// The cut-in: a large character or technique picture drawn over the battle
// in screen space as a special skill starts, trailing up to nine fading
// afterimages of where it was. Picture 10 flies across the screen over two
// streaming speed-line planes and a light plane and burns white as it
// leaves; every other picture stays until the effect table is emptied.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "effect/ease.h"
#include "effect/effect.h"
#include "effect/kit/screen_picture.h"
#include "host/gpu/x/d3dx_math.h"

class C2DPlane;

namespace efEffect {

class CCutIn : public CEffect {
 public:
  // Puts itself at the end of the table (so it draws after what is already
  // on the screen layer) and plays its sounds.
  CCutIn(int picture, int letter, float opacity, const D3DXVECTOR3& position, const float* scale, bool mirrored,
         bool with_sound);
  ~CCutIn() override;
  bool Update(double dt) override;
  bool Draw() override;

  static constexpr int kTrail = 10;

  float m_screenScale;
  float m_pictureScale[2] = {1, 1};
  float m_pictureOffset[2] = {0, 0};
  float m_opacity;
  std::uint8_t m_mirrored;
  std::uint8_t m_lightPlane = 1;
  ScreenPicture m_picture;
  C2DPlane* m_planes[2] = {nullptr, nullptr};
  double m_trailInterval = 1.0 / 15;
  std::int32_t m_trailLength = kTrail;
  D3DXVECTOR3 m_positions[kTrail];
  float m_scales[kTrail][2];
  float m_flash = 0;
  float m_planeDepth = 5.0f;
  std::vector<double> m_durations;
  std::vector<EaseFunc> m_curves;
  std::vector<D3DXVECTOR3> m_keys;
  std::vector<float> m_flashKeys;

 private:
  void BuildFlight();
};

}  // namespace efEffect

// The picture's name in the picture folder: "effect\cut%03d" (or %04d from
// 1000) without a letter (index below 0), else "effect\cutin%02d%c" (%03d
// from 100, %04d from 1000) with the letter 'a' + index.
std::string CutInPictureName(int picture, int letter);
// A cut-in at the screen's centre in update group 2, mirrored for a negative
// mirror source.
efEffect::CCutIn* SpawnCutIn(int picture, int letter, float scale, int mirror_source, bool with_sound);
