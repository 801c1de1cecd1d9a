// Actor motions: sustained commands that move or animate one unit's actor
// over frames (runs and flights, launches, tosses, falls, afterimages,
// height scaling, hops through warps, straight moves with smoke, lunges,
// jumps onto a partner and bound waits). Each factory builds its motion in
// one allocation; the caller pushes it onto a driver container.
#pragma once

#include <cstdint>
#include <memory>

#include "host/gpu/x/d3dx_math.h"
#include "interface/actor_command.h"
#include "interface/command.h"
#include "interface/facade_types.h"

namespace ostrel::Interface {

class warp_executor_t;

// The base of every motion: traces its line as it starts.
class actor_motion_t : public sustained_actor_command_t, public command_trace_t {
 public:
  using sustained_actor_command_t::sustained_actor_command_t;
  void start() override;

 protected:
  void start_with(actor_t&) override {}
  void stop_with(actor_t*) override {}
  // The actor a step works on: the one found at the start (null once it has
  // gone), or a fresh look-up before the start.
  std::shared_ptr<actor_t> current() const;
};

using motion_handle_t = std::shared_ptr<actor_motion_t>;

// Where a move goes: the cell, its world point (height 0) and the floor's
// number of the cell.
struct destination_t {
  cell_t cell;
  D3DXVECTOR3 world{0, 0, 0};
  std::int32_t index = -1;
};

// A quadratic y = A u^2 + B u + C through three points; when x0 or x1 is 0
// every abscissa is shifted by whole units first, and the shift is added to
// the argument when it is evaluated.
template <class T>
struct arc_t {
  T a = 0, b = 0, c = 0, offset = 0;
  static arc_t through(T x0, T y0, T x1, T y1, T x2, T y2);
  T at(T u) const { return a * u * u + b * u + c; }
};

motion_handle_t make_fly(implement_t* facade, std::uint32_t unit, const destination_t& to, double seconds);
motion_handle_t make_run(implement_t* facade, std::uint32_t unit, const destination_t& to, double seconds_per_cell);
motion_handle_t make_launch(implement_t* facade, std::uint32_t unit);
motion_handle_t make_toss(implement_t* facade, std::uint32_t unit, float height, double arc, double seconds);
motion_handle_t make_subside(implement_t* facade, std::uint32_t unit, double fall);
motion_handle_t make_drop(implement_t* facade, std::uint32_t unit, double fall);
motion_handle_t make_blur(implement_t* facade, std::uint32_t unit, std::weak_ptr<void> watched);
motion_handle_t make_hiscale(implement_t* facade, std::uint32_t unit, std::weak_ptr<void> watched, float height,
                             float scale);
// The hop point in world units is worked out by the caller (the given point,
// or distance cells along the direction).
struct step_shape_t {
  destination_t to;
  D3DXVECTOR3 hop{0, 0, 0};
  float height1 = 0, height2 = 0;
  double duration1 = 0, duration2 = 0, hold = 0;
};
motion_handle_t make_step(implement_t* facade, std::uint32_t unit, const step_shape_t& shape,
                          std::shared_ptr<warp_t> warp);
motion_handle_t make_move2(implement_t* facade, std::uint32_t unit, const destination_t& to, std::int32_t direction,
                           double seconds, bool smoke);
motion_handle_t make_recipro(implement_t* facade, std::uint32_t unit, const D3DXVECTOR3& home,
                             const D3DXVECTOR3& far_point, double t1, double t2, double t3);
motion_handle_t make_dynamic(implement_t* facade, std::uint32_t unit, std::uint32_t partner, std::int32_t part,
                             float apex, double seconds);
motion_handle_t make_unit_wait(implement_t* facade, std::uint32_t unit, std::weak_ptr<void> watched);
// Fades the actor out over 0.5 s (at once with at_once) and removes it.
motion_handle_t make_dead(implement_t* facade, std::uint32_t unit, bool at_once);

// The facing of a direction's grid offset (NaN outside 0..7).
float direction_facing(std::int32_t direction);
// Sets the facing, and the figure's unless the row fixes it or the actor is held.
void face_actor(actor_t& actor, float angle);

}  // namespace ostrel::Interface
