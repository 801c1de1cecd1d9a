// Script functions of the party: the player characters and the active one,
// the player's level, the valets with their levels, experience, activation
// and removal, and two notifications to a running battle.
#include <algorithm>
#include <cfloat>

#include "battle/btSystem.h"
#include "battle/rewards/floor_events.h"
#include "battle/unit/row_bytes.h"
#include "battle/world/lifecycle.h"
#include "data/game_sections.h"
#include "data/info_records.h"
#include "data/master_rows.h"
#include "data/master_tables.h"
#include "data/script_bodies.h"
#include "data/valets.h"
#include "script/ScriptBinding.h"
#include "script_api/ScriptAPI.h"

namespace {

using ostrel::data::game_sections;
using ostrel::info::level_result_t;

// ---- Players ----

bool EnterPlayer(std::int32_t id) {
  // Id 0 is refused before the section is opened for update. Any other id answers true, even one
  // already present, since inserting it into the set again changes nothing.
  if (id == 0) return false;
  game_sections().exist.get_for_update().insert(id);
  return true;
}

bool LeavePlayer(std::int32_t id) {
  if (id == 0) return false;
  // Removing an absent id also answers true. The active player is left as it is, so it may no
  // longer be a member; StepActivePlayer handles that case.
  game_sections().exist.get_for_update().erase(id);
  return true;
}

std::int32_t GetActivePlayer() { return ostrel::data::ivalue(0); }

// Outside a battle the active player is integer game variable 0; during one
// the battle switches its acting unit.
bool SetActivePlayer(std::int32_t id) {
  if (id == 0) return false;
  // The battle's own answer is passed on, so a refusal there makes StepActivePlayer return 0.
  if (ostrel::battle::running_system()) return ostrel::battle::set_active_player(id);
  return ostrel::data::set_ivalue(0, id);
}

// The neighbour of the active player in "exist" (ascending ids, wrapping);
// the first (or last) when the active one is not a member.
std::int32_t StepActivePlayer(bool forward) {
  // With members 2, 5 and 9 and 5 active, forward gives 9 and backward gives 2; with 9 active,
  // forward wraps to 2. If 7 is active and not a member, forward gives 2 and backward gives 9.
  const auto& players = game_sections().exist.get();
  if (players.empty()) return 0;
  const std::int32_t active = ostrel::data::ivalue(0);
  std::int32_t next;
  const auto it = players.find(active);
  if (it == players.end()) {
    next = forward ? *players.begin() : *players.rbegin();
  } else if (forward) {
    const auto after = std::next(it);
    // The end must be ruled out before the iterator is read, just as the backward branch rules out
    // the beginning before stepping back.
    next = after == players.end() ? *players.begin() : *after;
  } else {
    next = it == players.begin() ? *players.rbegin() : *std::prev(it);
  }
  // A sole member that is already active gives 0 without a switch. SetActivePlayer refuses id 0,
  // so a return of 0 always means that nobody new was made active.
  if (next == active || !SetActivePlayer(next)) return 0;
  return next;
}

std::int32_t NextActivePlayer() { return StepActivePlayer(true); }
std::int32_t PrevActivePlayer() { return StepActivePlayer(false); }

bool IsPlayerAlive() {
  const auto& status = game_sections().status;
  // No status record counts as not alive, the opposite of IsValetAlive, which answers true in that
  // case.
  if (!status) return false;
  // Hit points are fractional and less than one whole point counts as dead: 0.5 gives false, 1.0
  // gives true.
  return std::max(status->get().hit_points, 0.0) >= 1.0;
}

bool IsBossAlive() {
  const auto& result = ostrel::data::result_section();
  // Once a result other than -1 is recorded, its stored flag decides; until then the battle itself
  // is asked.
  if (result.result != -1) return result.boss_alive;
  return ostrel::battle::boss_alive();
}

std::int32_t GetPlayerLevel() { return ostrel::data::pc_section().level; }
std::int32_t GetPlayerBestLevel() { return ostrel::data::pc_section().best_level; }
std::int32_t GetPlayerExp() { return ostrel::data::pc_section().experience; }

std::int32_t SetPlayerLevel(std::int32_t level) {
  // Both player setters change the shared "pc" record in place under the same cap, level_cap(0),
  // and give the script only the kind of the outcome.
  auto& pc = game_sections().pc.get_for_update();
  return ostrel::info::apply_level(pc, level, ostrel::info::level_cap(0), 0).kind;
}

std::int32_t SetPlayerExp(std::int32_t experience) {
  auto& pc = game_sections().pc.get_for_update();
  return ostrel::info::apply_experience(pc, experience, ostrel::info::level_cap(0)).kind;
}

void OnChangeMP(std::int32_t amount) {
  auto& s = game_sections();
  // Only a gain with an existing status changes the points. A zero or negative amount goes
  // straight to the battle's notification below.
  if (amount > 0 && s.status) {
    auto& status = s.status->get_for_update();
    // Integer variable 14 is the cap; the floor of 0 keeps the clamp's bounds in order, which
    // std::clamp requires. The cap limits the points held before the gain, not the sum: with a cap
    // of 100, 120 points and a gain of 30, the current value becomes 100 and 130 is stored.
    const std::int32_t cap = std::max(ostrel::data::ivalue(14), 0);
    const std::int32_t current = std::clamp(status.magic_points, 0, cap);
    // Added in 64 bits so that a huge gain stops at INT32_MAX instead of overflowing.
    const std::int64_t sum = static_cast<std::int64_t>(current) + amount;
    status.magic_points = static_cast<std::int32_t>(std::min<std::int64_t>(sum, INT32_MAX));
  }
  // Told last, when the new points are already stored, and also when nothing was changed above.
  if (ostrel::battle::running_system()) ostrel::battle::on_change_mp();
}

void OnInitializedFloor() {
  ostrel::battle::system_t* world = ostrel::battle::running_system();
  if (!world) return;
  // The floor start: the difficulty's reveal word, then the item growth and
  // the reveal it asks for.
  ostrel::data::dungeon_section().get_for_update().floor_word =
      ostrel::battle::row_field<std::uint32_t>(world->difficulty, 176);
  ostrel::battle::grow_items_on_floor(*world);
  ostrel::battle::reveal_on_floor(*world);
}

// ---- Valets ----

bool IsValetAlive(std::int32_t id) {
  // A valet without a status is at full health; asking must not make the
  // player's status record.
  if (!game_sections().status) return true;
  // The threshold is the same 1.0 as for the player.
  return ostrel::data::valet_status_value(id) >= 1.0;
}

// Existing means having a valet record; being active means membership in "avalet". SetValetActive
// adds only ids that have a record, and EraseValet clears both.
bool IsValetExist(std::int32_t id) { return ostrel::data::valet_record(id) != nullptr; }
bool IsValetActive(std::int32_t id) { return id != 0 && game_sections().avalet.get().count(id) != 0; }

std::int32_t GetValetLevel(std::int32_t id) {
  const auto* record = ostrel::data::valet_record(id);
  // A valet without a record reads as level 0, and GetValetExp likewise answers 0.
  return record ? record->levels.level : 0;
}

std::int32_t GetValetExp(std::int32_t id) {
  const auto* record = ostrel::data::valet_record(id);
  return record ? record->levels.experience : 0;
}

std::int32_t GetValetMinLevel(std::int32_t id) {
  const ostrel::info::unitinf_t* row = ostrel::data::find_unit_row(id);
  // Only unit rows of kind 1 carry a minimum level for valets; another kind or an unknown id gives
  // 0.
  return row && row->kind == 1 ? row->valet_min_level() : 0;
}

// The id is ignored: one maximum holds for every valet, and SetValetLevel and SetValetExp pass the
// same one as their cap.
std::int32_t GetValetMaxLevel(std::int32_t) { return ostrel::data::valet_max_level(); }
std::int32_t GetRemainExp(std::int32_t id) { return ostrel::data::remaining_exp(id); }

std::int32_t GetTenderExp(std::int32_t id) {
  const auto* record = ostrel::data::valet_record(id);
  // Without a record the valet counts as level 1. The bounds keep the row index at 1 or above and
  // the next level within 32 bits.
  const std::int32_t level = record ? std::clamp(record->levels.level, 1, 2147483646) : 1;
  auto& table = ostrel::fld_t<ostrel::info::levelinf_t>::instance();
  const auto* low = table.at(static_cast<std::size_t>(level));
  const auto* high = table.at(static_cast<std::size_t>(level) + 1);
  // The result is the experience between this level's row and the next: rows of 300 and 450 give
  // 150. A missing row, as after the table's last level, or an entry of 2147483647 gives 0, and so
  // does a next row that is lower.
  if (!low || !high || low->experience == 2147483647 || high->experience == 2147483647) return 0;
  return static_cast<std::int32_t>(
      std::max<std::int64_t>(static_cast<std::int64_t>(high->experience) - low->experience, 0));
}

std::int32_t GetValetCount() { return static_cast<std::int32_t>(ostrel::data::unit_entry_map().size()); }

bool SetValetActive(std::int32_t id, bool active) {
  // The active set is not changed from here while a battle runs; the script gets false.
  if (ostrel::battle::running_system()) return false;
  auto& s = game_sections();
  // With a record the answer is true even if the valet was already in the requested state.
  if (ostrel::data::valet_record(id)) {
    auto& set = s.avalet.get_for_update();
    if (active) {
      set.insert(id);
    } else {
      set.erase(id);
    }
    return true;
  }
  // An id without a record is taken out whatever was asked, so the set does not keep a valet that
  // has no record.
  if (id != 0) s.avalet.get_for_update().erase(id);
  return false;
}

// The three setters of a valet's level record share their frame: id 0 looks
// nothing up, any other id marks "dvalet" changed, and the best experience
// follows the record.
template <class Apply>
std::int32_t ChangeValetLevels(std::int32_t id, Apply apply) {
  // Kind 0 is also the answer for id 0 and for an id without a record, where apply is not run.
  std::int32_t kind = 0;
  if (id != 0) {
    auto& map = game_sections().dvalet.get_for_update();
    const auto it = map.find(id);
    // The callback changes the stored record in place, so the best experience raised afterwards
    // sees the new values.
    if (it != map.end()) kind = apply(it->second).kind;
  }
  ostrel::data::raise_best_exp_of(id);
  return kind;
}

std::int32_t SetValetLevel(std::int32_t id, std::int32_t level) {
  return ChangeValetLevels(id, [&](ostrel::data::valet_record_t& r) {
    return ostrel::info::apply_level(r.levels, level, ostrel::data::valet_max_level(), 0);
  });
}

std::int32_t SetValetExp(std::int32_t id, std::int32_t experience) {
  return ChangeValetLevels(id, [&](ostrel::data::valet_record_t& r) {
    return ostrel::info::apply_experience(r.levels, experience, ostrel::data::valet_max_level());
  });
}

std::int32_t AddValetExp(std::int32_t id, std::int32_t amount) {
  return ChangeValetLevels(id, [&](ostrel::data::valet_record_t& r) { return ostrel::data::add_valet_exp(r, amount); });
}

std::int32_t BuildUpValet(std::int32_t id, std::int32_t steps) {
  // This takes the id rather than a record, so it does not go through ChangeValetLevels, but it
  // keeps the same order: change first, then raise the best experience.
  const std::int32_t kind = ostrel::data::build_up_valet(id, steps).kind;
  ostrel::data::raise_best_exp_of(id);
  return kind;
}

bool EraseValet(std::int32_t id) {
  if (id == 0) return false;
  auto& s = game_sections();
  // A valet leaves three places: the active set, the status section's valets and the level
  // records. Dropping one of these steps would leave an entry for a valet that no longer exists.
  // Erasing an absent id is harmless and still answers true.
  s.avalet.get_for_update().erase(id);
  ostrel::data::status_section().get_for_update().valets.erase(id);
  s.dvalet.get_for_update().erase(id);
  return true;
}

void ResetActiveValets() { ostrel::data::reset_active_valets(); }

}  // namespace

