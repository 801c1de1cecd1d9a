// Which action class stands for which effect type code: one declarative
// table with, per code, the maker, the
// interfaces the class carries and its AI usage check. The factory, the AI's
// check look-up and the table's own conformance test all read this one
// table. Beside it the four synthetic rows on which the engine builds the
// actions that no effect row of a use asks for.
#pragma once

#include <cstdint>
#include <memory>
#include <span>

#include "battle/logic/action.h"

namespace ostrel::battle::logic {

// The interfaces an action class carries.
enum action_mixin_t : std::uint8_t {
  mixin_hit = 0x01,
  mixin_before = 0x02,
  mixin_after = 0x04,
  // The before hook runs but never moves the use's outcome.
  mixin_uncounted = 0x08,
};

struct action_kind_t {
  std::int32_t code = 0;
  action_maker_t maker = nullptr;
  std::uint8_t mixins = 0;
  ai_check_t ai_check = nullptr;
};

// Every code that has a class, ascending; the codes missing here make no
// action through the factory.
std::span<const action_kind_t> action_kinds();
// The code's entry, or null.
const action_kind_t* action_kind(std::int32_t code);

// The AI's checks by effect type code, filled once from the table: each
// class that has a check enters it there.
const ai_check_registry_t& ai_checks();
void fill_ai_checks(ai_check_registry_t& registry);

// The action of the effect row, or null when its code makes none. The
// object row is the use's own row when that is an object's row (type 1).
std::unique_ptr<action_t> make_action(act::action_t* order, unit_status_t& user, use_context_t& use,
                                      const info::skillinf_t& row, const info::skillinf_t* object_row);
// The extra condition action of an attack, on the given row.
std::unique_ptr<action_t> make_inflict(act::action_t* order, unit_status_t& user, use_context_t& use,
                                       const info::skillinf_t& row, const info::skillinf_t* object_row);
// The three actions passives add to every use, each on its synthetic row;
// null until their classes exist.
std::unique_ptr<action_t> make_bad_condition(act::action_t* order, unit_status_t& user, use_context_t& use,
                                             const info::skillinf_t* object_row);
std::unique_ptr<action_t> make_hug_condition(act::action_t* order, unit_status_t& user, use_context_t& use,
                                             const info::skillinf_t* object_row);
std::unique_ptr<action_t> make_auto_capture(act::action_t* order, unit_status_t& user, use_context_t& use,
                                            const info::skillinf_t* object_row, std::uint8_t with_attack);

// The type codes of the synthetic rows.
inline constexpr std::int32_t inflict_code = 28;
inline constexpr std::int32_t bad_condition_code = 60;
inline constexpr std::int32_t hug_condition_code = 64;
inline constexpr std::int32_t auto_capture_code = 74;

// Fills the row as a synthetic row of the code: all zero but flag byte 4 bit
// 5, the code, parameter 0 = 0, parameters 1 to 4 "none" and the four reals
// quiet NaN.
info::skillinf_t& make_synthetic_row(info::skillinf_t& row, std::int32_t code);
// The four rows, each made once for the program.
const info::skillinf_t& inflict_row();
const info::skillinf_t& bad_condition_row();
const info::skillinf_t& hug_condition_row();
const info::skillinf_t& auto_capture_row();

}  // namespace ostrel::battle::logic
