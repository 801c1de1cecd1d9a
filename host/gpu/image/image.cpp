// Decoders and writers of picture files. libpng reads PNG and libjpeg JPEG
// (both hardened against hostile files); stb_image reads BMP and TGA; DDS
// (uncompressed, DXT1 to DXT5, cube maps) is read here because the device has
// no block-compressed formats and needs the texels expanded.
#include "host/gpu/image/image.h"

#include <algorithm>
#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <limits>
#include <memory>
#include <new>

#include <jpeglib.h>
#include <libdeflate.h>
#include <jerror.h>
#include <png.h>
#include <zlib.h>

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wsign-compare"
#pragma GCC diagnostic ignored "-Wunused-function"
#pragma GCC diagnostic ignored "-Wimplicit-fallthrough"
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#define STB_IMAGE_IMPLEMENTATION
#define STBI_NO_STDIO
#define STBI_ONLY_BMP
#define STBI_ONLY_TGA
#define STBI_MAX_DIMENSIONS 16384
#include <stb_image.h>
#pragma GCC diagnostic pop

namespace host::image {
namespace {

// Every PNG file's first eight bytes.
constexpr std::uint8_t kPngSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};

bool fail(std::string* why, const char* text) {
  if (why) *why = text;
  return false;
}

// A picture size any decoder may allocate for.
bool size_in_range(std::uint64_t w, std::uint64_t h) {
  return w > 0 && h > 0 && w <= max_dimension && h <= max_dimension && w * h <= max_pixels;
}

std::uint32_t le32(const std::uint8_t* p) {
  return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
         (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}
std::uint16_t le16(const std::uint8_t* p) { return static_cast<std::uint16_t>(p[0] | (p[1] << 8)); }

template <class Bytes>
void put16(Bytes& out, std::uint32_t v) {
  out.push_back(static_cast<std::uint8_t>(v));
  out.push_back(static_cast<std::uint8_t>(v >> 8));
}
template <class Bytes>
void put32(Bytes& out, std::uint32_t v) {
  put16(out, v & 0xFFFF);
  put16(out, v >> 16);
}

bool tga_header_plausible(const std::uint8_t* p, std::size_t size) {
  if (size < 18) return false;
  const std::uint8_t map_type = p[1], type = p[2], bits = p[16];
  if (map_type > 1) return false;
  if (type != 1 && type != 2 && type != 3 && type != 9 && type != 10 && type != 11) return false;
  if (le16(p + 12) == 0 || le16(p + 14) == 0) return false;
  return bits == 8 || bits == 15 || bits == 16 || bits == 24 || bits == 32;
}

// Whether a BMP or TGA file holds at least the bytes its texels need (run-
// length packets cover at most 128 texels each).
bool body_fits(file_kind_t kind, const std::uint8_t* p, std::size_t size, std::uint64_t pixels) {
  if (kind == file_kind_t::bmp) {
    if (size < 34) return false;
    const std::uint32_t header = le32(p + 14);
    const std::uint64_t width = header == 12 ? le16(p + 18) : le32(p + 18);
    const std::uint32_t bits = header == 12 ? le16(p + 24) : le16(p + 28);
    const std::uint32_t compression = header == 12 ? 0 : le32(p + 30);
    // Run-length bodies are refused by stb itself; it reads every other
    // compression value (bit fields, or a value no writer uses) as raw rows.
    if (compression == 1 || compression == 2) return true;
    const std::uint64_t rows = width ? pixels / width : 0;
    const std::uint64_t pitch = (width * bits + 31) / 32 * 4;
    return le32(p + 10) + pitch * rows <= size;
  }
  if (kind == file_kind_t::tga) {
    const std::uint64_t map = p[1] ? static_cast<std::uint64_t>(le16(p + 5)) * ((p[7] + 7) / 8) : 0;
    const std::uint64_t start = 18 + p[0] + map;
    const std::uint64_t texel = (p[16] + 7) / 8;
    const std::uint64_t need = p[2] >= 9 ? (pixels + 127) / 128 * (1 + texel) : pixels * texel;
    return start + need <= size;
  }
  return true;
}

// The one layout write_bmp writes: a version 4 header, 32 bits a texel with
// the bit fields of A8R8G8B8 (the alpha field zero for an opaque picture),
// rows bottom up. The image cache stores every picture so and the texture
// loader reads each back: its texels are the file's bytes, so their rows are
// copied whole instead of read a byte at a time. What comes out is what stb
// makes of the same file: without an alpha field every texel is opaque, with
// one even a picture clear everywhere stays clear. read_info has checked the
// body's size.
bool own_bmp_layout(const std::uint8_t* p, std::size_t size, const picture_info_t& info, own_bmp_t& out) {
  if (size < 122 || le32(p + 10) != 122 || le32(p + 14) != 108 || le16(p + 26) != 1 || le16(p + 28) != 32 ||
      le32(p + 30) != 3 || le32(p + 54) != 0x00FF0000 || le32(p + 58) != 0x0000FF00 || le32(p + 62) != 0x000000FF)
    return false;
  const std::uint32_t alpha = le32(p + 66);
  const std::uint32_t height = le32(p + 22);
  if ((alpha != 0 && alpha != 0xFF000000) || le32(p + 18) != info.width || height != info.height) return false;
  out.rows = p + 122;
  out.width = info.width;
  out.height = info.height;
  out.opaque = !alpha;
  return true;
}

bool decode_own_bmp(const std::uint8_t* p, std::size_t size, const picture_info_t& info, picture_t& out) {
  own_bmp_t bmp;
  if (!own_bmp_layout(p, size, info, bmp)) return false;
  const std::size_t row = static_cast<std::size_t>(info.width) * 4;
  out.width = info.width;
  out.height = info.height;
  out.bgra.resize(row * info.height);
  copy_own_bmp(bmp, out.bgra.data(), row);
  return true;
}

// stb reads a paletted BMP's palette from the bytes between its headers and
// its texels and leaves the entries past them unset (for an OS/2 header it
// also counts four entries fewer than the file holds), so an index past a
// short palette would read whatever memory held. A copy whose palette is
// padded with black to every index its depth can name reads the same on
// every load; `copy` stays empty when the file needs no padding. False for
// a paletted file whose texels start inside its headers.
bool bmp_with_full_palette(const std::uint8_t* p, std::size_t size, std::vector<std::uint8_t>& copy) {
  copy.clear();
  if (size < 30) return true;
  const std::uint32_t header = le32(p + 14);
  const std::uint32_t bits = header == 12 ? le16(p + 24) : le16(p + 28);
  const std::uint32_t compression = header == 12 || size < 34 ? 0 : le32(p + 30);
  if ((bits != 1 && bits != 4 && bits != 8) || compression != 0) return true;
  const std::uint64_t offset = le32(p + 10);
  if (offset < 14 + static_cast<std::uint64_t>(header) || offset > size) return false;
  // stb counts (offset - counted_from) / entry entries from the end of the
  // headers and skips what follows them up to the texels.
  const std::uint64_t entry = header == 12 ? 3 : 4;
  const std::uint64_t counted_from = 14 + (header == 12 ? 24 : static_cast<std::uint64_t>(header));
  const std::uint64_t full = counted_from + (std::uint64_t{1} << bits) * entry;
  if (offset >= full) return true;
  const std::size_t padding = static_cast<std::size_t>(full - offset);
  copy.reserve(size + padding);
  copy.insert(copy.end(), p, p + offset);
  copy.insert(copy.end(), padding, 0);
  copy.insert(copy.end(), p + offset, p + size);
  for (std::size_t i = 0; i < 4; ++i) copy[10 + i] = static_cast<std::uint8_t>(full >> (8 * i));
  return true;
}

// ---- DDS -----------------------------------------------------------------

constexpr std::uint32_t kDdsHeader = 128;  // magic + 124-byte header
constexpr std::uint32_t kMipCount = 0x20000;
constexpr std::uint32_t kAlphaPixels = 0x1, kAlphaOnly = 0x2, kFourCC = 0x4, kRgb = 0x40, kLuminance = 0x20000;
constexpr std::uint32_t kCubeMap = 0x200, kAllFaces = 0xFC00, kVolume = 0x200000;

struct dds_layout_t {
  picture_info_t info;
  std::uint32_t fourcc = 0;  // DXTn, else 0
  std::uint32_t bits = 0;
  std::uint32_t masks[4] = {};  // r, g, b, a
  std::uint32_t pf_flags = 0;
};

std::uint64_t level_bytes(const dds_layout_t& l, UINT w, UINT h) {
  if (l.fourcc) {
    const std::uint64_t block = l.fourcc == D3DFMT_DXT1 ? 8 : 16;
    return ((w + 3ull) / 4) * ((h + 3ull) / 4) * block;
  }
  return static_cast<std::uint64_t>(w) * h * (l.bits / 8);
}

D3DFORMAT rgb_format(const dds_layout_t& l) {
  const std::uint32_t* m = l.masks;
  const bool a = l.pf_flags & kAlphaPixels;
  if (l.pf_flags & kLuminance) return l.bits == 16 && a ? D3DFMT_A8L8 : D3DFMT_L8;
  if (l.pf_flags & kAlphaOnly) return D3DFMT_A8;
  if (l.bits == 24) return D3DFMT_R8G8B8;
  if (l.bits == 16) {
    if (m[0] == 0xF800 && m[1] == 0x07E0 && m[2] == 0x001F) return D3DFMT_R5G6B5;
    if (m[0] == 0x7C00 && m[1] == 0x03E0 && m[2] == 0x001F) return a ? D3DFMT_A1R5G5B5 : D3DFMT_X1R5G5B5;
    if (m[0] == 0x0F00 && m[1] == 0x00F0 && m[2] == 0x000F) return a ? D3DFMT_A4R4G4B4 : D3DFMT_X4R4G4B4;
  }
  return a ? D3DFMT_A8R8G8B8 : D3DFMT_X8R8G8B8;
}

bool parse_dds_header(const std::uint8_t* p, std::size_t size, dds_layout_t& l, std::string* why) {
  if (size < kDdsHeader || std::memcmp(p, "DDS ", 4) != 0) return fail(why, "not a DDS file");
  if (le32(p + 4) != 124 || le32(p + 76) != 32) return fail(why, "DDS header size is wrong");
  const std::uint32_t flags = le32(p + 8);
  const UINT height = le32(p + 12), width = le32(p + 16);
  if (width == 0 || height == 0 || width > max_dimension || height > max_dimension)
    return fail(why, "DDS size is out of range");
  UINT levels = (flags & kMipCount) ? le32(p + 28) : 1;
  if (levels == 0) levels = 1;
  UINT most = 1;
  for (UINT s = std::max(width, height); s > 1; s >>= 1) ++most;
  if (levels > most) return fail(why, "DDS has more mip levels than its size allows");
  l.pf_flags = le32(p + 80);
  const std::uint32_t fourcc = le32(p + 84);
  l.bits = le32(p + 88);
  for (int i = 0; i < 4; ++i) l.masks[i] = le32(p + 92 + 4 * i);
  const std::uint32_t caps2 = le32(p + 112);
  if (caps2 & kVolume) return fail(why, "DDS volume textures are not supported");
  l.info.kind = file_kind_t::dds;
  l.info.width = width;
  l.info.height = height;
  l.info.levels = levels;
  if (caps2 & kCubeMap) {
    if ((caps2 & kAllFaces) != kAllFaces) return fail(why, "DDS cube map lacks faces");
    if (width != height) return fail(why, "DDS cube map is not square");
    l.info.cube = true;
  }
  if (l.pf_flags & kFourCC) {
    if (fourcc == D3DFMT_DXT2 || fourcc == D3DFMT_DXT3) l.fourcc = D3DFMT_DXT3;
    else if (fourcc == D3DFMT_DXT4 || fourcc == D3DFMT_DXT5) l.fourcc = D3DFMT_DXT5;
    else if (fourcc == D3DFMT_DXT1) l.fourcc = D3DFMT_DXT1;
    else return fail(why, "DDS pixel format is not supported");
    // The device has no block-compressed formats: the texels are expanded.
    l.info.format = D3DFMT_A8R8G8B8;
  } else if (l.pf_flags & (kRgb | kLuminance | kAlphaOnly)) {
    if (l.bits != 8 && l.bits != 16 && l.bits != 24 && l.bits != 32)
      return fail(why, "DDS bit count is not supported");
    l.info.format = rgb_format(l);
  } else {
    return fail(why, "DDS pixel format is not supported");
  }
  std::uint64_t total = 0;
  for (UINT i = 0; i < levels; ++i)
    total += level_bytes(l, std::max(width >> i, 1u), std::max(height >> i, 1u));
  if (l.info.cube) total *= 6;
  if (total > size - kDdsHeader) return fail(why, "DDS data is truncated");
  return true;
}

std::uint8_t scale_channel(std::uint32_t pixel, std::uint32_t mask) {
  if (!mask) return 0;
  const int shift = __builtin_ctz(mask);
  const std::uint64_t max = static_cast<std::uint64_t>(mask) >> shift;
  const std::uint64_t v = (pixel & mask) >> shift;
  return static_cast<std::uint8_t>((v * 255 + max / 2) / max);
}

void decode_rgb(const dds_layout_t& l, const std::uint8_t* src, picture_t& out) {
  const UINT bytes = l.bits / 8;
  const std::size_t count = static_cast<std::size_t>(out.width) * out.height;
  for (std::size_t i = 0; i < count; ++i, src += bytes) {
    std::uint32_t px = 0;
    for (UINT b = 0; b < bytes; ++b) px |= static_cast<std::uint32_t>(src[b]) << (8 * b);
    std::uint8_t* d = &out.bgra[i * 4];
    if (l.pf_flags & kAlphaOnly) {
      d[0] = d[1] = d[2] = 0;
      d[3] = scale_channel(px, l.masks[3] ? l.masks[3] : 0xFF);
      continue;
    }
    if (l.pf_flags & kLuminance) {
      d[0] = d[1] = d[2] = scale_channel(px, l.masks[0] ? l.masks[0] : 0xFF);
    } else {
      d[2] = scale_channel(px, l.masks[0]);
      d[1] = scale_channel(px, l.masks[1]);
      d[0] = scale_channel(px, l.masks[2]);
    }
    d[3] = (l.pf_flags & kAlphaPixels) ? scale_channel(px, l.masks[3]) : 255;
  }
}

void color565(std::uint16_t c, std::uint8_t* bgr) {
  bgr[2] = static_cast<std::uint8_t>(((c >> 11) & 31) * 255 / 31);
  bgr[1] = static_cast<std::uint8_t>(((c >> 5) & 63) * 255 / 63);
  bgr[0] = static_cast<std::uint8_t>((c & 31) * 255 / 31);
}

void decode_dxt(const dds_layout_t& l, const std::uint8_t* src, picture_t& out) {
  const UINT bw = (out.width + 3) / 4, bh = (out.height + 3) / 4;
  const bool dxt1 = l.fourcc == D3DFMT_DXT1;
  for (UINT by = 0; by < bh; ++by) {
    for (UINT bx = 0; bx < bw; ++bx) {
      std::uint8_t alpha[16];
      std::fill(alpha, alpha + 16, 255);
      if (l.fourcc == D3DFMT_DXT3) {
        for (int i = 0; i < 16; ++i) {
          const int nibble = (src[i / 2] >> ((i & 1) * 4)) & 15;
          alpha[i] = static_cast<std::uint8_t>(nibble * 17);
        }
        src += 8;
      } else if (l.fourcc == D3DFMT_DXT5) {
        std::uint8_t a[8];
        a[0] = src[0];
        a[1] = src[1];
        if (a[0] > a[1]) {
          for (int i = 1; i < 7; ++i) a[i + 1] = static_cast<std::uint8_t>(((7 - i) * a[0] + i * a[1]) / 7);
        } else {
          for (int i = 1; i < 5; ++i) a[i + 1] = static_cast<std::uint8_t>(((5 - i) * a[0] + i * a[1]) / 5);
          a[6] = 0;
          a[7] = 255;
        }
        std::uint64_t bits = 0;
        for (int i = 0; i < 6; ++i) bits |= static_cast<std::uint64_t>(src[2 + i]) << (8 * i);
        for (int i = 0; i < 16; ++i) alpha[i] = a[(bits >> (3 * i)) & 7];
        src += 8;
      }
      const std::uint16_t c0 = le16(src), c1 = le16(src + 2);
      std::uint8_t colors[4][4] = {};
      color565(c0, colors[0]);
      color565(c1, colors[1]);
      colors[0][3] = colors[1][3] = 255;
      const bool four = !dxt1 || c0 > c1;
      for (int k = 0; k < 3; ++k) {
        if (four) {
          colors[2][k] = static_cast<std::uint8_t>((2 * colors[0][k] + colors[1][k]) / 3);
          colors[3][k] = static_cast<std::uint8_t>((colors[0][k] + 2 * colors[1][k]) / 3);
        } else {
          colors[2][k] = static_cast<std::uint8_t>((colors[0][k] + colors[1][k]) / 2);
          colors[3][k] = 0;
        }
      }
      colors[2][3] = 255;
      colors[3][3] = four ? 255 : 0;
      const std::uint32_t indices = le32(src + 4);
      src += 8;
      for (int i = 0; i < 16; ++i) {
        const UINT x = bx * 4 + (i & 3), y = by * 4 + (i >> 2);
        if (x >= out.width || y >= out.height) continue;
        const std::uint8_t* c = colors[(indices >> (2 * i)) & 3];
        std::uint8_t* d = &out.bgra[(static_cast<std::size_t>(y) * out.width + x) * 4];
        d[0] = c[0];
        d[1] = c[1];
        d[2] = c[2];
        d[3] = dxt1 ? c[3] : alpha[i];
      }
    }
  }
}

// ---- Writers ---------------------------------------------------------------

// A PNG chunk's big-endian word.
void put_be32(std::vector<std::uint8_t>& out, std::uint32_t v) {
  for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<std::uint8_t>(v >> shift));
}

// Opens a chunk of the kind: its length word, set when it is closed, and
// its kind. Returns where the chunk starts, for end_png_chunk.
std::size_t begin_png_chunk(std::vector<std::uint8_t>& out, const char (&kind)[5]) {
  const std::size_t at = out.size();
  put_be32(out, 0);
  out.insert(out.end(), kind, kind + 4);
  return at;
}

// Closes the chunk whose length word starts at `at`: its length is set and
// the checksum of its kind and body appended.
void end_png_chunk(std::vector<std::uint8_t>& out, std::size_t at) {
  const std::size_t body = out.size() - at - 8;
  for (int i = 0; i < 4; ++i) out[at + i] = static_cast<std::uint8_t>(body >> (24 - 8 * i));
  put_be32(out, libdeflate_crc32(0, out.data() + at + 4, body + 4));
}

struct jpeg_error_t {
  jpeg_error_mgr base;
  std::jmp_buf jump;
  char text[JMSG_LENGTH_MAX];
};
void jpeg_on_error(j_common_ptr info) {
  auto* e = reinterpret_cast<jpeg_error_t*>(info->err);
  info->err->format_message(info, e->text);
  std::longjmp(e->jump, 1);
}


// ---- PNG and JPEG readers -------------------------------------------------

std::uint32_t be32(const std::uint8_t* p) {
  return (static_cast<std::uint32_t>(p[0]) << 24) | (static_cast<std::uint32_t>(p[1]) << 16) |
         (static_cast<std::uint32_t>(p[2]) << 8) | static_cast<std::uint32_t>(p[3]);
}

// Undoes one row's filter in place; false for a filter PNG does not have.
bool unfilter_row(std::uint8_t filter, std::uint8_t* row, const std::uint8_t* above, std::size_t bytes,
                  std::size_t bpp) {
  switch (filter) {
    case 0: return true;
    case 1:
      for (std::size_t i = bpp; i < bytes; ++i) row[i] = static_cast<std::uint8_t>(row[i] + row[i - bpp]);
      return true;
    case 2:
      if (above)
        for (std::size_t i = 0; i < bytes; ++i) row[i] = static_cast<std::uint8_t>(row[i] + above[i]);
      return true;
    case 3:
      for (std::size_t i = 0; i < bytes; ++i) {
        const unsigned left = i >= bpp ? row[i - bpp] : 0, up = above ? above[i] : 0;
        row[i] = static_cast<std::uint8_t>(row[i] + ((left + up) >> 1));
      }
      return true;
    case 4:
      for (std::size_t i = 0; i < bytes; ++i) {
        const int a = i >= bpp ? row[i - bpp] : 0, b = above ? above[i] : 0;
        const int c = i >= bpp && above ? above[i - bpp] : 0;
        const int pa = std::abs(b - c), pb = std::abs(a - c), pc = std::abs(a + b - 2 * c);
        const int predictor = pa <= pb && pa <= pc ? a : (pb <= pc ? b : c);
        row[i] = static_cast<std::uint8_t>(row[i] + predictor);
      }
      return true;
    default: return false;
  }
}

// The plain PNG files the game's own pictures are (8-bit RGB or RGBA, not
// interlaced, no chunk but the header, the data and the end), unpacked with
// libdeflate, which inflates several times faster than libpng's zlib; the
// texels are the file's own, as libpng gives them for such a file. False,
// with nothing decided, for any other file or any doubt (a checksum or the
// amount of data that does not agree): libpng then reads it and says why it
// fails where it does.
struct plain_png_t {
  std::uint32_t width = 0, height = 0;
  std::size_t channels = 0;
  // The data, where one chunk holds it all, or else gathered from its chunks.
  const std::uint8_t* data = nullptr;
  std::size_t data_size = 0;
  std::vector<std::uint8_t> gathered;

