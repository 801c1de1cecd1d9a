/*
 * Keeps Direct3D 9 meshes and skinning data in system memory and offers the D3DX calls that build,
 * draw and query them. The declaration helpers turn FVF codes into element lists and back, and the
 * offsets and strides they yield drive the byte-level vertex access in the rest. A mesh hands out
 * pointers to its own arrays through the lock calls, marks them stale when locked for writing, and
 * copies them into device buffers at the next DrawSubset. Skin info stores influences per bone and
 * regroups them per vertex before blending. The normal, tangent and ray helpers work on a mesh
 * through one shared raw view of its arrays.
 */
#include "host/gpu/x/d3dx_mesh.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

#include "host/base/host_log.h"
#include "host/gpu/vertex_layout.h"

namespace {

const D3DVERTEXELEMENT9 kDeclEnd = D3DDECL_END();

bool is_end(const D3DVERTEXELEMENT9& e) { return e.Stream == 0xFF && e.Type == D3DDECLTYPE_UNUSED; }

// The element of a usage in a declaration, or null.
const D3DVERTEXELEMENT9* find_element(const std::vector<D3DVERTEXELEMENT9>& decl, BYTE usage, BYTE index) {
  for (const auto& e : decl) {
    if (is_end(e)) break;
    if (e.Usage == usage && e.UsageIndex == index) return &e;
  }
  return nullptr;
}

// The result ends with exactly one end marker, even for a null declaration. At most
// MAXD3DDECLLENGTH elements are read, so a list without a marker cannot run on, and the copy still
// fits an array of MAX_FVF_DECL_SIZE.
std::vector<D3DVERTEXELEMENT9> copy_declaration(const D3DVERTEXELEMENT9* decl) {
  std::vector<D3DVERTEXELEMENT9> out;
  for (UINT i = 0; decl && i < MAXD3DDECLLENGTH && !is_end(decl[i]); ++i) out.push_back(decl[i]);
  out.push_back(kDeclEnd);
  return out;
}

bool finite3(const float* f) { return std::isfinite(f[0]) && std::isfinite(f[1]) && std::isfinite(f[2]); }

}  // namespace

namespace {

// The count starts at 1, and that reference belongs to whoever created the buffer. The last
// Release deletes the object, so the pointer from GetBufferPointer dies with it. The bytes start
// as zeros.
class byte_buffer_t final : public ID3DXBuffer {
 public:
  explicit byte_buffer_t(DWORD size) : bytes_(size) {}
  ULONG AddRef() override { return ++refs_; }
  ULONG Release() override {
    // The result is kept in a local because the count itself is gone once the object deletes
    // itself.
    const ULONG left = --refs_;
    if (left == 0) delete this;
    return left;
  }
  void* GetBufferPointer() override { return bytes_.empty() ? nullptr : bytes_.data(); }
  DWORD GetBufferSize() override { return static_cast<DWORD>(bytes_.size()); }

 private:
  std::atomic<ULONG> refs_{1};
  std::vector<BYTE> bytes_;
};

}  // namespace

HRESULT D3DXCreateBuffer(DWORD size, ID3DXBuffer** buffer) {
  if (!buffer) return D3DERR_INVALIDCALL;
  *buffer = new byte_buffer_t(size);
  return D3D_OK;
}

// ---------------------------------------------------------------------------
// Declarations.

UINT D3DXGetDeclLength(const D3DVERTEXELEMENT9* decl) {
  UINT n = 0;
  while (decl && n < MAXD3DDECLLENGTH && !is_end(decl[n])) ++n;
  return n;
}

// The size is the furthest end of an element in the stream, not the sum of sizes, so element order
// does not matter and gaps count. A FLOAT3 at offset 0 and a FLOAT2 at offset 16 give 24. Padding
// after the last element is not seen, and a stream without elements gives 0.
UINT D3DXGetDeclVertexSize(const D3DVERTEXELEMENT9* decl, DWORD stream) {
  UINT size = 0;
  for (UINT i = 0; decl && i < MAXD3DDECLLENGTH && !is_end(decl[i]); ++i)
    if (decl[i].Stream == stream)
      size = std::max(size, decl[i].Offset + host::gpu::decl_type_size(static_cast<D3DDECLTYPE>(decl[i].Type)));
  return size;
}

UINT D3DXGetFVFVertexSize(DWORD fvf) {
  D3DVERTEXELEMENT9 decl[MAX_FVF_DECL_SIZE];
  // An FVF that cannot be expressed gives size 0, which callers can take as failure.
  if (FAILED(D3DXDeclaratorFromFVF(fvf, decl))) return 0;
  return D3DXGetDeclVertexSize(decl, 0);
}

