#include "field/model_batch.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <map>
#include <memory>
#include <unordered_map>
#include <utility>
#include <vector>

#include "base/installed.h"
#include "base/log_print.h"
#include "field/material_extension.h"
#include "field/model.h"
#include "host/gpu/x/d3dx_mesh.h"
#include "platform/d3d/d3d_application.h"
#include "platform/d3d/d3d_mesh.h"
#include "platform/d3d/d3d_object.h"

// One batch: the joined meshes of one object's placements, one per mesh
// container, with the placements they were joined at.
struct ModelBatch {
  com_ptr<D3DObject> object;  // keeps the source containers and materials alive
  std::vector<CModel*> members;
  std::vector<D3DXMATRIX> placed;  // each member's local × world when joined
  std::vector<ModelBatchPart> parts;
  std::vector<std::unique_ptr<D3DMesh, void (*)(D3DMesh*)>> joined;
  bool moved = false;  // a piece was placed since the batch was last checked
};

namespace {

// Subsets whose look changes per piece or per frame (turning to the camera,
// normals aimed at the light, fading while in the way) draw alone.
constexpr std::uint32_t kPerPieceFlags =
    kExtendTrace1 | kExtendTrace2 | kExtendTrace3 | kExtendNormalLight | kExtendTrans;

// Kept past the end of the program: joined meshes must not meet the device
// teardown in static destruction order.
std::vector<std::unique_ptr<ModelBatch>>& Batches() {
  static auto& batches = *new std::vector<std::unique_ptr<ModelBatch>>;
  static const bool registered = (ostrel::on_restore(ReleaseModelBatches), true);
  (void)registered;
  return batches;
}

// The joined container borrows its materials from the source; only its
// mesh is its own.
void FreeJoined(D3DMesh* m) {
  com_ptr<ID3DXMesh>::attach(std::exchange(m->MeshData.pMesh, nullptr));
  delete m;
}

template <class F>
void ForEachContainer(D3DXFRAME* frame, const F& visit) {
  for (; frame; frame = frame->pFrameSibling) {
    for (D3DXMESHCONTAINER* c = frame->pMeshContainer; c; c = c->pNextMeshContainer)
      if (SubsetsOf(c)) visit(frame, c);
    ForEachContainer(frame->pFrameFirstChild, visit);
  }
}

// The changes count the batches were last made at, and whether a piece of
// one was placed since: while both stay, a frame's update has nothing to do.
// A failed join leaves the count behind, so the next frame tries again.
std::uint64_t g_MadeAt = 0;
bool g_PiecesMoved = false;

bool CanJoinPiece(const CModel& m) {
  return (m.m_Flags & CModel::kDrawn) && !(m.m_Flags & CModel::kMirrored) && !m.m_DrawHook && m.Object() &&
         m.Info();
}

struct ElementAt {
  INT position = -1;
  std::vector<INT> directions;  // normals, tangents, binormals
};

// Where the vertex's position and directions lie; false when a position or
// direction is not three floats of stream 0, which the joining cannot turn.
bool FindElements(const ID3DXMesh& mesh, ElementAt& at) {
  for (const D3DVERTEXELEMENT9& e : mesh.declaration()) {
    if (e.Stream == 0xFF) break;
    const bool position = e.Usage == D3DDECLUSAGE_POSITION && e.UsageIndex == 0;
    const bool direction =
        e.Usage == D3DDECLUSAGE_NORMAL || e.Usage == D3DDECLUSAGE_TANGENT || e.Usage == D3DDECLUSAGE_BINORMAL;
    if (!position && !direction) continue;
    if (e.Stream != 0 || e.Type != D3DDECLTYPE_FLOAT3) return false;
    if (position)
      at.position = e.Offset;
    else
      at.directions.push_back(e.Offset);
  }
  return at.position >= 0;
}

bool CanJoinObject(D3DObject* object) {
  bool ok = object->frameRoot != nullptr;
  ForEachContainer(object->frameRoot, [&ok](D3DXFRAME*, D3DXMESHCONTAINER* c) {
    ElementAt at;
    if (c->pSkinInfo || !c->MeshData.pMesh || !FindElements(*c->MeshData.pMesh, at)) ok = false;
    for (const SSubsetInfo& r : *SubsetsOf(c))
      if (r.update || (r.flags & kPerPieceFlags)) ok = false;
  });
  return ok;
}

void TurnVector(BYTE* v, INT offset, const D3DXMATRIX& m, bool position) {
  D3DXVECTOR3 p;
  std::memcpy(&p, v + offset, sizeof p);
  D3DXVECTOR3 out;
  if (position) {
    D3DXVec3TransformCoord(&out, &p, &m);
  } else {
    D3DXVec3TransformNormal(&out, &p, &m);
    D3DXVec3Normalize(&out, &out);
  }
  std::memcpy(v + offset, &out, sizeof out);
}

// The largest height difference between the faces of a level subset.
constexpr float kLevelTolerance = 1e-3f;

// Which of the container's subsets lie level in one plane over every
// placement, and the middle of each subset's box in the world.
void MeasureSubsets(ModelBatchPart& part, const std::vector<D3DXMATRIX>& placements) {
  const std::vector<SSubsetInfo>& subsets = *SubsetsOf(part.source);
  const ID3DXMesh& src = *part.source->MeshData.pMesh;
  ElementAt at;
  FindElements(src, at);
  const DWORD stride = src.GetNumBytesPerVertex();
  const std::vector<BYTE>& bytes = src.vertex_bytes();
  part.level.assign(subsets.size(), false);
  part.middle.assign(subsets.size(), D3DXVECTOR3(0, 0, 0));
  for (std::size_t k = 0; k < subsets.size(); ++k) {
    D3DXVECTOR3 lo(kFieldFloatMax, kFieldFloatMax, kFieldFloatMax), hi = -lo;
    bool any = false;
    for (const D3DXMATRIX& m : placements)
      for (std::uint32_t v : subsets[k].vertices) {
        if ((static_cast<std::uint64_t>(v) + 1) * stride > bytes.size()) continue;
        D3DXVECTOR3 p;
        std::memcpy(&p, bytes.data() + static_cast<std::size_t>(v) * stride + at.position, sizeof p);
        D3DXVECTOR3 w;
        D3DXVec3TransformCoord(&w, &p, &m);
        lo = D3DXVECTOR3(std::min(lo.x, w.x), std::min(lo.y, w.y), std::min(lo.z, w.z));
        hi = D3DXVECTOR3(std::max(hi.x, w.x), std::max(hi.y, w.y), std::max(hi.z, w.z));
        any = true;
      }
    if (!any) continue;
    part.level[k] = hi.y - lo.y <= kLevelTolerance;
    part.middle[k] = (lo + hi) * 0.5f;
  }
}

// The faces of every placement in one mesh, each subset's faces of all
// placements in one run, so that a subset is one draw.
D3DMesh* JoinContainer(D3DXMESHCONTAINER* source, const std::vector<D3DXMATRIX>& placements) {
  ID3DXMesh& src = *source->MeshData.pMesh;
  ElementAt at;
  FindElements(src, at);
  const std::uint64_t count = placements.size();
  const std::uint64_t vertices = src.GetNumVertices(), faces = src.GetNumFaces();
  if (vertices * count > std::numeric_limits<std::int32_t>::max() ||
      faces * count * 3 > std::numeric_limits<std::int32_t>::max())
    return nullptr;
  ID3DXMesh* out = nullptr;
  if (FAILED(D3DXCreateMesh(static_cast<DWORD>(faces * count), static_cast<DWORD>(vertices * count),
                            D3DXMESH_32BIT | D3DXMESH_MANAGED, src.declaration().data(), g_D3DApplication->device,
                            &out)))
    return nullptr;
  const DWORD stride = src.GetNumBytesPerVertex();
  const std::vector<BYTE>& from = src.vertex_bytes();
  void* data = nullptr;
  out->LockVertexBuffer(0, &data);
  auto* to = static_cast<BYTE*>(data);
  for (std::size_t i = 0; i < placements.size(); ++i) {
    const D3DXMATRIX& m = placements[i];
    D3DXMATRIX normals;
    if (D3DXMatrixInverse(&normals, nullptr, &m))
      D3DXMatrixTranspose(&normals, &normals);
    else
      normals = m;
    BYTE* block = to + i * vertices * stride;
    std::memcpy(block, from.data(), vertices * stride);
    for (std::uint64_t v = 0; v < vertices; ++v) {
      BYTE* vertex = block + v * stride;
      TurnVector(vertex, at.position, m, true);
      for (INT d : at.directions) TurnVector(vertex, d, normals, false);
    }
  }
  out->UnlockVertexBuffer();

  void* indexData = nullptr;
  DWORD* attributes = nullptr;
  src.LockIndexBuffer(D3DLOCK_READONLY, &indexData);
  src.LockAttributeBuffer(D3DLOCK_READONLY, &attributes);
  const bool wide = (src.GetOptions() & D3DXMESH_32BIT) != 0;
  auto index = [indexData, wide](std::uint64_t k) -> std::uint32_t {
    return wide ? static_cast<const std::uint32_t*>(indexData)[k] : static_cast<const std::uint16_t*>(indexData)[k];
  };
  std::map<DWORD, std::vector<DWORD>> byAttribute;
  for (DWORD f = 0; f < faces; ++f) byAttribute[attributes ? attributes[f] : 0].push_back(f);
  src.UnlockIndexBuffer();
  void* outIndices = nullptr;
  DWORD* outAttributes = nullptr;
  out->LockIndexBuffer(0, &outIndices);
  out->LockAttributeBuffer(0, &outAttributes);
  auto* indices = static_cast<std::uint32_t*>(outIndices);
  std::vector<D3DXATTRIBUTERANGE> table;
  DWORD face = 0;
  for (const auto& [attribute, list] : byAttribute) {
    table.push_back({attribute, face, static_cast<DWORD>(list.size() * count), 0, static_cast<DWORD>(vertices * count)});
    for (std::uint64_t i = 0; i < count; ++i)
      for (DWORD f : list) {
        for (int k = 0; k < 3; ++k)
          indices[face * 3 + k] = static_cast<std::uint32_t>(index(f * 3ull + k) + i * vertices);
        outAttributes[face++] = attribute;
      }
  }
  out->UnlockIndexBuffer();
  out->UnlockAttributeBuffer();
  out->SetAttributeTable(table.data(), static_cast<DWORD>(table.size()));

  auto* joined = new D3DMesh();
  const auto* mesh = static_cast<const D3DMesh*>(source);
  joined->MeshData.Type = source->MeshData.Type;
  joined->MeshData.pMesh = out;
  joined->pMaterials = source->pMaterials;
  joined->NumMaterials = source->NumMaterials;
  joined->path = mesh->path;
  joined->textures = mesh->textures;
  joined->secondTextures = mesh->secondTextures;
  joined->attributeTable = std::move(table);
  joined->attributeCount = static_cast<DWORD>(joined->attributeTable.size());
  return joined;
}

std::unique_ptr<ModelBatch> JoinPieces(D3DObject* object, std::vector<CModel*> members) {
  auto batch = std::make_unique<ModelBatch>();
  batch->object = com_ptr<D3DObject>::share(object);
  batch->members = std::move(members);
  for (CModel* m : batch->members) batch->placed.push_back(m->Placement());
  std::vector<std::pair<D3DXFRAME*, D3DXMESHCONTAINER*>> containers;
  ForEachContainer(object->frameRoot, [&](D3DXFRAME* f, D3DXMESHCONTAINER* c) { containers.emplace_back(f, c); });
  std::vector<std::vector<D3DXMATRIX>> placements(containers.size());
  for (CModel* m : batch->members) {
    m->ApplyRootTransform();
    for (std::size_t k = 0; k < containers.size(); ++k)
      placements[k].push_back(static_cast<D3DFrame*>(containers[k].first)->combined);
  }
  for (std::size_t k = 0; k < containers.size(); ++k) {
    D3DMesh* joined = JoinContainer(containers[k].second, placements[k]);
    if (!joined) {
      print_log("UpdateModelBatches: %s", "a shared object's pieces could not be joined; they draw alone");
      return nullptr;
    }
    batch->joined.emplace_back(joined, &FreeJoined);
    ModelBatchPart part{containers[k].first, containers[k].second, joined, {}, {}};
    MeasureSubsets(part, placements[k]);
    batch->parts.push_back(std::move(part));
  }
  return batch;
}

bool StillPlaced(const ModelBatch& batch, const std::vector<CModel*>& members) {
  if (batch.members != members) return false;
  for (std::size_t i = 0; i < members.size(); ++i) {
    if (std::memcmp(&members[i]->Placement(), &batch.placed[i], sizeof(D3DXMATRIX)) != 0) return false;
  }
  return true;
}

// Whether a piece of a batch stands elsewhere than where it was joined; a
// piece placed again where it stood changes nothing.
bool ABatchMoved() {
  if (!std::exchange(g_PiecesMoved, false)) return false;
  bool moved = false;
  for (const auto& batch : Batches())
    if (std::exchange(batch->moved, false) && !StillPlaced(*batch, batch->members)) moved = true;
  return moved;
}

}  // namespace

