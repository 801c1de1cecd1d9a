/*
 * Turns one material subset of a loaded mesh into something the renderer can draw, with
 * SetupFieldSubset running the steps in a fixed order. The extension record gives the subset its
 * flags, the flags the machine cannot serve are cleared, and only then do the remaining flags
 * choose the callbacks, the textures and the vertex format. ConvertVertexFormat may put another
 * mesh into the container, so the steps that read or write vertices come after it and take the
 * pointer afresh. Results go to the subset, its extension and the container, while the load
 * context gathers flags and water sums over the subsets set up with it.
 */
#include "field/subset_setup.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "base/c_number.h"
#include "base/log_print.h"
#include "field/field_path.h"
#include "field/geometry.h"
#include "field/material_extension.h"
#include "field/model.h"
#include "field/render_state.h"
#include "field/subset_draw.h"
#include "host/gpu/x/d3dx_mesh.h"
#include "platform/d3d/d3d_application.h"
#include "platform/d3d/d3d_mesh.h"
#include "platform/d3d/d3d_texture.h"
#include "platform/d3d/shader_caps.h"

namespace {

// Cleared from a subset when pixel shader 2.0 is not available, before any callback, texture or
// vertex element is chosen from the flags.
constexpr std::uint32_t kPixelShaderFeatures =
    kExtendReflect | kExtendNormalMap | kExtendCubeMap | kExtendWaterWaves | 0x10000000u | 0x20000000u;
// These four are also in the pixel shader mask, so lacking either shader kind is enough to lose
// them.
constexpr std::uint32_t kVertexShaderFeatures = kExtendReflect | kExtendNormalMap | kExtendCubeMap | kExtendWaterWaves;
constexpr std::uint32_t kStencilFeatures = kExtendPoket | kExtendClip;

// The record's extension values: everything but the section's own words.
void CopyCommon(const SCommonMaterialExtend& from, SFieldMaterialExtend& to) {
  // Assigning through the base reference copies only the shared part and leaves the other members
  // of the target as they are.
  static_cast<SCommonMaterialExtend&>(to) = from;
}

// The offset of an element of the mesh's declaration, or -1.
int ElementOffset(ID3DXMesh* mesh, BYTE usage, BYTE index) {
  // The end marker has stream 0xFF but usage 0 and index 0, which would otherwise pass for the
  // position element.
  for (const D3DVERTEXELEMENT9& e : mesh->declaration())
    if (e.Stream != 0xFF && e.Usage == usage && e.UsageIndex == index) return e.Offset;
  return -1;
}

// Appends the element at the end of stream 0 unless one of that usage and
// index is there; true when it was added.
bool AppendElement(D3DVERTEXELEMENT9* declaration, BYTE type, BYTE usage, BYTE index) {
  // The length leaves out the end marker, so the marker sits at index n.
  const UINT n = D3DXGetDeclLength(declaration);
  for (UINT i = 0; i < n; ++i)
    if (declaration[i].Usage == usage && declaration[i].UsageIndex == index) return false;
  // Two slots are needed, n for the element and n + 1 for the moved end marker; a full declaration
  // is left unchanged.
  if (n + 1 >= MAX_FVF_DECL_SIZE) return false;
  // The current size of stream 0 is the first free byte: position, normal and one FLOAT2 set take
  // 12 + 12 + 8 = 32 bytes, so a colour goes to offset 32 and a following element to 36.
  const WORD offset = static_cast<WORD>(D3DXGetDeclVertexSize(declaration, 0));
  declaration[n] = {0, offset, type, D3DDECLMETHOD_DEFAULT, usage, index};
  declaration[n + 1] = D3DDECL_END();
  return true;
}

void FillColors(ID3DXMesh* mesh, std::uint32_t color) {
  const int offset = ElementOffset(mesh, D3DDECLUSAGE_COLOR, 0);
  BYTE* bytes = nullptr;
  // The offset is tested first, so a mesh without a colour is never locked and every successful
  // lock reaches the unlock below.
  if (offset < 0 || FAILED(mesh->LockVertexBuffer(0, reinterpret_cast<void**>(&bytes)))) return;
  const DWORD stride = mesh->GetNumBytesPerVertex();
  for (DWORD v = 0; v < mesh->GetNumVertices(); ++v)
    std::memcpy(bytes + static_cast<std::size_t>(v) * stride + offset, &color, sizeof color);
  mesh->UnlockVertexBuffer();
}

D3DXVECTOR3 ReadVector(const BYTE* vertex, int offset) {
  D3DXVECTOR3 v;
  // Copied bytewise, so the offset within the vertex needs no particular alignment.
  std::memcpy(&v, vertex + offset, sizeof v);
  return v;
}

// Each vertex's tangent made perpendicular to its normal, and the binormal
// to both, all of unit length where they have one.
void Orthonormalize(ID3DXMesh* mesh) {
  const int n = ElementOffset(mesh, D3DDECLUSAGE_NORMAL, 0);
  const int t = ElementOffset(mesh, D3DDECLUSAGE_TANGENT, 0);
  const int b = ElementOffset(mesh, D3DDECLUSAGE_BINORMAL, 0);
  BYTE* bytes = nullptr;
  // All three elements must be present; if one is missing the mesh stays as it was.
  if (n < 0 || t < 0 || b < 0 || FAILED(mesh->LockVertexBuffer(0, reinterpret_cast<void**>(&bytes)))) return;
  const DWORD stride = mesh->GetNumBytesPerVertex();
  for (DWORD v = 0; v < mesh->GetNumVertices(); ++v) {
    BYTE* vertex = bytes + static_cast<std::size_t>(v) * stride;
    D3DXVECTOR3 normal = ReadVector(vertex, n), tangent = ReadVector(vertex, t), binormal = ReadVector(vertex, b);
    // The projections below hold only for a unit normal. This is a local copy: the normal in the
    // buffer is not rewritten.
    D3DXVec3Normalize(&normal, &normal);
    // Takes away the part that lies along the normal: normal (0, 1, 0) and tangent (1, 1, 0) have
    // dot product 1, which leaves (1, 0, 0).
    tangent = tangent - normal * D3DXVec3Dot(&normal, &tangent);
    D3DXVec3Normalize(&tangent, &tangent);
    // Starting from the stored binormal, rather than from a cross product, keeps the side it
    // points to, so mirrored texture mapping stays mirrored. The tangent must already be final
    // here.
    binormal = binormal - normal * D3DXVec3Dot(&normal, &binormal) - tangent * D3DXVec3Dot(&tangent, &binormal);
    D3DXVec3Normalize(&binormal, &binormal);
    std::memcpy(vertex + t, &tangent, sizeof tangent);
    std::memcpy(vertex + b, &binormal, sizeof binormal);
  }
  mesh->UnlockVertexBuffer();
}

// The new drawn mesh into the container; a skinned container's bind pose
// and skin information follow its format.
void ReplaceMesh(D3DMesh* container, com_ptr<ID3DXMesh> mesh, const D3DVERTEXELEMENT9* declaration, DWORD fvf) {
  // The skinned source is converted before the drawn mesh is swapped. If its clone fails, the
  // function returns with both old meshes in place, so the two never end up with different
  // formats.
  if (container->pSkinInfo && container->sourceMesh) {
    com_ptr<ID3DXMesh> source;
    com_ptr<IDirect3DDevice9> device;
    container->sourceMesh->GetDevice(&device);
    const HRESULT hr = declaration ? container->sourceMesh->CloneMesh(container->sourceMesh->GetOptions(), declaration,
                                                                      device, &source)
                                   : container->sourceMesh->CloneMeshFVF(container->sourceMesh->GetOptions(), fvf,
                                                                         device, &source);
    if (FAILED(hr) || !source) return;  // the mesh stays as it was
    // Asks the old source, since the clone already has the element and its added colours still
    // need a value.
    if (ElementOffset(container->sourceMesh, D3DDECLUSAGE_COLOR, 0) < 0) FillColors(source, 0xFFFFFFFF);
    // The skin information must describe the same vertex layout as the meshes it blends between; a
    // null declaration means the format is given by the flexible vertex format code.
    if (declaration)
      container->pSkinInfo->SetDeclaration(declaration);
    else
      container->pSkinInfo->SetFVF(fvf);
    container->sourceMesh = std::move(source);
  }
  // The container's raw pointer owns one reference. The new mesh hands its reference over, and the
  // old one is adopted here so that it is released on return.
  const auto old = com_ptr<ID3DXMesh>::attach(std::exchange(container->MeshData.pMesh, mesh.detach()));
}

// The vertex elements the shaders read; the fixed-function path gets a
// diffuse colour and, for a second layer, a second texture set.
void ConvertVertexFormat(D3DMesh* container, SSubsetInfo& subset, bool pixelShaders) {
  ID3DXMesh* mesh = container->MeshData.pMesh;
  if (!mesh) return;
  // Noted before cloning, because the clone has these elements either way and could not tell
  // loaded values from unset ones.
  const bool hadColor = ElementOffset(mesh, D3DDECLUSAGE_COLOR, 0) >= 0;
  const bool hadNormal = ElementOffset(mesh, D3DDECLUSAGE_NORMAL, 0) >= 0;
  com_ptr<IDirect3DDevice9> device;
  mesh->GetDevice(&device);
  com_ptr<ID3DXMesh> clone;
  if (pixelShaders) {
    D3DVERTEXELEMENT9 declaration[MAX_FVF_DECL_SIZE];
    if (FAILED(mesh->GetDeclaration(declaration))) return;
    // The appends use |= rather than ||, so each one runs even when an earlier one already added
    // something.
    bool grew = AppendElement(declaration, D3DDECLTYPE_D3DCOLOR, D3DDECLUSAGE_COLOR, 0);
    if (subset.flags & kExtendMulti) grew |= AppendElement(declaration, D3DDECLTYPE_FLOAT2, D3DDECLUSAGE_TEXCOORD, 1);
    if (subset.flags & kExtendNormalMap) {
      grew |= AppendElement(declaration, D3DDECLTYPE_FLOAT3, D3DDECLUSAGE_NORMAL, 0);
      grew |= AppendElement(declaration, D3DDECLTYPE_FLOAT3, D3DDECLUSAGE_TANGENT, 0);
      grew |= AppendElement(declaration, D3DDECLTYPE_FLOAT3, D3DDECLUSAGE_BINORMAL, 0);
    }
    // A mesh that already has every element is kept as it is, including its own tangents and
    // binormals.
    if (!grew) return;
    if (FAILED(mesh->CloneMesh(mesh->GetOptions(), declaration, device, &clone)) || !clone) return;
    if (subset.flags & kExtendNormalMap) {
      // Normals come first, as Orthonormalize builds on them; those the mesh was loaded with are
      // kept. A failure in either computation is logged and the clone is still used, so that its
      // format fits the shaders.
      if (!hadNormal && FAILED(D3DXComputeNormals(clone, container->pAdjacency)))
        print_log("D3DXComputeNormals: error.");
      if (FAILED(D3DXComputeTangent(clone, 0, 0, 0, 1, container->pAdjacency)))
        print_log("D3DXComputeTangent: error.");
      else
        Orthonormalize(clone);
    }
    // Opaque white, so a colour the model never had does not tint or fade it.
    if (!hadColor) FillColors(clone, 0xFFFFFFFF);
    ReplaceMesh(container, std::move(clone), declaration, 0);
    return;
  }
  DWORD fvf = mesh->GetFVF();
  if (fvf == 0) return;  // a declaration no flexible format describes
  fvf |= D3DFVF_DIFFUSE;
  if (subset.flags & kExtendMulti) {
    // One set becomes two, turning the count field from 0x100 to 0x200. The size bits of an added
    // set are zero, which means two floats, and 8 sets is the most the format can express.
    const DWORD count = (fvf & D3DFVF_TEXCOUNT_MASK) >> D3DFVF_TEXCOUNT_SHIFT;
    if (count < 8) fvf = (fvf & ~D3DFVF_TEXCOUNT_MASK) | ((count + 1) << D3DFVF_TEXCOUNT_SHIFT);
  }
  // Nothing was added, so the clone and the swap are spared.
  if (fvf == mesh->GetFVF()) return;
  if (FAILED(mesh->CloneMeshFVF(mesh->GetOptions(), fvf, device, &clone)) || !clone) return;
  if (!hadColor) FillColors(clone, 0xFFFFFFFF);
  ReplaceMesh(container, std::move(clone), nullptr, fvf);
}

// The result points into the given string, which must outlive its use.
const char* FileNameOf(const std::string& path) { return path.c_str() + PathFolderEnd(path.c_str()); }

}  // namespace

