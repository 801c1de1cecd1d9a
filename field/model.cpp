#include "field/model.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <mutex>
#include <new>
#include <string>
#include <unordered_map>
#include <utility>

#include "base/log_print.h"
#include "field/geometry.h"
#include "field/material_extension.h"
#include "field/model_batch.h"
#include "field/render_state.h"
#include "field/subset_setup.h"
#include "platform/d3d/d3d_mesh.h"
#include "platform/d3d/d3d_object.h"

std::int32_t MaxLayerTable[kFieldBlendModes] = {-1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1,
                                                -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1};
double FieldClock = 0;

namespace {

// What the field adds to loaded objects: the subset records of each mesh
// container and the information block of each object. A duplicate's copied
// containers and the duplicate itself point at its source's tables, so an
// object is prepared once however many models show it.
struct PreparedTables {
  std::unordered_map<const D3DXMESHCONTAINER*, std::shared_ptr<std::vector<SSubsetInfo>>> subsets;
  std::unordered_map<const D3DObject*, std::shared_ptr<SModelInfo>> infos;
};

PreparedTables& Tables() {
  static PreparedTables tables;
  return tables;
}

// Counts the changes of the information blocks' table: a model's remembered
// block stays good while the count and its object are the same (the draw
// walks ask for it once per model, blend mode and layer).
std::uint64_t g_InfoTableChanges = 1;

std::uint64_t g_ModelDrawChanges = 1;
// Models drawn or hidden, mirrored or not.
std::uint64_t g_ModelShowChanges = 0;

// The information blocks changed: every model's remembered block, and the
// draws' index, are out of date.
void InfoTableChanged() {
  ++g_InfoTableChanges;
  ++g_ModelDrawChanges;
}

// Frame, then its siblings, then its first child, as the hierarchy is drawn.
template <class F>
void ForEachFrame(D3DXFRAME* frame, const F& visit) {
  for (; frame; frame = frame->pFrameSibling) {
    visit(frame);
    ForEachFrame(frame->pFrameFirstChild, visit);
  }
}

void ReleaseSubsetTables(D3DObject* object) {
  PreparedTables& t = Tables();
  if (object->frameRoot)
    ForEachFrame(object->frameRoot, [&t](D3DXFRAME* frame) {
      for (D3DXMESHCONTAINER* c = frame->pMeshContainer; c; c = c->pNextMeshContainer) t.subsets.erase(c);
    });
  t.infos.erase(object);
  InfoTableChanged();
}

void InstallReleaseHook(D3DObject* object) {
  object->unloadCallback = [](D3DObject* o, void*) { ReleaseSubsetTables(o); };
}

// The transform a container's vertices are drawn with.
D3DXMATRIX ContainerTransform(D3DXFRAME* frame, const D3DXMESHCONTAINER* container) {
  D3DXMATRIX m;
  if (container->pSkinInfo)
    D3DXMatrixIdentity(&m);
  else
    m = static_cast<D3DFrame*>(frame)->combined;
  return m;
}

// The offset of the mesh's 3-float position, or -1.
int PositionOffset(ID3DXMesh* mesh) {
  for (const D3DVERTEXELEMENT9& e : mesh->declaration())
    if (e.Stream != 0xFF && e.Usage == D3DDECLUSAGE_POSITION && e.UsageIndex == 0 && e.Type == D3DDECLTYPE_FLOAT3)
      return e.Offset;
  return -1;
}

void Widen(D3DXVECTOR3& boxMin, D3DXVECTOR3& boxMax, const D3DXVECTOR3& p) {
  boxMin.x = std::min(boxMin.x, p.x);
  boxMin.y = std::min(boxMin.y, p.y);
  boxMin.z = std::min(boxMin.z, p.z);
  boxMax.x = std::max(boxMax.x, p.x);
  boxMax.y = std::max(boxMax.y, p.y);
  boxMax.z = std::max(boxMax.z, p.z);
}

// The box of the listed vertices of the container (all of them with a null
// list), each moved by the transform when one is given. E_FAIL for no mesh
// or no vertex.
HRESULT VerticesBox(const D3DXMESHCONTAINER* c, const std::vector<std::uint32_t>* list, const D3DXMATRIX* transform,
                    D3DXVECTOR3& boxMin, D3DXVECTOR3& boxMax) {
  if (!c || !c->MeshData.pMesh || PositionOffset(c->MeshData.pMesh) < 0) return E_FAIL;
  const HRESULT hr = list ? VertexListBoundingBox(c, *list, &boxMin, &boxMax)
                          : MeshBoundingBox(c->MeshData.pMesh, &boxMin, &boxMax, transform);
  if (FAILED(hr)) return hr;
  return boxMin.x <= boxMax.x ? S_OK : E_FAIL;
}

// Points each container of the copy at the source's subset records; the two
// trees have one shape, as a duplicate copies its source's frames.
void ShareTables(D3DXFRAME* source, D3DXFRAME* copy) {
  PreparedTables& t = Tables();
  for (; source && copy; source = source->pFrameSibling, copy = copy->pFrameSibling) {
    D3DXMESHCONTAINER* a = source->pMeshContainer;
    D3DXMESHCONTAINER* b = copy->pMeshContainer;
    for (; a && b; a = a->pNextMeshContainer, b = b->pNextMeshContainer)
      if (auto it = t.subsets.find(a); it != t.subsets.end()) t.subsets[b] = it->second;
    ShareTables(source->pFrameFirstChild, copy->pFrameFirstChild);
  }
}

// A loaded object by its file name, with the case of CP932 names folded
// (a trail byte is never taken for a letter).
D3DObject* FindLoadedObject(const char* file) {
  const std::string wanted = d3d_object_detail::LowerName(file);
  std::lock_guard<std::recursive_mutex> lock(g_MeshLock);
  for (D3DObject* o : D3DObject::List())
    if (o->frameRoot && d3d_object_detail::LowerName(o->name.c_str()) == wanted) return o;
  return nullptr;
}

// The file name of a data path, after its last separator.
const char* FilePart(const char* path) {
  const char* file = path;
  for (const char* p = path; *p; ++p)
    if (*p == '\\' || *p == '/') file = p + 1;
  return file;
}

HRESULT PrepareSubsets(CModel* model, D3DXFRAME* frame, FieldLoadContext* context, SModelInfo& info) {
  PreparedTables& t = Tables();
  for (; frame; frame = frame->pFrameSibling) {
    for (D3DXMESHCONTAINER* c = frame->pMeshContainer; c; c = c->pNextMeshContainer) {
      if (t.subsets.count(c)) continue;  // prepared through a shared object
      auto* mesh = static_cast<D3DMesh*>(c);
      auto subsets = std::make_shared<std::vector<SSubsetInfo>>(c->NumMaterials);
      t.subsets[c] = subsets;
      if (mesh->secondTextures.size() < c->NumMaterials) mesh->secondTextures.resize(c->NumMaterials);
      D3DMesh::SetWorld(frame, mesh);
      D3DMesh::SkinNow(mesh);
      const D3DXMATRIX transform = ContainerTransform(frame, c);
      D3DXVECTOR3 lo, hi;
      if (SUCCEEDED(VerticesBox(c, nullptr, &transform, lo, hi))) {
        Widen(info.boxMin, info.boxMax, lo);
        Widen(info.boxMin, info.boxMax, hi);
      }
      for (DWORD i = 0; i < c->NumMaterials; ++i) {
        SSubsetInfo& record = (*subsets)[i];
        record.index = i;
        CollectSubsetVertices(c, i, record.vertices);
        if (record.vertices.empty()) continue;
        if (SUCCEEDED(VerticesBox(c, &record.vertices, nullptr, lo, hi)))
          record.center = (lo + hi) * 0.5f;
        const HRESULT hr = SetupFieldSubset(model, frame, c, &record, context);
        if (FAILED(hr)) return hr;
      }
      for (const SSubsetInfo& record : *subsets)
        if (record.blend >= 0 && record.blend < kFieldBlendModes)
          info.maxLayer[record.blend] = std::max(info.maxLayer[record.blend], record.layer);
    }
    const HRESULT hr = PrepareSubsets(model, frame->pFrameFirstChild, context, info);
    if (FAILED(hr)) return hr;
  }
  return S_OK;
}

}  // namespace