// Elements are packed without gaps in stream 0, in the fixed FVF order: position, normal, point
// size, colours, texture coordinates. D3DFVF_XYZ | D3DFVF_NORMAL | D3DFVF_TEX1 gives offsets 0, 12
// and 24 and a 32-byte vertex. On failure the array may be partly filled and lack its end marker,
// so use it only after success.
HRESULT D3DXDeclaratorFromFVF(DWORD fvf, D3DVERTEXELEMENT9 decl[MAX_FVF_DECL_SIZE]) {
  UINT n = 0;
  WORD offset = 0;
  auto add = [&](D3DDECLTYPE type, D3DDECLUSAGE usage, BYTE index) {
    decl[n++] = {0, offset, static_cast<BYTE>(type), D3DDECLMETHOD_DEFAULT, static_cast<BYTE>(usage), index};
    offset = static_cast<WORD>(offset + host::gpu::decl_type_size(type));
  };
  // The upper 16 bits hold two format bits for each of eight texture coordinate sets, so all of
  // them are accepted here. Other bits outside the listed masks are refused rather than dropped,
  // since dropping them would yield a layout that differs from the caller's data.
  const DWORD known = D3DFVF_POSITION_MASK | D3DFVF_NORMAL | D3DFVF_PSIZE | D3DFVF_DIFFUSE | D3DFVF_SPECULAR |
                      D3DFVF_TEXCOUNT_MASK | 0xFFFF0000u;
  if (fvf & ~known) return D3DERR_INVALIDCALL;
  const DWORD pos = fvf & D3DFVF_POSITION_MASK;
  switch (pos) {
    case 0: break;
    case D3DFVF_XYZ: add(D3DDECLTYPE_FLOAT3, D3DDECLUSAGE_POSITION, 0); break;
    case D3DFVF_XYZRHW: add(D3DDECLTYPE_FLOAT4, D3DDECLUSAGE_POSITIONT, 0); break;
    case D3DFVF_XYZW: add(D3DDECLTYPE_FLOAT4, D3DDECLUSAGE_POSITION, 0); break;
    case D3DFVF_XYZB1: case D3DFVF_XYZB2: case D3DFVF_XYZB3: case D3DFVF_XYZB4: case D3DFVF_XYZB5: {
      add(D3DDECLTYPE_FLOAT3, D3DDECLUSAGE_POSITION, 0);
      const UINT weights = (pos - D3DFVF_XYZ) / 2;
      static const D3DDECLTYPE kTypes[] = {D3DDECLTYPE_FLOAT1, D3DDECLTYPE_FLOAT2, D3DDECLTYPE_FLOAT3,
                                           D3DDECLTYPE_FLOAT4, D3DDECLTYPE_FLOAT4};
      add(kTypes[weights - 1], D3DDECLUSAGE_BLENDWEIGHT, 0);
      if (weights == 5) add(D3DDECLTYPE_UBYTE4, D3DDECLUSAGE_BLENDINDICES, 0);
      break;
    }
    default: return D3DERR_INVALIDCALL;
  }
  if (fvf & D3DFVF_NORMAL) add(D3DDECLTYPE_FLOAT3, D3DDECLUSAGE_NORMAL, 0);
  if (fvf & D3DFVF_PSIZE) add(D3DDECLTYPE_FLOAT1, D3DDECLUSAGE_PSIZE, 0);
  if (fvf & D3DFVF_DIFFUSE) add(D3DDECLTYPE_D3DCOLOR, D3DDECLUSAGE_COLOR, 0);
  if (fvf & D3DFVF_SPECULAR) add(D3DDECLTYPE_D3DCOLOR, D3DDECLUSAGE_COLOR, 1);
  const UINT textures = (fvf & D3DFVF_TEXCOUNT_MASK) >> D3DFVF_TEXCOUNT_SHIFT;
  // The count field is four bits wide and can say up to 15, but there are format bits for only
  // eight sets.
  if (textures > 8) return D3DERR_INVALIDCALL;
  for (UINT i = 0; i < textures; ++i) {
    // The table follows the numeric order of the format codes, where 0 means two floats, 1 three,
    // 2 four and 3 one. That makes plain D3DFVF_TEX1, with no format bits set, a FLOAT2.
    static const D3DDECLTYPE kTex[] = {D3DDECLTYPE_FLOAT2, D3DDECLTYPE_FLOAT3, D3DDECLTYPE_FLOAT4,
                                       D3DDECLTYPE_FLOAT1};
    add(kTex[(fvf >> (16 + 2 * i)) & 3], D3DDECLUSAGE_TEXCOORD, static_cast<BYTE>(i));
  }
  decl[n] = kDeclEnd;
  return D3D_OK;
}

// Collects flags from the elements, then expands them again and compares. The loop can therefore
// be loose about types, offsets, streams and order, because a mismatch shows up in the comparison.
// Blend weights, tangents and other usages not listed have no result here, and fvf is written only
// on success.
HRESULT D3DXFVFFromDeclarator(const D3DVERTEXELEMENT9* decl, DWORD* fvf) {
  if (!decl || !fvf) return D3DERR_INVALIDCALL;
  // The declaration an FVF would make must be the one given, element for element.
  DWORD out = 0;
  const UINT n = D3DXGetDeclLength(decl);
  for (UINT i = 0; i < n; ++i) {
    const auto& e = decl[i];
    switch (e.Usage) {
      case D3DDECLUSAGE_POSITION: out |= e.Type == D3DDECLTYPE_FLOAT4 ? D3DFVF_XYZW : D3DFVF_XYZ; break;
      case D3DDECLUSAGE_POSITIONT: out |= D3DFVF_XYZRHW; break;
      case D3DDECLUSAGE_NORMAL: out |= D3DFVF_NORMAL; break;
      case D3DDECLUSAGE_PSIZE: out |= D3DFVF_PSIZE; break;
      case D3DDECLUSAGE_COLOR: out |= e.UsageIndex == 0 ? D3DFVF_DIFFUSE : D3DFVF_SPECULAR; break;
      case D3DDECLUSAGE_TEXCOORD: {
        // The set count lives inside the flags being built, so each texture coordinate element
        // reads it, adds one and writes it back.
        const DWORD count = ((out & D3DFVF_TEXCOUNT_MASK) >> D3DFVF_TEXCOUNT_SHIFT) + 1;
        out = (out & ~D3DFVF_TEXCOUNT_MASK) | (count << D3DFVF_TEXCOUNT_SHIFT);
        static const DWORD kSize[] = {D3DFVF_TEXTUREFORMAT1, D3DFVF_TEXTUREFORMAT2, D3DFVF_TEXTUREFORMAT3,
                                      D3DFVF_TEXTUREFORMAT4};
        // The first four declaration types are FLOAT1 to FLOAT4, with values 0 to 3, so the type
        // can index the table. A FLOAT3 in set 1 puts its code at bit 18. Other types add no bits
        // and fail the comparison below.
        if (e.Type <= D3DDECLTYPE_FLOAT4) out |= kSize[e.Type] << (16 + 2 * e.UsageIndex);
        break;
      }
      default: return D3DERR_INVALIDCALL;
    }
  }
  D3DVERTEXELEMENT9 back[MAX_FVF_DECL_SIZE];
  if (FAILED(D3DXDeclaratorFromFVF(out, back)) || D3DXGetDeclLength(back) != n) return D3DERR_INVALIDCALL;
  for (UINT i = 0; i < n; ++i)
    if (std::memcmp(&back[i], &decl[i], sizeof back[i]) != 0) return D3DERR_INVALIDCALL;
  *fvf = out;
  return D3D_OK;
}

// ---------------------------------------------------------------------------
// Meshes.

ID3DXMesh::ID3DXMesh(DWORD faces, DWORD vertices, DWORD options, const D3DVERTEXELEMENT9* declaration, DWORD fvf,
                     IDirect3DDevice9* device)
    : faces_(faces), vertices_(vertices), options_(options), fvf_(fvf), declaration_(copy_declaration(declaration)),
      device_(device) {
  // Only stream 0 counts towards the stride, as the mesh has a single vertex array. The
  // declaration member must be filled before this line.
  stride_ = D3DXGetDeclVertexSize(declaration_.data(), 0);
  vertex_bytes_.assign(static_cast<std::size_t>(vertices) * stride_, 0);
  // Three indices per face, so a face takes 6 bytes with 16-bit indices and 12 with 32-bit ones.
  // The options passed here fix the width for the life of the arrays.
  index_bytes_.assign(static_cast<std::size_t>(faces) * 3 * ((options & D3DXMESH_32BIT) ? 4 : 2), 0);
  attributes_.assign(faces, 0);
  // The mesh holds its own device reference, given back in the destructor. A null device is
  // allowed and leaves a mesh that can be edited but not drawn.
  if (device_) device_->AddRef();
}

