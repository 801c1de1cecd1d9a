// The billboard batcher of one layer: an effect that owns, advances and
// draws the billboards of its layer, batching neighbours of one texture,
// depth flag and vertex format into one indexed draw call from shared
// buffers of 1024 vertices.
#pragma once

#include <cstdint>

#include "effect/effect.h"
#include "effect/slot_table.h"

class CBillboard;
struct D3DTexture;

inline constexpr int kBillboardLayerCount = 16;
inline constexpr int kBatchVertexCount = 1024;

class CVertexMgr : public CEffect {
 public:
  explicit CVertexMgr(int layer);
  ~CVertexMgr() override;

  bool Update(double dt) override;
  bool Draw() override;

  // Places the billboard in the most recently freed slot or a new one.
  void Hold(CBillboard* billboard);
  bool HoldsAny() const { return !m_billboards.Empty(); }

  // Draw calls issued by every batcher since start (for measurements).
  static std::uint64_t DrawCallCount();

  SlotTable<CBillboard> m_billboards;
  std::int32_t m_batchLayer;
  std::uint32_t m_batchFVF = 0;
  std::uint32_t m_batchStride = 0;
  std::uint8_t m_batchDepthTest = 1;
  D3DTexture* m_batchTexture = nullptr;

 private:
  void Release(std::int32_t slot, CBillboard* billboard);
  void TakeBatchState(const CBillboard& billboard);
  void Flush();
};

// The batcher of a layer 0..15, or null while it has none.
CVertexMgr* GetVertexMgr(int layer);

// Hands the billboard to its layer's batcher (made when missing); null for
// null. A billboard already held changes nothing.
CBillboard* AddBillboard(CBillboard* billboard);
// Told of every billboard a batcher takes (tools and tests that list what an
// effect built); null tells nobody. Returns the observer it replaces.
using BillboardObserver = void (*)(const CBillboard& billboard);
BillboardObserver SetBillboardObserver(BillboardObserver observer);
// AddBillboard, then the named effect picture as its texture.
CBillboard* AddTexturedBillboard(const char* texture_name, CBillboard* billboard);
