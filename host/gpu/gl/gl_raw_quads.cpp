/*
 * Draws textured, alpha-blended quads through plain GL calls into an off-screen RGBA8 texture and
 * reads the result back as ARGB. init builds the program, vertex array, index list and target
 * once, and set_texture fills slots that the draw calls pick by index. A frame runs begin_frame,
 * draw or draw_quads calls, then end_frame: begin_frame binds what the draws rely on, so they set
 * only a texture and fresh vertices. The saved GL state lives from begin_frame to end_frame. The
 * free functions stand apart from that frame and need only a current context.
 */
#include "host/gpu/gl/gl_raw_quads.h"

#include <epoxy/gl.h>

#include <optional>
#include <vector>

#include "host/gpu/gl/gl_raw_state.h"

namespace host::gpu::x {

namespace {

// Four vertices a quad make 65536 vertices, so the last index is 65535, the largest a GLushort
// holds. One quad more would wrap round to vertex 0.
constexpr GLuint kMaxQuads = 16384;

// Turns pixel positions into clip space. The half pixel is added because Direct3D 9 puts pixel
// centres at whole numbers: with a width of 640, x = -0.5 gives -1 and x = 639.5 gives 1. y is
// flipped, so row 0 lands at the top of clip space. The fourth position component is not used, and
// the colour is swizzled because its bytes arrive in B, G, R, A order.
const char* const kVertexShader = R"(#version 330 core
layout(location = 0) in vec4 a_position;
layout(location = 1) in vec4 a_color;
layout(location = 2) in vec2 a_uv;
uniform vec2 u_size;
out vec4 v_color;
out vec2 v_uv;
void main() {
  vec2 p = (a_position.xy + 0.5) / u_size;
  gl_Position = vec4(p.x * 2.0 - 1.0, 1.0 - p.y * 2.0, a_position.z, 1.0);
  v_color = a_color.bgra;
  v_uv = a_uv;
}
)";

// The vertex alpha is dropped: only the texture's alpha reaches the blend.
const char* const kFragmentShader = R"(#version 330 core
in vec4 v_color;
in vec2 v_uv;
uniform sampler2D u_texture;
out vec4 o_color;
void main() {
  vec4 t = texture(u_texture, v_uv);
  o_color = vec4(t.rgb * v_color.rgb, t.a);
}
)";

// Returns 0 when the source does not compile. The failed shader is deleted here, so the caller has
// nothing to release for it.
GLuint compile(GLenum kind, const char* source) {
  const GLuint shader = glCreateShader(kind);
  glShaderSource(shader, 1, &source, nullptr);
  glCompileShader(shader);
  GLint ok = 0;
  glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
  if (!ok) {
    glDeleteShader(shader);
    return 0;
  }
  return shader;
}

}  // namespace

// The version is tested before any GL object is made. On success the caller owns the program and
// must delete it; on failure nothing is left behind and `why`, which may be null, gets the reason.
unsigned link_raw_program(const char* vertex_source, const char* fragment_source, const char** why) {
  if (epoxy_gl_version() < 33) {
    if (why) *why = "no current OpenGL 3.3 context";
    return 0;
  }
  const GLuint vs = compile(GL_VERTEX_SHADER, vertex_source);
  const GLuint fs = compile(GL_FRAGMENT_SHADER, fragment_source);
  if (!vs || !fs) {
    // Either one may be 0 here, and GL ignores a delete of shader 0.
    glDeleteShader(vs);
    glDeleteShader(fs);
    if (why) *why = "shader compile failed";
    return 0;
  }
  const GLuint program = glCreateProgram();
  glAttachShader(program, vs);
  glAttachShader(program, fs);
  glLinkProgram(program);
  // An attached shader is only marked for deletion and goes away with the program, so these
  // deletes are right whether or not the link worked.
  glDeleteShader(vs);
  glDeleteShader(fs);
  GLint linked = 0;
  glGetProgramiv(program, GL_LINK_STATUS, &linked);
  if (!linked) {
    glDeleteProgram(program);
    if (why) *why = "program link failed";
    return 0;
  }
  return program;
}

struct raw_quads_t::gl_t {
  GLuint program = 0, vao = 0, vbo = 0, ibo = 0, fbo = 0, colour = 0;
  std::vector<GLuint> textures;
  GLint size_location = -1;
  int width = 0, height = 0;
  // What begin_frame found, put back by end_frame.
  std::optional<raw_saved_gl_t> saved;
};

raw_quads_t::raw_quads_t() : gl_(std::make_unique<gl_t>()) {}

