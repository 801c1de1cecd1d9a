/*
 * Turns an X file held in memory into a tree of frames with mesh containers and, when the file has
 * animation sets, an animation controller. The entry point parses the bytes into data objects,
 * then a loader_t walks the top-level objects and builds frames, meshes and sets. A mesh is read
 * and checked into plain vectors first, then split into vertices, and only then written to a D3DX
 * mesh. Frames and containers are made and destroyed through the caller's allocator, so a tree
 * must be destroyed with an allocator that matches the one that built it. The first failure's text
 * is kept per thread for last_load_error. The remaining functions search, count, register and
 * destroy finished trees.
 */
#include "host/gpu/x/d3dx_frame.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <iterator>
#include <map>
#include <memory>

#include "host/base/host_log.h"

using host::x::data_t;
using host::x::reader_t;
namespace tid = host::x::tid;

HRESULT ID3DXFileData::GetType(host::x::guid_t* type) const {
  if (!type) return D3DERR_INVALIDCALL;
  *type = data_.type;
  return D3D_OK;
}

// Hands out a pointer to the bytes held in data_, not a copy, so the caller must not free it or
// use it after that data is gone. Both out pointers are required.
HRESULT ID3DXFileData::Lock(SIZE_T* size, const void** data) const {
  if (!size || !data) return D3DERR_INVALIDCALL;
  *size = data_.bytes.size();
  *data = data_.bytes.data();
  return D3D_OK;
}

namespace host::x {

// Copies a C string with its terminator into a new[] array that the caller owns and frees with
// delete[]. Null gives null, while an empty string gives a one-byte array, so "no name" and "empty
// name" stay distinct.
char* copy_text(const char* text) {
  if (!text) return nullptr;
  const std::size_t n = std::strlen(text);
  char* out = new char[n + 1];
  std::memcpy(out, text, n + 1);
  return out;
}

namespace {
// One string per thread: a load on one thread does not overwrite the error another thread is about
// to read.
thread_local std::string g_last_load_error;
}

// The reference is to the calling thread's string, and the next load on that thread clears it, so
// copy the text to keep it.
const std::string& last_load_error() { return g_last_load_error; }

HRESULT basic_allocator_t::CreateFrame(const char* name, D3DXFRAME** frame) {
  auto* f = new D3DXFRAME{};
  f->Name = copy_text(name);
  D3DXMatrixIdentity(&f->TransformationMatrix);
  *frame = f;
  return D3D_OK;
}

// Deep-copies what the container must own: the name, the materials with their file names, and the
// adjacency. The mesh and the skin are shared by taking a reference on each. The effect instances
// are ignored. DestroyMeshContainer undoes each of these steps, so the two must change together.
HRESULT basic_allocator_t::CreateMeshContainer(const char* name, const D3DXMESHDATA* mesh,
                                               const D3DXMATERIAL* materials, const D3DXEFFECTINSTANCE*,
                                               DWORD count, const DWORD* adjacency, ID3DXSkinInfo* skin,
                                               D3DXMESHCONTAINER** out) {
  auto* c = new D3DXMESHCONTAINER{};
  c->Name = copy_text(name);
  c->MeshData = *mesh;
  if (c->MeshData.pMesh) c->MeshData.pMesh->AddRef();
  c->NumMaterials = count;
  // A count of zero still allocates one zeroed entry, while NumMaterials stays 0, so loops over
  // the materials do nothing.
  c->pMaterials = new D3DXMATERIAL[count ? count : 1]{};
  for (DWORD i = 0; i < count; ++i) {
    c->pMaterials[i].MatD3D = materials[i].MatD3D;
    c->pMaterials[i].pTextureFilename = copy_text(materials[i].pTextureFilename);
  }
  const DWORD faces = mesh->pMesh ? mesh->pMesh->GetNumFaces() : 0;
  // Three neighbours per face, plus one spare entry so the array is not empty when there is no
  // mesh. Two faces give 7 entries, of which 6 are copied.
  c->pAdjacency = new DWORD[faces * 3 + 1];
  if (adjacency) std::memcpy(c->pAdjacency, adjacency, faces * 3 * sizeof(DWORD));
  c->pSkinInfo = skin;
  if (skin) skin->AddRef();
  *out = c;
  return D3D_OK;
}

// Frees only this frame's own storage. Children, siblings and mesh containers must already be
// dealt with, which destroy_frames does before calling here.
HRESULT basic_allocator_t::DestroyFrame(D3DXFRAME* frame) {
  delete[] frame->Name;
  delete frame;
  return D3D_OK;
}

// Uses NumMaterials to find the file names to free, so the count must still be the one set at
// creation. Both interface pointers may be null.
HRESULT basic_allocator_t::DestroyMeshContainer(D3DXMESHCONTAINER* c) {
  delete[] c->Name;
  if (c->MeshData.pMesh) c->MeshData.pMesh->Release();
  for (DWORD i = 0; i < c->NumMaterials; ++i) delete[] c->pMaterials[i].pTextureFilename;
  delete[] c->pMaterials;
  delete[] c->pAdjacency;
  if (c->pSkinInfo) c->pSkinInfo->Release();
  delete c;
  return D3D_OK;
}

}  // namespace host::x

namespace {

bool finite(float f) { return std::isfinite(f); }

// The loader's state for one file.
class loader_t {
 public:
  loader_t(DWORD options, IDirect3DDevice9* device, ID3DXAllocateHierarchy* alloc, ID3DXLoadUserData* user)
      : options_(options), device_(device), alloc_(alloc), user_(user) {}

  // Drops the reference the loader got when it created each set, whether the load succeeded or
  // failed.
  ~loader_t() {
    for (auto* s : sets_) s->Release();
  }

  // Keeps the first reason only, so the innermost and most exact message survives when callers on
  // the way out fail too. It returns false so that a check can be written as "return fail(...)".
  bool fail(const std::string& why) {
    if (error.empty()) error = why;
    return false;
  }

