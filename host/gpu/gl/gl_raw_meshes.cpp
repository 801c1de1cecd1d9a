/*
 * Draws a list of indexed meshes with plain GL calls into off-screen targets and reads the first
 * target back as ARGB pixels. Buffers, textures and targets are uploaded one at a time, and each
 * add call returns an index by which a draw names its resources. init comes first, since it makes
 * the program, the white texture and target 0; set_draws then turns the list into vertex arrays,
 * and draw_frame replays it as often as wanted. Setup and readback restore the bindings they
 * change, so another GL user can share the context.
 */
#include "host/gpu/gl/gl_raw_meshes.h"
#include "host/gpu/gl/gl_raw_quads.h"
#include "host/gpu/gl/gl_raw_state.h"

#include <epoxy/gl.h>

namespace host::gpu::x {

namespace {

// The matrix yields depth from 0 to w, while GL clips from -w to w, hence z * 2 - w: with w = 1,
// depth 0 becomes -1 and depth 1 stays 1. Colours are stored as ARGB DWORDs, whose bytes lie in
// memory as B, G, R, A, so the swizzle puts red and blue back in place.
const char* const kMeshVertexShader = R"(#version 330 core
layout(location = 0) in vec3 a_position;
layout(location = 1) in vec4 a_color;
layout(location = 2) in vec2 a_uv;
uniform mat4 u_transform;
out vec4 v_color;
out vec2 v_uv;
void main() {
  vec4 clip = u_transform * vec4(a_position, 1.0);
  gl_Position = vec4(clip.xy, clip.z * 2.0 - clip.w, clip.w);
  v_color = a_color.bgra;
  v_uv = a_uv;
}
)";

// The core profile has no fixed alpha test, so discard does that work. The reference is on a 0 to
// 255 scale: with 128, an alpha of 0.5 gives 127.5 and the pixel is dropped. A negative reference
// lets every pixel through.
const char* const kMeshFragmentShader = R"(#version 330 core
in vec4 v_color;
in vec2 v_uv;
uniform sampler2D u_texture;
uniform float u_alpha_ref;
out vec4 o_color;
void main() {
  o_color = texture(u_texture, v_uv) * v_color;
  if (o_color.a * 255.0 < u_alpha_ref) discard;
}
)";

// Maps Direct3D blend numbers to GL factors; source 5 with destination 6 gives ordinary alpha
// blending. A number outside 1 to 10 falls back to GL_ONE.
GLenum mesh_blend_factor(DWORD d3d) {
  switch (d3d) {
    case 1: return GL_ZERO;
    case 2: return GL_ONE;
    case 3: return GL_SRC_COLOR;
    case 4: return GL_ONE_MINUS_SRC_COLOR;
    case 5: return GL_SRC_ALPHA;
    case 6: return GL_ONE_MINUS_SRC_ALPHA;
    case 7: return GL_DST_ALPHA;
    case 8: return GL_ONE_MINUS_DST_ALPHA;
    case 9: return GL_DST_COLOR;
    case 10: return GL_ONE_MINUS_DST_COLOR;
    default: return GL_ONE;
  }
}

}  // namespace

struct raw_meshes_t::gl_t {
  // The vertex array holds the buffer bindings and attribute layout; the copied draw supplies the
  // rest of the state at replay time.
  struct prepared_mesh_t {
    GLuint vao = 0;
    raw_mesh_draw_t draw;
  };
  struct target_t {
    GLuint fbo = 0, colour = 0, depth = 0;
    int width = 0, height = 0;
  };
  // Entry 0 is made by init and is the one read_pixels returns. The indices handed out are
  // positions in these vectors, so entries must not be removed or reordered.
  std::vector<target_t> targets;
  // A zero program marks an object whose init did not get as far as making GL objects; the
  // destructor relies on this.
  GLuint program = 0, white = 0;
  GLint transform_location = -1, alpha_location = -1;
  std::vector<GLuint> buffers, index_buffers, textures;
  std::vector<prepared_mesh_t> draws;
  // A colour texture and a depth-stencil buffer; false when incomplete.
  bool make_target(int w, int h) {
    target_t t;
    t.width = w;
    t.height = h;
    GLint saved_texture = 0, saved_fbo = 0, saved_rb = 0;
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &saved_texture);
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &saved_fbo);
    glGetIntegerv(GL_RENDERBUFFER_BINDING, &saved_rb);
    glGenTextures(1, &t.colour);
    glBindTexture(GL_TEXTURE_2D, t.colour);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, w, h, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    // GL's default minifying filter wants mipmaps. With level 0 alone the texture would be
    // incomplete and could not be sampled by a later draw.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glGenRenderbuffers(1, &t.depth);
    glBindRenderbuffer(GL_RENDERBUFFER, t.depth);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH24_STENCIL8, w, h);
    glGenFramebuffers(1, &t.fbo);
    glBindFramebuffer(GL_FRAMEBUFFER, t.fbo);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, t.colour, 0);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER, t.depth);
    const bool complete = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
    glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(saved_fbo));
    glBindRenderbuffer(GL_RENDERBUFFER, static_cast<GLuint>(saved_rb));
    glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(saved_texture));
    // Stored even when incomplete, so that the destructor still frees its three GL objects.
    targets.push_back(t);
    return complete;
  }
  // The size of target 0 only; the others carry their own in target_t.
  int width = 0, height = 0;
};

