// The message effect (type 69): one battle log line per use, whose tags may
// be filled from pending text arguments that another part of the program
// (the transfer helper of the dungeon menus) registers just before it
// starts the use, so that the line can name the object concerned.
#pragma once

#include <cstdint>
#include <string>

#include "battle/battle_fwd.h"
#include "battle/logic/action.h"

namespace ostrel::battle::logic {

class message_t : public action_t, public has_global_before_compute_t {
 public:
  using action_t::action_t;
  bool global_before_compute(status_list_t& targets) override;
};

// One pending argument: registered at `time` (the program clock), it fills
// tag `tag` of the line of the use whose user is the owner (a unit data id,
// or a floor object's serial with top byte 0x20) and whose item or effect
// row is the subject.
struct pending_argument_t {
  double time = 0.0;
  std::int32_t owner = 0;
  std::int32_t subject = 0;
  int tag = 2;
  const wchar_t* colour = nullptr;
  std::string text;
};

// How many arguments may wait at once: past it the oldest is dropped, so a
// script that registers without ever using cannot grow the list forever.
inline constexpr std::size_t pending_argument_cap = 256;
// How long an argument that no use took waits (seconds).
inline constexpr double pending_argument_life = 30.0;

// Registers the text as the item tag of the owner's next use of the
// subject, in the item colour, stamped with the program clock.
void register_pending_text(std::int32_t owner, std::int32_t subject, std::string text);
// The same with a number as the text.
void register_pending_argument(std::int32_t owner, std::int32_t subject, std::int32_t value);
// The arguments waiting, oldest first (for tests and the data reset).
const std::vector<pending_argument_t>& pending_arguments();
void clear_pending_arguments();

}  // namespace ostrel::battle::logic
