#include "field/blend_draw.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <mutex>
#include <vector>

#include "base/log_print.h"
#include "field/model.h"
#include "field/model_batch.h"
#include "platform/d3d/d3d_application.h"
#include "platform/d3d/d3d_mesh.h"
#include "platform/d3d/d3d_object.h"
#include "platform/d3d/d3d_texture.h"

namespace {

IDirect3DDevice9* BlendDevice() { return g_D3DApplication ? g_D3DApplication->device : nullptr; }

// One subset found by the depth-sorted draw.
struct SortEntry {
  D3DXVECTOR3 view;  // the subset's centre in view space
  CModel* model;
  D3DXFRAME* frame;
  D3DXMESHCONTAINER* container;
  SSubsetInfo* subset;
  bool joined = false;  // a batch's joined mesh, already in world space
};

// The sorted draw's own record, handed to the callbacks as their user data.
struct SortingContext {
  std::vector<SortEntry> entries;
  D3DXMATRIX view;
  void* user = nullptr;
  // The view inputs' number while the models collect: nothing a collect
  // runs changes them, so a model's view test holds for the whole walk,
  // and for later ones with the same inputs.
  std::uint64_t viewInputs = 0;
  // A piece in view places its object and sets the world of each matching
  // container before its subsets are collected. A batch's piece whose
  // matching subsets are all drawn joined collects nothing, so its placing
  // waits to the end of the walk: the last such piece of each object (unless
  // another piece of the object placed it after), and the last piece
  // visited, if it waited, sets the world. Nothing reads either between.
  std::vector<CModel*> waiting;
  CModel* lastVisit = nullptr;  // the last piece visited, if it waited
  // The batch last asked whether it draws joined every subset the walk
  // matches, and the answer: a batch's pieces mostly come in a row.
  const std::vector<ModelBatchPart>* askedParts = nullptr;
  bool allJoined = false;
};

// The skinning queued by the last advance has finished before anything draws.
void WaitForSkinning() {
  if (g_SkinningPending) {
    D3DObject::WaitSkinning();
  } else {
    std::lock_guard<std::recursive_mutex> lock(g_MeshLock);
  }
}

// The mirrored flag swaps clockwise and counter-clockwise culling.
DWORD MirroredCull(DWORD cull) {
  if (cull == D3DCULL_CW) return D3DCULL_CCW;
  if (cull == D3DCULL_CCW) return D3DCULL_CW;
  return cull;
}

bool Matches(const SSubsetInfo& r, bool anyLayer) {
  const ModelDrawContext& c = CurrentModelDraw();
  return !r.vertices.empty() && (r.flags & c.mask) != 0 && (anyLayer || r.layer == c.layer) && r.blend == c.blend;
}

// Material, texture 0 and the mesh's subset: what draws a subset that has no
// callback of its own, or whose callback left it to this.
HRESULT DrawSubsetDefault(CModel* model, D3DXFRAME* frame, D3DXMESHCONTAINER* c, SSubsetInfo& r, void* user) {
  if (r.draw && r.draw(model, frame, c, &r, user) != 0) return S_OK;
  IDirect3DDevice9* device = BlendDevice();
  if (!device) return E_FAIL;
  auto* mesh = static_cast<D3DMesh*>(c);
  if (r.index < c->NumMaterials) device->SetMaterial(&c->pMaterials[r.index].MatD3D);
  D3DTexture* texture = r.index < mesh->textures.size() ? mesh->textures[r.index].get() : nullptr;
  const HRESULT set = device->SetTexture(0, texture ? texture->texture.get() : nullptr);
  if (FAILED(set)) log_fail(set, "D3D_SetTexture");
  return c->MeshData.pMesh ? c->MeshData.pMesh->DrawSubset(r.index) : E_FAIL;
}

// Visits each subset of the frame tree that the draw context matches, the
// container's world transform set before its first; a failed visit ends
// the walk with its result.
template <class F>
HRESULT ForEachMatchingSubset(D3DXFRAME* frame, bool anyLayer, const F& visit) {
  for (; frame; frame = frame->pFrameSibling) {
    for (D3DXMESHCONTAINER* c = frame->pMeshContainer; c; c = c->pNextMeshContainer) {
      std::vector<SSubsetInfo>* subsets = SubsetsOf(c);
      if (!subsets) continue;
      bool worldSet = false;
      for (SSubsetInfo& r : *subsets) {
        if (!Matches(r, anyLayer)) continue;
        if (!worldSet) D3DMesh::SetWorld(frame, static_cast<D3DMesh*>(c));
        worldSet = true;
        const HRESULT hr = visit(frame, c, r);
        if (FAILED(hr)) return hr;
      }
    }
    const HRESULT hr = ForEachMatchingSubset(frame->pFrameFirstChild, anyLayer, visit);
    if (FAILED(hr)) return hr;
  }
  return S_OK;
}

HRESULT DrawFrameSubsets(CModel* model, D3DXFRAME* frame) {
  return ForEachMatchingSubset(frame, false, [model](D3DXFRAME* f, D3DXMESHCONTAINER* c, SSubsetInfo& r) {
    return DrawSubsetDefault(model, f, c, r, CurrentModelDraw().user);
  });
}

HRESULT CollectFrameSubsets(CModel* model, D3DXFRAME* frame, SortingContext& sorting, bool anyLayer) {
  return ForEachMatchingSubset(frame, anyLayer, [model, &sorting](D3DXFRAME* f, D3DXMESHCONTAINER* c, SSubsetInfo& r) {
    // A level subset of a batch is the batch's first piece's entry.
    if (model->m_Batch && JoinedInSortedDraw(model, c, static_cast<std::size_t>(&r - SubsetsOf(c)->data())))
      return S_OK;
    const D3DXMATRIX toView = g_D3DApplication->world * sorting.view;
    D3DXVECTOR3 centre;
    D3DXVec3TransformCoord(&centre, &r.center, &toView);
    sorting.entries.push_back({centre, model, f, c, &r});
    return S_OK;
  });
}

// Whether the batch draws joined every subset of the piece's that the draw
// context matches.
bool AllJoinedInSortedDraw(SortingContext& sorting, const CModel& piece, bool anyLayer) {
  const std::vector<ModelBatchPart>* parts = BatchParts(&piece);
  if (parts == sorting.askedParts) return sorting.allJoined;
  sorting.askedParts = parts;
  sorting.allJoined = std::all_of(parts->begin(), parts->end(), [anyLayer](const ModelBatchPart& part) {
    const std::vector<SSubsetInfo>& subsets = *SubsetsOf(part.source);
    for (std::size_t k = 0; k < subsets.size(); ++k)
      if (Matches(subsets[k], anyLayer) && !part.JoinedInSorted(k)) return false;
    return true;
  });
  return sorting.allJoined;
}

void WaitToPlace(SortingContext& sorting, CModel* piece) {
  const auto sameObject = [piece](const CModel* m) { return m->Object() == piece->Object(); };
  // Pieces of one object mostly come in a row: the last one waiting first.
  const auto same = !sorting.waiting.empty() && sameObject(sorting.waiting.back())
                        ? sorting.waiting.end() - 1
                        : std::find_if(sorting.waiting.begin(), sorting.waiting.end(), sameObject);
  if (same != sorting.waiting.end())
    *same = piece;
  else
    sorting.waiting.push_back(piece);
  sorting.lastVisit = piece;
}

void PlacedNow(SortingContext& sorting, const CModel& piece) {
  std::erase_if(sorting.waiting, [&piece](const CModel* m) { return m->Object() == piece.Object(); });
  sorting.lastVisit = nullptr;
}

void PlaceWaiting(SortingContext& sorting, bool anyLayer) {
  for (CModel* piece : sorting.waiting) piece->ApplyRootTransform();
  if (CModel* last = sorting.lastVisit) {
    last->ApplyRootTransform();
    // The walk sets the world of each matching container, as the piece's
    // own collect would have; it visits nothing.
    ForEachMatchingSubset(last->RootFrame(), anyLayer,
                          [](D3DXFRAME*, D3DXMESHCONTAINER*, SSubsetInfo&) { return S_OK; });
  }
  sorting.waiting.clear();
  sorting.lastVisit = nullptr;
  sorting.askedParts = nullptr;  // the next walk may match other subsets
}

HRESULT DrawSortedEntries(SortingContext& sorting) {
  std::stable_sort(sorting.entries.begin(), sorting.entries.end(),
                   [](const SortEntry& a, const SortEntry& b) { return a.view.z > b.view.z; });
  const SortEntry* previous = nullptr;
  HRESULT result = S_OK;
  for (const SortEntry& e : sorting.entries) {
    if (e.joined) {
      D3DXMatrixIdentity(&g_D3DApplication->world);
      if (IDirect3DDevice9* device = BlendDevice()) device->SetTransform(D3DTS_WORLD, &g_D3DApplication->world);
      previous = nullptr;
      const HRESULT hr = DrawSubsetDefault(e.model, e.frame, e.container, *e.subset, &sorting);
      if (FAILED(hr)) {
        result = hr;
        break;
      }
      continue;
    }
    // Pieces that share an object share its frames: each piece's frame
    // matrices are its own only once its root transform is applied.
    const bool newModel = !previous || previous->model != e.model;
    if (newModel) e.model->ApplyRootTransform();
    if (newModel || previous->frame != e.frame || previous->container != e.container)
      D3DMesh::SetWorld(e.frame, static_cast<D3DMesh*>(e.container));
    previous = &e;
    const SSubsetInfo& r = *e.subset;
    if (e.model->m_DrawHook &&
        e.model->m_DrawHook(e.model, 1, r.blend, r.layer, r.flags, &sorting, e.model->m_HookData) != 0)
      continue;
    const HRESULT hr = DrawSubsetDefault(e.model, e.frame, e.container, *e.subset, &sorting);
    if (e.model->m_DrawHook) e.model->m_DrawHook(e.model, 0, r.blend, r.layer, r.flags, &sorting, e.model->m_HookData);
    if (FAILED(hr)) {
      result = hr;
      break;
    }
  }
  sorting.entries.clear();
  return result;
}

// Every drawn model in list order from the place given; by index, so a
// model a callback removes does not invalidate the walk.
template <class F>
void ForEachDrawnModel(std::size_t from, const F& visit) {
  const std::vector<CModel*>& models = ModelList();
  for (std::size_t i = from; i < models.size(); ++i)
    if (models[i]->m_Flags & CModel::kDrawn) visit(models[i]);
}

// A model a blend mode's draws may visit: its place in the list and the
// highest layer it takes part in.
struct IndexEntry {
  std::size_t at;
  std::int32_t top;
};

// For each blend mode, in list order, the models whose visit can do
// anything in its draws: those with a subset of the mode, and those with a
// hook (on every layer). A model without an information block and hook is
// out of view to them all. Whether a model is drawn is asked at the visit:
// its flags are set in place. A floor's thousands of pieces would otherwise
// be walked once per blend mode, layer and pass for a handful of models.
// The layer draws skip a batch's pieces other than the first (which draws
// the batch); the sorted draws take them all. Built again whenever
// `ModelDrawChanges` moves.
struct BlendIndex {
  std::vector<IndexEntry> all, alone;
};

const BlendIndex& BlendEntries(std::int32_t blend) {
  static std::uint64_t built = 0;
  static BlendIndex index[kFieldBlendModes];
  if (built != ModelDrawChanges()) {
    for (BlendIndex& b : index) {
      b.all.clear();
      b.alone.clear();
    }
    const std::vector<CModel*>& models = ModelList();
    for (std::size_t i = 0; i < models.size(); ++i) {
      const CModel& model = *models[i];
      const SModelInfo* info = model.Info();
      const bool hook = static_cast<bool>(model.m_DrawHook);
      if (!info && !hook) continue;
      const bool follower = model.m_Batch && !LedBatchParts(&model);
      for (int b = 0; b < kFieldBlendModes; ++b) {
        const std::int32_t top = hook ? INT32_MAX : info->maxLayer[b];
        if (top < 0) continue;
        index[b].all.push_back({i, top});
        if (!follower) index[b].alone.push_back({i, top});
      }
    }
    built = ModelDrawChanges();
  }
  return index[blend];
}

// Every drawn model of the blend mode's index that takes part in the layer,
// in list order. A visit that changes what the index was made from hands
// the rest of the walk to the walk by index over the live list, from the
// place after the visited model: the models visited are those that walk
// alone would visit.
template <class F>
void ForEachDrawnModelOf(std::int32_t blend, std::int32_t layer, bool followers, const F& visit) {
  if (blend < 0 || blend >= kFieldBlendModes) return ForEachDrawnModel(0, visit);
  const std::uint64_t changes = ModelDrawChanges();
  const BlendIndex& index = BlendEntries(blend);
  const std::vector<IndexEntry>& entries = followers ? index.all : index.alone;
  const std::vector<CModel*>& models = ModelList();
  for (std::size_t j = 0; j < entries.size(); ++j) {
    const IndexEntry e = entries[j];
    if (layer > e.top) continue;
    if (models[e.at]->m_Flags & CModel::kDrawn) visit(models[e.at]);
    if (ModelDrawChanges() != changes) return ForEachDrawnModel(e.at + 1, visit);
  }
}

}  // namespace