  // Builds the whole tree before writing *root, so a failed load leaves the caller's pointer as it
  // was. Top-level frames and meshes become siblings in file order, and the first of them is the
  // root. A file with neither is refused, even if it holds animation sets.
  bool load(const host::x::file_t& file, D3DXFRAME** root, ID3DXAnimationController** controller) {
    D3DXFRAME* first = nullptr;
    D3DXFRAME* last = nullptr;
    auto append = [&](D3DXFRAME* f) {
      if (!first)
        first = f;
      else
        last->pFrameSibling = f;
      last = f;
    };
    bool ok = true;
    // The tick rate is found in a pass of its own because load_animation_set hands ticks_ to each
    // set as it creates it, and the rate may stand after the sets in the file. A rate of zero is
    // ignored.
    for (const data_t* d : file.top) {
      if (d->type == tid::anim_ticks_per_second) {
        reader_t r(*d);
        const DWORD ticks = r.dword();
        if (r.ok && ticks > 0) ticks_ = ticks;
      }
    }
    for (const data_t* d : file.top) {
      if (!ok) break;
      if (d->type == tid::frame) {
        D3DXFRAME* f = nullptr;
        ok = load_frame(*d, 0, &f);
        // A frame can come back even when load_frame fails. Linking it before ok is looked at lets
        // the cleanup below reach it and everything under it.
        if (f) append(f);
      } else if (d->type == tid::mesh) {
        D3DXFRAME* f = nullptr;
        // A mesh outside any frame gets a frame made for it. That costs two nodes: one here for
        // the frame and one in load_mesh for the container.
        if (!count_node("the frame of mesh \"" + d->name + "\"")) {
          ok = false;
          break;
        }
        // The empty name keeps this frame out of the named matrices, so it takes no controller
        // output and no animation can drive it.
        if (FAILED(alloc_->CreateFrame("", &f)) || !f) {
          ok = fail("cannot create a frame");
          break;
        }
        append(f);
        ok = load_mesh(*d, f);
      } else if (d->type == tid::animation_set) {
        ok = load_animation_set(*d);
      } else if (d->type == tid::header || d->type == tid::anim_ticks_per_second || d->type == tid::material) {
        // These are skipped even when there is a user callback. The tick rate was read in the
        // first pass, and a mesh takes its materials from its own list.
        continue;
      } else if (user_) {
        ID3DXFileData data(*d);
        if (FAILED(user_->LoadTopLevelData(&data))) ok = fail("user data refused \"" + d->template_name + "\"");
      }
    }
    if (ok && !first) ok = fail("no frame or mesh");
    if (!ok) {
      // Destroys all the linked frames through the same allocator that made them. The animation
      // sets are left to the destructor.
      if (first) D3DXFrameDestroy(first, alloc_);
      return false;
    }
    *root = first;
    if (controller) {
      *controller = nullptr;
      // A file without animation sets still loads, and the caller gets a null controller.
      if (!sets_.empty()) {
        ID3DXAnimationController* c = nullptr;
        // The controller is built last because it is sized by the number of named frames, which is
        // known only once the tree is complete. At least one output is requested even if no frame
        // has a name. The other two sizes are 2 tracks and 30 events.
        const UINT outputs = std::max<UINT>(1, D3DXFrameNumNamedMatrices(first));
        D3DXCreateAnimationController(outputs, static_cast<UINT>(sets_.size()), 2, 30, &c);
        D3DXFrameRegisterNamedMatrices(first, c);
        for (auto* s : sets_) c->RegisterAnimationSet(s);
        // The first set in the file goes on track 0 and is enabled, so the animation plays as soon
        // as the caller advances the controller.
        c->SetTrackAnimationSet(0, sets_.front());
        c->SetTrackEnable(0, TRUE);
        *controller = c;
      }
    }
    return true;
  }

  std::string error;

 private:
  // Each frame and mesh a reference copies counts, so a file whose frames
  // each name the one before twice is refused rather than expanded.
  bool count_node(const std::string& label) {
    if (++nodes_ > host::x::max_frames_and_meshes)
      return fail("the file expands to more than " + std::to_string(host::x::max_frames_and_meshes) +
                  " frames and meshes at " + label);
    return true;
  }

  // Loads one frame and, by recursion, the frames inside it. *out is set as soon as the frame
  // exists, so after a later failure the caller still receives the partly built frame and can link
  // it for cleanup. It stays null if the depth or node limit, or the allocator, stops the frame
  // from being made.
  bool load_frame(const data_t& d, int depth, D3DXFRAME** out) {
    if (depth > host::x::max_depth) return fail("frames nested too deep");
    if (!count_node("frame \"" + d.name + "\"")) return false;
    D3DXFRAME* f = nullptr;
    if (FAILED(alloc_->CreateFrame(d.name.c_str(), &f)) || !f) return fail("cannot create frame \"" + d.name + "\"");
    *out = f;
    // Set here as well because the allocator is the caller's and may not have filled the matrix
    // in. A frame without a matrix child then keeps the identity.
    D3DXMatrixIdentity(&f->TransformationMatrix);
    D3DXFRAME* last_child = nullptr;
    for (const data_t* c : d.children) {
      if (c->type == tid::frame_transform_matrix) {
        reader_t r(*c);
        // Read into a local array first, so a short or non-finite matrix does not leave the frame
        // with half of its values replaced.
        float m[16];
        for (float& v : m) v = r.real();
        if (!r.ok) return fail("short frame matrix in \"" + d.name + "\"");
        for (float v : m)
          if (!finite(v)) return fail("bad frame matrix in \"" + d.name + "\"");
        std::memcpy(&f->TransformationMatrix, m, sizeof m);
      } else if (c->type == tid::frame) {
        D3DXFRAME* child = nullptr;
        const bool ok = load_frame(*c, depth + 1, &child);
        // Link first, test ok afterwards: a child that failed partway must hang from its parent to
        // be destroyed with it.
        if (child) {
          if (last_child)
            last_child->pFrameSibling = child;
          else
            f->pFrameFirstChild = child;
          last_child = child;
        }
        if (!ok) return false;
      } else if (c->type == tid::mesh) {
        if (!load_mesh(*c, f)) return false;
      } else if (user_) {
        ID3DXFileData data(*c);
        if (FAILED(user_->LoadFrameChildData(f, &data)))
          return fail("user data refused \"" + c->template_name + "\"");
      }
    }
    return true;
  }

