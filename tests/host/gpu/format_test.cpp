// The format table: names and bits for every named format, what the device
// makes of the ones it supports, and nothing for values that name none.
#include "host/gpu/format.h"

#include <gtest/gtest.h>

#include <string>

namespace host::gpu {
namespace {

TEST(Format, TableRowsDescribeEachFormat) {
  struct case_t {
    D3DFORMAT format;
    const char* name;
    UINT bits, bytes_per_pixel;
    bool depth, stencil, render_target, alpha;
  };
  const case_t cases[] = {
      {D3DFMT_A8R8G8B8, "A8R8G8B8", 32, 4, false, false, true, true},
      {D3DFMT_X8R8G8B8, "X8R8G8B8", 32, 4, false, false, true, false},
      {D3DFMT_A4L4, "A4L4", 8, 1, false, false, false, true},
      {D3DFMT_R16F, "R16F", 16, 2, false, false, true, false},
      {D3DFMT_D24S8, "D24S8", 32, 4, true, true, false, false},
      {D3DFMT_D16, "D16", 16, 2, true, false, false, false},
      // Named for the log, not made by this device.
      {D3DFMT_R8G8B8, "R8G8B8", 24, 0, false, false, false, false},
      {D3DFMT_D32, "D32", 32, 0, false, false, false, false},
      {D3DFMT_A32B32G32R32F, "A32B32G32R32F", 128, 0, false, false, false, false},
      {D3DFMT_DXT1, "DXT1", 0, 0, false, false, false, false},
      {static_cast<D3DFORMAT>(MAKEFOURCC('G', 'R', 'G', 'B')), "G8R8_G8B8", 32, 0, false, false, false, false},
      // Values that name no format.
      {D3DFMT_UNKNOWN, "Unknown", 0, 0, false, false, false, false},
      {static_cast<D3DFORMAT>(90), "Unknown", 0, 0, false, false, false, false},
      {static_cast<D3DFORMAT>(MAKEFOURCC('A', 'B', 'C', 'D')), "Unknown", 0, 0, false, false, false, false},
  };
  for (const case_t& c : cases) {
    SCOPED_TRACE(c.name + std::string(" ") + std::to_string(static_cast<DWORD>(c.format)));
    const format_info_t f = format_info(c.format);
    EXPECT_EQ(c.format, f.format);
    EXPECT_STREQ(c.name, f.name);
    EXPECT_EQ(c.bits, f.bits);
    EXPECT_EQ(c.bytes_per_pixel, f.bytes_per_pixel);
    EXPECT_EQ(c.depth, f.depth);
    EXPECT_EQ(c.stencil, f.stencil);
    EXPECT_EQ(c.render_target, f.render_target);
    EXPECT_EQ(c.alpha, f.alpha);
    EXPECT_EQ(c.depth, is_depth_format(c.format));
    EXPECT_EQ(c.bytes_per_pixel != 0 && !c.depth, is_texture_format(c.format));
  }
}

}  // namespace
}  // namespace host::gpu