SSubsetInfo::SSubsetInfo() = default;
SSubsetInfo::~SSubsetInfo() = default;
SSubsetInfo::SSubsetInfo(SSubsetInfo&&) noexcept = default;
SSubsetInfo& SSubsetInfo::operator=(SSubsetInfo&&) noexcept = default;

SModelInfo::SModelInfo() { std::fill(std::begin(maxLayer), std::end(maxLayer), -1); }

std::uint64_t ModelDrawChanges() { return g_ModelDrawChanges; }
void NoteModelDrawChange() { ++g_ModelDrawChanges; }
// Both counts only grow: their sum moves whenever either does.
std::uint64_t ModelBatchChanges() { return g_ModelDrawChanges + g_ModelShowChanges; }

ModelFlags& ModelFlags::operator=(int bits) {
  const auto now = static_cast<std::uint8_t>(bits);
  if ((now ^ bits_) & (CModel::kDrawn | CModel::kMirrored)) ++g_ModelShowChanges;
  bits_ = now;
  return *this;
}

std::vector<CModel*>& ModelList() {
  static std::vector<CModel*> list;
  return list;
}

std::vector<SSubsetInfo>* SubsetsOf(const D3DXMESHCONTAINER* container) {
  auto it = Tables().subsets.find(container);
  return it == Tables().subsets.end() ? nullptr : it->second.get();
}