  // Reads eleven floats in file order: diffuse RGBA, power, specular RGB, emissive RGB. The braced
  // lists matter, because they guarantee left-to-right evaluation, which a call's argument list
  // does not. Specular and emissive alpha are set to 1 and ambient stays zero. If there are
  // several texture names, the last one wins.
  bool read_material(const data_t& d, D3DMATERIAL9& m, std::string& texture) {
    reader_t r(d);
    m = D3DMATERIAL9{};
    m.Diffuse = {r.real(), r.real(), r.real(), r.real()};
    m.Power = r.real();
    m.Specular = {r.real(), r.real(), r.real(), 1.0f};
    m.Emissive = {r.real(), r.real(), r.real(), 1.0f};
    if (!r.ok) return fail("short material \"" + d.name + "\"");
    for (const data_t* c : d.children)
      if (c->type == tid::texture_filename) {
        reader_t t(*c);
        texture = t.text();
      }
    return true;
  }

  // What a Mesh object and its children hold, read and checked, before it
  // becomes a mesh.
  struct mesh_parts_t {
    std::string label;
    std::vector<D3DXVECTOR3> positions;
    std::vector<std::vector<DWORD>> faces;
    std::vector<D3DXVECTOR3> normals;
    // Has the same shape as faces, corner for corner, or is empty when the mesh has no normals.
    // split_corners indexes it with the positions' corner numbers.
    std::vector<std::vector<DWORD>> face_normals;
    // Two floats per position, or empty. Colours are likewise per position, so neither of them
    // makes split_corners add vertices.
    std::vector<float> uv;
    std::vector<D3DCOLOR> colors;
    std::vector<DWORD> face_materials;
    std::vector<D3DXMATERIAL> materials;
    // Owns the text that the pTextureFilename pointers in materials point to, so it must outlive
    // their use and must not change after they are set.
    std::vector<std::string> texture_names;
    std::vector<const data_t*> weights, others;  // skin weights; children for the user-data callback
  };

  // One triangle of the fan of a face: its vertices, its material and the
  // positions its corners came from.
  struct tri_t {
    DWORD v[3];
    DWORD material;
    DWORD pos[3];
  };

  // The faces as triangles over vertices, one vertex per (position, normal)
  // pair, sorted by material.
  struct vertices_t {
    std::vector<tri_t> tris;
    std::vector<DWORD> position, normal;  // per vertex: its position and normal index
  };

  template <typename T>
  struct releaser_t {
    void operator()(T* p) const { p->Release(); }
  };
  template <typename T>
  using ref_t = std::unique_ptr<T, releaser_t<T>>;

  // Each copy a reference makes counts: a small file can name one mesh
  // millions of times over.
  bool count_mesh_elements(std::size_t n, const std::string& label) {
    mesh_elements_ += n;
    if (mesh_elements_ > host::x::max_mesh_elements)
      return fail("the meshes expand to more than " + std::to_string(host::x::max_mesh_elements) +
                  " vertices and face corners at " + label);
    return true;
  }

  // The Mesh object's own members: positions and faces.
  bool read_positions_and_faces(const data_t& d, mesh_parts_t& m) {
    const std::string& label = m.label;
    reader_t r(d);
    const DWORD positions = r.dword();
    if (!r.ok || positions == 0) return fail("empty " + label);
    // A position takes 12 bytes. Dividing the bytes left, rather than multiplying the count, means
    // a huge count cannot overflow: with 120 bytes left, 10 positions pass and 11 fail.
    if (r.left() / 12 < positions) return fail("short " + label);
    if (!count_mesh_elements(positions, label)) return false;
    m.positions.resize(positions);
    for (auto& p : m.positions) {
      p = {r.real(), r.real(), r.real()};
      if (!finite(p.x) || !finite(p.y) || !finite(p.z)) return fail("bad vertex in " + label);
    }
    const DWORD face_count = r.dword();
    if (!r.ok || face_count == 0) return fail("no faces in " + label);
    // Each face needs at least the 4 bytes of its corner count, which bounds face_count before the
    // resize. The corners themselves are checked face by face.
    if (r.left() / 4 < face_count) return fail("short " + label);
    m.faces.resize(face_count);
    for (auto& f : m.faces) {
      const DWORD n = r.dword();
      if (!r.ok || r.left() / 4 < n) return fail("short " + label);
      if (!count_mesh_elements(n, label)) return false;
      f.resize(n);
      for (DWORD& i : f) {
        i = r.dword();
        if (i >= positions) return fail("vertex index out of range in " + label);
      }
    }
    return true;
  }

  // Normals have their own indices, so a position can carry different normals in different faces.
  // The face list must match the mesh's in number and in corners per face, because split_corners
  // reads both with the same subscripts. It relies on the faces having been read already.
  bool read_normals(const data_t& c, mesh_parts_t& m) {
    const std::string& label = m.label;
    reader_t cr(c);
    const DWORD n = cr.dword();
    if (!cr.ok || cr.left() / 12 < n) return fail("short normals in " + label);
    m.normals.resize(n);
    for (auto& v : m.normals) v = {cr.real(), cr.real(), cr.real()};
    const DWORD fn = cr.dword();
    if (!cr.ok || fn != m.faces.size()) return fail("normal faces do not match the faces in " + label);
    m.face_normals.resize(fn);
    for (DWORD f = 0; f < fn; ++f) {
      const DWORD k = cr.dword();
      if (!cr.ok || k != m.faces[f].size() || cr.left() / 4 < k)
        return fail("normal faces do not match the faces in " + label);
      m.face_normals[f].resize(k);
      for (DWORD& i : m.face_normals[f]) {
        i = cr.dword();
        if (i >= n) return fail("normal index out of range in " + label);
      }
    }
    return true;
  }

