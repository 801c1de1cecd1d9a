/*
 * Moves and animates one unit's actor a little in each frame, and ends each motion by calling
 * complete(). A step finds the actor, adds the frame's time, writes a new base position, scale or
 * opacity, and completes when its time, its landing or a watched object's end is reached. Runs and
 * flights write x and z and keep the height, while launches, tosses and falls do the reverse, so
 * one of each can run on the same actor. Successive horizontal moves share the actor's carry_over,
 * which passes on time left from the last frame. The factories at the end choose the class and its
 * parameters.
 */
#include "interface/actor_motions.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <limits>
#include <numbers>

#include "core/core.h"
#include "core/suicider.h"
#include "effect/skills/white_smoke.h"
#include "interface/actor.h"
#include "interface/actor_table.h"
#include "interface/battle_screen.h"
#include "interface/warp.h"
#include "puppet/definitions.h"
#include "puppet/holder.h"
#include "puppet/playing.h"
#include "puppet/puppet.h"

namespace ostrel::Interface {

namespace {

// Not-a-number stands for "no angle": direction_facing returns it for a bad direction, and a drop
// stores it as the figure's angle.
constexpr float motion_nan = std::numeric_limits<float>::quiet_NaN();
// Bit of the definition's flags that lets a run pose a short motion instead of requesting it.
constexpr std::uint8_t short_run_flag = 0x02;
// The state number that gives a run both the name of its motion and the state it requests.
constexpr std::int32_t run_state = 9;

// A fraction of a duration; a duration of 0 or less is over at once.
double portion(double elapsed, double duration) {
  // Written as a negated test so that a NaN duration also counts as over. The result is capped at
  // 1 but not raised to 0.
  if (!(duration > 0.0)) return 1.0;
  return std::min(elapsed / duration, 1.0);
}

// The core may be null, so callers test the result before they use it.
core::core_t* core_of(const actor_t& actor) { return actor.scene().core; }

// Sets the ground point at x and z of `at` and the height.
void place_at(actor_t& actor, float x, float height, float z) { actor.set_base_position({x, height, z}); }

// k is not clamped. The moves that use it write the end point itself when they arrive, so rounding
// in the mix never decides where an actor stops.
D3DXVECTOR3 mix(const D3DXVECTOR3& a, const D3DXVECTOR3& b, float k) { return a + (b - a) * k; }

}  // namespace

// Fits the parabola after shifting the abscissas until neither x0 nor x1 is 0. The three must
// differ from one another, or the divisions below are by zero. For (0, 0), (0.5, h), (1, 0) the
// shift is 1, giving a = -4h, b = 12h, c = -8h; at(0.5 + 1) is then -9h + 18h - 8h = h. Callers
// must add offset to the argument themselves, as at() does not.
template <class T>
arc_t<T> arc_t<T>::through(T x0, T y0, T x1, T y1, T x2, T y2) {
  arc_t arc;
  // All three move together, so the curve keeps its shape; the loop repeats if a shift brings the
  // other abscissa to 0.
  while (x0 == 0 || x1 == 0) {
    x0 += 1;
    x1 += 1;
    x2 += 1;
    arc.offset += 1;
  }
  // Lagrange's form expanded into the three coefficients.
  const T d0 = (x0 - x1) * (x0 - x2), d1 = (x1 - x0) * (x1 - x2), d2 = (x2 - x0) * (x2 - x1);
  const T k0 = y0 / d0, k1 = y1 / d1, k2 = y2 / d2;
  arc.a = k0 + k1 + k2;
  arc.b = -(k0 * (x1 + x2) + k1 * (x0 + x2) + k2 * (x0 + x1));
  arc.c = k0 * x1 * x2 + k1 * x0 * x2 + k2 * x0 * x1;
  return arc;
}
// The body of through() is visible only here, so these two lines are what other sources link
// against; a further number type needs its own line.
template struct arc_t<float>;
template struct arc_t<double>;

// Turns the grid offset into an angle with a quarter turn added, so direction 0, offset (0, -1),
// gives -pi/2 + pi/2 = 0 and direction 2 gives pi/2. Direction 7 comes out as -pi/4, not 7pi/4.
float direction_facing(std::int32_t direction) {
  static constexpr int offsets[8][2] = {{0, -1}, {1, -1}, {1, 0}, {1, 1}, {0, 1}, {-1, 1}, {-1, 0}, {-1, -1}};
  // The unsigned cast turns negative directions into large numbers, so one comparison rejects both
  // ends.
  if (static_cast<std::uint32_t>(direction) >= 8u) return motion_nan;
  return std::atan2(static_cast<float>(offsets[direction][1]), static_cast<float>(offsets[direction][0])) +
         std::numbers::pi_v<float> / 2.0f;
}

// The actor's own facing is stored first and without yaw_offset, so it stays right even when the
// figure may not follow.
void face_actor(actor_t& actor, float angle) {
  actor.facing = angle;
  if (actor.definition && (actor.definition->flags & actorinf_t::fixed_facing) != 0) return;
  if (actor.is_held() || !actor.puppet || !(*actor.puppet)->holder) return;
  (*actor.puppet)->holder->facing = angle + actor.yaw_offset;
}

void actor_motion_t::start() {
  // Written before the base start, so the trace line precedes whatever the start itself sets off.
  write_trace();
  sustained_actor_command_t::start();
}

std::shared_ptr<actor_t> actor_motion_t::current() const {
  if (started()) return actor();
  implement_t* facade = implementation();
  return facade && unit != 0 ? facade->actor(unit) : nullptr;
}

namespace {

// ---- horizontal moves ------------------------------------------------------------------

class horizontal_move_t : public actor_motion_t {
 public:
  // A duration of 0 or more is in seconds. A negative one is a rate, seconds per 5 world units of
  // distance, which start_with turns into seconds once the starting point is known.
  horizontal_move_t(implement_t* facade, std::uint32_t unit, const destination_t& to, double duration)
      : actor_motion_t(facade, unit), to_(to), boost_(std::abs(duration) * 0.5), duration_(duration) {}