void UpdateModelBatches() {
  if (!g_D3DApplication || !g_D3DApplication->device) return;
  if (ModelBatchChanges() == g_MadeAt && !ABatchMoved()) return;
  bool failed = false;
  std::unordered_map<D3DObject*, std::vector<CModel*>> groups;
  // Pieces of one object mostly come in a row; a group stays where it is
  // while others are added.
  D3DObject* lastObject = nullptr;
  std::vector<CModel*>* lastGroup = nullptr;
  for (CModel* m : ModelList()) {
    m->m_Batch = nullptr;
    if (!CanJoinPiece(*m)) continue;
    if (m->Object() != lastObject) {
      lastObject = m->Object();
      lastGroup = &groups[lastObject];
    }
    lastGroup->push_back(m);
  }
  std::vector<std::unique_ptr<ModelBatch>> kept;
  for (auto& batch : Batches()) {
    auto it = groups.find(batch->object.get());
    if (it == groups.end() || !StillPlaced(*batch, it->second)) continue;
    kept.push_back(std::move(batch));
    groups.erase(it);
  }
  for (auto& [object, members] : groups) {
    if (members.size() < kModelBatchMinimum || !CanJoinObject(object)) continue;
    if (auto batch = JoinPieces(object, std::move(members)))
      kept.push_back(std::move(batch));
    else
      failed = true;
  }
  // Kept batches keep their pieces: only a batch made or dropped (one left
  // behind in the old list) changes which pieces the draws meet.
  bool changed = kept.size() != Batches().size();
  for (const auto& batch : Batches()) changed = changed || batch != nullptr;
  Batches() = std::move(kept);
  for (auto& batch : Batches()) {
    batch->moved = false;
    for (CModel* m : batch->members) m->m_Batch = batch.get();
  }
  if (changed) NoteModelDrawChange();
  g_PiecesMoved = false;
  g_MadeAt = failed ? 0 : ModelBatchChanges();
}

