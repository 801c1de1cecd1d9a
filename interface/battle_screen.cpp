/*
 * Drives what a battle shows and plays. Most requests, such as a camera move, a sound, a light or
 * a new actor, become command nodes that describe themselves when made, then write that line to
 * the trace and act when reached. Camera commands write a target and smoothing into the scene,
 * while the follow does so on every processed update unless a hold blocks it. Actors are owned by
 * a map keyed by serial, with two weak recent entries in front of it. The 3D scene may be absent,
 * so code that reaches it checks first.
 */
#include "interface/battle_screen.h"

#include <algorithm>
#include <cfloat>
#include <climits>
#include <cmath>
#include <limits>

#include "base/installed.h"
#include "core/core.h"
#include "core/cursor_owner.h"
#include "core/graphic.h"
#include "core/has_3d.h"
#include "core/script_queue.h"
#include "core/sound/sound.h"
#include "core/suicider.h"
#include "data/game_sections.h"
#include "effect/effect.h"
#include "effect/effect_camera.h"
#include "effect/effect_fade.h"
#include "interface/actor.h"
#include "interface/actor_table.h"
#include "interface/auras.h"
#include "interface/geometry.h"
#include "interface/describe.h"
#include "interface/effect_tables.h"
#include "platform/d3d/d3d_application.h"
#include "platform/sound/DirectSound.h"
#include "puppet/definitions.h"
#include "puppet/puppet.h"
#include "scenario/state/ScriptVariables.h"
#include "scenario/voice/MusicCommands.h"

namespace ostrel::Interface {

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
  // The line is written before the base starts, so it precedes anything that starting the node
  // writes itself.
  void start() override {
    if (this->implementation()) screen_->write_trace(line_);
    Base::start();
  }

 private:
  const battle_screen_t* screen_;
  std::string line_;
};

// A command that, once reached and while its condition holds, writes its
// line to the trace and runs its body. The three are the node's own: a
// callback around one function holding them would take another block and
// another call for every command a turn runs.
class traced_command_t : public moment_command_t {
 public:
  traced_command_t(const battle_screen_t* screen, std::string line, implement_t::function_t body,
                   std::function<bool()> when, implement_t* owner)
      : moment_command_t(owner),
        screen_(screen),
        line_(std::move(line)),
        body_(std::move(body)),
        when_(std::move(when)) {}

 protected:
  // A false condition skips both the trace line and the body. A missing condition counts as true,
  // and a missing body leaves a command that only writes its line.
  void invoke() override {
    if (when_ && !when_()) return;
    screen_->write_trace(line_);
    if (body_) body_();
  }

 private:
  const battle_screen_t* screen_;
  std::string line_;
  implement_t::function_t body_;
  std::function<bool()> when_;
};

// Unit 0 means the node belongs to no unit; any other number wraps it in bound_t, which takes the
// number ahead of the node's own arguments.
template <class Node, class... A>
handle_t make_node(std::uint32_t unit, A&&... args) {
  if (unit == 0) return std::make_shared<Node>(std::forward<A>(args)...);
  return std::make_shared<bound_t<Node>>(unit, std::forward<A>(args)...);
}

}  // namespace

// ---- construction -------------------------------------------------------------------

battle_screen_t::clock_t::clock_t() : advancer::node_t(clock_priority) {}

// Battle time stands still during updates that have processing disabled.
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
      clock_(std::make_shared<clock_t>()),
      cell_number_(setup.cell_number) {
  core_->advance_nodes().push(clock_);
  cockpit().attach(core_, this);
  reveal_floor_ = setup.reveal_floor;
  player_data_id_ = setup.player_data_id;
  minimap_ = setup.minimap;
}

// The constructor gave the cockpit a bare pointer to this screen, so the radar, if there is one,
// has to let go of it here.
battle_screen_t::~battle_screen_t() {
  if (radar_t* radar = cockpit().radar()) radar->forget_screen();
}

// Screens should be made here rather than by the constructor: no shared pointer to the screen
// exists while it is being constructed, so only this function can put it among the core's
// advancers. Without that push advance() would not run and the camera would not follow.
std::shared_ptr<battle_screen_t> make_battle_screen(const battle_screen_t::setup_t& setup) {
  auto screen = std::make_shared<battle_screen_t>(setup);
  setup.core->advance_nodes().push(std::static_pointer_cast<advancer::node_t>(screen));
  return screen;
}

void battle_screen_t::write_trace(const std::string& line) const { trace(now(), line); }

// ---- primitives -------------------------------------------------------------------------

