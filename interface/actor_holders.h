// The actor's two take-along holders: colour inversion and a still idle
// pose, each kept for exactly as long as some owner lives.
#pragma once

#include <memory>
#include <tuple>

#include "core/take_along_holder.h"
#include "interface/actor.h"

namespace ostrel::Interface {

template <class T>
class actor_take_along_holder_t : public core::TAKE_ALONG_HOLDER::take_along_holder_t<T> {};

// Items hold the inversion flag token (a shared bool the puppet watches) and
// the flag's value.
class actor_t::invert_color_t
    : public actor_take_along_holder_t<std::tuple<std::shared_ptr<const void>, bool>>,
      public pre_shared::enable_pre_shared_from_this<actor_t::invert_color_t> {
 public:
  static void add(actor_t& actor, const std::shared_ptr<const void>& owner, bool value);
  // Gives every item whose owner lives a token on the new puppet, dropping
  // the rest.
  void reapply(puppet::puppet_t* puppet);
};

// Items hold the request of the still pose.
class actor_t::stop_passive_t : public actor_take_along_holder_t<std::shared_ptr<const void>>,
                                public pre_shared::enable_pre_shared_from_this<actor_t::stop_passive_t> {
 public:
  static void add(actor_t& actor, const std::shared_ptr<const void>& owner);
  void reapply(puppet::puppet_t* puppet);
};

}  // namespace ostrel::Interface
