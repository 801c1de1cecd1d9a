// The scene core under the camp and the battle: it owns the node containers,
// the registry that keeps its nodes alive and the per-step state, and decides
// its own end (its draw reports whether anything still keeps it alive).
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <vector>

#include "core/devices.h"
#include "core/nodes.h"
#include "core/noncopyable.h"
#include "core/pre_shared.h"
#include "core/suicider.h"
#include "host/base/win_types.h"

class CProcess;

namespace ostrel::input_info {
class input_inf_t;
}
namespace ostrel::debugdraw {
class debug_t;
}

namespace ostrel::core {

class has_3d_t;
class script_queue_t;

// The step of the extra passes within one update: the smallest positive
// normal double, so that "time advanced" tests still see a positive step.
inline constexpr double tiny_step = 2.2250738585072014e-308;

// Weak references whose liveness keeps a core running, pruned by the draw.
struct keep_alive_t {
  std::uint32_t threshold = 8;
  std::vector<std::weak_ptr<void>> entries;
  void add(std::weak_ptr<void> ref) { entries.push_back(std::move(ref)); }
};

class core_t : public pre_shared::enable_pre_shared_from_this<core_t>, ostrel::noncopyable {
 public:
  class state_maker_t;
  class advance_booster_t;

  core_t(const std::shared_ptr<core_t>& self, has_3d_t* holder_3d, script_queue_t* script_queue);
  ~core_t() override;

  virtual void start();
  virtual void stop_running();
  virtual void on_boost_changed(bool boosting);
  // The fast-forward factor while the fast-forward input is held.
  virtual double step_rate();

  void update(CProcess* body, bool suspended, double dt);
  // False when nothing keeps the core alive any more.
  bool draw(CProcess* body);
  bool on_message(HWND window, UINT message, WPARAM wparam, CProcess* body);

  void boost(double seconds);
  // Seconds the current boost still lasts (0 without one).
  double boost_left() const;
  bool repeat_requested() const { return repeat_pass_; }
  std::shared_ptr<int> add_message_handler(std::function<void(WPARAM)> handler);
  void suppress_input();
  void request_repeat() { repeat_pass_ = true; }
  void hold(double seconds, std::shared_ptr<void> object);
  void release_next_update(std::shared_ptr<void> object);
  void release_at_end(std::shared_ptr<void> object);

  // Pushes node into the container and gives the registry its strong
  // reference: the usual way a scene object joins its core.
  template <class T>
  std::shared_ptr<T> add_advancer(const std::shared_ptr<T>& node) {
    advance_nodes_->push(node);
    node->attach(*registry_, node);
    return node;
  }
  template <class T>
  std::shared_ptr<T> add_drawer(const std::shared_ptr<T>& node) {
    draw_nodes_->push(node);
    node->attach(*registry_, node);
    return node;
  }
  template <class T>
  std::shared_ptr<T> add_inputter(const std::shared_ptr<T>& node) {
    input_nodes_->push(node);
    node->attach(*registry_, node);
    return node;
  }

  suicider::registry_t& registry() { return *registry_; }
  advancer::container_t& advance_nodes() { return *advance_nodes_; }
  draw::container_t& draw_nodes() { return *draw_nodes_; }
  inputter::container_t& input_nodes() { return *input_nodes_; }
  input_info::input_inf_t& cursor() { return *cursor_; }
  const std::shared_ptr<debugdraw::debug_t>& debug_draw() const { return debug_draw_; }
  keep_alive_t& keep_alive() { return *keep_alive_; }
  state_maker_t& state_maker() { return *state_maker_; }
  has_3d_t* holder_3d() const { return holder_3d_; }
  script_queue_t* script_queue() const { return script_queue_; }
  CProcess* current_process() const { return current_process_; }
  // A process body that ends forgets itself here.
  void forget_process(const CProcess* body) {
    if (current_process_ == body) current_process_ = nullptr;
  }
  bool boosting() const { return boosting_; }
  bool running() const { return running_; }
  bool vsync_off() const { return vsync_off_; }
  double created_at() const { return created_at_; }
  std::weak_ptr<void>& extra_weak() { return extra_weak_; }

  bool show_beneath = false;

