// GLSL 330 sources of the fixed-function programs, generated from a key.
// Continuous values (matrices, lights, fog range, texture factor, alpha
// reference) are uniforms named as listed in ff_uniform_names.
#pragma once

#include <string>

#include "host/gpu/ff_key.h"

namespace host::gpu {

std::string ff_vertex_source(const ff_key_t& key);
std::string ff_fragment_source(const ff_key_t& key);

}  // namespace host::gpu
