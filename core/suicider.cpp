#include "core/suicider.h"

#include <utility>

namespace ostrel::suicider {

void node_t::attach_node(registry_t& registry, std::shared_ptr<node_t> self) {
  if (owner_ == &registry) return;
  if (owner_) detach();  // the caller's pointer keeps the object alive
  owner_ = &registry;
  registry.entries_.push_back(std::move(self));
}

std::shared_ptr<node_t> node_t::detach() {
  auto& entries = owner_->entries_;
  std::shared_ptr<node_t> out;
  for (auto it = entries.end(); it != entries.begin();) {
    --it;
    if (it->get() == this) {
      out = std::move(*it);
      entries.erase(it);
      break;
    }
  }
  owner_ = nullptr;
  return out;
}

bool node_t::suicide() {
  if (!owner_) return false;
  std::shared_ptr<node_t> held = detach();
  if (held) {
    if (auto* told = dynamic_cast<has_on_suicide*>(this)) told->on_suicide(false);
  }
  held.reset();  // usually ends the object: touch nothing of it afterwards
  return true;
}

void registry_t::clear() {
  while (!entries_.empty()) {
    std::shared_ptr<node_t> held = std::move(entries_.back());
    entries_.pop_back();
    if (!held) continue;
    held->owner_ = nullptr;
    if (auto* told = dynamic_cast<has_on_suicide*>(held.get())) told->on_suicide(true);
    held.reset();
  }
}

}  // namespace ostrel::suicider
