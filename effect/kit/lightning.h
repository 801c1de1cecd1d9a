// Lightning and beams, drawn as screen-space triangle strips: a jagged bolt
// through three points re-jittered at a fixed rate, a bolt that fades out
// and one that runs from its start to its end, a ribbon through the recent
// points of a moving object, and the thunder ball that fires bolts and glow
// balls outward from a centre.
#pragma once

#include <cstdint>
#include <vector>

#include "base/smart_ptr.h"
#include "effect/billboard_pool.h"
#include "effect/effect.h"
#include "host/gpu/x/d3dx_math.h"

class CBillboard;
struct D3DTexture;

inline constexpr int kThunderMaxSegments = 32;
inline constexpr int kBeamMaxPoints = 129;

// Bolts come by the thousand and live a second at most: from the pool
// (lowest free slot first), the walks over the effect table find them
// packed together rather than scattered across the heap.
class CEffectThunder : public CEffect, public billboard_pool::pooled_t {
 public:
  // The step is the rebuild period (0: never rebuilt), kept as the float given.
  CEffectThunder(const D3DXVECTOR3& a, const D3DXVECTOR3& b, const D3DXVECTOR3& c, float half_width, float jitter,
                 float rebuild_step);
  ~CEffectThunder() override;

  bool Update(double dt) override;
  bool Draw() override;

  // Rebuilds the curve for the segment count when it changed and jitters
  // the bolt around it afresh.
  bool BuildBolt();
  // The shared rebuild rule of the bolt updates.
  void RebuildWhenDue(double dt);
  // The named effect picture as the bolt's texture (none when it cannot load).
  void LoadTexture(const char* name);

  // What every update and draw reads lies next to the effect's head, the
  // point arrays after it: thousands of bolts a frame are walked, and each
  // would otherwise wait on memory for a few fields past 800 bytes.
  std::int32_t m_pointCount = -1;
  com_ptr<D3DTexture> m_texture;
  D3DXVECTOR3 m_start, m_middle, m_end;
  float m_halfWidth;
  float m_jitter;
  std::int32_t m_segments = 0;
  double m_rebuildStep;
  std::uint32_t m_color = 0xFFFFA0FF;
  float m_texLeft = 0, m_texTop = 0, m_texRight = 0.25f, m_texBottom = 0.25f;
  std::int32_t m_firstDrawn = 0;
  std::int32_t m_lastDrawn = 0;
  std::uint8_t m_taperedEnds = 0;
  std::uint32_t m_endColor = 0xFF603EFA;
  std::uint8_t m_depthTest = 1;
  double m_life = 0;  // the volt's and the run's life
  // The jittered point i of the bolt and of the curve it jitters around,
  // 0 to m_segments once BuildBolt has run.
  const D3DXVECTOR3& Bolt(int i) const { return m_points[i]; }
  const D3DXVECTOR3& Base(int i) const { return m_points[m_pointCount + 1 + i]; }

  // The bolt's points 0 to n, then the curve's 0 to n (n = m_pointCount),
  // written by BuildBolt before any are read (no draw before m_pointCount
  // matches): most bolts use a few of the 33, and clearing the array cost
  // each of thousands of new bolts a frame a dozen lines of memory it never
  // reads. The drawn points come first, so a draw reads the head and the
  // lines right after it; the curve follows them at once, so a rebuild,
  // which reads both, finds them on the same few lines.
  D3DXVECTOR3 m_points[2 * (kThunderMaxSegments + 1)];
};

// A bolt that fades out over its life and stops flickering near its end.
class CLightningVolt : public CEffectThunder {
 public:
  // A jitter of 0 takes a tenth of path length × width; a segment count of 0
  // the path length / width / 5.
  CLightningVolt(double life, const D3DXVECTOR3& a, const D3DXVECTOR3& b, const D3DXVECTOR3& c, float half_width,
                 float jitter, int segments);
  bool Update(double dt) override;
};

// A bolt whose visible window of T × N segments runs from start to end.
class CLightningRun : public CEffectThunder {
 public:
  CLightningRun(double life, float tail, const D3DXVECTOR3& a, const D3DXVECTOR3& b, const D3DXVECTOR3& c,
                float half_width, float jitter, int segments);
  bool Update(double dt) override;

  float m_tail;
};

CLightningRun* SpawnLightningRun(const char* texture, const D3DXVECTOR3& a, const D3DXVECTOR3& b,
                                 const D3DXVECTOR3& c, float half_width, float jitter, int segments, double life,
                                 float tail);

// A ribbon through the last 129 points its owner appended.
class CEffectBeam : public CEffect {
 public:
  CEffectBeam(std::uint32_t color, bool age_fade, double point_life, float half_width, float scroll_speed);
  ~CEffectBeam() override;

  bool Update(double dt) override;
  bool Draw() override;

  // The beam owns the billboard from now on (one not handed to AddBillboard).
  void AttachBillboard(CBillboard* billboard);
  void AddPoint(const D3DXVECTOR3& point);
  void SetLastPoint(const D3DXVECTOR3& point);
  int PointCount() const { return m_newest + 1; }

  // The fields every update and draw reads first, the point arrays after
  // them, as in the bolts.
  std::uint8_t m_expired = 0;
  std::int32_t m_newest = -1;
  std::uint32_t m_color;
  std::vector<CBillboard*> m_billboards;
  com_ptr<D3DTexture> m_texture;
  float m_texLeft = 0, m_texRight = 1.0f;
  float m_halfWidth;
  double m_pointLife;
  float m_scrollSpeed;
  std::uint8_t m_ageFade;
  std::uint8_t m_depthTest = 1;
  double m_ages[kBeamMaxPoints]{};
  D3DXVECTOR3 m_points[kBeamMaxPoints]{};
  float m_texAlong[kBeamMaxPoints]{};

 private:
  // The texture coordinate of point i from the point before it.
  float TexAlongAfter(int i) const;
};

// Fires short bolts and pairs of glow balls outward from a centre every
// 0.015 s until it has made floor(35 × duration) bolts.
class CThunderBall : public CEffect {
 public:
  CThunderBall(const D3DXVECTOR3& centre, float reach, float width_factor, double duration, bool blue);
  bool Update(double dt) override;

  double m_duration;
  D3DXVECTOR3 m_centre;
  float m_reach;
  float m_widthFactor;
  float m_scale;
  std::int32_t m_boltCount = 0;
  std::uint8_t m_blue;
};

CThunderBall* SpawnThunderBall(const D3DXVECTOR3& centre, float reach, float width_factor, double duration, bool blue);
