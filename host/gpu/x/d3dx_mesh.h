// D3DX-shaped meshes and skin information, our own. A mesh keeps its
// vertices, indices and face attributes in CPU memory, which Lock hands out
// (skinning workers write there); the device's buffers are made and brought
// up to date on the main thread when a subset is drawn. A mesh made without
// a device can be read and skinned but not drawn.
#pragma once

#include <atomic>
#include <mutex>
#include <string>
#include <vector>

#include "host/gpu/d3d9.h"
#include "host/gpu/x/d3dx_buffer.h"
#include "host/gpu/x/d3dx_math.h"

constexpr DWORD D3DXMESH_32BIT = 0x001;
constexpr DWORD D3DXMESH_VB_SYSTEMMEM = 0x010;
constexpr DWORD D3DXMESH_VB_MANAGED = 0x020;
constexpr DWORD D3DXMESH_VB_WRITEONLY = 0x040;
constexpr DWORD D3DXMESH_VB_DYNAMIC = 0x080;
constexpr DWORD D3DXMESH_IB_SYSTEMMEM = 0x100;
constexpr DWORD D3DXMESH_IB_MANAGED = 0x200;
constexpr DWORD D3DXMESH_IB_DYNAMIC = 0x800;
constexpr DWORD D3DXMESH_MANAGED = 0x220;
constexpr DWORD D3DXMESH_SYSTEMMEM = 0x110;
constexpr DWORD D3DXMESH_DYNAMIC = 0x880;

struct D3DXATTRIBUTERANGE {
  DWORD AttribId;
  DWORD FaceStart;
  DWORD FaceCount;
  DWORD VertexStart;
  DWORD VertexCount;
};

struct D3DXINTERSECTINFO {
  DWORD FaceIndex;
  float U;
  float V;
  float Dist;
};

// Counted like COM objects; the count is atomic because skinning workers drop
// references of the objects that own meshes.
class D3DXRefCounted {
 public:
  ULONG AddRef() { return ++refs_; }
  ULONG Release() {
    const ULONG left = --refs_;
    if (left == 0) delete this;
    return left;
  }

 protected:
  D3DXRefCounted() = default;
  virtual ~D3DXRefCounted() = default;

 private:
  std::atomic<ULONG> refs_{1};
};

class ID3DXMesh final : public D3DXRefCounted {
 public:
  ID3DXMesh(DWORD faces, DWORD vertices, DWORD options, const D3DVERTEXELEMENT9* declaration, DWORD fvf,
            IDirect3DDevice9* device);

  DWORD GetNumFaces() const { return faces_; }
  DWORD GetNumVertices() const { return vertices_; }
  DWORD GetFVF() const { return fvf_; }
  HRESULT GetDeclaration(D3DVERTEXELEMENT9 declaration[MAX_FVF_DECL_SIZE]) const;
  DWORD GetNumBytesPerVertex() const { return stride_; }
  DWORD GetOptions() const { return options_; }
  HRESULT GetDevice(IDirect3DDevice9** device);

  // Locks hand out the CPU copy; any thread may lock. Unlocking a vertex or
  // index lock that could write marks the device copy stale.
  HRESULT LockVertexBuffer(DWORD flags, void** data);
  HRESULT UnlockVertexBuffer();
  HRESULT LockIndexBuffer(DWORD flags, void** data);
  HRESULT UnlockIndexBuffer();
  HRESULT LockAttributeBuffer(DWORD flags, DWORD** data);
  HRESULT UnlockAttributeBuffer();

  HRESULT GetAttributeTable(D3DXATTRIBUTERANGE* table, DWORD* size) const;
  HRESULT SetAttributeTable(const D3DXATTRIBUTERANGE* table, DWORD size);
  // Draws the faces of one attribute (main thread).
  HRESULT DrawSubset(DWORD attribute);

  HRESULT CloneMeshFVF(DWORD options, DWORD fvf, IDirect3DDevice9* device, ID3DXMesh** clone);
  HRESULT CloneMesh(DWORD options, const D3DVERTEXELEMENT9* declaration, IDirect3DDevice9* device,
                    ID3DXMesh** clone);

  // Host-side reading without locks, for the loaders and tools.
  const std::vector<BYTE>& vertex_bytes() const { return vertex_bytes_; }
  const std::vector<D3DVERTEXELEMENT9>& declaration() const { return declaration_; }

 private:
  ~ID3DXMesh() override;
  HRESULT upload();

  DWORD faces_, vertices_, options_, fvf_, stride_;
  std::vector<D3DVERTEXELEMENT9> declaration_;  // end marker included
  std::vector<BYTE> vertex_bytes_;
  std::vector<BYTE> index_bytes_;
  std::vector<DWORD> attributes_;
  std::vector<D3DXATTRIBUTERANGE> table_;
  IDirect3DDevice9* device_;
  IDirect3DVertexBuffer9* vb_ = nullptr;
  IDirect3DIndexBuffer9* ib_ = nullptr;
  IDirect3DVertexDeclaration9* vdecl_ = nullptr;
  std::atomic<bool> vertices_stale_{true};
  std::atomic<bool> indices_stale_{true};
};