ID3DXMesh::~ID3DXMesh() {
  if (vb_) vb_->Release();
  if (ib_) ib_->Release();
  if (vdecl_) vdecl_->Release();
  if (device_) device_->Release();
}

HRESULT ID3DXMesh::GetDeclaration(D3DVERTEXELEMENT9 declaration[MAX_FVF_DECL_SIZE]) const {
  if (!declaration) return D3DERR_INVALIDCALL;
  // The end marker is copied too, so the caller's array needs room for the full MAX_FVF_DECL_SIZE.
  std::copy(declaration_.begin(), declaration_.end(), declaration);
  return D3D_OK;
}

HRESULT ID3DXMesh::GetDevice(IDirect3DDevice9** device) {
  if (!device) return D3DERR_INVALIDCALL;
  *device = device_;
  // The caller receives a reference of its own and must release it. Without a device the output is
  // null and the call fails.
  if (device_) device_->AddRef();
  return device_ ? D3D_OK : D3DERR_INVALIDCALL;
}

// Gives direct access to the system memory copy, and the device buffer is not touched here. The
// stale mark is set when locking, not when unlocking, and the next upload clears it, so finish
// writing before drawing and lock again for later changes.
HRESULT ID3DXMesh::LockVertexBuffer(DWORD flags, void** data) {
  if (!data) return D3DERR_INVALIDCALL;
  *data = vertex_bytes_.empty() ? nullptr : vertex_bytes_.data();
  if (!(flags & D3DLOCK_READONLY)) vertices_stale_ = true;
  return D3D_OK;
}
HRESULT ID3DXMesh::UnlockVertexBuffer() { return D3D_OK; }

HRESULT ID3DXMesh::LockIndexBuffer(DWORD flags, void** data) {
  if (!data) return D3DERR_INVALIDCALL;
  *data = index_bytes_.empty() ? nullptr : index_bytes_.data();
  if (!(flags & D3DLOCK_READONLY)) indices_stale_ = true;
  return D3D_OK;
}
HRESULT ID3DXMesh::UnlockIndexBuffer() { return D3D_OK; }

// Attributes have no device copy, so there is no stale mark to set, and the flags are ignored.
HRESULT ID3DXMesh::LockAttributeBuffer(DWORD, DWORD** data) {
  if (!data) return D3DERR_INVALIDCALL;
  *data = attributes_.empty() ? nullptr : attributes_.data();
  return D3D_OK;
}

// Clears the table after a read-only lock as well, because the flags were not kept. A caller that
// wants a table must set it after this call, and until then DrawSubset scans the attributes.
HRESULT ID3DXMesh::UnlockAttributeBuffer() {
  // A table that no longer matches the attributes would draw the wrong faces.
  table_.clear();
  return D3D_OK;
}

// Meant to be called for the size first and then with an array of that length. The incoming value
// of size is not read as a capacity.
HRESULT ID3DXMesh::GetAttributeTable(D3DXATTRIBUTERANGE* table, DWORD* size) const {
  if (!table && !size) return D3DERR_INVALIDCALL;
  if (size) *size = static_cast<DWORD>(table_.size());
  if (table) std::copy(table_.begin(), table_.end(), table);
  return D3D_OK;
}

HRESULT ID3DXMesh::SetAttributeTable(const D3DXATTRIBUTERANGE* table, DWORD size) {
  if (size && !table) return D3DERR_INVALIDCALL;
  // The counts are compared with what remains after the start, since adding start and count could
  // wrap. With 10 faces, a start of 8 and a count of 0xFFFFFFFF would add up to 7, but here the
  // count is compared with 2 and refused. The start is tested first so the subtraction cannot go
  // below zero.
  for (DWORD i = 0; i < size; ++i)
    if (table[i].FaceStart > faces_ || table[i].FaceCount > faces_ - table[i].FaceStart ||
        table[i].VertexStart > vertices_ || table[i].VertexCount > vertices_ - table[i].VertexStart)
      return D3DERR_INVALIDCALL;
  table_.assign(table, table + size);
  return D3D_OK;
}

// Creates the device objects on first use and refreshes a buffer only when its array was locked
// for writing. It uses the device without a test, so the caller must have checked it.
HRESULT ID3DXMesh::upload() {
  const bool wide = options_ & D3DXMESH_32BIT;
  if (!vb_ && !vertex_bytes_.empty()) {
    // Direct3D 9 does not allow dynamic usage in the managed pool, so the pool chosen below
    // depends on this value.
    const DWORD usage = (options_ & D3DXMESH_VB_DYNAMIC) ? D3DUSAGE_DYNAMIC : 0;
    HRESULT hr = device_->CreateVertexBuffer(static_cast<UINT>(vertex_bytes_.size()), usage, fvf_,
                                             usage ? D3DPOOL_DEFAULT : D3DPOOL_MANAGED, &vb_, nullptr);
    if (FAILED(hr)) return hr;
    // A new buffer has no contents yet, so it must be filled even if the array was not locked
    // since the last upload.
    vertices_stale_ = true;
  }
  if (!ib_ && !index_bytes_.empty()) {
    HRESULT hr = device_->CreateIndexBuffer(static_cast<UINT>(index_bytes_.size()), 0,
                                            wide ? D3DFMT_INDEX32 : D3DFMT_INDEX16, D3DPOOL_MANAGED, &ib_, nullptr);
    if (FAILED(hr)) return hr;
    indices_stale_ = true;
  }
  // A vertex declaration object is needed only when the layout has no FVF equivalent. DrawSubset
  // makes the same choice on fvf_.
  if (!fvf_ && !vdecl_) {
    HRESULT hr = device_->CreateVertexDeclaration(declaration_.data(), &vdecl_);
    if (FAILED(hr)) return hr;
  }
  void* p = nullptr;
  if (vb_ && vertices_stale_.exchange(false)) {
    if (FAILED(vb_->Lock(0, 0, &p, 0))) return E_FAIL;
    std::memcpy(p, vertex_bytes_.data(), vertex_bytes_.size());
    vb_->Unlock();
  }
  if (ib_ && indices_stale_.exchange(false)) {
    if (FAILED(ib_->Lock(0, 0, &p, 0))) return E_FAIL;
    std::memcpy(p, index_bytes_.data(), index_bytes_.size());
    ib_->Unlock();
  }
  return D3D_OK;
}

