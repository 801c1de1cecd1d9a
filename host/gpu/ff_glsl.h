// GLSL 330 sources of the fixed-function programs, generated from a key.
// Continuous values (matrices, lights, fog range, texture factor, alpha
// reference) are uniforms named as listed in ff_uniform_names.
#pragma once

#include <string>

#include "host/gpu/ff_key.h"

namespace host::gpu {

std::string ff_vertex_source(const ff_key_t& key);

// GLSL of `vec4 d3d_position(vec4 clip)` and its uniform u_viewport (x, y,
// width, height in pixels): Direct3D clip space to GL's, with Direct3D's pixel
// centres, targets stored top row first and depth 0..1 made -1..1.
const char* d3d_position_glsl();
std::string ff_fragment_source(const ff_key_t& key);

}  // namespace host::gpu
