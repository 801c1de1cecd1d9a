/*
 * Describes pixel formats from one constant table and converts single pixels between those formats
 * and 32-bit ARGB colours. Questions about a format go through format_info, which takes its row
 * from find; the only state is an index into the table, built at first use. encode_color and
 * decode_color switch on the format and share the rounding and half-float helpers. Both have a
 * case for exactly the formats is_texture_format accepts, so a texture format added to the table
 * needs a case in each.
 */
#include "host/gpu/format.h"

#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>

namespace host::gpu {
namespace {

// Moves the fields of a 32-bit float into a 16-bit one: the exponent's bias goes from 127 to 15
// and the mantissa loses its low 13 bits by truncation. 1.0 has the stored exponent 127, which
// becomes 15, and gives 0x3c00.
std::uint16_t float_to_half(float f) {
  std::uint32_t x;
  std::memcpy(&x, &f, 4);
  std::uint32_t sign = (x >> 16) & 0x8000;
  int exponent = static_cast<int>((x >> 23) & 0xff) - 127 + 15;
  std::uint32_t mantissa = x & 0x7fffff;
  // Magnitudes below 2^-14 become a signed zero; no subnormal half is made. The smallest nonzero
  // value encode_color passes, 1/255, is well above that.
  if (exponent <= 0) return static_cast<std::uint16_t>(sign);
  // Magnitudes from 65536 up become a signed infinity.
  if (exponent >= 31) return static_cast<std::uint16_t>(sign | 0x7c00);
  return static_cast<std::uint16_t>(sign | (exponent << 10) | (mantissa >> 13));
}

float half_to_float(std::uint16_t h) {
  std::uint32_t sign = (h & 0x8000u) << 16;
  std::uint32_t exponent = (h >> 10) & 0x1f;
  std::uint32_t mantissa = h & 0x3ff;
  std::uint32_t x;
  if (exponent == 0) {
    // Zero and subnormal halves have no implicit leading one: the value is the mantissa times
    // 2^-24, which a float holds exactly.
    float v = std::ldexp(static_cast<float>(mantissa), -24);
    return sign ? -v : v;
  }
  // Infinity and NaN need an all-ones exponent; the rebias below would turn 31 into 143, an
  // ordinary number.
  if (exponent == 31) x = sign | 0x7f800000 | (mantissa << 13);
  else x = sign | ((exponent - 15 + 127) << 23) | (mantissa << 13);
  float f;
  std::memcpy(&f, &x, 4);
  return f;
}

// Takes the 8-bit channel at shift and scales it to 0..2^bits-1, rounding to nearest through the
// added 127. With 5 bits, 128 gives (128 * 31 + 127) / 255 = 16.
DWORD channel(D3DCOLOR c, int shift, int bits) {
  DWORD v = (c >> shift) & 0xff;
  return (v * ((1u << bits) - 1) + 127) / 255;
}

// The inverse of channel, also rounded to nearest, so 0 stays 0 and the largest value gives 255.
// With 5 bits, 16 gives (16 * 255 + 15) / 31 = 132, which channel takes back to 16.
DWORD expand(DWORD v, int bits) { return (v * 255 + ((1u << bits) - 1) / 2) / ((1u << bits) - 1); }

// name, bits; then for formats the device supports: bytes per pixel, depth,
// stencil, render target, alpha.
constexpr format_info_t kFormats[] = {
    {D3DFMT_R8G8B8, "R8G8B8", 24},
    {D3DFMT_A8R8G8B8, "A8R8G8B8", 32, 4, false, false, true, true},
    {D3DFMT_X8R8G8B8, "X8R8G8B8", 32, 4, false, false, true, false},
    {D3DFMT_R5G6B5, "R5G6B5", 16, 2, false, false, true, false},
    {D3DFMT_X1R5G5B5, "X1R5G5B5", 16, 2, false, false, true, false},
    {D3DFMT_A1R5G5B5, "A1R5G5B5", 16, 2, false, false, true, true},
    {D3DFMT_A4R4G4B4, "A4R4G4B4", 16, 2, false, false, true, true},
    {D3DFMT_R3G3B2, "R3G3B2", 8},
    {D3DFMT_A8, "A8", 8, 1, false, false, false, true},
    {D3DFMT_A8R3G3B2, "A8R3G3B2", 16},
    {D3DFMT_X4R4G4B4, "X4R4G4B4", 16},
    {D3DFMT_A2B10G10R10, "A2B10G10R10", 32},
    {D3DFMT_A8B8G8R8, "A8B8G8R8", 32},
    {D3DFMT_X8B8G8R8, "X8B8G8R8", 32},
    {D3DFMT_G16R16, "G16R16", 32},
    {D3DFMT_A2R10G10B10, "A2R10G10B10", 32},
    {D3DFMT_A16B16G16R16, "A16B16G16R16", 64},
    {D3DFMT_A8P8, "A8P8", 16},
    {D3DFMT_P8, "P8", 8},
    {D3DFMT_L8, "L8", 8, 1, false, false, false, false},
    {D3DFMT_A8L8, "A8L8", 16, 2, false, false, false, true},
    {D3DFMT_A4L4, "A4L4", 8, 1, false, false, false, true},
    {D3DFMT_V8U8, "V8U8", 16},
    {D3DFMT_L6V5U5, "L6V5U5", 16},
    {D3DFMT_X8L8V8U8, "X8L8V8U8", 32},
    {D3DFMT_Q8W8V8U8, "Q8W8V8U8", 32},
    {D3DFMT_V16U16, "V16U16", 32},
    {D3DFMT_A2W10V10U10, "A2W10V10U10", 32},
    {D3DFMT_D16_LOCKABLE, "D16_LOCKABLE", 16},
    {D3DFMT_D32, "D32", 32},
    {D3DFMT_D15S1, "D15S1", 16},
    {D3DFMT_D24S8, "D24S8", 32, 4, true, true, false, false},
    {D3DFMT_D24X8, "D24X8", 32, 4, true, false, false, false},
    {D3DFMT_D24X4S4, "D24X4S4", 32},
    {D3DFMT_D16, "D16", 16, 2, true, false, false, false},
    {D3DFMT_L16, "L16", 16},
    {D3DFMT_D32F_LOCKABLE, "D32F_LOCKABLE", 32},
    {D3DFMT_D24FS8, "D24FS8", 32},
    {D3DFMT_VERTEXDATA, "VERTEXDATA", 0},
    {D3DFMT_INDEX16, "INDEX16", 16},
    {D3DFMT_INDEX32, "INDEX32", 32},
    {D3DFMT_Q16W16V16U16, "Q16W16V16U16", 64},
    {D3DFMT_R16F, "R16F", 16, 2, false, false, true, false},
    {D3DFMT_G16R16F, "G16R16F", 32},
    {D3DFMT_A16B16G16R16F, "A16B16G16R16F", 64},
    {D3DFMT_R32F, "R32F", 32, 4, false, false, true, false},
    {D3DFMT_G32R32F, "G32R32F", 64},
    {D3DFMT_A32B32G32R32F, "A32B32G32R32F", 128},
    {static_cast<D3DFORMAT>(117), "CxV8U8", 16},
    {static_cast<D3DFORMAT>(MAKEFOURCC('M', 'E', 'T', '1')), "MULTI2_ARGB8", 0},
    {D3DFMT_DXT1, "DXT1", 0},
    {D3DFMT_DXT2, "DXT2", 0},
    {D3DFMT_DXT3, "DXT3", 0},
    {D3DFMT_DXT4, "DXT4", 0},
    {D3DFMT_DXT5, "DXT5", 0},
    {static_cast<D3DFORMAT>(MAKEFOURCC('Y', 'U', 'Y', '2')), "YUY2", 0},
    {static_cast<D3DFORMAT>(MAKEFOURCC('U', 'Y', 'V', 'Y')), "UYVY", 0},
    {static_cast<D3DFORMAT>(MAKEFOURCC('G', 'R', 'G', 'B')), "G8R8_G8B8", 32},
    {static_cast<D3DFORMAT>(MAKEFOURCC('R', 'G', 'B', 'G')), "R8G8_B8G8", 32},
};

// The row of a format: the small values by index (pixels are decoded one by
// one), the four-character codes by search.
const format_info_t* find(D3DFORMAT format) {
  // Built once, on the first call. Values of 128 and up do not fit the index and are left to the
  // search below.
  static const auto by_value = [] {
    std::array<const format_info_t*, 128> index{};
    for (const format_info_t& f : kFormats)
      if (static_cast<DWORD>(f.format) < index.size()) index[static_cast<DWORD>(f.format)] = &f;
    return index;
  }();
  const DWORD value = static_cast<DWORD>(format);
  // Small values that have no row give null here, without a search.
  if (value < by_value.size()) return by_value[value];
  for (const format_info_t& f : kFormats)
    if (f.format == format) return &f;
  return nullptr;
}

}  // namespace

// A format without a row still gets an answer, carrying the format asked for and otherwise the
// defaults of format_info_t.
format_info_t format_info(D3DFORMAT format) {
  if (const format_info_t* f = find(format)) return *f;
  format_info_t f;
  f.format = format;
  return f;
}

// Rows that give no bytes per pixel describe formats known by name only, so they are refused here.
bool is_texture_format(D3DFORMAT format) {
  format_info_t f = format_info(format);
  return f.bytes_per_pixel != 0 && !f.depth;
}

bool is_depth_format(D3DFORMAT format) { return format_info(format).depth; }

UINT row_pitch(D3DFORMAT format, UINT width) {
  UINT bytes = format_info(format).bytes_per_pixel * width;
  // Rows are padded to a multiple of 4 bytes: three R5G6B5 pixels take 6 bytes and give a pitch of
  // 8.
  return (bytes + 3) & ~3u;
}

// Writes one pixel, through memcpy or single bytes, so the address needs no alignment. Luminance
// and float formats take red alone; a format without a case leaves the pixel untouched.
void encode_color(D3DFORMAT format, D3DCOLOR c, void* pixel) {
  auto* p = static_cast<BYTE*>(pixel);
  auto put16 = [p](DWORD v) {
    std::uint16_t w = static_cast<std::uint16_t>(v);
    std::memcpy(p, &w, 2);
  };
  DWORD a = c >> 24, r = (c >> 16) & 0xff;
  switch (format) {
    case D3DFMT_A8R8G8B8:
    // The X8 byte receives the colour's alpha unchanged; decode_color ignores it and reports 255.
    case D3DFMT_X8R8G8B8: std::memcpy(p, &c, 4); break;
    case D3DFMT_A4R4G4B4:
      put16(channel(c, 24, 4) << 12 | channel(c, 16, 4) << 8 | channel(c, 8, 4) << 4 | channel(c, 0, 4));
      break;
    case D3DFMT_R5G6B5: put16(channel(c, 16, 5) << 11 | channel(c, 8, 6) << 5 | channel(c, 0, 5)); break;
    case D3DFMT_X1R5G5B5:
    case D3DFMT_A1R5G5B5:
      // One bit of alpha is a threshold: 127 clears it, 128 sets it.
      put16((a >= 128 ? 0x8000u : 0u) | channel(c, 16, 5) << 10 | channel(c, 8, 5) << 5 | channel(c, 0, 5));
      break;
    case D3DFMT_A8: p[0] = static_cast<BYTE>(a); break;
    case D3DFMT_L8: p[0] = static_cast<BYTE>(r); break;
    case D3DFMT_A8L8: p[0] = static_cast<BYTE>(r); p[1] = static_cast<BYTE>(a); break;
    case D3DFMT_A4L4: p[0] = static_cast<BYTE>(channel(c, 24, 4) << 4 | channel(c, 16, 4)); break;
    // The truncation in float_to_half costs less than an eighth of a 1/255 step, so the rounding
    // in decode_color returns the same red.
    case D3DFMT_R16F: put16(float_to_half(r / 255.0f)); break;
    case D3DFMT_R32F: {
      float f = r / 255.0f;
      std::memcpy(p, &f, 4);
      break;
    }
    default: break;
  }
}

// Channels a format does not store are filled in: alpha with 255, the colour of A8 with 0, green
// and blue of the float formats with 255. Luminance is copied to all three colours.
D3DCOLOR decode_color(D3DFORMAT format, const void* pixel) {
  const auto* p = static_cast<const BYTE*>(pixel);
  std::uint16_t w = 0;
  // Loaded only for two-byte formats, so that a one-byte pixel at the end of a buffer is not read
  // past.
  if (format_info(format).bytes_per_pixel == 2) std::memcpy(&w, p, 2);
  auto argb = [](DWORD a, DWORD r, DWORD g, DWORD b) { return D3DCOLOR_ARGB(a, r, g, b); };
  switch (format) {
    case D3DFMT_A8R8G8B8: {
      D3DCOLOR c;
      std::memcpy(&c, p, 4);
      return c;
    }
    case D3DFMT_X8R8G8B8: {
      D3DCOLOR c;
      std::memcpy(&c, p, 4);
      return c | 0xff000000u;
    }
    case D3DFMT_A4R4G4B4:
      return argb(expand(w >> 12, 4), expand((w >> 8) & 15, 4), expand((w >> 4) & 15, 4), expand(w & 15, 4));
    case D3DFMT_R5G6B5: return argb(255, expand(w >> 11, 5), expand((w >> 5) & 63, 6), expand(w & 31, 5));
    case D3DFMT_X1R5G5B5:
    case D3DFMT_A1R5G5B5:
      return argb((format == D3DFMT_X1R5G5B5 || (w & 0x8000)) ? 255 : 0, expand((w >> 10) & 31, 5),
                  expand((w >> 5) & 31, 5), expand(w & 31, 5));
    case D3DFMT_A8: return argb(p[0], 0, 0, 0);
    case D3DFMT_L8: return argb(255, p[0], p[0], p[0]);
    case D3DFMT_A8L8: return argb(p[1], p[0], p[0], p[0]);
    case D3DFMT_A4L4: {
      DWORD l = expand(p[0] & 15, 4);
      return argb(expand(p[0] >> 4, 4), l, l, l);
    }
    case D3DFMT_R16F: {
      float f = half_to_float(w);
      // The pixel may hold any float, so it is clamped to 0..1 before scaling. fmax returns its
      // other argument for a NaN, which therefore decodes as 0.
      DWORD r = static_cast<DWORD>(std::lround(std::fmin(std::fmax(f, 0.0f), 1.0f) * 255.0f));
      return argb(255, r, 255, 255);
    }
    case D3DFMT_R32F: {
      float f;
      std::memcpy(&f, p, 4);
      DWORD r = static_cast<DWORD>(std::lround(std::fmin(std::fmax(f, 0.0f), 1.0f) * 255.0f));
      return argb(255, r, 255, 255);
    }
    default: return 0;
  }
}

}  // namespace host::gpu