  // The file may hold more coordinates than positions, and the extra ones are ignored. Fewer would
  // leave positions without a value, so that is refused.
  bool read_texture_coords(const data_t& c, mesh_parts_t& m) {
    reader_t cr(c);
    const DWORD n = cr.dword();
    const std::size_t positions = m.positions.size();
    if (!cr.ok || n < positions || cr.left() / 8 < n) return fail("too few texture coordinates in " + m.label);
    m.uv.resize(positions * 2);
    for (float& v : m.uv) v = cr.real();
    return true;
  }

  // Per-vertex data laid out by a vertex declaration (what exporters write
  // for tangents, binormals or more texture sets): its elements' sizes follow
  // from their types; the first texture coordinates and the normals are taken
  // where the mesh has none of its own, the rest is skipped. Data that does
  // not fit the vertices is left out; it never refuses the mesh.
  static void read_decl_data(const data_t& c, mesh_parts_t& m) {
    // Bytes of the declaration types FLOAT1 .. FLOAT16_4.
    static constexpr std::uint8_t kTypeBytes[] = {4, 8, 12, 16, 4, 4, 4, 8, 4, 4, 8, 4, 8, 4, 4, 4, 8};
    constexpr DWORD kFloat2 = 1, kFloat3 = 2, kUsageNormal = 3, kUsageTexcoord = 5;
    struct element_t {
      DWORD type, usage, index;
      std::size_t offset;
    };
    reader_t r(c);
    const DWORD count = r.dword();
    if (!r.ok || r.left() / 16 < count) return;
    std::vector<element_t> elements;
    std::size_t stride = 0;
    // Each element's offset is the sum of the sizes before it. A FLOAT3 normal followed by a
    // FLOAT2 coordinate gives offsets 0 and 12 and a stride of 20 bytes.
    for (DWORD k = 0; k < count; ++k) {
      const DWORD type = r.dword();
      r.dword();  // the method: how a tessellator would make the value
      const DWORD usage = r.dword();
      const DWORD index = r.dword();
      if (type >= std::size(kTypeBytes)) return;  // no size to step over
      elements.push_back({type, usage, index, stride});
      stride += kTypeBytes[type];
    }
    const DWORD words = r.dword();
    const std::size_t vertices = m.positions.size();
    // The table's sizes are all multiples of 4, so stride / 4 is exact, and it is not zero once
    // stride == 0 has been ruled out. With a stride of 20, that is 5 words, so 100 vertices need
    // at least 500 words. This check is what keeps value() inside the data.
    if (!r.ok || stride == 0 || r.left() / 4 < words || words / (stride / 4) < vertices) return;
    const std::uint8_t* data = c.bytes.data() + r.pos();
    // Reads float k of element e for vertex v. It copies the bytes with memcpy because the data is
    // a byte array, not an array of floats.
    auto value = [&](std::size_t v, const element_t& e, int k) {
      float f;
      std::memcpy(&f, data + v * stride + e.offset + static_cast<std::size_t>(k) * 4, 4);
      return f;
    };
    for (const element_t& e : elements) {
      if (e.usage == kUsageTexcoord && e.index == 0 && e.type == kFloat2 && m.uv.empty()) {
        m.uv.resize(vertices * 2);
        for (std::size_t v = 0; v < vertices; ++v) {
          m.uv[v * 2] = value(v, e, 0);
          m.uv[v * 2 + 1] = value(v, e, 1);
        }
      } else if (e.usage == kUsageNormal && e.index == 0 && e.type == kFloat3 && m.normals.empty()) {
        m.normals.resize(vertices);
        for (std::size_t v = 0; v < vertices; ++v) m.normals[v] = {value(v, e, 0), value(v, e, 1), value(v, e, 2)};
        // The normals are indexed like the positions here, so the faces' own indices serve as
        // normal indices and split_corners makes no extra vertices for them.
        m.face_normals = m.faces;  // one normal per vertex
      }
    }
  }

  // Colours come as an index and four floats, 20 bytes each, and need not cover the mesh:
  // positions that are not named stay opaque white. If an index repeats, the last colour wins.
  bool read_vertex_colors(const data_t& c, mesh_parts_t& m) {
    reader_t cr(c);
    const DWORD n = cr.dword();
    if (!cr.ok || cr.left() / 20 < n) return fail("short vertex colours in " + m.label);
    m.colors.assign(m.positions.size(), 0xFFFFFFFFu);
    for (DWORD k = 0; k < n; ++k) {
      const DWORD i = cr.dword();
      // Braces: the four reads happen in the order written.
      D3DXCOLOR col{cr.real(), cr.real(), cr.real(), cr.real()};
      if (i >= m.positions.size()) return fail("vertex colour index out of range in " + m.label);
      // Clamped before packing, since each channel becomes a single byte.
      col.r = std::clamp(col.r, 0.0f, 1.0f);
      col.g = std::clamp(col.g, 0.0f, 1.0f);
      col.b = std::clamp(col.b, 0.0f, 1.0f);
      col.a = std::clamp(col.a, 0.0f, 1.0f);
      m.colors[i] = static_cast<DWORD>(col);
    }
    return true;
  }

