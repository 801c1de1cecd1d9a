#include "core/input_state.h"

#include "core/frame_input.h"

namespace ostrel::input_info {

namespace {

// The mouse buttons and the pad's triggers as the frame's input record read
// them.
class device_input_state_t final : public input_state_t {
 public:
  std::int32_t mouse_button_state() override {
    const frame_input_t& in = frame_input();
    if (!in.connected) return 0;
    bool held = false;
    for (int button = 0; button < 5; ++button) held = held || in.mouse_down(button);
    const bool right_trigger = (frame_input().trigger_state() & 2) != 0;
    return (held ? 1 : 0) + (right_trigger ? 2 : 0);
  }
  std::int32_t pad_button_state() override { return frame_input().trigger_state(); }
};

}  // namespace

std::shared_ptr<input_state_t> make_input_state() { return std::make_shared<device_input_state_t>(); }

}  // namespace ostrel::input_info
