// The device's plain copy of every state it was given. Setters write here and
// mark the state's dirty group; the back end applies dirty groups at draw.
#pragma once

#include <cstdint>

#include "host/gpu/d3d9.h"

namespace host::gpu {

struct texture_storage_t;
struct program_t;
class surface_t;
class vertex_buffer_t;
class index_buffer_t;
class vertex_declaration_t;

constexpr UINT max_render_state = 256;
constexpr UINT max_stages = 8;
constexpr UINT max_samplers = 8;
constexpr UINT max_stage_state = 33;
constexpr UINT max_sampler_state = 14;
constexpr UINT max_lights = 32;
constexpr UINT max_active_lights = 8;
constexpr UINT max_streams = 4;
constexpr UINT max_clip_planes = 6;

// Transform slots: world, view, projection, then one per texture stage.
enum transform_slot_t : UINT { ts_world = 0, ts_view = 1, ts_projection = 2, ts_texture0 = 3, ts_count = 3 + max_stages };

// Dirty groups. A state marks every group it affects.
enum dirty_t : std::uint32_t {
  dirty_blend = 1u << 0,
  dirty_depth_stencil = 1u << 1,
  dirty_raster = 1u << 2,            // cull, fill, depth bias, colour mask, clip enable
  dirty_viewport_scissor = 1u << 3,
  dirty_ff_vertex = 1u << 4,         // program key: vertex part
  dirty_ff_pixel = 1u << 5,          // program key: pixel part
  dirty_uniforms = 1u << 6,
  dirty_targets = 1u << 7,
  dirty_vertex_input = 1u << 8,
  dirty_textures = 1u << 9,          // see dirty_stages for which
  dirty_all = (1u << 10) - 1,
};

struct light_slot_t {
  D3DLIGHT9 light;
  bool set;
  bool enabled;
};

struct stream_t {
  vertex_buffer_t* buffer;
  UINT offset;
  UINT stride;
};

struct device_state_t {
  DWORD render[max_render_state];
  DWORD stage[max_stages][max_stage_state];
  DWORD sampler[max_samplers][max_sampler_state];
  D3DMATRIX transform[ts_count];
  light_slot_t lights[max_lights];
  D3DMATERIAL9 material;
  D3DVIEWPORT9 viewport;
  RECT scissor;
  float clip_plane[max_clip_planes][4];
  DWORD fvf;
  vertex_declaration_t* declaration;
  stream_t streams[max_streams];
  index_buffer_t* indices;
  IDirect3DBaseTexture9* textures[max_samplers];
  surface_t* render_target;
  surface_t* depth_stencil;
  program_t* program;  // an effect program in place of fixed function, or null

  std::uint32_t dirty;
  std::uint32_t dirty_stages;  // bit per sampler whose texture or sampler states changed

  // Direct3D 9's values at device creation and after Reset. Bindings are
  // cleared without releasing: the device drops its references first.
  // The viewport and scissor cover the given target size.
  void reset_to_defaults(UINT width, UINT height, bool auto_depth);
};

// Dirty groups of each render state, texture stage state and sampler state.
std::uint32_t render_state_groups(UINT state);
std::uint32_t stage_state_groups(UINT type);

// Slot of a Direct3D transform state, or ts_count when there is none.
UINT transform_slot(D3DTRANSFORMSTATETYPE state);

// Whether each state number names a real state (others are INVALIDCALL).
bool is_render_state(UINT state);
bool is_stage_state(UINT type);
bool is_sampler_state(UINT type);

}  // namespace host::gpu
