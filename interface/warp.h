// A warp moves a unit's actor between the two ends of a warp: a copy of the
// figure shrinks away where it stood while the actor grows at the far end.
// The executor does the outgoing move when it is made and the move back
// when its last holder lets it go; every step or hold of one warp shares it.
#pragma once

#include <cstdint>
#include <memory>

#include "host/gpu/x/d3dx_math.h"
#include "interface/actor.h"
#include "interface/facade_types.h"

namespace ostrel::puppet {
class puppet_t;
}

namespace ostrel::Interface {

class warp_executor_t {
 public:
  class scale_up_t;
  warp_executor_t(actor_t& actor, const warp_t& ends, bool returns);
  virtual ~warp_executor_t();
  warp_executor_t(const warp_executor_t&) = delete;
  warp_executor_t& operator=(const warp_executor_t&) = delete;

 private:
  std::shared_ptr<puppet::puppet_t> transfer(actor_t& actor, const D3DXVECTOR3& to, std::int32_t direction,
                                             float depth_bonus);

  std::weak_ptr<actor_t> actor_;
  cell_t from_;
  std::int32_t from_direction_ = 0;
  std::weak_ptr<scale_up_t> grow_;
  std::shared_ptr<void> hiding_;
  bool returns_ = true;
};

// The warp's executor for the actor: none when the actor is not the warp's
// unit, the cached one while it lives, else a new one (which moves the actor
// out as it is made).
std::shared_ptr<warp_executor_t> warp_executor_for(warp_t& warp, actor_t& actor);

}  // namespace ostrel::Interface