void CollectSubsetVertices(D3DXMESHCONTAINER* container, std::uint32_t subset, std::vector<std::uint32_t>& out) {
  out.clear();
  if (!container || !container->MeshData.pMesh) return;
  ID3DXMesh* mesh = container->MeshData.pMesh;
  auto* m = static_cast<D3DMesh*>(container);
  std::vector<D3DXATTRIBUTERANGE> table = m->attributeTable;
  if (table.empty()) {
    DWORD size = 0;
    mesh->GetAttributeTable(nullptr, &size);
    table.resize(size);
    if (size) mesh->GetAttributeTable(table.data(), &size);
  }
  void* data = nullptr;
  if (FAILED(mesh->LockIndexBuffer(D3DLOCK_READONLY, &data)) || !data) return;
  const bool wide = (mesh->GetOptions() & D3DXMESH_32BIT) != 0;
  const DWORD faces = mesh->GetNumFaces();
  for (const D3DXATTRIBUTERANGE& range : table) {
    if (range.AttribId != subset || range.FaceStart >= faces) continue;
    const DWORD end = range.FaceStart + std::min(range.FaceCount, faces - range.FaceStart);
    for (DWORD f = range.FaceStart; f < end; ++f)
      for (DWORD k = 0; k < 3; ++k) {
        const std::size_t at = static_cast<std::size_t>(f) * 3 + k;
        out.push_back(wide ? static_cast<const std::uint32_t*>(data)[at] : static_cast<const std::uint16_t*>(data)[at]);
      }
  }
  mesh->UnlockIndexBuffer();
  std::sort(out.begin(), out.end());
  out.erase(std::unique(out.begin(), out.end()), out.end());
}

HRESULT ComputeBoundingBoxMesh(D3DObject* object, D3DXFRAME* frame, D3DXVECTOR3& boxMin, D3DXVECTOR3& boxMax) {
  if (g_SkinningPending) D3DObject::WaitSkinning();
  for (; frame; frame = frame->pFrameSibling) {
    for (D3DXMESHCONTAINER* c = frame->pMeshContainer; c; c = c->pNextMeshContainer) {
      D3DXVECTOR3 lo, hi;
      const HRESULT hr = VerticesBox(c, nullptr, nullptr, lo, hi);
      if (FAILED(hr)) return hr;
      auto* mesh = static_cast<D3DMesh*>(c);
      D3DMesh::SetWorld(frame, mesh);
      if (FAILED(D3DMesh::SkinNow(mesh))) {
        print_log("ComputeBoundingBoxMesh: warning.");
      } else {
        // Only the two corners move: a turned mesh's box can come out smaller.
        const D3DXMATRIX transform = ContainerTransform(frame, c);
        D3DXVec3TransformCoord(&lo, &lo, &transform);
        D3DXVec3TransformCoord(&hi, &hi, &transform);
      }
      Widen(boxMin, boxMax, lo);
      Widen(boxMin, boxMax, hi);
    }
    const HRESULT hr = ComputeBoundingBoxMesh(object, frame->pFrameFirstChild, boxMin, boxMax);
    if (FAILED(hr)) return hr;
  }
  return S_OK;
}

