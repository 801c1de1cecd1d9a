// A batch of battle log lines collected while the battle interface carries
// out a use or the aftermath of a step, handed to the screen as log commands
// chained one behind the other, closed by a short wait that keeps the battle
// core alive until it has run.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "battle/battle_fwd.h"
#include "interface/command.h"

namespace ostrel::Interface {
class implement_t;
}

namespace ostrel::battle {

class system_t;

class line_batch_t {
 public:
  // The lines to show when the player comes upon a floor object of a kind:
  // items, traps of kinds 3 and 5, traps of kind 4; 0 for other kinds.
  static std::int32_t contact_message(std::int32_t kind);

  explicit line_batch_t(system_t& system);

  // Appends one line per variant of the object's contact message, each with
  // the object's display name put in.
  void add_contact_lines(const unit::object_t& object);
  void add_line(std::string line);
  // Makes a log command per line, each queued behind the one before it
  // starting after `h`; returns the last (or `h` when there were no lines).
  // The lines are handed on and the batch is empty afterwards.
  Interface::handle_t queue(Interface::handle_t h, const std::shared_ptr<bool>& suppress);
  // The same, starting on the facade's free-running container when `h` is
  // empty.
  Interface::handle_t queue_default(Interface::handle_t h, const std::shared_ptr<bool>& suppress);
  // Puts one log order per line at the front of the list, the first line
  // first; the lines are handed on.
  void prepend_orders(std::vector<std::shared_ptr<act::order_t>>& orders, const std::shared_ptr<bool>& suppress);
  // After lines were handed on: a wait of 0.5 seconds behind `h`, which the
  // world's core counts as a live token until it has run.
  void flush(const Interface::handle_t& h);

  const std::vector<std::shared_ptr<const std::string>>& lines() const { return lines_; }
  bool queued() const { return queued_; }
  std::uint64_t log_serial() const { return log_serial_; }

 private:
  std::vector<std::shared_ptr<const std::string>> lines_;
  system_t* system_;
  Interface::implement_t* interface_;
  bool queued_ = false;
  std::uint64_t log_serial_;
};

// Re-checks the active player's contact with the floor after the objects
// under it changed: the player update of the rules, then the floor-contact
// check, whose change of contact brings the turn code's contact orders,
// run at once in one run context.
void update_player_contact(system_t& world);

}  // namespace ostrel::battle