ModelDrawContext& CurrentModelDraw() {
  static ModelDrawContext context;
  return context;
}

namespace {

// What a model's view test reads besides the model, bit for bit (the
// padding cleared, so a byte compare tells).
struct ViewInputs {
  const D3DApplication* app;
  IDirect3DDevice9* device;
  bool fog;  // the fog ends the view, at fogEnd
  DWORD fogEnd;
  float nearZ, farZ;
  D3DXMATRIX view, projection;
  D3DVIEWPORT9 viewport;
  UINT width, height;
};

void ReadViewInputs(ViewInputs& v) {
  std::memset(&v, 0, sizeof v);
  v.app = g_D3DApplication;
  v.width = g_PresentParameters.BackBufferWidth;
  v.height = g_PresentParameters.BackBufferHeight;
  if (!v.app) return;
  v.device = BlendDevice();
  DWORD fog = 0;
  v.fog = v.device && SUCCEEDED(v.device->GetRenderState(D3DRS_FOGENABLE, &fog)) && fog &&
          SUCCEEDED(v.device->GetRenderState(D3DRS_FOGEND, &v.fogEnd));
  if (!v.fog) v.fogEnd = 0;
  v.nearZ = v.app->nearZ;
  v.farZ = v.app->farZ;
  v.view = v.app->view;
  v.projection = v.app->projection;
  v.viewport = v.app->viewport;
}

}  // namespace

