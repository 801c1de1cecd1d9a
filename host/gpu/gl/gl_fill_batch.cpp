#include "host/gpu/gl/gl_fill_batch.h"

#include "host/gpu/gl/gl_program_cache.h"
#include "host/gpu/gl/gl_state.h"

namespace host::gpu::gl {

namespace {

// One instance per fill: a strip of four corners spanning its rectangle.
// Target pixels map straight to GL's window rows (targets are stored top row
// first), and every fragment takes the fill's colour unchanged, so each texel
// gets the value a scissored clear would give it.
constexpr const char* fill_vertex = R"(#version 330 core
layout(location = 0) in vec4 a_rect;
layout(location = 1) in vec4 a_color;
uniform vec2 u_size;
flat out vec4 v_color;
void main() {
  vec2 corner = vec2(float(gl_VertexID & 1), float(gl_VertexID >> 1));
  gl_Position = vec4(mix(a_rect.xy, a_rect.zw, corner) / u_size * 2.0 - 1.0, 0.0, 1.0);
  v_color = a_color;
}
)";

constexpr const char* fill_fragment = R"(#version 330 core
flat in vec4 v_color;
out vec4 o_color;
void main() { o_color = v_color; }
)";

constexpr int floats_per_fill = 8;
// Up to this many fills are cleared one by one: a first draw would build the
// fill program and have the driver compile it, which costs more than a few
// clears (the menus fill a few bars each frame; a minimap, thousands).
constexpr GLsizei clears_at_most = 16;

}  // namespace

fill_batch_t::~fill_batch_t() = default;  // the context's owner deletes the objects (release_objects)

void fill_batch_t::queue(const fill_target_t& target, const RECT& rect, D3DCOLOR color) {
  if (rect.left == 0 && rect.top == 0 && static_cast<UINT>(rect.right) == target.width &&
      static_cast<UINT>(rect.bottom) == target.height)
    rects_.clear();
  target_ = target;
  float c[4];
  color4(color, c);
  rects_.insert(rects_.end(), {static_cast<float>(rect.left), static_cast<float>(rect.top),
                               static_cast<float>(rect.right), static_cast<float>(rect.bottom), c[0], c[1], c[2], c[3]});
}

void fill_batch_t::forget(const void* owner) {
  if (target_.owner != owner) return;
  rects_.clear();
  target_ = {};
}

bool fill_batch_t::make_objects() {
  if (program_) return true;
  if (failed_) return false;
  program_ = build_program(fill_vertex, fill_fragment);
  if (!program_) {
    failed_ = true;  // logged by build_program; fills go one clear each
    return false;
  }
  size_uniform_ = glGetUniformLocation(program_, "u_size");
  glGenVertexArrays(1, &vao_);
  glGenBuffers(1, &buffer_);
  glBindVertexArray(vao_);
  glBindBuffer(GL_ARRAY_BUFFER, buffer_);
  const GLsizei stride = floats_per_fill * sizeof(float);
  glVertexAttribPointer(0, 4, GL_FLOAT, GL_FALSE, stride, nullptr);
  glVertexAttribPointer(1, 4, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<const void*>(4 * sizeof(float)));
  glVertexAttribDivisor(0, 1);
  glVertexAttribDivisor(1, 1);
  glEnableVertexAttribArray(0);
  glEnableVertexAttribArray(1);
  return true;
}

void fill_batch_t::release_objects() {
  if (program_) glDeleteProgram(program_);
  if (vao_) glDeleteVertexArrays(1, &vao_);
  if (buffer_) glDeleteBuffers(1, &buffer_);
  program_ = vao_ = buffer_ = 0;
  rects_.clear();
  target_ = {};
}

void fill_batch_t::flush(GLuint fbo) {
  if (rects_.empty()) return;
  glBindFramebuffer(GL_DRAW_FRAMEBUFFER, fbo);
  glFramebufferTexture2D(GL_DRAW_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, target_.face, target_.texture, target_.level);
  glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
  const auto count = static_cast<GLsizei>(rects_.size() / floats_per_fill);
  if (count <= clears_at_most || !make_objects()) {
    glEnable(GL_SCISSOR_TEST);
    for (GLsizei i = 0; i < count; ++i) {
      const float* f = &rects_[static_cast<std::size_t>(i) * floats_per_fill];
      glScissor(static_cast<GLint>(f[0]), static_cast<GLint>(f[1]), static_cast<GLsizei>(f[2] - f[0]),
                static_cast<GLsizei>(f[3] - f[1]));
      glClearColor(f[4], f[5], f[6], f[7]);
      glClear(GL_COLOR_BUFFER_BIT);
    }
  } else {
    glDisable(GL_SCISSOR_TEST);
    glDisable(GL_BLEND);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_STENCIL_TEST);
    glDisable(GL_CULL_FACE);
    glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
    for (GLenum i = 0; i < 8; ++i) glDisable(GL_CLIP_DISTANCE0 + i);
    glViewport(0, 0, static_cast<GLsizei>(target_.width), static_cast<GLsizei>(target_.height));
    glUseProgram(program_);
    glUniform2f(size_uniform_, static_cast<float>(target_.width), static_cast<float>(target_.height));
    glBindVertexArray(vao_);
    glBindBuffer(GL_ARRAY_BUFFER, buffer_);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(rects_.size() * sizeof(float)), rects_.data(),
                 GL_STREAM_DRAW);
    glDrawArraysInstanced(GL_TRIANGLE_STRIP, 0, 4, count);
  }
  rects_.clear();
  target_ = {};
}

}  // namespace host::gpu::gl