void script_api::RegisterPlayerValetFunctions(lua_State* L) {
  // This name is bound directly to the data layer's function; the others go to the functions
  // above.
  SCRIPT_FUNCTION(L, "BTL_IsExistPlayer", ostrel::data::player_exists);
  SCRIPT_FUNCTION(L, "BTL_EnterPlayer", EnterPlayer);
  SCRIPT_FUNCTION(L, "BTL_LeavePlayer", LeavePlayer);
  SCRIPT_FUNCTION(L, "BTL_GetActivePlayer", GetActivePlayer);
  SCRIPT_FUNCTION(L, "_BTL_SetActivePlayer", SetActivePlayer);
  SCRIPT_FUNCTION(L, "BTL_NextActivePlayer", NextActivePlayer);
  SCRIPT_FUNCTION(L, "BTL_PrevActivePlayer", PrevActivePlayer);
  SCRIPT_FUNCTION(L, "BTL_IsPlayerAlive", IsPlayerAlive);
  SCRIPT_FUNCTION(L, "BTL_IsBossAlive", IsBossAlive);
  SCRIPT_FUNCTION(L, "BTL_GetPlayerLevel", GetPlayerLevel);
  SCRIPT_FUNCTION(L, "BTL_GetPlayerBestLevel", GetPlayerBestLevel);
  SCRIPT_FUNCTION(L, "BTL_GetPlayerExp", GetPlayerExp);
  SCRIPT_FUNCTION(L, "BTL_SetPlayerLevel", SetPlayerLevel);
  SCRIPT_FUNCTION(L, "BTL_SetPlayerExp", SetPlayerExp);
  SCRIPT_FUNCTION(L, "_BTL_IsValetAlive", IsValetAlive);
  SCRIPT_FUNCTION(L, "BTL_IsValetExist", IsValetExist);
  SCRIPT_FUNCTION(L, "BTL_IsValetActive", IsValetActive);
  SCRIPT_FUNCTION(L, "BTL_GetValetLevel", GetValetLevel);
  SCRIPT_FUNCTION(L, "BTL_GetValetMinLevel", GetValetMinLevel);
  SCRIPT_FUNCTION(L, "_BTL_GetValetMaxLevel", GetValetMaxLevel);
  SCRIPT_FUNCTION(L, "BTL_GetValetExp", GetValetExp);
  SCRIPT_FUNCTION(L, "BTL_GetRemainExp", GetRemainExp);
  SCRIPT_FUNCTION(L, "BTL_GetTenderExp", GetTenderExp);
  SCRIPT_FUNCTION(L, "BTL_GetValetCount", GetValetCount);
  SCRIPT_FUNCTION(L, "BTL_SetValetActive", SetValetActive);
  SCRIPT_FUNCTION(L, "BTL_SetValetLevel", SetValetLevel);
  SCRIPT_FUNCTION(L, "BTL_SetValetExp", SetValetExp);
  SCRIPT_FUNCTION(L, "BTL_AddValetExp", AddValetExp);
  SCRIPT_FUNCTION(L, "BTL_BuildUpValet", BuildUpValet);
  SCRIPT_FUNCTION(L, "BTL_EraseValet", EraseValet);
  SCRIPT_FUNCTION(L, "BTL_ResetActiveValets", ResetActiveValets);
  SCRIPT_FUNCTION(L, "BTL_OnChangeMP", OnChangeMP);
  SCRIPT_FUNCTION(L, "BTL_OnInitializedFloor", OnInitializedFloor);
}