 protected:
  // Claims the destination cell at once, before the actor has travelled there, then settles the
  // duration and spends time carried over from the move before. That last step can already
  // complete the move, so derived classes must check finished() afterwards.
  void start_with(actor_t& a) override {
    // The actor's list sees this token expire when stop_with releases it. Expired entries are
    // removed from the back only, so one below a live entry stays until that entry has gone.
    token_ = std::make_shared<std::int32_t>(0);
    while (!a.move_tokens.empty() && a.move_tokens.back().expired()) a.move_tokens.pop_back();
    a.move_tokens.push_back(token_);
    if (to_.cell != a.cell) {
      a.cell = to_.cell;
      a.cell_index = to_.index;
    }
    start_ = a.base_position;
    if (duration_ < 0.0) {
      const double dx = to_.world.x - start_.x, dz = to_.world.z - start_.z;
      // With a rate of -0.2 and a distance of 15 units this gives 0.2 * 15 / 5 = 0.6 seconds.
      duration_ = -duration_ * std::sqrt(dx * dx + dz * dz) / 5.0;
    }
    // The boost is due 0.1 seconds before the end, or halfway for moves shorter than 0.2 seconds:
    // 0.5 for a move of 0.6, 0.05 for one of 0.1. The nextafter bound keeps it below the duration
    // even when that is 0, so it is reached no later than the end.
    boost_ = std::min(std::nextafter(duration_, -std::numeric_limits<double>::infinity()),
                      std::max(duration_ - 0.1, duration_ * 0.5));
    if (a.carry_over > 0.0) {
      // Cleared before advancing, because a move that finishes here stores its own surplus in the
      // same field. At most a thirtieth of a second is used, which limits the jump after a long
      // frame.
      const double carried = a.carry_over;
      a.carry_over = 0.0;
      advance_by(a, std::min(carried, 1.0 / 30.0));
      if (core::core_t* core = core_of(a)) core->request_repeat();
    }
  }
  void stop_with(actor_t*) override { token_.reset(); }
  double duration() const { return duration_; }
  void step(const inputter::state_t& state) override {
    // The finished test matters because start_with may have completed the move before its first
    // step.
    if (!state.process_enabled || finished()) return;
    std::shared_ptr<actor_t> a = current();
    if (!a) {
      complete();
      return;
    }
    advance_by(*a, state.dt);
  }

 private:
  void advance_by(actor_t& a, double dt) {
    elapsed_ += dt;
    const double k = portion(elapsed_, duration_);
    // An unchanged coordinate is passed through as it is, so a move along one axis cannot drift on
    // the other through rounding.
    const float x = start_.x == to_.world.x ? start_.x : static_cast<float>(start_.x + (to_.world.x - start_.x) * k);
    const float z = start_.z == to_.world.z ? start_.z : static_cast<float>(start_.z + (to_.world.z - start_.z) * k);
    place_at(a, x, a.base_position.y, z);
    if (elapsed_ >= boost_) {
      // Asks for the rest of the move plus 0.2 seconds, then sets the mark to infinity so that it
      // happens once per move.
      if (core::core_t* core = core_of(a)) core->boost(std::max(duration_ - elapsed_, 0.0) + 0.2);
      boost_ = std::numeric_limits<double>::infinity();
    }
    if (elapsed_ >= duration_) {
      // A move of 0.6 seconds that reaches 0.61 leaves 0.01 for the next one. The larger value
      // wins if some time is already waiting.
      a.carry_over = std::max(a.carry_over, elapsed_ - duration_);
      complete();
    }
  }

