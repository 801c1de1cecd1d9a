// The key of a fixed-function program: only what changes the generated GLSL.
// Zeroed before filling and normalised, so states that cannot matter never
// make a second program; compared and hashed as bytes.
#pragma once

#include <cstddef>
#include <cstring>

#include "host/gpu/d3d9_types.h"
#include "host/gpu/device_state.h"

namespace host::gpu {

struct vertex_layout_t;

enum fog_source_t : BYTE { fog_none = 0, fog_vertex = 1, fog_table = 2, fog_specular_alpha = 3 };
enum texture_kind_t : BYTE { texture_none = 0, texture_2d = 1, texture_cube = 2 };

struct ff_stage_key_t {
  BYTE color_op;  // D3DTOP; DISABLE ends the stage list
  BYTE color_arg[3];  // arg0, arg1, arg2 with modifier bits; 0 where the op reads none
  BYTE alpha_op;
  BYTE alpha_arg[3];
  BYTE result_temp;
  BYTE texture;  // texture_kind_t of the bound texture, when the stage reads it
  BYTE texcoord_set;
  BYTE texgen;  // D3DTSS_TCI_* >> 16
  BYTE transform;  // 0, or the count of transformed coordinates (2..4)
  BYTE projected;
  BYTE texcoord_size;  // components of the source set in the vertex (0: absent)
  BYTE unused;
};

struct ff_key_t {
  BYTE pretransformed;
  BYTE has_normal;
  BYTE has_diffuse;
  BYTE has_specular;
  BYTE lighting;
  BYTE specular;
  BYTE local_viewer;
  BYTE normalize;
  BYTE diffuse_source;
  BYTE ambient_source;
  BYTE specular_source;
  BYTE emissive_source;
  BYTE light_type[max_active_lights];  // enabled lights in index order; 0 after the last
  BYTE fog_mode;  // D3DFOGMODE for vertex and table fog
  BYTE fog_source;  // fog_source_t
  BYTE fog_range;
  // The alpha test's comparison (D3DCMP_NEVER to D3DCMP_GREATEREQUAL) when it
  // can reject, else 0. Written into the program: the software rasteriser
  // works through a comparison chosen by a uniform at every pixel (a
  // fourteenth of a frame of menu text), and the game uses only a few.
  BYTE alpha_test;
  BYTE clip_planes;
  BYTE flat;
  BYTE stage_count;
  BYTE unused;
  ff_stage_key_t stages[max_stages];

  bool operator==(const ff_key_t& o) const { return std::memcmp(this, &o, sizeof *this) == 0; }
};

static_assert(sizeof(ff_key_t) == 28 + sizeof(ff_stage_key_t) * max_stages, "key must be packed");

struct ff_key_hash_t {
  std::size_t operator()(const ff_key_t& key) const;
};

// Builds the normalised key for a draw. `textures` gives the kind of texture
// bound at each sampler.
ff_key_t make_ff_key(const device_state_t& state, const vertex_layout_t& layout,
                     const BYTE (&textures)[max_samplers]);

// Indices of the enabled lights, in the order of key.light_type.
UINT enabled_lights(const device_state_t& state, UINT (&indices)[max_active_lights]);

}  // namespace host::gpu
