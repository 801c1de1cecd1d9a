// Applying the device's dirty state groups to GL: each call translates one
// group from the shadow state into GL calls. The back end decides which
// groups are dirty and clears their flags.
#pragma once

#include <epoxy/gl.h>

#include "host/base/win_types.h"
#include "host/gpu/d3d9_types.h"
#include "host/gpu/device_state.h"
#include "host/gpu/gl/gl_program_cache.h"

namespace host::gpu::gl {

// A D3DCOLOR as four floats, red first.
void color4(D3DCOLOR c, float* out);

void apply_viewport_scissor(const device_state_t& s);
// Blend factors read the target's format: one without alpha reads as opaque.
void apply_blend(const device_state_t& s);
void apply_depth_stencil(const device_state_t& s);
// Culling, fill mode, colour mask, depth bias and clip planes.
void apply_raster(const device_state_t& s);
// One stage's sampler state; `levels` is its texture's mip count.
void apply_sampler(GLuint sampler, const DWORD* sm, UINT levels, bool mirror_once, bool anisotropy);

// Works out the program's uniforms from the state and uploads only the
// groups that differ from what the program last received.
void upload_uniforms(const device_state_t& s, gl_program_t& p);

}  // namespace host::gpu::gl