  std::shared_ptr<std::int32_t> token_;
  destination_t to_;
  D3DXVECTOR3 start_{0, 0, 0};
  double elapsed_ = 0.0;
  double boost_;
  double duration_;
};

// Adds the running motion to the horizontal move: a short motion may be posed directly, otherwise
// it is requested and the request is held until the run stops.
class run_t final : public horizontal_move_t {
 public:
  using horizontal_move_t::horizontal_move_t;

 protected:
  void start_with(actor_t& a) override {
    // The base goes first because it turns the rate into the duration used below and may finish
    // the move outright, in which case no motion is started.
    horizontal_move_t::start_with(a);
    if (!a.puppet || finished()) return;
    puppet::implement_t& figure = **a.puppet;
    const basic_string_t& name = motion_state(run_state);
    // A locked motion that is already playing rules out the direct pose, and the run falls through
    // to the request.
    const bool posing = figure.now_playing && figure.now_playing->locked;
    if (a.definition && (a.definition->flags & short_run_flag) != 0 && !posing) {
      const double length = figure.length_of(name);
      // The pose gets the shorter of the motion's length and the run's duration. If pose()
      // refuses, the ordinary request below is made.
      if (length < 10.0 && figure.pose(name, false, std::min(length, duration())).first) {
        a.current_holds.clear();
        return;
      }
    }
    request_ = figure.request_motion(name, {}, run_state, false);
    a.current_holds.clear();
  }
  void stop_with(actor_t* a) override {
    // The run's motion lasts a moment longer, for a run that follows.
    if (request_ && a && core_of(*a)) make_unsell(*core_of(*a), 0.1, std::move(request_));
    // Drops the handle when there was no actor or core to pass it on to; after the hand-over it is
    // already empty.
    request_.reset();
    horizontal_move_t::stop_with(a);
  }

 private:
  std::shared_ptr<void> request_;
};

// A motion that takes the actor's place at its first frame and counts its time.
class timed_motion_t : public actor_motion_t {
 protected:
  using actor_motion_t::actor_motion_t;
  void step(const inputter::state_t& state) override {
    if (!state.process_enabled) return;
    std::shared_ptr<actor_t> a = current();
    if (!a) return complete();
    // The start is read at the first processed step rather than at construction, so a change of
    // place in between is taken into account.
    if (!begun_) {
      begun_ = true;
      start_ = a->base_position;
    }
    elapsed_ += state.dt;
    move(*a, state.dt);
  }
  virtual void move(actor_t& a, double dt) = 0;

  D3DXVECTOR3 start_{0, 0, 0};
  double elapsed_ = 0.0;

 private:
  bool begun_ = false;
};

// ---- heights ----------------------------------------------------------------------------------

class launch_t final : public timed_motion_t {
 public:
  // Goes from one absolute height to another at an even speed; the actor's height before the
  // launch plays no part.
  launch_t(implement_t* facade, std::uint32_t unit, float from, float to, double duration)
      : timed_motion_t(facade, unit), from_(from), to_(to), duration_(duration) {}

 protected:
  void move(actor_t& a, double) override {
    const double k = portion(elapsed_, duration_);
    const float h = from_ == to_ ? from_ : static_cast<float>(from_ + (to_ - from_) * k);
    place_at(a, a.base_position.x, h, a.base_position.z);
    if (elapsed_ >= duration_) complete();
  }

 private:
  float from_, to_;
  double duration_;
};

class toss_t final : public timed_motion_t {
 public:
  // portion_of_arc is how much of the up-and-down curve is travelled: 1 returns to height 0 and
  // 0.5 stops at the top. Heights are absolute, not added to where the actor was.
  toss_t(implement_t* facade, std::uint32_t unit, float height, double portion_of_arc, double duration)
      : timed_motion_t(facade, unit), portion_(portion_of_arc), duration_(duration),
        arc_(arc_t<double>::through(0.0, 0.0, 0.5, height, 1.0, 0.0)) {}

