// A blurred, slightly darkened copy of what is already on the back buffer
// inside a screen rectangle: the rectangle is copied at half size into one
// shared texture and drawn back nine times with small offsets.
#pragma once

#include <memory>

#include "base/smart_ptr.h"
#include "core/process.h"
#include "host/base/win_types.h"

struct D3DTexture;

namespace menu2 {

class bokeh_t : public CVirtual, CNonCopyable {
 public:
  struct shared_t;
  bokeh_t();
  ~bokeh_t() override;
  void Draw(const RECT& rect, float opacity);

 private:
  std::shared_ptr<shared_t> shared_;
};

// One per program while any backdrop holds it; a device reset drops its
// texture, which the next draw makes again.
struct bokeh_t::shared_t : CNonCopyable {
  shared_t();
  ~shared_t();
  com_ptr<D3DTexture> texture;
  unsigned char must_recreate = 1;
  int width = 0, height = 0;
};

// Draws the backdrop into rect with opacity 0..1; a holder without a
// backdrop gets a new one.
void DrawBokeh(std::shared_ptr<CVirtual>& holder, const RECT& rect, float opacity);

}  // namespace menu2