std::uint64_t ViewInputsId() {
  // A frame's passes come back to the same few views frame after frame: the
  // last few inputs seen keep their numbers.
  constexpr int kKept = 4;
  static ViewInputs kept[kKept];
  static std::uint64_t ids[kKept] = {};
  static std::uint64_t next = 1;
  static int oldest = 0;
  ViewInputs now;
  ReadViewInputs(now);
  for (int i = 0; i < kKept; ++i)
    if (ids[i] && std::memcmp(&now, &kept[i], sizeof now) == 0) return ids[i];
  std::memcpy(&kept[oldest], &now, sizeof now);
  ids[oldest] = next++;
  const std::uint64_t id = ids[oldest];
  oldest = (oldest + 1) % kKept;
  return id;
}

bool CModel::IsVisibleInView(std::uint64_t view) const {
  const SModelInfo* info = Info();
  for (const SeenInView& seen : m_Seen)
    if (seen.view == view && seen.info == info) return seen.visible;
  SeenInView& slot = m_Seen[m_SeenNext];
  m_SeenNext = static_cast<std::uint8_t>((m_SeenNext + 1) % std::size(m_Seen));
  slot = {view, info, IsVisible()};
  return slot.visible;
}

void CModel::ForgetViews() const {
  for (SeenInView& seen : m_Seen) seen.view = 0;
}

