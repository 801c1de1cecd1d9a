/*
 * Collects log lines as shared strings and hands them on in one of two ways: as log commands
 * chained on the interface, or as log orders placed ahead of a list of other orders. Both ways
 * empty the batch, and a hand-over that produced something sets a mark which flush later turns
 * into one closing wait. The free function at the end uses no batch: it refreshes the active
 * player, gathers the contact orders and runs them.
 */
#include "battle/input/line_batch.h"

#include "battle/act/log_order.h"
#include "battle/act/run_context.h"
#include "battle/btSystem.h"
#include "battle/log_serial.h"
#include "battle/logic/range/range_order_scopes.h"
#include "battle/logic/turn/turn_upkeep.h"
#include "battle/unit/object.h"
#include "battle/unit/player_unit.h"
#include "data/btText.h"
#include "data/text_args.h"
#include "interface/implement.h"

namespace ostrel::battle {

namespace {

constexpr std::int32_t kMessageGroup = 2;
constexpr std::int32_t kItemMessage = 0x8F;
constexpr std::int32_t kTrapMessage = 0x91;
constexpr std::int32_t kSnareMessage = 0x92;
constexpr double kFlushWait = 0.5;

}  // namespace

std::int32_t line_batch_t::contact_message(std::int32_t kind) {
  if (kind >= 6 && kind <= 11) return kItemMessage;
  if (kind == 3 || kind == 5) return kTrapMessage;
  if (kind == 4) return kSnareMessage;
  return 0;
}

line_batch_t::line_batch_t(system_t& system)
    : system_(&system), interface_(system.interface), log_serial_(logic::show_log_serial) {}

void line_batch_t::add_contact_lines(const unit::object_t& object) {
  const std::int32_t id = contact_message(object.data_kind());
  if (id == 0) return;
  const std::int32_t count = data::text_t::instance().variant_count(kMessageGroup, id);
  for (std::int32_t i = 0; i < count; ++i) {
    text_args_t args(id, i);
    unit::object_name(args, object);
    add_line(args.to_narrow());
  }
}

void line_batch_t::add_line(std::string line) {
  lines_.push_back(std::make_shared<const std::string>(std::move(line)));
}

Interface::handle_t line_batch_t::queue(Interface::handle_t h, const std::shared_ptr<bool>& suppress) {
  if (lines_.empty()) return h;
  // Without an interface the lines are dropped and the mark stays as it was, so flush adds no wait
  // on their account.
  if (interface_) {
    for (const auto& line : lines_) {
      // The returned handle becomes the next line's predecessor, which keeps the lines in the
      // order they were added.
      h = interface_->push_after(h, interface_->show_log(log_serial_, *line, {}, suppress));
      queued_ = true;
    }
  }
  lines_.clear();
  return h;
}

Interface::handle_t line_batch_t::queue_default(Interface::handle_t h, const std::shared_ptr<bool>& suppress) {
  // An empty handle makes the first command start on the facade's own
  // container, which is where the default chain begins.
  return queue(std::move(h), suppress);
}

void line_batch_t::prepend_orders(std::vector<std::shared_ptr<act::order_t>>& orders,
                                  const std::shared_ptr<bool>& suppress) {
  if (lines_.empty()) return;
  std::vector<std::shared_ptr<act::order_t>> front;
  front.reserve(lines_.size());
  for (const auto& line : lines_) {
    auto order = std::make_shared<act::log_t>();
    order->group = log_serial_;
    order->text = basic_string_t(std::string_view(*line));
    order->suppress = suppress;
    front.push_back(std::move(order));
  }
  // One insert of the whole block keeps the first line first; inserting line by line at the front
  // would reverse them.
  orders.insert(orders.begin(), front.begin(), front.end());
  queued_ = true;
  lines_.clear();
}

void line_batch_t::flush(const Interface::handle_t& h) {
  if (!queued_) return;
  // Cleared before the interface test, so a second flush without new lines does nothing.
  queued_ = false;
  if (!interface_) return;
  const Interface::handle_t wait = interface_->push_after(h, interface_->wait(kFlushWait));
  // The world gets a weak reference, so this entry does not itself prolong the life of the wait.
  system_->keep_alive().add(std::weak_ptr<void>(wait));
}

void update_player_contact(system_t& world) {
  const auto player = world.active_player();
  if (!player) return;
  // The refresh comes first so that the contact check works on the updated player.
  logic::refresh_player_state(*player);
  std::vector<std::shared_ptr<act::order_t>> orders;
  logic::update_contact(world, *player, orders, false);
  if (!orders.empty()) act::run_orders_now(world.interface, orders);
}

}  // namespace ostrel::battle
