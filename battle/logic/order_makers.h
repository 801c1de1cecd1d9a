// The small orders and sub-orders the battle rules write while they compute.
// The standalone makers share one targeting rule: given an acting unit, the
// order targets the actors of the acting unit and the changed unit and neither
// chains nor waits; without one, it targets the changed unit alone and waits
// for its queued nodes. Appending makers keep call order as presentation order.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "base/basic_string.h"
#include "battle/battle_fwd.h"
#include "battle/stratum/grid_types.h"
#include "interface/facade_types.h"

namespace ostrel::battle::act {
class order_t;
class toppable_t;
class log_t;
class suborder_t;
class actor_condition_so;
class change_aura_so;
class flash_unit_so;
class hide_marker_t;
class erase_actors_t;
class combine_t;
class shake_so;
class add_actor_t;
class scope_so;
struct split_t;
}  // namespace ostrel::battle::act

namespace ostrel::battle::logic {

using order_list_t = std::vector<std::shared_ptr<act::order_t>>;
using suborder_list_t = std::vector<std::unique_ptr<act::suborder_t>>;

// Sets the fields every standalone order starts with, then the targets by the
// rule above (`acting` may be null).
void target_order(act::toppable_t& order, const unit::unit_t* acting, const unit::unit_t& changed);

void push_footer_order(order_list_t& orders, const unit::unit_t* acting, const unit::unit_t& changed,
                       const basic_string_t& text);
// Condition ids are sorted and made unique; both lists are taken over.
void push_actor_condition_order(order_list_t& orders, const unit::unit_t* acting, const unit::unit_t& changed,
                                std::vector<std::int32_t>&& conditions,
                                std::vector<Interface::aura_request_t>&& extras);
void push_se_speak_order(order_list_t& orders, const unit::unit_t* acting, const unit::unit_t& changed,
                         const basic_string_t& sound);
// The unit's HP, maximum and danger as they are now.
void push_change_hp_order(order_list_t& orders, const unit::unit_t* acting, const unit::unit_t& changed);
void push_pop_hp_order(order_list_t& orders, const unit::unit_t* acting, const unit::unit_t& changed, double amount);
// A log line of the current log serial about the unit; an empty text adds
// nothing.
void push_log_line_order(order_list_t& orders, const unit::unit_t* acting, const unit::unit_t& changed,
                         const basic_string_t& text);

// A log line of the current log serial, targeting nothing.
std::shared_ptr<act::log_t> make_log_order(const basic_string_t& text);
// A log line of the current log serial for the listed units (the list is
// taken over; the order neither chains nor waits), with its delay and, in
// the first form, the shared flag that can still suppress it.
std::shared_ptr<act::log_t> make_log_order(std::vector<std::uint32_t>&& units, const basic_string_t& text,
                                           double delay, std::shared_ptr<bool> suppress);
std::shared_ptr<act::log_t> make_log_order(std::vector<std::uint32_t>&& units, const basic_string_t& text,
                                           double delay);
// The same for one unit; it waits for the unit's queued nodes.
std::shared_ptr<act::log_t> make_log_order(std::uint32_t unit, const basic_string_t& text, double delay);

// Sub-orders: appended to the use's list (call order kept).
void push_actor_condition_so(suborder_list_t& suborders, std::uint32_t serial, std::vector<std::int32_t>&& conditions,
                             std::vector<Interface::aura_request_t>&& extras, bool flag);
void push_change_aura_so(suborder_list_t& suborders, std::uint32_t serial, std::int32_t aura, float value, bool flag);
// The auras an order changes: the contact aura (passive 119's rate) and the
// one that follows the unit's scale after a change of form.
inline constexpr std::int32_t contact_aura = 2;
inline constexpr std::int32_t size_aura = 5;


// Sub-orders returned to the caller. Lists and pointers are taken over.
std::unique_ptr<act::flash_unit_so> make_flash_unit_so(std::uint32_t serial, const stratum::rect_t& area);
std::unique_ptr<act::hide_marker_t> make_hide_marker(std::uint32_t serial, const std::weak_ptr<void>& token);
std::unique_ptr<act::erase_actors_t> make_erase_actors(std::vector<std::uint32_t>&& serials);
// The seven values in the record's field order: unit, argument, first and
// later facing, partner, carried value, second argument.
std::unique_ptr<act::combine_t> make_combine(std::uint32_t unit, std::int32_t argument, std::int32_t face_first,
                                             std::int32_t face_then, std::uint32_t partner, std::int32_t carried,
                                             std::int32_t argument2, std::shared_ptr<void>&& release,
                                             std::unique_ptr<act::split_t>&& split);
// The arrival of a unit made during the use, at the place it has now: its
// footer values and condition lists (taken over), the entrance style, the
// builder's flag and reference, and one reference kept until the entrance
// lets go.
std::unique_ptr<act::add_actor_t> make_add_actor(const std::shared_ptr<unit::unit_t>& unit, double hp,
                                                 std::uint32_t serial, double max_hp,
                                                 std::vector<std::int32_t>&& conditions,
                                                 std::vector<Interface::aura_request_t>&& extras, std::int32_t style,
                                                 bool flag, std::shared_ptr<void> reference,
                                                 std::shared_ptr<void> kept);
std::unique_ptr<act::shake_so> make_shake_so(double strength, double duration, bool late, double lead);
std::unique_ptr<act::scope_so> make_scope_so(std::int32_t scope_id, const std::weak_ptr<void>& target, bool visible);

}  // namespace ostrel::battle::logic
