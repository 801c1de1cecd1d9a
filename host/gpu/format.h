// The one table of Direct3D surface formats: each format's name and bits,
// what this device does with it (size of a pixel, kind), and conversion of a
// D3DCOLOR to and from a pixel (fills and CPU copies). How a back end stores
// a format stays with that back end.
#pragma once

#include <cstddef>

#include "host/gpu/d3d9_types.h"

namespace host::gpu {

struct format_info_t {
  D3DFORMAT format = D3DFMT_UNKNOWN;
  const char* name = "Unknown";  // without the D3DFMT_ prefix, as logs show it
  UINT bits = 0;                 // bits per pixel as logs show it; 0 for compressed and video formats
  // What this device does with the format.
  UINT bytes_per_pixel = 0;  // 0: not supported by this device
  bool depth = false;
  bool stencil = false;
  bool render_target = false;  // may be drawn into
  bool alpha = false;          // has an alpha channel of its own
};

// Description of a format; bytes_per_pixel 0 for formats the device lacks,
// name "Unknown" and bits 0 for values that name no format.
format_info_t format_info(D3DFORMAT format);
bool is_texture_format(D3DFORMAT format);
bool is_depth_format(D3DFORMAT format);

// A8R8G8B8 colour to one pixel of the format and back (missing channels read
// as Direct3D samples them: alpha 1, luminance copied to red, green and blue).
void encode_color(D3DFORMAT format, D3DCOLOR color, void* pixel);
D3DCOLOR decode_color(D3DFORMAT format, const void* pixel);

// Row pitch of a level of the given width (rows are 4-byte aligned).
UINT row_pitch(D3DFORMAT format, UINT width);

}  // namespace host::gpu
