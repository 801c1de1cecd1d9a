/*
 * Decodes the 64 bytes of frame metrics into sixteen bounded integers, assembling each from single
 * bytes, so that neither the buffer's alignment nor the machine's byte order matters.
 */
#include "ui/main_frame_metrics.h"

#include <algorithm>

bool ParseMainFrameMetrics(const void* bytes, std::size_t size, MainFrameMetrics* out) {
  MainFrameMetrics m{};
  const bool ok = bytes && size == sizeof m.values;
  if (ok) {
    const auto* b = static_cast<const unsigned char*>(bytes);
    for (int i = 0; i < 16; ++i)
      m.values[i] = std::clamp(static_cast<std::int32_t>(static_cast<std::uint32_t>(b[i * 4]) |
                                                         static_cast<std::uint32_t>(b[i * 4 + 1]) << 8 |
                                                         static_cast<std::uint32_t>(b[i * 4 + 2]) << 16 |
                                                         static_cast<std::uint32_t>(b[i * 4 + 3]) << 24),
                               -kMainFrameMetricLimit, kMainFrameMetricLimit);
  }
  // A refused buffer still overwrites the caller's metrics, with sixteen zeros.
  if (out) *out = m;
  return ok;
}
