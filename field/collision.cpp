/*
 * Turns a triangle mesh into a walkable surface and moves round bodies over it. Loading merges the
 * meshes of an X file into one, then derives neighbours, per-face directions and planes, and
 * finally the chained outline, each stage reading the one before. Movement looks up the floor
 * under a body, gathers the connected faces near its target, slides it along outline edges and
 * corners, and puts it back on the floor. The face walk and the outline build share one table of
 * visited bits, so each clears it first. A list of live meshes backs the notion of a current mesh.
 */
#include "field/collision.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <tuple>

#include "base/log_print.h"
#include "base/smart_ptr.h"
#include "base/sys_helpers.h"
#include "field/geometry.h"
#include "host/gpu/x/d3dx_math.h"
#include "platform/files/file_access.h"
#include "platform/files/local_memory.h"

namespace {

// A face is a floor unless it faces downward: the single-precision cosine of
// 90 degrees, so vertical faces count too.
constexpr float kFloorCosine = -4.371139e-08f;
constexpr float kCollisionTwoPi = 6.2831855f;
// The largest float: searches for a smallest distance start here, so the first ordinary candidate
// wins.
constexpr float kFarDistance = 3.4028235e38f;
// A slide stops this far before what it hit, so the next part of the move
// does not find the same edge again at its start.
constexpr float kBackOff = 1e-4f;
// A ground move is bent at most this many times; whatever movement is left after the last part is
// dropped.
constexpr int kSlideParts = 8;
// The warning text in MoveBodyStepped spells this number out, so the two have to change together.
constexpr std::uint32_t kMaxSteps = 1024;
constexpr std::uint32_t kNoNeighbour = 0xFFFFFFFFu;

// The list lives inside a function, so it is built on first use and exists even for a mesh
// constructed during static initialisation.
std::vector<CollisionMesh*>& Meshes() {
  static std::vector<CollisionMesh*> meshes;
  return meshes;
}
CollisionMesh* g_CurrentCollision = nullptr;

void LogCollision(const char* operation, const char* text) { FormatAndLog("Collision: %s: %s", operation, text); }

D3DXVECTOR3 Flat(const D3DXVECTOR3& v) { return {v.x, 0.0f, v.z}; }
float LengthXZ(const D3DXVECTOR3& v) { return std::sqrt(v.x * v.x + v.z * v.z); }
float DotXZ(const D3DXVECTOR3& a, const D3DXVECTOR3& b) { return a.x * b.x + a.z * b.z; }
bool FiniteVec(const D3DXVECTOR3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

// A vector with no horizontal length gives zero instead of a division by zero. Vertical edges
// therefore end up with a zero outward direction, which Settle tests for.
D3DXVECTOR3 UnitXZ(const D3DXVECTOR3& v) {
  const float length = LengthXZ(v);
  return length > 0.0f ? D3DXVECTOR3(v.x / length, 0.0f, v.z / length) : D3DXVECTOR3(0, 0, 0);
}

// One channel of a material colour as a byte.
int ColourByte(float c) { return static_cast<int>(std::clamp(c, 0.0f, 1.0f) * 255.0f + 0.5f); }

// One corner of a face from a 16- or 32-bit index buffer.
DWORD IndexAt(const void* indices, bool wide, DWORD i) {
  // Copying the bytes makes no demand on the buffer's alignment; a 16-bit index is widened with
  // zeros.
  if (wide) {
    DWORD index = 0;
    std::memcpy(&index, static_cast<const BYTE*>(indices) + i * 4, 4);
    return index;
  }
  WORD w = 0;
  std::memcpy(&w, static_cast<const BYTE*>(indices) + i * 2, 2);
  return w;
}

// The byte offset of the mesh's positions in a vertex, or -1.
int PositionOffset(const ID3DXMesh* mesh) {
  for (const D3DVERTEXELEMENT9& e : mesh->declaration())
    if (e.Stream != 0xFF && e.Usage == D3DDECLUSAGE_POSITION && e.UsageIndex == 0) return e.Offset;
  return -1;
}

// The meshes of an X file as one: every container's faces with its frame's
// transform, the materials one after another.
struct merged_mesh_t {
  std::vector<D3DXVECTOR3> positions;
  std::vector<DWORD> indices;
  std::vector<DWORD> attributes;
  std::vector<D3DXMATERIAL> materials;
  std::vector<std::string> textures;
};

// Walks siblings in the loop and children by recursion, handing each child its parent's combined
// transform. A null frame ends the recursion with S_OK. On failure the output keeps what was
// gathered so far, so the caller has to discard it.
HRESULT MergeFrame(const D3DXFRAME* frame, const D3DXMATRIX& parent, merged_mesh_t& out) {
  for (; frame; frame = frame->pFrameSibling) {
    D3DXMATRIX combined;
    // Direct3D multiplies row vectors from the left, so the frame's own matrix comes first and the
    // parent's second. Swapping them would apply the parent's transform before the local one.
    D3DXMatrixMultiply(&combined, &frame->TransformationMatrix, &parent);
    for (const D3DXMESHCONTAINER* c = frame->pMeshContainer; c; c = c->pNextMeshContainer) {
      ID3DXMesh* mesh = c->MeshData.pMesh;
      if (!mesh) continue;
      // The counts before this container is added are the offsets that turn its own vertex and
      // material numbers into numbers of the merged mesh.
      const DWORD first = static_cast<DWORD>(out.positions.size());
      const DWORD firstMaterial = static_cast<DWORD>(out.materials.size());
      const int offset = PositionOffset(mesh);
      if (offset < 0) return E_FAIL;
      const auto& bytes = mesh->vertex_bytes();
      const DWORD stride = mesh->GetNumBytesPerVertex();
      for (DWORD v = 0; v < mesh->GetNumVertices(); ++v) {
        D3DXVECTOR3 p, q;
        std::memcpy(&p, bytes.data() + static_cast<std::size_t>(v) * stride + offset, sizeof(p));
        D3DXVec3TransformCoord(&q, &p, &combined);
        out.positions.push_back(q);
      }
      void* ib = nullptr;
      if (FAILED(mesh->LockIndexBuffer(D3DLOCK_READONLY, &ib))) return E_FAIL;
      const bool wide = mesh->GetOptions() & D3DXMESH_32BIT;
      for (DWORD i = 0; i < mesh->GetNumFaces() * 3; ++i) out.indices.push_back(first + IndexAt(ib, wide, i));
      mesh->UnlockIndexBuffer();
      DWORD* attributes = nullptr;
      if (FAILED(mesh->LockAttributeBuffer(D3DLOCK_READONLY, &attributes))) return E_FAIL;
      // A container without materials still gets one, the white default below, so its faces have
      // an entry to refer to. Attributes past the end are clamped: with 3 materials already merged
      // and 2 here, attribute 5 becomes 3 + 1 = 4.
      const DWORD materials = std::max<DWORD>(c->NumMaterials, 1);
      for (DWORD f = 0; f < mesh->GetNumFaces(); ++f)
        out.attributes.push_back(firstMaterial + std::min(attributes[f], materials - 1));
      mesh->UnlockAttributeBuffer();
      for (DWORD m = 0; m < materials; ++m) {
        D3DXMATERIAL material{};
        if (m < c->NumMaterials && c->pMaterials) {
          material.MatD3D = c->pMaterials[m].MatD3D;
          out.textures.push_back(c->pMaterials[m].pTextureFilename ? c->pMaterials[m].pTextureFilename : "");
        } else {
          material.MatD3D.Diffuse = {1, 1, 1, 1};
          out.textures.push_back("");
        }
        out.materials.push_back(material);
      }
    }
    if (HRESULT hr = MergeFrame(frame->pFrameFirstChild, combined, out); FAILED(hr)) return hr;
  }
  return S_OK;
}

// Reads the X file's meshes into one system-memory mesh (position and
// normal, 32-bit indices) with its attribute table.
HRESULT LoadMergedMesh(const void* bytes, DWORD size, ID3DXMesh** out, merged_mesh_t& merged) {
  *out = nullptr;
  host::x::basic_allocator_t allocator;
  D3DXFRAME* root = nullptr;
  com_ptr<ID3DXAnimationController> controller;  // not used: released with the holder
  HRESULT hr = D3DXLoadMeshHierarchyFromXInMemory(bytes, size, D3DXMESH_SYSTEMMEM, nullptr, &allocator, nullptr,
                                                  &root, controller.put());
  if (FAILED(hr)) return hr;
  D3DXMATRIX identity;
  D3DXMatrixIdentity(&identity);
  hr = MergeFrame(root, identity, merged);
  // The merged record holds copies by now, so the hierarchy can go. It is destroyed before the
  // result is tested, so a failed merge frees it too.
  D3DXFrameDestroy(root, &allocator);
  if (FAILED(hr)) return hr;
  const DWORD faces = static_cast<DWORD>(merged.indices.size() / 3);
  const DWORD vertices = static_cast<DWORD>(merged.positions.size());
  if (faces == 0 || vertices == 0) return S_OK;  // the caller's build refuses it
  ID3DXMesh* mesh = nullptr;
  hr = D3DXCreateMeshFVF(faces, vertices, D3DXMESH_SYSTEMMEM | D3DXMESH_32BIT, D3DFVF_XYZ | D3DFVF_NORMAL, nullptr,
                         &mesh);
  if (FAILED(hr)) return hr;
  BYTE* vb = nullptr;
  mesh->LockVertexBuffer(0, reinterpret_cast<void**>(&vb));
  // Each vertex is 24 bytes, a 12-byte position followed by a 12-byte normal. Only the position is
  // written; the collision build computes normals on a copy of its own.
  for (DWORD v = 0; v < vertices; ++v) std::memcpy(vb + v * 24, &merged.positions[v], 12);
  mesh->UnlockVertexBuffer();
  void* ib = nullptr;
  mesh->LockIndexBuffer(0, &ib);
  std::memcpy(ib, merged.indices.data(), merged.indices.size() * 4);
  mesh->UnlockIndexBuffer();
  DWORD* attributes = nullptr;
  mesh->LockAttributeBuffer(0, &attributes);
  std::memcpy(attributes, merged.attributes.data(), merged.attributes.size() * 4);
  mesh->UnlockAttributeBuffer();
  // Each run of equal attributes becomes one range, without sorting the faces. Attributes 0, 0, 1,
  // 0 give three ranges: two faces of 0, one of 1, one of 0. Every range spans all vertices.
  std::vector<D3DXATTRIBUTERANGE> table;
  for (DWORD f = 0; f < faces; ++f) {
    if (table.empty() || table.back().AttribId != merged.attributes[f])
      table.push_back({merged.attributes[f], f, 0, 0, vertices});
    ++table.back().FaceCount;
  }
  mesh->SetAttributeTable(table.data(), static_cast<DWORD>(table.size()));
  // The pointers are set only now that the texture list has stopped growing, because growth could
  // move the strings and leave earlier pointers dangling.
  for (std::size_t m = 0; m < merged.materials.size(); ++m)
    merged.materials[m].pTextureFilename = merged.textures[m].empty() ? nullptr : merged.textures[m].data();
  *out = mesh;
  return S_OK;
}

}  // namespace

CollisionMesh::CollisionMesh() { Meshes().push_back(this); }

// Leaves the list and drops the current mesh if it is this one, because both hold plain pointers
// that do not keep the mesh alive.
CollisionMesh::~CollisionMesh() {
  Clear();
  auto& list = Meshes();
  list.erase(std::remove(list.begin(), list.end(), this), list.end());
  if (g_CurrentCollision == this) g_CurrentCollision = nullptr;
}

// The count left is held in a local because the object may be gone when the function returns.
LONG CollisionMesh::Release() {
  const LONG left = --m_RefCount;
  if (left == 0) delete this;
  return left;
}

const std::vector<CollisionMesh*>& CollisionMesh::List() { return Meshes(); }
CollisionMesh* CollisionMesh::Current() { return g_CurrentCollision; }

// Compares the pointer with the list of live meshes and does not dereference it. Null, or a mesh
// no longer listed, leaves no current mesh.
void CollisionMesh::SetCurrent(CollisionMesh* mesh) {
  const auto& list = Meshes();
  g_CurrentCollision = std::find(list.begin(), list.end(), mesh) != list.end() ? mesh : nullptr;
}

// Empties the geometry and everything derived from it. The name, the reference count and the place
// in the list of meshes stay, so the same object can be built again.
void CollisionMesh::Clear() {
  m_Attributes.clear();
  m_Materials.clear();
  m_Faces.clear();
  m_Adjacency.clear();
  m_Positions.clear();
  m_Normals.clear();
  m_Visited.clear();
  m_Centroids.clear();
  m_BoxCentres.clear();
  m_Radii.clear();
  m_Directions.clear();
  m_Planes.clear();
  m_Points.clear();
  m_FloorFaces.clear();
  m_AllFaces.clear();
  m_FaceMaterial.clear();
  m_Canonical.clear();
  m_CornerOf.clear();
  // Nothing here ever fills the texture reference or the auxiliary record.
  m_Texture = nullptr;
  m_Aux = nullptr;
}

// Each face owns four slots in the directions: its normal first, then the horizontal outward
// direction of each of its three edges. The range test comes first and keeps the lookup inside the
// array.
bool CollisionMesh::IsFloor(std::uint32_t face) const {
  return face < FaceCount() && m_Directions[face * 4].y > kFloorCosine;
}

// An edge without a neighbour stores the largest 32-bit number, which is above any face count, so
// one comparison finds it. Edge k runs from corner k to corner (k + 1) % 3.
bool CollisionMesh::IsOutlineEdge(std::uint32_t face, std::uint32_t edge) const {
  return face < FaceCount() && edge < 3 && m_Adjacency[face * 3 + edge] >= FaceCount();
}

std::uint32_t CollisionMesh::OutlineEdgeCount() const {
  std::uint32_t n = 0;
  for (std::uint32_t f = 0; f < FaceCount(); ++f)
    for (std::uint32_t k = 0; k < 3; ++k) n += IsOutlineEdge(f, k) ? 1 : 0;
  return n;
}

// Rebuilds everything from the mesh in a fixed order: positions, faces, neighbours, normals, face
// data, outline. Old content is dropped first, so a failed call does not bring it back. At least
// one material is needed, because CreateFaceInfo refuses an empty list.
HRESULT CollisionMesh::SetCollisionFromMesh(ID3DXMesh* mesh, const D3DXMATERIAL* materials, DWORD count) {
  Clear();
  const char* op = "SetCollisionFromMesh";
  if (!mesh || mesh->GetNumVertices() == 0 || mesh->GetNumFaces() == 0) {
    LogCollision(op, "invalid mesh-data.");
    return E_FAIL;
  }
  // Faces keep 16-bit vertex numbers.
  if (mesh->GetNumVertices() > 0xFFFF) {
    LogCollision(op, "too many vertices.");
    return E_FAIL;
  }
  DWORD ranges = 0;
  mesh->GetAttributeTable(nullptr, &ranges);
  m_Attributes.resize(ranges);
  if (ranges) mesh->GetAttributeTable(m_Attributes.data(), &ranges);
  for (DWORD m = 0; materials && m < count; ++m)
    m_Materials.push_back({materials[m].MatD3D, materials[m].pTextureFilename ? materials[m].pTextureFilename : ""});

  // Positions.
  const int offset = PositionOffset(mesh);
  if (offset < 0) {
    LogCollision(op, "invalid mesh-data.");
    return E_FAIL;
  }
  const DWORD stride = mesh->GetNumBytesPerVertex();
  const DWORD vertices = mesh->GetNumVertices();
  m_Positions.resize(vertices);
  for (DWORD v = 0; v < vertices; ++v)
    std::memcpy(&m_Positions[v], mesh->vertex_bytes().data() + static_cast<std::size_t>(v) * stride + offset, 12);
  // Rejecting NaN here matters later: the position map orders by these floats, and a NaN would
  // break that ordering.
  for (const D3DXVECTOR3& p : m_Positions)
    if (!FiniteVec(p)) {
      LogCollision(op, "invalid mesh-data.");
      Clear();
      return E_FAIL;
    }

  // Faces, less the degenerate ones, with their attribute.
  void* ib = nullptr;
  HRESULT hr = mesh->LockIndexBuffer(D3DLOCK_READONLY, &ib);
  if (FAILED(hr)) {
    LogCollision(op, HResultToText(hr));
    Clear();
    return hr;
  }
  DWORD* attributes = nullptr;
  hr = mesh->LockAttributeBuffer(D3DLOCK_READONLY, &attributes);
  if (FAILED(hr)) {
    mesh->UnlockIndexBuffer();
    LogCollision(op, HResultToText(hr));
    Clear();
    return hr;
  }
  const bool wide = mesh->GetOptions() & D3DXMESH_32BIT;
  // Skipped faces close up the numbering, so a face number here can differ from the mesh's own.
  // The material is pushed together with the corners and read with the mesh's number, which keeps
  // the two in step.
  for (DWORD f = 0; f < mesh->GetNumFaces(); ++f) {
    const DWORD corner[3] = {IndexAt(ib, wide, f * 3), IndexAt(ib, wide, f * 3 + 1), IndexAt(ib, wide, f * 3 + 2)};
    if (corner[0] >= vertices || corner[1] >= vertices || corner[2] >= vertices) continue;
    const D3DXVECTOR3 e1 = m_Positions[corner[1]] - m_Positions[corner[0]];
    const D3DXVECTOR3 e2 = m_Positions[corner[2]] - m_Positions[corner[0]];
    D3DXVECTOR3 n;
    D3DXVec3Cross(&n, &e1, &e2);
    // Written as a negated comparison so that a NaN length is dropped along with a zero area.
    if (!(D3DXVec3LengthSq(&n) > 0.0f)) continue;
    for (DWORD c : corner) m_Faces.push_back(static_cast<std::uint16_t>(c));
    m_FaceMaterial.push_back(attributes ? attributes[f] : 0);
  }
  mesh->UnlockAttributeBuffer();
  mesh->UnlockIndexBuffer();
  // The per-material face lists store 16-bit face numbers, hence the upper bound.
  if (m_Faces.empty() || m_Faces.size() / 3 > 0xFFFF) {
    LogCollision(op, "invalid mesh-data.");
    Clear();
    return E_FAIL;
  }

  // Adjacency over equal positions (epsilon 0), so faces whose corners were
  // split by normals or texture coordinates stay neighbours.
  std::map<std::tuple<float, float, float>, std::uint32_t> ids;
  m_Canonical.resize(vertices);
  for (DWORD v = 0; v < vertices; ++v) {
    const D3DXVECTOR3& p = m_Positions[v];
    // Vertices at one position share one number, counted densely from 0: emplace inserts the next
    // number for a new position and otherwise returns the existing one.
    m_Canonical[v] = ids.emplace(std::make_tuple(p.x, p.y, p.z), static_cast<std::uint32_t>(ids.size())).first->second;
  }
  const std::uint32_t faces = FaceCount();
  // Directed edges by start and end position. If two faces run along the same edge in the same
  // direction, the first one keeps the entry.
  std::map<std::pair<std::uint32_t, std::uint32_t>, std::uint32_t> edges;
  for (std::uint32_t f = 0; f < faces; ++f)
    for (std::uint32_t k = 0; k < 3; ++k)
      edges.emplace(std::make_pair(m_Canonical[m_Faces[f * 3 + k]], m_Canonical[m_Faces[f * 3 + (k + 1) % 3]]), f);
  m_Adjacency.assign(static_cast<std::size_t>(faces) * 3, kNoNeighbour);
  for (std::uint32_t f = 0; f < faces; ++f)
    for (std::uint32_t k = 0; k < 3; ++k) {
      // A neighbour wound the same way runs along the shared edge backwards. For faces (0,1,2) and
      // (2,1,3), edge 1 to 2 of the first finds edge 2 to 1 of the second. Neighbours wound
      // oppositely do not match, so their shared edge counts as outline on both sides.
      auto it = edges.find({m_Canonical[m_Faces[f * 3 + (k + 1) % 3]], m_Canonical[m_Faces[f * 3 + k]]});
      if (it != edges.end() && it->second != f) m_Adjacency[f * 3 + k] = it->second;
    }

  // Vertex normals from a copy of the mesh.
  com_ptr<ID3DXMesh> clone;
  hr = mesh->CloneMeshFVF(D3DXMESH_SYSTEMMEM, D3DFVF_XYZ | D3DFVF_NORMAL, nullptr, clone.put());
  if (SUCCEEDED(hr)) hr = D3DXComputeNormals(clone.get(), nullptr);
  if (FAILED(hr)) {
    LogCollision(op, HResultToText(hr));
    Clear();
    return hr;
  }
  m_Normals.resize(vertices);
  for (DWORD v = 0; v < vertices; ++v)
    std::memcpy(&m_Normals[v], clone->vertex_bytes().data() + static_cast<std::size_t>(v) * 24 + 12, 12);
  clone.reset();

  // The order matters: CreatePointInfo reads the edge directions that CreateFaceInfo fills, and
  // fails if they are not there.
  if (FAILED(CreateFaceInfo()) || FAILED(CreatePointInfo())) {
    Clear();
    return E_FAIL;
  }
  return S_OK;
}

HRESULT CollisionMesh::CreateFaceInfo() {
  if (m_Faces.empty() || m_Positions.empty() || m_Materials.empty()) {
    LogCollision("CreateFaceInfo", "error.");
    return E_FAIL;
  }
  const std::uint32_t faces = FaceCount();
  std::uint32_t lists = static_cast<std::uint32_t>(m_Materials.size());
  // Attributes may exceed the material count, so the lists are sized for the larger of the two.
  // With 2 materials and an attribute of 4 there are 5 lists, and indexing by material stays in
  // range.
  for (std::uint32_t m : m_FaceMaterial) lists = std::max(lists, m + 1);
  m_FloorFaces.assign(lists, {});
  m_AllFaces.assign(lists, {});
  m_Centroids.resize(faces);
  m_BoxCentres.resize(faces);
  m_Radii.resize(faces);
  m_Directions.resize(static_cast<std::size_t>(faces) * 4);
  m_Planes.resize(faces);
  for (std::uint32_t f = 0; f < faces; ++f) {
    const D3DXVECTOR3& a = m_Positions[m_Faces[f * 3]];
    const D3DXVECTOR3& b = m_Positions[m_Faces[f * 3 + 1]];
    const D3DXVECTOR3& c = m_Positions[m_Faces[f * 3 + 2]];
    m_Centroids[f] = (a + b + c) / 3.0f;
    const D3DXVECTOR3 low(std::min({a.x, b.x, c.x}), std::min({a.y, b.y, c.y}), std::min({a.z, b.z, c.z}));
    const D3DXVECTOR3 high(std::max({a.x, b.x, c.x}), std::max({a.y, b.y, c.y}), std::max({a.z, b.z, c.z}));
    m_BoxCentres[f] = (low + high) * 0.5f;
    // Half the horizontal diagonal of the face's box: a box 6 by 8 in x and z gives 5. A circle of
    // this radius around the box centre covers the face seen from above, which is what
    // ReachedFaces tests against.
    m_Radii[f] = LengthXZ(high - low) * 0.5f;
    const D3DXVECTOR3 e1 = b - a, e2 = c - a;
    D3DXVECTOR3 n;
    D3DXVec3Cross(&n, &e1, &e2);
    D3DXVec3Normalize(&m_Directions[f * 4], &n);
    const D3DXVECTOR3* corner[3] = {&a, &b, &c};
    for (int k = 0; k < 3; ++k) {
      const D3DXVECTOR3 d = *corner[(k + 1) % 3] - *corner[k];
      // The perpendicular of the edge in the xz plane. For an edge from (0,0) to (1,0) with the
      // third corner at (0,1), this gives (0,1), which points at that corner and is turned to
      // (0,-1).
      D3DXVECTOR3 out = UnitXZ(D3DXVECTOR3(-d.z, 0.0f, d.x));
      // Outward whichever way the face winds: away from its third corner.
      if (DotXZ(out, *corner[(k + 2) % 3] - *corner[k]) > 0.0f) out = -out;
      m_Directions[f * 4 + 1 + k] = out;
    }
    D3DXPlaneFromPoints(&m_Planes[f], &a, &b, &c);
    const std::uint32_t m = m_FaceMaterial[f];
    m_AllFaces[m].push_back(static_cast<std::uint16_t>(f));
    if (m_Directions[f * 4].y > kFloorCosine) m_FloorFaces[m].push_back(static_cast<std::uint16_t>(f));
  }
  return S_OK;
}

// One 32-bit word serves eight faces, rounded up, so 9 faces take 2 words.
void CollisionMesh::ClearVisited() { m_Visited.assign((FaceCount() + 7) / 8, 0u); }

// The low 8 bits of a word mark the faces of its group of eight. Returns true only on the first
// visit since the last clear.
bool CollisionMesh::VisitFace(std::uint32_t face) {
  std::uint32_t& word = m_Visited[face / 8];
  const std::uint32_t bit = 1u << (face % 8);
  if (word & bit) return false;
  word |= bit;
  return true;
}

bool CollisionMesh::VisitEdge(std::uint32_t face, std::uint32_t edge) {
  std::uint32_t& word = m_Visited[face / 8];
  // Bits 8 to 15 belong to edge 0, 16 to 23 to edge 1 and 24 to 31 to edge 2. Face 7, edge 2 uses
  // bit 8 + 16 + 7 = 31, the last one.
  const std::uint32_t bit = 1u << (8 + 8 * edge + face % 8);
  if (word & bit) return false;
  word |= bit;
  return true;
}

// Follows each outline from edge to edge, storing at the vertex where an edge starts its
// direction, outward normal and links to its neighbours. Every step marks its edge, and a walk
// stops on reaching a marked one, so it ends even when the outline does not close. A broken
// outline is logged and does not fail the build.
HRESULT CollisionMesh::CreatePointInfo() {
  const std::uint32_t faces = FaceCount();
  if (m_Positions.empty() || faces == 0 || m_Adjacency.size() != m_Faces.size() ||
      m_Directions.size() != static_cast<std::size_t>(faces) * 4) {
    LogCollision("CreatePointInfo", "error.");
    return E_FAIL;
  }
  m_Points.assign(m_Positions.size(), CollisionPointInfo{});
  ClearVisited();
  std::uint32_t canonicalCount = 0;
  for (std::uint32_t id : m_Canonical) canonicalCount = std::max(canonicalCount, id + 1);
  // Maps a position to the vertex that holds its corner data, or -1. Faces that use another vertex
  // at the same position find the corner through it.
  m_CornerOf.assign(canonicalCount, -1);
  // The outline edge that starts at each position.
  std::map<std::uint32_t, std::uint32_t> startsAt;
  for (std::uint32_t f = 0; f < faces; ++f)
    for (std::uint32_t k = 0; k < 3; ++k)
      if (IsOutlineEdge(f, k)) startsAt.emplace(m_Canonical[m_Faces[f * 3 + k]], f * 3 + k);

  for (std::uint32_t f = 0; f < faces; ++f)
    for (std::uint32_t k = 0; k < 3; ++k) {
      if (!IsOutlineEdge(f, k) || (m_Visited[f / 8] & (1u << (8 + 8 * k + f % 8)))) continue;
      const std::uint32_t start = f * 3 + k;
      std::uint32_t edge = start;
      std::uint32_t previous = kNoNeighbour;
      for (;;) {
        const std::uint32_t ef = edge / 3, ek = edge % 3;
        VisitEdge(ef, ek);
        const std::uint16_t from = m_Faces[ef * 3 + ek];
        const std::uint16_t to = m_Faces[ef * 3 + (ek + 1) % 3];
        CollisionPointInfo& point = m_Points[from];
        point.face = ef;
        point.edge = ek;
        point.direction = UnitXZ(m_Positions[to] - m_Positions[from]);
        point.normal = m_Directions[ef * 4 + 1 + ek];
        point.angle = AngleXZ(point.direction);
        // The first edge of a walk has no predecessor yet; its link and corner are filled in if
        // the loop closes.
        if (previous != kNoNeighbour) {
          const std::uint32_t pf = previous / 3, pk = previous % 3;
          const std::uint16_t before = m_Faces[pf * 3 + pk];
          point.prev = before;
          m_Points[before].next = from;
          // A corner that points into the walkable area: the outline turns
          // toward the previous edge's outside.
          const float turn = -DotXZ(m_Directions[pf * 4 + 1 + pk], point.direction);
          point.convexity = turn < 0.0f ? turn : 0.0f;
          if (turn < 0.0f) m_CornerOf[m_Canonical[from]] = from;
        }
        // The lookup goes by position, not vertex number, because the next edge may start at a
        // different vertex in the same place.
        auto next = startsAt.find(m_Canonical[to]);
        if (next == startsAt.end()) {
          LogCollision("CreatePointInfo", "warning: The outline has run out.");
          break;
        }
        previous = edge;
        edge = next->second;
        if (edge == start) {
          // Closes the loop: the first point's link and corner.
          const std::uint16_t first = m_Faces[(start / 3) * 3 + start % 3];
          CollisionPointInfo& p = m_Points[first];
          const std::uint16_t last = m_Faces[(previous / 3) * 3 + previous % 3];
          p.prev = last;
          m_Points[last].next = first;
          const float turn = -DotXZ(m_Directions[(previous / 3) * 4 + 1 + previous % 3], p.direction);
          p.convexity = turn < 0.0f ? turn : 0.0f;
          if (turn < 0.0f) m_CornerOf[m_Canonical[first]] = first;
          break;
        }
        if (m_Visited[(edge / 3) / 8] & (1u << (8 + 8 * (edge % 3) + (edge / 3) % 8))) {
          LogCollision("CreatePointInfo", "warning: The outline is not going around.");
          break;
        }
      }
    }
  return S_OK;
}

bool CollisionMesh::PointsIntoArea(std::uint32_t vertex) const {
  return vertex < m_Points.size() && m_Points[vertex].convexity < 0.0f;
}

// Returns the floor face whose surface is nearest in height to the point, above or below, or -1
// with the hit left alone. For a point at height 5 over floors at 4 and 7 it picks 4. On a tie the
// earlier face in the list stays.
std::int32_t CollisionMesh::FloorAmong(const std::vector<std::uint32_t>& faces, const D3DXVECTOR3& at,
                                       D3DXVECTOR3* hit) const {
  std::int32_t best = -1;
  float bestDistance = kFarDistance;
  for (std::uint32_t f : faces) {
    if (!IsFloor(f)) continue;
    const D3DXVECTOR3& a = m_Positions[m_Faces[f * 3]];
    const D3DXVECTOR3& b = m_Positions[m_Faces[f * 3 + 1]];
    const D3DXVECTOR3& c = m_Positions[m_Faces[f * 3 + 2]];
    if (!PointInTriangleXZ(at, a, b, c)) continue;
    const D3DXPLANE& p = m_Planes[f];
    // Vertical faces pass the floor test but have no single height at a point, and the next line
    // divides by this value.
    if (p.b == 0.0f) continue;
    // The plane equation ax + by + cz + d = 0 solved for y.
    const float y = -(p.a * at.x + p.c * at.z + p.d) / p.b;
    const float distance = (y - at.y) * (y - at.y);
    if (distance < bestDistance) {
      bestDistance = distance;
      best = static_cast<std::int32_t>(f);
      if (hit) *hit = D3DXVECTOR3(at.x, y, at.z);
    }
  }
  return best;
}

std::int32_t CollisionMesh::FindFloorFace(const CollisionBody& body, D3DXVECTOR3* hit) {
  std::vector<std::uint32_t> floors;
  for (const auto& list : m_FloorFaces)
    for (std::uint16_t f : list) floors.push_back(f);
  return FloorAmong(floors, body.position, hit);
}

// Treats each outline edge as moved inward by the body's radius, so the point found is where the
// body's centre may stand, not the edge itself. Returns the face that owns the edge, or -1 when
// the mesh has no outline.
std::int32_t CollisionMesh::FindNearestOutlinePoint(const CollisionBody& body, D3DXVECTOR3* point) {
  std::int32_t best = -1;
  float bestDistance = kFarDistance;
  for (std::uint32_t f = 0; f < FaceCount(); ++f)
    for (std::uint32_t k = 0; k < 3; ++k) {
      if (!IsOutlineEdge(f, k)) continue;
      const D3DXVECTOR3 n = m_Directions[f * 4 + 1 + k];
      const D3DXVECTOR3 p0 = m_Positions[m_Faces[f * 3 + k]] - n * body.radius;
      const D3DXVECTOR3 p1 = m_Positions[m_Faces[f * 3 + (k + 1) % 3]] - n * body.radius;
      const D3DXVECTOR3 d = p1 - p0;
      const float length2 = DotXZ(d, d);
      // The nearest place along the edge is found in the xz plane and clamped to its ends; an edge
      // without horizontal length uses its start. The gap is then measured in all three
      // dimensions, so height counts in the choice.
      const float t = length2 > 0.0f ? std::clamp(DotXZ(body.position - p0, d) / length2, 0.0f, 1.0f) : 0.0f;
      const D3DXVECTOR3 q = p0 + d * t;
      const D3DXVECTOR3 gap = q - body.position;
      const float distance = D3DXVec3LengthSq(&gap);
      if (distance < bestDistance) {
        bestDistance = distance;
        best = static_cast<std::int32_t>(f);
        if (point) *point = q;
      }
    }
  return best;
}

// Picks whichever is nearer, the floor over or under the body or the nearest place along the
// outline, and uses the one found if the other is missing. With neither, the position comes back
// unchanged.
void CollisionMesh::LocateBody(D3DXVECTOR3* out, const CollisionBody& body) {
  D3DXVECTOR3 floor, edge;
  const std::int32_t floorFace = FindFloorFace(body, &floor);
  const std::int32_t edgeFace = FindNearestOutlinePoint(body, &edge);
  D3DXVECTOR3 position = body.position;
  std::int32_t face = floorFace;
  if (floorFace >= 0) position = floor;
  if (edgeFace >= 0) {
    const D3DXVECTOR3 toFloor = floor - body.position, toEdge = edge - body.position;
    if (floorFace < 0 || D3DXVec3LengthSq(&toEdge) < D3DXVec3LengthSq(&toFloor)) {
      position = edge;
      face = edgeFace;
    }
  }
  if (face >= 0) {
    // All faces are passed because no starting face is known from which to gather the near ones.
    std::vector<std::uint32_t> faces(FaceCount());
    for (std::uint32_t f = 0; f < FaceCount(); ++f) faces[f] = f;
    Settle(position, body.radius, faces);
  }
  *out = position;
}

// Spreads from the body's face through shared edges, so a floor that lies close by but is not
// connected is left out. The list is empty when the body has no valid face.
void CollisionMesh::ReachedFaces(const CollisionBody& body, std::vector<std::uint32_t>& out) {
  out.clear();
  ClearVisited();
  if (body.face < 0 || static_cast<std::uint32_t>(body.face) >= FaceCount()) return;
  std::vector<std::uint32_t> open{static_cast<std::uint32_t>(body.face)};
  VisitFace(static_cast<std::uint32_t>(body.face));
  while (!open.empty()) {
    const std::uint32_t f = open.back();
    open.pop_back();
    const float limit = m_Radii[f] + body.reach;
    const D3DXVECTOR3 gap = Flat(body.target - m_BoxCentres[f]);
    // Compares squared horizontal distances. A face out of reach is neither kept nor expanded,
    // except the body's own, which is kept so that the spread can start.
    if (D3DXVec3LengthSq(&gap) > limit * limit && f != static_cast<std::uint32_t>(body.face)) continue;
    out.push_back(f);
    for (std::uint32_t k = 0; k < 3; ++k) {
      const std::uint32_t n = m_Adjacency[f * 3 + k];
      if (n < FaceCount() && VisitFace(n)) open.push_back(n);
    }
  }
  // Sorting makes the order independent of the starting face, which matters because Settle applies
  // its pushes in this order and ties go to the earlier face.
  std::sort(out.begin(), out.end());
}

// Pushes the position out of corners and edges until it stands a radius away, changing x and z
// only. One push can move the body into another edge, so the whole round runs three times.
void CollisionMesh::Settle(D3DXVECTOR3& position, float radius, const std::vector<std::uint32_t>& faces) const {
  for (int pass = 0; pass < 3; ++pass) {
    // Corners first: a body on a corner leaves it along the bisector, not
    // along whichever edge comes first.
    for (std::uint32_t f : faces)
      for (std::uint32_t k = 0; k < 3; ++k) {
        const std::uint16_t v = m_Faces[f * 3 + k];
        const std::int32_t corner = m_CornerOf[m_Canonical[v]];
        if (corner < 0) continue;
        const CollisionPointInfo& point = m_Points[static_cast<std::uint32_t>(corner)];
        const D3DXVECTOR3& c = m_Positions[static_cast<std::uint32_t>(corner)];
        const D3DXVECTOR3 gap = Flat(position - c);
        const float distance = LengthXZ(gap);
        if (distance >= radius) continue;
        D3DXVECTOR3 away = UnitXZ(gap);
        if (distance == 0.0f) {
          // On the corner itself: out along its bisector, into the area.
          const D3DXVECTOR3 before = point.prev != 0xFFFF ? m_Points[point.prev].normal : point.normal;
          // Both normals point out of the area, so their negated sum points into it. A corner
          // without a previous point uses its own normal twice.
          away = UnitXZ(-(before + point.normal));
        }
        position.x = c.x + away.x * radius;
        position.z = c.z + away.z * radius;
      }
    for (std::uint32_t f : faces)
      for (std::uint32_t k = 0; k < 3; ++k) {
        if (!IsOutlineEdge(f, k)) continue;
        const D3DXVECTOR3 n = m_Directions[f * 4 + 1 + k];
        // Skips edges that are vertical. It also keeps the division by the squared length below
        // from dividing by zero.
        if (n.x == 0.0f && n.z == 0.0f) continue;
        const D3DXVECTOR3& p0 = m_Positions[m_Faces[f * 3 + k]];
        const D3DXVECTOR3 d = m_Positions[m_Faces[f * 3 + (k + 1) % 3]] - p0;
        const float length2 = DotXZ(d, d);
        const float t = DotXZ(position - p0, d) / length2;
        // Only the stretch of the edge beside the body counts; beyond its ends the neighbouring
        // edge or the corner handles it.
        if (!(t >= 0.0f && t <= 1.0f)) continue;
        const float inside = -DotXZ(position - p0, n);
        // Positive means within the area. With radius 1, a body 0.25 inside moves in by 0.75, and
        // one 0.5 outside by 1.5. A body further out than its radius is left alone, so a distant
        // edge does not pull it across the mesh.
        if (inside < radius && inside > -radius) {
          position.x -= n.x * (radius - inside);
          position.z -= n.z * (radius - inside);
        }
      }
  }
}

// Places a body directly at a position instead of walking it there. It works on a copy and writes
// the result only on success, returning -1 for a non-finite position or one with no floor above or
// below it.
std::int32_t CollisionMesh::MoveBody(CollisionBody* out, const CollisionBody& body, const D3DXVECTOR3& position) {
  CollisionBody moved = body;
  moved.position = position;
  if (!FiniteVec(position)) return -1;
  D3DXVECTOR3 hit;
  const std::int32_t face = FindFloorFace(moved, &hit);
  if (face < 0) return -1;
  moved.face = face;
  moved.position = hit;
  moved.floor = hit;
  // A step of zero length refreshes the derived values and, for a body on the ground, pushes it
  // clear of the outline.
  if (WalkStep(&moved, D3DXVECTOR3(0, 0, 0)) < 0) return -1;
  if (out) *out = moved;
  return moved.face;
}

// Moves the body by one step and returns its face, or -1 with the body unchanged. An airborne body
// moves freely until it meets a floor; one on the ground slides along the outline, and its height
// comes from the floor where it stops.
std::int32_t CollisionMesh::WalkStep(CollisionBody* io, const D3DXVECTOR3& movement) {
  CollisionBody body = *io;
  if (FaceCount() == 0) return -1;
  if (body.face < 0 || static_cast<std::uint32_t>(body.face) >= FaceCount()) {
    D3DXVECTOR3 hit;
    const std::int32_t face = FindFloorFace(body, &hit);
    if (face < 0) return -1;
    body.face = face;
    body.position = m_Centroids[static_cast<std::uint32_t>(face)];
    body.floor = body.position;
  }
  // The move's derived values.
  body.flags &= ~0x6u;
  body.radius2 = body.radius * body.radius;
  body.halfHeight = body.height * 0.5f;
  body.movement = movement;
  body.target = body.position + movement;
  body.length2 = D3DXVec3LengthSq(&movement);
  body.length = std::sqrt(body.length2);
  body.direction = body.length > 0.0f ? movement / body.length : D3DXVECTOR3(0, 0, 0);
  // Measured from the target, the move's length plus the radius takes in the start as well, with 1
  // unit to spare.
  body.reach = LengthXZ(movement) + body.radius + 1.0f;

  if (body.flags & CollisionBody::kAirborne) {
    CollisionBody probe = body;
    probe.position = body.target;
    D3DXVECTOR3 hit;
    std::int32_t face = FindFloorFace(probe, &hit);
    if (face < 0) {
      LocateBody(&hit, probe);
      face = FindNearestOutlinePoint(probe, nullptr);
    }
    // The floor must have been crossed in this step. Falling from 5 to 3, a floor at 4 stops the
    // body, while one at 2 does not yet. Rising from 5 to 6 does not land on the floor at 5. The
    // 0.1 allows for a floor slightly above the start.
    bool lands = face >= 0 && hit.y < body.position.y + 0.1f && hit.y >= body.target.y;
    if (lands) {
      const std::uint32_t m = m_FaceMaterial[static_cast<std::uint32_t>(face)];
      if (m < m_Materials.size()) {
        const D3DCOLORVALUE& d = m_Materials[m].material.Diffuse;
        // A pure red floor is one a falling body passes through.
        if (ColourByte(d.r) == 255 && ColourByte(d.g) == 0 && ColourByte(d.b) == 0) lands = false;
      }
    }
    if (lands) {
      body.flags &= ~CollisionBody::kAirborne;
      body.position = hit;
      body.floor = hit;
      body.face = face;
    } else {
      // The face number stays as it was, so the caller still gets a valid face while the body is
      // in the air.
      body.position = body.target;
    }
    *io = body;
    return body.face;
  }

  // On the ground: slide along what the move meets.
  ClearVisited();
  m_BestDistance = kFarDistance;
  std::vector<std::uint32_t> faces;
  ReachedFaces(body, faces);
  D3DXVECTOR3 position = body.position;
  D3DXVECTOR3 rest = Flat(movement);
  const float radius = body.radius;
  // Each part finds the first obstacle along the remaining move, goes up to it, and turns what is
  // left along it. Height plays no role here; it is looked up afterwards.
  for (int part = 0; part < kSlideParts; ++part) {
    const float length = LengthXZ(rest);
    if (!(length > 1e-7f)) break;
    const D3DXVECTOR3 from = Flat(position), to = from + rest;
    // Hits lie between 0 and 1 as a fraction of the remaining move, so 2 stands for nothing met.
    float bestS = 2.0f;
    D3DXVECTOR3 slide(0, 0, 0);
    // Outline edges, moved inward by the radius, that the move crosses on
    // its way out.
    for (std::uint32_t f : faces)
      for (std::uint32_t k = 0; k < 3; ++k) {
        if (!IsOutlineEdge(f, k)) continue;
        const D3DXVECTOR3 n = m_Directions[f * 4 + 1 + k];
        // Edges the move runs along or away from are passed over. Otherwise a body resting against
        // an edge could not leave it.
        if (!(DotXZ(rest, n) > 0.0f)) continue;
        const D3DXVECTOR3 q0 = Flat(m_Positions[m_Faces[f * 3 + k]]) - n * radius;
        const D3DXVECTOR3 q1 = Flat(m_Positions[m_Faces[f * 3 + (k + 1) % 3]]) - n * radius;
        D3DXVECTOR3 onMove, onEdge;
        float s = 0, t = 0;
        if (!ClosestPointsOfSegments(&onMove, &onEdge, &s, &t, from, to, q0, q1)) continue;
        if (s < 0.0f || s > 1.0f || t < 0.0f || t > 1.0f) continue;
        const D3DXVECTOR3 gap = onMove - from;
        const float distance = D3DXVec3LengthSq(&gap);
        if (s < bestS) {
          bestS = s;
          m_BestDistance = distance;
          slide = UnitXZ(q1 - q0);
        }
      }
    // Corners that point into the area, met before any edge.
    for (std::uint32_t f : faces)
      for (std::uint32_t k = 0; k < 3; ++k) {
        const std::int32_t corner = m_CornerOf[m_Canonical[m_Faces[f * 3 + k]]];
        if (corner < 0) continue;
        const D3DXVECTOR3 c = Flat(m_Positions[static_cast<std::uint32_t>(corner)]);
        const D3DXVECTOR3 w = from - c;
        // The move meets the circle of the body's radius around the corner where a*s^2 + b*s + cc
        // = 0. From 3 units before the corner, moving 4 toward it with radius 1: a = 16, b = -24,
        // cc = 8, so s = (24 - 8) / 32 = 0.5, exactly 1 unit short of the corner.
        const float a = DotXZ(rest, rest), b = 2.0f * DotXZ(w, rest), cc = DotXZ(w, w) - radius * radius;
        if (!(b < 0.0f)) continue;  // moving away from the corner
        float s = 0.0f;
        // Zero or less means the body already touches or overlaps the circle while moving toward
        // the corner, so the hit is at once, at s = 0.
        if (cc > 0.0f) {
          const float disc = b * b - 4.0f * a * cc;
          if (disc < 0.0f) continue;
          s = (-b - std::sqrt(disc)) / (2.0f * a);
        }
        if (s < 0.0f || s > 1.0f || s >= bestS) continue;
        bestS = s;
        const D3DXVECTOR3 contact = UnitXZ(from + rest * s - c);
        // The tangent of the circle at the contact. Its sign does not matter, because the
        // projection below multiplies by it twice.
        slide = D3DXVECTOR3(-contact.z, 0.0f, contact.x);
      }
    if (bestS > 1.0f) {
      position.x += rest.x;
      position.z += rest.z;
      break;
    }
    // The back-off is a distance, so dividing by the length turns it into a fraction: a hit at 0.5
    // on a move of length 2 stops at 0.49995. The lower bound prevents a step backwards.
    const float back = std::max(bestS - kBackOff / length, 0.0f);
    position.x += rest.x * back;
    position.z += rest.z * back;
    const D3DXVECTOR3 left = rest * (1.0f - back);
    // Keeps only the part of the unused move that runs along the obstacle. A remainder of (1,1)
    // against an edge along (1,0) continues as (1,0).
    rest = slide * DotXZ(left, slide);
  }
  Settle(position, radius, faces);

  // The floor under where the body stopped.
  D3DXVECTOR3 hit;
  // The connected faces are asked first, so the body stays on its own surface where another passes
  // above or below. The whole mesh is searched only when none of them lies under the stop.
  std::int32_t face = FloorAmong(faces, position, &hit);
  if (face < 0) {
    CollisionBody probe = body;
    probe.position = position;
    face = FindFloorFace(probe, &hit);
  }
  if (face >= 0) {
    body.face = face;
    body.position = hit;
    body.floor = hit;
  } else {
    // Nothing underfoot (a closed mesh has no outline to stop at): the body
    // goes on at its height.
    body.position = position;
  }
  *io = body;
  return body.face;
}

// Splits a length into whole steps and a rest. Length 10 with radius 2 gives steps of 1.8: five
// whole ones and a rest of 1. A length that is zero, negative or not finite gives the plan's
// default values.
CollisionStepPlan PlanCollisionSteps(float length, float radius) {
  CollisionStepPlan plan;
  if (!std::isfinite(length) || !(length > 0.0f)) return plan;
  // Shorter than the radius on purpose: a body standing exactly a radius from an edge is still 0.1
  // radius inside it after one step, where Settle can push it back.
  plan.step = 0.9f * radius;
  // A radius of zero gives no usable step, so the whole length goes in one piece, as does a move
  // no longer than one step.
  if (!(plan.step > 0.0f) || !std::isfinite(plan.step) || length <= plan.step) {
    plan.rest = length;
    return plan;
  }
  const double whole = std::floor(static_cast<double>(length) / plan.step);
  if (whole > kMaxSteps) {
    plan.whole = kMaxSteps;
    plan.cut = true;
    return plan;
  }
  plan.whole = static_cast<std::uint32_t>(whole);
  // Rounding in the float product can exceed the length slightly, so the rest is held at zero or
  // more.
  plan.rest = std::max(0.0f, length - plan.step * static_cast<float>(plan.whole));
  return plan;
}

// Walks a long move in short steps on a copy of the body. If any step fails the result is -1 and
// the body stays where it was, not halfway. A non-finite movement leaves the body alone and
// returns its present face.
std::int32_t CollisionMesh::MoveBodyStepped(CollisionBody* body, const D3DXVECTOR3& movement) {
  if (!body) return -1;
  if (!FiniteVec(movement)) return body->face;
  const float length = D3DXVec3Length(&movement);
  const CollisionStepPlan plan = PlanCollisionSteps(length, body->radius);
  if (plan.cut) {
    static bool told = false;
    if (!told) {
      told = true;
      LogCollision("MoveBodyStepped", "a move of more than 1024 steps is cut to 1024 steps.");
    }
  }
  // Even without movement one step runs, so the body is still settled. It also keeps the division
  // below from dividing by zero.
  if (!(length > 0.0f)) return WalkStep(body, D3DXVECTOR3(0, 0, 0));
  const D3DXVECTOR3 direction = movement / length;
  CollisionBody walked = *body;
  std::int32_t face = walked.face;
  for (std::uint32_t i = 0; i < plan.whole; ++i) {
    face = WalkStep(&walked, direction * plan.step);
    if (face < 0) return -1;
  }
  if (plan.rest > 0.0f) {
    face = WalkStep(&walked, direction * plan.rest);
    if (face < 0) return -1;
  }
  *body = walked;
  return face;
}

// Loads, builds and makes the mesh current, handing the reference to the caller. On failure the
// output is null, the current mesh stays as it was and the holder releases the unfinished one.
HRESULT Collision_Load(CollisionMesh** out, const char* path) {
  if (out) *out = nullptr;
  auto mesh = com_ptr<CollisionMesh>::attach(new (std::nothrow) CollisionMesh());
  if (!mesh) {
    LogCollision("Collision_Load", "out of memory.");
    return E_OUTOFMEMORY;
  }
  DWORD size = 0;
  void* bytes = path ? LoadFileA(path, &size, 0) : nullptr;
  if (!bytes) {
    FormatAndLog("Collision: Collision_Load: loading error. %s", path ? path : "(NULL)");
    return E_FAIL;
  }
  merged_mesh_t merged;
  com_ptr<ID3DXMesh> source;
  HRESULT hr = LoadMergedMesh(bytes, size, source.put(), merged);
  // The X data has been parsed and copied into the merged record, so the file buffer can go before
  // the result is checked, on success and failure alike.
  LocalFree(bytes);
  if (SUCCEEDED(hr))
    hr = mesh->SetCollisionFromMesh(source.get(), merged.materials.data(), static_cast<DWORD>(merged.materials.size()));
  if (FAILED(hr)) {
    LogCollision("Collision_Load", HResultToText(hr));
    return hr;
  }
  mesh->m_Name = path;
  // Set only after a successful build; it is a plain pointer that adds no reference.
  g_CurrentCollision = mesh.get();
  if (out) *out = mesh.detach();
  return S_OK;
}

// The angle from the x axis toward z, from 0 up to but not including a full turn.
float AngleXZ(const D3DXVECTOR3& v) {
  float a = std::atan2(v.z, v.x);
  if (a < 0.0f) a += kCollisionTwoPi;
  // Adding a full turn to a tiny negative angle can round to exactly a full turn, which is brought
  // back to 0 here.
  if (a >= kCollisionTwoPi) a -= kCollisionTwoPi;
  return a;
}

float AngleBetween(float a, float b) {
  auto wrap = [](float x) {
    // fmod keeps the sign of its input, so a negative angle needs a full turn added.
    x = std::fmod(x, kCollisionTwoPi);
    if (x < 0.0f) x += kCollisionTwoPi;
    return x;
  };
  a = wrap(a);
  b = wrap(b);
  float d = b - a;
  if (d < 0.0f) d += kCollisionTwoPi;
  if (d > 3.1415927f) d = kCollisionTwoPi - d;
  return d;
}