  std::size_t row_bytes() const { return std::size_t{width} * channels; }
  std::size_t filtered_bytes() const { return (row_bytes() + 1) * height; }
};

bool parse_plain_png(const std::uint8_t* p, std::size_t size, plain_png_t& png) {
  if (size < 8 || std::memcmp(p, kPngSignature, 8) != 0) return false;
  bool data_ended = false, ended = false;
  for (std::size_t at = 8; !ended;) {
    if (size - at < 12) return false;
    const std::uint32_t length = be32(p + at);
    if (length > size - at - 12) return false;
    const std::uint8_t* kind = p + at + 4;
    const std::uint8_t* body = kind + 4;
    if (libdeflate_crc32(0, kind, length + 4) != be32(body + length)) return false;
    if (at == 8) {
      if (std::memcmp(kind, "IHDR", 4) != 0 || length != 13) return false;
      png.width = be32(body);
      png.height = be32(body + 4);
      if (body[8] != 8 || (body[9] != 2 && body[9] != 6) || body[10] || body[11] || body[12]) return false;
      if (!size_in_range(png.width, png.height)) return false;
      png.channels = body[9] == 6 ? 4 : 3;
    } else if (std::memcmp(kind, "IDAT", 4) == 0) {
      if (data_ended) return false;
      if (png.data && png.gathered.empty()) png.gathered.assign(png.data, png.data + png.data_size);
      if (png.data) {
        png.gathered.insert(png.gathered.end(), body, body + length);
        png.data = png.gathered.data();
        png.data_size = png.gathered.size();
      } else {
        png.data = body;
        png.data_size = length;
      }
    } else if (std::memcmp(kind, "IEND", 4) == 0) {
      if (length != 0) return false;
      ended = true;
    } else {
      return false;
    }
    if (png.data && std::memcmp(kind, "IDAT", 4) != 0) data_ended = true;
    at += 12 + static_cast<std::size_t>(length);
  }
  return png.data != nullptr;
}

// One row of the file's RGBA or RGB texels as BGRA texels (RGB ones opaque).
void texels_of_row(const std::uint8_t* c, std::uint8_t* texel, std::uint32_t width, std::size_t channels) {
  if (channels == 4) {
    // A texel at a time as a 32-bit word, red and blue swapped: a loop the
    // compiler turns into vector code.
    for (std::uint32_t x = 0; x < width; ++x) {
      std::uint32_t v;
      std::memcpy(&v, c + std::size_t{x} * 4, 4);
      v = (v & 0xFF00FF00u) | ((v >> 16) & 0xFFu) | ((v & 0xFFu) << 16);
      std::memcpy(texel + std::size_t{x} * 4, &v, 4);
    }
    return;
  }
  for (std::uint32_t x = 0; x < width; ++x, texel += 4, c += 3) {
    texel[0] = c[2];
    texel[1] = c[1];
    texel[2] = c[0];
    texel[3] = 0xFF;
  }
}

// Inflates the file's rows into `filtered` (png.filtered_bytes() of it) and
// turns row y into texels at texels_at(y). Texels `apart` from `filtered`
// let each row be unfiltered where it lies; else they may lie inside it, as
// long as row y's start no later than its own bytes do, and each row is
// unfiltered in a copy of its own before its texels are written.
template <class At>
bool unpack_plain_png(const plain_png_t& png, std::uint8_t* filtered, At texels_at, bool apart) {
  struct free_t {
    void operator()(libdeflate_decompressor* d) const { libdeflate_free_decompressor(d); }
  };
  thread_local std::unique_ptr<libdeflate_decompressor, free_t> inflater(libdeflate_alloc_decompressor());
  if (!inflater) return false;
  std::size_t used = 0;
  if (libdeflate_zlib_decompress_ex(inflater.get(), png.data, png.data_size, filtered, png.filtered_bytes(), &used,
                                    nullptr) != LIBDEFLATE_SUCCESS ||
      used != png.data_size)
    return false;
  const std::size_t row_bytes = png.row_bytes();
  std::vector<std::uint8_t> rows(apart ? 0 : 2 * row_bytes);  // this row and the one above, unfiltered
  for (std::uint32_t y = 0; y < png.height; ++y) {
    std::uint8_t* from = filtered + y * (row_bytes + 1);
    std::uint8_t* row = from + 1;
    const std::uint8_t* above = y > 0 ? row - (row_bytes + 1) : nullptr;
    if (!apart) {
      row = &rows[(y % 2) * row_bytes];
      std::memcpy(row, from + 1, row_bytes);
      above = y > 0 ? &rows[((y + 1) % 2) * row_bytes] : nullptr;
    }
    if (!unfilter_row(from[0], row, above, row_bytes, png.channels)) return false;
    texels_of_row(row, texels_at(y), png.width, png.channels);
  }
  return true;
}

bool plain_png_read(const std::uint8_t* p, std::size_t size, picture_t& out) {
  plain_png_t png;
  if (!parse_plain_png(p, size, png)) return false;
  const std::size_t texel_bytes = std::size_t{png.width} * 4;
  picture_t picture;
  picture.width = png.width;
  picture.height = png.height;
  // RGBA rows are unpacked into the picture's own memory and turned into
  // texels where they lie: each row's texels begin before its filtered bytes
  // (one filter byte less a row). RGB rows grow on the way and are unpacked
  // beside the picture.
  std::unique_ptr<std::uint8_t[]> beside;
  std::uint8_t* filtered = nullptr;
  if (png.channels == 4) {
    picture.bgra.resize(png.filtered_bytes());
    filtered = picture.bgra.data();
  } else {
    beside.reset(new (std::nothrow) std::uint8_t[png.filtered_bytes()]);  // every byte is inflated or the read given up
    if (!beside) return false;
    picture.bgra.resize(texel_bytes * png.height);
    filtered = beside.get();
  }
  std::uint8_t* texels = picture.bgra.data();
  if (!unpack_plain_png(png, filtered, [&](std::uint32_t y) { return texels + y * texel_bytes; }, png.channels != 4))
    return false;
  picture.bgra.resize(texel_bytes * png.height);
  out = std::move(picture);
  return true;
}

bool png_read(const void* data, std::size_t size, picture_info_t* info, picture_t* out, std::string* why) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_memory(&image, data, size)) {
    std::string text = image.message[0] ? image.message : "PNG header is damaged";
    png_image_free(&image);
    return fail(why, text.c_str());
  }
  // libpng's simplified reader takes a 16-bit file without a gamma (gAMA or
  // sRGB) for linear light and brightens its mid-tones on the way to 8 bits,
  // whatever profile or primaries it has. Such a file is sRGB as an 8-bit one
  // is. The header's read clears the flags, so the flag is set after it; a
  // file that states its gamma keeps it.
  image.flags |= PNG_IMAGE_FLAG_16BIT_sRGB;
  if (!size_in_range(image.width, image.height)) {
    png_image_free(&image);
    return fail(why, "picture size is out of range");
  }
  if (info) {
    info->kind = file_kind_t::png;
    info->width = image.width;
    info->height = image.height;
    info->format = (image.format & PNG_FORMAT_FLAG_ALPHA) ? D3DFMT_A8R8G8B8 : D3DFMT_X8R8G8B8;
  }
  if (!out) {
    png_image_free(&image);
    return true;
  }
  if (plain_png_read(static_cast<const std::uint8_t*>(data), size, *out)) {
    png_image_free(&image);
    return true;
  }
  image.format = PNG_FORMAT_BGRA;
  out->width = image.width;
  out->height = image.height;
  out->bgra.resize(PNG_IMAGE_SIZE(image));
  if (!png_image_finish_read(&image, nullptr, out->bgra.data(), 0, nullptr)) {
    std::string text = image.message[0] ? image.message : "PNG data is damaged";
    png_image_free(&image);
    *out = picture_t{};
    return fail(why, text.c_str());
  }
  return true;
}

