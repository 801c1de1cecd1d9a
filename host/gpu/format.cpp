#include "host/gpu/format.h"

#include <cmath>
#include <cstdint>
#include <cstring>

namespace host::gpu {
namespace {

std::uint16_t float_to_half(float f) {
  std::uint32_t x;
  std::memcpy(&x, &f, 4);
  std::uint32_t sign = (x >> 16) & 0x8000;
  int exponent = static_cast<int>((x >> 23) & 0xff) - 127 + 15;
  std::uint32_t mantissa = x & 0x7fffff;
  if (exponent <= 0) return static_cast<std::uint16_t>(sign);
  if (exponent >= 31) return static_cast<std::uint16_t>(sign | 0x7c00);
  return static_cast<std::uint16_t>(sign | (exponent << 10) | (mantissa >> 13));
}

float half_to_float(std::uint16_t h) {
  std::uint32_t sign = (h & 0x8000u) << 16;
  std::uint32_t exponent = (h >> 10) & 0x1f;
  std::uint32_t mantissa = h & 0x3ff;
  std::uint32_t x;
  if (exponent == 0) {
    float v = std::ldexp(static_cast<float>(mantissa), -24);
    return sign ? -v : v;
  }
  if (exponent == 31) x = sign | 0x7f800000 | (mantissa << 13);
  else x = sign | ((exponent - 15 + 127) << 23) | (mantissa << 13);
  float f;
  std::memcpy(&f, &x, 4);
  return f;
}

DWORD channel(D3DCOLOR c, int shift, int bits) {
  DWORD v = (c >> shift) & 0xff;
  return (v * ((1u << bits) - 1) + 127) / 255;
}

DWORD expand(DWORD v, int bits) { return (v * 255 + ((1u << bits) - 1) / 2) / ((1u << bits) - 1); }

}  // namespace

format_info_t format_info(D3DFORMAT format) {
  format_info_t f;
  f.format = format;
  switch (format) {
    case D3DFMT_A8R8G8B8: f = {format, 4, false, false, true, true}; break;
    case D3DFMT_X8R8G8B8: f = {format, 4, false, false, true, false}; break;
    case D3DFMT_A4R4G4B4: f = {format, 2, false, false, true, true}; break;
    case D3DFMT_R5G6B5: f = {format, 2, false, false, true, false}; break;
    case D3DFMT_X1R5G5B5: f = {format, 2, false, false, true, false}; break;
    case D3DFMT_A1R5G5B5: f = {format, 2, false, false, true, true}; break;
    case D3DFMT_A8: f = {format, 1, false, false, false, true}; break;
    case D3DFMT_L8: f = {format, 1, false, false, false, false}; break;
    case D3DFMT_A8L8: f = {format, 2, false, false, false, true}; break;
    case D3DFMT_A4L4: f = {format, 1, false, false, false, true}; break;
    case D3DFMT_R16F: f = {format, 2, false, false, true, false}; break;
    case D3DFMT_R32F: f = {format, 4, false, false, true, false}; break;
    case D3DFMT_D16: f = {format, 2, true, false, false, false}; break;
    case D3DFMT_D24S8: f = {format, 4, true, true, false, false}; break;
    case D3DFMT_D24X8: f = {format, 4, true, false, false, false}; break;
    default: break;
  }
  return f;
}

bool is_texture_format(D3DFORMAT format) {
  format_info_t f = format_info(format);
  return f.bytes_per_pixel != 0 && !f.depth;
}

bool is_depth_format(D3DFORMAT format) { return format_info(format).depth; }

UINT row_pitch(D3DFORMAT format, UINT width) {
  UINT bytes = format_info(format).bytes_per_pixel * width;
  return (bytes + 3) & ~3u;
}

void encode_color(D3DFORMAT format, D3DCOLOR c, void* pixel) {
  auto* p = static_cast<BYTE*>(pixel);
  auto put16 = [p](DWORD v) {
    std::uint16_t w = static_cast<std::uint16_t>(v);
    std::memcpy(p, &w, 2);
  };
  DWORD a = c >> 24, r = (c >> 16) & 0xff;
  switch (format) {
    case D3DFMT_A8R8G8B8:
    case D3DFMT_X8R8G8B8: std::memcpy(p, &c, 4); break;
    case D3DFMT_A4R4G4B4:
      put16(channel(c, 24, 4) << 12 | channel(c, 16, 4) << 8 | channel(c, 8, 4) << 4 | channel(c, 0, 4));
      break;
    case D3DFMT_R5G6B5: put16(channel(c, 16, 5) << 11 | channel(c, 8, 6) << 5 | channel(c, 0, 5)); break;
    case D3DFMT_X1R5G5B5:
    case D3DFMT_A1R5G5B5:
      put16((a >= 128 ? 0x8000u : 0u) | channel(c, 16, 5) << 10 | channel(c, 8, 5) << 5 | channel(c, 0, 5));
      break;
    case D3DFMT_A8: p[0] = static_cast<BYTE>(a); break;
    case D3DFMT_L8: p[0] = static_cast<BYTE>(r); break;
    case D3DFMT_A8L8: p[0] = static_cast<BYTE>(r); p[1] = static_cast<BYTE>(a); break;
    case D3DFMT_A4L4: p[0] = static_cast<BYTE>(channel(c, 24, 4) << 4 | channel(c, 16, 4)); break;
    case D3DFMT_R16F: put16(float_to_half(r / 255.0f)); break;
    case D3DFMT_R32F: {
      float f = r / 255.0f;
      std::memcpy(p, &f, 4);
      break;
    }
    default: break;
  }
}

D3DCOLOR decode_color(D3DFORMAT format, const void* pixel) {
  const auto* p = static_cast<const BYTE*>(pixel);
  std::uint16_t w = 0;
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