// A zero program means init never got past linking, so no other object of init exists. Otherwise
// the context that owns the objects must be current. Names still 0 are ignored by GL.
raw_quads_t::~raw_quads_t() {
  if (!gl_->program) return;
  glDeleteProgram(gl_->program);
  glDeleteVertexArrays(1, &gl_->vao);
  glDeleteBuffers(1, &gl_->vbo);
  glDeleteBuffers(1, &gl_->ibo);
  glDeleteFramebuffers(1, &gl_->fbo);
  glDeleteTextures(1, &gl_->colour);
  glDeleteTextures(static_cast<GLsizei>(gl_->textures.size()), gl_->textures.data());
}

bool raw_quads_t::init(int width, int height, const char** why) {
  gl_t& g = *gl_;
  g.width = width;
  g.height = height;
  g.program = link_raw_program(kVertexShader, kFragmentShader, why);
  if (!g.program) return false;
  g.size_location = glGetUniformLocation(g.program, "u_size");

  // Puts the caller's bindings back on leaving init, whether or not the target proves complete.
  const raw_saved_gl_t saved;

  glGenVertexArrays(1, &g.vao);
  glGenBuffers(1, &g.vbo);
  glBindVertexArray(g.vao);
  glBindBuffer(GL_ARRAY_BUFFER, g.vbo);
  glEnableVertexAttribArray(0);
  // A vertex is 28 bytes: four floats at 0, four colour bytes at 16, two floats at 20. Each
  // pointer call records the array buffer bound at that moment, so g.vbo has to be bound first.
  glVertexAttribPointer(0, 4, GL_FLOAT, GL_FALSE, 28, reinterpret_cast<const void*>(0));
  glEnableVertexAttribArray(1);
  glVertexAttribPointer(1, 4, GL_UNSIGNED_BYTE, GL_TRUE, 28, reinterpret_cast<const void*>(16));
  glEnableVertexAttribArray(2);
  glVertexAttribPointer(2, 2, GL_FLOAT, GL_FALSE, 28, reinterpret_cast<const void*>(20));
  // Two triangles a quad, kept with the vertex array.
  std::vector<GLushort> indices;
  indices.reserve(kMaxQuads * 6);
  // Quad 1 gives 4, 5, 6, 6, 5, 7: two triangles sharing the edge between its second and third
  // vertices.
  for (GLuint q = 0; q < kMaxQuads; ++q)
    for (GLuint i : {0u, 1u, 2u, 2u, 1u, 3u}) indices.push_back(static_cast<GLushort>(q * 4 + i));
  glGenBuffers(1, &g.ibo);
  // The element buffer binding belongs to the bound vertex array, so binding g.vao in begin_frame
  // brings this list back for draw_quads.
  glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, g.ibo);
  glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(indices.size() * sizeof(GLushort)), indices.data(),
               GL_STATIC_DRAW);

  glGenTextures(1, &g.colour);
  glBindTexture(GL_TEXTURE_2D, g.colour);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
  glGenFramebuffers(1, &g.fbo);
  glBindFramebuffer(GL_FRAMEBUFFER, g.fbo);
  glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, g.colour, 0);
  const bool complete = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;

  if (!complete && why) *why = "off-screen target incomplete";
  return complete;
}

void raw_quads_t::set_texture(int index, int width, int height, const DWORD* bgra) {
  gl_t& g = *gl_;
  GLint saved = 0;
  glGetIntegerv(GL_TEXTURE_BINDING_2D, &saved);
  // Slots skipped by a higher index are filled with 0, which marks them as not yet made. A slot
  // set again keeps its texture name and only gets new contents.
  if (g.textures.size() <= static_cast<std::size_t>(index)) g.textures.resize(index + 1, 0);
  if (!g.textures[index]) glGenTextures(1, &g.textures[index]);
  glBindTexture(GL_TEXTURE_2D, g.textures[index]);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, width, height, 0, GL_BGRA, GL_UNSIGNED_BYTE, bgra);
  // Point sampling, as a device sampler starts.
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
  glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(saved));
}

void raw_quads_t::begin_frame(DWORD clear_argb) {
  gl_t& g = *gl_;
  // Must come before the first state change below, or end_frame would put this loop's own state
  // back.
  g.saved.emplace();
  // u_texture is never set and so stays at its initial value 0, which makes unit 0 the one the
  // draws must bind to.
  glActiveTexture(GL_TEXTURE0);
  glBindFramebuffer(GL_FRAMEBUFFER, g.fbo);
  glViewport(0, 0, g.width, g.height);
  glDisable(GL_DEPTH_TEST);
  glDisable(GL_CULL_FACE);
  glDisable(GL_SCISSOR_TEST);
  glEnable(GL_BLEND);
  glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  // Takes one byte of the ARGB value as 0..1: 0xff000000 gives alpha 1 and 0 for the three
  // colours.
  const auto channel = [clear_argb](int shift) { return static_cast<float>((clear_argb >> shift) & 0xff) / 255.0f; };
  glClearColor(channel(16), channel(8), channel(0), channel(24));
  glClear(GL_COLOR_BUFFER_BIT);
  glBindSampler(0, 0);  // the texture's own parameters apply
  glUseProgram(g.program);
  glUniform2f(g.size_location, static_cast<float>(g.width), static_cast<float>(g.height));
  glBindVertexArray(g.vao);
  // The array buffer binding is not part of the vertex array, and the draw calls refill whatever
  // buffer is bound here.
  glBindBuffer(GL_ARRAY_BUFFER, g.vbo);
}