// Trace lines stay quiet. A warning that the data ran out or is damaged
// means texels were made up (grey or garbage), so it fails the decode as an
// error does; warnings that leave every texel intact (extra bytes before a
// marker, a bad colour profile, an unknown JFIF revision) are let pass.
void jpeg_on_message(j_common_ptr info, int level) {
  if (level >= 0) return;
  switch (info->err->msg_code) {
    case JWRN_JPEG_EOF:
    case JWRN_HIT_MARKER:
    case JWRN_HUFF_BAD_CODE:
#if JPEG_LIB_VERSION >= 70 || defined(D_ARITH_CODING_SUPPORTED)
    case JWRN_ARITH_BAD_CODE:
#endif
    case JWRN_MUST_RESYNC:
    case JWRN_NOT_SEQUENTIAL:
    case JWRN_BOGUS_PROGRESSION:
      jpeg_on_error(info);
      break;
    default:
      break;
  }
}

bool jpeg_read(const void* data, std::size_t size, picture_info_t* info, picture_t* out, std::string* why) {
  jpeg_decompress_struct cinfo{};
  jpeg_error_t error{};
  cinfo.err = jpeg_std_error(&error.base);
  error.base.error_exit = jpeg_on_error;
  error.base.emit_message = jpeg_on_message;
  // Filled only between setjmp and longjmp's return: volatile keeps it.
  picture_t* volatile target = out;
  if (setjmp(error.jump)) {
    jpeg_destroy_decompress(&cinfo);
    if (target) *target = picture_t{};
    return fail(why, error.text[0] ? error.text : "JPEG data is damaged");
  }
  jpeg_create_decompress(&cinfo);
  jpeg_mem_src(&cinfo, static_cast<const unsigned char*>(data), static_cast<unsigned long>(size));
  jpeg_read_header(&cinfo, TRUE);
  if (!size_in_range(cinfo.image_width, cinfo.image_height)) {
    jpeg_destroy_decompress(&cinfo);
    return fail(why, "picture size is out of range");
  }
  if (info) {
    info->kind = file_kind_t::jpeg;
    info->width = cinfo.image_width;
    info->height = cinfo.image_height;
    info->format = D3DFMT_X8R8G8B8;
  }
  if (!out) {
    jpeg_destroy_decompress(&cinfo);
    return true;
  }
  cinfo.out_color_space = JCS_EXT_BGRA;
  jpeg_start_decompress(&cinfo);
  out->width = cinfo.output_width;
  out->height = cinfo.output_height;
  out->bgra.assign(static_cast<std::size_t>(out->width) * out->height * 4, 0);
  while (cinfo.output_scanline < cinfo.output_height) {
    JSAMPROW row = &out->bgra[static_cast<std::size_t>(cinfo.output_scanline) * out->width * 4];
    jpeg_read_scanlines(&cinfo, &row, 1);
  }
  jpeg_finish_decompress(&cinfo);
  jpeg_destroy_decompress(&cinfo);
  return true;
}

}  // namespace

