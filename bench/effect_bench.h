// What the effect benchmarks share: white stand-in pictures for the names
// their effects load, so no frame looks for a missing file. Their frames are
// timed by the thread's CPU clock (ThreadMs), so other programs on the
// machine do not count.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

#include "bench/paired_timing.h"
#include "host/fs/fs.h"
#include "host/gpu/image/image.h"
#include "tests/support/temp_roots.h"

namespace bench {

inline bool WriteWhiteEffectPictures(const test_support::temp_roots_t& roots, std::initializer_list<const char*> names) {
  host::image::picture_t picture;
  picture.width = picture.height = 64;
  picture.bgra.assign(64 * 64 * 4, 0xFF);
  std::vector<std::uint8_t> png;
  if (!host::image::write_png(picture, true, png, nullptr)) return false;
  const std::string folder = roots.root(host::fs::folder_t::data) + "bmp/effect/";
  if (!host::fs::create_folders(folder)) return false;
  for (const char* name : names)
    if (!host::fs::replace_file(folder + name + ".png", std::string(png.begin(), png.end()))) return false;
  return true;
}

}  // namespace bench
