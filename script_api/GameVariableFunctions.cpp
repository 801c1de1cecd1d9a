// Script functions of the numbered game variables, the dungeon context, names
// by game id, the resets of the game data between runs and the import of
// another game's data, which changes nothing here.
#include <string>

#include "data/btText.h"
#include "data/dropped.h"
#include "data/game_sections.h"
#include "data/passives.h"
#include "data/script_bodies.h"
#include "script/ScriptBinding.h"
#include "script_api/ScriptAPI.h"

namespace {

using ostrel::data::game_sections;
using ostrel::data::game_sections_t;

// Gives the scripts read and write access to the numbered variables and a few whole-data resets,
// mostly by forwarding to the data layer. Signed and unsigned calls share one integer store, so a
// number written through one can be read through the other. Real and text setters first compare
// with the stored value and open their section for update only when something changes. ResetItem
// does its work here, walking the belongings in place; the other resets and the test functions
// convert their arguments and pass them on.
std::int32_t GetSigned(std::uint32_t index) { return ostrel::data::ivalue(index); }
std::uint32_t GetUnsigned(std::uint32_t index) { return static_cast<std::uint32_t>(ostrel::data::ivalue(index)); }
void SetSigned(std::uint32_t index, std::int32_t value) { ostrel::data::set_ivalue(index, value); }
void SetUnsigned(std::uint32_t index, std::uint32_t value) {
  ostrel::data::set_ivalue(index, static_cast<std::int32_t>(value));
}

// An index past the end reads as 0.0, so a variable that was never written and one holding zero
// look the same.
double GetReal(std::uint32_t index) {
  const auto& values = ostrel::data::fvalue_section();
  return index < values.size() ? values[index] : 0.0;
}

void SetReal(std::uint32_t index, double value) {
  // This comes before the range test, so writing 0.0 to an index past the end returns quietly: it
  // already reads as 0.0. A NaN never compares equal and goes on to be stored.
  if (GetReal(index) == value) return;
  // A far index (every negative one converts to one near 2^32) would ask
  // for a huge vector.
  if (index > ostrel::data::kMaxVariableIndex) {
    ostrel::data::refuse_variable_index("DAT_SetReal", index);
    return;
  }
  auto& values = game_sections().fvalue.get_for_update();
  // The predicate names 0.0 as the empty value, the same one GetReal gives for an absent entry.
  ostrel::data::store_variable(values, index, value, [](double v) { return v == 0.0; });
}

std::string GetString(std::uint32_t index) { return std::string(ostrel::data::svalue_ref(index).view()); }

void SetString(std::uint32_t index, const char* text) {
  // This reference is used only for the comparisons below, before get_for_update is called; keep
  // it that way, since the section may change after that.
  const ostrel::basic_string_t& current = ostrel::data::svalue_ref(index);
  // Null and the empty text both mean clearing the variable. One that already reads as empty
  // leaves the section unopened.
  if (!text || !*text) {
    if (current.empty()) return;
    game_sections().svalue.get_for_update();
    ostrel::data::set_svalue(index, ostrel::basic_string_t());
    return;
  }
  if (current.view() == std::string_view(text)) return;
  if (index > ostrel::data::kMaxVariableIndex) {
    ostrel::data::refuse_variable_index("DAT_SetString", index);
    return;
  }
  game_sections().svalue.get_for_update();
  ostrel::data::set_svalue(index, ostrel::basic_string_t(text));
}

// Both answers come from the same level: at 0 or below this is false, while GetMazeRank returns
// the number itself.
bool IsMazeLike() { return ostrel::info::dungeon_context().dungeon_level > 0; }
std::int32_t GetMazeRank() { return ostrel::info::dungeon_context().dungeon_level; }

std::string ToName(std::int32_t id) { return std::string(ostrel::data::text_t::instance().find(1, id).view()); }

std::string GetEquipName(std::int32_t unit, std::int32_t kind, bool short_form, bool with_level) {
  return ostrel::data::equip_name(unit, kind, short_form, with_level);
}

bool ResetStatus(bool to_first_level) { return ostrel::data::reset_status(to_first_level); }

// Normalises the belongings for a new run: everything identified, nothing
// sealed, nothing held by a unit that is not a player.
bool ResetItem() {
  game_sections_t& s = game_sections();
  auto& list = s.items.get_for_update();
  const auto& players = s.exist.get();
  for (ostrel::data::item_t& item : list.items) {
    // Two separate bits describe identification, so one is cleared and the other set together.
    // Entries with id 0 keep their flags.
    if (item.id != 0) {
      item.flags = (item.flags & ~ostrel::data::item_t::kUnidentified) | ostrel::data::item_t::kIdentified;
    }
    // Seal and holder are touched only on single items. A holder found among the players stays;
    // one that is not there becomes 0, meaning held by nobody.
    if (item.single()) {
      item.flags &= ~ostrel::data::item_t::kSealed;
      if (item.holder != 0 && players.count(item.holder) == 0) item.holder = 0;
    }
  }
  // The dungeon section may be absent. When its identification data is already empty, neither it
  // nor the dungeon around it is opened for update.
  if (s.dungeon) {
    auto& identification = s.dungeon->get().identification;
    if (!identification.get().empty()) {
      identification.get_for_update().clear();
      s.dungeon->get_for_update();
    }
  }
  // Holders may have changed above, so passives worked out from them can no longer be relied on.
  ostrel::data::invalidate_passives();
  return true;
}

// Arguments 5 and 6 are checked but not used.
void TestStatus(std::int32_t level, double ratio, std::int32_t magic_points, double real_value, double, double,
                std::int32_t second_value, std::int32_t valet_level, double valet_ratio) {
  ostrel::data::test_status(level, ratio, magic_points, static_cast<float>(real_value), second_value, valet_level,
                            valet_ratio);
}

// The real value is truncated to a whole number first; argument 9 is checked
// but not used.
void TestStatus2(std::int32_t level, double ratio, std::int32_t magic_points, std::int32_t second_value,
                 std::int32_t real_value, double valet1, double valet2, double valet3, double) {
  const double ratios[3] = {valet1, valet2, valet3};
  // The second value comes before the real value here, but after it in test_status. The number
  // types convert silently, so the compiler would not report a swap.
  ostrel::data::test_status2(level, ratio, magic_points, second_value, static_cast<float>(real_value), ratios);
}

bool ResetGameData() { return ostrel::data::reset_game_data(); }

bool GameVarFalse() { return false; }
void GameVarIdle() {}
// The number is accepted and ignored; two script names share this fixed answer.
bool GameVarFalseOf(double) { return false; }
void TestPoint(double, double, double, double) {}

}  // namespace