DWORD picture_t::texel(UINT x, UINT y) const {
  const std::uint8_t* p = &bgra[(static_cast<std::size_t>(y) * width + x) * 4];
  return static_cast<DWORD>(p[0]) | (static_cast<DWORD>(p[1]) << 8) | (static_cast<DWORD>(p[2]) << 16) |
         (static_cast<DWORD>(p[3]) << 24);
}

file_kind_t sniff(const void* data, std::size_t size) {
  const auto* p = static_cast<const std::uint8_t*>(data);
  if (!p) return file_kind_t::unknown;
  if (size >= 8 && std::memcmp(p, kPngSignature, 8) == 0) return file_kind_t::png;
  if (size >= 3 && p[0] == 0xFF && p[1] == 0xD8 && p[2] == 0xFF) return file_kind_t::jpeg;
  if (size >= 2 && p[0] == 'B' && p[1] == 'M') return file_kind_t::bmp;
  if (size >= 4 && std::memcmp(p, "DDS ", 4) == 0) return file_kind_t::dds;
  if (tga_header_plausible(p, size)) return file_kind_t::tga;
  return file_kind_t::unknown;
}

const char* kind_name(file_kind_t kind) {
  switch (kind) {
    case file_kind_t::bmp: return "BMP";
    case file_kind_t::jpeg: return "JPEG";
    case file_kind_t::tga: return "TGA";
    case file_kind_t::png: return "PNG";
    case file_kind_t::dds: return "DDS";
    default: return "unknown";
  }
}

