/*
 * Moves an actor by leaving a shrinking copy behind and growing the actor at the new place. The
 * executor's constructor makes the outgoing move and its destructor the return, both through
 * transfer(). The two animations then run on the core as advancers, apart from the executor. It
 * keeps a weak pointer to the growing one, so that a second transfer can end it early and start
 * the copy at the size reached.
 */
#include "interface/warp.h"

#include "core/core.h"
#include "core/sound/sound.h"
#include "core/suicider.h"
#include "interface/actor_motions.h"
#include "interface/actor_table.h"
#include "interface/battle_screen.h"
#include "interface/fader.h"
#include "puppet/holder.h"
#include "puppet/puppet.h"

namespace ostrel::Interface {

namespace {

// Shrinks the copy left behind to nothing.
class scale_down_t final : public suicider::node_t, public advancer::node_t {
 public:
  // copy_ is declared before sx_ and sy_, so it is already set when they read through it; the
  // parameter has been moved from by then.
  scale_down_t(std::shared_ptr<puppet::puppet_t> copy, float from)
      : advancer::node_t(0), copy_(std::move(copy)), from_(from), sx_((*copy_)->scale_x), sy_((*copy_)->scale_y) {}
  void advance(inputter::state_t& state) override {
    if (!state.process_enabled) return;
    elapsed_ += state.dt;
    if (elapsed_ < duration_) {
      // With from_ 0.6 and 0.05 of 0.2 elapsed, c is 0.45; it multiplies the copy's own scale,
      // which keeps its proportions.
      const float c = from_ + (0.0f - from_) * static_cast<float>(elapsed_ / duration_);
      (*copy_)->scale_x = c * sx_;
      (*copy_)->scale_y = c * sy_;
      return;
    }
    suicide();
  }

 private:
  std::shared_ptr<puppet::puppet_t> copy_;
  double elapsed_ = 0.0, duration_ = 0.2;
  float from_, sx_, sy_;
};

D3DXVECTOR3 end_world(const actor_t& actor, cell_t cell) {
  if (auto* screen = dynamic_cast<battle_screen_t*>(actor.facade())) return screen->cell_world(cell, 0.0f);
  return actor.base_position;
}

}  // namespace

// Grows the actor from nothing at its new place; its scale factor goes with it.
class warp_executor_t::scale_up_t final : public suicider::node_t, public advancer::node_t {
 public:
  explicit scale_up_t(actor_t& actor)
      : advancer::node_t(0), actor_(actor.weak_from_this()), factor_(actor.add_scale_factor(0.0f)) {}
  void advance(inputter::state_t& state) override {
    if (!state.process_enabled) return;
    elapsed_ += state.dt;
    if (elapsed_ < duration_) {
      const float v = static_cast<float>(elapsed_ / duration_);
      // An unchanged fraction, such as 0 on a step without time, needs no refresh.
      if (v != current) {
        current = v;
        *factor_ = v;
        if (std::shared_ptr<actor_t> a = actor_.lock()) a->refresh_scale();
      }
      return;
    }
    // Set before ending, so that a transfer which can still lock this node reads full size.
    current = 1.0f;
    end();
  }
  // Lets go of the scale factor and leaves the core.
  void end() {
    // The hold must go before the refresh, which would otherwise still meet this factor. A second
    // call finds the pointer null and does no harm.
    factor_.reset();
    if (std::shared_ptr<actor_t> a = actor_.lock()) a->refresh_scale();
    suicide();
  }
  float current = 0.0f;