// Binds the buffers and the vertex format, then draws the faces of one attribute. Textures,
// materials and other state are left to the caller. A mesh without faces succeeds without touching
// the device.
HRESULT ID3DXMesh::DrawSubset(DWORD attribute) {
  if (!device_) return D3DERR_INVALIDCALL;
  if (faces_ == 0) return D3D_OK;
  HRESULT hr = upload();
  if (FAILED(hr)) return hr;
  device_->SetStreamSource(0, vb_, 0, stride_);
  device_->SetIndices(ib_);
  hr = fvf_ ? device_->SetFVF(fvf_) : device_->SetVertexDeclaration(vdecl_);
  if (FAILED(hr)) return hr;
  // A table, when present, replaces the per-face attributes completely, so it must describe the
  // same grouping. An attribute with no range in it draws nothing and still succeeds.
  if (!table_.empty()) {
    for (const auto& r : table_) {
      if (r.AttribId != attribute || r.FaceCount == 0) continue;
      hr = device_->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 0, vertices_, r.FaceStart * 3, r.FaceCount);
      if (FAILED(hr)) return hr;
    }
    return D3D_OK;
  }
  // Without a table: every run of faces with the attribute.
  for (DWORD f = 0; f < faces_;) {
    if (attributes_[f] != attribute) {
      ++f;
      continue;
    }
    // Joins neighbouring faces into one draw call. With attributes 0, 0, 1, 0 and attribute 0
    // asked for, the calls are start index 0 with two faces and start index 9 with one. Faces
    // sorted by attribute need just one call.
    DWORD end = f;
    while (end < faces_ && attributes_[end] == attribute) ++end;
    hr = device_->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 0, vertices_, f * 3, end - f);
    if (FAILED(hr)) return hr;
    f = end;
  }
  return D3D_OK;
}

// Builds a separate mesh with the same faces in a new layout, index width and device. The options
// given replace those of this mesh and are not merged with them. The output pointer is written
// only on success, and failures release the half-built clone.
HRESULT ID3DXMesh::CloneMesh(DWORD options, const D3DVERTEXELEMENT9* declaration, IDirect3DDevice9* device,
                             ID3DXMesh** clone) {
  if (!declaration || !clone) return D3DERR_INVALIDCALL;
  DWORD fvf = 0;
  // A layout without an FVF equivalent is no error. Zero makes the clone draw through a vertex
  // declaration instead.
  if (FAILED(D3DXFVFFromDeclarator(declaration, &fvf))) fvf = 0;
  auto* out = new ID3DXMesh(faces_, vertices_, options, declaration, fvf, device);
  // A stride of 0 means the declaration has nothing in stream 0, so there would be no place for
  // the vertices.
  if (out->stride_ == 0 && vertices_ > 0) {
    out->Release();
    return D3DERR_INVALIDCALL;
  }
  // Elements both declarations have are copied; new ones start as zeros.
  for (const auto& e : out->declaration_) {
    if (is_end(e)) break;
    const D3DVERTEXELEMENT9* from = find_element(declaration_, e.Usage, e.UsageIndex);
    // Types must match exactly because the bytes are copied without conversion. A FLOAT4 position
    // cloned to FLOAT3 stays zero rather than losing its last component.
    if (!from || from->Type != e.Type) continue;
    const UINT size = host::gpu::decl_type_size(static_cast<D3DDECLTYPE>(e.Type));
    for (DWORD v = 0; v < vertices_; ++v)
      std::memcpy(&out->vertex_bytes_[v * out->stride_ + e.Offset], &vertex_bytes_[v * stride_ + from->Offset],
                  size);
  }
  // Indices convert between 16 and 32 bits.
  const bool wide_in = options_ & D3DXMESH_32BIT, wide_out = options & D3DXMESH_32BIT;
  for (std::size_t i = 0; i < static_cast<std::size_t>(faces_) * 3; ++i) {
    DWORD index = 0;
    if (wide_in)
      std::memcpy(&index, &index_bytes_[i * 4], 4);
    else {
      WORD w;
      std::memcpy(&w, &index_bytes_[i * 2], 2);
      index = w;
    }
    if (wide_out)
      std::memcpy(&out->index_bytes_[i * 4], &index, 4);
    else {
      // An index that does not fit in 16 bits fails the whole clone, since cutting 65536 down to 0
      // would silently join the wrong vertex.
      if (index > 0xFFFF) {
        out->Release();
        return D3DERR_INVALIDCALL;
      }
      const WORD w = static_cast<WORD>(index);
      std::memcpy(&out->index_bytes_[i * 2], &w, 2);
    }
  }
  // Faces and vertices keep their order in the clone, so the attributes and the table's ranges
  // remain valid as they are.
  out->attributes_ = attributes_;
  out->table_ = table_;
  *clone = out;
  return D3D_OK;
}

HRESULT ID3DXMesh::CloneMeshFVF(DWORD options, DWORD fvf, IDirect3DDevice9* device, ID3DXMesh** clone) {
  D3DVERTEXELEMENT9 decl[MAX_FVF_DECL_SIZE];
  HRESULT hr = D3DXDeclaratorFromFVF(fvf, decl);
  if (FAILED(hr)) return hr;
  return CloneMesh(options, decl, device, clone);
}

HRESULT D3DXCreateMesh(DWORD faces, DWORD vertices, DWORD options, const D3DVERTEXELEMENT9* declaration,
                       IDirect3DDevice9* device, ID3DXMesh** mesh) {
  if (!declaration || !mesh || faces == 0 || vertices == 0) return D3DERR_INVALIDCALL;
  // Vertex numbers start at 0, so 65536 vertices still have 65535 as their highest index, which
  // just fits in 16 bits.
  if (!(options & D3DXMESH_32BIT) && vertices > 0x10000) return D3DERR_INVALIDCALL;
  // At the limit, 0x10000000 faces with 32-bit indices take 0xC0000000 bytes, which still fits the
  // 32-bit size used when the index buffer is created.
  if (faces > 0x10000000 || vertices > 0x10000000) return E_OUTOFMEMORY;
  DWORD fvf = 0;
  if (FAILED(D3DXFVFFromDeclarator(declaration, &fvf))) fvf = 0;
  if (D3DXGetDeclVertexSize(declaration, 0) == 0) return D3DERR_INVALIDCALL;
  *mesh = new ID3DXMesh(faces, vertices, options, declaration, fvf, device);
  return D3D_OK;
}

