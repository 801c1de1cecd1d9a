// Script functions of youkon and youriki: the player's youkon, the youkon
// words of each valet, youriki values and ranks, their limits and costs.
// A youkon slot outside the record's words (0 to 3, and 4 for the three
// parts together where reading) answers 0 and changes nothing.
#include <algorithm>
#include <cstdint>

#include "data/btConfig.h"
#include "data/fld.h"
#include "data/game_sections.h"
#include "data/info_records.h"
#include "data/master_rows.h"
#include "data/valets.h"
#include "data/youkon.h"
#include "script/ScriptBinding.h"
#include "script_api/ScriptAPI.h"

namespace {

using ostrel::data::game_sections;

// Subtracts in 64 bits, since two 32-bit values can lie further apart than 32 bits hold: from
// -2147483648 to 2147483647 the change is 4294967295, which is returned as 2147483647.
std::int32_t ChangeOf(std::int64_t now, std::int64_t old) {
  return static_cast<std::int32_t>(std::clamp<std::int64_t>(now - old, INT32_MIN, INT32_MAX));
}

// Guards the direct index into record.youkon in SetValetYoukon. Slot 4 fails because it is a total
// for reading, not a stored word.
bool SetterSlot(std::int32_t slot) { return slot >= 0 && slot <= 3; }

std::int32_t GetYoukon() { return ostrel::data::ivalue(4); }
// Entry 176 of the configuration, or 999 when get_int falls back. A negative setting counts as 0.
std::int32_t GetYoukonLimit() { return std::max(ostrel::data::config_t::instance().get_int(176, 999), 0); }
std::int32_t SetYoukon(std::int32_t amount) { return ostrel::data::set_youkon(amount); }

// Adds to the same value GetYoukon reads. The sum is made in 64 bits and clamped, so 2147483000
// plus 1000 gives 2147483647 instead of overflowing, and set_youkon decides what is stored and
// returned.
std::int32_t AddYoukon(std::int32_t amount) {
  if (amount == 0) return 0;
  const std::int64_t sum = static_cast<std::int64_t>(ostrel::data::ivalue(4)) + amount;
  return ostrel::data::set_youkon(static_cast<std::int32_t>(std::clamp<std::int64_t>(sum, INT32_MIN, INT32_MAX)));
}

std::int32_t GetValetYoukon(std::int32_t id, std::int32_t slot) { return ostrel::data::valet_youkon(id, slot); }
std::int32_t GetValetYoukonLimit(std::int32_t id, std::int32_t slot) {
  return ostrel::data::valet_youkon_limit(id, slot);
}

// Returns the change really made, not the one asked for: if the word held 10 and limit_value
// brings a request of 20 down to 15, the result is 5.
std::int32_t SetValetYoukon(std::int32_t id, std::int32_t slot, std::int32_t value) {
  if (id == 0 || !SetterSlot(slot)) return 0;
  auto& map = game_sections().dvalet.get_for_update();
  // Looks the valet up with find, because indexing the map would create a record for an unknown
  // id.
  const auto it = map.find(id);
  if (it == map.end()) return 0;
  ostrel::data::valet_record_t& record = it->second;
  const std::int32_t old = record.youkon[slot];
  const std::int32_t now = ostrel::data::limit_value(value, ostrel::data::youkon_word_limit(record, slot));
  record.youkon[slot] = now;
  return ChangeOf(now, old);
}

std::int32_t AddValetYoukon(std::int32_t id, std::int32_t slot, std::int32_t amount) {
  if (id == 0) return 0;
  return ostrel::data::add_valet_youkon(id, slot, amount);
}

// Only asks for the price; the record is read through a const pointer and stays as it was. An
// unknown valet or a slot outside 0 to 3 costs 0.
std::int32_t ComputeSetYoukonCost(std::int32_t id, std::int32_t slot, std::int32_t value) {
  const ostrel::data::valet_record_t* record = ostrel::data::valet_record(id);
  if (!record || !SetterSlot(slot)) return 0;
  return ostrel::data::youkon_set_cost(*record, slot, value);
}

std::int32_t ComputeAddYoukonCost(std::int32_t id, std::int32_t slot, std::int32_t amount) {
  if (id == 0) return 0;
  return ostrel::data::add_youkon_cost(id, slot, amount);
}

std::int32_t GetValetYourikiLimit() { return ostrel::data::youriki_limit(); }

std::int32_t GetValetYouriki(std::int32_t id) { return id == 0 ? 0 : ostrel::data::valet_youriki(id); }

// set_valet_youriki takes the current value beside the new one, so it is read just before the
// call.
std::int32_t SetValetYouriki(std::int32_t id, std::int32_t value) {
  if (id == 0) return 0;
  return ostrel::data::set_valet_youriki(id, ostrel::data::valet_youriki(id), value);
}

// Reads the current value once and uses it both for the sum and as the old value given to the
// setter. An amount of 0 returns before any record is touched.
std::int32_t AddValetYouriki(std::int32_t id, std::int32_t amount) {
  if (id == 0 || amount == 0) return 0;
  const std::int32_t current = ostrel::data::valet_youriki(id);
  const std::int64_t sum = static_cast<std::int64_t>(current) + amount;
  return ostrel::data::set_valet_youriki(id, current,
                                         static_cast<std::int32_t>(std::clamp<std::int64_t>(sum, INT32_MIN, INT32_MAX)));
}

// Id 0 is active without a lookup. Any other id needs a unit row whose no-youriki mark is 0, so an
// unknown id answers false.
bool IsActiveYouriki(std::int32_t id) {
  if (id == 0) return true;
  const ostrel::info::unitinf_t* row = ostrel::data::find_unit_row(id);
  return row && ostrel::data::no_youriki_mark(row) == 0;
}

// Answers true at the first unit, other than id 0, whose level has reached the maximum, and false
// for an empty map. The test is on the level and not on a youriki value.
bool CheckYouriki() {
  const std::int32_t limit = ostrel::data::valet_max_level();
  for (const auto& [id, record] : ostrel::data::unit_entry_map()) {
    if (id != 0 && record.levels.level >= limit) return true;
  }
  return false;
}

std::int32_t GetValetYourikiRank(std::int32_t id) { return id == 0 ? 0 : ostrel::data::valet_youriki_rank(id); }
std::int32_t GetValetYourikiRankLimit(std::int32_t id) { return ostrel::data::valet_youriki_rank_limit(id); }

// The skill a youriki rank unlocks: the first slot of the valet's master row
// learned at that rank.
std::int32_t GetValetYourikiRankSkill(std::int32_t id, std::int32_t rank) {
  // The upper bound matters to the loop below: a slot that doesn't count gets the key 32767, which
  // no rank from 1 to 15 can equal.
  if (id == 0 || rank < 1 || rank > 15) return 0;
  const ostrel::info::masterinf_t* row = ostrel::fld_t<ostrel::info::masterinf_t>::instance().find(id);
  if (!row) return 0;
  for (const ostrel::info::skill_slot_t& slot : row->slots) {
    // A slot takes part only when first_level is 32767, and end_level is then its rank. With
    // first_level 32767 and end_level 5 it answers rank 5; with first_level 10 and end_level 5 it
    // never matches.
    const std::int32_t key = slot.first_level == 32767 ? slot.end_level : 32767;
    if (key == rank) return slot.skill_id;
  }
  return 0;
}

std::int32_t SetValetYourikiRank(std::int32_t id, std::int32_t rank) {
  return ostrel::data::set_valet_youriki_rank(id, rank);
}

// Works like AddValetYouriki, but through the setter that takes the starting rank, so the rank
// isn't looked up again here. The clamp only keeps the sum within 32 bits; the rank's own limits
// are left to the setter.
std::int32_t AddValetYourikiRank(std::int32_t id, std::int32_t amount) {
  if (id == 0 || amount == 0) return 0;
  const std::int32_t current = ostrel::data::valet_youriki_rank(id);
  const std::int64_t sum = static_cast<std::int64_t>(current) + amount;
  return ostrel::data::set_valet_youriki_rank_from(
      id, current, static_cast<std::int32_t>(std::clamp<std::int64_t>(sum, INT32_MIN, INT32_MAX)));
}

// Shared by the activate and inactivate names below: scripts can call either one, and no record
// changes.
void YourikiSwitchIdle() {}

}  // namespace

