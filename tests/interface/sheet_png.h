// The back buffer of a sheet test written out as an opaque PNG for review.
#pragma once

#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

#include "host/gpu/image/image.h"
#include "tests/platform/d3d/back_buffer.h"

namespace sheet_test {

// False with the reason when the buffer cannot be read or the file written.
inline bool SaveBackBuffer(IDirect3DDevice9* device, UINT width, UINT height, const std::string& path,
                           std::string* why) {
  const std::vector<D3DCOLOR> pixels = d3d_test::ReadBackBuffer(device);
  if (pixels.size() != std::size_t{width} * height) {
    *why = "the back buffer cannot be read";
    return false;
  }
  host::image::picture_t sheet;
  sheet.width = width;
  sheet.height = height;
  sheet.bgra.resize(pixels.size() * 4);
  for (std::size_t i = 0; i < pixels.size(); ++i) {
    const D3DCOLOR c = pixels[i] | 0xFF000000u;
    for (int k = 0; k < 4; ++k) sheet.bgra[i * 4 + k] = static_cast<std::uint8_t>(c >> (8 * k));
  }
  std::vector<std::uint8_t> bytes;
  if (!host::image::write_png(sheet, false, bytes, why)) return false;
  std::ofstream file(path, std::ios::binary);
  file.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  if (!file.good()) *why = "cannot write " + path;
  return file.good();
}

}  // namespace sheet_test
