/*
 * Both callbacks write into the order they were built with: waking a trap queues its lit actor and
 * then its log line, and naming a zone object queues one line.
 */
#include "battle/logic/use/engine_callbacks.h"

#include <memory>
#include <utility>

#include "battle/act/action.h"
#include "battle/act/suborders.h"
#include "battle/logic/unit_orders.h"
#include "battle/unit/object.h"
#include "data/text_args.h"

namespace ostrel::battle::logic {
namespace {

constexpr std::int32_t trap_woke_text = 158;
constexpr std::int32_t zone_text = 127;
// The timing point of the trap's line.
constexpr std::int32_t trap_line_point = 8;

}  // namespace

bool trap_reveal_t::operator()(unit::object_t& object) const {
  auto* trap = dynamic_cast<unit::ltrap_t*>(&object);
  // A set `ext` marks the dormant trap. It is cleared before anything is queued, so a second visit
  // shows nothing.
  if (!trap || !trap->ext) return false;
  trap->ext = false;
  auto lit = std::make_unique<act::ignite_actor_t>();
  lit->serial = trap->serial;
  lit->reveal = true;
  lit->with_sound = true;
  order.suborders.push_back(std::move(lit));
  text_args_t line(trap_woke_text, 0);
  unit::object_name(line, *trap);
  push_show_log_at(order, line.to_narrow(), trap_line_point);
  return false;
}

bool zone_line_t::operator()(const unit::object_t& object) const {
  text_args_t line(zone_text, 0);
  unit::object_name(line, object);
  const std::int32_t kind = object.data_kind();
  // A kind outside 3 to 11 keeps the colour the line already has.
  if (kind >= 6 && kind <= 11)
    line.set_col(text_args_t::item_colour);
  else if (kind >= 3 && kind <= 5)
    line.set_col(text_args_t::trap_colour);
  push_log_line(order, line.to_narrow());
  return true;
}

}  // namespace ostrel::battle::logic
