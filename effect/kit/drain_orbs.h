// Drain orbs: small glowing orbs that leap out of one point, curve over and
// home in on another, each dragging a ribbon of light and shedding motes
// that sink. The creators release three orbs (six from a request) 0.1 s
// apart in a blue, magenta or green set.
#pragma once

#include <cstdint>

#include "effect/effect.h"
#include "host/gpu/x/d3dx_math.h"

class CEffectBeam;
struct EffectRequest;

namespace efEffect {

class CDrain : public CEffect {
 public:
  // Registers itself; the creator sets its start delay.
  CDrain(const D3DXVECTOR3& source, const D3DXVECTOR3& goal, float size, double speed, std::uint32_t beam_color,
         std::uint32_t head_color, std::uint32_t mote_color);
  bool Update(double dt) override;

  std::uint8_t m_arrived = 0;
  double m_trailLife = 0.3;
  D3DXVECTOR3 m_position;
  D3DXVECTOR3 m_goal;
  D3DXVECTOR3 m_launch;
  float m_size;
  // The ribbon is the table's; the orb only feeds it while it flies.
  CEffectBeam* m_beam = nullptr;
  double m_speed;
  std::uint32_t m_beamColor;
  std::uint32_t m_headColor;
  std::uint32_t m_moteColor;

 private:
  void MakeRibbon();
  void ShedMote();
};

}  // namespace efEffect

void SpawnDrainBlue(const D3DXVECTOR3& source, const D3DXVECTOR3& goal, float scale);
void SpawnDrainMagenta(const D3DXVECTOR3& source, const D3DXVECTOR3& goal, float scale);
void SpawnDrainBlueDelayed(const D3DXVECTOR3& source, const D3DXVECTOR3& goal, float scale, double delay);
void SpawnDrainMagentaDelayed(const D3DXVECTOR3& source, const D3DXVECTOR3& goal, float scale, double delay);
void SpawnDrainGreenDelayed(const D3DXVECTOR3& source, const D3DXVECTOR3& goal, float scale, double delay);
// Six fast magenta orbs from param1 to the side (by the sign of the angle)
// and param2 above the position into the position.
void SpawnDrainFromRequest(const EffectRequest& request);