raw_meshes_t::raw_meshes_t() : gl_(std::make_unique<gl_t>()) {}

raw_meshes_t::~raw_meshes_t() {
  gl_t& g = *gl_;
  // Without a program no GL call is made here. Otherwise the context that owns these objects must
  // be current.
  if (!g.program) return;
  for (gl_t::prepared_mesh_t& p : g.draws) glDeleteVertexArrays(1, &p.vao);
  glDeleteBuffers(static_cast<GLsizei>(g.buffers.size()), g.buffers.data());
  glDeleteBuffers(static_cast<GLsizei>(g.index_buffers.size()), g.index_buffers.data());
  glDeleteTextures(static_cast<GLsizei>(g.textures.size()), g.textures.data());
  glDeleteTextures(1, &g.white);
  for (gl_t::target_t& t : g.targets) {
    glDeleteTextures(1, &t.colour);
    glDeleteRenderbuffers(1, &t.depth);
    glDeleteFramebuffers(1, &t.fbo);
  }
  glDeleteProgram(g.program);
}

bool raw_meshes_t::init(int width, int height, const char** why) {
  gl_t& g = *gl_;
  g.width = width;
  g.height = height;
  g.program = link_raw_program(kMeshVertexShader, kMeshFragmentShader, why);
  if (!g.program) return false;
  g.transform_location = glGetUniformLocation(g.program, "u_transform");
  g.alpha_location = glGetUniformLocation(g.program, "u_alpha_ref");

  GLint saved_texture = 0;
  glGetIntegerv(GL_TEXTURE_BINDING_2D, &saved_texture);
  // A single white texel stands in for the texture of untextured draws: multiplying by it leaves
  // the vertex colour unchanged, so one shader serves both cases.
  const DWORD white = 0xffffffffu;
  glGenTextures(1, &g.white);
  glBindTexture(GL_TEXTURE_2D, g.white);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 1, 1, 0, GL_BGRA, GL_UNSIGNED_BYTE, &white);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
  glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(saved_texture));
  const bool complete = g.make_target(width, height);
  if (!complete && why) *why = "off-screen target incomplete";
  return complete;
}

namespace {

GLuint make_mesh_buffer(GLenum kind, GLenum binding, const void* bytes, int size) {
  GLint saved = 0;
  glGetIntegerv(binding, &saved);
  GLuint buffer = 0;
  glGenBuffers(1, &buffer);
  glBindBuffer(kind, buffer);
  glBufferData(kind, size, bytes, GL_STATIC_DRAW);
  glBindBuffer(kind, static_cast<GLuint>(saved));
  return buffer;
}

}  // namespace

int raw_meshes_t::add_target(int width, int height) {
  gl_->make_target(width, height);
  return static_cast<int>(gl_->targets.size()) - 1;
}

int raw_meshes_t::add_vertices(const void* bytes, int size) {
  gl_->buffers.push_back(make_mesh_buffer(GL_ARRAY_BUFFER, GL_ARRAY_BUFFER_BINDING, bytes, size));
  return static_cast<int>(gl_->buffers.size()) - 1;
}

int raw_meshes_t::add_indices(const void* bytes, int size) {
  // Bound as an array buffer here: element bindings belong to vertex arrays.
  gl_->index_buffers.push_back(make_mesh_buffer(GL_ARRAY_BUFFER, GL_ARRAY_BUFFER_BINDING, bytes, size));
  return static_cast<int>(gl_->index_buffers.size()) - 1;
}

