#include "interface/battle_screen.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "base/installed.h"
#include "core/core.h"
#include "core/graphic.h"
#include "core/has_3d.h"
#include "core/script_queue.h"
#include "core/sound/sound.h"
#include "core/suicider.h"
#include "data/game_sections.h"
#include "effect/effect.h"
#include "effect/effect_camera.h"
#include "effect/kit/effect_fade.h"
#include "interface/actor_view.h"
#include "interface/describe.h"
#include "interface/effect_tables.h"
#include "platform/sound/DirectSound.h"
#include "scenario/ScriptVariables.h"
#include "scenario/voice/MusicCommands.h"

namespace ostrel::Interface {

std::vector<std::weak_ptr<ticker_t>>& ticker_list() {
  static std::vector<std::weak_ptr<ticker_t>> list;
  static const bool registered = (on_restore([] { list.clear(); }), true);
  (void)registered;
  return list;
}

namespace {

constexpr std::int32_t screen_priority = 0x7FFFFFFD;
constexpr std::int32_t clock_priority = static_cast<std::int32_t>(0x80000000u);
constexpr float nan_f = std::numeric_limits<float>::quiet_NaN();

// A node that writes its line to the trace when it starts.
template <class Base>
class traced_t : public Base {
 public:
  template <class... A>
  traced_t(const battle_screen_t* screen, std::string line, A&&... args)
      : Base(std::forward<A>(args)...), screen_(screen), line_(std::move(line)) {}
  void start() override {
    if (this->implementation()) screen_->write_trace(line_);
    Base::start();
  }

 private:
  const battle_screen_t* screen_;
  std::string line_;
};

template <class Node, class... A>
handle_t make_node(std::uint32_t unit, A&&... args) {
  if (unit == 0) return std::make_shared<Node>(std::forward<A>(args)...);
  return std::make_shared<bound_t<Node>>(unit, std::forward<A>(args)...);
}

}  // namespace

// ---- construction -------------------------------------------------------------------

battle_screen_t::clock_t::clock_t() : advancer::node_t(clock_priority) {}

void battle_screen_t::clock_t::advance(inputter::state_t& state) {
  if (state.process_enabled) seconds += state.dt;
}

battle_screen_t::battle_screen_t(const setup_t& setup)
    : implement_t(setup.core->advance_nodes()),
      advancer::node_t(screen_priority),
      core_(setup.core),
      holder_(setup.holder),
      skip_enable_(setup.skip_enable),
      point_to_world_(setup.point_to_world),
      rect_to_world_(setup.rect_to_world),
      clock_(std::make_shared<clock_t>()) {
  core_->advance_nodes().push(clock_);
  cockpit().attach(core_);
}

battle_screen_t::~battle_screen_t() = default;

std::shared_ptr<battle_screen_t> make_battle_screen(const battle_screen_t::setup_t& setup) {
  auto screen = std::make_shared<battle_screen_t>(setup);
  setup.core->advance_nodes().push(std::static_pointer_cast<advancer::node_t>(screen));
  return screen;
}

void battle_screen_t::write_trace(const std::string& line) const { trace(now(), line); }

// ---- primitives -------------------------------------------------------------------------

handle_t battle_screen_t::make_command(std::string line, function_t body, std::function<bool()> when,
                                       std::uint32_t unit) {
  function_t run = [this, line = std::move(line), body = std::move(body), when = std::move(when)] {
    if (when && !when()) return;
    write_trace(line);
    if (body) body();
  };
  return make_node<callback_t>(unit, std::move(run), this);
}

handle_t battle_screen_t::make_wait(std::string line, double seconds, std::uint32_t unit) {
  return make_node<traced_t<wait_time_t>>(unit, this, std::move(line), this, seconds);
}

handle_t battle_screen_t::make_watch(std::string line, std::function<bool()> done, watch_kind_t kind,
                                     std::uint32_t unit) {
  if (kind == watch_kind_t::odd) return make_node<traced_t<odd_t>>(unit, this, std::move(line), this, std::move(done));
  return make_node<traced_t<wait_watch_t>>(unit, this, std::move(line), this, std::move(done));
}

std::shared_ptr<window_t> battle_screen_t::make_window(std::string line, std::function<void(bool)> answer) {
  // No message box can be shown yet: the box closes at once with "no", so
  // the battle's continuation goes on.
  write_trace(line);
  auto window = std::make_shared<window_t>();
  window->close();
  if (answer) answer(false);
  return window;
}

void battle_screen_t::note(const std::string& line) { write_trace(line); }

// ---- flow ---------------------------------------------------------------------------------

handle_t battle_screen_t::call_script(std::string event, function_t function, function_t second) {
  std::string line = describe("call_script", event, function, second);
  core::script_queue_t* queue = core_->script_queue();
  return make_command(std::move(line),
                      [queue, event = std::move(event), function = std::move(function), second = std::move(second)] {
                        if (!queue) return;
                        core::script_queue_t::request_t request;
                        request.label = std::make_shared<const std::string>(event);
                        request.before = function;
                        request.after = second;
                        queue->push(std::move(request));
                      });
}

namespace {

// Calls its function once the first container is idle, then removes itself.
class wait_drive_t : public advancer::node_t, public suicider::node_t {
 public:
  wait_drive_t(driver::container_t* first, std::function<void()> function)
      : advancer::node_t(static_cast<std::int32_t>(0x80000004u)), first_(first), function_(std::move(function)) {}
  void advance(inputter::state_t&) override {
    if (done_ || !first_->is_idle()) return;
    done_ = true;
    std::function<void()> function = std::move(function_);
    if (function) function();
    suicide();
  }

