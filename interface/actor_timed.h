// What changes an actor over time without being a command: its bobbing
// while it floats (owned by the actor; the core's advancers hold it weakly).
#pragma once

#include <memory>

#include "core/nodes.h"
#include "interface/actor.h"

namespace ostrel::Interface {

class actor_t::floating_t : public advancer::node_t {
 public:
  explicit floating_t(std::weak_ptr<actor_t> actor) : advancer::node_t(0), actor(std::move(actor)) {}
  void advance(inputter::state_t& state) override;

  std::weak_ptr<actor_t> actor;
  double time = 0.0;
};

}  // namespace ostrel::Interface