bool read_info(const void* data, std::size_t size, picture_info_t& info, std::string* why) {
  info = picture_info_t{};
  const file_kind_t kind = sniff(data, size);
  if (kind == file_kind_t::unknown) return fail(why, "unknown picture format");
  if (kind == file_kind_t::dds) {
    dds_layout_t l;
    if (!parse_dds_header(static_cast<const std::uint8_t*>(data), size, l, why)) return false;
    info = l.info;
    return true;
  }
  if (kind == file_kind_t::png) return png_read(data, size, &info, nullptr, why);
  if (kind == file_kind_t::jpeg) return jpeg_read(data, size, &info, nullptr, why);
  if (size > 0x7FFFFFFF) return fail(why, "picture file is too large");
  // stb reads the header only, and would read missing texels as zeros.
  int w = 0, h = 0, comp = 0;
  if (!stbi_info_from_memory(static_cast<const stbi_uc*>(data), static_cast<int>(size), &w, &h, &comp))
    return fail(why, stbi_failure_reason() ? stbi_failure_reason() : "picture header is damaged");
  // A BMP stored top-down gives its height as a negative number.
  if (kind == file_kind_t::bmp && h < 0 && h != std::numeric_limits<int>::min()) h = -h;
  if (w <= 0 || h <= 0 || !size_in_range(static_cast<std::uint64_t>(w), static_cast<std::uint64_t>(h)))
    return fail(why, "picture size is out of range");
  if (!body_fits(kind, static_cast<const std::uint8_t*>(data), size, static_cast<std::uint64_t>(w) * h))
    return fail(why, "picture data is truncated");
  info.kind = kind;
  info.width = static_cast<UINT>(w);
  info.height = static_cast<UINT>(h);
  info.format = (comp == 2 || comp == 4) ? D3DFMT_A8R8G8B8 : D3DFMT_X8R8G8B8;
  return true;
}

