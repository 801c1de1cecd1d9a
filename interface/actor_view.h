// What the camera, the time stop and the input's move-time reset ask of a
// battle actor, until the battle actors exist: neutral bodies that answer
// "nowhere", "takes no part" and "holds nothing". The battle actors derive
// from this class (and replace it) when they land; no caller changes.
#pragma once

#include <cstdint>
#include <memory>

#include "host/gpu/x/d3dx_math.h"

namespace ostrel::Interface {

class actor_t {
 public:
  virtual ~actor_t() = default;

  // Where the actor stands (world units), and where it is drawn this step
  // (the same while it does not move).
  virtual D3DXVECTOR3 position() const { return {0.0f, 0.0f, 0.0f}; }
  virtual D3DXVECTOR3 current_position() const { return position(); }
  // Whether the actor takes part in time stops.
  virtual bool carry_over() const { return false; }
  // The actor's role flag word (0: none).
  virtual std::uint32_t role_flag() const { return 0; }
  // Clears the movement time the actor still has pending.
  virtual void move_tokens() {}
  // Keeps the object alive in the actor's take-along holders: the actor
  // holds still while it lives (and shows inverted colours with invert).
  virtual void take_along(std::shared_ptr<const void> /*held*/, bool /*invert*/) {}
};

}  // namespace ostrel::Interface