 protected:
  void move(actor_t& a, double) override {
    const double u = portion(elapsed_, duration_) * portion_ + arc_.offset;
    place_at(a, a.base_position.x, static_cast<float>(arc_.at(u)), a.base_position.z);
    if (elapsed_ >= duration_) complete();
  }

 private:
  double portion_, duration_;
  arc_t<double> arc_;
};

class fall_t : public actor_motion_t {
 public:
  // The factor must stay above 0: with 0 the step size in step() would be 0 too, and its loop
  // would never end for an actor above the floor.
  fall_t(implement_t* facade, std::uint32_t unit, float floor, double factor)
      : actor_motion_t(facade, unit), floor_(floor), factor_(factor < DBL_EPSILON ? DBL_EPSILON : factor) {}

 protected:
  virtual void on_height(actor_t&, float) {}
  // Falls in fixed steps, 120 a second whatever the factor, since the accumulator and the step
  // size both scale with it; the factor therefore changes the pull alone. Time short of a full
  // step waits for the next frame, so the path does not depend on the frame rate.
  void step(const inputter::state_t& state) override {
    if (!state.process_enabled) return;
    std::shared_ptr<actor_t> a = current();
    if (!a) return complete();
    accumulator_ += factor_ * state.dt;
    const double unit_step = factor_ / 120.0;
    float height = a->base_position.y;
    bool landed = false;
    while (accumulator_ >= unit_step) {
      accumulator_ -= unit_step;
      velocity_ += 9.80665 * unit_step;
      // The speed is in units per step, so it is subtracted without a time. With factor 1 it grows
      // by about 0.0817 a step, and a fall from 60 to 0 takes 38 steps, about 0.32 seconds.
      height -= static_cast<float>(velocity_);
      if (height <= floor_) {
        height = floor_;
        landed = true;
        break;
      }
    }
    place_at(*a, a->base_position.x, height, a->base_position.z);
    // Called before complete() so that a frame which passes height 0 and lands at once still
    // reports its height.
    on_height(*a, height);
    if (landed) complete();
  }

 private:
  float floor_;
  double factor_;
  double velocity_ = 0.0, accumulator_ = 0.0;
};

// A fall that goes on below the ground to -52.5 and changes the figure's angle and depth when it
// first reaches height 0.
class drop_t final : public fall_t {
 public:
  drop_t(implement_t* facade, std::uint32_t unit, double factor) : fall_t(facade, unit, -52.5f, factor) {}

 protected:
  void on_height(actor_t& a, float height) override {
    // entry_ doubles as the mark that the change was made, so it is applied once however many
    // steps follow.
    if (entry_ || height > 0.0f || !a.puppet) return;
    puppet::implement_t& figure = **a.puppet;
    figure.angle = motion_nan;
    entry_ = std::make_shared<float>(0.0f);
    figure.depth_mods.push_back(entry_);
    figure.set_depth(figure.base_depth, figure.extra_height);
  }
  void stop_with(actor_t*) override { entry_.reset(); }

 private:
  std::shared_ptr<float> entry_;
};

// ---- afterimages and height scaling ----------------------------------------------------------

// One afterimage: starts bluish at three quarters opacity and fades darkening.
class fadeout_t final : public advancer::node_t, public suicider::node_t {
 public:
  // The clone's colour list holds weak pointers, so the tint lasts only as long as colour_ is kept
  // here. The list is created on first use.
  explicit fadeout_t(std::shared_ptr<puppet::puppet_t> clone)
      : advancer::node_t(0), clone_(std::move(clone)), alpha_((*clone_)->add_alpha(1.0)),
        colour_(std::make_shared<std::array<float, 4>>(std::array<float, 4>{1, 1, 1, 1})) {
    auto& mods = (*clone_)->colour_mods;
    if (!mods) mods = std::make_unique<std::vector<std::weak_ptr<const std::array<float, 4>>>>();
    mods->push_back(colour_);
    apply(0.0);
  }
  void advance(inputter::state_t& state) override {
    if (!state.process_enabled) return;
    elapsed_ += state.dt;
    // Lives for 0.3 seconds. Halfway through, the opacity is 0.375 and red and green are 88 / 255,
    // while blue stays at 1.
    if (elapsed_ < 0.3) return apply(elapsed_ / 0.3);
    apply(1.0);
    alpha_.reset();
    colour_.reset();
    suicide();
  }

 private:
  void apply(double p) {
    *alpha_ = 0.75 - 0.75 * p;
    const float c = static_cast<float>(static_cast<int>(std::clamp(128.0 - 80.0 * p, 48.0, 128.0))) / 255.0f;
    *colour_ = {c, c, 1.0f, 1.0f};
  }

