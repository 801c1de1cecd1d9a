// The actor's fader: hide and show requests, each kept while its owner
// lives. The request of the smallest key rules (the newest among equal
// keys); a negative key fades more slowly. Once nothing is asked and the
// figure is fully shown again, the fader lets go of itself.
#pragma once

#include <cstdint>
#include <deque>
#include <memory>

#include "core/nodes.h"
#include "interface/actor.h"

namespace ostrel::Interface {

class actor_t::fader_t : public advancer::node_t {
 public:
  struct request_t {
    std::weak_ptr<void> owner;
    std::int32_t key = 0;
    bool hide = false;
    bool instant = false;
    bool snap = false;
  };

  fader_t(std::weak_ptr<actor_t> actor, std::shared_ptr<double> alpha);
  // The actor's fader, made and registered with the actor's core when it has none.
  static fader_t& of(actor_t& actor);

  void push(request_t request);
  // The first request whose owner lives (expired ones at the front are dropped).
  const request_t* ruling();
  bool hiding() { const request_t* r = ruling(); return r && r->hide; }
  void advance(inputter::state_t& state) override;
  void step(double dt);

  double alpha() const { return alpha_ ? *alpha_ : 1.0; }
  bool ended() const { return !alpha_; }
  const std::deque<request_t>& queue() const { return queue_; }

 private:
  std::weak_ptr<actor_t> actor_;
  std::shared_ptr<double> alpha_;
  std::deque<request_t> queue_;
  bool remembered_ = false;
};

}  // namespace ostrel::Interface
