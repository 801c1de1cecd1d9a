// A reference of the appearances to a picture: the shared picture, its
// Direct3D texture (one reference of its own), the source rectangle and the
// texture-coordinate scales.
#pragma once

#include <memory>

#include "base/smart_ptr.h"
#include "host/gpu/d3d9.h"

struct D3DTexture;

namespace menu2 {

// Texture coordinate per picture pixel of a picture's texture (which may be
// larger than the picture, and hold it scaled down).
void TextureCoordinateScales(const D3DTexture& picture, float* scale_u, float* scale_v);

struct image_ref_t {
  image_ref_t() = default;
  image_ref_t(const image_ref_t&) = delete;
  image_ref_t& operator=(const image_ref_t&) = delete;
  ~image_ref_t();

  // Binds the picture with a source rectangle in picture pixels (null: the
  // whole picture); false, with the whole picture and unit scales, when the
  // picture has no texture.
  bool Bind(const std::shared_ptr<D3DTexture>& picture, const float* rect);
  // Binds another picture with the same rectangle (or the whole picture);
  // when that fails the reference holds nothing at all.
  void Rebind(const std::shared_ptr<D3DTexture>& picture);

  bool set = false;
  std::shared_ptr<D3DTexture> holder;
  com_ptr<IDirect3DTexture9> texture;
  bool whole = true;
  float rect[4] = {0, 0, 0, 0};
  float scale_u = 1.0f, scale_v = 1.0f;
};

}  // namespace menu2
