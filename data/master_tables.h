// The look-ups and small rules that work directly on master table rows:
// levels and their experience, master-row skill windows, row tests.
#pragma once

#include <cstdint>
#include <vector>

#include "data/fld.h"
#include "data/info_records.h"

namespace ostrel::info {

// {level, best level reached, experience}, kept for the player and each valet.
struct level_record_t {
  std::int32_t level;
  std::int32_t best_level;
  std::int32_t experience;
};

enum class level_result : std::int32_t { fell = -1, unchanged = 0, rose = 1, new_best = 2 };

// The outcome of a level change; kind 0 carries 0 in both levels.
struct level_result_t {
  std::int32_t kind;
  std::int32_t best_before;
  std::int32_t best_after;
};

// A reference to a skill slot of a table row, as lists of skills hold them.
struct slot_ref_t {
  const skill_slot_t* slot;
  std::uint8_t flag = 1;
};

// The highest level of a level kind: 0 from constant 6, 2 is 32767, the
// others from constant 8 (100 when a constant is absent).
std::int32_t level_cap(std::int32_t kind);
// Puts the experience into the level's range (flag 1 zeroes it first) and
// raises the best level to the level.
void normalise_level(level_record_t& record, std::int32_t flag);
// Applies a new level (at most cap; 0 or below means level 1 with no
// experience) and reports the outcome.
level_result_t apply_level(level_record_t& record, std::int32_t level, std::int32_t cap, std::int32_t flag);
// Sets the experience (never below 0) and the level it reaches.
level_result_t apply_experience(level_record_t& record, std::int32_t experience, std::int32_t cap);

// A result from up to six packed words (threshold in the low half, result in
// the high half, both signed); a threshold of 0 ends the list.
std::int32_t threshold_lookup(std::int32_t value, const std::uint32_t (&words)[6]);
// Whether a skill's effect blocks (by its effect type and arguments).
bool condition_is_blocking(const skillinf_t& skill);
// Whether a passive's condition word matches the situation bytes.
bool passive_flags_match(std::uint32_t condition, std::uint8_t s0, std::uint8_t s1);

bool is_single_kind(const unitinf_t& row);
bool is_stack_kind(const unitinf_t& row);
bool is_item_class_60(const unitinf_t& row);
bool is_item_class_61(const unitinf_t& row);
bool is_item_class_63(const unitinf_t& row);

// Orders skill slots by the file position of their skills (an absent skill
// counts as the last position).
bool skill_file_order_less(const slot_ref_t& a, const slot_ref_t& b);
// 2 when bit 1 of the flags word's second byte is set, 1 for any other bit
// of it, else 0.
int skill_flag_class(std::uint32_t flags_word);

// Every master table back to not loaded, but btRaceNo (reset of the game data).
void unload_master_tables();

}  // namespace ostrel::info

namespace ostrel::data {

// The skill slots of a master row that a level window offers, in slot order.
std::vector<info::slot_ref_t> valet_master_skills(std::int32_t master_id, std::int32_t level, std::int32_t limit);

}  // namespace ostrel::data