bool DepthBufferHasStencil() {
  // Only the automatically created depth buffer is looked at; without the application or that
  // buffer the answer is no, and pocket and clip subsets lose their flags.
  if (!g_D3DApplication || !g_D3DApplication->presentParameters.EnableAutoDepthStencil) return false;
  const D3DFORMAT f = g_D3DApplication->presentParameters.AutoDepthStencilFormat;
  return f == D3DFMT_D15S1 || f == D3DFMT_D24S8 || f == D3DFMT_D24X4S4;
}

// The frame is added to the number that ends the stem: "wave08.dds" with frame 3 splits into
// "wave", "08" and ".dds" and gives "wave11.dds". The width is a minimum, so frame 92 gives
// "wave100.dds". A name without digits, "sea.dds", gives "sea3.dds" for frame 3.
std::string AnimeFrameName(const std::string& fileName, int frame) {
  const std::size_t dot = fileName.find_last_of('.');
  const std::size_t stem = dot == std::string::npos ? fileName.size() : dot;
  std::size_t digits = stem;
  while (digits > 0 && fileName[digits - 1] >= '0' && fileName[digits - 1] <= '9') --digits;
  const std::string base = fileName.substr(0, digits);
  const std::string extension = fileName.substr(stem);
  const std::size_t width = stem - digits;
  // Wider than the 32-bit parts, so the sum cannot overflow.
  long long number = frame;
  if (width > 0) number += ostrel::strtol32(fileName.substr(digits, width).c_str(), nullptr, 10);
  std::string text = std::to_string(number);
  if (text.size() < width) text.insert(0, width - text.size(), '0');
  return base + text + extension;
}

