// The flag words of a use, apart from its engine: the turn flags, the flag
// bytes the computes note in a target's snapshot and the use's show flags.
// The effect classes and the entries read them without the engine.
#pragma once

#include <cstddef>
#include <cstdint>

namespace ostrel::battle::logic {

// The two turn flags of a use: the user keeps its facing (passive 132), and
// the use turns the user to a random direction first.
struct use_turn_flags_t {
  std::uint8_t keeps_facing = 0;
  std::uint8_t random_turn = 0;
};

// What the computes note in a snapshot's flag bytes for the engine.
enum status_flag_t : std::size_t {
  note_260 = 0,       // log text 260 for the target
  note_261 = 1,       // log text 261 for the target
  status_poisoned = 2,
  status_changed = 3,  // the unit's status must be shown again
  status_answered = 4,  // the target reacted (read by the death handler)
  status_answer_two = 5,  // set on the user's snapshot: the engine answers 2
  status_dodge_mark = 6,  // the target's dodge passive was met in this use
  status_stolen_from = 7,  // the steal effect took from the target
  status_taken_from = 8,  // the take effect took from the target
  status_step_request = 9,  // set on the user's snapshot: the user asks for a step
  status_tp_lowered = 10,  // the TP-lowering effect took from the target
};

// Bits of a use's show flags.
enum use_show_flag_t : std::uint8_t {
  show_use_message = 0x01,
  show_from_turn = 0x02,
  // With show_use_message: the costs of valets and the player are not paid.
  show_no_cost = 0x04,
};

}  // namespace ostrel::battle::logic
