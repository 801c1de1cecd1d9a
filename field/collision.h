// Collision meshes: a triangle mesh read from an X file on which a round body
// of some radius and height walks. The mesh finds the floor under the body,
// keeps the body its radius away from the outline of the walkable area and
// from the corners of the outline that point into it, and cuts long moves
// into short steps so a fast body cannot jump an edge.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

#include "host/gpu/x/d3dx_frame.h"

class ID3DXMesh;

// One point of the outline (all zero, links 0xFFFF, for a vertex that is not
// on it).
struct CollisionPointInfo {
  // Negative: the outline turns here so that the corner points into the
  // walkable area, and a body keeps its radius away from the point.
  float convexity = 0;
  float angle = 0;  // of the outline edge that starts here, in [0, 2 pi)
  D3DXVECTOR3 direction{0, 0, 0};  // unit, to the next outline vertex
  std::uint32_t face = 0;          // the face and edge that start here
  std::uint32_t edge = 0;
  D3DXVECTOR3 normal{0, 0, 0};  // outward, of that edge
  std::uint16_t prev = 0xFFFF;
  std::uint16_t next = 0xFFFF;
};

// The walking body, copied in and out of a move.
struct CollisionBody {
  static constexpr std::uint32_t kAirborne = 0x1;

  D3DXVECTOR3 position{0, 0, 0};
  D3DXVECTOR3 floor{0, 0, 0};  // the floor point under the body
  float radius = 1;
  float height = 1;
  std::int32_t face = -1;
  std::uint32_t state[4] = {0, 0, 0, 0};
  std::uint32_t flags = 0;  // bits 1 and 2 are cleared at every move
  // Filled for one move.
  float radius2 = 0;
  float halfHeight = 0;
  D3DXVECTOR3 target{0, 0, 0};
  D3DXVECTOR3 movement{0, 0, 0};
  D3DXVECTOR3 direction{0, 0, 0};
  float length = 0;
  float length2 = 0;
  float reach = 0;  // the movement's x-z length + radius + 1
};

// A material of the source mesh, copied.
struct CollisionMaterial {
  D3DMATERIAL9 material{};
  std::string texture;
};

class CollisionMesh {
 public:
  CollisionMesh();  // joins the program-wide list with one use
  ~CollisionMesh();
  CollisionMesh(const CollisionMesh&) = delete;
  CollisionMesh& operator=(const CollisionMesh&) = delete;

  LONG AddRef() { return ++m_RefCount; }
  // The last release destroys the mesh.
  LONG Release();

  // Every live mesh, oldest first.
  static const std::vector<CollisionMesh*>& List();
  // The last mesh loaded, or null once it is gone.
  static CollisionMesh* Current();
  // Makes a live mesh (or none) the current one.
  static void SetCurrent(CollisionMesh* mesh);

  // Rebuilds the mesh from a mesh and its materials.
  HRESULT SetCollisionFromMesh(ID3DXMesh* mesh, const D3DXMATERIAL* materials, DWORD count);
  HRESULT CreateFaceInfo();
  HRESULT CreatePointInfo();

  // The floor face whose triangle holds the body's x-z position and whose
  // plane the vertical through the body meets nearest to it; -1 for none.
  std::int32_t FindFloorFace(const CollisionBody& body, D3DXVECTOR3* hit);
  // Over every outline edge, moved inward by the body's radius, the nearest
  // point to the body; -1 without an outline.
  std::int32_t FindNearestOutlinePoint(const CollisionBody& body, D3DXVECTOR3* point);
  // The floor point, or the outline point when there is no floor or it is
  // nearer, kept the radius away from the outline edges and corners.
  void LocateBody(D3DXVECTOR3* out, const CollisionBody& body);
  // Puts a copy of the body at the position on the mesh and settles it;
  // the out body is written only on success. The face, or -1.
  std::int32_t MoveBody(CollisionBody* out, const CollisionBody& body, const D3DXVECTOR3& position);
  // Walks the body along the mesh by the movement, in steps of 0.9 x its
  // radius. The body's face afterwards, or -1 (body unchanged) when a step
  // found no floor. A movement that is not finite does nothing.
  std::int32_t MoveBodyStepped(CollisionBody* body, const D3DXVECTOR3& movement);
  // One walking step: the body's new face or -1.
  std::int32_t WalkStep(CollisionBody* body, const D3DXVECTOR3& movement);