  // The face materials and the materials themselves; a mesh without a list
  // gets one grey material.
  bool read_material_list(const data_t* list, mesh_parts_t& m) {
    if (list) {
      reader_t mr(*list);
      const DWORD count = mr.dword();
      const DWORD n = mr.dword();
      if (!mr.ok || mr.left() / 4 < n || count > 0x10000) return fail("short material list in " + m.label);
      // The list may be shorter than the face list, and split_corners then gives the last entry to
      // the remaining faces. The indices are checked against count, and exactly count materials
      // are kept below, so each one names a real material.
      for (DWORD i = 0; i < n; ++i) {
        m.face_materials.push_back(mr.dword());
        if (m.face_materials.back() >= count) return fail("material index out of range in " + m.label);
      }
      for (const data_t* c : list->children) {
        if (c->type != tid::material) continue;
        D3DXMATERIAL mat{};
        std::string texture;
        if (!read_material(*c, mat.MatD3D, texture)) return false;
        m.materials.push_back(mat);
        m.texture_names.push_back(texture);
      }
      if (m.materials.size() < count) return fail("material list names more materials than it has in " + m.label);
      // Materials beyond the declared count are dropped. With a count of zero this empties the
      // list, and the grey default below takes over.
      m.materials.resize(count);
      m.texture_names.resize(count);
    }
    if (m.materials.empty()) {
      D3DXMATERIAL mat{};
      mat.MatD3D.Diffuse = {0.5f, 0.5f, 0.5f, 1.0f};
      mat.MatD3D.Ambient = mat.MatD3D.Diffuse;
      m.materials.push_back(mat);
      m.texture_names.emplace_back();
    }
    // Done last, when both vectors have reached their final size: growing texture_names could move
    // the strings and leave these pointers dangling. An empty name becomes null, meaning no
    // texture.
    for (std::size_t i = 0; i < m.materials.size(); ++i)
      m.materials[i].pTextureFilename = m.texture_names[i].empty() ? nullptr : m.texture_names[i].data();
    return true;
  }

  // The children this loader knows, by template; the material list (the last
  // one, when a file has several) is read after the others.
  bool read_mesh_children(const data_t& d, mesh_parts_t& m) {
    const data_t* material_list = nullptr;
    std::vector<const data_t*> declarations;
    for (const data_t* c : d.children) {
      if (c->type == tid::mesh_normals) {
        if (!read_normals(*c, m)) return false;
      } else if (c->type == tid::mesh_texture_coords) {
        if (!read_texture_coords(*c, m)) return false;
      } else if (c->type == tid::mesh_vertex_colors) {
        if (!read_vertex_colors(*c, m)) return false;
      } else if (c->type == tid::mesh_material_list) {
        material_list = c;
      } else if (c->type == tid::skin_weights) {
        // The order of these children becomes the bone numbering in read_skin_weights.
        m.weights.push_back(c);
      } else if (c->type == tid::xskin_mesh_header || c->type == tid::vertex_duplication_indices) {
        continue;
      } else if (c->type == tid::decl_data) {
        declarations.push_back(c);
      } else {
        m.others.push_back(c);
      }
    }
    // After the mesh's own normals and coordinates, which come first.
    for (const data_t* c : declarations) read_decl_data(*c, m);
    return read_material_list(material_list, m);
  }

  // A Direct3D vertex has one normal, while the file indexes positions and normals separately, so
  // each distinct pair becomes one vertex. A cube with 8 positions and 6 face normals gives 24
  // vertices. Positions that no triangle uses give none.
  static vertices_t split_corners(const mesh_parts_t& m) {
    vertices_t out;
    std::map<std::pair<DWORD, DWORD>, DWORD> corner_vertex;
    auto vertex_of = [&](DWORD p, DWORD n) {
      // The next free number is offered as the new vertex's index and is used only if the pair was
      // not seen before. Otherwise the existing vertex is returned.
      auto [it, fresh] = corner_vertex.try_emplace({p, n}, static_cast<DWORD>(out.position.size()));
      if (fresh) {
        out.position.push_back(p);
        out.normal.push_back(n);
      }
      return it->second;
    };
    for (std::size_t f = 0; f < m.faces.size(); ++f) {
      const DWORD material =
          m.face_materials.empty() ? 0 : m.face_materials[std::min<std::size_t>(f, m.face_materials.size() - 1)];
      const auto& face = m.faces[f];
      // Fans the face from its first corner: a quad 4 5 6 7 becomes 4 5 6 and 4 6 7. A face with
      // fewer than three corners gives no triangle, and the loop condition avoids subtracting from
      // an unsigned size of zero.
      for (std::size_t k = 1; k + 1 < face.size(); ++k) {
        const std::size_t corner[3] = {0, k, k + 1};
        tri_t t{};
        t.material = material;
        for (int c = 0; c < 3; ++c) {
          const DWORD p = face[corner[c]];
          // Without normals, every corner gets the same placeholder index, so vertices depend on
          // position alone. build_mesh does not read the placeholder, since it then leaves the
          // normal out of the format.
          const DWORD n = m.face_normals.empty() ? 0xFFFFFFFFu : m.face_normals[f][corner[c]];
          t.v[c] = vertex_of(p, n);
          t.pos[c] = p;
        }
        out.tris.push_back(t);
      }
    }
    // Grouping by material makes each material one run of faces, which the attribute table in
    // build_mesh depends on. The stable sort keeps file order within a material.
    std::stable_sort(out.tris.begin(), out.tris.end(),
                     [](const tri_t& a, const tri_t& b) { return a.material < b.material; });
    return out;
  }

