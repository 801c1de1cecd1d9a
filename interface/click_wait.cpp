/*
 * Waits for a decide press, a cancel press or the end of a time limit, then ends itself and
 * reports through on_end_ at most once. input() handles the presses and advance() the clock; both
 * finish through suicide(), and the report is made in on_suicide(). The operation table is the
 * same wait with no filter and a drawer of its own in the core's draw list.
 */
#include "interface/click_wait.h"

#include <limits>
#include <utility>

#include "core/core.h"
#include "core/frame_input.h"
#include "core/input_state.h"
#include "core/sound/sound.h"

namespace ostrel::Interface {

namespace {

constexpr std::int32_t input_priority = static_cast<std::int32_t>(0x80000003u);
constexpr std::int32_t table_priority = 0x7FFF800E;
constexpr int key_escape = 0x01, key_backspace = 0x0E, key_return = 0x1C, key_space = 0x39, key_f2 = 0x3C,
              key_enter = 0x9C;

// A pad button counts only while the mouse buttons do not hold the input.
bool pad_pressed(const input_info::frame_input_t& input, int a, int b) {
  return (input.pad_pressed(a) || input.pad_pressed(b)) && input_info::input_state().mouse_button_state() == 0;
}

}  // namespace

// self must already refer to this object, since the constructor registers it with the core's lists
// and registry before it returns.
click_wait_t::click_wait_t(const std::shared_ptr<click_wait_t>& self, core::core_t& core, on_end_t on_end,
                           filter_t filter, double seconds)
    : inputter::node_t(input_priority),
      advancer::node_t(0),
      core_(&core),
      on_end_(std::move(on_end)),
      filter_(std::move(filter)),
      time_left_(seconds) {
  core.advance_nodes().push(std::static_pointer_cast<advancer::node_t>(self));
  core.input_nodes().push(std::static_pointer_cast<inputter::node_t>(self));
  suicider::node_t::attach(core.registry(), self);
}

click_wait_t::~click_wait_t() = default;

bool click_wait_t::is_decide(const input_info::frame_input_t& input) const {
  return input.key_pressed(key_return) || input.key_pressed(key_enter) || input.mouse_pressed(0) ||
         pad_pressed(input, 0, 3);
}

bool click_wait_t::is_cancel(const input_info::frame_input_t& input) const {
  return input.key_pressed(key_escape) || input.key_pressed(key_backspace) || input.key_pressed(key_space) ||
         input.mouse_pressed(1) || pad_pressed(input, 1, 2);
}

// Clearing input_ready marks the press as taken: another wait given the same state later in the
// step returns at its own check.
void click_wait_t::close_with(inputter::state_t& state, const char* sound) {
  core_->suppress_input();
  sound::play_se(sound, 1.0f);
  state.input_ready = false;
}

void click_wait_t::input(inputter::state_t& state) {
  // Ended, it may still be held (by its opener, or until the core's next
  // step) but takes no more input.
  if (!owner()) return;
  // A filter returning false ends the wait silently: on_end_ is cleared first, so on_suicide() has
  // nothing to call. This comes before the input_ready check, so it also works in a step without
  // ready input.
  if (filter_ && !filter_(state)) {
    on_end_ = nullptr;
    suicide();
    return;
  }
  if (!state.input_ready) return;
  // Decide is tested first, so it wins when both kinds are pressed in one step.
  if (is_decide(*state.input)) {
    close_with(state, "se001");
    core_->release_next_update(shared_from_this());
    suicide();
  } else if (is_cancel(*state.input)) {
    close_with(state, "se002");
    suicide();
  }
}

void click_wait_t::advance(inputter::state_t& state) {
  if (!owner()) return;
  // The clock runs only while processing is enabled, but the wait ends only while input is
  // enabled; a limit reached with input disabled takes effect once input returns.
  if (state.process_enabled) time_left_ -= state.dt;
  if (state.input_enabled && time_left_ <= 0.0) suicide();
}

void click_wait_t::on_suicide(bool forced) {
  if (forced || !on_end_) return;
  // Kept until the next step, so that the report may end its last owner.
  core_->release_next_update(shared_from_this());
  // The callback is moved to a local and the member cleared before the call, so a second entry
  // during the report returns at the first check.
  const on_end_t on_end = std::move(on_end_);
  on_end_ = nullptr;
  on_end();
}

// ---- the operation table ---------------------------------------------------------------

std::shared_ptr<manual_t> manual_t::create(core::core_t& core, on_end_t on_end) {
  return pre_shared::make_pre_shared<manual_t>(core, std::move(on_end));
}

// The largest double serves as no limit: subtracting a frame's time from it leaves it unchanged.
manual_t::manual_t(const std::shared_ptr<manual_t>& self, core::core_t& core, on_end_t on_end)
    : click_wait_t(self, core, std::move(on_end), nullptr, std::numeric_limits<double>::max()),
      drawer_(std::make_shared<drawer_t>()) {
  core.draw_nodes().push(std::static_pointer_cast<draw::node_t>(drawer_));
}

manual_t::~manual_t() = default;

bool manual_t::is_decide(const input_info::frame_input_t& input) const {
  return click_wait_t::is_decide(input) || input.key_pressed(key_f2);
}

// The window is closed before the base class reports, and also on a forced end, where the base
// returns without reporting.
void manual_t::on_suicide(bool forced) {
  window_t::close();
  click_wait_t::on_suicide(forced);
}

manual_t::drawer_t::drawer_t()
    : manual_draw_t(std::numeric_limits<float>::quiet_NaN(), 0.0), draw::node_t(table_priority, 1.0f) {}

// This override hides the drawing base's own draw(), so the call has to name that base.
void manual_t::drawer_t::draw(draw::state_t&) { manual_draw_t::draw(); }

}  // namespace ostrel::Interface