 protected:
  bool running_ = true;

 private:
  bool step(CProcess* body, inputter::state_t& state);
  // Zero-time passes while repeat_pass_ stays set; true when a script took over.
  bool zero_time_passes(CProcess* body, inputter::state_t& state);
  void make_state(CProcess* body, bool suspended, double dt, inputter::state_t& state);
  void draw_nodes_2d(std::int32_t low, std::int32_t high, bool whole);
  void empty_lists();

  has_3d_t* holder_3d_;
  script_queue_t* script_queue_;
  CProcess* current_process_ = nullptr;
  std::shared_ptr<state_maker_t> state_maker_;
  std::unique_ptr<keep_alive_t> keep_alive_;
  std::unique_ptr<suicider::registry_t> registry_;
  std::unique_ptr<draw::container_t> draw_nodes_;
  std::unique_ptr<advancer::container_t> advance_nodes_;
  std::unique_ptr<inputter::container_t> input_nodes_;
  std::unique_ptr<input_info::input_inf_t> cursor_;
  std::shared_ptr<debugdraw::debug_t> debug_draw_;
  std::weak_ptr<advance_booster_t> booster_;
  std::weak_ptr<void> extra_weak_;
  double created_at_ = 0;
  bool vsync_off_ = false;
  struct message_handler_t {
    std::weak_ptr<int> token;
    std::function<void(WPARAM)> handler;
  };
  std::vector<message_handler_t> message_handlers_;
  bool boosting_ = false;
  bool updated_since_draw_ = false;
  bool repeat_pass_ = false;
  std::vector<std::shared_ptr<void>> release_next_;
  struct timer_t {
    double seconds;
    std::shared_ptr<void> object;
  };
  std::vector<timer_t> timers_;
  std::vector<std::shared_ptr<void>> release_at_end_;
};

// The step-state maker shared by every core alive.
class core_t::state_maker_t {
 public:
  state_maker_t();
  // The one shared maker: created by the first core that finds none.
  static std::shared_ptr<state_maker_t> shared();

  void block_boost(const std::shared_ptr<void>& blocker);
  bool boost_blocked();
  // While the window is active, the next 0.25 s take no input; the input of
  // the step being processed, if any, counts as used.
  void hold_input();

  double time_scale = 1.0;
  bool zero_first_step = true;
  bool just_deactivated = false;
  bool window_active = false;
  bool was_boosting = false;
  double input_delay = 0;
  std::uint32_t seen_poll_serial = 0;
  std::weak_ptr<void> input_blocker;
  std::deque<std::weak_ptr<void>> boost_blockers;
  // Set by readers of the blockers that want the screen drawn anew.
  bool redraw = false;
  inputter::state_t* current_state = nullptr;
};

// Keeps fine stepping on while it lives.
class core_t::advance_booster_t : public advancer::node_t,
                                   public suicider::node_t,
                                   public std::enable_shared_from_this<advance_booster_t> {
 public:
  advance_booster_t(core_t* core, double seconds) : advancer::node_t(0), core(core), seconds_left(seconds) {}
  void advance(inputter::state_t& state) override;

  core_t* core;
  double seconds_left;
};

// Clears the two letterbox bars around the viewport.
class letterbox_t : public draw::node_t, public suicider::node_t {
 public:
  letterbox_t() : draw::node_t(2147483646, 1.0f) {}
  void draw(draw::state_t& state) override;
  clear_rect_t rects[2] = {};
};

// Puts the shared screen transform back as the world transform.
class restore_t : public draw::node_t, public suicider::node_t {
 public:
  restore_t() : draw::node_t(1, 1.0f) {}
  void draw(draw::state_t& state) override;
};

// The screen transform shared by every core: the 1280 x 720 design size
// scaled and moved onto the viewport; built on the first draw of any core.
// At the design size with no offset it is the shared identity matrix itself.
std::shared_ptr<const D3DXMATRIX> shared_screen_transform();
const draw::matrix_t& screen_transform();

// Fast-forward tests.
bool skip_held();

namespace detail {
// Forgets the fine-stepping minimum decided at the first fine step of the run.
void reset_fine_step_minimum();
}  // namespace detail

}  // namespace ostrel::core