  // The mesh with its vertex, index and attribute buffers filled and its
  // attribute table set.
  bool build_mesh(const mesh_parts_t& m, const vertices_t& v, ref_t<ID3DXMesh>& out) {
    DWORD fvf = D3DFVF_XYZ;
    if (!m.normals.empty()) fvf |= D3DFVF_NORMAL;
    if (!m.colors.empty()) fvf |= D3DFVF_DIFFUSE;
    if (!m.uv.empty()) fvf |= D3DFVF_TEX1;
    const auto vertex_count = static_cast<DWORD>(v.position.size());
    DWORD options = options_;
    // 16-bit indices are used up to 65535 vertices, where the highest index is 65534. Beyond that
    // the mesh is made with 32-bit indices, whatever the caller asked for.
    if (vertex_count > 0xFFFF) options |= D3DXMESH_32BIT;
    ID3DXMesh* mesh = nullptr;
    if (FAILED(D3DXCreateMeshFVF(static_cast<DWORD>(v.tris.size()), vertex_count, options, fvf, device_, &mesh)))
      return fail("cannot create " + m.label);
    out.reset(mesh);
    BYTE* vb = nullptr;
    mesh->LockVertexBuffer(0, reinterpret_cast<void**>(&vb));
    const DWORD stride = mesh->GetNumBytesPerVertex();
    // Writes the fields in the fixed order of an FVF vertex: position, normal, diffuse, texture
    // coordinates. With all four, a vertex is 12 + 12 + 4 + 8 = 36 bytes. Normals go by the normal
    // index, the others by the position index.
    for (DWORD i = 0; i < vertex_count; ++i) {
      BYTE* at = vb + static_cast<std::size_t>(i) * stride;
      const DWORD p = v.position[i];
      std::memcpy(at, &m.positions[p], 12);
      at += 12;
      if (fvf & D3DFVF_NORMAL) {
        std::memcpy(at, &m.normals[v.normal[i]], 12);
        at += 12;
      }
      if (fvf & D3DFVF_DIFFUSE) {
        std::memcpy(at, &m.colors[p], 4);
        at += 4;
      }
      if (fvf & D3DFVF_TEX1) std::memcpy(at, &m.uv[static_cast<std::size_t>(p) * 2], 8);
    }
    mesh->UnlockVertexBuffer();
    const auto& tris = v.tris;
    BYTE* ib = nullptr;
    mesh->LockIndexBuffer(0, reinterpret_cast<void**>(&ib));
    DWORD* attributes = nullptr;
    mesh->LockAttributeBuffer(0, &attributes);
    // Tests the options the mesh was created with, not the vertex count, because the caller may
    // have asked for 32-bit indices on a small mesh.
    const bool wide = options & D3DXMESH_32BIT;
    for (std::size_t t = 0; t < tris.size(); ++t) {
      attributes[t] = tris[t].material;
      for (int c = 0; c < 3; ++c) {
        if (wide)
          std::memcpy(ib + (t * 3 + c) * 4, &tris[t].v[c], 4);
        else {
          const WORD w = static_cast<WORD>(tris[t].v[c]);
          std::memcpy(ib + (t * 3 + c) * 2, &w, 2);
        }
      }
    }
    mesh->UnlockAttributeBuffer();
    mesh->UnlockIndexBuffer();
    std::vector<D3DXATTRIBUTERANGE> table;
    // Opens a new row whenever the material changes. This gives one row per material only because
    // the triangles are sorted.
    for (DWORD t = 0; t < tris.size(); ++t) {
      if (table.empty() || table.back().AttribId != tris[t].material)
        table.push_back({tris[t].material, t, 0, 0xFFFFFFFFu, 0});
      auto& r = table.back();
      ++r.FaceCount;
      for (DWORD i : tris[t].v) {
        // Grows the row's vertex range to take in index i, with 0xFFFFFFFF as the mark of an empty
        // range. The old end must be worked out before VertexStart moves. Indices 5, 2, 7 give
        // start 5 count 1, then start 2 count 4, then start 2 count 6.
        const DWORD end = std::max(r.VertexStart == 0xFFFFFFFFu ? 0 : r.VertexStart + r.VertexCount, i + 1);
        r.VertexStart = std::min(r.VertexStart, i);
        r.VertexCount = end - r.VertexStart;
      }
    }
    mesh->SetAttributeTable(table.data(), static_cast<DWORD>(table.size()));
    return true;
  }

  // Adjacency over positions, so faces split by normals stay neighbours.
  static std::vector<DWORD> adjacency_of(const std::vector<tri_t>& tris) {
    std::vector<DWORD> adjacency(tris.size() * 3, 0xFFFFFFFFu);
    std::map<std::pair<DWORD, DWORD>, DWORD> edges;
    // Records each directed edge with the triangle and edge number packed as t * 3 + e. emplace
    // keeps the first entry, so when several triangles share a directed edge, the earliest one is
    // the neighbour.
    for (DWORD t = 0; t < tris.size(); ++t)
      for (int e = 0; e < 3; ++e) edges.emplace(std::make_pair(tris[t].pos[e], tris[t].pos[(e + 1) % 3]), t * 3 + e);
    // Neighbours with the same winding run along a shared edge in opposite directions, hence the
    // swapped lookup. For triangles 0 1 2 and 0 2 3, edge 2-0 of the first finds 0-2 of the
    // second, so adjacency[2] is 1 and adjacency[3] is 0. Open edges keep 0xFFFFFFFF, and a
    // triangle is not listed as its own neighbour.
    for (DWORD t = 0; t < tris.size(); ++t)
      for (int e = 0; e < 3; ++e) {
        auto it = edges.find({tris[t].pos[(e + 1) % 3], tris[t].pos[e]});
        if (it != edges.end() && it->second / 3 != t) adjacency[t * 3 + e] = it->second / 3;
      }
    return adjacency;
  }

  // The SkinWeights children: one bone each, its weights spread over every
  // vertex made from a weighted position.
  bool read_skin_weights(const mesh_parts_t& m, const vertices_t& v, ID3DXMesh* mesh, ref_t<ID3DXSkinInfo>& out) {
    if (m.weights.empty()) return true;
    const std::string& label = m.label;
    const auto vertex_count = static_cast<DWORD>(v.position.size());
    D3DVERTEXELEMENT9 decl[MAX_FVF_DECL_SIZE];
    mesh->GetDeclaration(decl);
    ID3DXSkinInfo* made = nullptr;
    D3DXCreateSkinInfo(vertex_count, decl, static_cast<DWORD>(m.weights.size()), &made);
    out.reset(made);
    // The reverse of v.position: for each file position, the vertices split from it. It is empty
    // for a position that no triangle uses, and weights on such a position are dropped.
    std::vector<std::vector<DWORD>> copies(m.positions.size());
    for (DWORD i = 0; i < vertex_count; ++i) copies[v.position[i]].push_back(i);
    for (DWORD b = 0; b < m.weights.size(); ++b) {
      reader_t wr(*m.weights[b]);
      const std::string bone = wr.text();
      const DWORD n = wr.dword();
      // Each influence takes 8 bytes, a 4-byte index and a 4-byte weight, but they are stored as
      // two separate arrays, with the offset matrix after both.
      if (!wr.ok || wr.left() / 8 < n) return fail("short skin weights in " + label);
      std::vector<DWORD> index(n);
      std::vector<float> weight(n);
      for (DWORD& i : index) i = wr.dword();
      for (float& w : weight) w = wr.real();
      D3DXMATRIX offset;
      for (int k = 0; k < 16; ++k) (&offset._11)[k] = wr.real();
      if (!wr.ok) return fail("short skin weights in " + label);
      std::vector<DWORD> vertices;
      std::vector<float> vertex_weights;
      for (DWORD k = 0; k < n; ++k) {
        if (index[k] >= m.positions.size())
          return fail("skin vertex index out of range for bone \"" + bone + "\" in " + label);
        // The small margin above 1 lets through weights that were rounded slightly upwards when
        // written.
        if (!finite(weight[k]) || weight[k] < 0.0f || weight[k] > 1.0001f)
          return fail("skin weight out of range for bone \"" + bone + "\" in " + label);
        // If position 3 was split into vertices 7 and 12, a weight of 0.5 on it is given to both,
        // so the copies move together and no seam opens between them.
        for (DWORD i : copies[index[k]]) {
          vertices.push_back(i);
          vertex_weights.push_back(weight[k]);
        }
      }
      out->SetBoneName(b, bone.c_str());
      out->SetBoneOffsetMatrix(b, &offset);
      out->SetBoneInfluence(b, static_cast<DWORD>(vertices.size()), vertices.data(), vertex_weights.data());
    }
    return true;
  }