 private:
  driver::container_t* first_;
  std::function<void()> function_;
  bool done_ = false;
};

}  // namespace

handle_t battle_screen_t::wait_drive(function_t function) {
  std::string line = describe("wait_drive", function);
  return make_command(std::move(line), [this, function = std::move(function)] {
    core_->add_advancer(std::make_shared<wait_drive_t>(actor_container().get(), function));
  });
}

handle_t battle_screen_t::wait_adv() {
  core::script_queue_t* queue = core_->script_queue();
  auto pending = [queue] { return queue && queue->pending() != 0; };
  return std::make_shared<traced_t<wait_adv_t>>(this, describe("wait_adv"), this, std::move(pending));
}

handle_t battle_screen_t::push_weak(std::shared_ptr<void> object) {
  std::string line = describe("push_weak", object);
  return make_command(std::move(line), [this, object = std::move(object)] {
    // With the skip enabled everything may be fast-forwarded.
    if (skip_enable_ && *skip_enable_ != 0) return;
    core_->state_maker().block_boost(object);
  });
}

handle_t battle_screen_t::se(std::string name, double volume) {
  std::string line = describe("se", name, volume);
  return make_command(std::move(line), [name = std::move(name), volume] {
    if (name.empty() || !(volume > 0.0)) return;
    sound::play_se(name.c_str(), static_cast<float>(volume), 0.0f);
  });
}

handle_t battle_screen_t::sound(const char* name, double volume) {
  return se(name ? std::string(name) : std::string(), volume);
}

// ---- camera ---------------------------------------------------------------------------------

core::scene_t* battle_screen_t::scene() const {
  if (!holder_ || !holder_->impl) return nullptr;
  return holder_->impl->scene.get();
}

namespace {

float base_lag(const core::scene_t& scene, int index) {
  if (!scene.shared_camera) return 1.0f;
  const graphic::raw_camera_t& base = *scene.shared_camera;
  const float values[6] = {base.target.x, base.target.y, base.target.z, base.yaw, base.pitch, base.distance};
  return values[index];
}

float* view_value(graphic::raw_camera_t& camera, int index) {
  float* values[3] = {&camera.yaw, &camera.pitch, &camera.distance};
  return values[index];
}

}  // namespace

void battle_screen_t::set_target(float x, float y, float z, float lag) {
  core::scene_t* s = scene();
  if (!s || std::isnan(x) || std::isnan(y) || std::isnan(z)) return;
  s->target_camera.target = D3DXVECTOR3(x, y, z);
  for (int i = 0; i < 3; ++i) s->smoothing[i] = std::isnan(lag) ? base_lag(*s, i) : lag;
}

void battle_screen_t::set_view_value(int index, float value, float lag) {
  core::scene_t* s = scene();
  if (!s) return;
  if (!std::isnan(value)) {
    if (!overrides_[index]) configured_[index] = *view_value(s->target_camera, index);
    overrides_[index] = true;
  } else if (overrides_[index]) {
    overrides_[index] = false;
    value = configured_[index];
  }
  if (std::isnan(value)) return;
  *view_value(s->target_camera, index) = value;
  s->smoothing[3 + index] = std::isnan(lag) ? base_lag(*s, 3 + index) : lag;
}

void battle_screen_t::set_perspective_value(int index, float value, float) {
  core::scene_t* s = scene();
  if (!s) return;
  const int flag = 3 + index;
  core::_FLDPERS& perspective = holder_->impl->own_perspective();
  float* place = index == 0 ? &perspective.fov : &perspective.aspect;
  if (!std::isnan(value)) {
    if (!overrides_[flag]) configured_[flag] = *place;
    overrides_[flag] = true;
  } else if (overrides_[flag]) {
    overrides_[flag] = false;
    value = configured_[flag];
  }
  if (!std::isnan(value)) *place = value;
}

namespace {

float cell_coordinate(std::int32_t v) {
  return v == static_cast<std::int32_t>(0x80000000u) ? nan_f : static_cast<float>(v);
}

}  // namespace

handle_t battle_screen_t::camera(double x, double y, double z, std::uint32_t further, double lag) {
  return make_command(describe("camera", x, y, z, further, lag), [this, x, y, z, lag] {
    set_target(static_cast<float>(x), static_cast<float>(y), static_cast<float>(z), static_cast<float>(lag));
  });
}

handle_t battle_screen_t::camera_follow(float x, float y, std::int32_t further, float height) {
  return make_command(describe("camera_follow", x, y, further, height), [this, x, y, height] {
    if (!point_to_world_) return;
    const D3DXVECTOR3 at = point_to_world_(x, y, height);
    set_target(at.x, at.y, at.z, nan_f);
  });
}

handle_t battle_screen_t::camera_to_cell(rect_t area, std::int32_t param, float height) {
  const cell_t low{area.x0, area.y0};
  const cell_t high{area.x1, area.y1};
  return make_command(describe("camera_to_cell", low, high, param, height), [this, area, height] {
    if (!rect_to_world_) return;
    const D3DXVECTOR3 at = rect_to_world_(area, height);
    set_target(at.x, at.y, at.z, nan_f);
  });
}

handle_t battle_screen_t::camera_to_point(cell_t point, std::int32_t further, float height, float lag) {
  return make_command(describe("camera_to_point", point, further, height, lag), [this, point, height, lag] {
    if (!point_to_world_) return;
    const D3DXVECTOR3 at = point_to_world_(cell_coordinate(point.x), cell_coordinate(point.y), height);
    set_target(at.x, at.y, at.z, lag);
  });
}

handle_t battle_screen_t::make_camera_view_callback(float first, float second, float third, float lag) {
  return make_command(describe("make_camera_view_callback", first, second, third, lag),
                      [this, first, second, third, lag] {
                        set_view_value(0, first, lag);
                        set_view_value(1, second, lag);
                        set_view_value(2, third, lag);
                      });
}

handle_t battle_screen_t::make_camera_perspective_callback(float first, float second, float lag) {
  return make_command(describe("make_camera_perspective_callback", first, second, lag), [this, first, second, lag] {
    set_perspective_value(0, first, lag);
    set_perspective_value(1, second, lag);
  });
}

handle_t battle_screen_t::make_shake_callback(float strength, double seconds) {
  return make_command(describe("make_shake_callback", strength, seconds), [this, strength, seconds] {
    if (holder_ && holder_->impl) holder_->impl->add_shake(strength, seconds);
  });
}

// ---- the follow -----------------------------------------------------------------------------

void battle_screen_t::follow(std::uint32_t serial) {
  std::shared_ptr<actor_t> found = actor(serial);
  if (!found) {
    followed_.reset();
    return;
  }
  const bool same = followed_.lock() == found;
  if (same && lock_state_ == 1) return;
  followed_ = found;
  const core::scene_t* s = scene();
  const D3DXVECTOR3 at = found->position();
  bool on_target = false;
  if (s) {
    const D3DXVECTOR3 d = at - s->camera.target;
    on_target = std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z) < 0.001f;
  }
  lock_state_ = on_target ? 1 : -1;
}