bool CModel::IsVisible() const {
  const SModelInfo* info = Info();
  if (!info || !g_D3DApplication) return false;
  const D3DApplication& app = *g_D3DApplication;
  const D3DXMATRIX toView = m_Placement * app.view;
  D3DXVECTOR3 c;
  D3DXVec3TransformCoord(&c, &info->center, &toView);
  const float r = info->radius;
  const float nearZ = app.nearZ, farZ = app.farZ;
  if (c.z + r < nearZ || c.z - r > farZ) return false;
  if (IDirect3DDevice9* device = BlendDevice()) {
    DWORD fog = 0, end = 0;
    if (SUCCEEDED(device->GetRenderState(D3DRS_FOGENABLE, &fog)) && fog &&
        SUCCEEDED(device->GetRenderState(D3DRS_FOGEND, &end))) {
      float fogEnd;
      std::memcpy(&fogEnd, &end, sizeof fogEnd);
      if (c.z - r > fogEnd) return false;
    }
  }
  D3DXMATRIX identity;
  D3DXMatrixIdentity(&identity);
  // Both points through one projection: its matrix is made once.
  const D3DXVECTOR3 points[2] = {{r, -r, std::clamp(c.z - r, nearZ, farZ)}, {c.x, c.y, std::clamp(c.z, nearZ, farZ)}};
  D3DXVECTOR3 projected[2];
  D3DXVec3ProjectArray(projected, sizeof(D3DXVECTOR3), points, sizeof(D3DXVECTOR3), &app.viewport, &app.projection,
                       &identity, &identity, 2);
  const D3DXVECTOR3& p = projected[0];
  const D3DXVECTOR3& s = projected[1];
  const float width = static_cast<float>(g_PresentParameters.BackBufferWidth);
  const float height = static_cast<float>(g_PresentParameters.BackBufferHeight);
  return -p.x < s.x && s.x < width + p.x && -p.y < s.y && s.y < height + p.y;
}

