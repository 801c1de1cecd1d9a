// The whole device state of the null device, to show that a drawing routine
// leaves the device as it found it.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>

#include "host/gpu/device.h"
#include "host/gpu/device_state.h"

namespace ui_test {

// The bytes of a frame set file whose first and last metrics are given.
inline std::string FrameMetricsBytes(std::int32_t first, std::int32_t last) {
  std::string bytes(64, '\0');
  std::memcpy(&bytes[0], &first, 4);
  std::memcpy(&bytes[60], &last, 4);
  return bytes;
}

struct FullState {
  host::gpu::device_state_t s;
  explicit FullState(IDirect3DDevice9* device) {
    std::memset(&s, 0, sizeof s);
    s = host::gpu::device_of(device)->state();
  }
  bool operator==(const FullState& o) const {
    const auto same = [](const auto& a, const auto& b) { return std::memcmp(&a, &b, sizeof a) == 0; };
    return same(s.render, o.s.render) && same(s.stage, o.s.stage) && same(s.sampler, o.s.sampler) &&
           same(s.transform, o.s.transform) && same(s.material, o.s.material) && same(s.viewport, o.s.viewport) &&
           same(s.scissor, o.s.scissor) && same(s.clip_plane, o.s.clip_plane) && s.fvf == o.s.fvf &&
           s.declaration == o.s.declaration && same(s.streams, o.s.streams) && s.indices == o.s.indices &&
           same(s.textures, o.s.textures) && s.render_target == o.s.render_target &&
           s.depth_stencil == o.s.depth_stencil && s.program == o.s.program;
  }
};

}  // namespace ui_test
