// Batches: the pieces of a floor share a handful of objects, placed hundreds
// of times each. Drawn one by one they cost a draw per piece and subset; a
// batch joins every drawn placement of one object into one mesh in world
// space, so each subset of the object is one draw per blend mode and layer.
// Only still, plain pieces join (no animation, skin, hook, mirroring, or
// subset that changes per piece or per frame); the depth-sorted draws still
// take each piece alone, far to near.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "host/gpu/x/d3dx_frame.h"

class CModel;

// One mesh container of a batch's object: where its subset records are
// found, and the joined mesh (in world space) that draws them.
struct ModelBatchPart {
  D3DXFRAME* frame;
  D3DXMESHCONTAINER* source;
  D3DXMESHCONTAINER* joined;
};

// The fewest placements of one object that make a batch: below this, the
// pieces draw alone.
constexpr std::size_t kModelBatchMinimum = 8;

// Brings the batches up to date with the model list: new and removed
// pieces, pieces that moved or were hidden. Run once a frame before drawing.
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
// A piece that goes while it is in a batch: the batch is rebuilt before it
// draws again.
void LeaveModelBatch(CModel* model);
