// Ice needles: a row of groups of five crystal needles growing out of the
// ground one group every 0.18 s, each group with glows, wind streaks and a
// region billboard whose screen rectangle the effect reports; and the needle
// column, eighteen single groups stacked six rows high.
#pragma once

#include <cstdint>
#include <vector>

#include "effect/effect.h"
#include "effect/effect_resources.h"

class CBillboard;
struct EffectRequest;

namespace efEffect {

class CIceNeedle : public CEffect {
 public:
  // A count below 1 lays one group; with the register flag the effect joins
  // the table, else its requester owns it.
  CIceNeedle(float slant, float size, const D3DXVECTOR3& position, int groups, bool registered, double start_time);
  ~CIceNeedle() override;
  bool Update(double dt) override;
  void AddScreenRects(std::vector<EffectScreenRect>& rects) override;

  double m_life = 0.8;
  double m_interval = 0.18;
  EffectResources m_resources;
  D3DXVECTOR3 m_position;
  float m_slant;
  D3DXVECTOR3 m_axis;
  float m_size;
  std::uint32_t m_count = 0;
  std::uint32_t m_total;
  std::vector<CBillboard*> m_regions;

 private:
  void LayGroup(std::uint32_t i);
};

// Keeps only the column's region billboard; not registered.
class CIceSpecial : public CEffect {
 public:
  CIceSpecial(const D3DXVECTOR3& top, float height, float width, double start_time);
  ~CIceSpecial() override;
  bool Update(double dt) override;
  void AddScreenRects(std::vector<EffectScreenRect>& rects) override;

  double m_life = 1.2;
  D3DXVECTOR3 m_top;
  float m_height;
  float m_width;
  std::vector<CBillboard*> m_regions;
};

}  // namespace efEffect

// The row from a request: parameter 1 the group count (a negative one
// mirrors the slant), the angle the slant. Returned unregistered.
efEffect::CIceNeedle* SpawnIceNeedle(const EffectRequest& request);
efEffect::CIceSpecial* SpawnIceSpecial(const EffectRequest& request);
