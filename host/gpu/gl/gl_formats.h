// The GL form of each Direct3D surface format: how its texels are stored,
// uploaded and read back, and how their channels are sampled.
#pragma once

#include <epoxy/gl.h>

#include "host/gpu/d3d9_types.h"

namespace host::gpu::gl {

struct gl_format_t {
  GLenum internal = 0, format = 0, type = 0;
  GLint swizzle[4] = {GL_RED, GL_GREEN, GL_BLUE, GL_ALPHA};
  bool a4l4 = false;  // unpacked to two bytes per pixel on the way up
};

// The GL form of the format; internal 0 for formats GL does not hold.
gl_format_t gl_format(D3DFORMAT f);

}  // namespace host::gpu::gl
