// Picture files to pixels and back: the decoders behind the texture loaders
// (PNG, JPEG, BMP, TGA through stb_image; DDS read here) and the writers of
// screenshots and thumbnails (BMP, PNG through libpng, JPEG through libjpeg).
// Every decoder checks sizes against the bytes it holds and fails with a
// reason; nothing is reported decoded that was not.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <new>
#include <string>
#include <utility>
#include <vector>

#include "host/gpu/d3d9_types.h"

namespace host::image {

enum class file_kind_t { unknown, bmp, jpeg, tga, png, dds };

// One picture as 32-bit BGRA texels (D3DFMT_A8R8G8B8 in memory), rows top down.
struct picture_t {
  UINT width = 0;
  UINT height = 0;
  std::vector<std::uint8_t> bgra;  // width * height * 4

  DWORD texel(UINT x, UINT y) const;  // as a D3DCOLOR
};

// What a file holds without decoding the pixels.
struct picture_info_t {
  file_kind_t kind = file_kind_t::unknown;
  UINT width = 0;
  UINT height = 0;
  UINT levels = 1;  // mip levels stored in the file (DDS), else 1
  bool cube = false;
  D3DFORMAT format = D3DFMT_UNKNOWN;  // the file's own pixel format
};

// A decoded DDS: its levels (and faces) as pictures, face-major.
struct dds_t {
  picture_info_t info;
  std::vector<picture_t> surfaces;  // face * levels + level
};

// Largest width or height any decoder accepts, and the largest picture
// (256 MB of texels) a header may make it allocate.
constexpr UINT max_dimension = 16384;
constexpr std::uint64_t max_pixels = 1ull << 26;

file_kind_t sniff(const void* data, std::size_t size);
const char* kind_name(file_kind_t kind);

// false with a reason in *why for anything that is not a whole, sane picture.
bool read_info(const void* data, std::size_t size, picture_info_t& info, std::string* why);
// Level 0 (face 0 of a cube) of any supported file.
bool decode(const void* data, std::size_t size, picture_t& out, std::string* why);
bool decode_dds(const void* data, std::size_t size, dds_t& out, std::string* why);

// A BMP file in the one layout write_bmp writes, seen in place: its rows,
// bottom up, are the texels decode gives (opaque ones with alpha 0xFF).
struct own_bmp_t {
  const std::uint8_t* rows = nullptr;
  UINT width = 0;
  UINT height = 0;
  bool opaque = false;
};
// The file seen in place, its header's facts in info; false for any other.
bool view_own_bmp(const void* data, std::size_t size, own_bmp_t& out, picture_info_t& info);
// Its rows top first into memory pitch bytes a row apart.
void copy_own_bmp(const own_bmp_t& bmp, std::uint8_t* to, std::size_t pitch);

// Half-size box filter of a picture (a side of 1 stays 1): the next mip level.
picture_t half_size(const picture_t& source);
// Resampled to the given size (point or bilinear).
picture_t resize(const picture_t& source, UINT width, UINT height, bool linear);

// Rows of 32-bit BGRA texels seen where they lie (a picture, or a locked
// surface), `pitch` bytes apart, top row first; or, with `fetch`, handed
// out by it a row at a time (each valid until the next). With `opaque` the
// fourth byte of a texel is no alpha (X8R8G8B8) and is written as 0xFF.
struct bgra_rows_t {
  const std::uint8_t* top = nullptr;
  std::size_t pitch = 0;
  UINT width = 0;
  UINT height = 0;
  bool opaque = false;
  std::function<const std::uint8_t*(UINT y)> fetch;

  const std::uint8_t* row(UINT y) const { return fetch ? fetch(y) : top + static_cast<std::size_t>(y) * pitch; }
};
bgra_rows_t rows_of(const picture_t& picture);

// Writers. alpha: keep the alpha channel (PNG and 32-bit BMP); else opaque
// (a BMP then has no alpha mask, so it reads back as X8R8G8B8).
bool write_bmp(const bgra_rows_t& rows, std::vector<std::uint8_t>& out, bool alpha = true);

// Bytes a resize leaves unset, for memory written whole before it is read:
// a picture's texels are then written once, not cleared first.
template <class T>
struct uninitialized_allocator : std::allocator<T> {
  template <class U>
  struct rebind {
    using other = uninitialized_allocator<U>;
  };
  uninitialized_allocator() = default;
  template <class U>
  uninitialized_allocator(const uninitialized_allocator<U>&) noexcept {}
  template <class U>
  void construct(U* p) noexcept {
    ::new (static_cast<void*>(p)) U;
  }
  template <class U, class... Args>
  void construct(U* p, Args&&... args) {
    ::new (static_cast<void*>(p)) U(std::forward<Args>(args)...);
  }
};
using byte_buffer_t = std::vector<std::uint8_t, uninitialized_allocator<std::uint8_t>>;

// The picture of any file decode reads as write_bmp writes it, keeping the
// alpha channel unless the file has none (it reads as X8R8G8B8): the form
// the image cache keeps. A plain PNG goes into it straight, without a
// picture between.
bool decode_to_bmp(const void* data, std::size_t size, byte_buffer_t& out, std::string* why);
bool write_png(const bgra_rows_t& rows, bool alpha, std::vector<std::uint8_t>& out, std::string* why);
bool write_jpeg(const bgra_rows_t& rows, int quality, std::vector<std::uint8_t>& out, std::string* why);
bool write_bmp(const picture_t& picture, std::vector<std::uint8_t>& out, bool alpha = true);
bool write_png(const picture_t& picture, bool alpha, std::vector<std::uint8_t>& out, std::string* why);
bool write_jpeg(const picture_t& picture, int quality, std::vector<std::uint8_t>& out, std::string* why);

}  // namespace host::image
