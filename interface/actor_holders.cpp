/*
 * Ties colour inversion and the still pose of an actor's puppet to the lives of owner objects.
 * Each add finds or makes the actor's holder and stores the owner beside a token made on the
 * current puppet. For another puppet, reapply replaces the tokens of the owners still alive.
 */
#include "interface/actor_holders.h"

#include "core/core.h"
#include "puppet/puppet.h"

namespace ostrel::Interface {

namespace {

// The actor's live registered holder (pruned), or a new one registered in
// the scene's core.
template <class H>
std::shared_ptr<H> holder_of(actor_t& actor, std::weak_ptr<H>& slot) {
  // The slot is weak, so the holder may be gone, or alive but no longer registered; either way a
  // fresh one takes its place.
  std::shared_ptr<H> holder = slot.lock();
  if (holder && holder->is_registered()) {
    holder->prune();
    return holder;
  }
  holder = pre_shared::make_pre_shared<H>();
  if (core::core_t* core = actor.scene().core) holder->entry = core::TAKE_ALONG_HOLDER::take_along(*core, holder);
  slot = holder;
  return holder;
}

std::tuple<std::shared_ptr<const void>, bool> invert_token(puppet::puppet_t* puppet, bool value) {
  // Without a puppet the value still goes into the item, so a later reapply can build the flag
  // from it.
  if (!puppet) return {nullptr, value};
  auto flag = std::make_shared<bool>(value);
  (*puppet)->invert_mods.push_back(flag);
  return {flag, value};
}

std::shared_ptr<const void> freeze_token(puppet::puppet_t* puppet) {
  if (!puppet) return nullptr;
  return actor_t::request_freeze(*puppet);
}

}  // namespace

void actor_t::invert_color_t::add(actor_t& actor, const std::shared_ptr<const void>& owner, bool value) {
  std::shared_ptr<invert_color_t> holder = holder_of(actor, actor.invert_color);
  holder->items.emplace_back(owner, invert_token(actor.puppet.get(), value));
}

void actor_t::invert_color_t::reapply(puppet::puppet_t* puppet) {
  std::erase_if(items, [](const item_t& item) { return item.first.expired(); });
  // The value is read out before the assignment replaces the pair and drops the item's hold on the
  // old flag.
  for (item_t& item : items) item.second = invert_token(puppet, std::get<1>(item.second));
}

void actor_t::stop_passive_t::add(actor_t& actor, const std::shared_ptr<const void>& owner) {
  std::shared_ptr<stop_passive_t> holder = holder_of(actor, actor.stop_passive);
  holder->items.emplace_back(owner, freeze_token(actor.puppet.get()));
}

void actor_t::stop_passive_t::reapply(puppet::puppet_t* puppet) {
  std::erase_if(items, [](const item_t& item) { return item.first.expired(); });
  for (item_t& item : items) item.second = freeze_token(puppet);
}

}  // namespace ostrel::Interface
