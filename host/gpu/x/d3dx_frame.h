// D3DX-shaped frame hierarchies loaded from X files, our own: frames with
// their transforms, mesh containers made through the caller's allocator,
// skin information, animation sets with a controller, and the caller's
// user-data callbacks for templates the loader does not know.
#pragma once

#include <cstddef>
#include <string>

#include "host/gpu/x/d3dx_anim.h"
#include "host/gpu/x/d3dx_mesh.h"
#include "host/gpu/x/x_file.h"

struct D3DXMATERIAL {
  D3DMATERIAL9 MatD3D;
  char* pTextureFilename;
};

enum D3DXMESHDATATYPE : DWORD { D3DXMESHTYPE_MESH = 1, D3DXMESHTYPE_PMESH = 2, D3DXMESHTYPE_PATCHMESH = 3 };

struct D3DXMESHDATA {
  D3DXMESHDATATYPE Type;
  ID3DXMesh* pMesh;
};

struct D3DXEFFECTINSTANCE {
  char* pEffectFilename;
  DWORD NumDefaults;
  void* pDefaults;
};

struct D3DXMESHCONTAINER {
  char* Name;
  D3DXMESHDATA MeshData;
  D3DXMATERIAL* pMaterials;
  D3DXEFFECTINSTANCE* pEffects;
  DWORD NumMaterials;
  DWORD* pAdjacency;
  ID3DXSkinInfo* pSkinInfo;
  D3DXMESHCONTAINER* pNextMeshContainer;
};

struct D3DXFRAME {
  char* Name;
  D3DXMATRIX TransformationMatrix;
  D3DXMESHCONTAINER* pMeshContainer;
  D3DXFRAME* pFrameSibling;
  D3DXFRAME* pFrameFirstChild;
};

class ID3DXAllocateHierarchy {
 public:
  virtual HRESULT CreateFrame(const char* name, D3DXFRAME** newFrame) = 0;
  virtual HRESULT CreateMeshContainer(const char* name, const D3DXMESHDATA* meshData, const D3DXMATERIAL* materials,
                                      const D3DXEFFECTINSTANCE* effectInstances, DWORD numMaterials,
                                      const DWORD* adjacency, ID3DXSkinInfo* skinInfo,
                                      D3DXMESHCONTAINER** newMeshContainer) = 0;
  virtual HRESULT DestroyFrame(D3DXFRAME* frame) = 0;
  virtual HRESULT DestroyMeshContainer(D3DXMESHCONTAINER* meshContainer) = 0;

 protected:
  ~ID3DXAllocateHierarchy() = default;
};

// A data object handed to the user-data callbacks.
class ID3DXFileData {
 public:
  explicit ID3DXFileData(const host::x::data_t& data) : data_(data) {}
  HRESULT GetType(host::x::guid_t* type) const;
  const char* GetName() const { return data_.name.c_str(); }
  // The packed members (see x_file.h).
  HRESULT Lock(SIZE_T* size, const void** data) const;
  HRESULT Unlock() const { return D3D_OK; }
  SIZE_T GetChildren() const { return data_.children.size(); }
  const host::x::data_t& data() const { return data_; }

 private:
  const host::x::data_t& data_;
};

class ID3DXLoadUserData {
 public:
  virtual HRESULT LoadTopLevelData(ID3DXFileData* data) = 0;
  virtual HRESULT LoadFrameChildData(D3DXFRAME* frame, ID3DXFileData* data) = 0;
  virtual HRESULT LoadMeshChildData(D3DXMESHCONTAINER* meshContainer, ID3DXFileData* data) = 0;

 protected:
  ~ID3DXLoadUserData() = default;
};

// Loads the hierarchy (and, when the file has animation sets, a controller
// with two tracks, the sets in file order, the first set on track 0). A
// failure is logged with its reason and leaves both outputs null.
HRESULT D3DXLoadMeshHierarchyFromXInMemory(const void* memory, DWORD size, DWORD options, IDirect3DDevice9* device,
                                           ID3DXAllocateHierarchy* alloc, ID3DXLoadUserData* userData,
                                           D3DXFRAME** frameHierarchy, ID3DXAnimationController** controller);

D3DXFRAME* D3DXFrameFind(const D3DXFRAME* root, const char* name);
UINT D3DXFrameNumNamedMatrices(const D3DXFRAME* root);
HRESULT D3DXFrameRegisterNamedMatrices(D3DXFRAME* root, ID3DXAnimationController* controller);
HRESULT D3DXFrameDestroy(D3DXFRAME* root, ID3DXAllocateHierarchy* alloc);

namespace host::x {

// What one file may expand to. A reference loads its object again at each
// place that names it, so a small file could otherwise ask for millions of
// frames; a file past either bound is refused with the reason.
constexpr std::size_t max_frames_and_meshes = 65536;
constexpr std::size_t max_mesh_elements = std::size_t{1} << 22;  // vertices and face corners of all meshes

// The reason for the calling thread's last failed hierarchy load.
const std::string& last_load_error();

// A plain allocator: frames and containers with copies of what the loader
// hands over, freed by the matching Destroy calls. Used by the data tool and
// the tests.
class basic_allocator_t : public ID3DXAllocateHierarchy {
 public:
  HRESULT CreateFrame(const char* name, D3DXFRAME** frame) override;
  HRESULT CreateMeshContainer(const char* name, const D3DXMESHDATA* meshData, const D3DXMATERIAL* materials,
                              const D3DXEFFECTINSTANCE* effects, DWORD numMaterials, const DWORD* adjacency,
                              ID3DXSkinInfo* skin, D3DXMESHCONTAINER** container) override;
  HRESULT DestroyFrame(D3DXFRAME* frame) override;
  HRESULT DestroyMeshContainer(D3DXMESHCONTAINER* container) override;
  virtual ~basic_allocator_t() = default;
};

char* copy_text(const char* text);  // new[]; null for null

}  // namespace host::x
