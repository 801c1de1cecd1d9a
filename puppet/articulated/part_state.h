// The per-part records of an articulated player: the state each part keeps
// between frames (its cell, colour blend and placed quad), the record one
// evaluation fills per part, and the screen vertex the device draws.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

#include "host/gpu/x/d3dx_math.h"
#include "puppet/articulated/ss_project.h"

namespace articulated::detail {

// XYZRHW | DIFFUSE | TEX1: screen position, rhw 1, ARGB colour, texture coordinate.
struct SVertex {
  float x = 0.0f, y = 0.0f, z = 0.0f, rhw = 1.0f;
  std::uint32_t diffuse = 0;
  float u = 0.0f, v = 0.0f;
};
static_assert(sizeof(SVertex) == 28, "the device reads the vertices as its vertex format lays them out");

inline constexpr std::uint32_t kVertexFvf = D3DFVF_XYZRHW | D3DFVF_DIFFUSE | D3DFVF_TEX1;

// A colour blend: one colour for the whole part, or one per corner.
struct SColorBlend {
  enum Target : std::int32_t { kWhole = 0, kVertex = 1 };
  struct Entry {
    float r = 1.0f, g = 1.0f, b = 1.0f, a = 1.0f, rate = 1.0f;
  };
  std::int32_t target = kWhole;
  std::int32_t blendType = 0;  // 1 mix, 2 add, 3 sub, 4 mul
  // Entry 0 is the whole colour or the LT corner; 1, 2, 3 are RT, LB, RB.
  std::array<Entry, 4> entries{};
};

// Four corners of (x, y) offsets; x of LT NaN means none.
using SVertexOffsets = std::array<float, 8>;

// What one evaluation makes of a part at the frame.
struct SPartFrame {
  D3DXVECTOR3 position{0.0f, 0.0f, 0.0f};
  D3DXVECTOR3 rotation{0.0f, 0.0f, 0.0f};
  float scaleX = 1.0f, scaleY = 1.0f;
  float alpha = 1.0f;
  float priority = 0.0f;
  bool flipH = false, flipV = false;
  bool hide = true;
  std::optional<SColorBlend> colorBlend;
  std::optional<SVertexOffsets> vertexOffsets;
  float pivotX = 0.0f, pivotY = 0.0f;
  std::optional<std::array<float, 2>> size;
  bool imageFlipH = false, imageFlipV = false;
  D3DXMATRIX local;
};

struct SPartState {
  // Blend modes of a state (after the part's alphaBlendType).
  enum Blend : std::int32_t { kNone = 0, kMix = 1, kAdd = 2, kSub = 3, kMul = 4, kOther = 5 };

  const SsPart* part = nullptr;
  const SPartState* parentState = nullptr;
  const SsPartAnime* partAnime = nullptr;
  std::int32_t mapId = 0;
  const SsCellMap* cellMap = nullptr;
  const SsCell* cell = nullptr;
  const SsKeyframe* lastCellKey = nullptr;
  SPartFrame* frameRecord = nullptr;
  const float* rates = nullptr;
  std::int32_t index = -1;
  std::int32_t blend = kNone;
  float alpha = 1.0f;
  std::optional<SColorBlend> colorBlend;
  D3DXMATRIX drawMatrix;
  std::array<D3DXVECTOR3, 5> positions{};
  std::array<SVertex, 5> vertices{};
  bool hasCenter = false;

  int VertexCount() const { return hasCenter ? 5 : 4; }
};

// The pool of evaluation records: an evaluation takes one array of the
// needed length (every record at its defaults) and gives it back; arrays
// keep their storage between evaluations. Safe on any thread.
std::vector<SPartFrame>* TakeFrames(std::size_t count);
void ReturnFrames(std::vector<SPartFrame>* frames);

// Value readers of the attributes, exposed for tests.
float InterpolateFloat(const SsKeyframe& key1, const SsKeyframe& key2, float t);
// The editor's curves: s to e at t by the type (bezier over the curve's
// handles, between the curve's key times).
float Interpolate(int ipType, const SsCurve& curve, float t, float s, float e);
SColorBlend ReadColorBlend(const any::CAny& value);
SColorBlend InterpolateColorBlend(const SsKeyframe& key1, const SsKeyframe& key2, float t);
SVertexOffsets ReadVertexOffsets(const any::CAny& value);
std::optional<SVertexOffsets> InterpolateVertexOffsets(const SsKeyframe& key1, const SsKeyframe& key2, float t);
void ParseRgba(const any::CAny& value, SColorBlend::Entry& entry);
std::string ValueToText(const any::CAny& value, const char* member);

}  // namespace articulated::detail
