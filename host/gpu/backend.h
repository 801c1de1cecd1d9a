// What a back end does for the device: the adapter's facts, the window and
// context, and the work on pixels (uploads, read-backs, fills, copies, clears,
// draws). The device keeps all state and validation; a back end only turns
// the state it is handed into its own calls.
#pragma once

#include <memory>
#include <vector>

#include "host/gpu/d3d9.h"
#include "host/gpu/device_state.h"
#include "host/gpu/vertex_layout.h"

namespace host::gpu {

class surface_t;
class buffer_t;
struct texture_storage_t;

}  // namespace host::gpu

// An effect program as a back end keeps it.
struct host::gpu::program_t {
  virtual ~program_t() = default;
};

namespace host::gpu {

struct draw_call_t {
  D3DPRIMITIVETYPE type;
  UINT vertex_count;  // vertices (or indices) the primitive count covers
  const vertex_layout_t* layout;
  // Stream 0 from caller memory (the *UP draws), else the state's streams.
  const void* user_vertices = nullptr;
  UINT user_vertex_bytes = 0;
  UINT user_stride = 0;
  UINT first_vertex = 0;
  // Indices from caller memory or the state's index buffer.
  bool indexed = false;
  const void* user_indices = nullptr;
  UINT index_size = 2;
  UINT first_index = 0;
  INT base_vertex = 0;
  UINT min_vertex = 0;
  UINT vertex_span = 0;  // NumVertices of an indexed draw
};

class backend_t {
 public:
  virtual ~backend_t() = default;
  virtual const char* name() const = 0;

  // Adapter.
  virtual void identifier(D3DADAPTER_IDENTIFIER9& id) = 0;
  virtual D3DDISPLAYMODE desktop_mode() = 0;
  virtual std::vector<D3DDISPLAYMODE> display_modes() = 0;
  virtual UINT max_texture_size() = 0;

  // Device: window, context, presentation.
  virtual HRESULT start_device(const D3DPRESENT_PARAMETERS& pp, HWND window) = 0;
  virtual void stop_device() = 0;
  virtual HRESULT reset_device(const D3DPRESENT_PARAMETERS& pp) = 0;
  virtual HRESULT present(surface_t& back_buffer, const D3DPRESENT_PARAMETERS& pp) = 0;

  // Pixels. upload/download move a whole surface between its CPU copy and
  // the GPU; fill, blit and clear leave their result where the back end keeps it.
  virtual void upload(surface_t& surface) = 0;
  // Writes the whole surface from caller texels (rows of `pitch` bytes) and
  // leaves its CPU copy alone; true when done, false when the back end keeps
  // no pixels of its own apart from the CPU copy (the caller then writes that).
  virtual bool upload_texels(surface_t& surface, const BYTE* texels, UINT pitch) { return false; }
  virtual void download(surface_t& surface) = 0;
  // Copies rows [top, top + count) of columns [left, left + width) of a
  // 32-bit surface from the back end's own texels into `out`, rows width * 4
  // bytes apart, leaving the CPU copy alone; false when the back end keeps
  // none of its own (the caller then reads the CPU copy).
  virtual bool read_rows(surface_t& surface, UINT left, UINT top, UINT width, UINT count, BYTE* out) { return false; }
  // Whether the back end holds the surface's texels itself, as they were
  // last uploaded, and gives them back whole on download, so that the CPU
  // copy may go; the null back end keeps none but the CPU copy.
  virtual bool holds_texels(const surface_t& surface) const { return false; }
  virtual void upload_buffer(buffer_t& buffer, UINT offset, UINT size, bool discard) = 0;
  virtual void generate_mips(texture_storage_t& texture) = 0;
  virtual void fill(surface_t& surface, const RECT& rect, D3DCOLOR color) = 0;
  virtual void blit(surface_t& source, const RECT& source_rect, surface_t& dest, const RECT& dest_rect,
                    bool linear) = 0;
  // Clears the rectangles (already clipped to the viewport) of the bound targets.
  virtual void clear(device_state_t& state, const std::vector<RECT>& rects, DWORD flags, D3DCOLOR color, float z,
                     DWORD stencil) = 0;
  virtual void draw(device_state_t& state, const draw_call_t& call) = 0;

  virtual UINT program_count() const { return 0; }

  // Effect programs (see gpu.h). The null back end keeps empty ones.
  virtual std::unique_ptr<program_t> create_program(const char* vertex_source, const char* fragment_source) {
    return std::make_unique<program_t>();
  }
  virtual void set_uniform(program_t& program, const char* name, const float* values, const int* ints, UINT count) {}
};

std::unique_ptr<backend_t> make_gl_backend();    // null when OpenGL 3.3 cannot start
std::unique_ptr<backend_t> make_null_backend();

}  // namespace host::gpu
