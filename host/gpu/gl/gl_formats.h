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
// The GL form of a texture's format. A texture nothing draws into keeps its
// 32-bit texels in the byte order the device holds them (blue first): the
// unsized internal format lets the driver pick the store that matches the
// uploads, which then are plain copies; the sized one makes the software
// rasteriser swap red and blue of every texel of every upload. Render
// targets keep the sized format they are drawn into with.
gl_format_t gl_texture_format(D3DFORMAT f, bool render_target);

}  // namespace host::gpu::gl
