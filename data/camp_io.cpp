/*
 * Answers the camp menus from the saved game sections and applies their changes there. Menus name
 * an item by its list index, which entry_at turns into a pointer or null. Changes reach a list
 * through get_for_update, and those that take a worn item off also invalidate the passives.
 * Several actions check little beyond the index, so a caller asks the matching can_ method first.
 */
#include "data/camp_io.h"

#include <algorithm>
#include <cfloat>
#include <cstdio>

#include "base/float_cast.h"
#include "data/btConfig.h"
#include "data/btText.h"
#include "data/info_records.h"
#include "data/master_rows.h"
#include "data/passives.h"

namespace ostrel::data {

namespace {

// The pointer leads into the list's vector, so adding or erasing entries can invalidate it.
item_t* entry_at(item_list_section& list, std::int32_t index) {
  auto& items = list.get().items;
  if (index < 0 || static_cast<std::size_t>(index) >= items.size()) return nullptr;
  return &items[static_cast<std::size_t>(index)];
}

// Kinds 7, 8 and 9 fill the weapon, shield and accessory slots of the status sheet, in that order.
bool is_equipment_kind(const item_t& item) {
  return item.master && (item.master->kind == 7 || item.master->kind == 8 || item.master->kind == 9);
}

// The skill row whose id is the item's id: what the item does when used.
const info::skillinf_t* item_skill(const item_t& item) { return fld_t<info::skillinf_t>::instance().find(item.id); }

// A stack that acts on the game data when used outside a dungeon; with
// `for_use`, the rule of an actual use.
bool usable_stack(const item_t& entry, bool for_use) {
  if (!entry.master || entry.single()) return false;
  const std::int32_t category = entry.master->effect_present;
  const info::skillinf_t* skill = item_skill(entry);
  const std::int32_t effect = skill ? skill->effect_type : 0;
  // The two rules differ only in category 2, which passes the general check but not the one for an
  // actual use. Without a skill row the effect is 0, so categories 3 and 4 fail both.
  if (for_use) return (category == 3 || category == 4) && (effect == 15 || (effect == 14 && category == 4));
  return category == 2 || (category == 3 && effect == 15) || (category == 4 && (effect == 14 || effect == 15));
}

}  // namespace

std::int32_t io_t::player_id() { return ivalue(0); }

std::pair<double, double> io_t::player_hit_points() {
  // One stored figure fills both halves of the pair, never below 0.
  const double hp = std::max(status_section().get().hit_points, 0.0);
  return {hp, hp};
}

std::pair<std::int32_t, std::int32_t> io_t::player_magic_points() {
  // Stored points are held between 0 and value 14: with value 14 at 50, a stored 70 gives 50 and a
  // stored -5 gives 0. A negative value 14 counts as 0.
  const std::int32_t v = std::max(std::min(std::max(ivalue(14), 0), status_section().get().magic_points), 0);
  return {v, v};
}

camp::level_info_t io_t::player_level_info() {
  const level_record_t& pc = pc_section();
  camp::level_info_t info;
  info.player_id = player_id();
  info.level = pc.level;
  info.best_level = pc.best_level;
  // From the level in config id 6 upwards, both experience fields stay 0.
  if (pc.level < config_t::instance().get_int(6, 1)) {
    info.experience = pc.experience;
    const std::int64_t next = fld_t<info::levelinf_t>::instance().exp_for(pc.level + 1);
    // At least 1 is shown below that level: a threshold of 500 with 480 gained gives 20, with 500
    // gained it gives 1.
    info.experience_to_next = static_cast<std::int32_t>(std::max<std::int64_t>(1, next - pc.experience));
  }
  return info;
}

param_block_t io_t::player_base_params() {
  const info::unitinf_t* row = find_unit_row(player_id());
  if (!row) return {};
  return unit_params(pc_section().level, false, false, false, *row);
}

// Sums base, equipment and passive bonus for the current gear, and again with the previewed item.
// With base 10, bonus 2 and gear worth 5 now and 8 in the preview, the sheet shows 17 and a change
// of 3.
camp::status_sheet_t io_t::status_sheet(const item_t* preview, bool replace, std::uint32_t colour) {
  camp::status_sheet_t sheet;
  const std::int32_t player = player_id();
  item_list_t& belongings = game_sections().items.get();
  const param_block_t base = player_base_params();
  const param_block_t bonus = passive_param_bonus(base);
  const param_block_t worn = equipment_params(base, player, belongings, nullptr, true);
  for (int i = 0; i < 4; ++i) sheet.now[i] = saturate_to_int32(base[i] + worn[i] + bonus[i]);
  if (preview) {
    const param_block_t with = equipment_params(base, player, belongings, preview, replace);
    for (int i = 0; i < 4; ++i) {
      // Subtracted in 64 bits, since two 32-bit values can lie further apart than 32 bits hold.
      const std::int64_t change = static_cast<std::int64_t>(saturate_to_int32(base[i] + with[i] + bonus[i])) - sheet.now[i];
      sheet.change[i] = static_cast<std::int32_t>(std::clamp<std::int64_t>(change, INT32_MIN, INT32_MAX));
    }
  }
  // A colour that survives this line implies a preview, which lets the naming loop below read it
  // without a null check.
  if (!(preview && replace && preview->single())) colour = 0;
  // Holder 0 means nobody wears the item, so player 0 would otherwise match every unworn one.
  if (player == 0) return sheet;
  for (const item_t& entry : belongings.items) {
    if (!entry.single() || !entry.master || entry.holder != player) continue;
    const std::int32_t kind = entry.master->kind;
    // Keeps kind - 7 within the three name slots.
    if (kind < 7 || kind > 9) continue;
    // Naming may decide an undecided identification; the list stays as it is.
    item_t named = entry;
    std::string text;
    // Matched by id, not by entry. Colour 0xFF8000 and level 3 append " [ff8000]+3[]".
    if (colour != 0 && entry.id == preview->id) {
      char mark[48];
      std::snprintf(mark, sizeof mark, " [%02x%02x%02x]%+d[]", static_cast<unsigned>(colour >> 16 & 0xFF),
                    static_cast<unsigned>(colour >> 8 & 0xFF), static_cast<unsigned>(colour & 0xFF), preview->level);
      text = named.name_text(0, 3, 8, 3, 8, true, false, false) + mark;
    } else {
      text = named.name_text(0, 3, 8, 3, 8, true, true, false);
    }
    sheet.names[kind - 7] = basic_string_t(std::string_view(text));
  }
  return sheet;
}

camp::skill_list_t io_t::player_skill_list() {
  // Goes by the best level reached, not the current one.
  return valet_master_skills(player_id(), pc_section().best_level, 0);
}

basic_string_t io_t::name_text(std::int32_t id, const info::skillinf_t*) {
  // Variant 1 is the second element of the name's array; a name stored as a single text gives an
  // empty result.
  return text_t::instance().find_variant(1, id, 1);
}

bool io_t::can_add_to_belongings(const item_t& item) {
  // A worn single item is refused before the list is asked.
  if (item.single() && item.holder != 0) return false;
  return game_sections().items.get().can_add(item) == kItemAllowed;
}

std::int32_t io_t::add_to_belongings(const item_t& item) {
  item_list_t& items = game_sections().items.get_for_update();
  // The end is read after the add: a single item goes where the old end was.
  const auto added = items.add(item);
  return added != items.end() ? 2 : -1;
}

bool io_t::can_remove(item_list_section& list, std::int32_t index) {
  const item_t* entry = entry_at(list, index);
  if (!entry) return false;
  // Only a sealed single item that is being worn is refused.
  return !(entry->single() && entry->sealed() && entry->holder != 0);
}

camp::count_result_t io_t::remove_count(item_list_section& list, std::int32_t index, std::int32_t count) {
  if (!entry_at(list, index)) return {-1, 0};
  list.get_for_update();
  if (count == 0) return {2, 0};
  // Fetched after get_for_update, and not to be touched once the erase below has run.
  item_t& entry = *entry_at(list, index);
  std::int32_t removed = 0;
  // Takes one piece per pass. Removing 3 from a stack of 5 leaves 2 and reports 3; asking for 9
  // lowers it to 1, erases the entry and reports 5. A negative count removes nothing.
  while (removed < count) {
    if (!entry.single() && entry.count > 1) {
      --entry.count;
      ++removed;
      continue;
    }
    // A worn item is taken off before it is erased, so that its passives stop counting.
    if (entry.single() && !entry.sealed() && entry.holder != 0) {
      entry.holder = 0;
      invalidate_passives();
    }
    auto& items = list.content.items;
    items.erase(items.begin() + index);
    ++removed;
    break;
  }
  return {2, removed};
}

bool io_t::can_refine(item_list_section& list, std::int32_t index, std::int32_t sign) {
  const item_t* entry = entry_at(list, index);
  if (!entry || !is_equipment_kind(*entry)) return false;
  const std::int32_t cap = config_t::instance().item_level_cap();
  // Stacks count as level 0 here, whatever their level field holds.
  const std::int32_t level = entry->single() ? entry->level : 0;
  return sign < 0 ? level > -cap : level < cap;
}

camp::count_result_t io_t::refine(item_list_section& list, std::int32_t index, std::int32_t delta) {
  if (delta == 0) return {-1, 0};
  list.get_for_update();
  item_t* entry = entry_at(list, index);
  const std::int32_t cap = config_t::instance().item_level_cap();
  if (!entry) return {2, 0};
  const std::int32_t old = entry->level;
  if (delta > 0 && old < cap) {
    // Added in 64 bits so a large delta cannot overflow before the cap applies. With cap 99, level
    // 95 plus 10 becomes 99 and the reported change is 4.
    entry->level = static_cast<std::int32_t>(std::min<std::int64_t>(static_cast<std::int64_t>(old) + delta, cap));
  } else if (delta < 0 && old > -cap) {
    entry->level = static_cast<std::int32_t>(std::max<std::int64_t>(static_cast<std::int64_t>(old) + delta, -cap));
  }
  // The code is 2 even when the cap left no room, so the count tells whether the level moved.
  return {2, entry->level - old};
}

bool io_t::can_move(item_list_section& target, item_list_section& source, std::int32_t index) {
  item_t* entry = entry_at(source, index);
  if (!entry) return false;
  return target.get().can_move(source.get(), *entry) == kItemAllowed;
}

std::int32_t io_t::move(item_list_section& target, item_list_section& source, std::int32_t index, bool all) {
  if (!entry_at(source, index)) return -1;
  item_list_t& to = target.get_for_update();
  item_list_t& from = source.get_for_update();
  to.move(from, from.items[static_cast<std::size_t>(index)], all);
  // Answers 1 for any valid index; whether the move is allowed is for can_move to say.
  return 1;
}

bool io_t::can_use_item(std::int32_t index) {
  item_list_section& belongings = game_sections().items;
  belongings.get_for_update();
  const item_t* entry = entry_at(belongings, index);
  return entry && usable_stack(*entry, false);
}

std::int32_t io_t::use_item(std::int32_t index, inputter::state_t&, const item_t* second, const item_t* third) {
  item_list_section& belongings = game_sections().items;
  item_t* entry = entry_at(belongings, index);
  // The second and third items are only tested for null.
  if (!entry || !second || !third || !usable_stack(*entry, true)) return -1;
  auto& items = belongings.get_for_update().items;
  if (entry->count > 1) {
    --entry->count;
    return 1;
  }
  // The last piece takes the entry with it, which shifts later indexes down by one.
  items.erase(items.begin() + index);
  return 4;
}

bool io_t::can_equip(std::int32_t index, bool flag) {
  item_list_section& belongings = game_sections().items;
  item_t* entry = entry_at(belongings, index);
  const int code = entry ? belongings.get().can_equip(*entry, entry, player_id()) : kItemNotInList;
  // The flag lets a locked result pass; other refusals stand.
  return code == kItemAllowed || (code == kItemLocked && flag);
}

bool io_t::can_unequip(std::int32_t index, bool flag) {
  item_list_section& belongings = game_sections().items;
  const item_t* entry = entry_at(belongings, index);
  if (!entry) return false;
  const int code = belongings.get().can_unequip(*entry);
  return code == kItemAllowed || (code == kItemLocked && flag);
}

std::int32_t io_t::equip(std::int32_t index, inputter::state_t&) {
  item_list_section& belongings = game_sections().items;
  if (!entry_at(belongings, index)) return -1;
  item_list_t& items = belongings.get_for_update();
  // The kind-107 answer goes in as a callback on this object, so a derived class's override is the
  // one that replies.
  items.equip(items.items[static_cast<std::size_t>(index)], player_id(), in_dungeon(),
              [this] { return player_has_kind_107(); });
  return 2;
}

std::int32_t io_t::unequip(std::int32_t index) {
  item_list_section& belongings = game_sections().items;
  if (!entry_at(belongings, index)) return -1;
  item_t& entry = belongings.get_for_update().items[static_cast<std::size_t>(index)];
  // An item nobody wears still answers 2, but leaves the passives alone.
  if (entry.single() && entry.holder != 0) {
    entry.holder = 0;
    invalidate_passives();
  }
  return 2;
}

// The data:: prefix picks the free function; without it the call would find this method and
// recurse without end.
param_block_t io_t::passive_param_bonus(const param_block_t& base) { return data::passive_param_bonus(base); }

}  // namespace ostrel::data
