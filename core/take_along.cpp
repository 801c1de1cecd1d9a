/*
 * Wraps an object in a node that the core advances and its registry holds. Each advance() steps
 * the object first and then asks whether it is finished, which ends the node.
 */
#include "core/take_along.h"

#include "core/core.h"

namespace ostrel::core::TAKE_ALONG_HOLDER {

implement_t::implement_t(const std::shared_ptr<implement_t>& self, std::shared_ptr<holder_i> object)
    : advancer::node_t(0), taken(std::move(object)) {
  raw = taken.get();
  weak_this_ = self;
}

void implement_t::advance(inputter::state_t& state) {
  if (!taken) return;
  auto keep = shared_from_this();  // suicide must not free this node mid-call
  taken->advance(state);
  if (taken->is_finished()) {
    taken.reset();
    raw = nullptr;
    suicide();
  }
}

std::shared_ptr<implement_t> take_along(core_t& core, std::shared_ptr<holder_i> object) {
  auto holder = pre_shared::make_pre_shared<implement_t>(std::move(object));
  // The aliasing pointer shares ownership with holder but points at its advancer base.
  core.advance_nodes().push(std::shared_ptr<advancer::node_t>(holder, static_cast<advancer::node_t*>(holder.get())));
  holder->attach(core.registry(), holder);
  return holder;
}

}  // namespace ostrel::core::TAKE_ALONG_HOLDER