int raw_meshes_t::add_texture(int width, int height, const DWORD* bgra) {
  GLint saved = 0;
  glGetIntegerv(GL_TEXTURE_BINDING_2D, &saved);
  GLuint texture = 0;
  glGenTextures(1, &texture);
  glBindTexture(GL_TEXTURE_2D, texture);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, width, height, 0, GL_BGRA, GL_UNSIGNED_BYTE, bgra);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(saved));
  gl_->textures.push_back(texture);
  return static_cast<int>(gl_->textures.size()) - 1;
}

// Lets a draw sample what earlier draws rendered into a target. The target must already exist, and
// a draw must not sample the target it is drawing into, which GL leaves undefined.
int raw_meshes_t::add_target_texture(int target) {
  gl_t& g = *gl_;
  // The same GL name twice: the destructor's second delete of it is ignored.
  g.textures.push_back(g.targets[static_cast<std::size_t>(target)].colour);
  return static_cast<int>(g.textures.size()) - 1;
}

// Replaces the whole list. The buffers a draw names must have been added before, as they are
// looked up here unchecked; its texture and target are looked up only in draw_frame.
void raw_meshes_t::set_draws(const std::vector<raw_mesh_draw_t>& draws) {
  gl_t& g = *gl_;
  GLint saved_vao = 0, saved_buffer = 0;
  glGetIntegerv(GL_VERTEX_ARRAY_BINDING, &saved_vao);
  glGetIntegerv(GL_ARRAY_BUFFER_BINDING, &saved_buffer);
  for (gl_t::prepared_mesh_t& p : g.draws) glDeleteVertexArrays(1, &p.vao);
  g.draws.clear();
  for (const raw_mesh_draw_t& d : draws) {
    gl_t::prepared_mesh_t p;
    p.draw = d;
    glGenVertexArrays(1, &p.vao);
    glBindVertexArray(p.vao);
    glBindBuffer(GL_ARRAY_BUFFER, g.buffers[d.vertices]);
    // This binding is recorded in the vertex array bound above, so the replay need not bind index
    // buffers. The array buffer binding is not recorded as such; each glVertexAttribPointer call
    // captures it instead.
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, g.index_buffers[d.indices]);
    auto at = [](int offset) { return reinterpret_cast<const void*>(static_cast<std::size_t>(offset)); };
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, d.stride, at(d.position));
    // A negative offset means the vertices lack this attribute. Its array stays disabled and
    // draw_frame supplies a constant.
    if (d.colour >= 0) {
      glEnableVertexAttribArray(1);
      glVertexAttribPointer(1, 4, GL_UNSIGNED_BYTE, GL_TRUE, d.stride, at(d.colour));
    }
    if (d.uv >= 0) {
      glEnableVertexAttribArray(2);
      glVertexAttribPointer(2, 2, GL_FLOAT, GL_FALSE, d.stride, at(d.uv));
    }
    g.draws.push_back(p);
  }
  glBindVertexArray(static_cast<GLuint>(saved_vao));
  glBindBuffer(GL_ARRAY_BUFFER, static_cast<GLuint>(saved_buffer));
}