namespace {

// The extension record of the subset's material (by its name, else by its
// texture's file name), or the defaults; the subset takes its values.
void TakeExtensionRecord(D3DMesh* container, SSubsetInfo* subset, const std::string& texturePath,
                         FieldLoadContext* context) {
  const std::uint32_t i = subset->index;
  const SXFileExtendRecord* found = nullptr;
  if (context && context->extend) {
    // The names may be absent or fewer than the materials, hence the check before indexing.
    const char* material =
        container->hasMaterialNames && i < container->materialNames.size() ? container->materialNames[i].c_str() : "";
    found = context->extend->FindExtension(CXFileExtend::kMaterialSection, material);
    if (!found && !texturePath.empty())
      found = context->extend->FindExtension(CXFileExtend::kTextureSection, FileNameOf(texturePath));
  }
  // Lives to the end of the function, so the reference below is valid in both cases; what the
  // subset keeps is copied out of it.
  const SXFileExtendRecord defaults;
  const SXFileExtendRecord& record = found ? *found : defaults;
  subset->extend = std::make_unique<SFieldMaterialExtend>();
  SFieldMaterialExtend& extend = *subset->extend;
  CopyCommon(record, extend);
  // The textures belong to this subset's own load. The frame list keeps its length, which tells
  // LoadExtensionTextures how many frames to look for.
  extend.cubeTexture = nullptr;
  for (auto& f : extend.animeFrames) f = nullptr;
  subset->blend = record.blend;
  subset->layer = record.layer;
  subset->flags = record.flags;
}

// The subset's draw by its kind (translucent, pocket, clip, water or
// plain); the load notes the kinds it met.
void ChooseSubsetDraw(D3DMesh* container, SSubsetInfo* subset, FieldLoadContext& ctx) {
  SFieldMaterialExtend& extend = *subset->extend;
  const std::uint32_t flags = subset->flags;
  // The first matching kind wins, in the order translucent, pocket, clip, water. A subset flagged
  // both translucent and water gets the translucent callbacks and adds only the translucent kind
  // to the context here.
  if (flags & kExtendTrans) {
    ctx.subsetFlags |= kExtendTrans;
    subset->update = UpdateTranslucentSubset;
    subset->draw = DrawTranslucentSubset;
    // Takes the diffuse alpha the material was loaded with, or 1 without materials. The index is
    // in range because SetupFieldSubset has checked it against the material count.
    extend.spareScale1 = container->pMaterials ? container->pMaterials[subset->index].MatD3D.Diffuse.a : 1.0f;
  } else if (flags & kExtendPoket) {
    ctx.subsetFlags |= kExtendPoket;
    // Replaces the record's blend mode, as the clip branch does; SetupFieldSubset saves setupBlend
    // afterwards and so sees this value.
    subset->blend = kBlendCopy;
    subset->draw = DrawFieldSubset;
  } else if (flags & kExtendClip) {
    ctx.subsetFlags |= kExtendClip;
    subset->blend = kBlendCopy;
    subset->draw = DrawClipSubset;
  } else if (flags & kExtendWater) {
    ctx.subsetFlags |= kExtendWater;
    subset->draw = DrawFieldSubset;
    // Waves are reported to the load only together with a normal map.
    if ((flags & kExtendWaterWaves) && (flags & kExtendNormalMap)) ctx.subsetFlags |= kExtendWaterWaves;
  } else {
    subset->draw = DrawFieldSubset;
  }
  // Unlike the kinds above these do not exclude one another, so they are passed on whichever
  // branch was taken.
  ctx.subsetFlags |= flags & (kExtendReflect | kExtendBump | kExtendNormalMap);
}

// The textures the extension names beside the subset's own: the second
// layer, the cube map and the animation frames.
void LoadExtensionTextures(D3DMesh* container, SSubsetInfo* subset, const std::string& texturePath,
                           FieldLoadContext& ctx) {
  SFieldMaterialExtend& extend = *subset->extend;
  const std::uint32_t i = subset->index;
  const std::uint32_t flags = subset->flags;
  if ((flags & kExtendMulti) && !texturePath.empty()) {
    ctx.subsetFlags |= kExtendMulti;
    // The extension gives a name only; the path is formed from it and the subset's own texture
    // path.
    const std::string path = MakeSiblingPath(texturePath.c_str(), extend.multiTexture.c_str());
    com_ptr<D3DTexture> second;
    if (!path.empty() && SUCCEEDED(D3DTexture::Get(path.c_str(), &second, 0, 0, D3DFMT_UNKNOWN, D3DPOOL_MANAGED))) {
      // The list is indexed by material and grows only when a texture was really loaded, so it can
      // be shorter than the material list and have null entries.
      if (container->secondTextures.size() <= i) container->secondTextures.resize(i + 1);
      container->secondTextures[i] = std::move(second);
    }
  } else if (flags & kExtendMulti) {
    // The flag is reported even without a texture path to start from.
    ctx.subsetFlags |= kExtendMulti;
  }
  if (flags & kExtendCubeMap) {
    ctx.subsetFlags |= kExtendCubeMap;
    const std::string path = MakeSiblingPath(texturePath.c_str(), extend.cubeMapTexture.c_str());
    if (!path.empty() && g_D3DApplication && g_D3DApplication->device) {
      // A cached texture serves only if it was made as a cube; a flat one under the same path is
      // passed over and a new cube is created.
      if (D3DTexture* cached = D3DTexture::Find(path.c_str(), D3DTexture::kEmpty, D3DFMT_UNKNOWN);
          cached && (cached->flags & D3DTexture::kCube)) {
        extend.cubeTexture = com_ptr<D3DTexture>::share(cached);
      } else {
        com_ptr<D3DTexture> cube;
        // The cube is loaded into a fresh 1 by 1 texture object, and the extension takes it only
        // if both steps succeed. Otherwise cubeTexture stays null.
        if (SUCCEEDED(D3DTexture::CreateNew(&cube, 1, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED)) &&
            SUCCEEDED(cube->CreateCubeTex(path.c_str())))
          extend.cubeTexture = std::move(cube);
      }
    }
  }
  if (!extend.animeFrames.empty() && !texturePath.empty()) {
    const std::string fileName = FileNameOf(texturePath);
    // Frame 0 is the subset's own number: "fall01.dds" with three entries looks for fall01, fall02
    // and fall03. A frame that fails to load leaves a null at its index, so the others keep their
    // places.
    for (std::size_t k = 0; k < extend.animeFrames.size(); ++k) {
      const std::string name = AnimeFrameName(fileName, static_cast<int>(k));
      const std::string path = MakeSiblingPath(texturePath.c_str(), name.c_str());
      com_ptr<D3DTexture> frameTexture;
      if (!path.empty() && SUCCEEDED(D3DTexture::Get(path.c_str(), &frameTexture, 0, 0, D3DFMT_UNKNOWN,
                                                      D3DPOOL_MANAGED)))
        extend.animeFrames[k] = std::move(frameTexture);
    }
  }
}

// A bumped subset's vertex colours as loaded, before any light changes them.
void SaveBumpColors(ID3DXMesh* mesh, SFieldMaterialExtend& extend) {
  const int offset = ElementOffset(mesh, D3DDECLUSAGE_COLOR, 0);
  if (offset < 0) return;
  const BYTE* bytes = mesh->vertex_bytes().data();
  // Covers the whole mesh, not just this subset, so a saved colour is found by its vertex number.
  extend.savedColors.resize(mesh->GetNumVertices());
  for (DWORD v = 0; v < mesh->GetNumVertices(); ++v)
    std::memcpy(&extend.savedColors[v], bytes + static_cast<std::size_t>(v) * mesh->GetNumBytesPerVertex() + offset,
                4);
}

// The second layer's texture coordinates: the first set, scaled.
void FillSecondTexcoords(ID3DXMesh* mesh, const SSubsetInfo& subset) {
  const SFieldMaterialExtend& extend = *subset.extend;
  const int t0 = ElementOffset(mesh, D3DDECLUSAGE_TEXCOORD, 0);
  const int t1 = ElementOffset(mesh, D3DDECLUSAGE_TEXCOORD, 1);
  BYTE* bytes = nullptr;
  if (t0 < 0 || t1 < 0 || FAILED(mesh->LockVertexBuffer(0, reinterpret_cast<void**>(&bytes)))) return;
  const DWORD stride = mesh->GetNumBytesPerVertex();
  // Only this subset's vertices are written, since other subsets of the mesh may scale
  // differently.
  for (const std::uint32_t v : subset.vertices) {
    if (v >= mesh->GetNumVertices()) continue;
    BYTE* vertex = bytes + static_cast<std::size_t>(v) * stride;
    float uv[2];
    std::memcpy(uv, vertex + t0, sizeof uv);
    // A u of 0.5 with multiValue1 at 4 becomes 2.0, repeating the second layer four times over the
    // first. The first set is not changed, so a vertex listed twice gets the same result.
    uv[0] *= extend.multiValue1;
    uv[1] *= extend.multiValue2;
    std::memcpy(vertex + t1, uv, sizeof uv);
  }
  mesh->UnlockVertexBuffer();
}

// A water or reflecting subset adds its centre, its heights and its most
// upward normal to the load's water.
void AddWater(D3DMesh* container, ID3DXMesh* mesh, const SSubsetInfo& subset, FieldLoadContext& ctx) {
  // The x and z values are running sums, which give a position only when divided by waterCount:
  // centres at x 10 and 30 leave 40 with a count of 2, a mean of 20.
  ctx.waterTop.x += subset.center.x;
  ctx.waterTop.z += subset.center.z;
  ctx.waterBase.x += subset.center.x;
  ctx.waterBase.z += subset.center.z;
  // The heights are the highest top and the lowest bottom of the water
  // subsets; the first one sets them, so water away from y = 0 keeps its
  // own height rather than reaching down or up to 0.
  D3DXVECTOR3 lo, hi;
  // A box whose low corner lies beyond its high one is empty and must not touch the heights.
  if (SUCCEEDED(VertexListBoundingBox(container, subset.vertices, &lo, &hi)) && lo.x <= hi.x) {
    ctx.waterTop.y = ctx.waterCount == 0 ? hi.y : std::max(ctx.waterTop.y, hi.y);
    ctx.waterBase.y = ctx.waterCount == 0 ? lo.y : std::min(ctx.waterBase.y, lo.y);
  }
  // Counted after the heights, because a count of 0 is what marks the first subset there.
  ++ctx.waterCount;
  const int normal = ElementOffset(mesh, D3DDECLUSAGE_NORMAL, 0);
  if (normal < 0) return;
  const BYTE* bytes = mesh->vertex_bytes().data();
  for (const std::uint32_t v : subset.vertices) {
    if (v >= mesh->GetNumVertices()) continue;
    const D3DXVECTOR3 n = ReadVector(bytes + static_cast<std::size_t>(v) * mesh->GetNumBytesPerVertex(), normal);
    // The comparison is strict and runs across subsets, so of equally upright normals the first
    // one met stays.
    if (n.y > ctx.waterNormal.y) ctx.waterNormal = n;
  }
}

// A translucent subset is sorted by its box; one without a box is drawn as
// an opaque one.
void BoxTranslucentSubset(D3DMesh* container, ID3DXMesh* mesh, SSubsetInfo* subset) {
  SFieldMaterialExtend& extend = *subset->extend;
  // Without a mesh there is nothing to box, which is handled like a failed box.
  const HRESULT boxed = mesh ? VertexListBoundingBox(container, subset->vertices, &extend.transBoxMin, &extend.transBoxMax)
                             : E_FAIL;
  // Low above high marks a box that took in no vertex.
  if (FAILED(boxed) || extend.transBoxMin.x > extend.transBoxMax.x) {
    subset->flags &= ~kExtendTrans;
    subset->draw = DrawFieldSubset;
  }
}

}  // namespace

