// For the tests that check a camp underline lies under its row's text: a GL
// device to draw the row on and read it back, and where the row's ink ends
// and the line begins in the picture.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "core/draw_nodes.h"
#include "host/gpu/image/image.h"
#include "platform/d3d/d3d_application.h"
#include "tests/platform/d3d/back_buffer_picture.h"
#include "tests/platform/d3d/d3d_fixture.h"

namespace camp_test {

// A GL device made when opened and destroyed with this object; the widgets
// that draw on it are made after it (a line is made for its device).
class gl_row_canvas_t {
 public:
  gl_row_canvas_t() = default;
  gl_row_canvas_t(const gl_row_canvas_t&) = delete;
  gl_row_canvas_t& operator=(const gl_row_canvas_t&) = delete;
  ~gl_row_canvas_t() {
    if (!app_) return;
    app_->Destroy();
    g_D3DApplication = nullptr;
  }

  // False where no GL back end exists (the test skips) or the device fails.
  bool open() {
    IDirect3D9* d3d = host::gpu::create_direct3d("gl");
    if (!d3d) return false;
    app_ = new D3DApplication();
    app_->direct3d = d3d;
    g_D3DApplication = app_;
    D3DPRESENT_PARAMETERS params = g_PresentParameters;
    return D3DApp::SetDevice(&params, D3DDEVTYPE_HAL) == S_OK;
  }

  // The nodes drawn in order over the background, blended as the camp
  // draws, and the back buffer read back.
  host::image::picture_t draw(const std::vector<std::shared_ptr<ostrel::draw::node_t>>& nodes, D3DCOLOR background,
                              ostrel::draw::state_t state) {
    IDirect3DDevice9* d = app_->device;
    d->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
    d->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
    d->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
    d->Clear(0, nullptr, D3DCLEAR_TARGET, background, 1.0f, 0);
    d->BeginScene();
    for (const auto& node : nodes) {
      node->prepare(state);
      node->draw(state);
    }
    d->EndScene();
    return d3d_test::BackBufferPicture(d);
  }

 private:
  D3DApplication* app_ = nullptr;
};

// The last row holding ink and the first holding the camp's blue line within
// the picture's first `width` columns; -1 for either when there is none.
struct ink_and_line_t {
  int ink_bottom = -1;
  int line_top = -1;
};

inline ink_and_line_t ink_and_line(const host::image::picture_t& picture, std::uint32_t width,
                                   const std::function<bool(int r, int g, int b)>& is_ink) {
  ink_and_line_t out;
  for (std::uint32_t y = 0; y < picture.height; ++y)
    for (std::uint32_t x = 0; x < width && x < picture.width; ++x) {
      const std::uint8_t* c = &picture.bgra[(static_cast<std::size_t>(y) * picture.width + x) * 4];
      const int r = c[2], g = c[1], b = c[0];
      if (is_ink(r, g, b)) out.ink_bottom = static_cast<int>(y);
      if (b > 0xc0 && r < 0xa0 && out.line_top < 0) out.line_top = static_cast<int>(y);
    }
  return out;
}

}  // namespace camp_test
