/*
 * Turns rule results into the orders and sub-orders the presentation plays. The standalone push
 * functions mostly go through targeted, which allocates the concrete order, has target_order fill
 * its addressing and notes the changed unit; each then adds its own payload and appends. Log lines
 * start from the text-only make_log_order, and its overloads set the addressing by hand.
 * Sub-orders carry serials directly and are either appended to the caller's list or handed back
 * for the caller to place. Unit values are read during the call, so a rule must change the unit
 * first and push the order afterwards.
 */
#include "battle/logic/order_makers.h"

#include <algorithm>
#include <utility>

#include "battle/act/log_order.h"
#include "battle/act/orders.h"
#include "battle/act/suborders.h"
#include "battle/log_serial.h"
#include "battle/logic/actor_ids.h"
#include "battle/unit/unit.h"

namespace ostrel::battle::logic {

namespace {

// Empties the caller's list, since the parameter refers to it. Sorting has to come first because
// std::unique drops only neighbouring duplicates: 7, 3, 7 becomes 3, 7, 7 and then 3, 7.
std::vector<std::int32_t> sorted_unique(std::vector<std::int32_t>&& ids) {
  std::vector<std::int32_t> out = std::move(ids);
  ids.clear();
  std::sort(out.begin(), out.end());
  out.erase(std::unique(out.begin(), out.end()), out.end());
  return out;
}

// The order type must derive from toppable_t and have a target field of its own. That field names
// the changed unit in both cases, even when the addressing lists the acting unit's actors as well.
template <class order_type>
std::shared_ptr<order_type> targeted(const unit::unit_t* acting, const unit::unit_t& changed) {
  auto order = std::make_shared<order_type>();
  target_order(*order, acting, changed);
  order->target = changed.serial;
  return order;
}

}  // namespace

// Both addressing fields are reset first, so an order that was already addressed ends with only
// one form: the units list with unit 0, or an empty list with one serial. Payload fields such as
// text and group are left alone, which lets push_log_line_order call this on a finished log order.
void target_order(act::toppable_t& order, const unit::unit_t* acting, const unit::unit_t& changed) {
  order.sync_mode = 0;
  order.units.clear();
  order.unit = 0;
  if (acting != nullptr) {
    order.units = collect_actor_ids(*acting, changed);
    order.chain = false;
    order.sync = false;
  } else {
    order.unit = changed.serial;
    order.chain = false;
    order.sync = true;
  }
}

void push_footer_order(order_list_t& orders, const unit::unit_t* acting, const unit::unit_t& changed,
                       const basic_string_t& text) {
  auto order = targeted<act::footer_t>(acting, changed);
  order->text = text;
  orders.push_back(std::move(order));
}

// Only the condition ids are normalised; the extras keep their order and any duplicates.
void push_actor_condition_order(order_list_t& orders, const unit::unit_t* acting, const unit::unit_t& changed,
                                std::vector<std::int32_t>&& conditions,
                                std::vector<Interface::aura_request_t>&& extras) {
  auto order = targeted<act::actor_condition_t>(acting, changed);
  order->conditions = sorted_unique(std::move(conditions));
  order->condition_extras = std::move(extras);
  // A moved-from vector may hold anything after assignment, so the clear is what guarantees the
  // caller an empty list.
  extras.clear();
  orders.push_back(std::move(order));
}

void push_se_speak_order(order_list_t& orders, const unit::unit_t* acting, const unit::unit_t& changed,
                         const basic_string_t& sound) {
  auto order = targeted<act::se_speak_t>(acting, changed);
  order->se_name = sound;
  orders.push_back(std::move(order));
}

// Takes a snapshot of the unit, so two HP changes in a row need a push after each one if both
// steps are to be shown.
void push_change_hp_order(order_list_t& orders, const unit::unit_t* acting, const unit::unit_t& changed) {
  auto order = targeted<act::change_hp_t>(acting, changed);
  order->hp.after = changed.hp();
  order->hp.max = changed.max_hp();
  order->hp.danger = changed.in_danger() ? 1 : 0;
  order->area = changed.area;
  orders.push_back(std::move(order));
}

// The amount is the caller's number, passed on without being compared with the unit's HP or
// limited by it.
void push_pop_hp_order(order_list_t& orders, const unit::unit_t* acting, const unit::unit_t& changed, double amount) {
  auto order = targeted<act::pop_hp_t>(acting, changed);
  order->hp.amount = amount;
  order->area = changed.area;
  orders.push_back(std::move(order));
}

void push_log_line_order(order_list_t& orders, const unit::unit_t* acting, const unit::unit_t& changed,
                         const basic_string_t& text) {
  // Leaving before anything is built keeps the list's length unchanged for an empty text.
  if (text.empty()) return;
  auto line = make_log_order(text);
  target_order(*line, acting, changed);
  orders.push_back(std::move(line));
}

// The group is read from show_log_serial here, not when the order is queued, so the line must be
// made while the serial it belongs to is current. Nothing is appended; the caller places the
// order.
std::shared_ptr<act::log_t> make_log_order(const basic_string_t& text) {
  auto order = std::make_shared<act::log_t>();
  order->sync_mode = 0;
  order->group = show_log_serial;
  order->text = text;
  return order;
}

std::shared_ptr<act::log_t> make_log_order(std::vector<std::uint32_t>&& units, const basic_string_t& text,
                                           double delay, std::shared_ptr<bool> suppress) {
  auto order = make_log_order(text);
  order->units = std::move(units);
  units.clear();
  order->chain = false;
  order->sync = false;
  order->delay = delay;
  // The flag is shared, not copied, so a caller that keeps its pointer can still change the value
  // after the order is queued. The overload without this parameter leaves the pointer null.
  order->suppress = std::move(suppress);
  return order;
}

std::shared_ptr<act::log_t> make_log_order(std::vector<std::uint32_t>&& units, const basic_string_t& text,
                                           double delay) {
  // A named rvalue reference is itself an lvalue, so the list must be moved again to bind to the
  // longer overload.
  return make_log_order(std::move(units), text, delay, nullptr);
}

// Uses the same chain and sync values as target_order without an acting unit, but takes a bare
// serial, so no unit object is needed.
std::shared_ptr<act::log_t> make_log_order(std::uint32_t unit, const basic_string_t& text, double delay) {
  auto order = make_log_order(text);
  order->unit = unit;
  order->chain = false;
  order->sync = true;
  order->delay = delay;
  return order;
}

// Ids get the same sorting and duplicate removal as in push_actor_condition_order. The
// constructor's last argument is fixed to false; only the one before it comes from the caller.
void push_actor_condition_so(suborder_list_t& suborders, std::uint32_t serial, std::vector<std::int32_t>&& conditions,
                             std::vector<Interface::aura_request_t>&& extras, bool flag) {
  auto so = std::make_unique<act::actor_condition_so>(serial, sorted_unique(std::move(conditions)), std::move(extras),
                                                      flag, false);
  extras.clear();
  suborders.push_back(std::move(so));
}

void push_change_aura_so(suborder_list_t& suborders, std::uint32_t serial, std::int32_t aura, float value, bool flag) {
  auto so = std::make_unique<act::change_aura_so>();
  so->serial = serial;
  so->aura = aura;
  so->aura_value = value;
  so->aura_flag = flag;
  suborders.push_back(std::move(so));
}

// Start and end are the same rectangle, so the area given is the one used throughout.
std::unique_ptr<act::flash_unit_so> make_flash_unit_so(std::uint32_t serial, const stratum::rect_t& area) {
  auto so = std::make_unique<act::flash_unit_so>();
  so->singly = 25;
  so->serial = serial;
  so->from = area;
  so->to = area;
  return so;
}

// The token is held weakly: this sub-order does not keep the object alive, and the token can
// expire before it is used.
std::unique_ptr<act::hide_marker_t> make_hide_marker(std::uint32_t serial, const std::weak_ptr<void>& token) {
  auto so = std::make_unique<act::hide_marker_t>();
  so->serial = serial;
  so->token = token;
  return so;
}

std::unique_ptr<act::erase_actors_t> make_erase_actors(std::vector<std::uint32_t>&& serials) {
  auto so = std::make_unique<act::erase_actors_t>();
  so->serials = std::move(serials);
  serials.clear();
  return so;
}

// Most parameters are plain integers, so two swapped arguments would still compile; check the
// order at each call. Both pointers are taken over, leaving the caller's release and split null.
std::unique_ptr<act::combine_t> make_combine(std::uint32_t unit, std::int32_t argument, std::int32_t face_first,
                                             std::int32_t face_then, std::uint32_t partner, std::int32_t carried,
                                             std::int32_t argument2, std::shared_ptr<void>&& release,
                                             std::unique_ptr<act::split_t>&& split) {
  auto so = std::make_unique<act::combine_t>();
  so->unit = unit;
  so->dynamic_arg = argument;
  so->face_first = face_first;
  so->face_then = face_then;
  so->partner = partner;
  so->carried = carried;
  so->dynamic_arg2 = argument2;
  so->release = std::move(release);
  so->split = std::move(split);
  return so;
}

// The place is built from the unit during the call, so the unit must already stand where it is to
// appear. HP, maximum and serial come from the arguments and are not compared with the unit.
std::unique_ptr<act::add_actor_t> make_add_actor(const std::shared_ptr<unit::unit_t>& unit, double hp,
                                                 std::uint32_t serial, double max_hp,
                                                 std::vector<std::int32_t>&& conditions,
                                                 std::vector<Interface::aura_request_t>&& extras, std::int32_t style,
                                                 bool flag, std::shared_ptr<void> reference,
                                                 std::shared_ptr<void> kept) {
  auto so = std::make_unique<act::add_actor_t>();
  so->place = act::unit_place_t(unit);
  so->serial = serial;
  so->hp = hp;
  so->max_hp = max_hp;
  // Unlike the condition makers above, this stores the ids as given, without sorting or removing
  // duplicates.
  so->conditions = std::move(conditions);
  conditions.clear();
  so->condition_extras = std::move(extras);
  extras.clear();
  so->style = style;
  so->carried_flag = flag;
  so->carried_ref = std::move(reference);
  // A null reference is not added, so what this puts in keep is a real object.
  if (kept) so->keep.push_back(std::move(kept));
  return so;
}

std::unique_ptr<act::shake_so> make_shake_so(double strength, double duration, bool late, double lead) {
  auto so = std::make_unique<act::shake_so>();
  so->strength = strength;
  so->duration = duration;
  so->late = late;
  so->lead = lead;
  return so;
}

// The target is held weakly, so the caller must keep it alive for as long as the scope needs it.
std::unique_ptr<act::scope_so> make_scope_so(std::int32_t scope_id, const std::weak_ptr<void>& target, bool visible) {
  auto so = std::make_unique<act::scope_so>();
  so->scope_id = scope_id;
  so->target = target;
  so->visible = visible;
  return so;
}

}  // namespace ostrel::battle::logic
