// Nodes placed at times after an origin: one wait node per distinct time,
// pushed onto the origin, so every point is measured from the moment the
// origin fires and nodes of equal time are shared.
#pragma once

#include <map>

#include "base/double_order.h"
#include "interface/implement.h"

namespace ostrel::battle::act {

using handle_t = Interface::handle_t;

class timeline_t {
 public:
  timeline_t(Interface::interface_t* facade, handle_t origin) : facade(facade), origin(std::move(origin)) {}

  // The node that fires `seconds` after the origin.
  handle_t at(double seconds);
  // Pushes a wait of `seconds` on the origin, makes it the new origin and
  // forgets every point.
  void wait_until(double seconds);
  // A watch node on the second container that lasts until `start` has been
  // reached: the origin of a timeline that runs beside the actors' work.
  static handle_t callback_at(Interface::interface_t& facade, const handle_t& start);

  // One node per time; all NaN times share one mark, -0 and +0 another.
  std::map<double, handle_t, double_order_t> points;
  Interface::interface_t* facade;
  handle_t origin;
};

// The two timelines of an attack presentation; sub-orders use the second.
struct stage_t {
  stage_t(Interface::interface_t* facade, handle_t first_origin, handle_t second_origin)
      : first(facade, std::move(first_origin)), second(facade, std::move(second_origin)) {}

  // Both timelines move their origin `seconds` on.
  void wait_until(double seconds);

  timeline_t first;
  timeline_t second;
};

}  // namespace ostrel::battle::act
