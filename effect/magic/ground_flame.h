// A row of fire pillars springing up one after the other along the ground:
// one flame every 0.1 s, each an emitter of rising flame puffs with spinning
// streaks at its foot (and a rising aura in the strong form), and an unseen
// region billboard per flame that grows to the flame's height and gives the
// effect's screen rectangles.
#pragma once

#include <cstdint>
#include <vector>

#include "effect/effect.h"
#include "host/gpu/x/d3dx_math.h"

class CBillboard;
struct EffectRequest;

namespace efEffect {

class CGroundFlame : public CEffect {
 public:
  // Lays `total` flames 1.5 size apart toward the sign of `direction`.
  CGroundFlame(const D3DXVECTOR3& position, float direction, float size, std::uint32_t color, std::uint32_t total,
               bool strong, double start_time);
  ~CGroundFlame() override;
  bool Update(double dt) override;
  void AddScreenRects(std::vector<EffectScreenRect>& rects) override;

  double m_flameLife = 0.8;
  double m_interval = 0.1;
  D3DXVECTOR3 m_position;
  float m_direction;
  float m_size;
  std::uint32_t m_color;
  std::uint32_t m_count = 0;
  std::uint32_t m_total;
  bool m_strong;
  // One per flame laid; null once its billboard has run its life.
  std::vector<CBillboard*> m_regions;

 private:
  void LayFlame(std::uint32_t i);
};

// Puffs of rising flame every 0.03 s for its life; registers itself.
class CFlame : public CEffect {
 public:
  CFlame(const D3DXVECTOR3& position, float puff_size, float rise, std::uint32_t color);
  bool Update(double dt) override;

  double m_life = 0.4;
  double m_puffDuration = 0.4;
  double m_interval = 0.03;
  D3DXVECTOR3 m_position;
  float m_puffSize;
  float m_rise;
  std::uint32_t m_color;
};

}  // namespace efEffect

// The request's parameter 1 is the count (negative lays the row the other
// way), its angle the direction along x.
efEffect::CGroundFlame* SpawnGroundFlame(const EffectRequest& request, std::uint32_t color, bool strong);
