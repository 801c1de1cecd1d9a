/*
 * Builds presentation orders and hangs log lines and flashes on them. The make_ functions append a
 * new order to the caller's list, fill it and return a reference, so the caller can go on setting
 * fields. The push_ functions add sub-orders to an order that already exists. Orders that may
 * concern a partner take their participants from set_order_target, and companions are reached
 * through one shared walk over the world's acting units.
 */
#include "battle/logic/unit_orders.h"

#include <utility>

#include "battle/act/action.h"
#include "battle/act/log_order.h"
#include "battle/act/orders.h"
#include "battle/act/show_log.h"
#include "battle/act/suborders.h"
#include "battle/btSystem.h"
#include "battle/log_serial.h"
#include "battle/logic/actor_ids.h"
#include "battle/unit/unit.h"

namespace ostrel::battle::logic {

namespace {

// The timing point at which a use's log line shows: just after the motion.
constexpr std::int32_t log_timing = 8;

// The reference is taken before the pointer is moved into the list. The order lives on the heap,
// so the reference survives the list growing, but it is good only while something still owns the
// order.
template <class Order>
Order& append(order_list_t& orders) {
  auto order = std::make_shared<Order>();
  Order& made = *order;
  orders.push_back(std::move(order));
  return made;
}

// Visits every companion whose unit still exists, HP not asked.
template <class F>
void each_companion(system_t& world, F&& visit) {
  world.each_acting_unit([&visit](const std::shared_ptr<unit::unit_t>& u) { visit(*u); }, false);
}

}  // namespace

void set_order_target(act::toppable_t& order, const unit::object_t& unit, const unit::object_t* partner) {
  order.unit = unit.serial;
  // Cleared first, so that an order given a new target does not keep the participants of an
  // earlier one. Without a partner the list stays empty and the serial alone names the unit.
  order.units.clear();
  if (partner) order.units = collect_actor_ids(unit, *partner);
}

act::log_t& make_log_order(order_list_t& orders, const unit::object_t& unit, const unit::object_t* partner,
                           const basic_string_t& text) {
  act::log_t& order = make_plain_log_order(orders, text);
  set_order_target(order, unit, partner);
  return order;
}

// The other two log makers go through here, which gives their orders the same group. The target is
// left at its default for the caller to fill.
act::log_t& make_plain_log_order(order_list_t& orders, const basic_string_t& text) {
  act::log_t& order = append<act::log_t>(orders);
  order.group = show_log_serial;
  order.text = text;
  return order;
}

// Unlike make_log_order, this sets the serial alone and leaves the participant list as it was
// constructed.
act::log_t& make_unit_log_order(order_list_t& orders, const unit::object_t& unit, const basic_string_t& text) {
  act::log_t& order = make_plain_log_order(orders, text);
  order.unit = unit.serial;
  return order;
}

void push_show_log(act::action_t& order, basic_string_t&& text, std::weak_ptr<void>&& link) {
  order.suborders.push_back(std::make_unique<act::show_log_t<log_timing>>(std::move(text), std::move(link), log_timing));
}

void push_log_line(act::action_t& order, const std::string& text) {
  if (text.empty()) return;
  push_show_log(order, basic_string_t(std::string_view(text)), std::weak_ptr<void>());
}

namespace {

// The timing is both a template argument and a constructor argument. Taking the two from one N
// keeps them equal.
template <int N>
void push_timed_log(act::action_t& order, const std::string& text) {
  order.suborders.push_back(std::make_unique<act::show_log_t<N>>(basic_string_t(text), std::weak_ptr<void>(), N));
}

}  // namespace

void push_show_log_at(act::action_t& order, const std::string& text, std::int32_t timing) {
  if (text.empty()) return;
  // A template argument must be known at compile time, so the runtime number is mapped case by
  // case: 3 makes a show_log_t<3>, while 0, 8 and 12 all fall to log_timing.
  switch (timing) {
    case 1: return push_timed_log<1>(order, text);
    case 2: return push_timed_log<2>(order, text);
    case 3: return push_timed_log<3>(order, text);
    case 4: return push_timed_log<4>(order, text);
    case 5: return push_timed_log<5>(order, text);
    case 6: return push_timed_log<6>(order, text);
    case 7: return push_timed_log<7>(order, text);
    default: return push_timed_log<log_timing>(order, text);
  }
}

act::change_lv_t& make_change_lv_order(order_list_t& orders, const unit::unit_t& unit,
                                       const unit::object_t* partner, const level_change_t& change) {
  auto& order = append<act::change_lv_t>(orders);
  set_order_target(order, unit, partner);
  // The target is the unit that changed level even when a partner shares the order. Area, danger
  // and the type flags are read from the unit now, while the level and HP figures are the
  // caller's.
  order.target = unit.serial;
  order.level = change.level;
  order.hp = change.hp;
  order.max_hp = change.max_hp;
  order.levels_gained = change.levels_gained;
  order.area = unit.area;
  order.danger = unit.in_danger() ? 1 : 0;
  order.is_player = (unit.type & 0x01) != 0;
  order.is_valet = (unit.type & 0x02) != 0;
  order.pop_flag = change.pop_flag;
  order.focus = change.focus;
  return order;
}

act::singly_od& make_singly_order(order_list_t& orders, const unit::object_t& unit, const unit::object_t* partner,
                                  std::int32_t singly, std::int32_t carried, double delay) {
  auto& order = append<act::singly_od>(orders);
  set_order_target(order, unit, partner);
  order.singly = singly;
  order.carried = carried;
  order.delay = delay;
  return order;
}

act::change_valet_turn_t& make_valet_turn_order(order_list_t& orders, const unit::object_t& unit,
                                                const unit::object_t* partner) {
  auto& order = append<act::change_valet_turn_t>(orders);
  set_order_target(order, unit, partner);
  return order;
}

// The flashes travel inside the given order. Both ends of a flash are the companion's current
// area, so it stays in place.
void push_companion_suborders(system_t& world, act::action_t& order) {
  each_companion(world, [&order](const unit::unit_t& u) {
    auto flash = std::make_unique<act::flash_unit_so>();
    flash->serial = u.serial;
    flash->from = u.area;
    flash->to = u.area;
    order.suborders.push_back(std::move(flash));
  });
}

// Here the flashes are orders of their own in the list, with the companion as both unit and
// target.
void companion_flash_list(system_t& world, order_list_t& orders) {
  each_companion(world, [&orders](const unit::unit_t& u) {
    auto& flash = append<act::flash_unit_t>(orders);
    flash.unit = u.serial;
    flash.target = u.serial;
  });
}

}  // namespace ostrel::battle::logic
