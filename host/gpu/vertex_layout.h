// Vertex layouts from flexible vertex formats and from declarations, reduced
// to the attributes the fixed-function programs read.
#pragma once

#include "host/gpu/d3d9_types.h"

namespace host::gpu {

// Attribute slots of the generated programs.
enum attribute_slot_t : UINT {
  attr_position = 0,
  attr_normal = 1,
  attr_color0 = 2,
  attr_color1 = 3,
  attr_texcoord0 = 4,  // 4..11
  attr_tangent = 12,
  attr_binormal = 13,
  attr_blendweight = 14,
  attr_psize = 15,
  attr_count = 16,
};

struct vertex_attribute_t {
  UINT slot;
  UINT stream;
  UINT offset;
  D3DDECLTYPE type;
};

struct vertex_layout_t {
  vertex_attribute_t attributes[attr_count];
  UINT count = 0;
  UINT stride = 0;  // of stream 0 for an FVF; 0 for declarations
  bool pretransformed = false;
  bool has_normal = false;
  bool has_diffuse = false;
  bool has_specular = false;
  BYTE texcoord_size[8] = {};  // components of each texture coordinate set, 0 when absent
};

// False for formats the device cannot draw (blend weights, unknown bits).
bool layout_from_fvf(DWORD fvf, vertex_layout_t& layout);
bool layout_from_declaration(const D3DVERTEXELEMENT9* elements, UINT count, vertex_layout_t& layout);

// Bytes of one vertex of the format, 0 when invalid.
UINT fvf_stride(DWORD fvf);
// Components and bytes of a declaration type.
UINT decl_type_components(D3DDECLTYPE type);
UINT decl_type_size(D3DDECLTYPE type);

}  // namespace host::gpu