  std::shared_ptr<puppet::puppet_t> clone_;
  std::shared_ptr<double> alpha_;
  std::shared_ptr<std::array<float, 4>> colour_;
  double elapsed_ = 0.0;
};

// Leaves a fading copy of the figure about every 0.025 seconds until the watched object has gone.
// The copies are handed to the core and outlive this motion.
class blur_t final : public actor_motion_t {
 public:
  blur_t(implement_t* facade, std::uint32_t unit, std::weak_ptr<void> watched)
      : actor_motion_t(facade, unit), watched_(std::move(watched)) {}

 protected:
  void step(const inputter::state_t& state) override {
    if (!state.process_enabled) return;
    countdown_ -= state.dt;
    // The expiry test below is reached only when a copy is due, so the motion may end slightly
    // after the watched object. A step makes at most one copy.
    if (countdown_ > 0.0) return;
    if (watched_.expired()) return complete();
    countdown_ += 0.025;
    std::shared_ptr<actor_t> a = current();
    if (!a || !a->puppet) return complete();
    std::shared_ptr<puppet::puppet_t> clone = puppet::puppet_t::clone(*a->puppet);
    if (!clone || !core_of(*a)) return complete();
    core_of(*a)->add_advancer(std::make_shared<fadeout_t>(std::move(clone)));
  }

 private:
  std::weak_ptr<void> watched_;
  // The smallest positive number, so the first step with any time in it makes a copy at once.
  double countdown_ = DBL_MIN;
};

// Scales the actor with the square root of its height while the watched object lives. With height
// 64 and scale 1.5, an actor at 16 gets 1 + 0.5 * 4 / 8 = 1.25.
class hiscale_t final : public actor_motion_t {
 public:
  hiscale_t(implement_t* facade, std::uint32_t unit, std::weak_ptr<void> watched, float height, float scale)
      : actor_motion_t(facade, unit), watched_(std::move(watched)), root_(std::sqrt(height)), target_(scale) {}

 protected:
  void step(const inputter::state_t& state) override {
    if (!state.process_enabled) return;
    std::shared_ptr<actor_t> a = current();
    if (!a) return complete();
    float s = 1.0f;
    const bool live = !watched_.expired();
    if (live && target_ != 1.0f) {
      // A reference height of 0 would divide by zero, so the full target scale is used instead.
      const float d = root_ == 0.0f ? 1.0f : std::sqrt(a->base_position.y) / root_;
      s = 1.0f + (target_ - 1.0f) * d;
    }
    if (a->scale_anim != s) {
      a->scale_anim = s;
      a->refresh_scale();
    }
    // Completes only after the scale has been written, so the last step puts the actor back to 1.
    if (!live) complete();
  }

 private:
  std::weak_ptr<void> watched_;
  float root_, target_;
};

// ---- hops, straight moves, lunges and jumps ------------------------------------------------------

class step_t final : public actor_motion_t {
 public:
  // Replaces missing (NaN) values: no time for the first leg and the hold, 0.1 seconds for the
  // second leg, and three quarters of the first arc's height for the second. Durations are kept
  // above 0 because step() divides by them.
  step_t(implement_t* facade, std::uint32_t unit, const step_shape_t& s, std::shared_ptr<warp_t> warp)
      : actor_motion_t(facade, unit), hop_(s.hop), end_(s.to.world), warp_(std::move(warp)) {
    d0_ = std::isnan(s.duration1) ? DBL_MIN : std::max(DBL_MIN, s.duration1);
    d1_ = std::isnan(s.duration2) ? 0.1 : std::max(DBL_MIN, s.duration2);
    hold_ = std::isnan(s.hold) ? DBL_MIN : std::max(DBL_MIN, s.hold);
    const float h0 = std::isnan(s.height1) ? 0.0f : std::max(0.0f, s.height1);
    const float h1 = std::isnan(s.height2) ? 0.75f * h0 : std::max(0.0f, s.height2);
    arc1_ = arc_t<float>::through(0.0f, 0.0f, 0.5f, h0, 1.0f, 0.0f);
    arc2_ = arc_t<float>::through(0.0f, 0.0f, 0.5f, h1, 1.0f, 0.0f);
  }
  float out_height() const { return arc1_.at(0.5f + arc1_.offset); }
  float back_height() const { return arc2_.at(0.5f + arc2_.offset); }
  double back_duration() const { return d1_; }