 private:
  std::weak_ptr<actor_t> actor_;
  std::shared_ptr<float> factor_;
  double elapsed_ = 0.0, duration_ = 0.2;
};

warp_executor_t::warp_executor_t(actor_t& actor, const warp_t& ends, bool returns)
    : actor_(actor.weak_from_this()), from_(ends.from), from_direction_(ends.from_direction), returns_(returns) {
  // These are added to the depth at the far end; the return move passes 0 and so restores the
  // plain depth_pull.
  const float bonus = ends.to_direction == 4 ? 0.5f : 2.0f;
  std::shared_ptr<puppet::puppet_t> copy = transfer(actor, end_world(actor, ends.to), ends.to_direction, bonus);
  if (!copy || !actor.fader || !actor.fader->hiding()) return;
  // The actor shows at once at the far end while the copy stays unseen.
  hiding_ = (*copy)->add_alpha(0.0);
  // hiding_ also tells the destructor that the fader was hiding, so it must not stay null.
  if (!hiding_) hiding_ = std::make_shared<int>(0);
  actor_t::fader_t::of(actor).push({hiding_, -2, false, true, true});
}

warp_executor_t::~warp_executor_t() {
  std::shared_ptr<actor_t> a = actor_.lock();
  if (!returns_ || !a) return;
  std::shared_ptr<puppet::puppet_t> copy = transfer(*a, end_world(*a, from_), from_direction_, 0.0f);
  if (!copy || !hiding_) return;
  // The hold on this value is queued behind a wait of 0.3, longer than the 0.2 shrink; without a
  // facade it ends with this function.
  std::shared_ptr<double> shown = (*copy)->add_alpha(1.0);
  if (implement_t* facade = a->facade()) {
    facade->container()->push(facade->wait(0.3))->push(facade->callback(std::shared_ptr<void>(std::move(shown))));
  }
}

std::shared_ptr<puppet::puppet_t> warp_executor_t::transfer(actor_t& actor, const D3DXVECTOR3& to,
                                                            std::int32_t direction, float depth_bonus) {
  core::core_t* core = actor.scene().core;
  float start = 1.0f;
  // Growth stopped at 0.5 with a scale_value of 1.2 starts the copy at 0.6. It must end before
  // scale_value is read below, or the growth would count twice.
  if (std::shared_ptr<scale_up_t> growing = grow_.lock()) {
    start = growing->current;
    growing->end();
  }
  std::shared_ptr<puppet::puppet_t> copy;
  if (actor.puppet) {
    copy = make_actor_puppet(actor.scene(), actor.definition, actor.role_flag, 1.0f, false, true);
  }
  // The pose is taken from the actor's puppet before set_base_position moves the actor away.
  if (copy) {
    puppet::implement_t& from = **actor.puppet;
    puppet::implement_t& c = **copy;
    c.base_position = from.base_position;
    c.local_offset = from.local_offset;
    if (c.holder && from.holder) {
      c.holder->facing = from.holder->facing;
      c.holder->facing_bias = from.holder->facing_bias;
      c.holder->reset_turn();
    }
    using list_t = puppet::implement_t::modifier_list_t;
    c.adopt_colours(from.snapshot_modifiers(list_t::colour));
    c.adopt_brightness(from.snapshot_modifiers(list_t::brightness));
    c.angle = from.angle;
    c.set_depth(from.depth, 1.0f);
    start *= actor.scale_value;
    if (core) core->add_advancer(std::make_shared<scale_down_t>(copy, start));
  }
  // Without a core neither animation is made, and the actor just changes place.
  if (core) grow_ = core->add_advancer(std::make_shared<scale_up_t>(actor));
  actor.set_base_position(to);
  face_actor(actor, direction_facing(direction));
  if (actor.puppet) {
    const float pull = actor.definition ? actor.definition->depth_pull : 0.0f;
    (*actor.puppet)->set_depth(pull + depth_bonus, 1.0f);
  }
  sound::play_se("sb036", 1.0f);
  return copy;
}

std::shared_ptr<warp_executor_t> warp_executor_for(warp_t& warp, actor_t& actor) {
  if (actor.unit_id != warp.unit) return nullptr;
  // The cache is weak, so it does not delay the destructor's move back; the cast relies on the
  // slot holding only what is stored below.
  if (std::shared_ptr<void> cached = warp.executor.lock()) return std::static_pointer_cast<warp_executor_t>(cached);
  auto made = std::make_shared<warp_executor_t>(actor, warp, warp.returns);
  warp.executor = made;
  return made;
}

}  // namespace ostrel::Interface