// Whether the model has a subset of the blend mode on the layer (any layer
// with kEveryLayer): a model without one and without a hook to call skips
// the visibility test and its frames, which a floor of thousands of pieces
// would otherwise pay once per blend mode and layer.
namespace {

bool HasBlendLayer(const CModel& model, std::int32_t blend, std::int32_t layer) {
  if (model.m_DrawHook) return true;
  const SModelInfo* info = model.Info();
  if (!info || blend < 0 || blend >= kFieldBlendModes) return false;
  return info->maxLayer[blend] >= 0 && (layer == kEveryLayer || info->maxLayer[blend] >= layer);
}

}  // namespace

namespace {

// A batch's joined meshes are in world space, and its pieces are not tested
// one by one for view: the rasteriser drops what lies outside.
HRESULT DrawJoinedPieces(CModel* lead, const std::vector<ModelBatchPart>& parts, std::int32_t blend,
                         std::int32_t layer) {
  const SModelInfo* info = lead->Info();
  if (!HasBlendLayer(*lead, blend, layer) || !info) return S_OK;
  ModelDrawContext& context = CurrentModelDraw();
  D3DXMatrixIdentity(&g_D3DApplication->world);
  if (IDirect3DDevice9* device = BlendDevice()) device->SetTransform(D3DTS_WORLD, &g_D3DApplication->world);
  const std::int32_t first = layer == kEveryLayer ? 0 : layer;
  const std::int32_t last = layer == kEveryLayer ? info->maxLayer[blend] : layer;
  for (std::int32_t k = first; k <= last; ++k) {
    context.layer = k;
    for (const ModelBatchPart& part : parts)
      for (SSubsetInfo& r : *SubsetsOf(part.source)) {
        if (!Matches(r, false)) continue;
        const HRESULT hr = DrawSubsetDefault(lead, part.frame, part.joined, r, context.user);
        if (FAILED(hr)) return hr;
      }
  }
  return S_OK;
}

// The level subsets of the batch the model leads: one entry each, at its
// world middle, drawing the joined mesh. The batch's pieces are not tested
// one by one for view.
void CollectJoinedSubsets(CModel* lead, SortingContext& sorting, bool anyLayer) {
  const std::vector<ModelBatchPart>* parts = LedBatchParts(lead);
  if (!parts) return;
  for (const ModelBatchPart& part : *parts) {
    std::vector<SSubsetInfo>& subsets = *SubsetsOf(part.source);
    for (std::size_t k = 0; k < subsets.size() && k < part.level.size(); ++k) {
      if (!part.level[k] || !Matches(subsets[k], anyLayer)) continue;
      D3DXVECTOR3 centre;
      D3DXVec3TransformCoord(&centre, &part.middle[k], &sorting.view);
      sorting.entries.push_back({centre, lead, part.frame, part.joined, &subsets[k], true});
    }
  }
}

}  // namespace