namespace {

// How many live models reach each highest layer of each blend mode: the
// table follows a load or a destroy in a few steps instead of a walk over
// every model, which a floor of thousands of pieces cannot afford.
std::map<std::int32_t, std::int32_t>& LayerCounts(int blend) {
  static std::map<std::int32_t, std::int32_t> counts[kFieldBlendModes];
  return counts[blend];
}

void RefreshMaxLayer(int blend) {
  const auto& counts = LayerCounts(blend);
  MaxLayerTable[blend] = counts.empty() ? -1 : counts.rbegin()->first;
}

}  // namespace

void CModel::CountLayers() {
  UncountLayers();
  NoteModelDrawChange();
  const SModelInfo* info = Info();
  if (!info) return;
  for (int b = 0; b < kFieldBlendModes; ++b) {
    m_CountedLayers[b] = info->maxLayer[b];
    if (m_CountedLayers[b] < 0) continue;
    ++LayerCounts(b)[m_CountedLayers[b]];
    RefreshMaxLayer(b);
  }
}

void CModel::UncountLayers() {
  NoteModelDrawChange();
  for (int b = 0; b < kFieldBlendModes; ++b) {
    const std::int32_t layer = std::exchange(m_CountedLayers[b], -1);
    if (layer < 0) continue;
    auto& counts = LayerCounts(b);
    if (auto it = counts.find(layer); it != counts.end() && --it->second <= 0) counts.erase(it);
    RefreshMaxLayer(b);
  }
}

namespace {
bool g_MaxLayersStale = false;
}  // namespace

void MarkMaxLayersStale() { g_MaxLayersStale = true; }
bool TakeMaxLayersStale() { return std::exchange(g_MaxLayersStale, false); }

void RebuildMaxLayers() {
  for (CModel* model : ModelList()) model->UncountLayers();
  for (CModel* model : ModelList()) {
    SModelInfo* info = model->Info();
    if (!info) continue;
    std::fill(std::begin(info->maxLayer), std::end(info->maxLayer), -1);
    ForEachFrame(model->Object()->frameRoot, [info](D3DXFRAME* frame) {
      for (D3DXMESHCONTAINER* c = frame->pMeshContainer; c; c = c->pNextMeshContainer)
        if (const auto* subsets = SubsetsOf(c))
          for (const SSubsetInfo& r : *subsets)
            if (r.blend >= 0 && r.blend < kFieldBlendModes)
              info->maxLayer[r.blend] = std::max(info->maxLayer[r.blend], r.layer);
    });
  }
  for (CModel* model : ModelList()) model->CountLayers();
}

int GetMaxLayer(std::int32_t blend) {
  return blend >= 0 && blend < kFieldBlendModes ? MaxLayerTable[blend] : -1;
}

CModel::CModel() {
  std::fill(std::begin(m_CountedLayers), std::end(m_CountedLayers), -1);
  D3DXMATRIX identity;
  D3DXMatrixIdentity(&identity);
  SetPlacement(identity, identity);
  ModelList().push_back(this);
  NoteModelDrawChange();
}

CModel::~CModel() {
  LeaveModelBatch(this);
  ReleaseObject();
  // A stage's models mostly go in the order they came: found near the front.
  auto& list = ModelList();
  if (auto it = std::find(list.begin(), list.end(), this); it != list.end()) list.erase(it);
  NoteModelDrawChange();
}

LONG CModel::Release() {
  const LONG left = --m_RefCount;
  if (left == 0) delete this;
  return left;
}

