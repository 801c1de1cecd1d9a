// What fuzz targets that draw need: the null device as the program's device,
// and a plain grey picture to stand for the pictures they load.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "host/gpu/gpu.h"
#include "host/gpu/image/image.h"
#include "platform/d3d/d3d_application.h"

namespace fuzz {

inline bool MakeNullDevice() {
  IDirect3D9* d3d = host::gpu::create_direct3d("null");
  if (!d3d) return false;
  g_D3DApplication = new D3DApplication();
  g_D3DApplication->direct3d = d3d;
  D3DPRESENT_PARAMETERS params = g_PresentParameters;
  return SUCCEEDED(D3DApp::SetDevice(&params, D3DDEVTYPE_HAL));
}

// A square PNG of one mid-grey colour; empty when it cannot be encoded.
inline std::string GreyPng(int size) {
  host::image::picture_t picture;
  picture.width = picture.height = size;
  picture.bgra.assign(static_cast<std::size_t>(size) * size * 4, 0x80);
  std::vector<std::uint8_t> png;
  if (!host::image::write_png(picture, true, png, nullptr)) return {};
  return std::string(png.begin(), png.end());
}

}  // namespace fuzz
