// The crushing rock: a rock mesh thrust out of the ground that throws up
// debris, flashes a ground ring, breaks apart along its mesh animation and
// fades out. Its Draw drives the timeline, as only a drawn rock moves.
#pragma once

#include "base/smart_ptr.h"
#include "effect/effect.h"
#include "host/gpu/x/d3dx_math.h"

struct D3DObject;

namespace efEffect {

class CCrush : public CEffect {
 public:
  // Spawns the ground ring and the three flaring tubes and registers the
  // rock; the creator then loads its mesh into m_mesh.
  CCrush(const D3DXVECTOR3& position, const D3DXVECTOR3& size);
  ~CCrush() override;

  // Plays the thrust sounds once; ends once the mesh is let go (or was
  // never loaded), at the latest 2.3 s after the rise even when never drawn.
  bool Update(double dt) override;
  bool Draw() override;

  double m_meshClock = 0;
  double m_riseTime = 0.15;
  D3DXVECTOR3 m_position;
  D3DXVECTOR3 m_size;  // x the widths, y the height
  float m_turn;
  float m_rise;  // how far below its rest place the rock starts
  bool m_debrisThrown = false;
  bool m_breakStarted = false;
  com_ptr<D3DObject> m_mesh;

 private:
  D3DXVECTOR3 GroundCentre() const;
  void ThrowDebris(int count, bool offset, float speed_base);
};

}  // namespace efEffect

// Loads the shared "crush_break" mesh into the rock under the cache key it
// names; false (the rock then ends at its first update) when it cannot load.
bool LoadCrushMesh(efEffect::CCrush* rock, const char* cache_key);
