/*
 * Changes an actor over time through nodes that the core advances. Scaling, fading and keeping an
 * object alive are one-shot nodes handed straight to the core, and they end themselves with
 * suicide() when their time is up. Bobbing has no end, so the actor owns its node and dropping it
 * stops the motion. Steps with process_enabled off change nothing. Scaling and bobbing hold the
 * actor weakly, so a running change does not keep it alive.
 */
#include "interface/actor_timed.h"

#include <algorithm>
#include <cmath>

#include "core/core.h"
#include "core/suicider.h"
#include "puppet/puppet.h"

namespace ostrel::Interface {

namespace {

// Animates the actor's scale factor from the figure's scale to a target.
class scaler_t : public advancer::node_t, public suicider::node_t {
 public:
  scaler_t(std::weak_ptr<actor_t> actor, float from, float to, double duration)
      : advancer::node_t(0), actor_(std::move(actor)), from_(from), to_(to), duration_(duration) {}
  void advance(inputter::state_t& state) override {
    if (!state.process_enabled) return;
    std::shared_ptr<actor_t> a = actor_.lock();
    if (!a) {
      suicide();
      return;
    }
    elapsed_ += state.dt;
    // A duration of zero fails this test on the first step, so the scale jumps to the target and
    // nothing is divided by zero.
    if (elapsed_ < duration_) {
      const float k = static_cast<float>(elapsed_ / duration_);
      const float v = from_ == to_ ? from_ : from_ + (to_ - from_) * k;
      if (a->scale_anim != v) {
        a->scale_anim = v;
        a->refresh_scale();
      }
      return;
    }
    if (a->scale_anim != to_) {
      a->scale_anim = to_;
      a->refresh_scale();
    }
    suicide();
  }

 private:
  std::weak_ptr<actor_t> actor_;
  float from_, to_;
  double elapsed_ = 0.0;
  double duration_;
};

// Fades the figure to an opacity, holds it, and fades back.
class timer_t : public suicider::node_t, public advancer::node_t {
 public:
  timer_t(std::shared_ptr<double> factor, double alpha, double total, double fade_in, double fade_out)
      : advancer::node_t(0), factor_(std::move(factor)), alpha_(alpha), total_(total), fade_in_(fade_in),
        fade_out_(fade_out), hold_end_(total - fade_out) {}
  void advance(inputter::state_t& state) override {
    if (!state.process_enabled || !(state.dt > 0.0)) return;
    const double t = elapsed_;
    // std::clamp needs its bounds in order, and alpha may lie on either side of 1.
    const double low = std::min(alpha_, 1.0);
    const double high = std::max(alpha_, 1.0);
    // The phase is picked from the time before this step, so a long step can overshoot its end and
    // the clamp catches it: with alpha 0.5 and fade_in 1, an elapsed time of 1.2 gives 0.4, held
    // at 0.5.
    if (t < fade_in_) {
      elapsed_ += state.dt;
      *factor_ = std::clamp(1.0 + (alpha_ - 1.0) * elapsed_ / fade_in_, low, high);
    } else if (t < hold_end_) {
      elapsed_ += state.dt;
    } else if (t < total_) {
      elapsed_ += state.dt;
      *factor_ = std::clamp(alpha_ + (1.0 - alpha_) * (elapsed_ - hold_end_) / fade_out_, low, high);
    } else {
      factor_.reset();
      suicide();
    }
  }

 private:
  std::shared_ptr<double> factor_;
  double alpha_, total_, fade_in_, fade_out_, hold_end_;
  double elapsed_ = 0.0;
};

// Keeps objects alive for a number of seconds.
class unsell_t : public advancer::node_t, public suicider::node_t {
 public:
  unsell_t(std::shared_ptr<void> object, double seconds) : advancer::node_t(0), remaining_(seconds) {
    kept_.push_back(std::move(object));
  }
  void advance(inputter::state_t& state) override {
    if (!state.process_enabled) return;
    remaining_ -= state.dt;
    if (remaining_ > 0.0) return;
    // Releases the objects here rather than whenever the node itself is destroyed.
    kept_.clear();
    suicide();
  }

 private:
  std::vector<std::shared_ptr<void>> kept_;
  double remaining_;
};

}  // namespace

void actor_t::floating_t::advance(inputter::state_t& state) {
  if (!state.process_enabled) return;
  std::shared_ptr<actor_t> a = actor.lock();
  if (!a) return;
  time += state.dt;
  // Swings between 0.1 at time 0 and 2.1 at time pi, so the offset stays above zero.
  a->offset.y = static_cast<float>(1.0 - std::cos(time) + 0.1);
  a->update_position();
}

void actor_t::scale(float to, double duration) {
  const float from = puppet ? (*puppet)->scale_y : 1.0f;
  if (!scene_.core) return;
  scene_.core->add_advancer(pre_shared::make_pre_shared<scaler_t>(weak_from_this(), from, to, duration));
}

void actor_t::time_alpha(double alpha, double total, double fade_in, double fade_out) {
  if (!scene_.core) return;
  scene_.core->add_advancer(std::make_shared<timer_t>(add_alpha_factor(1.0), alpha, total, fade_in, fade_out));
}

void actor_t::set_floating(bool on) {
  if (!on) {
    floating.reset();
    return;
  }
  // A second call leaves the running node alone, so the bobbing does not start over from time 0.
  if (floating) return;
  floating = std::make_shared<floating_t>(weak_from_this());
  if (scene_.core) scene_.core->advance_nodes().push(std::static_pointer_cast<advancer::node_t>(floating));
}

void make_unsell(core::core_t& core, double seconds, std::shared_ptr<void> object) {
  core.add_advancer(pre_shared::make_pre_shared<unsell_t>(std::move(object), seconds));
}

}  // namespace ostrel::Interface