// Valid only between begin_frame and end_frame, with an index that set_texture has filled.
void raw_quads_t::draw(int index, const void* vertices, int vertex_count) {
  glBindTexture(GL_TEXTURE_2D, gl_->textures[index]);
  // Orphan and refill: the usual way to stream vertices that change per call.
  glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(vertex_count) * 28, vertices, GL_STREAM_DRAW);
  glDrawArrays(GL_TRIANGLES, 0, vertex_count);
}

void raw_quads_t::draw_quads(int index, const void* vertices, int quad_count) {
  glBindTexture(GL_TEXTURE_2D, gl_->textures[index]);
  glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(quad_count) * 4 * 28, vertices, GL_STREAM_DRAW);
  glDrawElements(GL_TRIANGLES, quad_count * 6, GL_UNSIGNED_SHORT, nullptr);
}

void raw_quads_t::end_frame() {
  // Waiting here makes the time of a frame include the GPU's work, not just the queuing of
  // commands.
  glFinish();
  gl_->saved.reset();
}

DWORD raw_quads_t::read_pixel(int x, int y) {
  gl_t& g = *gl_;
  GLint saved_fbo = 0;
  glGetIntegerv(GL_READ_FRAMEBUFFER_BINDING, &saved_fbo);
  glBindFramebuffer(GL_READ_FRAMEBUFFER, g.fbo);
  BYTE rgba[4] = {0, 0, 0, 0};
  // Quads are drawn with y flipped, so the top row of pixels is GL's last.
  glReadPixels(x, g.height - 1 - y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, rgba);
  glBindFramebuffer(GL_READ_FRAMEBUFFER, static_cast<GLuint>(saved_fbo));
  // Bytes 0x11, 0x22, 0x33, 0xff come back as 0xff112233.
  return (DWORD{rgba[3]} << 24) | (DWORD{rgba[0]} << 16) | (DWORD{rgba[1]} << 8) | rgba[2];
}

void raw_quads_t::read_pixels(DWORD* argb) {
  gl_t& g = *gl_;
  GLint saved_fbo = 0;
  glGetIntegerv(GL_READ_FRAMEBUFFER_BINDING, &saved_fbo);
  glBindFramebuffer(GL_READ_FRAMEBUFFER, g.fbo);
  // Rows of four-byte pixels are multiples of four long, so GL's default pack alignment adds no
  // padding and the buffer is exactly filled.
  std::vector<BYTE> rgba(static_cast<std::size_t>(g.width) * g.height * 4);
  glReadPixels(0, 0, g.width, g.height, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
  glBindFramebuffer(GL_READ_FRAMEBUFFER, static_cast<GLuint>(saved_fbo));
  for (int y = 0; y < g.height; ++y) {
    // Walks GL's rows from last to first: with a height of 480, y = 0 reads row 479.
    const BYTE* row = &rgba[static_cast<std::size_t>(g.height - 1 - y) * g.width * 4];
    for (int x = 0; x < g.width; ++x, row += 4)
      *argb++ = (DWORD{row[3]} << 24) | (DWORD{row[0]} << 16) | (DWORD{row[1]} << 8) | row[2];
  }
}

void gl_finish() {
  if (epoxy_gl_version() >= 33) glFinish();
}

void upload_a4r4g4b4_once(int width, int height, const void* texels) {
  GLuint texture = 0;
  GLint bound = 0;
  glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
  glGenTextures(1, &texture);
  glBindTexture(GL_TEXTURE_2D, texture);
  // Rows of two-byte texels need not be multiples of four: a width of 3 gives 6 bytes, which an
  // alignment of 4 would step over as 8.
  glPixelStorei(GL_UNPACK_ALIGNMENT, 2);
  // The reversed type puts the first component in the lowest bits, so with GL_BGRA blue is bits
  // 0-3 and alpha bits 12-15: 0xF00F is opaque blue.
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA4, width, height, 0, GL_BGRA, GL_UNSIGNED_SHORT_4_4_4_4_REV, texels);
  glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
  glFinish();
  glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(bound));
  glDeleteTextures(1, &texture);
}

}  // namespace host::gpu::x