 protected:
  void stop_with(actor_t*) override { executor_.reset(); }
  // Goes from the start to the hop point, waits there, then goes on to the destination, each leg
  // with its own arc added to the height.
  void step(const inputter::state_t& state) override {
    if (!state.process_enabled) return;
    std::shared_ptr<actor_t> a = current();
    if (!a) {
      executor_.reset();
      return complete();
    }
    if (!begun_) {
      begun_ = true;
      // Held from the first step until arrival or stop, whichever comes first.
      if (warp_) executor_ = warp_executor_for(*warp_, *a);
      start_ = a->base_position;
      // The caller's height for the hop point is replaced by the midpoint between start and end.
      hop_.y = start_.y + (end_.y - start_.y) * 0.5f;
    }
    // The hold runs from the first step, alongside the first leg and not after it. The second leg
    // begins from the hop point when it expires, so the hold has to cover duration1 for the first
    // leg to be seen in full.
    hold_ -= state.dt;
    if (hold_ > 0.0) {
      if (e1_ >= d0_) return;
      e1_ += state.dt;
      if (e1_ < d0_) {
        // The square root makes the leg start fast and slow down: after a quarter of the time it
        // is halfway and at the top of its arc.
        const float g = std::sqrt(static_cast<float>(e1_ / d0_));
        D3DXVECTOR3 p = mix(start_, hop_, g);
        p.y += arc1_.at(g + arc1_.offset);
        a->set_base_position(p);
      } else {
        a->set_base_position(hop_);
      }
      return;
    }
    e2_ += state.dt;
    if (e2_ >= d1_) {
      a->set_base_position(end_);
      executor_.reset();
      return complete();
    }
    const float u = static_cast<float>(e2_ / d1_);
    // Works out to 3u^2 - 2u^3, slow at both ends: a quarter of the time covers about 0.156 of the
    // way.
    const float s = (1.0f - (1.0f - u) * (1.0f - u)) * u + u * u * (1.0f - u);
    D3DXVECTOR3 p = mix(hop_, end_, s);
    p.y += arc2_.at(u + arc2_.offset);
    a->set_base_position(p);
  }

 private:
  D3DXVECTOR3 hop_, end_, start_{0, 0, 0};
  bool begun_ = false;
  double d0_, d1_, hold_, e1_ = 0.0, e2_ = 0.0;
  arc_t<float> arc1_, arc2_;
  std::shared_ptr<warp_t> warp_;
  std::shared_ptr<warp_executor_t> executor_;
};

class move2_t final : public timed_motion_t {
 public:
  move2_t(implement_t* facade, std::uint32_t unit, const destination_t& to, std::int32_t direction, double seconds,
          bool smoke)
      : timed_motion_t(facade, unit), to_(to.world), duration_(seconds), direction_(direction), smoke_(smoke) {}

 protected:
  void move(actor_t& a, double dt) override {
    if (elapsed_ < duration_) {
      // A duration of 0 or less never gets here, so the division is sound and the actor is put at
      // the destination in its first step.
      const float g = static_cast<float>(std::max(0.0, elapsed_ / duration_));
      a.set_base_position(mix(start_, to_, g));
      if (smoke_) {
        accumulator_ += dt;
        // At most one puff a step. The accumulator starts full, so the first moving step makes
        // one, and the second argument falls from 6 at the start to 1 at the end: 3.5 after a
        // quarter of the way.
        if (accumulator_ > 0.025) {
          accumulator_ -= 0.025;
          SpawnWhiteSmoke(a.base_position, 6.0f - 5.0f * std::sqrt(g));
        }
      }
      return;
    }
    a.set_base_position(to_);
    // Direction -1 leaves the facing alone; the turn waits until the actor has arrived.
    if (direction_ != -1) face_actor(a, direction_facing(direction_));
    complete();
  }

 private:
  D3DXVECTOR3 to_;
  double duration_;
  std::int32_t direction_;
  bool smoke_;
  double accumulator_ = 0.025;
};

// Goes to the far point in t1 seconds, stays for t2 and goes to home in t3. Home is given by the
// caller and need not be where the actor started.
class recipro_t final : public timed_motion_t {
 public:
  recipro_t(implement_t* facade, std::uint32_t unit, const D3DXVECTOR3& home, const D3DXVECTOR3& far_point,
            double t1, double t2, double t3)
      : timed_motion_t(facade, unit), far_(far_point), home_(home), t1_(t1), t2_(t2), t3_(t3) {}