void script_api::RegisterGameVariableFunctions(lua_State* L) {
  SCRIPT_FUNCTION(L, "BTL_ApplyImported", GameVarFalse);
  SCRIPT_FUNCTION(L, "BTL_ResetCannotImportItems", GameVarIdle);
  SCRIPT_FUNCTION(L, "BTL_SalvageImported", GameVarIdle);
  SCRIPT_FUNCTION(L, "DAT_GetSigned", GetSigned);
  SCRIPT_FUNCTION(L, "DAT_GetUnsigned", GetUnsigned);
  SCRIPT_FUNCTION(L, "DAT_SetSigned", SetSigned);
  SCRIPT_FUNCTION(L, "DAT_SetUnsigned", SetUnsigned);
  SCRIPT_FUNCTION(L, "DAT_GetReal", GetReal);
  SCRIPT_FUNCTION(L, "DAT_SetReal", SetReal);
  SCRIPT_FUNCTION(L, "DAT_GetString", GetString);
  SCRIPT_FUNCTION(L, "DAT_SetString", SetString);
  SCRIPT_FUNCTION(L, "DAT_IsMazeLike", IsMazeLike);
  SCRIPT_FUNCTION(L, "DAT_GetMazeRank", GetMazeRank);
  SCRIPT_FUNCTION(L, "DAT_ToName", ToName);
  SCRIPT_FUNCTION(L, "_DAT_GetEquipName", GetEquipName);
  SCRIPT_FUNCTION(L, "_BTL_ResetStatus", ResetStatus);
  SCRIPT_FUNCTION(L, "BTL_ResetItem", ResetItem);
  SCRIPT_FUNCTION(L, "BTL_ResetGameData", ResetGameData);
  SCRIPT_FUNCTION(L, "BTL_TestLatestValetLevel", GameVarFalseOf);
  SCRIPT_FUNCTION(L, "_BTL_TestStatus", TestStatus);
  SCRIPT_FUNCTION(L, "_BTL_TestStatus2", TestStatus2);
  SCRIPT_FUNCTION(L, "_BTL_TestPoint", TestPoint);
  SCRIPT_FUNCTION(L, "_BTL_SetBogy", GameVarFalseOf);
  SCRIPT_FUNCTION(L, "BTL_IsDemoMode", GameVarFalse);
}