HRESULT D3DXCreateMeshFVF(DWORD faces, DWORD vertices, DWORD options, DWORD fvf, IDirect3DDevice9* device,
                          ID3DXMesh** mesh) {
  D3DVERTEXELEMENT9 decl[MAX_FVF_DECL_SIZE];
  HRESULT hr = D3DXDeclaratorFromFVF(fvf, decl);
  if (FAILED(hr)) return hr;
  return D3DXCreateMesh(faces, vertices, options, decl, device, mesh);
}

// ---------------------------------------------------------------------------
// Skin information.

ID3DXSkinInfo::ID3DXSkinInfo(DWORD vertices, const D3DVERTEXELEMENT9* declaration, DWORD bones)
    : vertices_(vertices), declaration_(copy_declaration(declaration)), bones_(bones) {
  // Bones start with an identity offset, so one whose offset was never set has no effect when a
  // caller multiplies it in.
  for (auto& b : bones_) D3DXMatrixIdentity(&b.offset);
}

const char* ID3DXSkinInfo::GetBoneName(DWORD bone) const {
  return bone < bones_.size() ? bones_[bone].name.c_str() : nullptr;
}

HRESULT ID3DXSkinInfo::SetBoneName(DWORD bone, const char* name) {
  if (bone >= bones_.size() || !name) return D3DERR_INVALIDCALL;
  bones_[bone].name = name;
  return D3D_OK;
}

// The pointer leads into the bone itself, so writing through it changes the offset directly.
// Offsets are only stored here: UpdateSkinnedMesh does not apply them, and the caller must combine
// them into the matrices it passes.
D3DXMATRIX* ID3DXSkinInfo::GetBoneOffsetMatrix(DWORD bone) {
  return bone < bones_.size() ? &bones_[bone].offset : nullptr;
}

HRESULT ID3DXSkinInfo::SetBoneOffsetMatrix(DWORD bone, const D3DXMATRIX* matrix) {
  if (bone >= bones_.size() || !matrix) return D3DERR_INVALIDCALL;
  bones_[bone].offset = *matrix;
  return D3D_OK;
}

DWORD ID3DXSkinInfo::GetNumBoneInfluences(DWORD bone) const {
  return bone < bones_.size() ? static_cast<DWORD>(bones_[bone].vertices.size()) : 0;
}

// Both arrays need room for the number that GetNumBoneInfluences returns for this bone.
HRESULT ID3DXSkinInfo::GetBoneInfluence(DWORD bone, DWORD* vertices, float* weights) const {
  if (bone >= bones_.size() || !vertices || !weights) return D3DERR_INVALIDCALL;
  std::copy(bones_[bone].vertices.begin(), bones_[bone].vertices.end(), vertices);
  std::copy(bones_[bone].weights.begin(), bones_[bone].weights.end(), weights);
  return D3D_OK;
}

// Replaces the bone's whole influence list, and a count of 0 empties it. Clearing built_ makes the
// next UpdateSkinnedMesh regroup the influences.
HRESULT ID3DXSkinInfo::SetBoneInfluence(DWORD bone, DWORD count, const DWORD* vertices, const float* weights) {
  if (bone >= bones_.size() || (count && (!vertices || !weights))) return D3DERR_INVALIDCALL;
  // Everything is checked before anything is stored, so a refused call leaves the old list intact.
  // The vertex test is what lets build_influences and GetMaxVertexInfluences index by vertex
  // without checks. NaN needs the explicit finite test because it passes both range comparisons,
  // and the upper limit leaves a little slack above 1.
  for (DWORD i = 0; i < count; ++i)
    if (vertices[i] >= vertices_ || !std::isfinite(weights[i]) || weights[i] < 0.0f || weights[i] > 1.0001f)
      return D3DERR_INVALIDCALL;
  std::lock_guard<std::mutex> lock(build_lock_);
  bones_[bone].vertices.assign(vertices, vertices + count);
  bones_[bone].weights.assign(weights, weights + count);
  built_ = false;
  return D3D_OK;
}

// Counts list entries per vertex, so a vertex named twice by the same bone counts twice.
HRESULT ID3DXSkinInfo::GetMaxVertexInfluences(DWORD* count) const {
  if (!count) return D3DERR_INVALIDCALL;
  std::vector<DWORD> per(vertices_, 0);
  for (const auto& b : bones_)
    for (DWORD v : b.vertices) ++per[v];
  *count = per.empty() ? 0 : *std::max_element(per.begin(), per.end());
  return D3D_OK;
}

HRESULT ID3DXSkinInfo::SetDeclaration(const D3DVERTEXELEMENT9* declaration) {
  if (!declaration || !D3DXGetDeclLength(declaration)) return D3DERR_INVALIDCALL;
  declaration_ = copy_declaration(declaration);
  return D3D_OK;
}

HRESULT ID3DXSkinInfo::SetFVF(DWORD fvf) {
  D3DVERTEXELEMENT9 decl[MAX_FVF_DECL_SIZE];
  HRESULT hr = D3DXDeclaratorFromFVF(fvf, decl);
  return FAILED(hr) ? hr : SetDeclaration(decl);
}

HRESULT ID3DXSkinInfo::GetDeclaration(D3DVERTEXELEMENT9 declaration[MAX_FVF_DECL_SIZE]) const {
  if (!declaration) return D3DERR_INVALIDCALL;
  std::copy(declaration_.begin(), declaration_.end(), declaration);
  return D3D_OK;
}

HRESULT ID3DXSkinInfo::Clone(ID3DXSkinInfo** clone) const {
  if (!clone) return D3DERR_INVALIDCALL;
  // Made with no bones because the next line copies the full bone list over it. The per-vertex
  // arrays are not copied, as they can be derived from the bones.
  auto* out = new ID3DXSkinInfo(vertices_, declaration_.data(), 0);
  out->bones_ = bones_;
  *clone = out;
  return D3D_OK;
}