  std::uint32_t FaceCount() const { return static_cast<std::uint32_t>(m_Faces.size() / 3); }
  std::uint32_t VertexCount() const { return static_cast<std::uint32_t>(m_Positions.size()); }
  bool IsFloor(std::uint32_t face) const;
  bool IsOutlineEdge(std::uint32_t face, std::uint32_t edge) const;
  std::uint32_t OutlineEdgeCount() const;

  std::atomic<LONG> m_RefCount{1};
  std::string m_Name;
  std::vector<D3DXATTRIBUTERANGE> m_Attributes;
  std::vector<CollisionMaterial> m_Materials;
  std::vector<std::uint16_t> m_Faces;       // three per face
  std::vector<std::uint32_t> m_Adjacency;   // three per face; >= the face count: outline
  std::vector<D3DXVECTOR3> m_Positions;
  std::vector<D3DXVECTOR3> m_Normals;
  std::vector<std::uint32_t> m_Visited;
  std::vector<D3DXVECTOR3> m_Centroids;
  std::vector<D3DXVECTOR3> m_BoxCentres;
  std::vector<float> m_Radii;
  std::vector<D3DXVECTOR3> m_Directions;  // four per face: normal, then each edge's outward normal
  std::vector<D3DXPLANE> m_Planes;
  std::vector<CollisionPointInfo> m_Points;
  std::vector<std::vector<std::uint16_t>> m_FloorFaces;  // per material
  std::vector<std::vector<std::uint16_t>> m_AllFaces;    // per material
  std::vector<std::uint32_t> m_FaceMaterial;
  // Each vertex's position number (equal positions share one), and per
  // position the vertex whose point record marks a corner there, or -1.
  std::vector<std::uint32_t> m_Canonical;
  std::vector<std::int32_t> m_CornerOf;
  // Kept as the mesh's record has them; no query reads them.
  void* m_Texture = nullptr;
  std::uint32_t m_Sizes[2] = {64, 64};
  float m_BestDistance = 0;
  void* m_Aux = nullptr;

 private:
  void Clear();
  void ClearVisited();
  bool VisitFace(std::uint32_t face);
  bool VisitEdge(std::uint32_t face, std::uint32_t edge);
  // The faces near the move, spreading from the body's face through the
  // adjacency.
  void ReachedFaces(const CollisionBody& body, std::vector<std::uint32_t>& out);
  // The floor under a point among the faces, nearest in height; -1 for none.
  std::int32_t FloorAmong(const std::vector<std::uint32_t>& faces, const D3DXVECTOR3& at, D3DXVECTOR3* hit) const;
  // Pushes a position out of the edges' and corners' radius.
  void Settle(D3DXVECTOR3& position, float radius, const std::vector<std::uint32_t>& faces) const;
  bool PointsIntoArea(std::uint32_t vertex) const;
};

// Loads a collision mesh from an X file; the mesh becomes the current one.
HRESULT Collision_Load(CollisionMesh** out, const char* path);

// The walking steps of a movement: `whole` steps of `step` along it, then
// the rest (0 when none). At most 1,024 steps: a longer movement is cut.
struct CollisionStepPlan {
  std::uint32_t whole = 0;
  float step = 0;
  float rest = 0;
  bool cut = false;
};
CollisionStepPlan PlanCollisionSteps(float length, float radius);

// The angle of the vector in the x-z plane, in [0, 2 pi).
float AngleXZ(const D3DXVECTOR3& v);
// The smaller angle between two directions, in [0, pi].
float AngleBetween(float a, float b);
