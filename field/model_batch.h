// Batches: the pieces of a floor share a handful of objects, placed hundreds
// of times each. Drawn one by one they cost a draw per piece and subset; a
// batch joins every drawn placement of one object into one mesh in world
// space, so each subset of the object is one draw per blend mode and layer.
// Only still, plain pieces join (no animation, skin, hook, mirroring, or
// subset that changes per piece or per frame).
// The depth-sorted draws take a subset joined too when all its faces, over
// every placement, lie in one level plane (moss on floor tiles, worn paths,
// water): such pieces cannot cover one another, so their order among
// themselves changes nothing, and the joined subset is sorted as one entry at
// its middle. Any other sorted subset is still taken piece by piece.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "host/gpu/x/d3dx_frame.h"
#include "host/gpu/x/d3dx_math.h"

class CModel;

// One mesh container of a batch's object: where its subset records are
// found, and the joined mesh (in world space) that draws them.
struct ModelBatchPart {
  D3DXFRAME* frame;
  D3DXMESHCONTAINER* source;
  D3DXMESHCONTAINER* joined;
  // Per subset record of the source: whether the sorted draws take it
  // joined (its faces level in one plane), and its world middle.
  std::vector<bool> level;
  std::vector<D3DXVECTOR3> middle;

  // Whether the sorted draws take the subset record at `k` joined.
  bool JoinedInSorted(std::size_t k) const { return k < level.size() && level[k]; }
};

// The fewest placements of one object that make a batch: below this, the
// pieces draw alone.
constexpr std::size_t kModelBatchMinimum = 8;

// Brings the batches up to date with the model list: new and removed
// pieces, pieces that moved or were hidden. Run once a frame before drawing;
// while nothing they were made from changed (`ModelBatchChanges` stays and
// no piece of a batch moved) it returns at once.
void UpdateModelBatches();
// Drops every batch; the pieces draw alone again.
void ReleaseModelBatches();
// The number of batches and of pieces they hold.
std::size_t ModelBatchCount();
std::size_t BatchedModelCount();

// The parts of the batch whose first piece the model is, or null. The layer
// draws draw a batch when they meet its first piece, and nothing of its
// other pieces.
const std::vector<ModelBatchPart>* LedBatchParts(const CModel* model);
// The parts of the piece's batch, or null.
const std::vector<ModelBatchPart>* BatchParts(const CModel* piece);
// Whether the sorted draws take the piece's subset (by its place among the
// container's subset records) joined, drawn by the batch's first piece.
bool JoinedInSortedDraw(const CModel* piece, const D3DXMESHCONTAINER* source, std::size_t subset);
// A piece that goes while it is in a batch: the batch is rebuilt before it
// draws again.
void LeaveModelBatch(CModel* model);
// A piece of a batch was placed: the next update compares the batch's
// placements with where its pieces stand.
void MoveInModelBatch(const CModel* piece);