void ReleaseModelBatches() {
  for (auto& batch : Batches())
    for (CModel* m : batch->members)
      if (m) m->m_Batch = nullptr;
  Batches().clear();
  NoteModelDrawChange();
}

std::size_t ModelBatchCount() { return Batches().size(); }

std::size_t BatchedModelCount() {
  std::size_t n = 0;
  for (const auto& batch : Batches()) n += batch->members.size();
  return n;
}

const std::vector<ModelBatchPart>* LedBatchParts(const CModel* model) {
  const ModelBatch* batch = model->m_Batch;
  return batch && !batch->members.empty() && batch->members.front() == model ? &batch->parts : nullptr;
}

const std::vector<ModelBatchPart>* BatchParts(const CModel* piece) {
  return piece->m_Batch ? &piece->m_Batch->parts : nullptr;
}

bool JoinedInSortedDraw(const CModel* piece, const D3DXMESHCONTAINER* source, std::size_t subset) {
  const ModelBatch* batch = piece->m_Batch;
  if (!batch) return false;
  for (const ModelBatchPart& part : batch->parts)
    if (part.source == source) return part.JoinedInSorted(subset);
  return false;
}

void MoveInModelBatch(const CModel* piece) {
  piece->m_Batch->moved = true;
  g_PiecesMoved = true;
}

void LeaveModelBatch(CModel* model) {
  ModelBatch* batch = model->m_Batch;
  if (!batch) return;
  // The joined mesh still shows the piece: the others draw alone until the
  // next update joins them again.
  for (CModel*& m : batch->members) {
    if (m != model) m->m_Batch = nullptr;
    m = nullptr;
  }
  batch->members.clear();
  batch->placed.clear();
  model->m_Batch = nullptr;
  NoteModelDrawChange();
}