// Turns the per-bone lists into per-vertex ones with a counting sort. Afterwards the influences of
// vertex v lie in bone_of_ and weight_of_ from first_[v] up to, but not including, first_[v + 1].
// For three vertices, with bone 0 on vertices 0 and 2 and bone 1 on vertex 2, first_ becomes 0, 1,
// 1, 3 and bone_of_ becomes 0, 0, 1.
void ID3DXSkinInfo::build_influences() {
  std::lock_guard<std::mutex> lock(build_lock_);
  // Tested again under the lock, so a thread that waited while another one built the arrays does
  // not build them a second time.
  if (built_) return;
  first_.assign(vertices_ + 1, 0);
  for (const auto& b : bones_)
    for (DWORD v : b.vertices) ++first_[v + 1];
  // Counts were stored one place to the right, so this running sum turns them into start
  // positions, with the total in the last entry. In the example above, 0, 1, 0, 2 becomes 0, 1, 1,
  // 3.
  for (DWORD v = 0; v < vertices_; ++v) first_[v + 1] += first_[v];
  bone_of_.assign(first_[vertices_], 0);
  weight_of_.assign(first_[vertices_], 0.0f);
  // A separate write position per vertex, because first_ must keep the start positions.
  std::vector<DWORD> fill(first_.begin(), first_.end() - 1);
  for (DWORD b = 0; b < bones_.size(); ++b)
    for (std::size_t i = 0; i < bones_[b].vertices.size(); ++i) {
      const DWORD at = fill[bones_[b].vertices[i]]++;
      bone_of_[at] = b;
      weight_of_[at] = bones_[b].weights[i];
    }
  built_ = true;
}

// Each position becomes the weighted sum of its transforms by the influencing bones, with vectors
// as rows and the translation in the fourth matrix row. A vertex at x = 2, half on an identity
// bone and half on one that moves x by 4, ends at 0.5 * 2 + 0.5 * 6 = 4. The matrix arrays need an
// entry for every bone that has influences, and both buffers must use the stride of the stored
// declaration.
HRESULT ID3DXSkinInfo::UpdateSkinnedMesh(const D3DXMATRIX* bones, const D3DXMATRIX* inverse_transposes,
                                         const void* source, void* destination) {
  if (!bones || !source || !destination) return D3DERR_INVALIDCALL;
  const D3DVERTEXELEMENT9* pos = find_element(declaration_, D3DDECLUSAGE_POSITION, 0);
  if (!pos || pos->Type != D3DDECLTYPE_FLOAT3) return D3DERR_INVALIDCALL;
  const D3DVERTEXELEMENT9* nrm = find_element(declaration_, D3DDECLUSAGE_NORMAL, 0);
  // A normal in another format is not skinned. It keeps the bytes copied from the source.
  if (nrm && nrm->Type != D3DDECLTYPE_FLOAT3) nrm = nullptr;
  if (!built_) build_influences();
  const UINT stride = D3DXGetDeclVertexSize(declaration_.data(), 0);
  const auto* src = static_cast<const BYTE*>(source);
  auto* dst = static_cast<BYTE*>(destination);
  // Copying whole vertices first carries over texture coordinates, colours and whatever else the
  // blend does not write. Source and destination may be the same buffer, but must not partly
  // overlap.
  if (src != dst) std::memcpy(dst, src, static_cast<std::size_t>(vertices_) * stride);
  // The bone matrices themselves serve for normals when no inverse transposes are given, which
  // keeps directions right for rotation and uniform scale but not for uneven scale.
  const D3DXMATRIX* normal_matrices = inverse_transposes ? inverse_transposes : bones;
  for (DWORD v = 0; v < vertices_; ++v) {
    const DWORD begin = first_[v], end = first_[v + 1];
    // A vertex without influences keeps its source position. Blending over nothing would put it at
    // the origin.
    if (begin == end) continue;
    const BYTE* in = src + static_cast<std::size_t>(v) * stride;
    BYTE* out = dst + static_cast<std::size_t>(v) * stride;
    float p[3], n[3] = {0, 0, 0};
    // The inputs are copied out before anything is written, which is what makes skinning in place
    // work.
    std::memcpy(p, in + pos->Offset, 12);
    if (nrm) std::memcpy(n, in + nrm->Offset, 12);
    float rp[3] = {0, 0, 0}, rn[3] = {0, 0, 0};
    for (DWORD i = begin; i < end; ++i) {
      const float w = weight_of_[i];
      const D3DXMATRIX& m = bones[bone_of_[i]];
      // Weights are used as given and not scaled to a sum of 1, so a vertex whose weights add up
      // to 0.5 is drawn halfway towards the origin.
      rp[0] += w * (p[0] * m._11 + p[1] * m._21 + p[2] * m._31 + m._41);
      rp[1] += w * (p[0] * m._12 + p[1] * m._22 + p[2] * m._32 + m._42);
      rp[2] += w * (p[0] * m._13 + p[1] * m._23 + p[2] * m._33 + m._43);
      if (nrm) {
        const D3DXMATRIX& k = normal_matrices[bone_of_[i]];
        // Directions take no translation, so the fourth row is left out. The blended normal is not
        // brought back to unit length.
        rn[0] += w * (n[0] * k._11 + n[1] * k._21 + n[2] * k._31);
        rn[1] += w * (n[0] * k._12 + n[1] * k._22 + n[2] * k._32);
        rn[2] += w * (n[0] * k._13 + n[1] * k._23 + n[2] * k._33);
      }
    }
    std::memcpy(out + pos->Offset, rp, 12);
    if (nrm) std::memcpy(out + nrm->Offset, rn, 12);
  }
  return D3D_OK;
}

HRESULT D3DXCreateSkinInfo(DWORD vertices, const D3DVERTEXELEMENT9* declaration, DWORD bones,
                           ID3DXSkinInfo** skin) {
  if (!declaration || !skin || bones > 0x10000) return D3DERR_INVALIDCALL;
  *skin = new ID3DXSkinInfo(vertices, declaration, bones);
  return D3D_OK;
}

HRESULT D3DXCreateSkinInfoFVF(DWORD vertices, DWORD fvf, DWORD bones, ID3DXSkinInfo** skin) {
  D3DVERTEXELEMENT9 decl[MAX_FVF_DECL_SIZE];
  HRESULT hr = D3DXDeclaratorFromFVF(fvf, decl);
  return FAILED(hr) ? hr : D3DXCreateSkinInfo(vertices, decl, bones, skin);
}

// ---------------------------------------------------------------------------
// Geometry helpers.

