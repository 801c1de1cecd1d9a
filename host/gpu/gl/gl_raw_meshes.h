// A hand-written OpenGL 3.3 mesh loop: the yardstick against which the
// device's own cost for a frame of indexed meshes is measured. Buffers and
// textures are handed over once; each draw is then one program (texture x
// vertex colour, with an optional alpha test), its own vertex array and the
// depth, blend and cull states that change pixels. It draws in the GL
// context the device made current, into an off-screen target with a depth
// buffer of its own, and leaves the GL state it touched as it found it.
#pragma once

#include <memory>
#include <vector>

#include "host/base/win_types.h"

namespace host::gpu::x {

struct raw_mesh_draw_t {
  int target = 0;                   // 0: the picture; others from add_target
  int vertices = -1, indices = -1;  // from add_vertices / add_indices
  int texture = -1;                 // from add_texture; -1 draws white
  int stride = 0;                   // bytes a vertex
  int position = 0;                 // offsets in a vertex: three floats,
  int colour = -1;                  // a BGRA colour (-1: white),
  int uv = -1;                      // two floats (-1: none)
  bool index32 = false;
  bool strip = false;  // a triangle strip, else a list
  int first_index = 0, index_count = 0, base_vertex = 0;
  float transform[16] = {};  // world x view x projection, row-major, applied as v * M
  bool depth_test = true, depth_write = true;
  bool blend = false;
  DWORD src_blend = 5, dst_blend = 6;  // Direct3D blend factors
  DWORD cull = 3;                      // Direct3D cull mode
  bool alpha_test = false;
  DWORD alpha_ref = 0;  // passes at or above
};

class raw_meshes_t {
 public:
  raw_meshes_t();
  ~raw_meshes_t();
  raw_meshes_t(const raw_meshes_t&) = delete;
  raw_meshes_t& operator=(const raw_meshes_t&) = delete;

  // Needs a current GL 3.3 context; false (with a reason) when there is none.
  bool init(int width, int height, const char** why);
  int add_vertices(const void* bytes, int size);
  int add_indices(const void* bytes, int size);
  // 32-bit BGRA texels, top row first; linear filtering, repeated.
  int add_texture(int width, int height, const DWORD* bgra);
  // A further off-screen target with its own depth buffer.
  int add_target(int width, int height);
  // A texture id that samples a target's colour as drawn so far in the
  // frame. Its rows run bottom-up: a draw reading it with the device's
  // texture coordinates turns v into 1 - v.
  int add_target_texture(int target);
  // The draws of one frame, in order; each gets its vertex array here.
  void set_draws(const std::vector<raw_mesh_draw_t>& draws);
  // Clears the targets and their depths, draws every draw and waits for it.
  void draw_frame(DWORD clear_argb = 0xff000000u);
  // The whole picture as ARGB, top row first.
  void read_pixels(DWORD* argb);

 private:
  struct gl_t;
  std::unique_ptr<gl_t> gl_;
};

}  // namespace host::gpu::x
