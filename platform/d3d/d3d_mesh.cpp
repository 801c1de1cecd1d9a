/*
 * Builds, copies, draws, fades and skins the frame trees and mesh containers of models loaded
 * through D3DX. The allocator's callbacks create a D3DFrame per frame and a D3DMesh per container,
 * and copying a tree goes through the same creation helpers, so one set of release rules fits
 * both. A skinned container holds two meshes: the source mesh keeps the rest pose and the drawn
 * mesh receives the result of skinning just before drawing. Material names must be read before the
 * containers are created, because creation looks them up. Live containers stand in one global list
 * under the mesh lock.
 */
#include "platform/d3d/d3d_mesh.h"

#include <algorithm>
#include <cstring>

#include "base/log_print.h"
#include "base/registry_store.h"
#include "platform/d3d/d3d_application.h"
#include "platform/d3d/d3d_texture.h"

// Guards the list returned by D3DMesh::List; NewMesh and Unlist hold it while they change the
// list.
std::recursive_mutex g_MeshLock;
int g_ShadersAllowed = 1;
int g_SkinningBatchDepth = 0;
// While this is set, SkinNow and SetAlpha first call g_WaitForSkinning, if there is one, before
// they touch any vertex buffer.
std::atomic<bool> g_SkinningPending{false};
void (*g_WaitForSkinning)() = nullptr;