void CModel::ReleaseObject() {
  LeaveModelBatch(this);
  UncountLayers();
  m_Object.reset();
}

void CModel::SetPlacement(const D3DXMATRIX& local, const D3DXMATRIX& world) {
  m_Local = local;
  m_World = world;
  m_Placement = m_Local * m_World;
  ForgetViews();
  if (m_Batch) MoveInModelBatch(this);
}

D3DXFRAME* CModel::RootFrame() const { return m_Object ? m_Object->frameRoot : nullptr; }

SModelInfo* CModel::Info() const {
  if (!m_Object) return nullptr;
  if (m_InfoChanges == g_InfoTableChanges && m_InfoObject == m_Object.get()) return m_Info;
  auto it = Tables().infos.find(m_Object.get());
  m_Info = it == Tables().infos.end() ? nullptr : it->second.get();
  m_InfoObject = m_Object.get();
  m_InfoChanges = g_InfoTableChanges;
  return m_Info;
}

void CModel::ApplyRootTransform() {
  if (!m_Object) return;
  m_Object->world = m_Placement;
  m_Object->flags |= D3DObject::kFramesDirty;
  if (m_Object->frameRoot) {
    D3DObject::UpdateFrameMatrices(m_Object->frameRoot, &m_Object->world);
    m_Object->flags &= ~D3DObject::kFramesDirty;
  }
}

bool IsObjectPrepared(const char* path) {
  if (!path) return false;
  const D3DObject* found = FindLoadedObject(FilePart(path));
  return found && Tables().infos.count(found) != 0;
}

HRESULT CModel::Load(const char* path, FieldLoadContext* context, const D3DXMATRIX* local, bool privateCopy) {
  ReleaseObject();
  if (g_SkinningPending) D3DObject::WaitSkinning();
  if (!path || !*path) return log_fail(E_INVALIDARG, "CModel::Load");
  const char* file = FilePart(path);
  PreparedTables& tables = Tables();
  if (D3DObject* found = FindLoadedObject(file)) {
    if (privateCopy || found->controller) {
      auto copy = com_ptr<D3DObject>::attach(found->Duplicate());
      if (!copy) return log_fail_path(E_FAIL, "CModel::Load", path);
      copy->animation = -1;
      copy->time = 0;
      if (auto it = tables.infos.find(found); it != tables.infos.end()) {
        ShareTables(found->frameRoot, copy->frameRoot);
        tables.infos[copy.get()] = it->second;
        InfoTableChanged();
      }
      InstallReleaseHook(copy);
      m_Object = std::move(copy);
    } else {
      m_Object = com_ptr<D3DObject>::share(found);
    }
  } else {
    auto fresh = com_ptr<D3DObject>::attach(new (std::nothrow) D3DObject());
    if (!fresh) return log_fail_path(E_OUTOFMEMORY, "CModel::Load", path);
    const HRESULT hr = fresh->Load(path);  // logs its own failure
    if (FAILED(hr)) return hr;
    if (!fresh->frameRoot) return log_fail_path(E_FAIL, "CModel::Load", path);
    m_Object = std::move(fresh);
  }
  SetPlacement(local ? m_Object->baseTransform * *local : m_Object->baseTransform, m_World);
  if (!Info()) {
    // Prepared in model space: the box and the subset centres do not depend
    // on where the first model that used the object stood.
    m_Object->Advance(0);
    D3DXMatrixIdentity(&m_Object->world);
    D3DObject::UpdateFrameMatrices(m_Object->frameRoot, &m_Object->world);
    auto info = std::make_shared<SModelInfo>();
    tables.infos[m_Object.get()] = info;
    InfoTableChanged();
    InstallReleaseHook(m_Object);
    const HRESULT hr = PrepareSubsets(this, m_Object->frameRoot, context, *info);
    if (FAILED(hr)) {
      // A half-prepared object is not shown: its tables go with it.
      ReleaseSubsetTables(m_Object);
      ReleaseObject();
      return log_fail_path(hr, "CModel::Load", path);
    }
    info->center = (info->boxMin + info->boxMax) * 0.5f;
    const D3DXVECTOR3 diagonal = info->boxMax - info->boxMin;
    info->radius = D3DXVec3Length(&diagonal) * 0.5f;
  }
  CountLayers();
  ApplyRootTransform();
  ForgetViews();  // a block just prepared may sit where a freed one did
  return S_OK;
}