  // Runs the stages in the order they depend on each other: read, split, build, adjacency, skin,
  // container. Nothing is attached to the frame until the allocator has made the container. The
  // loader's own references to the mesh and the skin are dropped on return, so the allocator must
  // take its own, as basic_allocator_t does.
  bool load_mesh(const data_t& d, D3DXFRAME* frame) {
    mesh_parts_t m;
    m.label = "mesh \"" + d.name + "\"";
    if (!count_node(m.label)) return false;
    if (!read_positions_and_faces(d, m) || !read_mesh_children(d, m)) return false;
    const vertices_t v = split_corners(m);
    if (v.tris.empty()) return fail("no triangles in " + m.label);
    ref_t<ID3DXMesh> mesh;
    if (!build_mesh(m, v, mesh)) return false;
    std::vector<DWORD> adjacency = adjacency_of(v.tris);
    ref_t<ID3DXSkinInfo> skin;
    if (!read_skin_weights(m, v, mesh.get(), skin)) return false;

    D3DXMESHDATA data{D3DXMESHTYPE_MESH, mesh.get()};
    D3DXMESHCONTAINER* container = nullptr;
    const HRESULT hr = alloc_->CreateMeshContainer(d.name.c_str(), &data, m.materials.data(), nullptr,
                                                   static_cast<DWORD>(m.materials.size()), adjacency.data(),
                                                   skin.get(), &container);
    if (FAILED(hr) || !container) return fail("the allocator refused " + m.label);
    // Containers of a frame keep file order.
    D3DXMESHCONTAINER** tail = &frame->pMeshContainer;
    while (*tail) tail = &(*tail)->pNextMeshContainer;
    *tail = container;
    // The callback runs once the container is linked to its frame, so if it refuses the data, the
    // container is still destroyed with the tree.
    if (user_)
      for (const data_t* c : m.others) {
        ID3DXFileData child(*c);
        if (FAILED(user_->LoadMeshChildData(container, &child)))
          return fail("user data refused \"" + c->template_name + "\" in " + m.label);
      }
    return true;
  }

  bool load_animation_set(const data_t& d) {
    ID3DXAnimationSet* set = nullptr;
    D3DXCreateKeyframedAnimationSet(d.name.c_str(), ticks_, D3DXPLAY_LOOP, 0, 0, nullptr, &set);
    // Stored before any key is read, so the destructor releases the set on the failing returns
    // below as well.
    sets_.push_back(set);
    for (const data_t* a : d.children) {
      if (a->type != tid::animation) continue;
      std::string target;
      std::vector<D3DXKEY_VECTOR3> scale, translation;
      std::vector<D3DXKEY_QUATERNION> rotation;
      for (const data_t* c : a->children) {
        if (c->type == tid::frame) {
          // A frame inside an animation only names the target, and its contents are not loaded
          // here. If there are several, the last name counts.
          target = c->name;
          continue;
        }
        if (c->type != tid::animation_key) continue;
        reader_t r(*c);
        const DWORD type = r.dword();
        const DWORD n = r.dword();
        // A key holds at least its time and its value count, 8 bytes, which bounds n before the
        // loop starts.
        if (!r.ok || r.left() / 8 < n) return fail("short animation key in \"" + d.name + "\"");
        // Floats per key, by key type: 4 for rotation, 3 for scale, 3 for translation and 16 for a
        // matrix. Type 3 is refused below, so its 0 only fills the gap. The match with this table
        // also keeps the values within v[16].
        static const DWORD kValues[] = {4, 3, 3, 0, 16};
        if (type > 4 || type == 3) return fail("unknown animation key type in \"" + d.name + "\"");
        for (DWORD k = 0; k < n; ++k) {
          const auto time = static_cast<float>(r.dword());
          const DWORD values = r.dword();
          if (!r.ok || values != kValues[type]) return fail("bad animation key in \"" + d.name + "\"");
          float v[16];
          for (DWORD i = 0; i < values; ++i) {
            v[i] = r.real();
            if (!finite(v[i])) return fail("bad animation key in \"" + d.name + "\"");
          }
          if (!r.ok) return fail("short animation key in \"" + d.name + "\"");
          if (type == 0) {
            // The file stores w first, while the D3DXQUATERNION constructor takes x, y, z, w.
            D3DXQUATERNION q(v[1], v[2], v[3], v[0]);
            rotation.push_back({time, q});
          } else if (type == 1) {
            scale.push_back({time, {v[0], v[1], v[2]}});
          } else if (type == 2) {
            translation.push_back({time, {v[0], v[1], v[2]}});
          } else {
            // A matrix key is split into scale, rotation and translation keys at the same time,
            // because the set takes only those three kinds. A matrix that cannot be split fails
            // the load.
            D3DXMATRIX m(v);
            D3DXVECTOR3 s, t;
            D3DXQUATERNION q;
            if (FAILED(D3DXMatrixDecompose(&s, &q, &t, &m)))
              return fail("matrix key cannot be decomposed in \"" + d.name + "\"");
            scale.push_back({time, s});
            rotation.push_back({time, q});
            translation.push_back({time, t});
          }
        }
      }
      // Keys without a target frame have nothing to drive, so they are dropped without failing the
      // load.
      if (target.empty()) continue;
      set->RegisterAnimationSRTKeys(target.c_str(), static_cast<UINT>(scale.size()),
                                    static_cast<UINT>(rotation.size()), static_cast<UINT>(translation.size()),
                                    scale.data(), rotation.data(), translation.data(), nullptr);
    }
    return true;
  }