void raw_meshes_t::draw_frame(DWORD clear_argb) {
  gl_t& g = *gl_;
  const raw_saved_gl_t saved;  // puts back what the loop changes
  // The sampler uniform is never set and so keeps its initial value 0, which makes unit 0 the one
  // to bind textures on.
  glActiveTexture(GL_TEXTURE0);
  glDisable(GL_SCISSOR_TEST);
  glDisable(GL_STENCIL_TEST);
  glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
  // glClear obeys the scissor box and the write masks. The last draw of the previous frame may
  // have left depth writes off, and the depth clear would then do nothing.
  glDepthMask(GL_TRUE);
  // Picks one byte of the ARGB value and scales it to 0..1: for 0xff204060, shift 16 gives 0x20,
  // or 32 / 255, about 0.125 for red.
  const auto channel = [clear_argb](int shift) { return static_cast<float>((clear_argb >> shift) & 0xff) / 255.0f; };
  glClearColor(channel(16), channel(8), channel(0), channel(24));
  glClearDepth(1.0);
  for (const gl_t::target_t& t : g.targets) {
    glBindFramebuffer(GL_FRAMEBUFFER, t.fbo);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
  }
  // No target has index -1, so the first draw always binds its framebuffer and viewport; later
  // draws do so only when the target changes.
  int bound = -1;
  // A sampler object would override the filters set on the textures themselves.
  glBindSampler(0, 0);
  glUseProgram(g.program);
  glDepthFunc(GL_LEQUAL);
  glCullFace(GL_BACK);
  for (const gl_t::prepared_mesh_t& p : g.draws) {
    const raw_mesh_draw_t& d = p.draw;
    if (d.target != bound) {
      bound = d.target;
      const gl_t::target_t& t = g.targets[static_cast<std::size_t>(bound)];
      glBindFramebuffer(GL_FRAMEBUFFER, t.fbo);
      glViewport(0, 0, t.width, t.height);
    }
    d.depth_test ? glEnable(GL_DEPTH_TEST) : glDisable(GL_DEPTH_TEST);
    glDepthMask(d.depth_write ? GL_TRUE : GL_FALSE);
    if (d.blend) {
      glEnable(GL_BLEND);
      glBlendFunc(mesh_blend_factor(d.src_blend), mesh_blend_factor(d.dst_blend));
    } else {
      glDisable(GL_BLEND);
    }
    // The pictures are read back upside down, so a face clockwise on the
    // device's screen is clockwise here too.
    if (d.cull == 1) {
      glDisable(GL_CULL_FACE);
    } else {
      glEnable(GL_CULL_FACE);
      // Back faces are the ones culled, so the front winding is the opposite of the one to drop: 3
      // makes clockwise the front and removes counter-clockwise faces.
      glFrontFace(d.cull == 3 ? GL_CW : GL_CCW);
    }
    glUniformMatrix4fv(g.transform_location, 1, GL_FALSE, d.transform);
    // Alpha is never below 0, so -1 turns the shader's test off without a second program.
    glUniform1f(g.alpha_location, d.alpha_test ? static_cast<float>(d.alpha_ref) : -1.0f);
    glBindTexture(GL_TEXTURE_2D, d.texture >= 0 ? g.textures[d.texture] : g.white);
    glBindVertexArray(p.vao);
    // Constant attribute values belong to the context, not to the vertex array, so they are set
    // again for each draw that needs them. White leaves the texture colour unchanged.
    if (d.colour < 0) glVertexAttrib4f(1, 1.0f, 1.0f, 1.0f, 1.0f);
    if (d.uv < 0) glVertexAttrib2f(2, 0.0f, 0.0f);
    // GL takes the start of the indices as a byte offset: first_index 6 means byte 12 with 16-bit
    // indices and byte 24 with 32-bit ones.
    const std::size_t index_bytes = d.index32 ? 4 : 2;
    glDrawElementsBaseVertex(d.strip ? GL_TRIANGLE_STRIP : GL_TRIANGLES, d.index_count,
                             d.index32 ? GL_UNSIGNED_INT : GL_UNSIGNED_SHORT,
                             reinterpret_cast<const void*>(static_cast<std::size_t>(d.first_index) * index_bytes),
                             d.base_vertex);
  }
  // Returns only when the GPU has finished, so time measured around this call includes the drawing
  // itself.
  glFinish();
}

// The caller provides room for width * height DWORDs, in the size given to init.
void raw_meshes_t::read_pixels(DWORD* argb) {
  gl_t& g = *gl_;
  GLint saved_fbo = 0;
  glGetIntegerv(GL_READ_FRAMEBUFFER_BINDING, &saved_fbo);
  glBindFramebuffer(GL_READ_FRAMEBUFFER, g.targets[0].fbo);
  std::vector<BYTE> rgba(static_cast<std::size_t>(g.width) * g.height * 4);
  glReadPixels(0, 0, g.width, g.height, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
  glBindFramebuffer(GL_READ_FRAMEBUFFER, static_cast<GLuint>(saved_fbo));
  for (int y = 0; y < g.height; ++y) {
    // GL returns the bottom row first, so rows are taken from the end: at height 480, output row 0
    // comes from row 479.
    const BYTE* row = &rgba[static_cast<std::size_t>(g.height - 1 - y) * g.width * 4];
    for (int x = 0; x < g.width; ++x, row += 4)
      *argb++ = (DWORD{row[3]} << 24) | (DWORD{row[0]} << 16) | (DWORD{row[1]} << 8) | row[2];
  }
}

}  // namespace host::gpu::x
