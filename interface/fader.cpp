/*
 * Drives one alpha factor of an actor between 0 and 1. of() makes the fader on demand, push()
 * queues requests, and advance() calls step(), which moves the alpha as the ruling request asks.
 */
#include "interface/fader.h"

#include <algorithm>
#include <cfloat>

#include "core/core.h"

namespace ostrel::Interface {

actor_t::fader_t::fader_t(std::weak_ptr<actor_t> actor, std::shared_ptr<double> alpha)
    : advancer::node_t(0), actor_(std::move(actor)), alpha_(std::move(alpha)) {}

actor_t::fader_t& actor_t::fader_t::of(actor_t& actor) {
  if (!actor.fader) {
    actor.fader = std::make_shared<fader_t>(actor.weak_from_this(), actor.add_alpha_factor(1.0));
    if (actor.scene().core) actor.scene().core->advance_nodes().push(std::static_pointer_cast<advancer::node_t>(actor.fader));
  }
  return *actor.fader;
}

void actor_t::fader_t::push(request_t request) {
  const bool instant = request.instant;
  // Inserting at the front before a stable sort puts the newest request ahead of older ones with
  // the same key.
  queue_.push_front(std::move(request));
  std::stable_sort(queue_.begin(), queue_.end(),
                   [](const request_t& a, const request_t& b) { return a.key < b.key; });
  while (!queue_.empty() && queue_.back().owner.expired()) queue_.pop_back();
  // Applies the request without waiting for the next advance; the tiny step hardly moves the alpha
  // if another request rules.
  if (instant) step(DBL_EPSILON);
}

const actor_t::fader_t::request_t* actor_t::fader_t::ruling() {
  while (!queue_.empty() && queue_.front().owner.expired()) queue_.pop_front();
  return queue_.empty() ? nullptr : &queue_.front();
}

void actor_t::fader_t::advance(inputter::state_t& state) {
  if (state.process_enabled) step(state.dt);
}

void actor_t::fader_t::step(double dt) {
  if (!alpha_) return;
  const request_t* rule = ruling();
  double& a = *alpha_;
  // From 1.0, a hide with dt 0.03 leaves 0.8, or 0.88 with a negative key.
  const double span = rule && rule->key < 0 ? 0.25 : 0.15;
  if (rule && rule->hide) {
    if (a > 0.0) a = remembered_ || rule->instant ? 0.0 : std::max(0.0, a - dt / span);
  } else if (a < 1.0) {
    if (!rule) {
      a = remembered_ ? 1.0 : std::min(1.0, a + 4.0 * dt);
      // Must return here, since the last line of the function reads the rule, which is null.
      return;
    }
    a = remembered_ || rule->instant ? 1.0 : std::min(1.0, a + dt / span);
  } else if (!rule) {
    // Fully shown with nothing asked: the fader ends.
    alpha_.reset();
    std::shared_ptr<actor_t> owner = actor_.lock();
    if (owner && owner->fader.get() == this) {
      // Holds the actor's reference until the block ends, so clearing the member cannot destroy
      // this object midway.
      std::shared_ptr<fader_t> keep = std::move(owner->fader);
      owner->fader.reset();
    }
    return;
  }
  // Kept for the next step: after a snap request has ruled, that step jumps straight to its end
  // value.
  remembered_ = rule->snap;
}

}  // namespace ostrel::Interface
