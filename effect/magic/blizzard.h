// The snow spells: the blizzard of slanting snow streaks and snowballs over
// an area (the area form keeps a proxy that sets its life and reports its
// rectangle; the free form lives its duration and shapes its streaks into a
// lens), its pairs and quads, and the frost vortex of closing rings, smoke
// spiralling in and sparkles climbing a cone.
#pragma once

#include <vector>

#include "effect/billboard_track.h"
#include "effect/effect.h"

class CBillboard;

namespace efEffect {

class CBlizzard : public CEffect {
 public:
  // The free form registers itself on the logic layer; the area form is
  // its requester's.
  CBlizzard(const D3DXVECTOR3& centre, float radius, float half_size, bool free_form, bool no_disc,
            double duration, double start_time);
  ~CBlizzard() override;
  bool Update(double dt) override;
  void AddScreenRects(std::vector<EffectScreenRect>& rects) override;

  CBillboard* m_proxy = nullptr;
  double m_duration;
  D3DXVECTOR3 m_centre;
  float m_radius;
  float m_halfSize;
};

}  // namespace efEffect

void SpawnBlizzardPair(const D3DXVECTOR3& position, float scale);
void SpawnBlizzardQuad(const D3DXVECTOR3& position, float scale);
void SpawnBlizzardQuadSilent(const D3DXVECTOR3& position, float scale);
void SpawnFrostVortex(const D3DXVECTOR3& position, float scale);

// A point closing in on the base along a spiral: A holds the start angle,
// the start radius and the height it rises to; B is unused.
bool TrackSpiralIn(float* out, const float* base, double time, double duration, const TrackUserWord& user,
                   const float* a, const float* b);