 protected:
  void move(actor_t& a, double) override {
    if (elapsed_ < t1_) {
      state_ = 1;
      a.set_base_position(mix(start_, far_, static_cast<float>(portion(elapsed_, t1_))));
    } else if (elapsed_ < t1_ + t2_) {
      // state_ lets the far point be written once on entering the wait, not again in each waiting
      // step.
      if (state_ != 2) a.set_base_position(far_);
      state_ = 2;
    } else if (elapsed_ < t1_ + t2_ + t3_) {
      state_ = 3;
      a.set_base_position(mix(far_, home_, static_cast<float>(portion(elapsed_ - (t1_ + t2_), t3_))));
    } else {
      if (state_ != 4) a.set_base_position(home_);
      state_ = 4;
      complete();
    }
  }

 private:
  D3DXVECTOR3 far_, home_;
  double t1_, t2_, t3_;
  std::int32_t state_ = 0;
};

// The anchor of the part at the index of the figure's part names, or none.
std::unique_ptr<puppet::locater_t> part_locater(const actor_t& a, std::int32_t index) {
  if (!a.puppet) return nullptr;
  puppet::implement_t& figure = **a.puppet;
  if (!figure.definition || index < 0 || static_cast<std::size_t>(index) >= figure.definition->part_names.size())
    return nullptr;
  return figure.locater(figure.definition->part_names[static_cast<std::size_t>(index)]);
}

// Jumps so that the actor's own part 0 meets the chosen part of the partner, following both
// anchors as they move.
class dynamic_t final : public actor_motion_t {
 public:
  dynamic_t(implement_t* facade, std::uint32_t unit, std::uint32_t partner, std::int32_t part, float apex,
            double seconds)
      : actor_motion_t(facade, unit), duration_(seconds), apex_(apex) {
    if (std::shared_ptr<actor_t> p = facade && partner != 0 ? facade->actor(partner) : nullptr) {
      partner_ = p;
      partner_anchor_ = part_locater(*p, part);
    }
  }

 protected:
  void start_with(actor_t& a) override {
    start_ = a.base_position;
    own_anchor_ = part_locater(a, 0);
    std::shared_ptr<actor_t> p = partner_.lock();
    // Falls back from the partner's part to its base position and then to the actor's own start.
    // Only the part is followed later; a base position is taken once.
    target_ = partner_anchor_ ? partner_anchor_->position() : p ? p->base_position : start_;
    fit();
  }
  void step(const inputter::state_t& state) override {
    if (!state.process_enabled) return;
    std::shared_ptr<actor_t> a = current();
    if (!a) return complete();
    if (partner_anchor_ && partner_anchor_->position() != target_) {
      target_ = partner_anchor_->position();
      fit();
    }
    if (own_anchor_) {
      // The distance from part 0 to the base point changes as the figure animates. Adding it to
      // the target puts the part there, not the actor's base.
      const D3DXVECTOR3 offset = a->base_position - own_anchor_->position();
      if (offset != own_offset_) {
        own_offset_ = offset;
        fit();
      }
    }
    elapsed_ += state.dt;
    const D3DXVECTOR3 destination = target_ + own_offset_;
    if (elapsed_ < duration_) {
      const float f = static_cast<float>(portion(elapsed_, duration_));
      D3DXVECTOR3 p = mix(start_, destination, f);
      // x and z follow the straight line, while the height is replaced by the arc, which already
      // contains the start and end heights.
      p.y = arc_.at(f + arc_.offset);
      a->set_base_position(p);
      return;
    }
    a->set_base_position(destination);
    complete();
  }

 private:
  // Must run again whenever the target or offset changes. The apex is measured from the landing
  // height: starting at 0, landing at 10 with apex 20, the actor is at 30 halfway.
  void fit() {
    const float y1 = target_.y + own_offset_.y;
    arc_ = arc_t<float>::through(0.0f, start_.y, 1.0f, y1, 0.5f, y1 + apex_);
  }

  std::weak_ptr<actor_t> partner_;
  std::unique_ptr<puppet::locater_t> partner_anchor_, own_anchor_;
  double elapsed_ = 0.0, duration_;
  float apex_;
  D3DXVECTOR3 start_{0, 0, 0}, target_{0, 0, 0}, own_offset_{0, 0, 0};
  arc_t<float> arc_;
};

// Changes nothing on the actor; it lasts as long as the watched object does.
class unit_wait_t final : public actor_motion_t {
 public:
  unit_wait_t(implement_t* facade, std::uint32_t unit, std::weak_ptr<void> watched)
      : actor_motion_t(facade, unit), watched_(std::move(watched)) {}

 protected:
  // Whatever the running flag.
  void step(const inputter::state_t&) override {
    if (watched_.expired()) complete();
  }

