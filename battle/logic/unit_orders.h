// The common presentation orders the rules build for one unit (log lines,
// level changes, single motions, companion turns, flashes) and the timed log
// line a use's order carries. A unit with a partner (a unit it holds or is
// held by) gets an order for both; otherwise one for itself.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "base/basic_string.h"
#include "battle/act/participants.h"
#include "battle/battle_fwd.h"
#include "battle/logic/order_makers.h"

namespace ostrel::battle::act {
class log_t;
class toppable_t;
class change_lv_t;
class singly_od;
class change_valet_turn_t;
}  // namespace ostrel::battle::act

namespace ostrel::battle::logic {

// The order's targets: the unit alone, or the unit and its partner.
void set_order_target(act::toppable_t& order, const unit::object_t& unit, const unit::object_t* partner);

act::log_t& make_log_order(order_list_t& orders, const unit::object_t& unit, const unit::object_t* partner,
                           const basic_string_t& text);
act::log_t& make_plain_log_order(order_list_t& orders, const basic_string_t& text);
act::log_t& make_unit_log_order(order_list_t& orders, const unit::object_t& unit, const basic_string_t& text);

// Appends the line, shown at the motion's last timing point, to the order's
// sub-orders; the text and the link are taken over.
void push_show_log(act::action_t& order, basic_string_t&& text, std::weak_ptr<void>&& link);
// The same at a timing point from 1 to 8 (others: the last one). An empty
// text makes no line.
void push_show_log_at(act::action_t& order, const std::string& text, std::int32_t timing);
// A line of the order's battle log, at the last timing point; an empty text
// makes no line.
void push_log_line(act::action_t& order, const std::string& text);

// What a level change shows, as the caller computed it.
struct level_change_t {
  std::int32_t level = 0;
  double hp = 0.0;
  double max_hp = 0.0;
  std::int32_t levels_gained = 0;
  bool is_player = false;
  bool is_valet = false;
  bool pop_flag = false;
  std::int32_t focus = 0;
};
act::change_lv_t& make_change_lv_order(order_list_t& orders, const unit::unit_t& unit,
                                       const unit::object_t* partner, const level_change_t& change);
act::singly_od& make_singly_order(order_list_t& orders, const unit::object_t& unit, const unit::object_t* partner,
                                  std::int32_t singly, std::int32_t carried, double delay);
act::change_valet_turn_t& make_valet_turn_order(order_list_t& orders, const unit::object_t& unit,
                                                const unit::object_t* partner);

// One flash sub-order per companion whose unit still exists.
void push_companion_suborders(system_t& world, act::action_t& order);
// One flash order per companion whose unit still exists (HP not asked).
void companion_flash_list(system_t& world, order_list_t& orders);

}  // namespace ostrel::battle::logic
