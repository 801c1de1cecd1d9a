/*
 * Maps Direct3D 9 pixel formats to the internal format, upload format, type and channel swizzle
 * that GL needs. One switch holds the mapping, and the texture variant calls it and then loosens
 * the internal format for some textures. Neither keeps state, so the result depends on the
 * arguments alone.
 */
#include "host/gpu/gl/gl_formats.h"

namespace host::gpu::gl {

gl_format_t gl_format(D3DFORMAT f) {
  gl_format_t g;
  auto sw = [&g](GLint r, GLint gr, GLint b, GLint a) {
    g.swizzle[0] = r;
    g.swizzle[1] = gr;
    g.swizzle[2] = b;
    g.swizzle[3] = a;
  };
  switch (f) {
    case D3DFMT_A8R8G8B8: g.internal = GL_RGBA8; g.format = GL_BGRA; g.type = GL_UNSIGNED_BYTE; break;
    // The top byte carries no alpha, so the swizzle makes it read as one whatever was stored.
    case D3DFMT_X8R8G8B8:
      g.internal = GL_RGBA8; g.format = GL_BGRA; g.type = GL_UNSIGNED_BYTE;
      sw(GL_RED, GL_GREEN, GL_BLUE, GL_ONE);
      break;
    // REV puts the first component, blue, in the low bits: 0x8F21 is alpha 8, red 15, green 2,
    // blue 1.
    case D3DFMT_A4R4G4B4: g.internal = GL_RGBA4; g.format = GL_BGRA; g.type = GL_UNSIGNED_SHORT_4_4_4_4_REV; break;
    case D3DFMT_R5G6B5: g.internal = GL_RGB565; g.format = GL_RGB; g.type = GL_UNSIGNED_SHORT_5_6_5; break;
    case D3DFMT_X1R5G5B5:
      g.internal = GL_RGB5_A1; g.format = GL_BGRA; g.type = GL_UNSIGNED_SHORT_1_5_5_5_REV;
      sw(GL_RED, GL_GREEN, GL_BLUE, GL_ONE);
      break;
    case D3DFMT_A1R5G5B5: g.internal = GL_RGB5_A1; g.format = GL_BGRA; g.type = GL_UNSIGNED_SHORT_1_5_5_5_REV; break;
    case D3DFMT_A8:
      g.internal = GL_R8; g.format = GL_RED; g.type = GL_UNSIGNED_BYTE;
      sw(GL_ZERO, GL_ZERO, GL_ZERO, GL_RED);
      break;
    case D3DFMT_L8:
      g.internal = GL_R8; g.format = GL_RED; g.type = GL_UNSIGNED_BYTE;
      sw(GL_RED, GL_RED, GL_RED, GL_ONE);
      break;
    case D3DFMT_A8L8:
      g.internal = GL_RG8; g.format = GL_RG; g.type = GL_UNSIGNED_BYTE;
      sw(GL_RED, GL_RED, GL_RED, GL_GREEN);
      break;
    // A texel is one byte here but two in GL_RG8, so a4l4 marks data that needs widening before
    // upload.
    case D3DFMT_A4L4:
      g.internal = GL_RG8; g.format = GL_RG; g.type = GL_UNSIGNED_BYTE; g.a4l4 = true;
      sw(GL_RED, GL_RED, GL_RED, GL_GREEN);
      break;
    case D3DFMT_R16F:
      g.internal = GL_R16F; g.format = GL_RED; g.type = GL_HALF_FLOAT;
      sw(GL_RED, GL_ONE, GL_ONE, GL_ONE);
      break;
    case D3DFMT_R32F:
      g.internal = GL_R32F; g.format = GL_RED; g.type = GL_FLOAT;
      sw(GL_RED, GL_ONE, GL_ONE, GL_ONE);
      break;
    case D3DFMT_D16: g.internal = GL_DEPTH_COMPONENT16; break;
    case D3DFMT_D24X8: g.internal = GL_DEPTH_COMPONENT24; break;
    case D3DFMT_D24S8: g.internal = GL_DEPTH24_STENCIL8; break;
    // An unlisted format returns the struct's defaults, with no error raised.
    default: break;
  }
  return g;
}

gl_format_t gl_texture_format(D3DFORMAT f, bool render_target) {
  gl_format_t g = gl_format(f);
  // Matches A8R8G8B8 and X8R8G8B8; the unsized format lets the driver choose the storage, while
  // render targets keep exactly eight bits a channel.
  if (!render_target && g.internal == GL_RGBA8 && g.format == GL_BGRA && g.type == GL_UNSIGNED_BYTE)
    g.internal = GL_RGBA;
  return g;
}

}  // namespace host::gpu::gl
