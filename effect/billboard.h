// Billboards: textured quads (and triangles) whose position, size, anchor,
// rotation, colour, alpha and texture rectangle follow property tracks over
// their life. A batcher per layer owns, advances and draws them.
#pragma once

#include <cstdint>
#include <memory>

#include "base/smart_ptr.h"
#include "effect/billboard_pool.h"
#include "effect/billboard_track.h"
#include "effect/ease.h"
#include "effect/live_count.h"
#include "host/gpu/x/d3dx_math.h"

struct D3DTexture;

struct BillboardDesc {
  float position[3] = {0, 0, 0};
  float size[2] = {0, 0};    // half width, half height
  float offset[2] = {0, 0};  // anchor, -1..1 in units of the half size
  float rotation = 0;        // radians
  std::uint32_t color = 0;   // ARGB
  float rect[4] = {0, 0, 1, 1};  // u0, v0, u1, v1

  BillboardDesc() = default;
  BillboardDesc(float rotation, const D3DXVECTOR3& position, float half_width, float half_height,
                std::uint32_t color, const float* rect);
};
static_assert(sizeof(BillboardDesc) == 52, "the description is 13 words");

// Screen-space vertex: position with reciprocal w, diffuse, specular, uv.
struct EffectScreenVertex {
  float x, y, z, rhw;
  std::uint32_t diffuse, specular;
  float u, v;
};
static_assert(sizeof(EffectScreenVertex) == 32);
// World-space vertex: position, diffuse, specular, uv.
struct EffectWorldVertex {
  float x, y, z;
  std::uint32_t diffuse, specular;
  float u, v;
};
static_assert(sizeof(EffectWorldVertex) == 28);

inline constexpr std::uint32_t kScreenVertexFVF = 0x1C4;
inline constexpr std::uint32_t kWorldVertexFVF = 0x1C2;

enum BillboardTrackIndex {
  kTrackPosition,
  kTrackSize,
  kTrackOffset,
  kTrackRotation,
  kTrackColor,
  kTrackAlpha,
  kTrackRect,
  kTrackCount
};
// The extended-track bit of a track: 1 position … 7 texture rectangle.
inline constexpr std::uint32_t ExtendedTrackBit(int track) { return 1u << (track + 1); }

// A billboard's property tracks, with a note of those that may run. A track
// is noted when it is handed out for writing, which is how every
// interpolator is set, so one never handed out still has none and does
// nothing: an update passes over it and never reads its memory. Pieces
// move two or three of their seven properties, rarely four, so a track
// takes the next of four places the first time it is handed out, and a
// rare fifth and later go to a block of their own. A billboard is then a
// quarter smaller than with all seven in place, and the scenes that hold
// tens of thousands of them walk that much less memory every frame.
class BillboardTracks {
 public:
  BillboardTracks() = default;
  BillboardTracks(const BillboardTracks& other);
  BillboardTracks& operator=(const BillboardTracks&) = delete;

  // Handed out for writing; the reference stays good for the billboard's life.
  BillboardTrack& operator[](int track) { return (m_used >> track & 1u) ? Place(PlaceOf(track)) : Take(track); }
  // A track never handed out reads as the do-nothing default.
  const BillboardTrack& operator[](int track) const {
    return (m_used >> track & 1u) ? Place(PlaceOf(track)) : kUnused;
  }
  // Bit t for each track t that may have an interpolator.
  std::uint32_t Used() const { return m_used; }

  // All seven in track order, the unused ones as the default.
  class const_iterator {
   public:
    const_iterator(const BillboardTracks* tracks, int track) : m_of(tracks), m_track(track) {}
    const BillboardTrack& operator*() const { return (*m_of)[m_track]; }
    const_iterator& operator++() {
      ++m_track;
      return *this;
    }
    bool operator!=(const const_iterator& other) const { return m_track != other.m_track; }

   private:
    const BillboardTracks* m_of;
    int m_track;
  };
  const_iterator begin() const { return {this, 0}; }
  const_iterator end() const { return {this, kTrackCount}; }

 private:
  static constexpr int kInPlace = 4;
  static constexpr int kApart = kTrackCount - kInPlace;
  static const BillboardTrack kUnused;

  int PlaceOf(int track) const { return static_cast<int>(m_placeOf >> (3 * track) & 7u); }
  BillboardTrack& Place(int place) { return place < kInPlace ? m_inPlace[place] : m_spill[place - kInPlace]; }
  const BillboardTrack& Place(int place) const {
    return place < kInPlace ? m_inPlace[place] : m_spill[place - kInPlace];
  }
  BillboardTrack& Take(int track);

  std::uint8_t m_used = 0;      // its count is the number of places taken
  std::uint32_t m_placeOf = 0;  // three bits a track
  BillboardTrack m_inPlace[kInPlace];
  std::unique_ptr<BillboardTrack[]> m_spill;  // the places past the fourth
};

// Billboards of every class come from the billboard pool (lowest free slot
// first), so the batchers' walks find them packed together.
class CBillboard : public billboard_pool::pooled_t {
 public:
  static constexpr std::uint32_t kHeld = 1u << 0;
  static constexpr std::uint32_t kUpdatedOnce = 1u << 1;
  static constexpr std::uint32_t kKeep = 1u << 2;