bool decode_dds(const void* data, std::size_t size, dds_t& out, std::string* why) {
  out = dds_t{};
  dds_layout_t l;
  const auto* p = static_cast<const std::uint8_t*>(data);
  if (!p || !parse_dds_header(p, size, l, why)) return false;
  out.info = l.info;
  const UINT faces = l.info.cube ? 6 : 1;
  const std::uint8_t* src = p + kDdsHeader;
  out.surfaces.reserve(faces * l.info.levels);
  for (UINT f = 0; f < faces; ++f) {
    for (UINT i = 0; i < l.info.levels; ++i) {
      picture_t level;
      level.width = std::max(l.info.width >> i, 1u);
      level.height = std::max(l.info.height >> i, 1u);
      level.bgra.assign(static_cast<std::size_t>(level.width) * level.height * 4, 0);
      if (l.fourcc) decode_dxt(l, src, level);
      else decode_rgb(l, src, level);
      src += level_bytes(l, level.width, level.height);
      out.surfaces.push_back(std::move(level));
    }
  }
  return true;
}

bool decode(const void* data, std::size_t size, picture_t& out, std::string* why) {
  out = picture_t{};
  const file_kind_t kind = sniff(data, size);
  if (kind == file_kind_t::unknown) return fail(why, "unknown picture format");
  if (kind == file_kind_t::dds) {
    dds_t dds;
    if (!decode_dds(data, size, dds, why)) return false;
    out = std::move(dds.surfaces.front());
    return true;
  }
  if (kind == file_kind_t::png) return png_read(data, size, nullptr, &out, why);
  if (kind == file_kind_t::jpeg) return jpeg_read(data, size, nullptr, &out, why);
  picture_info_t info;
  if (!read_info(data, size, info, why)) return false;
  if (kind == file_kind_t::bmp && decode_own_bmp(static_cast<const std::uint8_t*>(data), size, info, out)) return true;
  std::vector<std::uint8_t> padded;
  if (kind == file_kind_t::bmp && !bmp_with_full_palette(static_cast<const std::uint8_t*>(data), size, padded))
    return fail(why, "the BMP's texels start inside its headers");
  if (!padded.empty()) {
    data = padded.data();
    size = padded.size();
  }
  int w = 0, h = 0, comp = 0;
  stbi_uc* pixels =
      stbi_load_from_memory(static_cast<const stbi_uc*>(data), static_cast<int>(size), &w, &h, &comp, 4);
  if (!pixels) return fail(why, stbi_failure_reason() ? stbi_failure_reason() : "picture data is damaged");
  out.width = static_cast<UINT>(w);
  out.height = static_cast<UINT>(h);
  const std::size_t count = static_cast<std::size_t>(w) * h;
  out.bgra.resize(count * 4);
  for (std::size_t i = 0; i < count; ++i) {
    out.bgra[i * 4 + 0] = pixels[i * 4 + 2];
    out.bgra[i * 4 + 1] = pixels[i * 4 + 1];
    out.bgra[i * 4 + 2] = pixels[i * 4 + 0];
    out.bgra[i * 4 + 3] = pixels[i * 4 + 3];
  }
  stbi_image_free(pixels);
  return true;
}

picture_t half_size(const picture_t& s) {
  picture_t d;
  d.width = std::max(s.width / 2, 1u);
  d.height = std::max(s.height / 2, 1u);
  d.bgra.resize(static_cast<std::size_t>(d.width) * d.height * 4);
  for (UINT y = 0; y < d.height; ++y) {
    const UINT y0 = std::min(y * 2, s.height - 1), y1 = std::min(y * 2 + 1, s.height - 1);
    for (UINT x = 0; x < d.width; ++x) {
      const UINT x0 = std::min(x * 2, s.width - 1), x1 = std::min(x * 2 + 1, s.width - 1);
      for (int c = 0; c < 4; ++c) {
        const auto at = [&](UINT xx, UINT yy) { return s.bgra[(static_cast<std::size_t>(yy) * s.width + xx) * 4 + c]; };
        const UINT sum = at(x0, y0) + at(x1, y0) + at(x0, y1) + at(x1, y1);
        d.bgra[(static_cast<std::size_t>(y) * d.width + x) * 4 + c] = static_cast<std::uint8_t>((sum + 2) / 4);
      }
    }
  }
  return d;
}

