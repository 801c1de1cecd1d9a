// A frame of the GL back end recorded at the GL level and drawn again by a
// hand-written loop: the yardstick for what the device layer costs on top of
// the GL work a frame needs. While a recording runs, the back end reports
// each draw, clear, fill, copy and mipmap build just before it makes the GL
// call; the recorder reads what GL then holds (program, uniform values,
// vertex arrays, textures and samplers, targets, every fixed state). The
// replay owns copies of all of it: the same shader texts compiled again,
// buffers and textures copied, targets made afresh at their sizes and
// formats. Each frame it sets only the states and uniforms that change from
// one draw to the next, as a loop written for this frame would.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "host/base/win_types.h"

namespace host::gpu::x {

struct raw_frame_record_t;

// Non-null while a frame is recorded; the back end's hooks test it first.
extern raw_frame_record_t* g_raw_frame_record;

// The back end's hooks, each made with the state of the call it precedes.
// A draw: index_offset in bytes (indexed), else first vertex. The stream
// buffers hold caller memory: their bytes are copied at each draw.
void raw_record_draw(unsigned mode, int count, bool indexed, unsigned index_type, std::uintptr_t index_offset,
                     int base_vertex, int first_vertex, unsigned stream_vertices, unsigned stream_indices);
// A clear of the bound draw framebuffer inside the scissor box.
void raw_record_clear(unsigned bits);
// A rectangle of a texture level (or cube face) filled with one colour.
void raw_record_fill(unsigned texture, unsigned face, int level, const RECT& rect, DWORD argb);
// A copy between the bound read and draw framebuffers' first colours.
void raw_record_blit(const RECT& source, const RECT& dest, bool linear);
void raw_record_mipmaps(unsigned texture, unsigned target);
// A buffer written while recording: drawn from later, its bytes are copied per draw.
void raw_record_buffer_written(unsigned buffer);

struct raw_frame_counts_t {
  int draws = 0, clears = 0, fills = 0, blits = 0, mipmaps = 0;
  int programs = 0, textures = 0, targets = 0, buffers = 0;
  int skipped = 0;  // ops into the window's own framebuffer
  long long triangles = 0;
};

class raw_frame_t {
 public:
  raw_frame_t();
  ~raw_frame_t();
  raw_frame_t(const raw_frame_t&) = delete;
  raw_frame_t& operator=(const raw_frame_t&) = delete;

  // Starts recording the GL back end's calls (its context must be current).
  void begin_record();
  // Ends it and builds the replay's own copies; false (with a reason) when
  // something recorded cannot be copied.
  bool end_record(const char** why);
  const raw_frame_counts_t& counts() const;
  // Every recorded op in order, then a wait for the GPU; leaves the GL state
  // the back end cached as it found it.
  void draw_frame();
  // The colour target of the last op as ARGB, top row first.
  bool read_last_target(std::vector<DWORD>& argb, int& width, int& height);

 private:
  struct impl_t;
  std::unique_ptr<impl_t> impl_;
};

}  // namespace host::gpu::x