  CBillboard(double duration, const BillboardDesc& desc, int layer);
  virtual ~CBillboard();
  CBillboard& operator=(const CBillboard&) = delete;

  using billboard_pool::pooled_t::operator new;
  // Rebuilding a billboard in place (a scene's dead particle) keeps its slot.
  static void* operator new(std::size_t, void* at) noexcept { return at; }

  // The batcher has already added the step to the time.
  virtual bool Update(double dt);
  virtual bool DrawImmediate();
  // Writes into out (room for 4 vertices of GetStride bytes); the count.
  virtual int BuildVertices(void* out);
  virtual std::uint32_t GetFVF() const { return kScreenVertexFVF; }
  virtual std::uint32_t GetStride() const { return sizeof(EffectScreenVertex); }
  virtual void GetScreenRect(float* rect) const;

  // Gives the texture reference to the billboard (released with it).
  void SetTexture(D3DTexture* texture);
  // Whether position, size, anchor and rotation are finite numbers (others
  // are not drawn: one NaN would stretch the quad across the screen).
  bool IsFinitePiece() const;

  std::int32_t m_slotIndex = -1;
  std::int32_t m_layer;
  BillboardDesc m_base;
  double m_duration;
  float m_baseAlpha;
  std::uint32_t m_flags = 0;
  std::uint32_t m_updateMask;
  std::uint32_t m_drawMask = 1;
  double m_time = 0;
  double m_timeScale = 1.0;
  com_ptr<D3DTexture> m_texture;
  std::uint8_t m_depthTest = 1;
  BillboardDesc m_cur;
  BillboardTracks m_tracks;
  std::uint32_t m_extendedTracks = 0;
  [[no_unique_address]] LiveCount<CBillboard> m_live;

 protected:
  CBillboard(const CBillboard&) = default;
  // A plain billboard copied from this one's billboard part (afterimages),
  // with a texture reference of its own.
  CBillboard* CopyAsPlain() const;
  // Runs one track into the current values; whether it still runs.
  bool EvaluateTrack(int track);
  template <int kTrack>
  bool EvaluateTrackOf();
  // The texture rectangle scaled to the picture inside its texture.
  void TextureCoords(float* uv) const;
  std::uint32_t DrawColor() const;
  // The four corners around a screen point (x, y, depth, 1/w), half extents in pixels.
  void WriteScreenQuad(void* out, const float* screen, float sx, float sy, std::uint32_t diffuse,
                       std::uint32_t specular) const;
  bool DrawPrimitiveOf(std::uint32_t primitive_count, bool strip);
};

// A billboard whose position and size are in pixels.
class C2DPlane : public CBillboard {
 public:
  C2DPlane(double duration, const BillboardDesc& desc, int layer) : CBillboard(duration, desc, layer) {}
  int BuildVertices(void* out) override;

  std::uint8_t m_projected = 0;
};

struct SpriteSheetAnim {
  std::int32_t mode = 1;  // 1 loop, 2 hold the last frame, other: the first frame after the end
  double duration = 1;
  float cellWidth = 1, cellHeight = 1;
  std::uint32_t columns = 1, rows = 1;
  std::int32_t frameCount = 1;
  std::int32_t firstFrame = 0;
  EaseFunc curve = EaseLinear;

  // The cell rectangle at a time.
  void CellAt(double time, float* rect) const;
};

class CBBSprite : public CBillboard {
 public:
  CBBSprite(double duration, const BillboardDesc& desc, int layer) : CBillboard(duration, desc, layer) {}
  bool Update(double dt) override;

  SpriteSheetAnim m_sheet;
};

// A world-space quad in its local XZ plane, oriented by the facing vector.
class CPrimitive : public CBillboard {
 public:
  CPrimitive(const BillboardDesc& desc, int layer, std::uint8_t axis_mode, const D3DXVECTOR3& facing,
             std::uint32_t unused, double duration);
  int BuildVertices(void* out) override;
  std::uint32_t GetFVF() const override { return kWorldVertexFVF; }
  std::uint32_t GetStride() const override { return sizeof(EffectWorldVertex); }

  D3DXVECTOR3 m_facing;
  std::uint8_t m_axisMode;
  std::uint8_t m_faceCamera = 0;
};

class CPRSprite : public CPrimitive {
 public:
  using CPrimitive::CPrimitive;
  bool Update(double dt) override;

  SpriteSheetAnim m_sheet;
};

// A screen-space triangle of three local points, placed like a world quad.
class CTriangle : public CBillboard {
 public:
  CTriangle(double duration, const BillboardDesc& desc, int layer) : CBillboard(duration, desc, layer) {}
  int BuildVertices(void* out) override;
  bool DrawImmediate() override;

  D3DXVECTOR3 m_points[3]{};
  float m_uvOffsets[3][2]{};
  std::uint32_t m_colors[3]{};
  std::uint8_t m_axisMode = 0;
  D3DXVECTOR3 m_facing{0, 1, 0};
};

// Sheet animation shared by the sprite billboards: the current rectangle the
// tracks made, mapped through the cell at the time.
void ApplySpriteSheet(CBillboard& billboard, const SpriteSheetAnim& sheet);

// The orientation of a world quad: local to world without the translation.
D3DXMATRIX OrientQuad(std::uint8_t axis_mode, const D3DXVECTOR3& facing, float rotation, bool face_camera,
                      const D3DXVECTOR3& position);
