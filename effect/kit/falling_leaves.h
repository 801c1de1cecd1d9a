// A shower of leaves thrown up out of a point: each leaf bursts outwards and
// upwards, then flutters down to a ground height, swaying and turning edge-on
// and back. The effect only emits; the leaves are billboards of their own.
#pragma once

#include <cstdint>
#include <string>

#include "effect/billboard_track.h"
#include "effect/effect.h"
#include "host/gpu/x/d3dx_math.h"

namespace efEffect {

class CSakura : public CEffect {
 public:
  // Registers itself; its time starts at minus the start delay. `three_stage`
  // picks the path that rests at the ground for the last 40 % of a leaf's
  // life; the other falls for the whole of it.
  CSakura(const char* texture, const D3DXVECTOR3& origin, std::uint32_t color, float fall_size, int leaf_total,
          float ground_height, int leaf_layer, bool three_stage, double leaf_life, double start_delay,
          float leaf_size);
  bool Update(double dt) override;

  std::string m_texture;
  double m_leafLife;
  D3DXVECTOR3 m_origin;
  float m_leafSize;
  std::uint32_t m_color;
  float m_fallSize;
  std::int32_t m_leafTotal;
  std::int32_t m_leavesEmitted = 0;
  float m_groundHeight;
  std::int32_t m_leafLayer;
  std::uint8_t m_threeStage;

 private:
  void EmitLeaf();
};

}  // namespace efEffect

// "sakura" petals on layer 5 along the two-stage path.
efEffect::CSakura* SpawnSakuraShower(const D3DXVECTOR3& origin, std::uint32_t color, float fall_size, int leaf_total,
                                     float ground_height, double leaf_life, double start_delay, float leaf_size);

// The leaf's position: out to A, then down to B, swaying on x; the track's
// seed is the sway phase (0 to 99). Three stages rest at B from 60 % of the
// life on; two stages fall until the end.
bool TrackLeafFall(float* out, const float* base, double time, double duration, const TrackUserWord& user,
                   const float* a, const float* b);
bool TrackLeafFall2(float* out, const float* base, double time, double duration, const TrackUserWord& user,
                    const float* a, const float* b);
// The leaf's size: A = (0, w) for the width's edge-on size, B = (start angle,
// angle rate); the width follows |sin| of the turning angle.
bool TrackLeafSize(float* out, const float* base, double time, double duration, const TrackUserWord& user,
                   const float* a, const float* b);
bool TrackLeafSize2(float* out, const float* base, double time, double duration, const TrackUserWord& user,
                    const float* a, const float* b);
