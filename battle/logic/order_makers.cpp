#include "battle/logic/order_makers.h"

#include <algorithm>
#include <utility>

#include "battle/act/log_order.h"
#include "battle/act/orders.h"
#include "battle/act/suborders.h"
#include "battle/logic/actor_ids.h"
#include "battle/logic/log_serial.h"
#include "battle/unit/unit.h"

namespace ostrel::battle::logic {

namespace {

std::vector<std::int32_t> sorted_unique(std::vector<std::int32_t>&& ids) {
  std::vector<std::int32_t> out = std::move(ids);
  ids.clear();
  std::sort(out.begin(), out.end());
  out.erase(std::unique(out.begin(), out.end()), out.end());
  return out;
}

template <class order_type>
std::shared_ptr<order_type> targeted(const unit::unit_t* acting, const unit::unit_t& changed) {
  auto order = std::make_shared<order_type>();
  target_order(*order, acting, changed);
  order->target = changed.serial;
  return order;
}

}  // namespace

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

void push_actor_condition_order(order_list_t& orders, const unit::unit_t* acting, const unit::unit_t& changed,
                                std::vector<std::int32_t>&& conditions,
                                std::vector<Interface::aura_request_t>&& extras) {
  auto order = targeted<act::actor_condition_t>(acting, changed);
  order->conditions = sorted_unique(std::move(conditions));
  order->condition_extras = std::move(extras);
  extras.clear();
  orders.push_back(std::move(order));
}

void push_se_speak_order(order_list_t& orders, const unit::unit_t* acting, const unit::unit_t& changed,
                         const basic_string_t& sound) {
  auto order = targeted<act::se_speak_t>(acting, changed);
  order->se_name = sound;
  orders.push_back(std::move(order));
}

void push_change_hp_order(order_list_t& orders, const unit::unit_t* acting, const unit::unit_t& changed) {
  auto order = targeted<act::change_hp_t>(acting, changed);
  order->hp.after = changed.hp();
  order->hp.max = changed.max_hp();
  order->hp.danger = changed.in_danger() ? 1 : 0;
  order->area = changed.area;
  orders.push_back(std::move(order));
}

void push_pop_hp_order(order_list_t& orders, const unit::unit_t* acting, const unit::unit_t& changed, double amount) {
  auto order = targeted<act::pop_hp_t>(acting, changed);
  order->hp.amount = amount;
  order->area = changed.area;
  orders.push_back(std::move(order));
}

std::shared_ptr<act::log_t> make_log_order(const basic_string_t& text) {
  auto order = std::make_shared<act::log_t>();
  order->sync_mode = 0;
  order->group = show_log_serial;
  order->text = text;
  return order;
}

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

}  // namespace ostrel::battle::logic
