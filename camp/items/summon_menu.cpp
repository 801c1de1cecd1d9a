/*
 * Fills and runs two target lists for a skill: stored units to call, and belongings to use as
 * food. The plug-in passes its skill row to the rows it makes, and choosing one hands that row and
 * the target to the game-state interface, which performs the action. A null skill row means that
 * the skill cannot be used, and execute then refuses without calling the interface.
 */
#include "camp/items/summon_menu.h"

#include "base/checked_format.h"
#include "camp/items/belongings_menu.h"
#include "camp/items/itemlike_menu.h"
#include "camp/system.h"
#include "camp/viewers/balloon_viewer.h"
#include "core/sound/sound.h"
#include "data/btText.h"
#include "data/camp_io.h"
#include "data/fld.h"
#include "data/game_sections.h"
#include "data/info_records.h"
#include "data/master_tables.h"

namespace ostrel::camp {

namespace {

constexpr std::uint32_t kInDungeonColour = 0xffffff00u;

// Returns its argument so that execute can play the sound and pass on the result in one
// expression.
std::int32_t summon_played(std::int32_t result) {
  sound::play_se(result != -1 ? "se001" : "se003");
  return result;
}

}  // namespace

// ---- summon ----

std::pair<std::int32_t, std::int32_t> summon2_menu_t::data_t::key() const {
  // Without a usable skill the rows share the key {0, 0}, so the key identifies a unit only while
  // the skill is set.
  if (!skill_row) return {0, 0};
  return {skill_row->id, unit_id};
}

basic_string_t summon2_menu_t::data_t::label() const { return data::text_t::instance().find(1, unit_id); }

basic_string_t summon2_menu_t::data_t::count_text() const {
  const data::valet_map_t& units = data::unit_entry_map();
  const auto found = units.find(unit_id);
  const std::int32_t level = found == units.end() ? 1 : found->second.levels.level;
  std::string text;
  format_checked(text, data::text_t::instance().find(0, 177).c_str(), {level});
  return basic_string_t(std::string_view(text));
}

// The null test comes first, so the interface is not asked about joining when the skill is
// unusable.
bool summon2_menu_t::data_t::enabled() const { return skill_row && system->io->valet_can_join(unit_id); }

std::uint32_t summon2_menu_t::data_t::colour(bool enabled) const {
  if (system->io->unit_present(unit_id)) return kInDungeonColour;
  return enabled ? kEnabledColour : kDisabledColour;
}

void summon2_menu_t::data_t::describe(parts_t& parts) const {
  // Without a balloon viewer no part is added. The shortcut word is the skill id from key(), set
  // just for rows that can be shortcuts.
  if (balloon_viewer_t* viewer = system->balloon_viewer.get()) {
    balloon_viewer_t::valet_change_t change;
    if (can_shortcut()) change.shortcut_word = key().first;
    parts.push_back(viewer->describe_valet(unit_id, change));
  }
}

std::int32_t summon2_menu_t::data_t::execute(itemlike_menu_t&, menu2::CMenu2Item&, inputter::state_t& state,
                                             bool) const {
  return summon_played(skill_row ? system->io->use_turn(skill_row, unit_id, state) : -1);
}

summon2_menu_t::plugin_t::plugin_t(system_t* system, std::int32_t skill)
    : itemlike_plugin_t(system), skill(skill), skill_row(fld_t<info::skillinf_t>::instance().find(skill)) {}

basic_string_t summon2_menu_t::plugin_t::header_text() { return data::text_t::instance().find(1, skill); }

basic_string_t summon2_menu_t::plugin_t::header_right_text() { return data::text_t::instance().find(0, 176); }

void summon2_menu_t::plugin_t::add_rows(widget::menu::menu_t& menu, itemlike_menu_t&) {
  io_t& io = *system->io;
  // Inside a dungeon the battle may change the records: they are written
  // again at the next save.
  if (io.in_dungeon()) data::game_sections().dvalet.get_for_update();
  // Checked once per fill and shared by the rows: if the check fails, the units are still listed
  // but none can be chosen.
  const info::skillinf_t* usable = io.dungeon_set_check(skill_row) ? skill_row : nullptr;
  for (const auto& [id, record] : data::unit_entry_map()) {
    // Records with a non-zero flag get no row at all, unlike units that cannot join, which are
    // shown disabled.
    if (record.flag != 0) continue;
    add_row(menu, std::make_unique<data_t>(system, id, usable));
  }
}

// ---- food ----

bool food2sweets_menu_t::data_t::enabled() const {
  // Reads the live entry at `index` instead of the row's own copy, so a change since the list was
  // built counts at once.
  const std::vector<data::item_t>& items = list->get().items;
  if (index >= items.size()) return false;
  const info::unitinf_t* row = items[index].master;
  // Both kind limits are inclusive: 6 and 10 pass, 5 and 11 fail. An entry without a master row is
  // not food.
  return row && row->kind >= 6 && row->kind <= 10 && info::is_item_class_60(*row);
}

std::int32_t food2sweets_menu_t::data_t::execute(itemlike_menu_t&, menu2::CMenu2Item&, inputter::state_t& state,
                                                 bool) const {
  // The index is tested again because the list may have become shorter since the row was made.
  if (!skill_row || index >= list->get().items.size()) return summon_played(-1);
  return summon_played(system->io->use_item_turn(skill_row, static_cast<std::int32_t>(index), state));
}

basic_string_t food2sweets_menu_t::plugin_t::header_text() { return data::text_t::instance().find(1, skill); }

void food2sweets_menu_t::plugin_t::make_row(std::unique_ptr<itemlike_data_t>& out, const data::item_t& item,
                                            std::uint32_t index) {
  out = std::make_unique<data_t>(system, item, index, skill, skill_row);
}

}  // namespace ostrel::camp