picture_t resize(const picture_t& s, UINT width, UINT height, bool linear) {
  if (width == s.width && height == s.height) return s;
  picture_t d;
  d.width = width;
  d.height = height;
  d.bgra.resize(static_cast<std::size_t>(width) * height * 4);
  if (s.width == 0 || s.height == 0) return d;
  const double fx = static_cast<double>(s.width) / width, fy = static_cast<double>(s.height) / height;
  for (UINT y = 0; y < height; ++y) {
    for (UINT x = 0; x < width; ++x) {
      std::uint8_t* out = &d.bgra[(static_cast<std::size_t>(y) * width + x) * 4];
      if (!linear) {
        const UINT sx = std::min(static_cast<UINT>(x * fx), s.width - 1);
        const UINT sy = std::min(static_cast<UINT>(y * fy), s.height - 1);
        std::memcpy(out, &s.bgra[(static_cast<std::size_t>(sy) * s.width + sx) * 4], 4);
        continue;
      }
      const double cx = std::clamp((x + 0.5) * fx - 0.5, 0.0, s.width - 1.0);
      const double cy = std::clamp((y + 0.5) * fy - 0.5, 0.0, s.height - 1.0);
      const UINT x0 = static_cast<UINT>(cx), y0 = static_cast<UINT>(cy);
      const UINT x1 = std::min(x0 + 1, s.width - 1), y1 = std::min(y0 + 1, s.height - 1);
      const double ax = cx - x0, ay = cy - y0;
      for (int c = 0; c < 4; ++c) {
        const auto at = [&](UINT xx, UINT yy) {
          return static_cast<double>(s.bgra[(static_cast<std::size_t>(yy) * s.width + xx) * 4 + c]);
        };
        const double v = (at(x0, y0) * (1 - ax) + at(x1, y0) * ax) * (1 - ay) + (at(x0, y1) * (1 - ax) + at(x1, y1) * ax) * ay;
        out[c] = static_cast<std::uint8_t>(v + 0.5);
      }
    }
  }
  return d;
}

bool view_own_bmp(const void* data, std::size_t size, own_bmp_t& out, picture_info_t& info) {
  return sniff(data, size) == file_kind_t::bmp && read_info(data, size, info, nullptr) &&
         own_bmp_layout(static_cast<const std::uint8_t*>(data), size, info, out);
}

void copy_own_bmp(const own_bmp_t& bmp, std::uint8_t* to, std::size_t pitch) {
  const std::size_t row = static_cast<std::size_t>(bmp.width) * 4;
  for (UINT y = 0; y < bmp.height; ++y, to += pitch) {
    std::memcpy(to, bmp.rows + static_cast<std::size_t>(bmp.height - 1 - y) * row, row);
    if (bmp.opaque)
      for (std::size_t i = 3; i < row; i += 4) to[i] = 0xFF;
  }
}

namespace {

constexpr std::uint32_t kBmpHeader = 14 + 108;

// Empties `out` and puts write_bmp's headers in it, with room reserved for
// the texels; false for a picture too large for the file.
template <class Bytes>
bool start_bmp(Bytes& out, UINT width, UINT height, bool alpha) {
  // 32-bit with an alpha mask in a version 4 header, so a decoded picture
  // keeps its transparency when the image cache stores it as a BMP.
  const std::uint64_t pixels = static_cast<std::uint64_t>(width) * height * 4;
  if (pixels > 0x7FFFFFFF - kBmpHeader) return false;
  out.clear();
  out.reserve(kBmpHeader + pixels);
  out.push_back('B');
  out.push_back('M');
  put32(out, static_cast<std::uint32_t>(kBmpHeader + pixels));
  put32(out, 0);
  put32(out, kBmpHeader);
  put32(out, 108);
  put32(out, width);
  put32(out, height);  // bottom-up rows
  put16(out, 1);
  put16(out, 32);
  put32(out, 3);  // BI_BITFIELDS
  put32(out, static_cast<std::uint32_t>(pixels));
  put32(out, 2835);
  put32(out, 2835);
  put32(out, 0);
  put32(out, 0);
  put32(out, 0x00FF0000);
  put32(out, 0x0000FF00);
  put32(out, 0x000000FF);
  put32(out, alpha ? 0xFF000000 : 0);
  put32(out, 0x73524742);  // 'sRGB'
  for (int i = 0; i < 12; ++i) put32(out, 0);  // end points and gamma
  return true;
}

template <class Bytes>
bool write_bmp_into(const bgra_rows_t& rows, Bytes& out, bool alpha) {
  if (!start_bmp(out, rows.width, rows.height, alpha)) return false;
  for (UINT y = rows.height; y-- > 0;) {
    const std::uint8_t* row = rows.row(y);
    const std::size_t at = out.size();
    out.insert(out.end(), row, row + static_cast<std::size_t>(rows.width) * 4);
    if (!alpha || rows.opaque)
      for (std::size_t i = at + 3; i < out.size(); i += 4) out[i] = 0xFF;
  }
  return true;
}

}  // namespace

bool write_bmp(const bgra_rows_t& rows, std::vector<std::uint8_t>& out, bool alpha) {
  return write_bmp_into(rows, out, alpha);
}

bool decode_to_bmp(const void* data, std::size_t size, byte_buffer_t& out, std::string* why) {
  plain_png_t png;
  if (sniff(data, size) == file_kind_t::png && parse_plain_png(static_cast<const std::uint8_t*>(data), size, png)) {
    // The rows go from the inflated file straight into the BMP's, bottom
    // up, each byte of it written once. Should the data not inflate, the
    // general path below reads the file again and says why.
    const bool alpha = png.channels == 4;
    const std::size_t texel_bytes = std::size_t{png.width} * 4;
    std::unique_ptr<std::uint8_t[]> filtered(new (std::nothrow) std::uint8_t[png.filtered_bytes()]);
    if (filtered && start_bmp(out, png.width, png.height, alpha)) {
      out.resize(kBmpHeader + texel_bytes * png.height);
      std::uint8_t* bottom = out.data() + kBmpHeader + texel_bytes * (png.height - 1);
      if (unpack_plain_png(png, filtered.get(), [&](std::uint32_t y) { return bottom - y * texel_bytes; }, true))
        return true;
    }
  }
  picture_t picture;
  if (!decode(data, size, picture, why)) return false;
  // The file's own alpha stays, so a picture without one (a JPEG) reads
  // back as X8R8G8B8, as the file itself does.
  picture_info_t info;
  const bool alpha = !read_info(data, size, info, nullptr) || info.format != D3DFMT_X8R8G8B8;
  if (!write_bmp_into(rows_of(picture), out, alpha)) return fail(why, "picture is too large for a BMP file");
  return true;
}

