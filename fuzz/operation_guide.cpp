// The operation guide's place comes from scripts: whatever the share of the
// free height (enormous, endless, not a number), the screen scale and the
// drawing rectangle, the layout must stay finite, near the rectangle and
// free of undefined conversions.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "interface/operation_guide.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // A float share, then optionally a double scale and the rectangle's four
  // 32-bit sides; the rest of a short input stays at the design screen.
  float share = 0;
  double scale = 1.0;
  std::int32_t sides[4] = {0, 0, 1280, 720};
  if (size < sizeof share) return 0;
  std::memcpy(&share, data, sizeof share);
  if (size >= sizeof share + sizeof scale + sizeof sides) {
    std::memcpy(&scale, data + sizeof share, sizeof scale);
    std::memcpy(sides, data + sizeof share + sizeof scale, sizeof sides);
    // The screen's own numbers are the program's: a sane scale and a
    // rectangle on a real screen.
    if (!std::isfinite(scale) || scale <= 0 || scale > 8) return 0;
    for (std::int32_t& s : sides) s = s % 10000;
    if (sides[2] < sides[0] || sides[3] < sides[1]) return 0;
  }
  const RECT content{sides[0], sides[1], sides[2], sides[3]};
  const auto l = ostrel::Interface::manual_layout_t::make(scale, content, share);
  if (!std::isfinite(l.top) || !std::isfinite(l.bottom)) __builtin_trap();
  if (l.top < static_cast<float>(content.top) - l.height || l.top > static_cast<float>(content.bottom))
    __builtin_trap();
  return 0;
}