void CModel::SetMatrix(const D3DXMATRIX& world) {
  SetPlacement(m_Local, world);
  ApplyRootTransform();
}

HRESULT CModel::SetAnimation(const char* name, double transition) {
  if (!m_Object) return log_fail(E_FAIL, "CModel::SetAnimation");
  const INT index = m_Object->FindAnimation(name ? name : "");
  if (index < 0) return log_fail(E_FAIL, "CModel::SetAnimation", name ? name : "");
  return m_Object->SetAnimation(index, transition);
}

double CModel::AdvanceClock(double step) {
  double used = step;
  if (m_Flags & kClockSynced) {
    used = FieldClock - m_Time;
    if (used < 0) used = 0;
    m_Time = FieldClock;
  } else {
    m_Time += step * m_Speed;
  }
  return used;
}

bool CModel::ObjectMovesAlone() const {
  const D3DObject* object = m_Object.get();
  if (!object || object->controller || (object->flags & D3DObject::kWorldDirty)) return false;
  bool alone = true;
  ForEachFrame(object->frameRoot, [&alone](D3DXFRAME* frame) {
    for (D3DXMESHCONTAINER* c = frame->pMeshContainer; c && alone; c = c->pNextMeshContainer) {
      if (c->pSkinInfo) alone = false;
      if (const auto* subsets = SubsetsOf(c))
        for (const SSubsetInfo& r : *subsets)
          if (r.update) alone = false;
    }
  });
  return alone;
}

void CModel::Advance(double step, void* user) {
  const double used = AdvanceClock(step);
  if (!m_Object) return;
  m_Object->world = m_Placement;
  m_Object->flags |= D3DObject::kFramesDirty;
  m_Object->Advance(used);
  const double animationStep = used * m_Speed;
  D3DObject* object = m_Object.get();
  bool stop = false;
  ForEachFrame(object->frameRoot, [&](D3DXFRAME* frame) {
    for (D3DXMESHCONTAINER* c = frame->pMeshContainer; c && !stop; c = c->pNextMeshContainer) {
      auto* mesh = static_cast<D3DMesh*>(c);
      if (FAILED(object->QueueSkinning(mesh))) {
        stop = true;
        return;
      }
      auto* subsets = SubsetsOf(c);
      if (!subsets) continue;
      bool worldSet = false;
      for (SSubsetInfo& r : *subsets) {
        if (r.vertices.empty() || !r.update || r.flags == 0) continue;
        if (!worldSet) D3DMesh::SetWorld(frame, mesh);
        worldSet = true;
        r.update(this, frame, c, &r, user, animationStep);
      }
    }
  });
}

namespace {

// One frame's visit and its siblings and children; false ends the walk.
bool VisitFrames(CModel* model, D3DXFRAME* frame, const SubsetVisitor& visitor, void* user, int& last) {
  for (; frame; frame = frame->pFrameSibling) {
    last = visitor(model, frame, nullptr, nullptr, user);
    if (last == 0) return false;
    if (last > 0) {
      for (D3DXMESHCONTAINER* c = frame->pMeshContainer; c; c = c->pNextMeshContainer) {
        last = visitor(model, frame, c, nullptr, user);
        if (last == 0) return false;
        if (last < 0) continue;
        if (auto* subsets = SubsetsOf(c))
          for (SSubsetInfo& r : *subsets)
            if ((last = visitor(model, frame, c, &r, user)) == 0) break;
      }
    }
    if (!VisitFrames(model, frame->pFrameFirstChild, visitor, user, last)) return false;
  }
  return true;
}

}  // namespace

int CModel::VisitSubsets(const SubsetVisitor& visitor, void* user) {
  if (!m_Object || !visitor) return 0;
  int last = 0;
  if (!VisitFrames(this, m_Object->frameRoot, visitor, user, last)) return 0;
  return std::abs(last);
}
