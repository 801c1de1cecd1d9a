// A hand-written OpenGL 3.3 sprite path: the yardstick against which the
// device's own cost for pre-transformed quads is measured. It draws in the
// GL context the device made current, into an off-screen target of its own,
// and leaves the GL state it touched as it found it.
#pragma once

#include <memory>

#include "host/base/win_types.h"

namespace host::gpu::x {

class raw_quads_t {
 public:
  raw_quads_t();
  ~raw_quads_t();
  raw_quads_t(const raw_quads_t&) = delete;
  raw_quads_t& operator=(const raw_quads_t&) = delete;

  // Needs a current GL 3.3 context; false (with a reason) when there is none.
  bool init(int width, int height, const char** why);
  // Makes texture `index` (0 up) from 32-bit BGRA texels.
  void set_texture(int index, int width, int height, const DWORD* bgra);
  // Binds the target and clears it to an ARGB colour.
  void begin_frame(DWORD clear_argb = 0xff000000u);
  // A triangle list of 28-byte vertices: x, y, z, rhw (pixels), BGRA colour,
  // u, v. As a device's first texture stage starts: colour = texture x
  // diffuse, alpha = texture alpha; then alpha-blended, point-sampled.
  void draw(int index, const void* vertices, int vertex_count);
  // The same for quads of four such vertices (top-left, top-right,
  // bottom-left, bottom-right), at most 16384 a call, drawn through a fixed
  // index list.
  void draw_quads(int index, const void* vertices, int quad_count);
  // Waits for the frame to be drawn and puts the previous state back.
  void end_frame();
  // One pixel of the target (top-left origin) as ARGB, after end_frame.
  DWORD read_pixel(int x, int y);
  // The whole target as ARGB, top row first, after end_frame.
  void read_pixels(DWORD* argb);

 private:
  struct gl_t;
  std::unique_ptr<gl_t> gl_;
};

// Waits until the current GL context has finished every command.
void gl_finish();

// The least a 16-bit A4R4G4B4 picture costs to reach the GPU: a texture made
// of the texels (rows of `width` texels, top row first) in the current
// context, finished and deleted.
void upload_a4r4g4b4_once(int width, int height, const void* texels);

// Compiles and links one program of the hand-written GL loops; 0 with the
// reason in `why` without an OpenGL 3.3 context or when the driver refuses it.
unsigned link_raw_program(const char* vertex_source, const char* fragment_source, const char** why);

}  // namespace host::gpu::x
