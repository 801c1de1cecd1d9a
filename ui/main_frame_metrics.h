// The frame set's metrics ("mainFrame.dat"), read by the list menus and the
// grid menus, each into a copy of its own.
#pragma once

#include <cstddef>
#include <cstdint>

// Sixteen little-endian int32 values, exactly 64 bytes; 0 means the default.
struct MainFrameMetrics {
  std::int32_t values[16];
};

// Only a buffer of exactly 64 bytes fills the metrics; anything else leaves
// them all 0 and answers false. Each value is bounded to the limit below when
// read: the layouts scale them and convert back to int, which a number from a
// damaged file would take past the integers.
inline constexpr std::int32_t kMainFrameMetricLimit = 1 << 16;
bool ParseMainFrameMetrics(const void* bytes, std::size_t size, MainFrameMetrics* out);
