// The GL state the hand-written loops set: the fixed states as one value
// that can be read from GL and set from one value to another, and a keeper
// that puts back every state and binding a loop changes, so the device's
// back end finds GL as it cached it.
#pragma once

#include <epoxy/gl.h>

namespace host::gpu::x {

constexpr int raw_units = 8;        // texture units the device uses
constexpr int raw_attributes = 16;  // vertex attribute slots

struct viewport_t {
  GLint box[4] = {};
  GLfloat range[2] = {};
  bool operator==(const viewport_t&) const = default;
};
struct scissor_t {
  GLboolean on = GL_FALSE;
  GLint box[4] = {};
  bool operator==(const scissor_t&) const = default;
};
struct blend_t {
  GLboolean on = GL_FALSE;
  GLint src_rgb = GL_ONE, dst_rgb = GL_ZERO, src_alpha = GL_ONE, dst_alpha = GL_ZERO;
  GLint equation_rgb = GL_FUNC_ADD, equation_alpha = GL_FUNC_ADD;
  GLfloat colour[4] = {};
  GLboolean mask[4] = {GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE};
  bool operator==(const blend_t&) const = default;
};
struct depth_t {
  GLboolean test = GL_FALSE, mask = GL_TRUE, clamp = GL_FALSE;
  GLint func = GL_LESS;
  bool operator==(const depth_t&) const = default;
};
struct stencil_face_t {
  GLint func = GL_ALWAYS, ref = 0, value_mask = 0xFF, fail = GL_KEEP, zfail = GL_KEEP, zpass = GL_KEEP,
        write_mask = 0xFF;
  bool operator==(const stencil_face_t&) const = default;
};
struct stencil_t {
  GLboolean on = GL_FALSE;
  stencil_face_t face[2];  // front, back
  bool operator==(const stencil_t&) const = default;
};
struct raster_t {
  GLboolean cull = GL_FALSE, offset = GL_FALSE;
  GLint cull_mode = GL_BACK, front_face = GL_CCW;
  GLfloat offset_factor = 0, offset_units = 0;
  GLboolean clip[8] = {};
  bool operator==(const raster_t&) const = default;
};

struct fixed_state_t {
  viewport_t viewport;
  scissor_t scissor;
  blend_t blend;
  depth_t depth;
  stencil_t stencil;
  raster_t raster;
};

fixed_state_t read_fixed_state();
// Sets what differs between `have` (what GL holds) and `want`; all of it
// when `have` is unknown.
void apply_fixed_state(const fixed_state_t& want, const fixed_state_t* have);

// What a hand-written loop changes and the device's back end keeps: saved
// when made, put back when gone.
class raw_saved_gl_t {
 public:
  raw_saved_gl_t() { save(); }
  ~raw_saved_gl_t() { restore(); }
  raw_saved_gl_t(const raw_saved_gl_t&) = delete;
  raw_saved_gl_t& operator=(const raw_saved_gl_t&) = delete;

 private:
  void save();
  void restore();

  fixed_state_t state;
  GLint fbo = 0, read_fbo = 0, program = 0, vao = 0, active = 0, array = 0, copy_write = 0, renderbuffer = 0;
  GLint texture_2d[raw_units] = {}, texture_cube[raw_units] = {}, sampler[raw_units] = {};
  GLfloat current[raw_attributes][4] = {};
  GLfloat clear_colour[4] = {};
  GLdouble clear_depth = 1;
  GLint clear_stencil = 0;
};

}  // namespace host::gpu::x
