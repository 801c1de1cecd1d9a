// The frame hierarchy and mesh containers of X-file objects: the program's
// own frame and container records made by its hierarchy allocator, drawing,
// per-vertex alpha, vertex-declaration helpers, and software skinning, done
// at once or spread over a pool of worker threads during the field update.
#pragma once

#include <atomic>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "base/smart_ptr.h"
#include "host/gpu/x/d3dx_frame.h"

struct D3DTexture;
struct D3DObject;

// Guards the container list and the object list.
extern std::recursive_mutex g_MeshLock;
// Off while a scope must keep every shader path away (1 at start).
extern int g_ShadersAllowed;
// Raised by the field renderer around its object update: queued skinning
// goes to the pool only while it is above 0.
extern int g_SkinningBatchDepth;
// Set while queued skinning may still be running.
extern std::atomic<bool> g_SkinningPending;
// Waits until queued skinning has finished; set by the skinning pool when it
// first queues work, so that the meshes, which the pool skins, need not know
// the pool.
extern void (*g_WaitForSkinning)();

struct alignas(16) D3DFrame : D3DXFRAME {
  std::atomic<LONG> refCount{1};  // only the root's is used
  D3DXMATRIXA16 combined;         // TransformationMatrix x the parent's combined
};

struct D3DMesh : D3DXMESHCONTAINER {
  std::atomic<LONG> refCount{1};
  std::string path;  // base for textures when no object path is given
  INT alpha = 255;
  std::vector<DWORD> vertexColors;         // colours before the first alpha
  bool hasMaterialNames = false;           // `materialNames` set (names may be empty)
  std::vector<std::string> materialNames;  // one per material
  std::vector<com_ptr<D3DTexture>> textures;        // one per material, null when none
  std::vector<com_ptr<D3DTexture>> secondTextures;  // filled by owners
  std::vector<INT> atFlags;                // 1: the texture's file name starts with '@'
  com_ptr<ID3DXMesh> sourceMesh;           // bind pose of a skinned container
  DWORD attributeCount = 0;
  std::vector<D3DXATTRIBUTERANGE> attributeTable;
  std::vector<D3DXMATRIX*> boneMatrices;   // per bone, its frame's combined matrix

  static std::vector<D3DMesh*>& List();

  // Containers of the frame, then its siblings, then its children.
  static HRESULT Draw(D3DXFRAME* frame);
  static void SetWorld(D3DXFRAME* frame, D3DMesh* container);
  static HRESULT SetAlpha(D3DMesh* container, INT alpha);
  // Byte offset of the element in the mesh's vertices, or -1.
  static INT FindDeclElement(ID3DXMesh* mesh, BYTE usage, BYTE usageIndex);
  // Appends the element (at the end of stream 0) unless its usage is there.
  static HRESULT AddDeclElement(D3DVERTEXELEMENT9* declaration, const D3DVERTEXELEMENT9* element);
  static HRESULT Skin(D3DMesh* container, std::vector<D3DXMATRIX>& scratch);
  static HRESULT SkinNow(D3DMesh* container);
  // Whether meshes may use declarations with shader-only elements.
  static bool ShadersUsable();
};

class AllocateHierarchy : public ID3DXAllocateHierarchy {
 public:
  explicit AllocateHierarchy(D3DObject* object) : object_(object) {}
  virtual ~AllocateHierarchy() = default;

  HRESULT CreateFrame(const char* name, D3DXFRAME** frame) override;
  HRESULT CreateMeshContainer(const char* name, const D3DXMESHDATA* meshData, const D3DXMATERIAL* materials,
                              const D3DXEFFECTINSTANCE* effects, DWORD numMaterials, const DWORD* adjacency,
                              ID3DXSkinInfo* skin, D3DXMESHCONTAINER** container) override;
  HRESULT DestroyFrame(D3DXFRAME* frame) override;
  HRESULT DestroyMeshContainer(D3DXMESHCONTAINER* container) override;
  // The material names of the file by mesh (first entry: the file's top level).
  HRESULT LoadMaterialNames(const void* bytes, DWORD count);

  // Copies for a duplicate: frames with their containers; null on failure.
  D3DFrame* CopyFrame(const D3DXFRAME* frame, int depth = 0);
  D3DMesh* CopyMesh(const D3DMesh* container);

  std::vector<std::pair<std::string, std::vector<std::string>>> materialNameLists;

 private:
  D3DObject* object_;
};
