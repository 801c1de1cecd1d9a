#include "effect/vertex_mgr.h"

#include <cstring>

#include "base/installed.h"
#include "base/log_print.h"
#include "base/smart_ptr.h"
#include "base/sys_helpers.h"
#include "effect/billboard.h"
#include "effect/effect_resources.h"
#include "effect/effect_state_guard.h"
#include "platform/d3d/d3d_application.h"
#include "platform/d3d/d3d_texture.h"

namespace {

CVertexMgr* g_vertex_mgrs[kBillboardLayerCount] = {};

alignas(16) unsigned char g_batch_vertices[kBatchVertexCount * 32];
std::int32_t g_batch_vertex_counter = 0;
std::uint16_t g_batch_indices[kBatchVertexCount / 4 * 6] = {0xFFFF};
std::uint64_t g_batch_draw_calls = 0;

void fill_batch_indices() {
  if (g_batch_indices[0] != 0xFFFF) return;
  for (int quad = 0; quad < kBatchVertexCount / 4; ++quad) {
    const auto base = static_cast<std::uint16_t>(quad * 4);
    std::uint16_t* i = &g_batch_indices[quad * 6];
    i[0] = base;
    i[1] = base + 1;
    i[2] = base + 2;
    i[3] = base + 2;
    i[4] = base + 1;
    i[5] = base + 3;
  }
}

// The billboards of a batcher lie in their pool's chunks (billboard_pool.h),
// packed but not in slot order once some have been freed and others made in
// their places, so the walk over the slots asks for the pieces a few slots
// ahead before it reaches them; a batcher of thousands would otherwise wait
// on memory at many of them. The helpers are forced
// inline: the compiler counts a prefetch as no effect, so a call it kept out
// of line would be dropped as one that does nothing.
constexpr std::int32_t kPrefetchBillboardsAhead = 4;

[[gnu::always_inline]] inline void prefetch_billboard(const SlotTable<CBillboard>& table, std::int32_t index) {
  if (index >= table.Count()) return;
  const CBillboard* billboard = table.slots[static_cast<std::size_t>(index)];
  if (!billboard) return;
  const char* bytes = reinterpret_cast<const char*>(billboard);
  for (std::size_t at = 0; at < sizeof(CBillboard); at += 64) __builtin_prefetch(bytes + at);
}

// The draw reads less of each billboard than the update: its head (type,
// time, flags, masks, texture and current values, which end with m_cur)
// and what world quads and triangles keep after the billboard part, never
// the tracks between. Asking for those too would bring in twice the memory
// the draw uses.
[[gnu::always_inline]] inline void prefetch_billboard_head(const SlotTable<CBillboard>& table, std::int32_t index) {
  if (index >= table.Count()) return;
  const CBillboard* billboard = table.slots[static_cast<std::size_t>(index)];
  if (!billboard) return;
  const char* bytes = reinterpret_cast<const char*>(billboard);
  const char* head_end = reinterpret_cast<const char*>(&billboard->m_cur + 1);
  for (const char* at = bytes; at < head_end; at += 64) __builtin_prefetch(at);
  __builtin_prefetch(head_end - 1);
  __builtin_prefetch(bytes + sizeof(CBillboard));
}

bool draw_mask_matches(const CBillboard& billboard) { return (billboard.m_drawMask & EffectDrawMask) != 0; }

// The device's stage-0 texture and vertex format, put back after the batch
// draws so a pass leaves the device as it found it.
class saved_binding_t {
 public:
  saved_binding_t() : device_(EffectDevice()) {
    if (!device_) return;
    fvf_saved_ = SUCCEEDED(device_->GetFVF(&fvf_));
    texture_saved_ = SUCCEEDED(device_->GetTexture(0, &texture_));
  }
  ~saved_binding_t() {
    if (!device_) return;
    if (texture_saved_) device_->SetTexture(0, texture_);
    if (fvf_saved_) device_->SetFVF(fvf_);
  }
  saved_binding_t(const saved_binding_t&) = delete;
  saved_binding_t& operator=(const saved_binding_t&) = delete;

