#include "core/input_layer.h"

#include "core/debugdraw.h"
#include "core/input_state.h"

namespace ostrel::input_info {

namespace {

// The modifiers read from the devices and the debug panel; the cursor
// options from the program's record.
class device_input_layer_t final : public input_layer_t {
 public:
  bool debug_modifier_held() override { return debugdraw::any_text_key_held(); }
  // The pad's triggers choose the shortcut banks.
  std::int32_t pad_modifier_state() override { return input_state().pad_button_state(); }
  bool mouse_control() override { return cursor_options().mouse_control; }
  bool cursor_drag_held() override {
    const drag_record_t& drag = cursor_options().drag;
    return !drag.owner.expired() && drag.index >= 0;
  }
  void cancel_cursor_drag() override {
    drag_record_t& drag = cursor_options().drag;
    drag.index = drag.second_index = -1;
    drag.value = 0;
    drag.times[0] = drag.times[1] = -1.0;
  }
  void clear_drag_list() override { cursor_options().drag_list.clear(); }
};

}  // namespace

cursor_options_t& cursor_options() {
  static cursor_options_t options;
  static const bool registered = (on_restore([] { options = cursor_options_t{}; }), true);
  (void)registered;
  return options;
}

std::shared_ptr<input_layer_t> make_input_layer() { return std::make_shared<device_input_layer_t>(); }

}  // namespace ostrel::input_info
