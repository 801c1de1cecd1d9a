// Piece builders: one call makes a billboard, an oriented primitive, an
// afterimage billboard, a sprite-sheet billboard or a mesh effect from a
// recipe (texture, layer, duration, up to seven tracks, fade, depth test,
// start delay) and its description. A piece its layer or mesh refuses comes
// back null with nothing else done, so a caller's later steps for it skip.
#pragma once

#include <cstdint>
#include <functional>
#include <initializer_list>

#include "effect/billboard_track.h"
#include "effect/ease.h"
#include "host/gpu/x/d3dx_math.h"

class CBillboard;
class CPrimitive;
class CBBAfter;
class CBBSprite;
class CEffectModel;
class C3DModel;
struct BillboardDesc;
struct ModelDesc;
struct SpriteSheetAnim;

// One track: which of the piece's seven, how it moves, its curve and the
// values A (and B) it reads.
struct PieceTrack {
  int track = 0;
  TrackInterpolator interpolator = nullptr;
  EaseFunc curve = EaseLinear;
  float a[4] = {0, 0, 0, 0};
  float b[4] = {0, 0, 0, 0};
};

struct PieceRecipe {
  const char* texture = nullptr;  // null: untextured
  int layer = 5;
  double duration = 1;
  std::initializer_list<PieceTrack> tracks = {};  // the first seven are used
  // An alpha fade in over the fraction fade_in, out from fade_out, applied
  // after the tracks (it replaces an alpha track among them).
  bool fade = false;
  float fade_in = 0, fade_out = 0.7f;
  EaseFunc fade_curve = EaseLinear;
  bool depth_test = true;
  double delay = 0;  // seconds before the piece shows
};

CBillboard* BuildBillboardPiece(const PieceRecipe& recipe, const BillboardDesc& desc);
CPrimitive* BuildPrimitivePiece(const PieceRecipe& recipe, const BillboardDesc& desc, std::uint8_t axis_mode,
                                const D3DXVECTOR3& facing);
// An afterimage every `interval` of its life, each lasting `trail`.
CBBAfter* BuildAfterimagePiece(const PieceRecipe& recipe, const BillboardDesc& desc, double interval, double trail);
CBBSprite* BuildSpritePiece(const PieceRecipe& recipe, const BillboardDesc& desc, const SpriteSheetAnim& sheet);
// A mesh effect whose mesh `build` makes; a mesh that fails leaves the
// piece out (null, nothing registered).
CEffectModel* BuildModelPiece(const PieceRecipe& recipe, const ModelDesc& desc,
                              const std::function<bool(C3DModel&)>& build);