bool battle_screen_t::is_following() {
  while (!camera_holds_.empty() && camera_holds_.back().expired()) camera_holds_.pop_back();
  if (followed_.expired()) return false;
  for (const auto& hold : camera_holds_) {
    if (!hold.expired()) return false;
  }
  return true;
}

bool battle_screen_t::advance_follow() {
  // The follow moves with the actors' own motion, which comes with them.
  return false;
}

void battle_screen_t::advance(inputter::state_t& state) {
  if (state.process_enabled && is_following()) advance_follow();
}

handle_t battle_screen_t::make_focus_callback(std::uint32_t serial) {
  return make_command(describe("make_focus_callback", serial), [this, serial] { follow(serial); });
}

handle_t battle_screen_t::make_unfocus_callback() {
  return make_command(describe("make_unfocus_callback"), [this] { followed_.reset(); });
}

handle_t battle_screen_t::anchor(std::uint32_t serial) {
  return make_command(describe("anchor", serial), [this, serial] {
    if (std::shared_ptr<actor_t> found = actor(serial)) anchor_ = found;
  });
}

handle_t battle_screen_t::make_recenter_callback() {
  return make_command(describe("make_recenter_callback"), [this] {
    if (is_following()) {
      advance_follow();
      return;
    }
    std::shared_ptr<actor_t> at = anchor_.lock();
    core::scene_t* s = scene();
    if (!at || !s) return;
    const D3DXVECTOR3 p = at->position();
    s->target_camera.target = p;
    for (int i = 0; i < 3; ++i) s->smoothing[i] = 0.0f;
  });
}