  DWORD options_;
  IDirect3DDevice9* device_;
  ID3DXAllocateHierarchy* alloc_;
  ID3DXLoadUserData* user_;
  // Ticks per second for the key times, used unless the file gives its own rate. At 4800, a key at
  // time 2400 falls half a second in.
  double ticks_ = 4800.0;
  // Holds one reference to each set, in file order. The first is the one that starts on track 0.
  std::vector<ID3DXAnimationSet*> sets_;
  std::size_t nodes_ = 0;          // frames and mesh containers made so far
  std::size_t mesh_elements_ = 0;  // vertices and face corners read so far
};

// Frees children and containers before the frame that points to them, and reads each next pointer
// before its owner is freed. Siblings are handled by the loop and only children by recursion, so
// stack use follows nesting depth, not the number of frames.
void destroy_frames(D3DXFRAME* f, ID3DXAllocateHierarchy* alloc) {
  while (f) {
    D3DXFRAME* next = f->pFrameSibling;
    destroy_frames(f->pFrameFirstChild, alloc);
    for (D3DXMESHCONTAINER* c = f->pMeshContainer; c;) {
      D3DXMESHCONTAINER* n = c->pNextMeshContainer;
      alloc->DestroyMeshContainer(c);
      c = n;
    }
    alloc->DestroyFrame(f);
    f = next;
  }
}

}  // namespace

HRESULT D3DXLoadMeshHierarchyFromXInMemory(const void* memory, DWORD size, DWORD options, IDirect3DDevice9* device,
                                           ID3DXAllocateHierarchy* alloc, ID3DXLoadUserData* user,
                                           D3DXFRAME** root, ID3DXAnimationController** controller) {
  // The accessor returns a const reference, but the string behind it is not const, so writing
  // through the cast is well defined. It is cleared first, so after a successful load the text is
  // empty.
  auto& error = const_cast<std::string&>(host::x::last_load_error());
  error.clear();
  if (!memory || !alloc || !root) {
    error = "bad arguments";
    return D3DERR_INVALIDCALL;
  }
  *root = nullptr;
  if (controller) *controller = nullptr;
  host::x::file_t file;
  if (FAILED(host::x::parse(memory, size, file, &error)))
    return host::log_fail(E_FAIL, "D3DXLoadMeshHierarchyFromXInMemory", error);
  // The loader keeps pointers into file while it works, so file must stay alive and unchanged
  // until load returns.
  loader_t loader(options, device, alloc, user);
  if (!loader.load(file, root, controller)) {
    error = loader.error;
    return host::log_fail(E_FAIL, "D3DXLoadMeshHierarchyFromXInMemory", error);
  }
  return D3D_OK;
}

// Searches depth first: a frame, then its children, then its next sibling, including siblings of
// root. A null name finds the first frame whose Name is null, which is not the same as a frame
// with an empty name.
D3DXFRAME* D3DXFrameFind(const D3DXFRAME* root, const char* name) {
  for (const D3DXFRAME* f = root; f; f = f->pFrameSibling) {
    if (f->Name && name && std::strcmp(f->Name, name) == 0) return const_cast<D3DXFRAME*>(f);
    if (!name && !f->Name) return const_cast<D3DXFRAME*>(f);
    if (D3DXFRAME* found = D3DXFrameFind(f->pFrameFirstChild, name)) return found;
  }
  return nullptr;
}

// Counts frames with a non-empty name in root, its siblings and everything below. The test must
// match the one in D3DXFrameRegisterNamedMatrices, since the loader sizes the controller's outputs
// with this count.
UINT D3DXFrameNumNamedMatrices(const D3DXFRAME* root) {
  UINT n = 0;
  for (const D3DXFRAME* f = root; f; f = f->pFrameSibling) {
    if (f->Name && *f->Name) ++n;
    n += D3DXFrameNumNamedMatrices(f->pFrameFirstChild);
  }
  return n;
}

// Gives the controller the address of each named frame's matrix, to be written when the animation
// advances, so the frames must outlive that use. It stops at the first failure and leaves earlier
// registrations in place. A null root registers nothing and succeeds.
HRESULT D3DXFrameRegisterNamedMatrices(D3DXFRAME* root, ID3DXAnimationController* controller) {
  if (!controller) return D3DERR_INVALIDCALL;
  for (D3DXFRAME* f = root; f; f = f->pFrameSibling) {
    if (f->Name && *f->Name) {
      HRESULT hr = controller->RegisterAnimationOutput(f->Name, &f->TransformationMatrix, nullptr, nullptr, nullptr);
      if (FAILED(hr)) return hr;
    }
    HRESULT hr = D3DXFrameRegisterNamedMatrices(f->pFrameFirstChild, controller);
    if (FAILED(hr)) return hr;
  }
  return D3D_OK;
}

// Destroys root's later siblings too, not just the frames below it. To free one subtree alone,
// unlink it from its siblings and its parent first.
HRESULT D3DXFrameDestroy(D3DXFRAME* root, ID3DXAllocateHierarchy* alloc) {
  if (!root || !alloc) return D3DERR_INVALIDCALL;
  destroy_frames(root, alloc);
  return D3D_OK;
}