handle_t battle_screen_t::make_command(std::string line, function_t body, std::function<bool()> when,
                                       std::uint32_t unit) {
  // The screen is passed twice, first as the object to trace through and last as the implement
  // that owns the node.
  return make_node<traced_command_t>(unit, this, std::move(line), std::move(body), std::move(when), this);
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
  // The line has to be built before the lambda below, whose captures move the event and both
  // functions away. The same order is kept wherever arguments are moved into a command.
  std::string line = describe("call_script", event, function, second);
  core::script_queue_t* queue = core_->script_queue();
  return make_command(std::move(line),
                      [queue, event = std::move(event), function = std::move(function), second = std::move(second)] {
                        // The queue was looked up when the command was made; without one the
                        // command only writes its line.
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
    // Marked done, with the function moved out, before the call, so an advance that happens during
    // the call or after it cannot run the function twice. suicide() comes last because the node
    // may not outlive it.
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

// The command only adds the waiter to the core. The function runs later, from one of the waiter's
// own advances, once the actor container is idle.
handle_t battle_screen_t::wait_drive(function_t function) {
  std::string line = describe("wait_drive", function);
  return make_command(std::move(line), [this, function = std::move(function)] {
    core_->add_advancer(std::make_shared<wait_drive_t>(actor_container().get(), function));
  });
}

handle_t battle_screen_t::wait_adv() {
  core::script_queue_t* queue = core_->script_queue();
  // A missing queue counts as nothing pending, so the wait is not held up by it.
  auto pending = [queue] { return queue && queue->pending() != 0; };
  return std::make_shared<traced_t<wait_adv_t>>(this, describe("wait_adv"), this, std::move(pending));
}

// The command owns the object until the command itself goes. make_push_weak_callback below keeps
// only a weak reference and does nothing if the object has died before the command is reached.
handle_t battle_screen_t::push_weak(std::shared_ptr<void> object) {
  std::string line = describe("push_weak", object);
  return make_command(std::move(line), [this, object = std::move(object)] { block_boost(object); });
}

handle_t battle_screen_t::make_push_weak_callback(std::weak_ptr<void> token) {
  std::string line = describe("make_push_weak_callback", token);
  return make_command(std::move(line), [this, token = std::move(token)] {
    if (const std::shared_ptr<void> held = token.lock()) block_boost(held);
  });
}

// The skip setting is read through a pointer on each call, so a change made during the battle
// applies to the next object. Objects already handed to the state maker are not touched here.
void battle_screen_t::block_boost(const std::shared_ptr<void>& object) {
  // With the skip enabled everything may be fast-forwarded.
  if (skip_enable_ && *skip_enable_ != 0) return;
  core_->state_maker().block_boost(object);
}

namespace {

void play_sound_effect(const std::string& name, double volume) {
  // Written as a negated comparison so that a NaN volume is rejected too; `volume <= 0.0` would
  // let it through.
  if (name.empty() || !(volume > 0.0)) return;
  sound::play_se(name.c_str(), static_cast<float>(volume), 0.0f);
}

}  // namespace

handle_t battle_screen_t::se(std::string name, double volume) {
  std::string line = describe("se", name, volume);
  return make_command(std::move(line), [name = std::move(name), volume] { play_sound_effect(name, volume); });
}

handle_t battle_screen_t::make_sound_callback(std::string name, float volume) {
  std::string line = describe("make_sound_callback", name, volume);
  return make_command(std::move(line), [name = std::move(name), volume] { play_sound_effect(name, volume); });
}

// A null name becomes an empty one, which play_sound_effect() ignores.
handle_t battle_screen_t::sound(const char* name, double volume) {
  return se(name ? std::string(name) : std::string(), volume);
}

// ---- camera ---------------------------------------------------------------------------------

core::scene_t* battle_screen_t::scene() const {
  // A non-null scene implies that holder_ and its impl exist, which is why code that has tested
  // the scene uses holder_->impl without another check.
  if (!holder_ || !holder_->impl) return nullptr;
  return holder_->impl->scene.get();
}

namespace {

// The standard smoothing factors, read from the shared camera record, whose fields serve here as
// factors and not as a view. Index 0 to 2 is the target's x, y and z, 3 to 5 yaw, pitch and
// distance; the index is not checked. Without a shared record the factor is 1.
float base_lag(const core::scene_t& scene, int index) {
  if (!scene.shared_camera) return 1.0f;
  const graphic::raw_camera_t& base = *scene.shared_camera;
  const float values[6] = {base.target.x, base.target.y, base.target.z, base.yaw, base.pitch, base.distance};
  return values[index];
}

// The order yaw, pitch, distance matches overrides_ and configured_ at 0 to 2 and the scene's
// smoothing at 3 to 5, so all of them must change together.
float* view_value(graphic::raw_camera_t& camera, int index) {
  float* values[3] = {&camera.yaw, &camera.pitch, &camera.distance};
  return values[index];
}

}  // namespace

// A NaN in one coordinate drops the whole move, so a cell without a position leaves the camera
// where it was aimed. A NaN lag asks for the standard smoothing of each axis.
void battle_screen_t::set_target(float x, float y, float z, float lag) {
  core::scene_t* s = scene();
  if (!s || std::isnan(x) || std::isnan(y) || std::isnan(z)) return;
  s->target_camera.target = D3DXVECTOR3(x, y, z);
  for (int i = 0; i < 3; ++i) s->smoothing[i] = std::isnan(lag) ? base_lag(*s, i) : lag;
}

// A number overrides the value and NaN ends the override. The value from before is saved only by
// the first override: with yaw at 1, setting 2, then 3, then NaN brings back 1. NaN without an
// override changes nothing.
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

// Reports the view as it would be without overrides, taking the saved value where one is active.
// The current distance, in contrast, is that of the moving camera, and the step is the standard
// smoothing of yaw.
camera_standard_t battle_screen_t::camera_standard() {
  camera_standard_t standard;
  core::scene_t* s = scene();
  if (!s) return standard;
  float* values[3] = {&standard.yaw, &standard.pitch, &standard.distance};
  for (int i = 0; i < 3; ++i) *values[i] = overrides_[i] ? configured_[i] : *view_value(s->target_camera, i);
  standard.current_distance = s->camera.distance;
  standard.step = base_lag(*s, 3);
  // The display keeps its reference aspect ratio.
  standard.aspect_quotient = 1.0;
  return standard;
}

// Saves and restores like set_view_value(), using slots 3 and 4 of the same arrays, behind yaw,
// pitch and distance. Index 0 is the field of view, any other the aspect. The value is written
// directly, with no lag applied.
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

// The smallest integer marks a missing coordinate. It has to become NaN, since converted plainly
// it would be a position near -2.1 billion.
float cell_coordinate(std::int32_t v) {
  return v == static_cast<std::int32_t>(0x80000000u) ? nan_f : static_cast<float>(v);
}

}  // namespace

// Without a converter all three coordinates are NaN, which set_target() ignores.
D3DXVECTOR3 battle_screen_t::cell_on_ground(cell_t cell) const {
  if (!point_to_world_) return D3DXVECTOR3(nan_f, nan_f, nan_f);
  return point_to_world_(cell_coordinate(cell.x), cell_coordinate(cell.y), 0.0f);
}

// `further` appears only in the trace line and does not affect the move. The same goes for
// `further` in camera_follow() and camera_to_point() and for `param` in camera_to_cell().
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

// The camera aims at the single point that rect_to_world_ gives for the whole area; the two corner
// cells are built only for the trace line.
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

// The three values are handled separately: (NaN, 0.5, NaN) overrides the pitch and ends any
// override of yaw and distance.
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

namespace {

float distance(const D3DXVECTOR3& a, const D3DXVECTOR3& b) {
  const D3DXVECTOR3 d = a - b;
  return std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
}

// Drops expired entries from the back, stopping at the first live one.
template <class W>
void prune_back(std::vector<W>& list) {
  while (!list.empty() && list.back().expired()) list.pop_back();
}

}  // namespace

// An unknown serial, 0 included, ends the following. A new actor starts without a look-ahead, and
// an actor the camera is already fixed on is left alone. lock_state_ is 1 when the camera looks at
// the actor to within 0.001 and stays fixed on it, -1 when it has to glide there, and 0 when this
// must be judged again.
void battle_screen_t::follow(std::uint32_t serial) {
  std::shared_ptr<actor_t> found = actor(serial);
  if (!found) {
    followed_.reset();
    return;
  }
  if (followed_.lock() != found) {
    followed_ = found;
    last_position_ = found->position;
    lead_offset_ = D3DXVECTOR3(0.0f, 0.0f, 0.0f);
    leading_ = false;
    lock_state_ = 0;
  } else if (lock_state_ == 1) {
    return;
  }
  const core::scene_t* s = scene();
  lock_state_ = s && distance(found->position, s->camera.target) < 0.001f ? 1 : -1;
}

// Once pruned, a list that is not empty ends in a live entry, so empty() tells exactly whether
// some hold still lives, even though dead entries may remain further forward.
bool battle_screen_t::is_following() {
  if (followed_.expired()) return false;
  prune_back(camera_holds_);
  return camera_holds_.empty();
}

// Returns false only when no actor is followed; true can also mean that a hold or a missing scene
// kept the camera where it was.
bool battle_screen_t::advance_follow() {
  std::shared_ptr<actor_t> a = followed_.lock();
  if (!a) return false;
  prune_back(camera_holds_);
  if (!camera_holds_.empty()) {
    // The camera may be moved elsewhere during a hold, so whether it is fixed on the actor is
    // judged afresh afterwards.
    lock_state_ = 0;
    return true;
  }
  core::scene_t* s = scene();
  if (!s) return true;
  if (lock_state_ == 0) lock_state_ = distance(a->position, s->camera.target) < 0.001f ? 1 : -1;
  D3DXVECTOR3 target = a->position;
  prune_back(a->move_tokens);
  // The look-ahead lasts only while the actor has a live move token. When the last one goes, the
  // target falls back to the actor itself.
  if (a->move_tokens.empty()) {
    if (leading_) {
      lead_offset_ = D3DXVECTOR3(0.0f, 0.0f, 0.0f);
      leading_ = false;
      last_position_ = a->position;
    }
  } else if (a->position != last_position_) {
    const D3DXVECTOR3 d = a->position - last_position_;
    // Turns the step since the last change of position into a yaw: a move along +x gives atan2(0,
    // 1) plus a quarter turn, about 1.571.
    const float yaw = d.x == 0.0f && d.z == 0.0f ? nan_f : std::atan2(-d.z, d.x) + 1.5707964f;
    last_position_ = a->position;
    // A move straight up has no direction: the look-ahead stays as it was.
    if (!std::isnan(yaw)) {
      lead_offset_ = direction_point({yaw, 0.0f, 2.5f});
      leading_ = true;
    }
  }
  if (leading_) target = a->position + lead_offset_;
  if (lock_state_ == 1) {
    // Fixed on the actor, this scene's camera stops following any record it
    // shares with another scene.
    holder_->impl->own_camera();
    s->target_camera.target = a->position;
    for (int i = 0; i < 3; ++i) s->smoothing[i] = 0.0f;
    return true;
  }
  const D3DXVECTOR3 look = s->camera.target;
  // Already on target: returning here leaves the smoothing factors as they were last set.
  if (target == look) return true;
  const float d = distance(target, look);
  s->target_camera.target = target;
  for (int i = 0; i < 3; ++i) {
    const float standard = base_lag(*s, i);
    if (d < 0.001f) {
      s->smoothing[i] = 0.0f;
    } else if (d < 5.0f) {
      // Within 5 units the smoothing shrinks with the square root of the distance, but not below a
      // quarter: at 1.25 units the factor is 0.5, and from 0.3125 down it stays at 0.25.
      s->smoothing[i] = standard * std::max(0.25f, std::sqrt(d / 5.0f));
    } else {
      s->smoothing[i] = standard;
    }
  }
  return true;
}

void battle_screen_t::advance(inputter::state_t& state) {
  if (state.process_enabled) advance_follow();
}

D3DXVECTOR2 battle_screen_t::followed_screen_offset() { return screen_offset_of(followed_.lock()); }

D3DXVECTOR2 battle_screen_t::anchor_offset() { return screen_offset_of(anchor_.lock()); }

// Projects the actor and the camera's look-at point with the same matrices and returns the
// difference in screen pixels. A missing actor, scene or application gives (0, 0), the same answer
// as an actor exactly at the look-at point.
D3DXVECTOR2 battle_screen_t::screen_offset_of(const std::shared_ptr<actor_t>& a) const {
  const core::scene_t* s = scene();
  if (!a || !s || !g_D3DApplication || a->position == s->camera.target) return {0.0f, 0.0f};
  const D3DXVECTOR3 points[2] = {a->position, s->camera.target};
  D3DXVECTOR3 screen[2];
  D3DXMATRIX world;
  D3DXMatrixIdentity(&world);
  D3DXVec3ProjectArray(screen, sizeof(D3DXVECTOR3), points, sizeof(D3DXVECTOR3), &g_D3DApplication->viewport,
                       &g_D3DApplication->projection, &g_D3DApplication->view, &world, 2);
  return {screen[0].x - screen[1].x, screen[0].y - screen[1].y};
}

handle_t battle_screen_t::make_focus_callback(std::uint32_t serial) {
  return make_command(describe("make_focus_callback", serial), [this, serial] { follow(serial); });
}

handle_t battle_screen_t::make_unfocus_callback() {
  return make_command(describe("make_unfocus_callback"), [this] { followed_.reset(); });
}

// An unknown serial keeps the previous anchor, unlike follow(), which then drops its actor.
handle_t battle_screen_t::anchor(std::uint32_t serial) {
  return make_command(describe("anchor", serial), [this, serial] {
    if (std::shared_ptr<actor_t> found = actor(serial)) anchor_ = found;
  });
}

// A followed actor comes first. The anchor is used when none is followed or a hold blocks the
// follow, and the target is then set with zero smoothing.
handle_t battle_screen_t::make_recenter_callback() {
  return make_command(describe("make_recenter_callback"), [this] {
    if (is_following()) {
      advance_follow();
      return;
    }
    std::shared_ptr<actor_t> at = anchor_.lock();
    core::scene_t* s = scene();
    if (!at || !s) return;
    s->target_camera.target = at->position;
    for (int i = 0; i < 3; ++i) s->smoothing[i] = 0.0f;
  });
}

handle_t battle_screen_t::make_cancel_move_time_callback() {
  return make_command(describe("make_cancel_move_time_callback"), [this] {
    for (auto& [serial, a] : actors_) {
      if (a) a->carry_over = 0.0;
    }
  });
}

// ---- lights ---------------------------------------------------------------------------------

class battle_screen_t::light_t : public advancer::node_t, public suicider::node_t {
 public:
  // Takes a free slot of the scene, or -1 if there is no scene or no slot. phase_ is -1 while
  // fading in, 0 when steady and 1 while fading out. A light with a fade-in is written black at
  // once, so it cannot flash at full strength before its first advance.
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
    // Without a slot there is nothing to clear, and -1 must not be used as an index.
    if (slot_ < 0) return;
    if (std::shared_ptr<core::has_3d_t::implement_t> holder = holder_.lock()) holder->scene->lights[slot_] = D3DLIGHT9{};
  }
  bool has_slot() const { return slot_ >= 0; }

  void advance(inputter::state_t& state) override {
    if (!state.process_enabled || slot_ < 0) return;
    if (!owner_.expired()) {
      // While the owner lives only a fade-in needs work; a steady light is not written again.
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
        // The fade-out starts from the colours shown now, so a light whose owner dies halfway
        // through the fade-in falls from half strength and does not jump to full first.
        target_ = current_;
        elapsed_ = 0.0;
        phase_ = 1;
      }
      elapsed_ += state.dt;
      // Tested before the division below, so a fade-out of 0 seconds ends the light here and never
      // divides by zero.
      if (elapsed_ >= fade_out_) {
        suicide();
        return;
      }
      scale(1.0 - elapsed_ / fade_out_);
    }
    write();
  }

 private:
  // Scales from target_ and not from current_, so repeated calls do not multiply up.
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
    // Missing coordinates of a point light become 0 in a copy only; the stored light keeps its
    // NaN.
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

void battle_screen_t::start_light(std::weak_ptr<void> owner, const D3DLIGHT9& light, double fade_in,
                                  double fade_out) {
  std::shared_ptr<core::has_3d_t::implement_t> holder = holder_ ? holder_->impl : nullptr;
  auto made = std::make_shared<light_t>(holder, std::move(owner), light, fade_in, fade_out);
  // A ninth light finds no slot and lights nothing.
  if (!made->has_slot()) return;
  core_->add_advancer(made);
}

handle_t battle_screen_t::light(std::shared_ptr<void> owner, const D3DLIGHT9& light, double fade_in,
                                double fade_out) {
  std::string line = describe("light", owner, static_cast<std::int32_t>(light.Type), fade_in, fade_out);
  // Only a weak reference goes into the command, so the light depends on the caller keeping the
  // owner. If the owner dies before the command is reached, the light still starts but begins its
  // fade-out at its first advance.
  std::weak_ptr<void> watched = owner;
  return make_command(std::move(line),
                      [this, watched, light, fade_in, fade_out] { start_light(watched, light, fade_in, fade_out); });
}

namespace {

// The look record is a Direct3D light written field by field.
D3DLIGHT9 look_light(const look_record_t& look) {
  // The look's scale becomes the alpha of the diffuse colour and its second scale the constant
  // attenuation. The other two attenuation terms stay 0, so distance does not weaken the light
  // within its range.
  D3DLIGHT9 light{};
  light.Type = static_cast<D3DLIGHTTYPE>(look.kind);
  light.Diffuse = D3DCOLORVALUE{look.strength[0], look.strength[1], look.strength[2], look.scale};
  light.Position = D3DVECTOR{look.position[0], look.position[1], look.position[2]};
  light.Range = look.reach;
  light.Attenuation0 = look.second_scale;
  return light;
}

}  // namespace

handle_t battle_screen_t::look_effect(std::shared_ptr<std::shared_ptr<void>> holder, const look_record_t& look) {
  return make_command(describe("look_effect", look),
                      [this, holder = std::move(holder), light = look_light(look), fade_in = look.fade_in,
                       fade_out = look.fade_out] {
                        // The holder keeps the light's owner: emptied, the light fades out.
                        auto owner = std::make_shared<std::int32_t>(0);
                        // The owner exists only once the command runs, hence the pointer to a
                        // pointer through which the caller receives it. Without a holder it dies
                        // when this body returns, and the light goes straight into its fade-out.
                        if (holder) *holder = owner;
                        start_light(owner, light, fade_in, fade_out);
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
    // The scene refers to the token and the inversion weakly, so a stop begun while an earlier one
    // still lives shares both with it, and new ones are made only after the old have been
    // released.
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
    // Read back through lock() in join_the_world(), so the screen does not prolong the stop: once
    // everyone else has let go of the pair, new actors no longer join it.
    world_state_ = state;
    for (auto& [serial, a] : actors_) {
      if (a && a->role_flag) a->take_along(state, true);
    }
    if (receiver) receiver(std::move(state));
  });
}

// Acts at once instead of returning a command, so the result is null. make_actor() calls it for
// every new actor, which lets a role unit made during a time stop share that stop.
handle_t battle_screen_t::join_the_world(actor_t& joining) {
  note(describe("join_the_world"));
  if (!joining.role_flag) return nullptr;
  if (std::shared_ptr<const void> state = world_state_.lock()) joining.take_along(std::move(state), true);
  return nullptr;
}

handle_t battle_screen_t::freeze_actor(std::uint32_t serial, std::shared_ptr<const void> state) {
  std::string line = describe("freeze_actor", serial, state);
  // The actor is looked up when the command is reached, so one erased in the meantime is skipped,
  // as is a unit without the role flag.
  return make_command(std::move(line), [this, serial, state] {
    if (!state) return;
    auto found = actors_.find(serial);
    if (found != actors_.end() && found->second && found->second->role_flag) found->second->take_along(state, false);
  });
}

handle_t battle_screen_t::fast_forward() { return make_command(describe("fast_forward"), [] { preroll_auras(); }); }

namespace {

// 0 keeps the floor's music and fades it out, 1 stops it, 2 plays the
// floor's music again.
void play_music_mode(std::int32_t mode) {
  switch (mode) {
    case 0: {
      const std::int32_t number = Script::GetVar("MusicNo");
      // Only a number other than 0 is stored, so a zero MusicNo does not wipe the number that mode
      // 2 reads back later.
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
      // The music has already been stopped here, so a missing dungeon section or a stored number
      // of 0 leaves silence.
      if (!held) break;
      const std::int32_t number = held->get().music_number;
      if (number != 0) Script::PlayScenarioMusic(number, 2, 100);
      break;
    }
    default:
      break;
  }
}

}  // namespace

handle_t battle_screen_t::music(std::int32_t mode) {
  return make_command(describe("music", mode), [mode] { play_music_mode(mode); });
}

// Behaves exactly like music(); only the trace line differs.
handle_t battle_screen_t::make_resume_music_callback(std::int32_t mode) {
  return make_command(describe("make_resume_music_callback", mode), [mode] { play_music_mode(mode); });
}

effect_timing_t battle_screen_t::effect_timing(std::int32_t effect_id, const rect_t& source, float to_x, float to_y) {
  return Interface::effect_timing(effect_id, source, to_x, to_y);
}

// The pointer takes the shape while the caller holds the handle: the scene
// cores' request list gives it to the shell's cursor.
std::shared_ptr<std::int32_t> battle_screen_t::cursor_shape(std::int32_t kind) {
  return core::cursor_owner_stack().request(kind);
}

// ---- the actor registry ------------------------------------------------------------------------

actor_scene_t battle_screen_t::actor_scene() const {
  return {core_, holder_ && holder_->impl ? holder_->impl.get() : nullptr};
}

// Tries the two recent entries before the map. A hit in the second swaps them, and a map hit
// pushes the first entry back, so two serials asked for in turn need no map search. An entry whose
// actor has died falls through to the map. Serial 0 means no actor and also marks an empty entry.
std::shared_ptr<actor_t> battle_screen_t::actor(std::uint32_t serial) {
  if (serial == 0) return nullptr;
  if (recent_a_.id == serial) {
    if (std::shared_ptr<actor_t> live = recent_a_.actor.lock()) return live;
  }
  if (recent_b_.id == serial) {
    if (std::shared_ptr<actor_t> live = recent_b_.actor.lock()) {
      std::swap(recent_a_, recent_b_);
      return live;
    }
  }
  auto found = actors_.find(serial);
  if (found == actors_.end()) return nullptr;
  if (recent_a_.id != 0) recent_b_ = std::move(recent_a_);
  recent_a_ = {serial, found->second};
  return found->second;
}

// A missing init, serial 0 or an actor id without a row gives null before anything is registered.
// A serial already in the map gets the new actor in place of the old one.
std::shared_ptr<actor_t> battle_screen_t::make_actor(const std::shared_ptr<unit_actor_init_t>& init) {
  if (!init || init->serial == 0) return nullptr;
  const actorinf_t* row = actorinf_t::find(init->actor_id);
  if (!row) return nullptr;
  actor_placement_t placement;
  placement.definition = row;
  placement.cell = {init->x, init->y};
  // INT_MIN marks a missing coordinate, as in cell_coordinate(), and is passed on as NaN.
  const float x = init->x == INT_MIN ? nan_f : static_cast<float>(init->x);
  const float y = init->y == INT_MIN ? nan_f : static_cast<float>(init->y);
  placement.world = point_to_world_ ? point_to_world_(x, y, 0.0f) : D3DXVECTOR3(nan_f, nan_f, nan_f);
  // Directions 0 to 7 are eighths of a full turn, so 2 gives about 1.571. Other values leave the
  // facing as NaN.
  placement.facing = init->direction >= 0 && init->direction < 8
                         ? static_cast<float>(init->direction) * 6.2831855f / 8.0f
                         : nan_f;
  placement.puppet_option = init->third_flag != 0;
  placement.role_flag = init->fourth_flag != 0;
  placement.cell_index = cell_number_ ? cell_number_(placement.cell) : -1;
  std::shared_ptr<actor_t> made =
      pre_shared::make_pre_shared<actor_t>(this, actor_scene(), residuum_map_, *init, placement);
  actor_watch(made);
  if (!made) return nullptr;
  ++actor_additions_;
  // The generation changes on both adding and erasing, while the additions count only grows.
  ++actor_generation_;
  actors_[init->serial] = made;
  if (recent_a_.id != 0) recent_b_ = std::move(recent_a_);
  recent_a_ = {init->serial, made};
  join_the_world(*made);
  return made;
}

void battle_screen_t::erase_actor(std::uint32_t serial) {
  if (serial == 0) return;
  auto found = actors_.find(serial);
  if (found != actors_.end()) {
    // The actor may live on in other hands after leaving the map. Keeping the zero factor in the
    // actor's own holds leaves it invisible for as long as it exists.
    if (found->second) found->second->holds.push_back(found->second->add_alpha_factor(0.0));
    actors_.erase(found);
    ++actor_generation_;
  }
  // Clearing the ids is needed even though the entries are weak: an erased actor still held
  // elsewhere would lock successfully and be returned by actor().
  if (recent_a_.id == serial) recent_a_.id = 0;
  if (recent_b_.id == serial) recent_b_.id = 0;
  cockpit().remove_valet(serial, false);
}

void battle_screen_t::age_residua() {
  // An entry of age 0 survives two calls and is dropped by the third.
  constexpr std::int32_t forgotten_at = 3;
  for (auto it = residuum_map_->begin(); it != residuum_map_->end();)
    it = ++it->second.age >= forgotten_at ? residuum_map_->erase(it) : std::next(it);
}

// No actor plays a motion state of its own that a move ends: the figures'
// states are the pose names of motion_state, all below the ones the token
// would end.
handle_t battle_screen_t::hand_token(std::weak_ptr<std::int32_t> token) {
  return make_command(describe("hand_token"), [this, token = std::move(token)] {
    // An expired token leaves the previous one in place.
    if (!token.expired()) movement_token_ = token;
  });
}

// A live actor takes precedence over a residuum of the same serial, and null means there is
// neither. The pointer is borrowed, so it must not be kept past the erasing of the actor or the
// ageing of the residua.
const action_informer_t* battle_screen_t::informer(std::uint32_t serial) {
  if (std::shared_ptr<actor_t> live = actor(serial)) return live.get();
  auto found = residuum_map_->find(serial);
  return found == residuum_map_->end() ? nullptr : &found->second;
}

// An unknown serial gives the origin, which a caller cannot tell from an actor standing there.
// Otherwise the reference points into the actor and is good only while that lives.
const D3DXVECTOR3& battle_screen_t::actor_position(std::uint32_t serial) {
  static const D3DXVECTOR3 origin(0.0f, 0.0f, 0.0f);
  std::shared_ptr<actor_t> live = actor(serial);
  return live ? live->position : origin;
}

// The init is shared and not copied: a change made to it before the command is reached alters the
// actor, but not the trace line already described.
handle_t battle_screen_t::add_actor(std::shared_ptr<unit_actor_init_t> init) {
  if (!init) return nullptr;
  std::string line = describe("add_actor", *init);
  return make_command(std::move(line), [this, init] { make_actor(init); });
}

handle_t battle_screen_t::make_callback(std::uint32_t serial) {
  // The empty braces stand for no condition; the serial is passed as the unit, which binds the
  // node to the actor it removes.
  return make_command(describe("make_callback", serial), [this, serial] { erase_actor(serial); }, {}, serial);
}

void battle_screen_t::for_each_actor(const std::function<void(actor_t&)>& visit) {
  for (auto& [serial, a] : actors_) {
    if (a) visit(*a);
  }
}

std::shared_ptr<puppet::puppet_t> battle_screen_t::throw_away_figure(const actorinf_t* row) const {
  // The figure is placed at y = -1000, away from the battle, and null is returned if it cannot be
  // made. Its life is up to the caller: preload() keeps it, puppet_of() lets it go after one
  // query.
  std::shared_ptr<puppet::puppet_t> figure = make_actor_puppet(actor_scene(), row, false, FLT_MIN, false, false);
  if (!figure) return nullptr;
  (*figure)->base_position = D3DXVECTOR3(0.0f, -1000.0f, 0.0f);
  (*figure)->warm_up(0.0);
  return figure;
}

// Works at once and not as a command. One figure per actor id is kept at zero alpha; an id whose
// figure could not be made is tried again on the next call.
void battle_screen_t::preload(std::int32_t actor_id) {
  note(describe("preload", actor_id));
  if (!preloaded_) preloaded_ = std::make_unique<std::map<std::int32_t, preloaded_t>>();
  preloaded_t& entry = (*preloaded_)[actor_id];
  if (entry.puppet) return;
  entry.puppet = throw_away_figure(actorinf_t::find(actor_id));
  if (entry.puppet) entry.alpha = (*entry.puppet)->add_alpha(0.0);
}

extent_t battle_screen_t::motion_speeds(std::uint32_t serial) {
  std::shared_ptr<actor_t> a = actor(serial);
  if (!a || !a->definition) return {};
  const actorinf_t& row = *a->definition;
  const float sx = a->puppet ? (*a->puppet)->scale_x : 1.0f;
  const float sy = a->puppet ? (*a->puppet)->scale_y : 1.0f;
  extent_t extent;
  // A row width of 2 at scale 1 gives 10. A NaN width or height falls back to a fixed 5 or 1, to
  // which no scale is applied.
  extent.width = std::isnan(row.width) ? 5.0f : row.width * 5.0f * sx * a->scale_ratio;
  extent.height = std::isnan(row.height) ? 1.0f : row.height * sy * a->scale_ratio;
  return extent;
}

double battle_screen_t::motion_duration(std::uint32_t serial, const basic_string_t& motion) {
  std::shared_ptr<actor_t> a = actor(serial);
  if (!a || !a->puppet) return 0.0;
  const puppet::implement_t::anime_inf_t& record = (*a->puppet)->lookup(motion, 0);
  // The last key of the timeline is taken as the duration; an empty timeline gives 0, as does an
  // actor without a figure.
  return record.timeline.empty() ? 0.0 : record.timeline.rbegin()->first;
}

// The reference points into the figure's own record, or to a shared empty timing when there is no
// actor or figure, so it must not be kept beyond the figure.
const puppet::implement_t::timing_t& battle_screen_t::puppet_query(std::uint32_t serial,
                                                                   const basic_string_t& motion) {
  static const puppet::implement_t::timing_t none;
  std::shared_ptr<actor_t> a = actor(serial);
  if (!a || !a->puppet) return none;
  return (*a->puppet)->lookup(motion, 0).timing();
}

// Returns a copy, unlike puppet_query(), because the figure it is read from is gone when this
// function returns.
puppet::implement_t::timing_t battle_screen_t::puppet_of(std::int32_t actor_id, const basic_string_t& motion) {
  std::shared_ptr<puppet::puppet_t> figure = throw_away_figure(actorinf_t::find(actor_id));
  if (!figure) return {};
  return (*figure)->lookup(motion, 0).timing();
}

handle_t battle_screen_t::set_detect_flags(std::int32_t flags) {
  return make_command(describe("set_detect_flags", flags), [this, flags] { detect_flags_ = flags; });
}

// After a floor's set-up and after a load the word already holds what the
// floor detects (a detection kept for the floor, the debug reveal bits), and
// nothing else would show it until the word next changed.
handle_t battle_screen_t::scope(std::uint32_t flags) {
  return make_command(describe("scope", flags), [this, word = static_cast<std::int32_t>(flags)] {
    detect_flags_ = word;
    refresh_markers_quietly();
  });
}

// The two colours appear only in the trace line. The key is read when the command is reached, so
// the text goes under whichever key was the last by then.
handle_t battle_screen_t::log(std::int32_t colour, std::int32_t second_colour, std::string text) {
  std::string line = describe("log", colour, second_colour, text);
  return make_command(std::move(line), [this, text = std::move(text)] { cockpit().log(cockpit().last_log_key(), text); });
}

// Writes the same word as set_detect_flags(). Neither refreshes the markers itself, which scope()
// does.
handle_t battle_screen_t::set_detect_value(std::int32_t value) {
  return make_command(describe("set_detect_value", value), [this, value] { detect_flags_ = value; });
}

}  // namespace ostrel::Interface