 private:
  IDirect3DDevice9* device_;
  DWORD fvf_ = 0;
  bool fvf_saved_ = false;
  com_ptr<IDirect3DBaseTexture9> texture_;
  bool texture_saved_ = false;
};

}  // namespace

CVertexMgr::CVertexMgr(int layer) : CEffect(layer, 0xFFFFFFFF, 0xFFFFFFFF, 0.0, 0), m_batchLayer(layer) {
  fill_batch_indices();
  if (layer >= 0 && layer < kBillboardLayerCount) g_vertex_mgrs[layer] = this;
  RegisterEffect(this, 5);
}

CVertexMgr::~CVertexMgr() {
  if (m_batchLayer >= 0 && m_batchLayer < kBillboardLayerCount && g_vertex_mgrs[m_batchLayer] == this)
    g_vertex_mgrs[m_batchLayer] = nullptr;
  for (CBillboard* billboard : m_billboards.slots) {
    if (!billboard) continue;
    billboard->m_flags &= ~CBillboard::kHeld;
    if (!(billboard->m_flags & CBillboard::kKeep)) delete billboard;
  }
  m_billboards.Clear();
  UnregisterEffect(this);
}

std::uint64_t CVertexMgr::DrawCallCount() { return g_batch_draw_calls; }

void CVertexMgr::Hold(CBillboard* billboard) {
  billboard->m_slotIndex = m_billboards.Insert(billboard);
  billboard->m_flags |= CBillboard::kHeld;
}

void CVertexMgr::Release(std::int32_t slot, CBillboard* billboard) {
  billboard->m_flags &= ~CBillboard::kHeld;
  m_billboards.Free(slot);
  if (billboard->m_flags & CBillboard::kKeep)
    billboard->m_flags |= CBillboard::kUpdatedOnce;
  else
    delete billboard;
}

bool CVertexMgr::Update(double dt) {
  for (std::int32_t i = 0; i < m_billboards.Count(); ++i) {
    prefetch_billboard(m_billboards, i + kPrefetchBillboardsAhead);
    CBillboard* billboard = m_billboards.slots[i];
    if (!billboard) continue;
    double step = dt * billboard->m_timeScale;
    if (billboard->m_time < 0) {
      billboard->m_time += step;
      if (billboard->m_time < 0) continue;
    }
    if (!(billboard->m_flags & CBillboard::kUpdatedOnce) || !(billboard->m_updateMask & EffectUpdateMask)) step = 0;
    billboard->m_time += step;
    if (billboard->Update(step))
      billboard->m_flags |= CBillboard::kUpdatedOnce;
    else
      Release(i, billboard);
  }
  return HoldsAny();
}

void CVertexMgr::TakeBatchState(const CBillboard& billboard) {
  m_batchTexture = billboard.m_texture;
  m_batchDepthTest = billboard.m_depthTest;
  m_batchFVF = billboard.GetFVF();
  m_batchStride = billboard.GetStride();
}

void CVertexMgr::Flush() {
  IDirect3DDevice9* device = EffectDevice();
  if (device && g_batch_vertex_counter > 0) {
    device->SetFVF(m_batchFVF);
    const HRESULT hr = device->SetTexture(0, m_batchTexture ? m_batchTexture->Texture2D() : nullptr);
    if (FAILED(hr)) print_log("%s: %s", "D3D_SetTexture", HResultToText(hr));
    device->SetRenderState(D3DRS_ZENABLE, m_batchDepthTest);
    device->DrawIndexedPrimitiveUP(D3DPT_TRIANGLELIST, 0, g_batch_vertex_counter, g_batch_vertex_counter / 2,
                                   g_batch_indices, D3DFMT_INDEX16, g_batch_vertices, m_batchStride);
    ++g_batch_draw_calls;
  }
  g_batch_vertex_counter = 0;
}

