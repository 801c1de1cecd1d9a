// Rectangle fills of one colour target, queued and drawn together. On a
// software renderer each fill of its own costs about as much as touching the
// whole target, and a minimap is painted with thousands of them; queued, they
// become one draw (a few go as scissored clears, which need no program).
// The back end flushes the queue before anything else it does, so fills keep
// their order against draws, copies, reads and presentation.
#pragma once

#include <epoxy/gl.h>

#include <vector>

#include "host/base/win_types.h"
#include "host/gpu/d3d9_types.h"

namespace host::gpu::gl {

// Where queued fills go: a level (or cube face) of a GL texture.
struct fill_target_t {
  const void* owner = nullptr;  // the back-end object holding the texture: forgotten when it goes
  GLuint texture = 0;
  GLenum face = GL_TEXTURE_2D;  // GL_TEXTURE_2D or a cube face
  GLint level = 0;
  UINT width = 0, height = 0;
};

class fill_batch_t {
 public:
  fill_batch_t() = default;
  ~fill_batch_t();
  fill_batch_t(const fill_batch_t&) = delete;
  fill_batch_t& operator=(const fill_batch_t&) = delete;

  // True when fills of another target wait and must be drawn first.
  bool other_target(const fill_target_t& target) const {
    return !rects_.empty() && (target.texture != target_.texture || target.face != target_.face ||
                               target.level != target_.level);
  }
  // Queues a fill of the rectangle (inside the target); a fill of the whole
  // target drops what was queued before it, which it covers.
  void queue(const fill_target_t& target, const RECT& rect, D3DCOLOR color);
  bool empty() const { return rects_.empty(); }
  // Draws what is queued into the draw framebuffer `fbo`, with GL state of its
  // own; the caller puts its state back (see gl_backend.cpp).
  void flush(GLuint fbo);
  // The queued target's texture is being deleted: its fills go with it.
  void forget(const void* owner);
  // The target is about to be written whole: fills queued for it are dropped.
  void drop(const fill_target_t& target) {
    if (!rects_.empty() && !other_target(target)) rects_.clear();
  }
  // GL objects go with the context: made again on the next flush.
  void release_objects();

 private:
  bool make_objects();

  fill_target_t target_{};
  std::vector<float> rects_;  // per fill: left, top, right, bottom, then red, green, blue, alpha
  GLuint program_ = 0, vao_ = 0, buffer_ = 0;
  GLint size_uniform_ = -1;
  bool failed_ = false;
};

}  // namespace host::gpu::gl