// One row of BGRA texels as a PNG row of Channels (3: RGB, 4: RGBA) under
// the "sub" filter: each byte less the same channel of the texel to its left.
template <std::size_t Channels>
void sub_filtered_row(const std::uint8_t* src, UINT width, bool opaque, std::uint8_t* dst) {
  const std::uint8_t keep_alpha = opaque ? 0xFF : 0;
  std::uint8_t left[4] = {0, 0, 0, 0};
  for (UINT x = 0; x < width; ++x, src += 4, dst += Channels) {
    const std::uint8_t c[4] = {src[2], src[1], src[0], static_cast<std::uint8_t>(src[3] | keep_alpha)};
    for (std::size_t k = 0; k < Channels; ++k) {
      dst[k] = static_cast<std::uint8_t>(c[k] - left[k]);
      left[k] = c[k];
    }
  }
}

bool write_png(const bgra_rows_t& rows, bool alpha, std::vector<std::uint8_t>& out, std::string* why) {
  out.clear();
  // The longest side PNG readers commonly accept.
  constexpr UINT max_side = 1000000;
  if (rows.width == 0 || rows.height == 0 || rows.width > max_side || rows.height > max_side)
    return fail(why, "picture size is out of range for a PNG file");
  z_stream z{};
  // Quick settings: the game writes a screenshot while the player waits. On
  // a busy frame the fastest level takes half to three fifths of the time of
  // level 3, for a file under a tenth larger.
  if (deflateInit(&z, 1) != Z_OK) return fail(why, "zlib cannot start");
  out.assign(std::begin(kPngSignature), std::end(kPngSignature));
  std::size_t chunk = begin_png_chunk(out, "IHDR");
  put_be32(out, rows.width);
  put_be32(out, rows.height);
  out.insert(out.end(), {8, static_cast<std::uint8_t>(alpha ? 6 : 2), 0, 0, 0});
  end_png_chunk(out, chunk);
  chunk = begin_png_chunk(out, "IDAT");
  // The rows go one at a time, as they are read, through the deflater into
  // the file's bytes; `end` is how much of `out` holds them so far. `out`
  // doubles as it fills, so what its resizes clear adds up to no more than
  // twice the file.
  std::vector<std::uint8_t> row(std::size_t{rows.width} * (alpha ? 4 : 3) + 1);
  row[0] = 1;  // the sub filter
  std::size_t end = out.size();
  bool ok = true;
  for (UINT y = 0; ok && y <= rows.height; ++y) {
    const bool last = y == rows.height;
    if (!last) {
      if (alpha) sub_filtered_row<4>(rows.row(y), rows.width, rows.opaque, row.data() + 1);
      else sub_filtered_row<3>(rows.row(y), rows.width, rows.opaque, row.data() + 1);
      z.next_in = row.data();
      z.avail_in = static_cast<uInt>(row.size());
    }
    for (;;) {
      if (out.size() - end < row.size()) out.resize(std::max(out.size() * 2, end + row.size()));
      z.next_out = out.data() + end;
      z.avail_out = static_cast<uInt>(std::min<std::size_t>(out.size() - end, 1u << 30));
      const int result = deflate(&z, last ? Z_FINISH : Z_NO_FLUSH);
      end = static_cast<std::size_t>(z.next_out - out.data());
      if (result == Z_STREAM_END) break;
      if (result != Z_OK && result != Z_BUF_ERROR) {
        ok = false;
        break;
      }
      if (!last && z.avail_in == 0) break;
    }
  }
  deflateEnd(&z);
  out.resize(end);
  if (!ok || end - chunk - 8 > 0x7FFFFFFFu) {
    out.clear();
    return fail(why, "the picture cannot be compressed");
  }
  end_png_chunk(out, chunk);
  end_png_chunk(out, begin_png_chunk(out, "IEND"));
  return true;
}

bool write_jpeg(const bgra_rows_t& rows, int quality, std::vector<std::uint8_t>& out, std::string* why) {
  out.clear();
  jpeg_compress_struct cinfo{};
  jpeg_error_t error{};
  cinfo.err = jpeg_std_error(&error.base);
  error.base.error_exit = jpeg_on_error;
  unsigned char* buffer = nullptr;
  unsigned long length = 0;
  std::vector<std::uint8_t> row(static_cast<std::size_t>(rows.width) * 3);
  if (setjmp(error.jump)) {
    jpeg_destroy_compress(&cinfo);
    std::free(buffer);
    return fail(why, error.text);
  }
  jpeg_create_compress(&cinfo);
  jpeg_mem_dest(&cinfo, &buffer, &length);
  cinfo.image_width = rows.width;
  cinfo.image_height = rows.height;
  cinfo.input_components = 3;
  cinfo.in_color_space = JCS_RGB;
  jpeg_set_defaults(&cinfo);
  jpeg_set_quality(&cinfo, std::clamp(quality, 1, 100), TRUE);
  jpeg_start_compress(&cinfo, TRUE);
  while (cinfo.next_scanline < cinfo.image_height) {
    const std::uint8_t* src = rows.row(cinfo.next_scanline);
    for (UINT x = 0; x < rows.width; ++x) {
      row[x * 3 + 0] = src[x * 4 + 2];
      row[x * 3 + 1] = src[x * 4 + 1];
      row[x * 3 + 2] = src[x * 4 + 0];
    }
    JSAMPROW rows[1] = {row.data()};
    jpeg_write_scanlines(&cinfo, rows, 1);
  }
  jpeg_finish_compress(&cinfo);
  out.assign(buffer, buffer + length);
  jpeg_destroy_compress(&cinfo);
  std::free(buffer);
  return true;
}

bgra_rows_t rows_of(const picture_t& picture) {
  bgra_rows_t rows;
  rows.top = picture.bgra.data();
  rows.pitch = static_cast<std::size_t>(picture.width) * 4;
  rows.width = picture.width;
  rows.height = picture.height;
  return rows;
}

bool write_bmp(const picture_t& picture, std::vector<std::uint8_t>& out, bool alpha) {
  return write_bmp(rows_of(picture), out, alpha);
}

bool write_png(const picture_t& picture, bool alpha, std::vector<std::uint8_t>& out, std::string* why) {
  return write_png(rows_of(picture), alpha, out, why);
}

bool write_jpeg(const picture_t& picture, int quality, std::vector<std::uint8_t>& out, std::string* why) {
  return write_jpeg(rows_of(picture), quality, out, why);
}

}  // namespace host::image