namespace {

using mesh_lock_t = std::lock_guard<std::recursive_mutex>;

const char kMaterialNameTemplate[] =
    "xof 0303txt 0032\ntemplate MeshMaterialName {\n <DC475F64-B932-4f21-95D2-9254B8D0157D>\n DWORD nMaterials;\n "
    "array STRING names[nMaterials];\n}";

bool SameIgnoringCase(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  // The cast to unsigned char matters: std::tolower is undefined for negative values, which a
  // plain char above 0x7F can become.
  for (std::size_t i = 0; i < a.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
      return false;
  return true;
}

// The file-name part of a path: after the last separator.
std::string FileNamePart(const std::string& path) {
  const std::size_t cut = path.find_last_of("\\/");
  return cut == std::string::npos ? path : path.substr(cut + 1);
}

// The folder part with its separator, or "".
std::string FolderPart(const std::string& path) {
  // The separator is kept so that a file name can be appended directly: "models/a.x" gives
  // "models/".
  const std::size_t cut = path.find_last_of("\\/");
  return cut == std::string::npos ? std::string() : path.substr(0, cut + 1);
}

// A clone of the mesh with its own format, declaration or FVF.
HRESULT CloneSame(ID3DXMesh* mesh, DWORD options, IDirect3DDevice9* device, bool byDeclaration, ID3DXMesh** out) {
  // GetFVF returns 0 for a layout that no FVF code can express, and such a mesh is cloned through
  // its declaration even when the caller did not ask for that.
  if (!byDeclaration && mesh->GetFVF()) return mesh->CloneMeshFVF(options, mesh->GetFVF(), device, out);
  D3DVERTEXELEMENT9 decl[MAX_FVF_DECL_SIZE];
  HRESULT hr = mesh->GetDeclaration(decl);
  return FAILED(hr) ? hr : mesh->CloneMesh(options, decl, device, out);
}

// The pointer returned is borrowed: the caller must not release it and may use it only while the
// mesh lives. It is null when the mesh gives no device.
IDirect3DDevice9* DeviceOf(ID3DXMesh* mesh) {
  com_ptr<IDirect3DDevice9> device;  // the mesh keeps its own reference
  return SUCCEEDED(mesh->GetDevice(&device)) ? device.get() : nullptr;
}

// MeshData.pMesh and pSkinInfo are the loader's plain fields, each holding
// one reference: it goes to a holder when the field is replaced or cleared.
void ReplaceDrawnMesh(D3DMesh* m, ID3DXMesh* drawn) {
  // The field gets its new value first, then the temporary holder releases the old mesh at the end
  // of the statement. The caller's reference to drawn passes to the container.
  com_ptr<ID3DXMesh>::attach(std::exchange(m->MeshData.pMesh, drawn));
}

// Asks for the number of ranges first, then fills a table of that size. It has to run again
// whenever a skinned container's drawn mesh is replaced, because Draw takes the subsets from this
// table.
void ReadAttributeTable(D3DMesh* m) {
  DWORD count = 0;
  m->MeshData.pMesh->GetAttributeTable(nullptr, &count);
  m->attributeTable.assign(count, D3DXATTRIBUTERANGE{});
  if (count) m->MeshData.pMesh->GetAttributeTable(m->attributeTable.data(), &count);
  m->attributeCount = count;
}

void Unlist(D3DMesh* m) {
  mesh_lock_t lock(g_MeshLock);
  auto& list = D3DMesh::List();
  list.erase(std::remove(list.begin(), list.end(), m), list.end());
}

// Frees one container whatever its reference count, and also works on a half-built one, since
// unset pointers are null. It does not follow pNextMeshContainer; whoever walks the chain frees
// the rest.
void FreeMesh(D3DMesh* m) {
  ReplaceDrawnMesh(m, nullptr);
  com_ptr<ID3DXSkinInfo>::attach(std::exchange(m->pSkinInfo, nullptr));
  for (DWORD i = 0; m->pMaterials && i < m->NumMaterials; ++i) delete[] m->pMaterials[i].pTextureFilename;
  delete[] m->pMaterials;
  delete[] m->pAdjacency;
  delete[] m->Name;
  Unlist(m);
  delete m;  // with the bind pose and the textures it holds
}

D3DMesh* NewMesh(const char* name, DWORD materials) {
  auto* m = new D3DMesh();
  // Clears the D3DX part, so that pMesh, pSkinInfo, pAdjacency and the next pointer are null and
  // FreeMesh can run at any later point.
  static_cast<D3DXMESHCONTAINER&>(*m) = D3DXMESHCONTAINER{};
  m->Name = host::x::copy_text(name ? name : "");
  m->NumMaterials = materials;
  // At least one element is allocated, so pMaterials is non-null even without materials. The
  // braces zero the entries, which leaves each pTextureFilename null for FreeMesh.
  m->pMaterials = new D3DXMATERIAL[materials ? materials : 1]{};
  // The texture and flag arrays run parallel to pMaterials: one index means the same material in
  // each of them.
  m->textures.assign(materials, nullptr);
  m->secondTextures.assign(materials, nullptr);
  m->atFlags.assign(materials, 0);
  // The container is listed from here on, before the caller has filled in MeshData, so code
  // walking the list has to accept a null pMesh.
  mesh_lock_t lock(g_MeshLock);
  D3DMesh::List().push_back(m);
  return m;
}

}  // namespace

// Returns the list without locking; a caller that changes or walks it holds g_MeshLock itself.
std::vector<D3DMesh*>& D3DMesh::List() {
  static std::vector<D3DMesh*> list;
  return list;
}

// Needs the global switch, the "ShaderEnable" setting (on when absent) and pixel shader 2.0 on the
// device; before the application object exists the answer is false. CopyMesh and SetAlpha also use
// it to choose between cloning by declaration and by FVF.
bool D3DMesh::ShadersUsable() {
  if (!g_ShadersAllowed || !RegReadMainDword("ShaderEnable", 1)) return false;
  return g_D3DApplication && g_D3DApplication->caps.PixelShaderVersion >= D3DPS_VERSION(2, 0);
}

// ---------------------------------------------------------------------------
// The allocator.

HRESULT AllocateHierarchy::CreateFrame(const char* name, D3DXFRAME** out) {
  auto* f = new (std::nothrow) D3DFrame();
  if (!f) return log_fail(E_OUTOFMEMORY, "AllocateHierarchy::CreateFrame");
  // Null sibling, child and container links let D3DXFrameDestroy walk a tree that is only partly
  // built.
  static_cast<D3DXFRAME&>(*f) = D3DXFRAME{};
  f->Name = host::x::copy_text(name ? name : "");
  D3DXMatrixIdentity(&f->TransformationMatrix);
  D3DXMatrixIdentity(&f->combined);
  *out = f;
  return S_OK;
}

// Frees only the frame and its name; D3DXFrameDestroy visits the children, siblings and containers
// itself. The cast is needed so that the D3DFrame created by CreateFrame is deleted as that type.
HRESULT AllocateHierarchy::DestroyFrame(D3DXFRAME* frame) {
  delete[] frame->Name;
  delete static_cast<D3DFrame*>(frame);
  return S_OK;
}

HRESULT AllocateHierarchy::DestroyMeshContainer(D3DXMESHCONTAINER* container) {
  auto* m = static_cast<D3DMesh*>(container);
  // A container may have several holders; only the call that brings the count to zero frees it.
  if (--m->refCount > 0) return S_OK;
  FreeMesh(m);
  return S_OK;
}

HRESULT AllocateHierarchy::CreateMeshContainer(const char* name, const D3DXMESHDATA* data,
                                               const D3DXMATERIAL* materials, const D3DXEFFECTINSTANCE*,
                                               DWORD count, const DWORD* adjacency, ID3DXSkinInfo* skin,
                                               D3DXMESHCONTAINER** out) {
  *out = nullptr;
  // Progressive and patch meshes are refused, as the code below uses pMesh as an ordinary
  // ID3DXMesh.
  if (!data || data->Type != D3DXMESHTYPE_MESH || !data->pMesh)
    return log_fail(E_FAIL, "AllocateHierarchy::CreateMeshContainer");
  D3DMesh* m = NewMesh(name, count);
  // Textures are looked for in the folder of the object's own path, whatever folder the material's
  // file name mentions.
  const std::string base = object_ && !object_->path.empty() ? object_->path : m->path;
  for (DWORD i = 0; i < count; ++i) {
    D3DXMATERIAL& mat = m->pMaterials[i];
    mat.MatD3D = materials[i].MatD3D;
    mat.MatD3D.Ambient = mat.MatD3D.Diffuse;
    mat.pTextureFilename = nullptr;
    if (!materials[i].pTextureFilename || !*materials[i].pTextureFilename) continue;
    const std::string file = FileNamePart(materials[i].pTextureFilename);
    std::string texture = file;
    // A '#' in the file name splits off a material name: "skin#face.png" loads "skin.png" and
    // names the material "face". With "#face.png" nothing stands before the '#', so the material
    // is named but gets no texture.
    if (const std::size_t hash = file.find('#'); hash != std::string::npos) {
      std::string tag = file.substr(hash + 1);
      const std::size_t dot = tag.find_last_of('.');
      const std::string extension = dot == std::string::npos ? std::string() : tag.substr(dot);
      if (dot != std::string::npos) tag.resize(dot);
      texture = hash == 0 ? std::string() : file.substr(0, hash) + extension;
      if (!tag.empty()) {
        // The name list is made at the first tag found, with one empty name per material, so
        // untagged materials keep an empty entry at their index.
        if (!m->hasMaterialNames) m->materialNames.assign(count, std::string());
        m->hasMaterialNames = true;
        m->materialNames[i] = tag;
      }
    }
    if (texture.empty()) continue;
    const std::string path = FolderPart(base) + texture;
    com_ptr<D3DTexture> t;
    // A texture that fails to load does not fail the container: its entry stays null and the
    // subset is drawn untextured.
    if (SUCCEEDED(D3DTexture::Get(path.c_str(), &t, 0, 0, D3DFMT_UNKNOWN, D3DPOOL_MANAGED)))
      m->textures[i] = std::move(t);
    if (texture[0] == '@') m->atFlags[i] = 1;
  }
  // Names from the file's material list, when the counts agree.
  const std::pair<std::string, std::vector<std::string>>* names = nullptr;
  for (const auto& entry : materialNameLists)
    if (name && SameIgnoringCase(entry.first, name)) {
      names = &entry;
      break;
    }
  // Without a list of the mesh's own name, the front list is tried: the materials that
  // LoadMaterialNames met before the first mesh.
  if (!names && !materialNameLists.empty()) names = &materialNameLists.front();
  // A list of another length cannot be matched by index and is ignored. One that fits replaces all
  // names taken from '#' tags.
  if (names && names->second.size() == count && count > 0) {
    m->materialNames = names->second;
    m->hasMaterialNames = true;
  }
  const DWORD faces = data->pMesh->GetNumFaces();
  // Three neighbour entries per face; the extra element keeps the allocation non-empty for a mesh
  // without faces.
  m->pAdjacency = new DWORD[static_cast<std::size_t>(faces) * 3 + 1];
  if (adjacency) std::memcpy(m->pAdjacency, adjacency, static_cast<std::size_t>(faces) * 3 * sizeof(DWORD));
  m->MeshData = *data;
  // Copying MeshData copied only the pointer, so the container takes its own reference here, which
  // FreeMesh gives back.
  data->pMesh->AddRef();
  if (skin) {
    m->pSkinInfo = skin;
    skin->AddRef();
    // The loaded mesh becomes the source that skinning reads, and a clone becomes the drawn mesh
    // that it writes. With a single mesh each frame would deform the result of the last one.
    m->sourceMesh = com_ptr<ID3DXMesh>::share(data->pMesh);
    ID3DXMesh* drawn = nullptr;
    const HRESULT hr = CloneSame(m->sourceMesh, m->sourceMesh->GetOptions(), DeviceOf(m->sourceMesh), false, &drawn);
    if (FAILED(hr)) {
      log_fail(hr, "AllocateHierarchy::CreateMeshContainer");
      FreeMesh(m);
      return hr;
    }
    // This also drops the reference to the loaded mesh taken above; sourceMesh still holds its
    // own.
    ReplaceDrawnMesh(m, drawn);
    ReadAttributeTable(m);
  }
  *out = m;
  return S_OK;
}

HRESULT AllocateHierarchy::LoadMaterialNames(const void* bytes, DWORD count) {
  materialNameLists.clear();
  // The unnamed front list collects the materials found before any mesh, so front() and back() are
  // valid from the start.
  materialNameLists.emplace_back();
  host::x::file_t file;
  std::string error;
  if (FAILED(host::x::parse(bytes, count, file, &error, kMaterialNameTemplate))) {
    print_log("%s: %s", "AllocateHierarchy::LoadMaterialNames", error.c_str());
    return E_FAIL;
  }
  // The lambda receives itself as an argument because it cannot name itself, and the depth limit
  // ends the recursion on very deep nesting.
  auto visit = [&](auto&& self, const host::x::data_t& d, int depth) -> void {
    if (depth > host::x::max_depth) return;
    if (d.type == host::x::tid::mesh) {
      materialNameLists.emplace_back(d.name, std::vector<std::string>());
    } else if (d.type == host::x::tid::material) {
      auto& last = materialNameLists.back().second;
      const auto& first = materialNameLists.front().second;
      std::string name = d.name;
      // A nameless material in a mesh takes the name at the same position in the front list: as
      // the second of its mesh, with one name already stored, it gets first[1]. While the front
      // list itself is being filled both sizes are equal and nothing is substituted.
      if (name.empty() && first.size() >= last.size() && last.size() < first.size()) name = first[last.size()];
      last.push_back(name);
    }
    if (d.type == host::x::tid::frame || d.type == host::x::tid::mesh || d.type == host::x::tid::mesh_material_list)
      for (const host::x::data_t* c : d.children) self(self, *c, depth + 1);
  };
  for (const host::x::data_t* d : file.top) visit(visit, *d, 0);
  return S_OK;
}

// Copies the container and the chain behind it. Meshes, skin info and adjacency are duplicated,
// while textures are shared by reference. Bone matrix pointers are not carried over, so a skinned
// copy has to be bound to its bones before Skin accepts it.
D3DMesh* AllocateHierarchy::CopyMesh(const D3DMesh* src) {
  D3DMesh* m = NewMesh(src->Name, src->NumMaterials);
  m->path = src->path;
  const bool byDeclaration = D3DMesh::ShadersUsable();
  auto fail = [&](HRESULT hr) {
    log_fail(hr, "D3DObject::Duplicate");
    FreeMesh(m);
    return nullptr;
  };
  m->MeshData.Type = src->MeshData.Type;
  HRESULT hr = CloneSame(src->MeshData.pMesh, src->MeshData.pMesh->GetOptions(), DeviceOf(src->MeshData.pMesh),
                         byDeclaration, &m->MeshData.pMesh);
  if (FAILED(hr)) return fail(hr);
  if (src->sourceMesh) {
    hr = CloneSame(src->sourceMesh, src->sourceMesh->GetOptions(), DeviceOf(src->sourceMesh), byDeclaration,
                   &m->sourceMesh);
    if (FAILED(hr)) return fail(hr);
  }
  if (src->pSkinInfo && FAILED(hr = src->pSkinInfo->Clone(&m->pSkinInfo))) return fail(hr);
  m->hasMaterialNames = src->hasMaterialNames;
  m->materialNames = src->materialNames;
  for (DWORD i = 0; i < src->NumMaterials; ++i) {
    m->pMaterials[i].MatD3D = src->pMaterials[i].MatD3D;
    m->pMaterials[i].pTextureFilename = host::x::copy_text(src->pMaterials[i].pTextureFilename);
    m->textures[i] = src->textures[i];
    m->secondTextures[i] = src->secondTextures[i];
  }
  m->atFlags = src->atFlags;
  const std::size_t adjacency = static_cast<std::size_t>(src->MeshData.pMesh->GetNumFaces()) * 3;
  m->pAdjacency = new DWORD[adjacency + 1];
  std::memcpy(m->pAdjacency, src->pAdjacency, adjacency * sizeof(DWORD));
  ReadAttributeTable(m);
  // The alpha and the saved colours belong together: the cloned vertices are already faded, and
  // without the saved ones SetAlpha would take the faded colours as the originals.
  m->alpha = src->alpha;
  m->vertexColors = src->vertexColors;
  if (src->pNextMeshContainer) {
    D3DMesh* next = CopyMesh(static_cast<const D3DMesh*>(src->pNextMeshContainer));
    // A failed recursive call has already freed its own part of the chain, so only this container
    // is left to free.
    if (!next) {
      FreeMesh(m);
      return nullptr;
    }
    m->pNextMeshContainer = next;
  }
  return m;
}

D3DFrame* AllocateHierarchy::CopyFrame(const D3DXFRAME* src, int depth) {
  // Siblings count towards the depth as well as children, so the limit also bounds a long row of
  // siblings.
  if (depth > host::x::max_depth * 4) return nullptr;
  D3DXFRAME* made = nullptr;
  if (FAILED(CreateFrame(src->Name, &made))) return nullptr;
  auto* f = static_cast<D3DFrame*>(made);
  f->TransformationMatrix = src->TransformationMatrix;
  bool ok = true;
  if (src->pMeshContainer) {
    f->pMeshContainer = CopyMesh(static_cast<const D3DMesh*>(src->pMeshContainer));
    ok = f->pMeshContainer != nullptr;
  }
  if (ok && src->pFrameSibling) {
    f->pFrameSibling = CopyFrame(src->pFrameSibling, depth + 1);
    ok = f->pFrameSibling != nullptr;
  }
  if (ok && src->pFrameFirstChild) {
    f->pFrameFirstChild = CopyFrame(src->pFrameFirstChild, depth + 1);
    ok = f->pFrameFirstChild != nullptr;
  }
  // A failed subtree has freed itself and left a null link, so destroying this frame releases
  // exactly what was copied below it.
  if (!ok) {
    D3DXFrameDestroy(f, this);
    return nullptr;
  }
  return f;
}

// ---------------------------------------------------------------------------
// Drawing.

void D3DMesh::SetWorld(D3DXFRAME* frame, D3DMesh* container) {
  if (!g_D3DApplication || !g_D3DApplication->device) return;
  // Skinned vertices already contain the bone matrices and lie in world space; applying the
  // frame's matrix too would move them twice.
  if (container->pSkinInfo)
    D3DXMatrixIdentity(&g_D3DApplication->world);
  else
    g_D3DApplication->world = static_cast<D3DFrame*>(frame)->combined;
  g_D3DApplication->device->SetTransform(D3DTS_WORLD, &g_D3DApplication->world);
}

// Draws the frame's containers, then its siblings, then its children; a null frame ends the
// recursion and the first error stops the whole walk.
HRESULT D3DMesh::Draw(D3DXFRAME* frame) {
  if (!frame) return S_OK;
  IDirect3DDevice9* device = g_D3DApplication ? g_D3DApplication->device : nullptr;
  for (D3DXMESHCONTAINER* c = frame->pMeshContainer; c; c = c->pNextMeshContainer) {
    auto* m = static_cast<D3DMesh*>(c);
    SetWorld(frame, m);
    HRESULT hr = SkinNow(m);
    if (FAILED(hr)) return log_fail(hr, "D3DMesh::Draw");
    std::vector<DWORD> subsets;
    // A skinned mesh is drawn by the attribute ids of its table, any other by each material index
    // in turn.
    if (m->pSkinInfo)
      for (const auto& r : m->attributeTable) subsets.push_back(r.AttribId);
    else
      for (DWORD a = 0; a < m->NumMaterials; ++a) subsets.push_back(a);
    for (DWORD a : subsets) {
      if (!device) return log_fail(E_FAIL, "D3DMesh::Draw");
      if (a < m->NumMaterials) device->SetMaterial(&m->pMaterials[a].MatD3D);
      // An id beyond the materials, or a material without texture, binds null, so the previous
      // subset's texture does not carry over.
      IDirect3DBaseTexture9* texture = a < m->textures.size() && m->textures[a] ? m->textures[a]->texture.get() : nullptr;
      hr = device->SetTexture(0, texture);
      if (FAILED(hr)) log_fail(hr, "D3D_SetTexture");
      hr = m->MeshData.pMesh->DrawSubset(a);
      if (FAILED(hr)) return log_fail(hr, "D3DMesh::Draw");
    }
  }
  HRESULT hr = Draw(frame->pFrameSibling);
  if (FAILED(hr)) return hr;
  return Draw(frame->pFrameFirstChild);
}

// ---------------------------------------------------------------------------
// Alpha and declarations.

INT D3DMesh::FindDeclElement(ID3DXMesh* mesh, BYTE usage, BYTE usageIndex) {
  D3DVERTEXELEMENT9 decl[MAX_FVF_DECL_SIZE];
  if (!mesh || FAILED(mesh->GetDeclaration(decl))) return -1;
  for (UINT i = 0; i < D3DXGetDeclLength(decl); ++i)
    if (decl[i].Usage == usage && decl[i].UsageIndex == usageIndex) return decl[i].Offset;
  return -1;
}

HRESULT D3DMesh::AddDeclElement(D3DVERTEXELEMENT9* declaration, const D3DVERTEXELEMENT9* element) {
  const UINT n = D3DXGetDeclLength(declaration);
  for (UINT i = 0; i < n; ++i)
    if (declaration[i].Usage == element->Usage && declaration[i].UsageIndex == element->UsageIndex) return S_OK;
  // Index n + 1 will hold the end marker, so the array, which must have MAX_FVF_DECL_SIZE entries,
  // needs room for two more.
  if (n + 1 >= MAX_FVF_DECL_SIZE) return D3DERR_INVALIDCALL;
  // The new element goes behind the existing vertex data whatever offset the caller gave: after a
  // position and a normal of 12 bytes each, it lands at 24.
  const UINT offset = D3DXGetDeclVertexSize(declaration, 0);
  declaration[n] = *element;
  declaration[n].Offset = static_cast<WORD>(offset);
  declaration[n + 1] = D3DDECL_END();
  return S_OK;
}

HRESULT D3DMesh::SetAlpha(D3DMesh* m, INT alpha) {
  if (!m || !m->MeshData.pMesh) return E_FAIL;
  // Skinning under way may be using the very buffers that are locked or replaced below.
  if (g_SkinningPending && g_WaitForSkinning) g_WaitForSkinning();
  // For a skinned container the source mesh is changed, since Skin writes the drawn mesh anew from
  // it.
  ID3DXMesh* work = m->pSkinInfo && m->sourceMesh ? m->sourceMesh.get() : m->MeshData.pMesh;
  INT offset = FindDeclElement(work, D3DDECLUSAGE_COLOR, 0);
  // Without a vertex colour there is nowhere to store alpha, so the mesh is cloned into a layout
  // that has one.
  if (offset < 0) {
    const bool byDeclaration = ShadersUsable();
    IDirect3DDevice9* device = DeviceOf(work);
    com_ptr<ID3DXMesh> clone;
    HRESULT hr;
    D3DVERTEXELEMENT9 decl[MAX_FVF_DECL_SIZE];
    if (byDeclaration || !work->GetFVF()) {
      work->GetDeclaration(decl);
      const D3DVERTEXELEMENT9 color = {0, 0, D3DDECLTYPE_D3DCOLOR, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_COLOR, 0};
      AddDeclElement(decl, &color);
      hr = work->CloneMesh(work->GetOptions(), decl, device, &clone);
    } else {
      hr = work->CloneMeshFVF(work->GetOptions(), work->GetFVF() | D3DFVF_DIFFUSE, device, &clone);
      if (SUCCEEDED(hr)) clone->GetDeclaration(decl);
    }
    if (FAILED(hr)) return log_fail(hr, "D3DMesh::SetAlpha");
    if (m->pSkinInfo && m->sourceMesh) {
      ID3DXMesh* drawn = nullptr;
      // The skin info has to describe the same vertex layout as the two meshes, or skinning would
      // step through the buffers with the wrong stride.
      hr = byDeclaration ? m->pSkinInfo->SetDeclaration(decl) : m->pSkinInfo->SetFVF(clone->GetFVF());
      if (SUCCEEDED(hr)) hr = CloneSame(clone, clone->GetOptions(), device, byDeclaration, &drawn);
      if (FAILED(hr)) return log_fail(hr, "D3DMesh::SetAlpha");
      // Taken before the move, which leaves clone empty; the mesh that work pointed to until now
      // may be released by the next line.
      work = clone.get();
      m->sourceMesh = std::move(clone);
      ReplaceDrawnMesh(m, drawn);
      ReadAttributeTable(m);
    } else {
      work = clone.get();
      ReplaceDrawnMesh(m, clone.detach());
    }
    offset = FindDeclElement(work, D3DDECLUSAGE_COLOR, 0);
    BYTE* v = nullptr;
    work->LockVertexBuffer(0, reinterpret_cast<void**>(&v));
    const DWORD stride = work->GetNumBytesPerVertex();
    // Opaque white leaves the look unchanged until an alpha is applied, and it is saved as the
    // original colour of each vertex.
    const DWORD white = 0xFFFFFFFFu;
    for (DWORD i = 0; v && offset >= 0 && i < work->GetNumVertices(); ++i)
      std::memcpy(v + static_cast<std::size_t>(i) * stride + offset, &white, 4);
    work->UnlockVertexBuffer();
    m->vertexColors.assign(work->GetNumVertices(), white);
  }
  alpha = std::clamp(alpha, 0, 255);
  if (alpha == m->alpha || offset < 0) {
    m->alpha = alpha;
    return S_OK;
  }
  BYTE* v = nullptr;
  work->LockVertexBuffer(0, reinterpret_cast<void**>(&v));
  const DWORD stride = work->GetNumBytesPerVertex();
  const DWORD count = work->GetNumVertices();
  // A mesh that came with its own colours has them saved once, before the first change overwrites
  // them.
  if (m->vertexColors.size() != count) {
    m->vertexColors.resize(count);
    for (DWORD i = 0; i < count; ++i) std::memcpy(&m->vertexColors[i], v + static_cast<std::size_t>(i) * stride + offset, 4);
  }
  for (DWORD i = 0; i < count; ++i) {
    const DWORD saved = m->vertexColors[i];
    // Scales the saved alpha, not the one in the buffer, so repeated calls do not add up: a saved
    // 200 at alpha 128 gives 25600 / 255 = 100, and a later 255 restores 200.
    const DWORD a = ((saved >> 24) * static_cast<DWORD>(alpha)) / 255;
    const DWORD color = (a << 24) | (saved & 0x00FFFFFFu);
    std::memcpy(v + static_cast<std::size_t>(i) * stride + offset, &color, 4);
  }
  work->UnlockVertexBuffer();
  m->alpha = alpha;
  return S_OK;
}

// ---------------------------------------------------------------------------
// Skinning of one container.

HRESULT D3DMesh::Skin(D3DMesh* m, std::vector<D3DXMATRIX>& scratch) {
  ID3DXSkinInfo* skin = m->pSkinInfo;
  if (!skin || !m->sourceMesh) return S_OK;
  const DWORD n = skin->GetNumBones();
  if (m->boneMatrices.size() < n) return E_FAIL;  // bones not bound
  // The slack of 64 matrices spares a new allocation when a slightly larger skeleton follows.
  if (scratch.size() < n) scratch.resize(n + 64);
  // The offset matrix first takes a vertex from the mesh's space into the bone's, then the bone's
  // current matrix places it.
  for (DWORD i = 0; i < n; ++i) scratch[i] = *skin->GetBoneOffsetMatrix(i) * *m->boneMatrices[i];
  void* src = nullptr;
  void* dst = nullptr;
  m->sourceMesh->LockVertexBuffer(D3DLOCK_READONLY, &src);
  // Discarding is allowed only on a dynamic buffer; the old contents are not needed, as skinning
  // writes the vertices from the source.
  const DWORD flags = (m->MeshData.pMesh->GetOptions() & D3DXMESH_VB_DYNAMIC) ? D3DLOCK_DISCARD : 0;
  m->MeshData.pMesh->LockVertexBuffer(flags, &dst);
  HRESULT hr = src && dst ? skin->UpdateSkinnedMesh(scratch.data(), nullptr, src, dst) : E_FAIL;
  m->MeshData.pMesh->UnlockVertexBuffer();
  m->sourceMesh->UnlockVertexBuffer();
  return hr;
}

HRESULT D3DMesh::SkinNow(D3DMesh* m) {
  if (!m || !m->pSkinInfo) return S_OK;
  // The wait comes before the lock is taken, so the lock is not held while other skinning
  // finishes.
  if (g_SkinningPending && g_WaitForSkinning) g_WaitForSkinning();
  static std::mutex lock;
  // The work matrices are kept between calls to save allocations; being shared, they are used only
  // under the lock.
  static std::vector<D3DXMATRIX> scratch;
  std::lock_guard<std::mutex> guard(lock);
  return Skin(m, scratch);
}