namespace {

// Raw pointers into a mesh's own arrays plus the figures needed to walk them. It owns only the
// declaration copy, so it must not outlive the mesh. Elements found in decl are pointers into that
// vector and stay valid only while it is unchanged.
struct mesh_view_t {
  std::vector<D3DVERTEXELEMENT9> decl;
  BYTE* vertices = nullptr;
  const BYTE* indices = nullptr;
  DWORD* attributes = nullptr;
  bool wide = false;
  UINT stride = 0;
  DWORD faces = 0, count = 0;
  DWORD index(DWORD face, int corner) const {
    const std::size_t i = static_cast<std::size_t>(face) * 3 + static_cast<std::size_t>(corner);
    if (wide) {
      DWORD v;
      std::memcpy(&v, indices + i * 4, 4);
      return v;
    }
    WORD v;
    std::memcpy(&v, indices + i * 2, 2);
    return v;
  }
  // Reads 12 bytes whatever the element's type, so callers must first check that it is FLOAT3.
  D3DXVECTOR3 position(DWORD v, const D3DVERTEXELEMENT9& e) const {
    D3DXVECTOR3 p;
    std::memcpy(&p, vertices + static_cast<std::size_t>(v) * stride + e.Offset, 12);
    return p;
  }
};

// Locks the mesh, fills the view and checks all indices once, so that later loops can use them
// without tests. It returns false for an index beyond the vertex count, but the locks have been
// taken by then, and the caller unlocks in both cases.
bool view_of(ID3DXMesh* mesh, mesh_view_t& view) {
  D3DVERTEXELEMENT9 decl[MAX_FVF_DECL_SIZE];
  mesh->GetDeclaration(decl);
  view.decl = copy_declaration(decl);
  void* v = nullptr;
  void* i = nullptr;
  // Locked for writing because the normal and tangent code stores through this pointer. The next
  // draw then uploads the vertices again, even after a call that only read them.
  mesh->LockVertexBuffer(0, &v);
  mesh->LockIndexBuffer(D3DLOCK_READONLY, &i);
  mesh->LockAttributeBuffer(D3DLOCK_READONLY, &view.attributes);
  view.vertices = static_cast<BYTE*>(v);
  view.indices = static_cast<const BYTE*>(i);
  view.wide = mesh->GetOptions() & D3DXMESH_32BIT;
  view.stride = mesh->GetNumBytesPerVertex();
  view.faces = mesh->GetNumFaces();
  view.count = mesh->GetNumVertices();
  for (DWORD f = 0; f < view.faces; ++f)
    for (int c = 0; c < 3; ++c)
      if (view.index(f, c) >= view.count) return false;
  return true;
}

// The attribute buffer is left out on purpose: unlocking it would clear the mesh's attribute
// table, though the helpers do not change attributes.
void unlock_view(ID3DXMesh* mesh) {
  mesh->UnlockVertexBuffer();
  mesh->UnlockIndexBuffer();
}

}  // namespace

// Adds each face's normal to its three corners and then normalizes the sums. The adjacency
// argument is unused, so vertices at the same place with different indices are not smoothed
// together.
HRESULT D3DXComputeNormals(ID3DXMesh* mesh, const DWORD*) {
  if (!mesh) return D3DERR_INVALIDCALL;
  mesh_view_t m;
  const bool ok = view_of(mesh, m);
  const D3DVERTEXELEMENT9* pos = find_element(m.decl, D3DDECLUSAGE_POSITION, 0);
  const D3DVERTEXELEMENT9* nrm = find_element(m.decl, D3DDECLUSAGE_NORMAL, 0);
  if (!ok || !pos || !nrm || pos->Type != D3DDECLTYPE_FLOAT3 || nrm->Type != D3DDECLTYPE_FLOAT3) {
    unlock_view(mesh);
    return D3DERR_INVALIDCALL;
  }
  std::vector<D3DXVECTOR3> sum(m.count, D3DXVECTOR3(0, 0, 0));
  for (DWORD f = 0; f < m.faces; ++f) {
    const DWORD a = m.index(f, 0), b = m.index(f, 1), c = m.index(f, 2);
    const D3DXVECTOR3 pa = m.position(a, *pos), e1 = m.position(b, *pos) - pa, e2 = m.position(c, *pos) - pa;
    D3DXVECTOR3 n;
    // The product is left unnormalized, so its length is twice the face's area and large faces
    // weigh more. Edges of 2 and 3 at a right angle give a length of 6. The corner order decides
    // which side the normal points to.
    D3DXVec3Cross(&n, &e1, &e2);
    // One NaN or infinite face normal would otherwise spoil the sums of all three vertices,
    // including what their other faces add.
    if (!finite3(n)) continue;
    sum[a] += n;
    sum[b] += n;
    sum[c] += n;
  }
  for (DWORD v = 0; v < m.count; ++v) {
    D3DXVECTOR3 n(0, 0, 0);
    // A vertex with no usable faces, or whose face normals cancel out, gets a zero normal instead
    // of a division by zero.
    if (D3DXVec3LengthSq(&sum[v]) > 0) D3DXVec3Normalize(&n, &sum[v]);
    std::memcpy(m.vertices + static_cast<std::size_t>(v) * m.stride + nrm->Offset, &n, 12);
  }
  unlock_view(mesh);
  return D3D_OK;
}