HRESULT CModel::DrawBlendGroup(std::int32_t blend, std::int32_t layer, std::uint32_t mask, void* user) {
  ModelDrawContext& context = CurrentModelDraw();
  if (m_Batch) {
    const std::vector<ModelBatchPart>* parts = LedBatchParts(this);
    if (!parts) return S_OK;
    context = {blend, layer, mask, user};
    return DrawJoinedPieces(this, *parts, blend, layer);
  }
  if (!HasBlendLayer(*this, blend, layer) || !IsVisible()) return S_OK;
  context = {blend, layer, mask, user};
  ApplyRootTransform();
  WaitForSkinning();
  if (m_DrawHook && m_DrawHook(this, 1, blend, layer, mask, user, m_HookData) != 0) return S_OK;
  IDirect3DDevice9* device = BlendDevice();
  DWORD cull = 0;
  bool exchanged = false;
  if ((m_Flags & kMirrored) && device && SUCCEEDED(device->GetRenderState(D3DRS_CULLMODE, &cull)) &&
      MirroredCull(cull) != cull) {
    device->SetRenderState(D3DRS_CULLMODE, MirroredCull(cull));
    exchanged = true;
  }
  HRESULT result = S_OK;
  const SModelInfo* info = Info();
  if (layer == kEveryLayer && info) {
    const std::int32_t top = blend >= 0 && blend < kFieldBlendModes ? info->maxLayer[blend] : -1;
    for (std::int32_t k = 0; k <= top; ++k) {
      context.layer = k;
      result = DrawFrameSubsets(this, RootFrame());
      if (FAILED(result)) break;
    }
  } else {
    result = DrawFrameSubsets(this, RootFrame());
  }
  if (m_DrawHook) m_DrawHook(this, 0, blend, layer, mask, user, m_HookData);
  if (exchanged) device->SetRenderState(D3DRS_CULLMODE, cull);
  return result;
}

HRESULT CModel::CollectBlendGroup(void* sorting) {
  const ModelDrawContext& draw = CurrentModelDraw();
  if (!HasBlendLayer(*this, draw.blend, draw.layer)) return S_OK;
  SortingContext& record = *static_cast<SortingContext*>(sorting);
  const bool anyLayer = draw.layer == kEveryLayer;
  if (m_Batch) CollectJoinedSubsets(this, record, anyLayer);
  if (!IsVisibleInView(record.viewInputs)) return S_OK;
  if (m_Batch && AllJoinedInSortedDraw(record, *this, anyLayer)) {
    WaitToPlace(record, this);
    return S_OK;
  }
  PlacedNow(record, *this);
  ApplyRootTransform();
  return CollectFrameSubsets(this, RootFrame(), record, anyLayer);
}

int DrawBlendGroup(std::int32_t blend, std::int32_t layer, std::uint32_t mask, void* user) {
  WaitForSkinning();
  const auto draw = [&](std::int32_t k) {
    ForEachDrawnModelOf(blend, k, false, [&](CModel* model) { model->DrawBlendGroup(blend, k, mask, user); });
  };
  if (layer == kEveryLayer) {
    const int top = GetMaxLayer(blend);
    for (int k = 0; k <= top; ++k) draw(k);
  } else {
    draw(layer);
  }
  return 0;
}

HRESULT DrawBlendGroupSorted(std::int32_t blend, std::int32_t layer, std::uint32_t mask, void* user) {
  IDirect3DDevice9* device = BlendDevice();
  if (!device || !g_D3DApplication) return E_FAIL;
  SortingContext sorting;
  device->GetTransform(D3DTS_VIEW, &sorting.view);
  sorting.user = user;
  WaitForSkinning();
  ModelDrawContext& context = CurrentModelDraw();
  context = {blend, layer, mask, &sorting};
  // The models collect by the draw record as it stands: a callback of the
  // last layer's draws may have drawn something else in between.
  auto collect = [&sorting, &context] {
    sorting.viewInputs = ViewInputsId();
    ForEachDrawnModelOf(context.blend, context.layer, true,
                        [&sorting](CModel* model) { model->CollectBlendGroup(&sorting); });
    PlaceWaiting(sorting, context.layer == kEveryLayer);
  };
  if (layer != kEveryLayer) {
    collect();
    return DrawSortedEntries(sorting);
  }
  const int top = GetMaxLayer(blend);
  HRESULT result = S_OK;
  for (int k = 0; k <= top; ++k) {
    context.layer = k;
    collect();
    const HRESULT hr = DrawSortedEntries(sorting);
    if (FAILED(hr) && SUCCEEDED(result)) result = hr;
  }
  return result;
}
