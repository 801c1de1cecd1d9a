/*
 * Keeps nodes in a vector of strong references where a registered node remembers its own index, so
 * removal is a direct lookup that leaves a hole. Registering and leaving run through append() and
 * take(), which keep slot_ and live_ in step with the vector. Holes at the back are trimmed on
 * removal; the others wait for compact().
 */
#include "core/suicider.h"

#include <utility>

namespace ostrel::suicider {

void node_t::attach_node(registry_t& registry, std::shared_ptr<node_t> self) {
  if (owner_ == &registry) return;
  if (owner_) detach();  // the caller's pointer keeps the object alive
  owner_ = &registry;
  registry.append(std::move(self));
}

std::shared_ptr<node_t> node_t::detach() {
  std::shared_ptr<node_t> out = owner_->take(this);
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

void registry_t::append(std::shared_ptr<node_t> node) {
  // Compacts instead of reallocating when at least half the entries are holes: 8 entries at
  // capacity 8 with 4 live shrink to 4.
  if (entries_.size() == entries_.capacity() && live_ * 2 <= entries_.size()) compact();
  node->slot_ = entries_.size();
  entries_.push_back(std::move(node));
  ++live_;
}

std::shared_ptr<node_t> registry_t::take(node_t* node) {
  std::shared_ptr<node_t> out;
  if (node->slot_ < entries_.size() && entries_[node->slot_].get() == node) {
    out = std::move(entries_[node->slot_]);
    --live_;
  }
  while (!entries_.empty() && !entries_.back()) entries_.pop_back();
  return out;
}

void registry_t::compact() {
  std::size_t to = 0;
  for (std::size_t from = 0; from < entries_.size(); ++from) {
    if (!entries_[from]) continue;
    if (to != from) entries_[to] = std::move(entries_[from]);
    entries_[to]->slot_ = to;
    ++to;
  }
  entries_.resize(to);
}

void registry_t::clear() {
  while (!entries_.empty()) {
    // The entry and the owner are gone before the callback, so on_suicide() may append nodes, and
    // a suicide() from it finds no owner.
    std::shared_ptr<node_t> held = std::move(entries_.back());
    entries_.pop_back();
    if (!held) continue;
    --live_;
    held->owner_ = nullptr;
    if (auto* told = dynamic_cast<has_on_suicide*>(held.get())) told->on_suicide(true);
    held.reset();
  }
}

}  // namespace ostrel::suicider