 private:
  std::weak_ptr<void> watched_;
};

class dead_t final : public actor_motion_t {
 public:
  dead_t(implement_t* facade, std::uint32_t unit, bool at_once) : actor_motion_t(facade, unit), at_once_(at_once) {}

 protected:
  void start_with(actor_t& a) override {
    factor_ = a.add_alpha_factor(1.0);
    // Almost 0 but still positive, so the first step with any time in it ends the fade.
    if (at_once_) *factor_ = DBL_MIN;
    // Kept here because the actor itself may no longer exist after erase_actor, when the core is
    // still needed.
    core_ = core_of(a);
  }
  void step(const inputter::state_t& state) override {
    if (!state.process_enabled || !started()) return;
    // Without a factor there is nothing to fade, and the motion just completes.
    if (factor_) {
      *factor_ -= 2.0 * state.dt;
      if (*factor_ > 0.0) return;
      if (auto* screen = dynamic_cast<battle_screen_t*>(implementation())) screen->erase_actor(unit);
      // The figure may outlive the registry (held elsewhere): it stays out of sight.
      if (core_) core_->release_at_end(std::move(factor_));
    }
    complete();
  }

 private:
  bool at_once_;
  std::shared_ptr<double> factor_;
  core::core_t* core_ = nullptr;
};

}  // namespace

motion_handle_t make_fly(implement_t* facade, std::uint32_t unit, const destination_t& to, double seconds) {
  // Clamped because a negative duration would be read as a rate per distance.
  return std::make_shared<horizontal_move_t>(facade, unit, to, std::max(0.0, seconds));
}

motion_handle_t make_run(implement_t* facade, std::uint32_t unit, const destination_t& to, double seconds_per_cell) {
  // The minus sign selects the rate form, so longer runs take longer. A rate of 0 gives a move
  // that is over in its first step.
  return std::make_shared<run_t>(facade, unit, to, -std::max(0.0, seconds_per_cell));
}

motion_handle_t make_launch(implement_t* facade, std::uint32_t unit) {
  // The time comes to about 0.155 seconds for the rise from 0 to 60.
  return std::make_shared<launch_t>(facade, unit, 0.0f, 60.0f, 0.1 * std::sqrt(60.0) / std::sqrt(25.0));
}

motion_handle_t make_toss(implement_t* facade, std::uint32_t unit, float height, double arc, double seconds) {
  return std::make_shared<toss_t>(facade, unit, height, arc, seconds);
}

motion_handle_t make_subside(implement_t* facade, std::uint32_t unit, double fall) {
  return std::make_shared<fall_t>(facade, unit, 0.0f, fall);
}

motion_handle_t make_drop(implement_t* facade, std::uint32_t unit, double fall) {
  return std::make_shared<drop_t>(facade, unit, fall);
}

motion_handle_t make_blur(implement_t* facade, std::uint32_t unit, std::weak_ptr<void> watched) {
  return std::make_shared<blur_t>(facade, unit, std::move(watched));
}

motion_handle_t make_hiscale(implement_t* facade, std::uint32_t unit, std::weak_ptr<void> watched, float height,
                             float scale) {
  return std::make_shared<hiscale_t>(facade, unit, std::move(watched), height, scale);
}

motion_handle_t make_step(implement_t* facade, std::uint32_t unit, const step_shape_t& shape,
                          std::shared_ptr<warp_t> warp) {
  return std::make_shared<step_t>(facade, unit, shape, std::move(warp));
}

motion_handle_t make_move2(implement_t* facade, std::uint32_t unit, const destination_t& to, std::int32_t direction,
                           double seconds, bool smoke) {
  return std::make_shared<move2_t>(facade, unit, to, direction, seconds, smoke);
}

motion_handle_t make_recipro(implement_t* facade, std::uint32_t unit, const D3DXVECTOR3& home,
                             const D3DXVECTOR3& far_point, double t1, double t2, double t3) {
  return std::make_shared<recipro_t>(facade, unit, home, far_point, t1, t2, t3);
}

motion_handle_t make_dynamic(implement_t* facade, std::uint32_t unit, std::uint32_t partner, std::int32_t part,
                             float apex, double seconds) {
  return std::make_shared<dynamic_t>(facade, unit, partner, part, apex, seconds);
}

motion_handle_t make_unit_wait(implement_t* facade, std::uint32_t unit, std::weak_ptr<void> watched) {
  return std::make_shared<unit_wait_t>(facade, unit, std::move(watched));
}

motion_handle_t make_dead(implement_t* facade, std::uint32_t unit, bool at_once) {
  return std::make_shared<dead_t>(facade, unit, at_once);
}

}  // namespace ostrel::Interface