HRESULT SetupFieldSubset(CModel* model, D3DXFRAME* frame, D3DXMESHCONTAINER* c, SSubsetInfo* subset,
                         FieldLoadContext* context) {
  (void)model;
  (void)frame;
  // A draw callback or an extension shows that the subset was already set up, so a repeated call
  // changes nothing. The index check also guards the material access in ChooseSubsetDraw.
  if (!c || !subset || subset->draw || subset->extend || c->NumMaterials == 0 || subset->index >= c->NumMaterials)
    return 0;
  // The container must have been allocated as a D3DMesh; the cast does not check it.
  auto* container = static_cast<D3DMesh*>(c);
  const std::uint32_t i = subset->index;
  const D3DTexture* texture = i < container->textures.size() ? container->textures[i].get() : nullptr;
  const std::string texturePath = texture ? texture->path : std::string();
  TakeExtensionRecord(container, subset, texturePath, context);

  const bool pixelShaders = CanUsePixelShader20();
  // Clearing the flags before ChooseSubsetDraw is what gives the fallback: a pocket subset on a
  // depth buffer without stencil is drawn as water or as a plain subset, according to its other
  // flags.
  if (!pixelShaders) subset->flags &= ~kPixelShaderFeatures;
  if (!CanUseVertexShader20()) subset->flags &= ~kVertexShaderFeatures;
  if (!DepthBufferHasStencil()) subset->flags &= ~kStencilFeatures;

  // Stands in for an absent context, so the steps below can add to it without testing; its
  // contents are dropped on return.
  FieldLoadContext scratch;
  FieldLoadContext& ctx = context ? *context : scratch;
  const std::uint32_t flags = subset->flags;
  ChooseSubsetDraw(container, subset, ctx);
  LoadExtensionTextures(container, subset, texturePath, ctx);
  SFieldMaterialExtend& extend = *subset->extend;
  // Taken after ChooseSubsetDraw, which may have forced the blend mode.
  extend.setupBlend = subset->blend;

  // Has to precede the steps below: it can release the old mesh, and it adds the colour and second
  // texture set they look for.
  ConvertVertexFormat(container, *subset, pixelShaders);
  ID3DXMesh* mesh = container->MeshData.pMesh;
  if ((flags & kExtendBump) && extend.savedColors.empty() && mesh) SaveBumpColors(mesh, extend);
  if ((flags & kExtendMulti) && mesh) FillSecondTexcoords(mesh, *subset);
  if ((flags & (kExtendWaterWaves | kExtendReflect)) && !subset->vertices.empty() && mesh)
    AddWater(container, mesh, *subset, ctx);
  // Tests the subset's own flags, which BoxTranslucentSubset may change when no usable box is
  // found.
  if (subset->flags & kExtendTrans) BoxTranslucentSubset(container, mesh, subset);
  return 0;
}
