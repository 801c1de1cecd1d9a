/*
 * Turns items into menu rows: it builds their texts, chooses the previews the viewers show for
 * them, adds them to a widget menu and finds entries again after the belongings have changed. A
 * plug-in walks its list, makes a row per entry and hands it to add_row, which fixes the texts and
 * the enabled state at that moment. A row carries a copy of its item beside the list and position
 * it came from, so describe_item first asks entry() whether that place still holds the same id.
 */
#include "camp/items/itemlike.h"

#include <algorithm>
#include <string>

#include "camp/items/effect_part.h"
#include "camp/items/tidy.h"
#include "camp/system.h"
#include "camp/viewers/balloon_viewer.h"
#include "camp/viewers/status_viewer.h"
#include "core/any.h"
#include "core/sound/sound.h"
#include "data/btConfig.h"
#include "data/btText.h"
#include "data/camp_io.h"
#include "data/fld.h"
#include "data/image_table.h"
#include "data/info_records.h"
#include "ui/widget/menu.h"

namespace ostrel::camp {

namespace {

constexpr std::int32_t kRefineCapId = 10;

std::int32_t refine_cap() { return data::config_t::instance().get_int(kRefineCapId, 99); }

}  // namespace

// ---- item rows ----

data::item_t* item_data_t::holding_t::entry(const data::item_t& item) const {
  if (!list) return nullptr;
  std::vector<data::item_t>& items = list->get().items;
  // Only the id is compared, so a changed level or count still passes as the same entry. The
  // pointer returned below points into the list's vector and must not be kept across a change of
  // the list.
  if (index >= items.size() || items[index].id != item.id) return nullptr;
  return &items[index];
}

std::pair<std::int32_t, std::int32_t> item_data_t::key() const {
  // A single piece is told apart by its level, a stack is not: a piece of id 500 at level 7 gives
  // (500, 7), a stack of id 500 gives (500, 0).
  return {item.id, item.single() ? item.level : 0};
}

basic_string_t item_data_t::label() const {
  std::int32_t icon = 0;
  if (item.single() && item.holder != 0) {
    // The low 20 bits of the holder select the image: holder 0x00300012 looks up 0x21100012. A
    // failed lookup leaves the icon at 0.
    const auto holder_image = static_cast<std::int32_t>(0x21100000u | (static_cast<std::uint32_t>(item.holder) & 0xfffffu));
    if (const imageinf_t* record = find_image(holder_image)) icon = record->second_word;
  }
  std::string text;
  data::append_icon_markup(text, static_cast<std::uint32_t>(icon));
  text += item.name_text(0, 3, 8, 3, 8, true, true, false);
  return basic_string_t(std::string_view(text));
}

basic_string_t item_data_t::count_text() const {
  if (item.single()) return {};
  // One piece of an item that stacks to 20 still shows "x1"; with a stack limit of 1, or with no
  // master record, a count of 1 shows nothing.
  if (item.count > 1 || (item.master && item.master->stack_limit > 1)) {
    const std::string text = std::string("x").append(std::to_string(item.count));
    return basic_string_t(std::string_view(text));
  }
  return {};
}

bool item_data_t::can_shortcut() const {
  return item.master && item.master->kind >= 6 && item.master->kind <= 10 && item.identified();
}

void describe_refinement(system_t& system, const data::item_t& item, const info::skillinf_t& skill,
                         itemlike_data_t::parts_t& parts) {
  status_viewer_t* status = system.status_viewer.get();
  const std::int32_t player = system.io->player_id();
  if (!status || item.single() || skill.effect_type != 14 || player == 0) return;
  // The item would refine the worn weapon or armour: the status with the
  // worn item at its new level.
  const effect_part_t part = effect_part_of(skill);
  // The parameter picks the worn piece to raise, 7 for find_equipped and 8 for the shield. Any
  // other parameter ends at end() and adds nothing.
  data::item_list_t& belongings = data::game_sections().items.get();
  auto worn = part.parameter == 7   ? belongings.find_equipped(player)
              : part.parameter == 8 ? belongings.find_equipped_shield(player)
                                    : belongings.end();
  if (worn == belongings.end()) return;
  const std::int32_t cap = refine_cap();
  // The sum is taken in 64 bits so that it can't overflow before the clamp. With a cap of 99, a
  // worn level of 97 and a first word of 5 give 102, clamped to 99, and the status is told a
  // change of 2. At the cap the level stays the same and no preview is added.
  const std::int64_t raised = static_cast<std::int64_t>(worn->level) + part.first_word;
  const auto level = static_cast<std::int32_t>(std::clamp<std::int64_t>(raised, -cap, cap));
  if (level == worn->level) return;
  data::item_t refined = *worn;
  refined.level = level;
  parts.push_back(status->push_equipment(&refined, true, level - worn->level));
}

void item_data_t::describe_item(parts_t& parts, std::int32_t mode) const {
  // The place is a second base beside the item, so only a cast at run time finds it; a row without
  // a place gives null and is treated as lying outside the belongings.
  const auto* holding = dynamic_cast<const holding_t*>(this);
  // A row whose entry has gone (the list changed under the menu) shows
  // nothing of a list that no longer holds it.
  if (holding && !holding->entry(item)) return;
  io_t& io = *system->io;
  status_viewer_t* status = system->status_viewer.get();
  if (item.id != 0 && item.identified()) {
    const std::int32_t kind = item.master ? item.master->kind : 0;
    const info::skillinf_t* skill = fld_t<info::skillinf_t>::instance().find(item.id);
    if (kind == 6) {
      if (skill) system->keep_view(parts, io.area_info_at(skill, &item));
    } else if (!item.single() && skill) {
      system->keep_view(parts, io.area_info(skill));
    }

    const std::int32_t player = io.player_id();
    if (skill) describe_refinement(*system, item, *skill, parts);

    if (status && kind >= 7 && kind <= 9) {
      // Comparing the address of the list section tells the belongings from every other list a row
      // may lie in.
      const bool in_belongings = holding && holding->list == &data::game_sections().items;
      if (mode == 3) mode = in_belongings && item.single() && item.holder == player ? 2 : 1;
      adjust_describe_mode(mode);
      if (mode < 0) {
        if (item.level < refine_cap()) {
          data::item_t raised = item;
          // The mode is negative, so subtracting it raises the level: level 4 with mode -3
          // previews level 7. The copy loses its holder before the check, so it is tested as a
          // piece nobody wears. This branch adds its own balloon and returns, which keeps the
          // plain balloon at the end from being added too.
          raised.level = static_cast<std::int32_t>(
              std::clamp<std::int64_t>(static_cast<std::int64_t>(item.level) - mode, INT32_MIN, INT32_MAX));
          raised.holder = 0;
          if (raised.can_equip_by(player) == data::kItemAllowed)
            parts.push_back(status->push_equipment(&raised, true, 0));
          if (system->balloon_viewer) parts.push_back(system->balloon_viewer->describe_item(item, -mode));
          return;
        }
        // An item already at the cap has no refinement to preview and falls back to the plain
        // comparison.
        mode = 1;
      }
      if (mode == 1) {
        const bool can_wear = in_belongings ? io.can_equip(static_cast<std::int32_t>(holding->index), true)
                                            : item.can_equip_by(player) == data::kItemAllowed;
        if (can_wear) parts.push_back(status->push_equipment(&item, true, 0));
      } else if (mode == 2 && in_belongings) {
        // The status gets the list's own entry here, not the row's copy; entry() was found
        // non-null at the top.
        parts.push_back(status->push_equipment(holding->entry(item), false, 0));
      }
    }
  }
  // Reached for unidentified items and id 0 as well, which get the balloon but none of the
  // previews above.
  if (system->balloon_viewer) parts.push_back(system->balloon_viewer->describe_item(item, 0));
}

belongings_item_data_t::belongings_item_data_t(system_t* system, const data::item_t& item, std::uint32_t index)
    : packed_items_item_data_t(system, item, &data::game_sections().items, index) {}

// ---- plug-ins ----

bool itemlike_plugin_t::balloon_in_dungeon() { return system->io->in_dungeon(); }

std::int32_t itemlike_plugin_t::decide_command(text_id, bool enabled, inputter::state_t&) {
  if (enabled) return -2;
  sound::play_se("se003");
  return 0;
}

void add_row(widget::menu::menu_t& menu, std::unique_ptr<itemlike_data_t> row) {
  // The texts, the state and the colour must be read before the row is moved into the shared
  // pointer, which leaves `row` null. The boxed flag is what the menu tests on a decision, so a
  // row doesn't become enabled until the menu is filled again.
  const basic_string_t label = row->label();
  const basic_string_t count = row->count_text();
  const bool enabled = row->enabled();
  const std::uint32_t colour = row->colour(enabled);
  std::shared_ptr<const itemlike_data_t> shared(std::move(row));
  menu.add_pair(std::string(label.view()), std::string(count.view()),
                any::CAny::box(row_value_t{std::move(shared), enabled}), colour);
}

basic_string_t packed_itemlike_plugin_t::row_prefix() { return basic_string_t("{00}{00}"); }

void packed_itemlike_plugin_t::add_rows(widget::menu::menu_t& menu, itemlike_menu_t&) {
  if (!list) return;
  const std::vector<data::item_t>& items = list->get().items;
  for (std::size_t i = 0; i < items.size(); ++i) {
    std::unique_ptr<itemlike_data_t> row;
    // make_row may leave the row null to skip an entry; the rows after it still carry their true
    // list positions, not their row numbers.
    make_row(row, items[i], static_cast<std::uint32_t>(i));
    if (row) add_row(menu, std::move(row));
  }
}

std::vector<std::int32_t> packed_itemlike_plugin_t::tidy_keys() {
  return {114, 117, 122, 123, 124, 125, 126, 127, 128, 129, 130, 131, 132, 133, 134, 135, 136, 137, 138};
}

data::item_list_t* packed_itemlike_plugin_t::tidy_list() { return list ? &list->get_for_update() : nullptr; }

void packed_itemlike_plugin_t::tidy_by(std::int32_t key) {
  data::item_list_t* items = tidy_list();
  if (!items) return;
  io_t& io = *system->io;
  tidy(*items, key, io.player_id(), io.player_base_params());
}

belongings_plugin_t::belongings_plugin_t(system_t* system)
    : itemlike_plugin_t(system), packed_itemlike_plugin_t(system, &data::game_sections().items) {
  system->io->player_hook();
}

std::pair<bool, std::int32_t> find_in_belongings(const belongings_reference_t& reference) {
  if (reference.elsewhere != 0) return {true, -1};
  if (reference.id == 0) return {false, -1};
  const std::vector<data::item_t>& items = data::game_sections().items.get().items;
  const auto size = static_cast<std::int32_t>(items.size());
  const auto matches = [&](std::int32_t i) { return items[static_cast<std::size_t>(i)].id == reference.id; };
  // Starting at the hint favours the same or a later copy when an id occurs twice. With copies at
  // 1 and 5 in a list of 7, hint 3 finds 5, while hint 6 finds nothing to the end and restarts to
  // find 1. A hint outside the list goes straight to the full search.
  if (reference.index_hint >= 0 && reference.index_hint < size) {
    for (std::int32_t i = reference.index_hint; i < size; ++i)
      if (matches(i)) return {true, i};
  }
  for (std::int32_t i = 0; i < size; ++i)
    if (matches(i)) return {true, i};
  return {false, -1};
}

}  // namespace ostrel::camp
