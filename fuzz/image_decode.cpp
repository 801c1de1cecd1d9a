// Picture files from outside (archives, loose files): every decoder must
// refuse damaged or impossible files without reading outside the buffer, and
// a picture reported decoded must hold exactly its texels. A decoded picture
// goes through the BMP form the image cache keeps and must come back equal.
#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzz/fuzz_roots.h"
#include "host/gpu/image/image.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::TempRoot();
  std::string why;
  host::image::picture_info_t info;
  const bool has_info = host::image::read_info(data, size, info, &why);
  host::image::picture_t picture;
  if (host::image::decode(data, size, picture, &why)) {
    if (!has_info || picture.width != info.width || picture.height != info.height) __builtin_trap();
    if (picture.width == 0 || picture.width > host::image::max_dimension) __builtin_trap();
    if (picture.bgra.size() != static_cast<std::size_t>(picture.width) * picture.height * 4) __builtin_trap();
    std::vector<std::uint8_t> bmp;
    host::image::picture_t back;
    if (picture.bgra.size() <= (1u << 20) && host::image::write_bmp(picture, bmp)) {
      if (!host::image::decode(bmp.data(), bmp.size(), back, &why) || back.bgra != picture.bgra) __builtin_trap();
    }
  }
  host::image::dds_t dds;
  if (host::image::decode_dds(data, size, dds, &why)) {
    const std::size_t faces = dds.info.cube ? 6 : 1;
    if (dds.surfaces.size() != faces * dds.info.levels) __builtin_trap();
  }
  return 0;
}
