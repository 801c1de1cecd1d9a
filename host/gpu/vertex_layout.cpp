/*
 * Turns the two Direct3D 9 ways of describing a vertex, FVF codes and element declarations, into
 * one list of attributes with slot, stream, offset and type. Both translations reset the caller's
 * layout first and fill it as they go, so after a false return it may be partly filled and must
 * not be used. An FVF code implies its offsets, which are summed along the way, while a
 * declaration states them.
 */
#include "host/gpu/vertex_layout.h"

namespace host::gpu {
namespace {

D3DDECLTYPE float_type(UINT components) {
  switch (components) {
    case 1: return D3DDECLTYPE_FLOAT1;
    case 2: return D3DDECLTYPE_FLOAT2;
    case 3: return D3DDECLTYPE_FLOAT3;
    default: return D3DDECLTYPE_FLOAT4;
  }
}

// Each set has two bits, starting at bit 16, so set 1 is read from bits 18 and 19. The
// two-component format is coded as 0 and falls to the default.
UINT fvf_texcoord_size(DWORD fvf, UINT set) {
  switch ((fvf >> (set * 2 + 16)) & 3) {
    case D3DFVF_TEXTUREFORMAT1: return 1;
    case D3DFVF_TEXTUREFORMAT3: return 3;
    case D3DFVF_TEXTUREFORMAT4: return 4;
    default: return 2;
  }
}

void add(vertex_layout_t& l, UINT slot, UINT stream, UINT offset, D3DDECLTYPE type) {
  l.attributes[l.count++] = {slot, stream, offset, type};
}

}  // namespace

// Components are not bytes: SHORT2 has 2 in 4 bytes, and UDEC3 packs 3 into 4 bytes. The
// four-component types, D3DCOLOR among them, take the default.
UINT decl_type_components(D3DDECLTYPE type) {
  switch (type) {
    case D3DDECLTYPE_FLOAT1: return 1;
    case D3DDECLTYPE_FLOAT2: case D3DDECLTYPE_SHORT2: case D3DDECLTYPE_SHORT2N: case D3DDECLTYPE_USHORT2N:
    case D3DDECLTYPE_FLOAT16_2:
      return 2;
    case D3DDECLTYPE_FLOAT3: case D3DDECLTYPE_UDEC3: case D3DDECLTYPE_DEC3N: return 3;
    case D3DDECLTYPE_UNUSED: return 0;
    default: return 4;
  }
}

UINT decl_type_size(D3DDECLTYPE type) {
  switch (type) {
    case D3DDECLTYPE_FLOAT1: return 4;
    case D3DDECLTYPE_FLOAT2: return 8;
    case D3DDECLTYPE_FLOAT3: return 12;
    case D3DDECLTYPE_FLOAT4: return 16;
    case D3DDECLTYPE_D3DCOLOR: case D3DDECLTYPE_UBYTE4: case D3DDECLTYPE_UBYTE4N: case D3DDECLTYPE_SHORT2:
    case D3DDECLTYPE_SHORT2N: case D3DDECLTYPE_USHORT2N: case D3DDECLTYPE_UDEC3: case D3DDECLTYPE_DEC3N:
    case D3DDECLTYPE_FLOAT16_2:
      return 4;
    case D3DDECLTYPE_SHORT4: case D3DDECLTYPE_SHORT4N: case D3DDECLTYPE_USHORT4N: case D3DDECLTYPE_FLOAT16_4:
      return 8;
    default: return 0;
  }
}

// The order of the tests below is the order of the fields in memory, so moving one would shift the
// offsets of those after it.
bool layout_from_fvf(DWORD fvf, vertex_layout_t& l) {
  l = vertex_layout_t{};
  // The upper 16 bits are the texture coordinate formats; any other unlisted bit is refused, since
  // it could stand for data the offsets would miss.
  const DWORD known = D3DFVF_POSITION_MASK | D3DFVF_NORMAL | D3DFVF_PSIZE | D3DFVF_DIFFUSE | D3DFVF_SPECULAR |
                      D3DFVF_TEXCOUNT_MASK | 0xFFFF0000u;
  if (fvf & ~known) return false;
  UINT offset = 0;
  switch (fvf & D3DFVF_POSITION_MASK) {
    case D3DFVF_XYZ: add(l, attr_position, 0, 0, D3DDECLTYPE_FLOAT3); offset = 12; break;
    case D3DFVF_XYZRHW:
      add(l, attr_position, 0, 0, D3DDECLTYPE_FLOAT4);
      offset = 16;
      // XYZRHW and XYZW both take 16 bytes, so this flag is what tells them apart later.
      l.pretransformed = true;
      break;
    case D3DFVF_XYZW: add(l, attr_position, 0, 0, D3DDECLTYPE_FLOAT4); offset = 16; break;
    default: return false;  // no position, or blend weights
  }
  if (fvf & D3DFVF_NORMAL) {
    add(l, attr_normal, 0, offset, D3DDECLTYPE_FLOAT3);
    offset += 12;
    l.has_normal = true;
  }
  if (fvf & D3DFVF_PSIZE) {
    add(l, attr_psize, 0, offset, D3DDECLTYPE_FLOAT1);
    offset += 4;
  }
  if (fvf & D3DFVF_DIFFUSE) {
    add(l, attr_color0, 0, offset, D3DDECLTYPE_D3DCOLOR);
    offset += 4;
    l.has_diffuse = true;
  }
  if (fvf & D3DFVF_SPECULAR) {
    add(l, attr_color1, 0, offset, D3DDECLTYPE_D3DCOLOR);
    offset += 4;
    l.has_specular = true;
  }
  UINT sets = (fvf & D3DFVF_TEXCOUNT_MASK) >> D3DFVF_TEXCOUNT_SHIFT;
  // The count field can hold up to 15, but there are slots and sizes for 8 sets.
  if (sets > 8) return false;
  for (UINT i = 0; i < sets; ++i) {
    UINT n = fvf_texcoord_size(fvf, i);
    add(l, attr_texcoord0 + i, 0, offset, float_type(n));
    offset += 4 * n;
    l.texcoord_size[i] = static_cast<BYTE>(n);
  }
  // Position XYZ, normal, diffuse and one two-component set lie at 0, 12, 24 and 28, giving a
  // stride of 36.
  l.stride = offset;
  return true;
}

// A result of 0 means the code is not supported, as a valid one has at least a 12-byte position.
UINT fvf_stride(DWORD fvf) {
  vertex_layout_t l;
  return layout_from_fvf(fvf, l) ? l.stride : 0;
}

// `count` must leave out the end marker, whose type is D3DDECLTYPE_UNUSED and would fail the check
// below. The stride keeps its reset value here.
bool layout_from_declaration(const D3DVERTEXELEMENT9* e, UINT count, vertex_layout_t& l) {
  l = vertex_layout_t{};
  for (UINT i = 0; i < count; ++i) {
    const D3DVERTEXELEMENT9& el = e[i];
    if (el.Stream >= 4 || el.Type >= D3DDECLTYPE_UNUSED) return false;
    D3DDECLTYPE type = static_cast<D3DDECLTYPE>(el.Type);
    // attr_count serves as "no slot": a usage or index that matches no case keeps it and is
    // skipped, without failing the declaration.
    UINT slot = attr_count;
    switch (el.Usage) {
      case D3DDECLUSAGE_POSITION: if (el.UsageIndex == 0) slot = attr_position; break;
      // Transformed positions share the position slot and differ only by the flag.
      case D3DDECLUSAGE_POSITIONT:
        if (el.UsageIndex == 0) {
          slot = attr_position;
          l.pretransformed = true;
        }
        break;
      case D3DDECLUSAGE_NORMAL: if (el.UsageIndex == 0) { slot = attr_normal; l.has_normal = true; } break;
      case D3DDECLUSAGE_COLOR:
        if (el.UsageIndex == 0) { slot = attr_color0; l.has_diffuse = true; }
        if (el.UsageIndex == 1) { slot = attr_color1; l.has_specular = true; }
        break;
      case D3DDECLUSAGE_TEXCOORD:
        if (el.UsageIndex < 8) {
          slot = attr_texcoord0 + el.UsageIndex;
          // The size comes from the declared type, so a FLOAT16_2 set counts 2 components.
          l.texcoord_size[el.UsageIndex] = static_cast<BYTE>(decl_type_components(type));
        }
        break;
      case D3DDECLUSAGE_TANGENT: if (el.UsageIndex == 0) slot = attr_tangent; break;
      case D3DDECLUSAGE_BINORMAL: if (el.UsageIndex == 0) slot = attr_binormal; break;
      case D3DDECLUSAGE_BLENDWEIGHT: if (el.UsageIndex == 0) slot = attr_blendweight; break;
      case D3DDECLUSAGE_PSIZE: if (el.UsageIndex == 0) slot = attr_psize; break;
      default: break;
    }
    if (slot == attr_count) continue;  // not read by the fixed-function programs
    add(l, slot, el.Stream, el.Offset, type);
  }
  return true;
}

}  // namespace host::gpu
