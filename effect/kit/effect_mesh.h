// Procedural meshes of the effects: rings, cylinders, cones and sphere bands
// built at run time as a grid of coloured, textured vertices, and the effect
// that shows one with animated position, scale, rotation, texture rectangle,
// colours and alpha. A built mesh can also shatter into flying triangles.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>

#include "base/smart_ptr.h"
#include "effect/billboard_pool.h"
#include "effect/billboard_track.h"
#include "effect/ease.h"
#include "effect/effect.h"
#include "host/gpu/d3d9.h"
#include "host/gpu/x/d3dx_math.h"

struct D3DTexture;

// A device buffer of a number of elements; the interface is none until made.
template <class Interface>
class CBuffer {
 public:
  CBuffer() = default;
  virtual ~CBuffer() = default;
  CBuffer(const CBuffer&) = delete;
  CBuffer& operator=(const CBuffer&) = delete;

  // A new device buffer of that many elements (the caller keeps it), or null.
  virtual Interface* Create(UINT count) = 0;

  com_ptr<Interface> m_interface;
  UINT m_count = 0;
};

class CBasicVertexBuffer : public CBuffer<IDirect3DVertexBuffer9> {
 public:
  CBasicVertexBuffer(std::uint32_t fvf, std::uint32_t stride) : m_fvf(fvf), m_stride(stride) {}
  IDirect3DVertexBuffer9* Create(UINT count) override;

  std::uint32_t m_fvf;
  std::uint32_t m_stride;
};

class CBasicIndexBuffer : public CBuffer<IDirect3DIndexBuffer9> {
 public:
  CBasicIndexBuffer(std::uint32_t format, std::uint32_t index_size) : m_format(format), m_indexSize(index_size) {}
  IDirect3DIndexBuffer9* Create(UINT count) override;

  std::uint32_t m_format;
  std::uint32_t m_indexSize;
};

// Position, diffuse and one texture coordinate pair.
struct EffectMeshVertex {
  float x, y, z;
  std::uint32_t color;
  float u, v;
};
static_assert(sizeof(EffectMeshVertex) == 24);

inline constexpr std::uint32_t kEffectMeshFVF = 0x142;

struct EffectMeshRecord {
  D3DPRIMITIVETYPE primitive = D3DPT_TRIANGLELIST;
  CBasicVertexBuffer vertices{kEffectMeshFVF, sizeof(EffectMeshVertex)};
  CBasicIndexBuffer indices{D3DFMT_INDEX16, 2};
};

class C3DModel {
 public:
  C3DModel() = default;
  virtual ~C3DModel() = default;
  C3DModel(const C3DModel&) = delete;
  C3DModel& operator=(const C3DModel&) = delete;

  // Resizes both buffers, keeping the leading elements. False when a buffer
  // cannot be made or locked.
  bool Resize(UINT vertex_count, UINT index_count);
  // A fresh mesh of (rings + 1)(segments + 1) vertices and its triangle
  // indices. Refused (false) for an empty grid or one whose vertices 16-bit
  // indices cannot reach.
  bool CreateGrid(std::uint32_t segments, std::uint32_t rings);
  bool BuildSphere(std::uint32_t segments, std::uint32_t rings, float start_angle, float end_angle);
  bool BuildCylinder(std::uint32_t segments, float top_radius, float bottom_radius);
  // Row r gets from + (to - from)·curve(r / rings); the model colour the from colour.
  bool SetRingColors(float from_r, float from_g, float from_b, float from_a, float to_r, float to_g, float to_b,
                     float to_a, EaseFunc curve);
  bool SetRingAlpha(int from, int to, EaseFunc curve);
  // Every vertex (and the model colour) one colour, or one alpha.
  bool SetAllColors(std::uint32_t argb);
  bool SetAllAlpha(int alpha);
  bool Draw();
  // Breaks the mesh into flying triangles of the billboard layer.
  bool Shatter(const char* texture_name, int layer, const D3DXMATRIX* position_matrix,
               const D3DXMATRIX* texture_matrix, double duration, float speed);

  UINT VertexCount() const { return m_mesh ? m_mesh->vertices.m_count : 0; }
  UINT IndexCount() const { return m_mesh ? m_mesh->indices.m_count : 0; }
  // Copies the vertices out (empty when there are none or the lock fails).
  bool ReadVertices(EffectMeshVertex* out) const;
  bool ReadIndices(std::uint16_t* out) const;

  // Runs the writer over the locked vertices (a creator's own vertices
  // after CreateGrid); false without them.
  bool EditVertices(const std::function<void(EffectMeshVertex*, UINT)>& write);

  std::unique_ptr<EffectMeshRecord> m_mesh;
  std::uint32_t m_segments = 0;
  std::uint32_t m_rings = 0;
  std::uint32_t m_color = 0;
};

struct ModelDesc {
  float position[3] = {0, 0, 0};
  float scale[3] = {1, 1, 1};
  float rotation = 0;  // radians
  std::uint32_t color1 = 0xFFFFFFFF;
  std::uint32_t color2 = 0xFFFFFFFF;
  float rect[4] = {0, 0, 1, 1};  // u0, v0, u1, v1
};
static_assert(sizeof(ModelDesc) == 52, "the description is 13 words");

enum ModelTrackIndex {
  kModelTrackPosition,
  kModelTrackScale,
  kModelTrackRotation,
  kModelTrackRect,
  kModelTrackColor1,
  kModelTrackColor2,
  kModelTrackAlpha,
  kModelTrackCount
};

// Heavy scenes hold models by the thousand: from the pool, as bolts, the
// walks over the effect table find them packed together.
class CEffectModel : public CEffect, public billboard_pool::pooled_t {
 public:
  CEffectModel(double duration, const ModelDesc& desc, int layer);
  ~CEffectModel() override;

  bool Update(double dt) override;
  bool Draw() override;

  // Gives the texture reference to the model (released with it).
  void SetTexture(D3DTexture* texture);
  // Scale, rotation and translation of the current values.
  D3DXMATRIX WorldMatrix() const;

  ModelDesc m_base;
  double m_duration;
  C3DModel m_model;
  com_ptr<D3DTexture> m_texture;
  D3DXVECTOR3 m_position;
  D3DXVECTOR3 m_scale;
  D3DXVECTOR3 m_axis{0, 1, 0};
  float m_rotation;
  std::uint32_t m_color1;
  std::uint32_t m_color2;
  float m_rect[4];
  EaseFunc m_colorCurve = EaseLinear;
  EaseFunc m_alphaCurve = EaseLinear;
  std::uint8_t m_faceCamera = 0;
  std::uint8_t m_axisMode = 0;
  std::uint8_t m_cull = 0;
  std::uint8_t m_depthTest = 1;
  std::uint8_t m_clipPlaneEnabled = 0;
  float m_clipPlane[4] = {0, 0, 0, 0};
  std::uint32_t m_addressMode = D3DTADDRESS_WRAP;
  std::function<bool(CEffectModel&)> m_onEnd;
  BillboardTrack m_tracks[kModelTrackCount];
};