// These strings are the names scripts call, so they must stay as they are even when the C++
// functions are renamed.
void script_api::RegisterYoukonFunctions(lua_State* L) {
  SCRIPT_FUNCTION(L, "BTL_GetYoukon", GetYoukon);
  SCRIPT_FUNCTION(L, "BTL_GetYoukonLimit", GetYoukonLimit);
  SCRIPT_FUNCTION(L, "BTL_SetYoukon", SetYoukon);
  SCRIPT_FUNCTION(L, "BTL_AddYoukon", AddYoukon);
  SCRIPT_FUNCTION(L, "_BTL_GetValetYoukon", GetValetYoukon);
  SCRIPT_FUNCTION(L, "_BTL_GetValetYoukonLimit", GetValetYoukonLimit);
  SCRIPT_FUNCTION(L, "BTL_SetValetYoukon", SetValetYoukon);
  SCRIPT_FUNCTION(L, "BTL_AddValetYoukon", AddValetYoukon);
  SCRIPT_FUNCTION(L, "BTL_ComputeSetYoukonCost", ComputeSetYoukonCost);
  SCRIPT_FUNCTION(L, "BTL_ComputeAddYoukonCost", ComputeAddYoukonCost);
  SCRIPT_FUNCTION(L, "BTL_GetValetYourikiLimit", GetValetYourikiLimit);
  SCRIPT_FUNCTION(L, "BTL_GetValetYouriki", GetValetYouriki);
  SCRIPT_FUNCTION(L, "BTL_SetValetYouriki", SetValetYouriki);
  SCRIPT_FUNCTION(L, "BTL_AddValetYouriki", AddValetYouriki);
  SCRIPT_FUNCTION(L, "_BTL_IsActiveYouriki", IsActiveYouriki);
  SCRIPT_FUNCTION(L, "BTL_CheckYouriki", CheckYouriki);
  SCRIPT_FUNCTION(L, "BTL_ActivateYouriki", YourikiSwitchIdle);
  SCRIPT_FUNCTION(L, "BTL_InactivateYouriki", YourikiSwitchIdle);
  SCRIPT_FUNCTION(L, "BTL_GetValetYourikiRank", GetValetYourikiRank);
  SCRIPT_FUNCTION(L, "BTL_GetValetYourikiRankLimit", GetValetYourikiRankLimit);
  SCRIPT_FUNCTION(L, "BTL_GetValetYourikiRankSkill", GetValetYourikiRankSkill);
  SCRIPT_FUNCTION(L, "BTL_SetValetYourikiRank", SetValetYourikiRank);
  SCRIPT_FUNCTION(L, "BTL_AddValetYourikiRank", AddValetYourikiRank);
}