handle_t battle_screen_t::make_cancel_move_time_callback() {
  // The actor map comes with the actors; until then no actor has movement
  // time to cancel.
  return make_command(describe("make_cancel_move_time_callback"), {});
}

// ---- lights ---------------------------------------------------------------------------------

class battle_screen_t::light_t : public advancer::node_t, public suicider::node_t {
 public:
  light_t(const std::shared_ptr<core::has_3d_t::implement_t>& holder, std::weak_ptr<void> owner,
          const D3DLIGHT9& light, double fade_in, double fade_out)
      : advancer::node_t(0), holder_(holder), owner_(std::move(owner)), target_(light), current_(light),
        fade_in_(fade_in), fade_out_(fade_out) {
    slot_ = holder ? holder->free_light() : -1;
    if (fade_in_ > 0.0) {
      scale(0.0);
      phase_ = -1;
    }
    if (slot_ >= 0) write();
  }
  // The scene may end before the core's registry lets go of the light.
  ~light_t() override {
    if (slot_ < 0) return;
    if (std::shared_ptr<core::has_3d_t::implement_t> holder = holder_.lock()) holder->scene->lights[slot_] = D3DLIGHT9{};
  }
  bool has_slot() const { return slot_ >= 0; }

  void advance(inputter::state_t& state) override {
    if (!state.process_enabled || slot_ < 0) return;
    if (!owner_.expired()) {
      if (phase_ != -1) return;
      elapsed_ += state.dt;
      if (elapsed_ < fade_in_) {
        scale(elapsed_ / fade_in_);
      } else {
        phase_ = 0;
        current_ = target_;
      }
    } else {
      if (phase_ != 1) {
        target_ = current_;
        elapsed_ = 0.0;
        phase_ = 1;
      }
      elapsed_ += state.dt;
      if (elapsed_ >= fade_out_) {
        suicide();
        return;
      }
      scale(1.0 - elapsed_ / fade_out_);
    }
    write();
  }

 private:
  void scale(double factor) {
    const auto times = [factor](const D3DCOLORVALUE& c) {
      const float f = static_cast<float>(factor);
      return D3DCOLORVALUE{c.r * f, c.g * f, c.b * f, c.a * f};
    };
    current_.Diffuse = times(target_.Diffuse);
    current_.Specular = times(target_.Specular);
    current_.Ambient = times(target_.Ambient);
  }
  void write() {
    D3DLIGHT9 shown = current_;
    if (shown.Type == D3DLIGHT_POINT) {
      if (std::isnan(shown.Position.x)) shown.Position.x = 0.0f;
      if (std::isnan(shown.Position.y)) shown.Position.y = 0.0f;
      if (std::isnan(shown.Position.z)) shown.Position.z = 0.0f;
    }
    if (std::shared_ptr<core::has_3d_t::implement_t> holder = holder_.lock()) holder->set_light(slot_, shown);
  }

  std::weak_ptr<core::has_3d_t::implement_t> holder_;
  std::weak_ptr<void> owner_;
  D3DLIGHT9 target_;
  D3DLIGHT9 current_;
  double fade_in_, fade_out_;
  double elapsed_ = 0.0;
  int phase_ = 0;
  int slot_ = -1;
};

handle_t battle_screen_t::light(std::shared_ptr<void> owner, const D3DLIGHT9& light, double fade_in,
                                double fade_out) {
  std::string line = describe("light", owner, static_cast<std::int32_t>(light.Type), fade_in, fade_out);
  std::weak_ptr<void> watched = owner;
  return make_command(std::move(line), [this, watched, light, fade_in, fade_out] {
    std::shared_ptr<core::has_3d_t::implement_t> holder = holder_ ? holder_->impl : nullptr;
    auto made = std::make_shared<light_t>(holder, watched, light, fade_in, fade_out);
    // A ninth light finds no slot and lights nothing.
    if (!made->has_slot()) return;
    core_->add_advancer(made);
  });
}

