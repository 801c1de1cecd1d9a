/*
 * Turns the stored shortcut slots into rows of an itemlike menu and carries out the one chosen.
 * open_shortcuts_menu makes the menu with a plugin, whose add_rows splits each stored word into an
 * id and an extra value and picks the row type from them. A row for a held item settles on one
 * action number, which its greying, its description and its execution then share. Skill rows take
 * most behaviour from the list they belong to and add only the slot's label and their own
 * availability test.
 */
#include "camp/valets/shortcuts_menu.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <string>

#include "base/log_print.h"
#include "camp/items/itemlike_menu.h"
#include "camp/items/target_menu.h"
#include "camp/system.h"
#include "camp/viewers/balloon_viewer.h"
#include "core/pre_shared.h"
#include "core/sound/sound.h"
#include "data/btText.h"
#include "data/camp_io.h"
#include "data/fld.h"
#include "data/game_sections.h"
#include "data/image_table.h"
#include "data/info_records.h"
#include "data/item.h"
#include "data/master_rows.h"

namespace ostrel::camp {

namespace {

// Compared with the top byte of a slot's id: 0x10000020 >> 24 is 0x10, a skill. An id of neither
// kind is looked up as an item.
constexpr std::int32_t kSkillKind = 0x10;
constexpr std::int32_t kDevilKind = 0x12;
constexpr std::int32_t kEmptySlotText = 148;
// Indexed by action - 8, so the order must follow actions 8, 9 and 10.
constexpr std::int32_t kActionSkills[3] = {0x10000020, 0x10000029, 0x1000002A};

std::string slot_label(std::int32_t slot, std::int32_t icon, std::string_view name) {
  std::string label = std::to_string(slot) + ' ';
  data::append_icon_markup(label, static_cast<std::uint32_t>(icon));
  label += name;
  return label;
}

// Every "{hex digits}" code of the text left out.
std::string without_icon_codes(const std::string& text) {
  // "{1f}Sword" becomes "Sword", and "{}" goes too. A brace with another character inside, or with
  // no closing one, is copied as it stands.
  std::string out;
  std::size_t i = 0;
  while (i < text.size()) {
    if (text[i] == '{') {
      std::size_t end = i + 1;
      while (end < text.size() && std::isxdigit(static_cast<unsigned char>(text[end]))) ++end;
      if (end < text.size() && text[end] == '}') {
        i = end + 1;
        continue;
      }
    }
    out += text[i++];
  }
  return out;
}

// A null row counts as not stackable.
bool stackable(const info::unitinf_t* row) { return row && (row->kind == 6 || row->kind == 10 || row->kind == 11); }

}  // namespace

// ---- a held item ----

shortcuts_menu_t::have_data_t::have_data_t(system_t* system, const data::item_t& item, std::uint32_t index,
                                           std::int32_t slot)
    : item_data_t(system, item), item_data_t::holding_t{&data::game_sections().items, index}, common_data_t(slot) {}

basic_string_t shortcuts_menu_t::have_data_t::label() const {
  std::int32_t icon = 0;
  if (item.single() && item.holder != 0) {
    // The image id is the fixed upper part with the holder's low 20 bits: holder 0x12 gives
    // 0x21100012. With no holder or no such image record the icon stays 0.
    const auto image = static_cast<std::int32_t>(0x21100000u | (static_cast<std::uint32_t>(item.holder) & 0xfffffu));
    if (const imageinf_t* record = find_image(image)) icon = record->second_word;
  }
  // Only the item's name is stripped; the holder's icon is added afterwards by slot_label and so
  // stays.
  const std::string name = without_icon_codes(item.name_text(0, 5, 10, 3, 8, true, true, false));
  return basic_string_t(std::string_view(slot_label(slot, icon, name)));
}

// 0 means not decided yet. The first caller fixes the answer for this row and for copies made from
// it later, so a change in the game state shows only in a newly built row. The tests run in order
// of precedence: equipping or taking off comes before use, and use before the dungeon actions.
std::int32_t shortcuts_menu_t::have_data_t::decided_action() const {
  if (action != 0) return action;
  io_t& io = *system->io;
  const auto at = static_cast<std::int32_t>(index);
  // A row whose entry has gone can do nothing.
  if (!entry(item)) return action = 1;
  // When the equip or unequip test fails the item is not refused yet; it goes on to the use tests
  // below.
  if (item.single()) {
    if (item.holder == io.player_id()) {
      if (io.can_unequip(at, false)) return action = 7;
    } else if (io.can_equip(at, false)) {
      return action = 6;
    }
  }
  // Negative ends the search with nothing to do, 0 skips to the equipment tests, and a positive
  // state allows a list or plain use.
  const std::int32_t use = io.item_use_state(at);
  if (use < 0) return action = 1;
  if (use > 0 && item.master) {
    if (stackable(item.master)) {
      // Other values leave the switch and can still become plain use through the flag test below.
      switch (item.master->effect_present) {
        case 1: return action = 2;
        case 2: return action = 3;
        case 3: return action = 4;
        case 6: return action = 11;
        default: break;
      }
    }
    if ((item.master->pad70[1] & 0x04u) == 0) return action = 5;
  }
  if (!io.can_use_equipment(at, false)) return action = 1;
  if (io.item_use_area(at, 0)) return action = 8;
  // 9 is also the fallback when none of the three tests holds. 10 needs range 2, or area 2 without
  // area 1.
  if (!io.item_use_range(at, 2) && (io.item_use_area(at, 1) || !io.item_use_area(at, 2))) return action = 9;
  return action = 10;
}

// Actions 1, 3 aside, 6 and 7 add no view of their own.
void shortcuts_menu_t::have_data_t::describe(parts_t& parts) const {
  io_t& io = *system->io;
  switch (decided_action()) {
    case 2:
    case 3:
    case 4:
    case 11:
      if (std::shared_ptr<void> view = io.player_cells()) parts.push_back(std::move(view));
      break;
    case 5:
      if (const info::skillinf_t* skill = fld_t<info::skillinf_t>::instance().find(item.id))
        system->keep_view(parts, io.area_info(skill));
      break;
    case 8:
    case 9:
    case 10:
      // decided_action has filled `action` by now, and these cases keep the index within 0 to 2.
      if (const info::skillinf_t* skill = fld_t<info::skillinf_t>::instance().find(kActionSkills[action - 8])) {
        const bool own_skill = !item.single() && item.identified();
        system->keep_view(parts, io.area_info_at(skill, own_skill ? &item : nullptr));
      }
      break;
    default: break;
  }
}

// Returns 0 when a further list opened, 6 when the action was carried out, and -1 when nothing was
// done.
std::int32_t shortcuts_menu_t::have_data_t::execute(itemlike_menu_t& menu, menu2::CMenu2Item&,
                                                    inputter::state_t& state, bool) const {
  io_t& io = *system->io;
  const std::int32_t act = decided_action();
  const auto at = static_cast<std::int32_t>(index);
  std::unique_ptr<itemlike_plugin_t> plugin;
  switch (act) {
    case 2: plugin = std::make_unique<appraise_menu_t::plugin_t>(system, item.id, at); break;
    case 4: plugin = std::make_unique<extra_menu_t::plugin_t>(system, item.id, at); break;
    case 11: plugin = std::make_unique<transfer_menu_t::plugin_t>(system, item.id, at); break;
    default: break;
  }
  if (plugin) return menu.open_item_menu(std::move(plugin), state) ? 0 : -1;

  // Stays -1 for a vanished entry and for actions without a case below, such as 1 and 3, so these
  // end in the refusal sound.
  std::int32_t result = -1;
  // The list may have changed under the menu: the entry is checked first.
  const bool present = entry(item) != nullptr;
  if (present) {
    switch (act) {
      case 5: result = io.use_item(at, state, nullptr, nullptr); break;
      case 6: result = io.equip(at, state); break;
      case 7: result = io.unequip(at); break;
      case 8:
      case 9:
      case 10: result = io.item_use(at, state, act - 8); break;
      default: break;
    }
  }
  // Only -1 is a refusal; any other result, 0 included, counts as done.
  if (result == -1) {
    sound::play_se("se003");
    return -1;
  }
  state.input_ready = false;
  sound::play_se("se001");
  print_log("camp: shortcut %d used (action %d)", slot, act);
  return 6;
}

// ---- an item not at hand ----

basic_string_t shortcuts_menu_t::devoid_data_t::label() const {
  std::string text = slot_label(slot, 0, data::text_t::instance().find(1, item.id).view());
  // The level was taken from the slot's extra value in add_rows: 3 adds " +3", -1 adds " -1", and
  // 0 adds nothing.
  if (item.single() && item.level != 0) {
    char level[16];
    std::snprintf(level, sizeof level, " %+d", item.level);
    text += level;
  }
  return basic_string_t(std::string_view(text));
}

void shortcuts_menu_t::devoid_data_t::describe(parts_t& parts) const {
  if (system->balloon_viewer) parts.push_back(system->balloon_viewer->describe_item(item, 0));
}

// ---- an empty slot ----

basic_string_t shortcuts_menu_t::empty_data_t::label() const {
  return basic_string_t(std::string_view(slot_label(slot, 0, data::text_t::instance().find(0, kEmptySlotText).view())));
}

// ---- skill slots ----

template <class menu_t>
basic_string_t shortcuts_menu_t::skill_data_t<menu_t>::label() const {
  // A summon row is named after its unit, the others after their skill. Members of the base are
  // reached through `this->` because the base depends on menu_t.
  std::int32_t id = 0;
  if constexpr (std::is_same_v<menu_t, summon2_menu_t>)
    id = this->unit_id;
  else
    id = this->skill;
  return basic_string_t(std::string_view(slot_label(slot, 0, data::text_t::instance().find(1, id).view())));
}

template <class menu_t>
bool shortcuts_menu_t::skill_data_t<menu_t>::enabled() const {
  // Availability was fixed when the row was built; the tests below ask the game again on each
  // call.
  if (!available) return false;
  io_t& io = *this->system->io;
  if constexpr (std::is_same_v<menu_t, skill_menu_t>) {
    return this->summon || io.dungeon_set_check(this->skill_row);
  } else if constexpr (std::is_same_v<menu_t, devil_menu_t>) {
    return this->usable && io.hit_table_check(this->skill_row);
  } else if constexpr (std::is_same_v<menu_t, repos_menu_t>) {
    return valet_active() && io.dungeon_set_check(this->skill_row);
  } else {
    // The row may have been built with a null skill record, which keeps it grey.
    return this->skill_row && io.valet_can_join(this->unit_id);
  }
}

// The templates' bodies are in this source file, so each list type needs its instantiation here
// for other files to link against it.
template class shortcuts_menu_t::skill_data_t<skill_menu_t>;
template class shortcuts_menu_t::skill_data_t<devil_menu_t>;
template class shortcuts_menu_t::skill_data_t<repos_menu_t>;
template class shortcuts_menu_t::skill_data_t<summon2_menu_t>;

// ---- the list ----

basic_string_t shortcuts_menu_t::plugin_t::header_text() { return data::text_t::instance().find(0, 64); }

void shortcuts_menu_t::plugin_t::add_rows(widget::menu::menu_t& menu, itemlike_menu_t&) {
  io_t& io = *system->io;
  const data::shortcut_slots_t slots = data::shortcut_block();
  data::item_list_t& belongings = data::game_sections().items.get();
  const std::int32_t player = io.player_id();
  const skill_list_t skills = io.player_skill_list();
  const skill_list_t devils = io.hit_table_entries();
  // Finds the first entry with this skill id, passing over entries with no slot. The pointer leads
  // into the list given, so it is good only while that list lives.
  const auto holds = [](const skill_list_t& list, std::int32_t id) -> const info::slot_ref_t* {
    for (const info::slot_ref_t& entry : list)
      if (entry.slot && entry.slot->skill_id == id) return &entry;
    return nullptr;
  };
  auto& skill_table = fld_t<info::skillinf_t>::instance();

  for (std::size_t i = 0; i < slots.size(); ++i) {
    // The low 32 bits are the id and the high 32 the extra value: 0x0000000310000020 gives id
    // 0x10000020 and extra 3.
    const auto id = static_cast<std::int32_t>(static_cast<std::uint32_t>(slots[i]));
    const auto extra = static_cast<std::int32_t>(static_cast<std::uint32_t>(slots[i] >> 32));
    const auto slot = static_cast<std::int32_t>((i + 1) % 10);
    // Shifted as unsigned, so an id with its top bit set gives no negative kind.
    const std::int32_t kind = static_cast<std::int32_t>(static_cast<std::uint32_t>(id) >> 24);
    std::unique_ptr<itemlike_data_t> row;
    if (kind == kSkillKind) {
      std::int32_t skill = id;
      bool available = false;
      bool plain = false;
      // The shared key stands for the first of the player's skills that answers to it. With no
      // match the key itself stays as the skill and the row is grey.
      if (id == kCommonSkillKey) {
        for (const info::slot_ref_t& entry : skills) {
          const info::skillinf_t* record = entry.slot ? skill_table.find(entry.slot->skill_id) : nullptr;
          if (record && skill_shares_key(*record)) {
            skill = record->id;
            available = true;
            break;
          }
        }
        plain = true;
      }
      const info::skillinf_t* record = skill_table.find(skill);
      if (!plain && record && is_repos_skill(*record)) {
        row = std::make_unique<skill_data_t<repos_menu_t>>(slot, valet_active(), system, skill);
      } else if (!plain) {
        // For a skill slot the extra value may name a stored unit; if it is not in the map, the
        // ordinary skill row is made below.
        available = holds(skills, skill) != nullptr;
        if (extra != 0 && data::unit_entry_map().count(extra) != 0)
          row = std::make_unique<skill_data_t<summon2_menu_t>>(slot, available, system, extra, record);
      }
      if (!row) row = std::make_unique<skill_data_t<skill_menu_t>>(slot, available, system, skill);
    } else if (kind == kDevilKind) {
      const info::slot_ref_t* held = holds(devils, id);
      // Without a held entry this is true, but the row is unavailable then anyway.
      const bool usable = !held || held->flag != 0;
      row = std::make_unique<skill_data_t<devil_menu_t>>(slot, held != nullptr, system, id, usable);
    } else {
      const auto found = belongings.find_best(id, extra, player);
      if (found != belongings.end()) {
        // The index is the entry's place in the belongings now; the row passes it to the game's
        // item calls, and execute checks the entry before acting.
        row = std::make_unique<have_data_t>(system, *found, static_cast<std::uint32_t>(found - belongings.begin()),
                                            slot);
      } else if (const info::unitinf_t* master = id != 0 ? data::find_unit_row(id) : nullptr) {
        data::item_t item(master, 2);
        // The extra value is a level only for a single item; for others it is left unused here.
        if (item.single()) item.level = extra;
        row = std::make_unique<devoid_data_t>(system, item, slot);
      } else {
        row = std::make_unique<empty_data_t>(system, slot);
      }
    }
    // Every slot hands over a row, even an empty one, so the row order matches the slot order the
    // starting cursor counts in.
    add_row(menu, std::move(row));
  }
}

// `slot` counts from 0 and becomes the starting cursor; the log shows it as labelled, so 9 prints
// as 0. A menu that was made but did not attach is reported as null.
std::shared_ptr<itemlike_menu_t> open_shortcuts_menu(system_t& system, std::int32_t slot) {
  auto menu = pre_shared::make_pre_shared<itemlike_menu_t>(
      &system, node_t::path_t{}, std::make_unique<shortcuts_menu_t::plugin_t>(&system, slot), pass_through_handler);
  if (!menu || !menu->attached) return nullptr;
  print_log("camp: the shortcuts open on slot %d", (slot + 1) % 10);
  return menu;
}

}  // namespace ostrel::camp
