#include "data/script_bodies.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <vector>

#include <lua.hpp>

#include "base/random.h"
#include "data/info_records.h"
#include "data/passives.h"
#include "data/random_draws.h"
#include "data/shared_operations.h"
#include "data/valets.h"
#include "olib/odlNode.h"
#include "script/ScriptBinding.h"

namespace ostrel::data {

namespace {

std::int32_t best_exp_or_zero(const std::map<std::int32_t, std::int32_t>& map, std::int32_t id) {
  const auto it = map.find(id);
  return it == map.end() ? 0 : it->second;
}

void raise_best(std::map<std::int32_t, std::int32_t>& map, std::int32_t id, std::int32_t experience) {
  map[id] = std::max(best_exp_or_zero(map, id), experience);
}

xorshift128_t& reseed_engine() {
  static xorshift128_t engine = [] {
    xorshift128_t e{};
    fresh_uid(&e);
    return e;
  }();
  return engine;
}

}  // namespace

bool reset_status(bool to_first_level) {
  game_sections_t& s = game_sections();
  auto& bexp = s.bexp.get_for_update();
  level_record_t& pc = s.pc.get_for_update();
  if (pc.experience > 0) raise_best(bexp, 0, pc.experience);

  auto& valets = s.dvalet.get_for_update();
  for (auto it = valets.begin(); it != valets.end();) {
    if (it->second.flag) {
      it = valets.erase(it);
      continue;
    }
    if (it->second.id != 0 && it->second.levels.experience > 0) raise_best(bexp, it->second.id, it->second.levels.experience);
    ++it;
  }
  s.status.reset();
  invalidate_passives();

  if (!to_first_level) {
    const std::int32_t cap = info::level_cap(0);
    info::apply_experience(pc, std::max(pc.experience, best_exp_or_zero(bexp, 0)), cap);
    for (auto& [id, valet] : valets) {
      info::apply_experience(valet.levels, std::max(valet.levels.experience, best_exp_or_zero(bexp, id)), cap);
    }
  } else {
    auto first_level = [](info::level_record_t& r) {
      r.level = 1;
      r.experience = 0;
      r.best_level = std::max(r.best_level, 1);
    };
    first_level(pc);
    for (auto& entry : valets) first_level(entry.second.levels);
  }
  s.avalet.get_for_update().clear();
  return true;
}

bool reset_game_data() {
  xorshift128_t& engine = reseed_engine();
  for (unsigned index = 8; index <= 11; ++index) {
    const std::uint32_t word = engine.next();
    set_ivalue(index, static_cast<std::int32_t>(word));
  }
  game_sections().dungeon.reset();
  game_sections().dung2.reset();
  return true;
}

bool player_exists(std::int32_t id) { return game_sections().exist.get().count(id) != 0; }

void reset_active_valets() { game_sections().avalet.get_for_update().clear(); }

int BTL_AddValet(lua_State* L) {
  const std::int32_t id = script::bind::to_int32(lua_tonumber(L, 1));
  lua_settop(L, 0);
  std::int32_t answer = 0;
  bool made = false;
  if (id != 0) {
    if (valet_record(id)) {
      answer = id;
    } else if (create_valet_record(id, std::numeric_limits<std::int32_t>::max()).made_now) {
      answer = id;
      made = true;
    }
  }
  lua_pushnumber(L, answer);
  lua_pushboolean(L, made ? 1 : 0);
  return 2;
}

int BTL_ResetDisableZako(lua_State* L) {
  lua_settop(L, 0);
  return 0;
}

int BTL_GetCannotImportItems(lua_State* L) { return BTL_ResetDisableZako(L); }

void unselect_item() { clear_item_selection(); }

std::int32_t selected_item_group() {
  const item_selection_t& selection = item_selection();
  if (selection.made_item) return -1;
  game_sections_t& s = game_sections();
  if (selection.list == &s.items) return 1;
  if (selection.list == &s.strage) return 2;
  if (selection.list == &s.delivery) return 3;
  return 0;
}

bool select_item(item_list_section& list, std::int32_t position) {
  if (position == 0) {
    clear_item_selection();
    return false;
  }
  const std::size_t count = list.get().items.size();
  // A negative position counts past the end and never selects.
  const std::int64_t index = position > 0 ? static_cast<std::int64_t>(position) - 1
                                          : static_cast<std::int64_t>(count) - position;
  if (index < 0 || static_cast<std::uint64_t>(index) >= count) {
    clear_item_selection();
    return false;
  }
  select_entry(&list, static_cast<std::uint32_t>(index));
  return true;
}

bool find_item(item_list_section& list) {
  const item_t* target = selected_item();
  if (!target) {
    clear_item_selection();
    return false;
  }
  const item_t wanted = *target;
  auto& items = list.get().items;
  for (std::size_t i = 0; i < items.size(); ++i) {
    if (items[i].same_stack(wanted)) {
      select_entry(&list, static_cast<std::uint32_t>(i));
      return true;
    }
  }
  clear_item_selection();
  return false;
}

std::int32_t can_add_item(item_list_section& list) {
  item_selection_t& selection = item_selection();
  if (selection.list && !selection.made_item) {
    item_t* entry = selected_item();
    if (!entry) return kItemNotInList;
    return list.get().can_move(selection.list->get(), *entry);
  }
  if (!selection.made_item) return 2;
  if (selection.made_item->single() && selection.made_item->holder != 0) return kItemInvalid;
  return list.get().can_add(*selection.made_item);
}

bool add_item(item_list_section& list) {
  item_selection_t& selection = item_selection();
  if (selection.list && !selection.made_item) {
    item_t* entry = selected_item();
    item_list_section* source = selection.list;
    if (!entry || source == &list) {
      // Nothing can be received: said so rather than reported as done.
      clear_item_selection();
      return false;
    }
    item_list_t& from = source->get_for_update();
    item_list_t& to = list.get_for_update();
    const auto received = to.move(from, *entry, false).second;
    select_entry(&list, static_cast<std::uint32_t>(received - to.items.begin()));
    return true;
  }
  if (!selection.made_item) {
    clear_item_selection();
    return false;
  }
  item_list_t& to = list.get_for_update();
  const auto received = to.add(*selection.made_item);
  select_entry(&list, static_cast<std::uint32_t>(received - to.items.begin()));
  return true;
}

bool erase_items(std::int32_t id, std::int32_t count) {
  if (id == 0 || count < 1) return false;
  item_list_t& belongings = game_sections().items.get_for_update();
  auto& items = belongings.items;
  bool removed_entry = false;
  // Takes items from the entry at `index`; false once the request is met.
  auto consume = [&](std::size_t index) {
    item_t& entry = items[index];
    while (!entry.single() && entry.count > 1) {
      --entry.count;
      if (--count == 0) return false;
    }
    items.erase(items.begin() + static_cast<std::ptrdiff_t>(index));
    removed_entry = true;
    return --count > 0;
  };
  auto find_last = [&](bool equipped_too) -> std::ptrdiff_t {
    for (std::ptrdiff_t i = static_cast<std::ptrdiff_t>(items.size()) - 1; i >= 0; --i) {
      const item_t& e = items[static_cast<std::size_t>(i)];
      if (e.id == id && (equipped_too || !(e.single() && e.holder != 0))) return i;
    }
    return -1;
  };
  bool more = true;
  while (more) {
    const std::ptrdiff_t i = find_last(false);
    if (i < 0) break;
    more = consume(static_cast<std::size_t>(i));
  }
  while (more && count > 0) {
    const std::ptrdiff_t i = find_last(true);
    if (i < 0) break;
    item_t& entry = items[static_cast<std::size_t>(i)];
    if (entry.single() && entry.holder != 0 && belongings.can_unequip(entry) == kItemAllowed) {
      entry.holder = 0;
      invalidate_passives();
    }
    more = consume(static_cast<std::size_t>(i));
  }
  clear_item_selection();
  return removed_entry;
}

namespace {

// Words 6 and 7 of a row (the stack limit and the initial stack) for the
// stacking kinds; 1 for every other kind.
bool has_stack_words(const info::unitinf_t* row) {
  return row && (row->kind == 6 || row->kind == 10 || row->kind == 11);
}

}  // namespace

std::int32_t selected_item_stack_init(const info::unitinf_t* row) {
  return has_stack_words(row) ? row->initial_stack : 1;
}

std::int32_t selected_item_stack_limit(const info::unitinf_t* row) {
  return has_stack_words(row) ? row->stack_limit : 1;
}

namespace {

enum class store_destination_t { storage, parking };

store_destination_t store_destination(std::int32_t mode, const item_t& entry) {
  if (mode == 1) {
    return entry.master && (entry.master->flags72 >> 16 & 0x04) ? store_destination_t::storage
                                                                 : store_destination_t::parking;
  }
  if (mode == 2) {
    return entry.single() && entry.holder != 0 && !entry.sealed() ? store_destination_t::parking
                                                                  : store_destination_t::storage;
  }
  return store_destination_t::storage;
}

// Moves the last entry of `from` into `to` item by item until it has left
// `from`; false when it is still there.
bool move_last_entry(item_list_t& to, item_list_t& from) {
  const std::size_t before = from.items.size();
  while (from.items.size() == before) {
    // A move takes one item: the count goes down or the entry goes.
    const std::int32_t count = from.items.back().count;
    to.move(from, from.items.back(), false);
    if (from.items.size() == before && from.items.back().count >= count) return false;
  }
  return true;
}

struct remembered_item_t {
  std::int32_t id;
  std::int32_t holder;
  std::int32_t level;
  std::int32_t appends[2];
};

}  // namespace

std::int32_t can_store_all(std::int32_t mode) {
  if (mode == 0) return 0;
  item_list_t belongings = game_sections().items.get();
  if (belongings.items.empty()) return 0;
  item_list_t storage = game_sections().strage.get();
  item_list_t parking;
  while (!belongings.items.empty()) {
    item_t& entry = belongings.items.back();
    item_list_t& to = store_destination(mode, entry) == store_destination_t::storage ? storage : parking;
    const int code = to.can_move(belongings, entry);
    if (code != 0) return code;
    if (!move_last_entry(to, belongings)) break;
  }
  return belongings.items.empty() ? 0 : -1;
}

bool store_all(std::int32_t mode) {
  game_sections_t& s = game_sections();
  if (mode == 0 || s.items.get().items.empty()) return true;
  item_list_t& belongings = s.items.get_for_update();
  item_list_t& storage = s.strage.get_for_update();
  item_list_t parking;
  std::vector<remembered_item_t> remembered;
  while (!belongings.items.empty()) {
    const item_t& entry = belongings.items.back();
    const store_destination_t where = store_destination(mode, entry);
    if (where == store_destination_t::parking && entry.single() && entry.holder != 0 && !entry.sealed()) {
      remembered.push_back({entry.id, entry.holder, entry.level, {entry.appends[0], entry.appends[1]}});
    }
    if (!move_last_entry(where == store_destination_t::storage ? storage : parking, belongings)) break;
  }
  const bool emptied = belongings.items.empty();

  for (item_list_t* to : {&belongings, &storage}) {
    while (!parking.items.empty() && move_last_entry(*to, parking)) {
    }
  }
  if (!parking.items.empty()) {
    item_list_t& delivery = s.delivery.get_for_update();
    while (!parking.items.empty() && move_last_entry(delivery, parking)) {
    }
  }

  // Put the remembered items back on their holders, the closest match first.
  for (int pass = 1; pass <= 4 && !remembered.empty(); ++pass) {
    for (auto it = remembered.begin(); it != remembered.end();) {
      const bool same_level = pass == 1 || pass == 3;
      const bool same_appends = pass != 3;
      auto found = std::find_if(belongings.items.begin(), belongings.items.end(), [&](const item_t& e) {
        return e.id == it->id && e.holder == 0 && (!same_level || e.level == it->level) &&
               (!same_appends || (e.appends[0] == it->appends[0] && e.appends[1] == it->appends[1]));
      });
      if (found == belongings.items.end()) {
        ++it;
        continue;
      }
      belongings.equip(*found, it->holder, false, {});
      it = remembered.erase(it);
    }
  }
  clear_item_selection();
  return emptied;
}

bool read_seeds(const odlNode& map, std::uint8_t (&destination)[16]) {
  const auto seeds = find_binary_value(map, "seeds");
  if (seeds.size() != 16) return false;
  std::memcpy(destination, seeds.data(), 16);
  return true;
}

}  // namespace ostrel::data
