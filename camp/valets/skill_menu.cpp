/*
 * Fills three skill lists and carries out the choice of a row. The add_rows methods walk the
 * player's skill list, the hit table or the whole skill table and make one row object per accepted
 * entry. A row looks its record up once, in its constructor, and its cost text, enabled state,
 * description and use all go back to that pointer. The pointer may be null, so the code here tests
 * it before reading a field. Choosing a row hands the record to the game-state interface, except
 * for two skills that open a further list.
 */
#include "camp/valets/skill_menu.h"

#include <cstring>
#include <string>

#include "base/log_print.h"
#include "camp/items/itemlike_menu.h"
#include "camp/items/summon_menu.h"
#include "camp/system.h"
#include "camp/viewers/balloon_viewer.h"
#include "core/sound/sound.h"
#include "data/btText.h"
#include "data/camp_io.h"
#include "data/fld.h"
#include "data/game_sections.h"
#include "data/info_records.h"
#include "scenario/state/ScriptVariables.h"

namespace ostrel::camp {

namespace {

// The highest value the signed byte read by skill_cost can hold, so no other cost lies above it.
constexpr std::int32_t kSpecialCost = 0x7f;
constexpr std::int32_t kPartyUse = 0x37;
constexpr std::int32_t kPartyTarget = 0x220000F0;

// Reads a T at a byte offset from the start of the row. T sets both width and sign: a byte 0xFF
// read as int8_t gives -1, as uint8_t 255. The copy through memcpy works at unaligned offsets too;
// the caller must keep offset plus the size of T within the record.
template <class T>
T field(const info::skillinf_t& row, std::size_t offset) {
  T value;
  std::memcpy(&value, reinterpret_cast<const unsigned char*>(&row) + offset, sizeof value);
  return value;
}

std::uint8_t byte_at(const info::skillinf_t& row, std::size_t offset) { return field<std::uint8_t>(row, offset); }

basic_string_t text_of(const std::string& s) { return basic_string_t(std::string_view(s)); }

// Level 0 answers false without a table lookup, and so does a level that has no row. Otherwise bit
// 0x02 decides: flags 0x06 give true, flags 0x04 give false.
bool difficulty_free_cost() {
  const std::int32_t level = Script::GetVar("Difficulty");
  if (level == 0) return false;
  const info::difficultyinf_t* row = fld_t<info::difficultyinf_t>::instance().find_level(level);
  return row && (row->flags & 0x02u) != 0;
}

}  // namespace

// These four readers use fixed byte offsets, so a change to the layout of skillinf_t must be
// carried over here.
std::int32_t skill_cost(const info::skillinf_t& row) { return field<std::int8_t>(row, 4); }
std::int32_t skill_devil_cost(const info::skillinf_t& row) { return field<std::int16_t>(row, 6); }
bool skill_shares_key(const info::skillinf_t& row) { return (byte_at(row, 84) & 0x80u) != 0; }
bool is_repos_skill(const info::skillinf_t& row) { return (byte_at(row, 82) & 0x20u) != 0; }

bool valet_active() { return !data::game_sections().avalet.get().empty(); }

// ---- the shared row and plug-in ----

skill_row_base_t::skill_row_base_t(system_t* system, std::int32_t skill)
    : system(system), skill(skill), skill_row(fld_t<info::skillinf_t>::instance().find(skill)) {}

basic_string_t skill_row_base_t::label() const { return data::text_t::instance().find(1, skill); }

void skill_row_base_t::describe(parts_t& parts) const {
  // key() is virtual: for a skill that shares the common key the viewer gets the skill's own id
  // together with kCommonSkillKey, for others the same id twice.
  if (balloon_viewer_t* viewer = system->balloon_viewer.get())
    parts.push_back(viewer->describe_skill(skill, key().first, skill_row));
  if (skill_row) system->keep_view(parts, system->io->area_info(skill_row));
}

// Gives the stored cursor out once: with 5 pending, the first call returns 5 and the next -1. The
// add_rows methods also reset it, so a value set before the rows are filled is gone afterwards.
std::int32_t skill_plugin_base_t::initial_cursor() {
  const std::int32_t cursor = pending_cursor;
  pending_cursor = -1;
  return cursor;
}

// ---- skills ----

skill_menu_t::data_t::data_t(system_t* system, std::int32_t skill)
    : skill_row_base_t(system, skill), free_cost(difficulty_free_cost()), summon(skill == kSummonSkill) {}

std::pair<std::int32_t, std::int32_t> skill_menu_t::data_t::key() const {
  if (skill_row && skill_shares_key(*skill_row)) return {kCommonSkillKey, 0};
  return {skill, 0};
}

basic_string_t skill_menu_t::data_t::count_text() const {
  // This test stands before the special cost, so on a free-cost difficulty a special-cost skill
  // shows 0 as well. free_cost was read when the row was built; a later change of difficulty shows
  // in new rows.
  if (!skill_row || free_cost) return basic_string_t("   0");
  const std::int32_t cost = skill_cost(*skill_row);
  if (cost == kSpecialCost) return data::text_t::instance().find(0, 236);
  return text_of("   " + std::to_string(cost));
}

// The summon row skips the check and stays enabled even without a record, because choosing it
// opens a list and does not use the skill directly.
bool skill_menu_t::data_t::enabled() const { return summon || system->io->dungeon_set_check(skill_row); }

std::int32_t skill_menu_t::data_t::execute(itemlike_menu_t& menu, menu2::CMenu2Item&, inputter::state_t& state,
                                           bool) const {
  std::unique_ptr<itemlike_plugin_t> plugin;
  // The summon test rests on the id given to the constructor and works without a record; the food
  // test compares the record's own id and needs one.
  if (summon)
    plugin = std::make_unique<summon2_menu_t::plugin_t>(system, skill, skill_row);
  else if (skill_row && skill_row->id == kFoodSkill)
    plugin = std::make_unique<food2sweets_menu_t::plugin_t>(system, skill, skill_row);
  // A row that opened a list returns 0 and does not reach run_use_2; for other rows the result of
  // the use is passed on unchanged.
  if (plugin) {
    menu.open_item_menu(std::move(plugin), state);
    return 0;
  }
  return system->io->run_use_2(skill_row, state);
}

basic_string_t own_skill_plugin_t::header_right_text() { return data::text_t::instance().find(0, 175); }

basic_string_t skill_menu_t::plugin_t::header_text() { return data::text_t::instance().find(0, 50); }

void skill_menu_t::plugin_t::add_rows(widget::menu::menu_t& menu, itemlike_menu_t&) {
  pending_cursor = -1;
  std::size_t listed = 0;
  for (const info::slot_ref_t& entry : system->io->player_skill_list()) {
    // Entries without a slot get no row and are left out of the logged count.
    if (!entry.slot) continue;
    add_row(menu, std::make_unique<data_t>(system, entry.slot->skill_id));
    ++listed;
  }
  print_log("camp: the skill list holds %zu skills", listed);
}

// ---- deviltry ----

basic_string_t devil_menu_t::data_t::count_text() const {
  if (!skill_row) return {};
  // The mark in byte 80 wins over the number: a marked skill shows the text even if its cost is 0,
  // while an unmarked one with cost 0 shows nothing.
  if ((byte_at(*skill_row, 80) & 0x20u) != 0) return data::text_t::instance().find(0, 185);
  const std::int32_t cost = skill_devil_cost(*skill_row);
  if (cost == 0) return {};
  char text[64];
  // The number is padded to three places after three spaces, so a cost of 25 gives four spaces, 25
  // and the unit text. snprintf cuts the whole at 63 characters.
  std::snprintf(text, sizeof text, "   %3d%s", cost, data::text_t::instance().find(0, 13).c_str());
  return basic_string_t(std::string_view(text));
}

// usable is fixed when the list is filled, while the hit table check is asked again on each call;
// both must hold.
bool devil_menu_t::data_t::enabled() const { return usable && system->io->hit_table_check(skill_row); }

std::int32_t devil_menu_t::data_t::execute(itemlike_menu_t&, menu2::CMenu2Item&, inputter::state_t& state,
                                           bool) const {
  return system->io->run_use(skill_row, state);
}

basic_string_t devil_menu_t::plugin_t::header_text() { return data::text_t::instance().find(0, 51); }

void devil_menu_t::plugin_t::add_rows(widget::menu::menu_t& menu, itemlike_menu_t&) {
  pending_cursor = -1;
  // An entry whose flag is 0 still gets a row, which stays disabled.
  for (const info::slot_ref_t& entry : system->io->hit_table_entries())
    if (entry.slot) add_row(menu, std::make_unique<data_t>(system, entry.slot->skill_id, entry.flag != 0));
}

// ---- repositioning ----

bool repos_menu_t::data_t::enabled() const { return valet_active() && system->io->dungeon_set_check(skill_row); }

void repos_menu_t::data_t::describe(parts_t& parts) const {
  if (balloon_viewer_t* viewer = system->balloon_viewer.get())
    parts.push_back(viewer->describe_skill(skill, key().first, skill_row));
  // The balloon text is already in the parts here, so a row that cannot be used still describes
  // its skill and just lacks the area.
  if (!skill_row || !enabled()) return;
  // A party-wide use shows its area on the party.
  auto shown = std::make_shared<info::skillinf_t>(*skill_row);
  if (shown->effect_type == kPartyUse) {
    const std::int32_t target = shown->args[0];
    // The writes go to the copy made above. Writing through skill_row would alter the table's
    // record, which other rows for the same skill point at.
    auto* bytes = reinterpret_cast<unsigned char*>(shown.get());
    std::memcpy(bytes + 16, &kPartyTarget, 4);
    std::memcpy(bytes + 12, &target, 4);
  }
  system->keep_view(parts, system->io->area_info(shown.get()));
  // The view may read the copy while it is shown.
  parts.push_back(shown);
}

std::int32_t repos_menu_t::data_t::execute(itemlike_menu_t&, menu2::CMenu2Item&, inputter::state_t& state,
                                           bool) const {
  return system->io->run_use_2(skill_row, state);
}

basic_string_t repos_menu_t::plugin_t::header_text() { return data::text_t::instance().find(0, 79); }

void repos_menu_t::plugin_t::add_rows(widget::menu::menu_t& menu, itemlike_menu_t&) {
  pending_cursor = -1;
  auto& table = fld_t<info::skillinf_t>::instance();
  // The walk covers the whole table, whatever the player has; whether a row can be used is left to
  // its enabled().
  for (const info::skillinf_t* row = table.begin(); row != table.end(); ++row)
    if (is_repos_skill(*row)) add_row(menu, std::make_unique<data_t>(system, row->id));
}

}  // namespace ostrel::camp