HRESULT D3DXCreateMeshFVF(DWORD faces, DWORD vertices, DWORD options, DWORD fvf, IDirect3DDevice9* device,
                          ID3DXMesh** mesh);
HRESULT D3DXCreateMesh(DWORD faces, DWORD vertices, DWORD options, const D3DVERTEXELEMENT9* declaration,
                       IDirect3DDevice9* device, ID3DXMesh** mesh);

// Declarations and formats.
HRESULT D3DXDeclaratorFromFVF(DWORD fvf, D3DVERTEXELEMENT9 declaration[MAX_FVF_DECL_SIZE]);
HRESULT D3DXFVFFromDeclarator(const D3DVERTEXELEMENT9* declaration, DWORD* fvf);
UINT D3DXGetDeclVertexSize(const D3DVERTEXELEMENT9* declaration, DWORD stream);
UINT D3DXGetDeclLength(const D3DVERTEXELEMENT9* declaration);
UINT D3DXGetFVFVertexSize(DWORD fvf);

class ID3DXSkinInfo final : public D3DXRefCounted {
 public:
  ID3DXSkinInfo(DWORD vertices, const D3DVERTEXELEMENT9* declaration, DWORD bones);

  DWORD GetNumBones() const { return static_cast<DWORD>(bones_.size()); }
  const char* GetBoneName(DWORD bone) const;
  HRESULT SetBoneName(DWORD bone, const char* name);
  D3DXMATRIX* GetBoneOffsetMatrix(DWORD bone);
  HRESULT SetBoneOffsetMatrix(DWORD bone, const D3DXMATRIX* matrix);
  DWORD GetNumBoneInfluences(DWORD bone) const;
  HRESULT GetBoneInfluence(DWORD bone, DWORD* vertices, float* weights) const;
  // Weights must be finite and within 0..1, vertex numbers below the count.
  HRESULT SetBoneInfluence(DWORD bone, DWORD count, const DWORD* vertices, const float* weights);
  HRESULT GetMaxVertexInfluences(DWORD* count) const;
  DWORD GetNumVertices() const { return vertices_; }
  HRESULT SetDeclaration(const D3DVERTEXELEMENT9* declaration);
  HRESULT SetFVF(DWORD fvf);
  HRESULT GetDeclaration(D3DVERTEXELEMENT9 declaration[MAX_FVF_DECL_SIZE]) const;
  HRESULT Clone(ID3DXSkinInfo** clone) const;
  // Each vertex position (and normal) of the source becomes the weighted sum
  // of its bones' transforms; other elements are copied. A vertex without
  // bones keeps its source values. Safe to call from several threads at once.
  HRESULT UpdateSkinnedMesh(const D3DXMATRIX* boneTransforms, const D3DXMATRIX* boneInvTransposes,
                            const void* source, void* destination);

 private:
  struct bone_t {
    std::string name;
    D3DXMATRIX offset;
    std::vector<DWORD> vertices;
    std::vector<float> weights;
  };
  void build_influences();

  DWORD vertices_;
  std::vector<D3DVERTEXELEMENT9> declaration_;
  std::vector<bone_t> bones_;
  // Per-vertex influences, rebuilt once after a change (first skinning).
  std::mutex build_lock_;
  std::atomic<bool> built_{false};
  std::vector<DWORD> first_;  // vertices_ + 1 starts into the two lists below
  std::vector<DWORD> bone_of_;
  std::vector<float> weight_of_;
};

HRESULT D3DXCreateSkinInfo(DWORD vertices, const D3DVERTEXELEMENT9* declaration, DWORD bones,
                           ID3DXSkinInfo** skin);
HRESULT D3DXCreateSkinInfoFVF(DWORD vertices, DWORD fvf, DWORD bones, ID3DXSkinInfo** skin);

// Vertex normals as the normalised sum of the face normals around each
// vertex (weighted by face area). The mesh needs a normal element.
HRESULT D3DXComputeNormals(ID3DXMesh* mesh, const DWORD* adjacency);
// Tangents (and binormals when the mesh has them) from the positions and the
// texture coordinates of the given set; the mesh needs a tangent element.
HRESULT D3DXComputeTangent(ID3DXMesh* mesh, DWORD texStage, DWORD tangentIndex, DWORD binormIndex, DWORD wrap,
                           const DWORD* adjacency);
// The nearest face of the attribute that the ray hits, with its barycentric
// coordinates and distance; `hits` (optional) gets every hit as
// D3DXINTERSECTINFO records.
HRESULT D3DXIntersectSubset(ID3DXMesh* mesh, DWORD attribute, const D3DXVECTOR3* rayPos,
                            const D3DXVECTOR3* rayDir, BOOL* hit, DWORD* faceIndex, float* u, float* v,
                            float* dist, ID3DXBuffer** hits, DWORD* hitCount);
