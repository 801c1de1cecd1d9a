// Waiting for the player to confirm or cancel, and the battle's operation
// table that waits that way: a node of a scene core that takes the core's
// input until the decide or cancel key, then plays its sound, reports and
// removes itself. The core ending removes it without a report.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>

#include "core/nodes.h"
#include "core/pre_shared.h"
#include "core/suicider.h"
#include "interface/facade_types.h"
#include "interface/operation_guide.h"

namespace ostrel::core {
class core_t;
}
namespace ostrel::input_info {
class frame_input_t;
}

namespace ostrel::Interface {

class click_wait_t : public suicider::node_t,
                     public suicider::has_on_suicide,
                     public inputter::node_t,
                     public advancer::node_t,
                     public pre_shared::enable_pre_shared_from_this<click_wait_t> {
 public:
  using on_end_t = std::function<void()>;
  // Asked first on every input; false ends the wait without a report.
  using filter_t = std::function<bool(inputter::state_t&)>;

  // Joins the core's input and advance containers and its registry; the
  // wait ends by itself after `seconds` of running steps.
  click_wait_t(const std::shared_ptr<click_wait_t>& self, core::core_t& core, on_end_t on_end, filter_t filter,
               double seconds);
  ~click_wait_t() override;

  // Return, keypad Enter or the left button; or pad button 0 or 3 while
  // the mouse buttons do not hold the input. Pressed at this poll only.
  virtual bool is_decide(const input_info::frame_input_t& input) const;
  // Escape, Backspace, Space or the right button; or pad button 1 or 2
  // under the same condition.
  virtual bool is_cancel(const input_info::frame_input_t& input) const;

  void input(inputter::state_t& state) override;
  void advance(inputter::state_t& state) override;
  void on_suicide(bool forced) override;

  double time_left() const { return time_left_; }

 private:
  // The input delay of a closed window, the input spent, then the sound.
  void close_with(inputter::state_t& state, const char* sound);

  core::core_t* core_;
  on_end_t on_end_;
  filter_t filter_;
  double time_left_;
};

// The battle's operation table: the table of controls at full strength until
// the player closes it (F2 also closes it, as it opened it).
class manual_t : public click_wait_t, public window_t {
 public:
  class drawer_t;

  static std::shared_ptr<manual_t> create(core::core_t& core, on_end_t on_end);
  manual_t(const std::shared_ptr<manual_t>& self, core::core_t& core, on_end_t on_end);
  ~manual_t() override;

  bool is_decide(const input_info::frame_input_t& input) const override;
  void on_suicide(bool forced) override;

  const std::shared_ptr<drawer_t>& drawer() const { return drawer_; }

 private:
  std::shared_ptr<drawer_t> drawer_;
};

class manual_t::drawer_t : public manual_draw_t, public draw::node_t {
 public:
  drawer_t();
  void draw(draw::state_t& state) override;
};

}  // namespace ostrel::Interface