bool CVertexMgr::Draw() {
  if (!HoldsAny()) return false;
  saved_binding_t binding;
  SavedSamplerState address_u(D3DSAMP_ADDRESSU, D3DTADDRESS_WRAP);
  SavedSamplerState address_v(D3DSAMP_ADDRESSV, D3DTADDRESS_WRAP);
  SavedRenderState depth(D3DRS_ZENABLE, FALSE);
  SavedRenderState lighting(D3DRS_LIGHTING, FALSE);
  if (D3DApplication* app = g_D3DApplication) {
    D3DXMATRIX identity;
    D3DXMatrixIdentity(&identity);
    app->SetTransform(D3DTS_WORLD, &identity);
  }
  g_batch_vertex_counter = 0;
  std::int32_t first = 0;
  while (first < m_billboards.Count() &&
         !(m_billboards.slots[first] && draw_mask_matches(*m_billboards.slots[first])))
    ++first;
  if (first < m_billboards.Count()) TakeBatchState(*m_billboards.slots[first]);
  for (std::int32_t i = first; i < m_billboards.Count(); ++i) {
    prefetch_billboard_head(m_billboards, i + kPrefetchBillboardsAhead);
    CBillboard* billboard = m_billboards.slots[i];
    if (!billboard || billboard->m_time < 0 || !draw_mask_matches(*billboard)) continue;
    if (!(billboard->m_flags & CBillboard::kUpdatedOnce)) {
      if (!billboard->Update(0)) {
        Release(i, billboard);
        continue;
      }
      billboard->m_flags |= CBillboard::kUpdatedOnce;
    }
    // A piece whose position or size is not finite would stretch across the screen.
    if (!billboard->IsFinitePiece()) continue;
    if (billboard->m_texture != m_batchTexture || billboard->m_depthTest != m_batchDepthTest ||
        billboard->GetFVF() != m_batchFVF || g_batch_vertex_counter >= kBatchVertexCount - 3) {
      Flush();
      TakeBatchState(*billboard);
    }
    g_batch_vertex_counter += billboard->BuildVertices(g_batch_vertices + m_batchStride * g_batch_vertex_counter);
  }
  Flush();
  return HoldsAny();
}

CVertexMgr* GetVertexMgr(int layer) {
  return layer >= 0 && layer < kBillboardLayerCount ? g_vertex_mgrs[layer] : nullptr;
}

namespace {
BillboardObserver g_billboard_observer = nullptr;
}  // namespace

BillboardObserver SetBillboardObserver(BillboardObserver observer) {
  BillboardObserver previous = g_billboard_observer;
  static const bool restorable = (ostrel::on_restore([] { g_billboard_observer = nullptr; }), true);
  (void)restorable;
  g_billboard_observer = observer;
  return previous;
}

CBillboard* AddBillboard(CBillboard* billboard) {
  if (!billboard) return nullptr;
  if (billboard->m_flags & CBillboard::kHeld) return billboard;
  if (billboard->m_layer < 0 || billboard->m_layer >= kBillboardLayerCount) {
    print_log("AddBillboard: no billboard layer %d", billboard->m_layer);
    if (!(billboard->m_flags & CBillboard::kKeep)) delete billboard;
    return nullptr;
  }
  CVertexMgr* mgr = g_vertex_mgrs[billboard->m_layer];
  if (!mgr) mgr = new CVertexMgr(billboard->m_layer);
  mgr->Hold(billboard);
  if (g_billboard_observer) g_billboard_observer(*billboard);
  return billboard;
}

CBillboard* AddTexturedBillboard(const char* texture_name, CBillboard* billboard) {
  if (!AddBillboard(billboard)) return nullptr;
  D3DTexture* texture = nullptr;
  GetEffectTexture(&texture, texture_name);
  billboard->SetTexture(texture);
  return billboard;
}