// Finds for each face the directions in which the texture coordinates grow, sums them per vertex
// and normalizes. The tangent element is required and the binormal optional. Results are not made
// perpendicular to the normal or to each other.
HRESULT D3DXComputeTangent(ID3DXMesh* mesh, DWORD texStage, DWORD tangentIndex, DWORD binormIndex, DWORD,
                           const DWORD*) {
  if (!mesh) return D3DERR_INVALIDCALL;
  mesh_view_t m;
  const bool ok = view_of(mesh, m);
  const D3DVERTEXELEMENT9* pos = find_element(m.decl, D3DDECLUSAGE_POSITION, 0);
  const D3DVERTEXELEMENT9* uv = find_element(m.decl, D3DDECLUSAGE_TEXCOORD, static_cast<BYTE>(texStage));
  const D3DVERTEXELEMENT9* tan = find_element(m.decl, D3DDECLUSAGE_TANGENT, static_cast<BYTE>(tangentIndex));
  // The index is cut to a byte, so D3DX_DEFAULT becomes 255 and normally matches no element, which
  // leaves the binormal unwritten. A binormal that is found must be FLOAT3 or the call fails.
  const D3DVERTEXELEMENT9* bin = find_element(m.decl, D3DDECLUSAGE_BINORMAL, static_cast<BYTE>(binormIndex));
  if (!ok || !pos || !uv || !tan || pos->Type != D3DDECLTYPE_FLOAT3 || uv->Type != D3DDECLTYPE_FLOAT2 ||
      (tan->Type != D3DDECLTYPE_FLOAT3 && tan->Type != D3DDECLTYPE_FLOAT4) ||
      (bin && bin->Type != D3DDECLTYPE_FLOAT3)) {
    unlock_view(mesh);
    return D3DERR_INVALIDCALL;
  }
  auto coords = [&](DWORD v) {
    float t[2];
    std::memcpy(t, m.vertices + static_cast<std::size_t>(v) * m.stride + uv->Offset, 8);
    return D3DXVECTOR2(t[0], t[1]);
  };
  std::vector<D3DXVECTOR3> tangents(m.count, D3DXVECTOR3(0, 0, 0)), binormals(m.count, D3DXVECTOR3(0, 0, 0));
  for (DWORD f = 0; f < m.faces; ++f) {
    const DWORD i[3] = {m.index(f, 0), m.index(f, 1), m.index(f, 2)};
    const D3DXVECTOR3 e1 = m.position(i[1], *pos) - m.position(i[0], *pos);
    const D3DXVECTOR3 e2 = m.position(i[2], *pos) - m.position(i[0], *pos);
    const D3DXVECTOR2 d1 = coords(i[1]) - coords(i[0]), d2 = coords(i[2]) - coords(i[0]);
    // Each edge equals its u change times the tangent plus its v change times the binormal, and
    // this is the determinant of that 2x2 system. For changes of (2, 0) and (0, 1) it is 2, the
    // tangent is e1 / 2 and the binormal is e2. Zero means the face covers no texture area and has
    // no solution.
    const float det = d1.x * d2.y - d2.x * d1.y;
    if (det == 0.0f || !std::isfinite(det)) continue;
    const float r = 1.0f / det;
    const D3DXVECTOR3 t = (e1 * d2.y - e2 * d1.y) * r, b = (e2 * d1.x - e1 * d2.x) * r;
    if (!finite3(t) || !finite3(b)) continue;
    for (DWORD v : i) {
      tangents[v] += t;
      binormals[v] += b;
    }
  }
  for (DWORD v = 0; v < m.count; ++v) {
    BYTE* out = m.vertices + static_cast<std::size_t>(v) * m.stride;
    D3DXVECTOR3 t(0, 0, 0), b(0, 0, 0);
    if (D3DXVec3LengthSq(&tangents[v]) > 0) D3DXVec3Normalize(&t, &tangents[v]);
    if (D3DXVec3LengthSq(&binormals[v]) > 0) D3DXVec3Normalize(&b, &binormals[v]);
    std::memcpy(out + tan->Offset, &t, 12);
    if (tan->Type == D3DDECLTYPE_FLOAT4) {
      // The fourth component is a constant 1, not a sign worked out from the binormal.
      const float w = 1.0f;
      std::memcpy(out + tan->Offset + 12, &w, 4);
    }
    if (bin) std::memcpy(out + bin->Offset, &b, 12);
  }
  unlock_view(mesh);
  return D3D_OK;
}

// Tests the ray against each face of the attribute with the Möller-Trumbore method and collects
// all hits. On a miss, hit is FALSE and the face, u, v and distance outputs are left unwritten, so
// check hit first. The optional hits buffer belongs to the caller.
HRESULT D3DXIntersectSubset(ID3DXMesh* mesh, DWORD attribute, const D3DXVECTOR3* ray_pos,
                            const D3DXVECTOR3* ray_dir, BOOL* hit, DWORD* face_index, float* u, float* v,
                            float* dist, ID3DXBuffer** hits, DWORD* hit_count) {
  if (!mesh || !ray_pos || !ray_dir || !hit) return D3DERR_INVALIDCALL;
  mesh_view_t m;
  const bool ok = view_of(mesh, m);
  // The view stays usable after this, since the mesh's unlock calls neither move nor free its
  // arrays.
  unlock_view(mesh);
  const D3DVERTEXELEMENT9* pos = find_element(m.decl, D3DDECLUSAGE_POSITION, 0);
  if (!ok || !pos || pos->Type != D3DDECLTYPE_FLOAT3) return D3DERR_INVALIDCALL;
  std::vector<D3DXINTERSECTINFO> all;
  for (DWORD f = 0; f < m.faces; ++f) {
    if (m.attributes[f] != attribute) continue;
    const D3DXVECTOR3 p0 = m.position(m.index(f, 0), *pos);
    const D3DXVECTOR3 e1 = m.position(m.index(f, 1), *pos) - p0, e2 = m.position(m.index(f, 2), *pos) - p0;
    D3DXVECTOR3 pv;
    D3DXVec3Cross(&pv, ray_dir, &e2);
    const float det = D3DXVec3Dot(&e1, &pv);
    // A determinant near zero means the ray runs along the face's plane or the face has no area.
    // Its sign is not tested, so faces are hit from both sides.
    if (std::fabs(det) < 1e-12f) continue;
    const float inv = 1.0f / det;
    const D3DXVECTOR3 tv = *ray_pos - p0;
    // bu and bv are the weights of the second and third corners, and the first has 1 - bu - bv.
    // The point lies inside when none of the three is negative.
    const float bu = D3DXVec3Dot(&tv, &pv) * inv;
    if (bu < 0.0f || bu > 1.0f) continue;
    D3DXVECTOR3 qv;
    D3DXVec3Cross(&qv, &tv, &e1);
    const float bv = D3DXVec3Dot(ray_dir, &qv) * inv;
    if (bv < 0.0f || bu + bv > 1.0f) continue;
    // The distance counts in lengths of ray_dir, which is not normalized here. A plane 6 units
    // ahead of a direction of length 2 gives 3. Negative values lie behind the start of the ray.
    const float t = D3DXVec3Dot(&e2, &qv) * inv;
    if (t < 0.0f) continue;
    all.push_back({f, bu, bv, t});
  }
  *hit = all.empty() ? FALSE : TRUE;
  if (!all.empty()) {
    // Equal distances, as on an edge shared by two faces, go to the lower face index so that the
    // result is stable.
    const auto nearest = std::min_element(all.begin(), all.end(), [](const auto& a, const auto& b) {
      return a.Dist < b.Dist || (a.Dist == b.Dist && a.FaceIndex < b.FaceIndex);
    });
    if (face_index) *face_index = nearest->FaceIndex;
    if (u) *u = nearest->U;
    if (v) *v = nearest->V;
    if (dist) *dist = nearest->Dist;
  }
  if (hit_count) *hit_count = static_cast<DWORD>(all.size());
  if (hits) {
    *hits = nullptr;
    // Without hits the buffer pointer stays null. Otherwise the entries are in face order, not
    // sorted by distance.
    if (!all.empty()) {
      D3DXCreateBuffer(static_cast<DWORD>(all.size() * sizeof(D3DXINTERSECTINFO)), hits);
      std::memcpy((*hits)->GetBufferPointer(), all.data(), all.size() * sizeof(D3DXINTERSECTINFO));
    }
  }
  return D3D_OK;
}
