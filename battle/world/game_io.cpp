/*
 * Answers the camp menus' questions from the running battle: what lies under the player, hit and
 * magic points, parameters, which units are present and which name a skill shows. The queries
 * about the player look the active player up again on each call, so the object keeps no copy of
 * the player's state. Without a player, the parameter queries pass to the data base class and the
 * two point queries read the saved status. Presence is answered from the world's units, companions
 * from the saved unit entries. The exception among these queries is the player hook, which can
 * change the saved belongings.
 */
#include "battle/world/game_io.h"

#include <algorithm>
#include <string>

#include "base/checked_format.h"
#include "battle/btSystem.h"
#include "battle/world/main_node.h"
#include "battle/rewards/hit_table.h"
#include "battle/log_serial.h"
#include "battle/unit/player_unit.h"
#include "battle/unit/unit.h"
#include "battle/unit/valet_unit.h"
#include "data/btText.h"
#include "data/dropped.h"
#include "data/fld.h"
#include "data/game_sections.h"
#include "data/info_records.h"
#include "data/master_rows.h"
#include "data/status_record.h"
#include "scenario/state/SystemFlags.h"

namespace ostrel::battle {

namespace {

// Bit 3 of the row's byte 71 hides a floor object from the menus.
bool hidden_object(const info::unitinf_t* row) {
  // A null row counts as not hidden, so a floor item without a data row is still listed.
  return row && (reinterpret_cast<const std::uint8_t*>(row)[71] & 0x08u) != 0;
}

// One id can span several skill rows, and a single row with effect type 75 is enough. An id
// without rows gives false.
bool has_effect_75(std::int32_t id) {
  const auto rows = fld_t<info::skillinf_t>::instance().equal_range(id);
  for (const info::skillinf_t* row = rows.first; row != rows.second; ++row)
    if (row->effect_type == 75) return true;
  return false;
}

}  // namespace

// The lock lasts only for this initialiser, so main does not keep the node alive and is null when
// the node is already gone.
io_t::io_t(system_t& world) : system(&world), main(world.main_node.lock().get()) { ++logic::show_log_serial; }

io_t::~io_t() = default;

camp::underfoot_t io_t::object_underfoot() {
  camp::underfoot_t out;
  const auto player = system->active_player();
  if (!player) return out;
  // The callback gathers its finds as a side effect and answers false on each path, so no object
  // is ever reported as the match.
  system->cell_index.any_in_rect(player->area, [&out](const cell_index_t::object_ptr& object) {
    if (!object || hidden_object(object->data)) return false;
    if (const auto* item = dynamic_cast<const unit::litem_t*>(object.get())) {
      out.items.push_back(item->item);
    } else if (const auto* trap = dynamic_cast<const unit::ltrap_t*>(object.get())) {
      // A trap with ext set is left out altogether: having matched the trap class, it does not
      // reach the test by kind below.
      if (!trap->ext) out.records.push_back(trap->data);
    } else if (object->data && (object->data->kind == 3 || object->data->kind == 5)) {
      out.records.push_back(object->data);
    }
    return false;
  });
  return out;
}

bool io_t::is_ready() { return !system->state.loss; }

bool io_t::player_has_kind_37() {
  const auto player = system->active_player();
  return player && player->has_passive(37);
}

bool io_t::player_has_kind_107() {
  const auto player = system->active_player();
  return player && player->has_passive(107);
}

bool io_t::dungeon_context_flag() { return info::dungeon_context().dungeon_flag; }

bool io_t::battle_flag_clear() { return Script::GetSystemFlag(1) || !system->save_disabled; }

std::pair<double, double> io_t::player_hit_points() {
  const auto player = system->active_player();
  // The pair is current, then maximum. Without a player the current value is 0 and the saved hit
  // points, not below 0, stand in the second place.
  if (!player) return {0.0, std::max(data::status_section().get().hit_points, 0.0)};
  const double max = player->max_hp();
  const double hp = player->hp();
  // Less than one whole point shows as 0, and the current value never exceeds the maximum: 0.6 of
  // 50 gives 0, 72 of 50 gives 50.
  return {hp < 1.0 ? 0.0 : std::min(hp, max), max};
}

std::pair<std::int32_t, std::int32_t> io_t::player_magic_points() {
  // Value 14 is the maximum; a section too short to hold it gives 0 instead of a read past its
  // end.
  const std::int32_t max = data::ivalue_section().size() > 14 ? data::ivalue(14) : 0;
  const std::int32_t current = data::status_section().get().magic_points;
  if (system->active_player()) return {max < current ? max : std::max(current, 0), max};
  const std::int32_t m = std::max(max, 0);
  // Here the second number is the saved points limited to the maximum, not the maximum itself:
  // with a maximum of 30, 12 saved points give {0, 12} and 45 give {0, 30}.
  return {0, m < current ? m : std::max(current, 0)};
}

data::param_block_t io_t::player_base_params() {
  const auto player = system->active_player();
  if (!player) return data::io_t::player_base_params();
  return player->parameters();
}

data::param_block_t io_t::passive_param_bonus(const data::param_block_t& base) {
  const auto player = system->active_player();
  if (!player) return data::io_t::passive_param_bonus(base);
  // The block starts value-initialised, so the result holds the passives' share alone and not the
  // base values.
  data::param_block_t out{};
  player->passive_bonus(out, base);
  return out;
}

std::vector<std::int32_t> io_t::valet_ids_present() {
  std::vector<std::int32_t> ids;
  for (const auto& [serial, object] : system->units) {
    const auto* valet = dynamic_cast<const unit::valet_unit_t*>(object.get());
    // Ids are not made unique: two such valets with the same id give two entries, and the count
    // below includes both.
    if (valet && (valet->type & 0x02u) != 0) ids.push_back(valet->valet_id);
  }
  return ids;
}

std::int32_t io_t::valet_count_present() { return static_cast<std::int32_t>(valet_ids_present().size()); }

std::vector<camp::companion_t> io_t::companion_list() {
  std::vector<camp::companion_t> out;
  for (auto& [id, entry] : data::unit_entry_map()) {
    camp::companion_t c;
    c.id = id;
    // This points at the map's own element, so the list must not be used after that entry is
    // erased.
    c.entry = &entry;
    c.unit_id = id;
    c.present = system->unit_exists(id, true);
    out.push_back(c);
  }
  return out;
}

bool io_t::unit_present(std::int32_t unit_id) { return system->unit_exists(unit_id, true); }

void io_t::player_hook() {
  if (const auto player = system->active_player()) identify_belongings_by_passive(*player);
}

camp::skill_list_t io_t::player_skill_list() {
  const auto player = system->active_player();
  if (!player) return {};
  return player->skill_list().entries;
}

camp::skill_list_t io_t::hit_table_entries() {
  if (!system->active_player()) return {};
  return hit_table(*system).entries;
}

std::shared_ptr<void> io_t::player_cells() {
  const auto player = system->active_player();
  // The floor model is tested as well as the player, because it is dereferenced in the next step.
  if (!player || !system->stratum.model) return {};
  return system->stratum.model->acquire_grid_pts({player->cell()}, 0xFFFFFF00u);
}

// Tries three texts in order: the player's own variant, the summoned variant, then the ordinary
// one. A null skill skips the first.
basic_string_t io_t::name_text(std::int32_t id, const info::skillinf_t* skill) {
  data::text_t& texts = data::text_t::instance();
  // A row whose effect depends on the player names the player's variant of
  // it (group 8) when the player has one.
  if (skill && (skill->flags84 & 0x80u) != 0 && system->active_player()) {
    const basic_string_t& own = texts.find(8, skill->id);
    if (own.size() != 0) return own;
  }
  // The summoned text needs three things: it is not empty, the id has an effect 75 row, and a
  // valet whose race has this id is among the units. The cheap test comes first, so the rows and
  // units are often not searched.
  const basic_string_t& summoned = texts.find_variant(1, id, 3);
  if (summoned.size() != 0 && has_effect_75(id)) {
    for (const auto& [serial, object] : system->units) {
      const auto* valet = dynamic_cast<const unit::valet_unit_t*>(object.get());
      if (valet && valet->race && valet->race->id == id) return summoned;
    }
  }
  return texts.find_variant(1, id, 1);
}

basic_string_t io_t::id_text(const std::int32_t* id) {
  if (!id) return {};
  const info::deviltryinf_t* row = fld_t<info::deviltryinf_t>::instance().find(*id);
  if (!row || row->pad8 == 0) return {};
  std::string text;
  const std::string format(data::text_t::instance().find(0, 184).c_str());
  // The format string comes from the text data, so the outcome is checked, and a failure gives an
  // empty text instead of a partial one.
  if (!format_checked(text, format.c_str(), {static_cast<std::int32_t>(row->pad8)})) return {};
  text += "  ";
  return basic_string_t(std::string_view(text));
}

bool io_t::has_active_player() { return system->active_player() != nullptr; }

bool io_t::valet_can_join(std::int32_t valet_id) {
  // A valet already among the units is refused, so the same id cannot join twice.
  if (!system->active_player() || system->unit_exists(valet_id, true)) return false;
  const info::unitinf_t* row = data::find_unit_row(valet_id);
  if (!row || row->kind != 1) return false;
  return data::unit_entry_map().count(valet_id) != 0;
}

void identify_belongings_by_passive(const unit::unit_t& unit) {
  if (!unit.has_passive(143)) return;
  data::item_list_section& section = data::game_sections().items;
  auto& items = section.get().items;
  // This scan uses the plain access, so the section is opened for update only when some entry
  // passes the test.
  const bool any = std::any_of(items.begin(), items.end(), [](data::item_t& e) { return e.id == 0 || !e.identified(); });
  if (!any) return;
  for (data::item_t& entry : section.get_for_update().items) {
    if (entry.id == 0 || entry.identified()) continue;
    // A single item carries its own identified state, so only its flags change; any other entry is
    // identified through its id, as a kind.
    if (entry.single()) {
      entry.flags = (entry.flags & ~data::item_t::kUnidentified) | data::item_t::kIdentified;
    } else {
      data::identify_kind(entry.id);
    }
  }
}

}  // namespace ostrel::battle
