/*
 * Turns a picture into what a textured draw needs: its texture, a source rectangle in picture
 * pixels and the scales from those pixels to texture coordinates. Rebind goes through Bind to swap
 * the picture under an unchanged rectangle. A failed Bind leaves texture and holder untouched, so
 * Rebind releases them itself.
 */
#include "ui/menu2/image_ref.h"

#include <algorithm>
#include <cfloat>

#include "platform/d3d/d3d_texture.h"

namespace menu2 {

// A picture 200 wide, held as 100 texels in a surface 128 wide, gets 100 / 128 / 200 = 0.00390625,
// so its right edge lands on 0.78125. A zero picture size gives 1, and FLT_MIN keeps the scales
// above zero.
void TextureCoordinateScales(const D3DTexture& picture, float* scale_u, float* scale_v) {
  const float dw = static_cast<float>(picture.imageWidth), dh = static_cast<float>(picture.imageHeight);
  const float tw = static_cast<float>(picture.surfaceWidth ? picture.surfaceWidth : 1);
  const float th = static_cast<float>(picture.surfaceHeight ? picture.surfaceHeight : 1);
  *scale_u = std::max(dw > 0 ? static_cast<float>(picture.contentWidth) / tw / dw : 1.0f, FLT_MIN);
  *scale_v = std::max(dh > 0 ? static_cast<float>(picture.contentHeight) / th / dh : 1.0f, FLT_MIN);
}

image_ref_t::~image_ref_t() = default;

bool image_ref_t::Bind(const std::shared_ptr<D3DTexture>& picture, const float* source) {
  IDirect3DTexture9* t = picture ? picture->Texture2D() : nullptr;
  if (!t) {
    whole = true;
    std::fill(rect, rect + 4, 0.0f);
    scale_u = scale_v = 1.0f;
    return false;
  }
  texture = com_ptr<IDirect3DTexture9>::share(t);
  holder = picture;
  TextureCoordinateScales(*picture, &scale_u, &scale_v);
  const float dw = static_cast<float>(picture->imageWidth), dh = static_cast<float>(picture->imageHeight);
  if (source) {
    std::copy(source, source + 4, rect);
    whole = false;
  } else {
    rect[0] = rect[1] = 0.0f;
    rect[2] = dw;
    rect[3] = dh;
    whole = true;
  }
  return true;
}

void image_ref_t::Rebind(const std::shared_ptr<D3DTexture>& picture) {
  set = true;
  // Bind writes rect on both paths, so the old rectangle is passed from a copy.
  float keep[4];
  std::copy(rect, rect + 4, keep);
  if (Bind(picture, whole ? nullptr : keep)) return;
  texture.reset();
  holder.reset();
}

}  // namespace menu2