// ---- time stop, fast-forward, music -------------------------------------------------------------

namespace {

// Two references: the stop token first, the inversion holder second.
using world_state_t = std::pair<std::shared_ptr<const void>, std::shared_ptr<const void>>;

}  // namespace

handle_t battle_screen_t::make_the_world_callback(std::function<void(std::shared_ptr<void>)> receiver) {
  return make_command(describe("make_the_world_callback"), [this, receiver] {
    core::scene_t* s = scene();
    std::shared_ptr<void> token = s ? s->stop_token.lock() : nullptr;
    if (!token) {
      token = std::make_shared<std::int32_t>(0);
      if (s) s->stop_token = token;
    }
    std::shared_ptr<core::inversion_t> inversion = s ? s->inversion.lock() : nullptr;
    if (!inversion) {
      // The scene's passes draw inverted while the holder lives.
      if (s) holder_->impl->install_screen_inversion();
      inversion = std::make_shared<core::inversion_t>();
      if (s) s->inversion = inversion;
    }
    auto state = std::make_shared<world_state_t>(std::move(token), std::move(inversion));
    world_state_ = state;
    // Every actor that takes part in time stops holds the state (none until
    // the actor registry lists them).
    if (receiver) receiver(std::move(state));
  });
}

handle_t battle_screen_t::join_the_world(actor_t& joining) {
  note(describe("join_the_world"));
  if (!joining.carry_over()) return nullptr;
  if (std::shared_ptr<const void> state = world_state_.lock()) joining.take_along(std::move(state), true);
  return nullptr;
}

handle_t battle_screen_t::freeze_actor(std::uint32_t serial, std::shared_ptr<const void> state) {
  std::string line = describe("freeze_actor", serial, state);
  return make_command(std::move(line), [this, serial, state] {
    if (!state) return;
    std::shared_ptr<actor_t> found = actor(serial);
    if (found && found->carry_over()) found->take_along(state, false);
  });
}

handle_t battle_screen_t::fast_forward() {
  return make_command(describe("fast_forward"), [] {
    constexpr double step = 1.0 / 30.0;
    const std::uint32_t saved_mask = EffectUpdateMask;
    auto& tickers = ticker_list();
    for (int pass = 0; pass < 30; ++pass) {
      // Re-read the size each time: a ticker added during the pass waits for
      // the next one, and a dead one is erased in place.
      const std::size_t count = tickers.size();
      for (std::size_t i = 0; i < count && i < tickers.size();) {
        std::shared_ptr<ticker_t> live = tickers[i].lock();
        if (!live) {
          tickers.erase(tickers.begin() + static_cast<std::ptrdiff_t>(i));
          continue;
        }
        live->advance(step);
        ++i;
      }
      EffectUpdateMask = 0xFFFFFFFDu;
      UpdateEffectCamera();
      ApplyEffectLights();
      UpdateEffects(step);
      ClearEffectCameraChanged();
    }
    EffectUpdateMask = saved_mask;
  });
}

handle_t battle_screen_t::music(std::int32_t mode) {
  return make_command(describe("music", mode), [mode] {
    switch (mode) {
      case 0: {
        const std::int32_t number = Script::GetVar("MusicNo");
        if (number != 0) data::dungeon_section().get_for_update().music_number = number;
        Script::FadeScenarioMusic(0, 0.3);
        break;
      }
      case 1:
        Script::StopScenarioMusic();
        break;
      case 2: {
        Script::StopScenarioMusic();
        const auto& held = data::game_sections().dungeon;
        if (!held) break;
        const std::int32_t number = held->get().music_number;
        if (number != 0) Script::PlayScenarioMusic(number, 2, 100);
        break;
      }
      default:
        break;
    }
  });
}

effect_timing_t battle_screen_t::effect_timing(std::int32_t effect_id, const rect_t& source, float to_x, float to_y) {
  return Interface::effect_timing(effect_id, source, to_x, to_y);
}

handle_t battle_screen_t::set_detect_flags(std::int32_t flags) {
  return make_command(describe("set_detect_flags", flags), [this, flags] { detect_flags_ = flags; });
}

}  // namespace ostrel::Interface
