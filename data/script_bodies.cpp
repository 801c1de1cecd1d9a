/*
 * Carries out operations on the saved game data: starting status and dungeon over, creating
 * valets, handling items and setting test values. The item operations share one selection, either
 * a made item or a position in a list: select_item and find_item set it, can_add_item and add_item
 * act on it, and erase_items and store_all clear it because they shift positions. can_store_all
 * rehearses on copies what store_all does for real, with the same destination rule.
 */
#include "data/script_bodies.h"

#include <algorithm>
#include <cfloat>
#include <cstdio>
#include <cstring>
#include <limits>
#include <vector>

#include <lua.hpp>

#include "base/random.h"
#include "data/btText.h"
#include "data/camp_io.h"
#include "data/game_document.h"
#include "data/unit_params.h"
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

// All callers share one engine, seeded from a fresh id on the first call; later calls continue its
// sequence instead of reseeding it.
xorshift128_t& reseed_engine() {
  static xorshift128_t engine = [] {
    xorshift128_t e{};
    fresh_uid(&e);
    return e;
  }();
  return engine;
}

}  // namespace

// The experience of the player and of the valets that stay is first banked in bexp; only then are
// levels raised from it or put back to 1. The player's best is kept under id 0, so a valet with id
// 0 is not banked. Flagged valets are erased unbanked.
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
    // With 500 experience and a stored best of 800, 800 is applied; the max keeps a missing best,
    // read as 0, from taking experience away.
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

void seed_run_words_engine() { reseed_engine(); }

// The refusal comes before any change, so after a false answer neither the words nor the dungeon
// records were replaced here.
bool reset_game_data() {
  // The dungeon records go: not while the engine works inside them.
  if (refuse_while_in_use("reset_game_data")) return false;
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

// Gives the script two values: the valet's id and whether this call created it. An existing valet
// gives (id, false), a new one (id, true), and id 0 or a failed creation (0, false).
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

// Compares the selected section's address with the known ones. A made item is tested first and
// gives -1 whatever list is set; no selection gives 0.
std::int32_t selected_item_group() {
  const item_selection_t& selection = item_selection();
  if (selection.made_item) return -1;
  game_sections_t& s = game_sections();
  if (selection.list == &s.items) return 1;
  if (selection.list == &s.strage) return 2;
  if (selection.list == &s.delivery) return 3;
  return 0;
}

// Positions count from 1, so 3 selects index 2. A position that selects nothing also clears the
// earlier selection, so later item operations cannot act on it.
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

// Answers with a rule code and moves nothing. A selected list entry is judged as a move out of its
// list, a made item as an addition, and no selection gives 2.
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

// Takes items from the back of the belongings, first from entries nobody holds, then from held
// ones. The answer tells whether an entry disappeared, not whether the count was met: 3 taken from
// a stack of 5 leave 2 and return false, while 3 taken from a stack of 3 return true.
bool erase_items(std::int32_t id, std::int32_t count) {
  if (id == 0 || count < 1) return false;
  item_list_t& belongings = game_sections().items.get_for_update();
  auto& items = belongings.items;
  bool removed_entry = false;
  // Takes items from the entry at `index`; false once the request is met.
  auto consume = [&](std::size_t index) {
    item_t& entry = items[index];
    // The last item of a stack leaves with its entry, so no count of 0 is left behind: a stack of
    // 3 goes 3, 2, 1, erased.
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

namespace {

// The passive ids whose presence on an item has a text of its own, in the
// order of their flag bits and texts.
struct passive_text_t {
  std::int32_t id;
  std::int32_t text;
};
// The place in this table fixes the flag bit, counted from 10: 0x24000006 in fifth place is bit 14
// and 0x24000005 is bit 15. Reordering the rows would change both the flag word and the order of
// the texts.
constexpr passive_text_t kCountedPassives[] = {
    {0x24000001, 347}, {0x24000002, 348}, {0x24000003, 349}, {0x24000004, 350},
    {0x24000006, 352}, {0x24000005, 351}, {0x24000008, 353},
};
constexpr std::int32_t kPassive14 = 0x24000014;

bool has_entry(const passive_map_t& map, info::passive kind, std::int32_t argument) {
  const auto [first, last] = map.equal_range(kind);
  return std::any_of(first, last, [&](const auto& e) { return e.second.first.row && e.second.first.row->args[0] == argument; });
}

}  // namespace

// Works from the row alone, through a temporary item for the passives of kinds 7 and 8. Those fill
// bits 8 to 16; a match with the third row of kCountedPassives, for example, sets 1 << 12 =
// 0x1000.
std::int32_t selected_item_static_flags(const info::unitinf_t* row) {
  if (!row) return 0;
  std::int32_t flags = 0;
  if (row->kind >= 7 && row->kind <= 9) flags |= 0x01;
  if (row->flags68 & 0x01) flags |= 0x10;
  if (row->flags68 & 0x04) flags |= 0x20;
  if (row->kind == 7 || row->kind == 8) {
    const passive_map_t own = item_t(row, 2).master_passives();
    if (own.count(21) != 0) flags |= 0x100;
    if (has_entry(own, 2, kPassive14)) flags |= 0x200;
    int bit = 10;
    for (const passive_text_t& p : kCountedPassives) {
      if (has_entry(own, 2, p.id)) flags |= 1 << bit;
      ++bit;
    }
  }
  return flags;
}

bool set_selected_item_flags(std::int32_t w) {
  item_t* target = selected_item();
  if (!target) return false;
  item_selection_t& selection = item_selection();
  if (!selection.made_item && selection.list) selection.list->get_for_update();
  auto word = static_cast<std::uint32_t>(w);
  if (!target->single()) {
    word &= ~item_t::kSealed;
  } else {
    // The appends are rebuilt from the word: 0x100 gives append 1, and bits 10 to 16 give 3 to 9,
    // so bit 12 gives 12 - 7 = 5.
    target->appends[0] = 0;
    target->appends[1] = 0;
    if (word & 0x100) target->add_append(1);
    for (int bit = 10; bit <= 16; ++bit) {
      if (word & (1u << bit)) target->add_append(bit - 7);
    }
  }
  // Only the sealed flag, bit 7, the append-2 mark and bits 17 and up are
  // the script's to set.
  constexpr std::uint32_t kKept = 0x0001FD5F;
  // The mask lets bits 5, 7, 9 and 17 upward through from the script. The kept bits are read here,
  // after the appends were rebuilt, so whatever that step left in them survives.
  target->flags = (word & ~kKept) | (target->flags & kKept);
  if (target->single() && selected_item_group() == 1) invalidate_passives();
  return true;
}

// Joins the texts with commas in a fixed order: passive 21, kPassive14, then the table's rows.
// Kind 2 takes text variant 0 and kind 3 variant 1. A table passive with a stored count of 3 is
// written three times; the others appear once per map entry.
std::string item_passive_texts(const item_t& item, std::int32_t unit) {
  const passive_map_t map = item.collect_passives(unit, unit == 0);
  text_t& texts = text_t::instance();
  std::string out;
  bool first_text = true;
  auto add = [&](std::int32_t id, std::int32_t variant) {
    if (!first_text) out += ',';
    first_text = false;
    out += texts.find_variant(0, id, variant).c_str();
  };
  auto each = [&](info::passive kind, std::int32_t argument, std::int32_t text, std::int32_t variant, bool counted) {
    const auto [first, last] = map.equal_range(kind);
    for (auto it = first; it != last; ++it) {
      const info::passiveinf_t* row = it->second.first.row;
      if (!row || row->args[0] != argument) continue;
      const std::uint32_t times = counted ? it->second.second : 1;
      for (std::uint32_t n = 0; n < times; ++n) add(text, variant);
    }
  };
  const auto [first21, last21] = map.equal_range(21);
  for (auto it = first21; it != last21; ++it) add(290, 1);
  each(2, kPassive14, 346, 0, false);
  each(3, kPassive14, 346, 1, false);
  for (const passive_text_t& p : kCountedPassives) {
    each(2, p.id, p.text, 0, true);
    each(3, p.id, p.text, 1, true);
  }
  return out;
}

// Names the first single item of this kind that the unit holds, or gives an empty string. The
// level is written with its sign, such as +3, and left out when 0.
std::string equip_name(std::int32_t unit, std::int32_t kind, bool short_form, bool with_level) {
  const auto& items = game_sections().items.get().items;
  const auto found = std::find_if(items.begin(), items.end(), [&](const item_t& e) {
    return e.single() && e.holder == unit && e.master && e.master->kind == kind;
  });
  if (found == items.end()) return {};
  // Naming may decide an undecided identification; the list stays as it is.
  item_t item = *found;
  std::string text = short_form ? item.name_text(0, 3, 8, 3, 8, false, false, false)
                                : item.name_text(0, 5, 10, 3, 8, false, false, false);
  if (with_level) {
    if ((kind == 7 || kind == 8) && item.level != 0) {
      char level[16];
      std::snprintf(level, sizeof level, "%+d", item.level);
      text += level;
    }
    text += item_passive_texts(item, unit);
  }
  return text;
}

std::int32_t selected_item_stack_init(const info::unitinf_t* row) {
  return has_stack_words(row) ? row->initial_stack : 1;
}

std::int32_t selected_item_stack_limit(const info::unitinf_t* row) {
  return has_stack_words(row) ? row->stack_limit : 1;
}

namespace {

enum class store_destination_t { storage, parking };

// Mode 1 tests bit 18 of flags72, as the shift binds tighter than the mask, and parks an entry
// without a master. Mode 2 parks held single items that are not sealed. Mode 0 is answered by both
// callers beforehand.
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
    // The size is tested first because the move may have emptied the list, where back() is
    // undefined. A count that did not fall means no progress, and without this exit the loop would
    // never end.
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

// Runs the transfer on copies, so the saved lists stay as they are, and judges each entry after
// the earlier ones have taken their room. Answers 0 when all fits, the first refusing code, or -1
// when a move makes no progress.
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

// Empties the belongings from the back, then returns the parked entries: to the belongings first,
// to storage when those take no more, and to the delivery list last. Parked items that had a
// holder are remembered for equipping again.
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
  // Taken before the parked items return, so the answer says whether everything could be moved
  // out, not whether the belongings end up empty.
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

namespace {

// The hit points a test status gives a valet at its level.
double test_valet_hit_points(std::int32_t id, std::int32_t level, double ratio) {
  // A ratio of 1 or more gives the largest double instead of a computed value. Below that, a
  // ranked value of 240 gives 120 at ratio 0.5 and 1, the floor, at ratio 0.
  if (ratio >= 1.0) return DBL_MAX;
  const info::unitinf_t* row = find_unit_row(id);
  const double hp = row ? unit_hp_at_level(*row, level) : 1.0;
  return std::max(1.0, valet_value_at_rank(id, hp) * ratio);
}

void test_player_level(std::int32_t level) {
  info::apply_level(game_sections().pc.get_for_update(), level, info::level_cap(0), 0);
}

}  // namespace

// Player hit points come from row 10, grown to the level when a growth row exists; without row 10
// they stay as they were. A value of 300 at ratio 0.25 gives 75. Valets get their level first,
// since their hit points are computed from it.
void test_status(std::int32_t player_level, double player_ratio, std::int32_t magic_points, float real_value,
                 std::int32_t second_value, std::int32_t valet_level, double valet_ratio) {
  test_player_level(player_level);
  status_record_t& status = status_section().get_for_update();
  if (const info::unitinf_t* row = find_unit_row(10)) {
    const param_block_t base{row->params[0], row->params[1], row->params[2], row->params[3]};
    const info::growinf_t* grow = fld_t<info::growinf_t>::instance().find(row->grow_id);
    const double p = grow ? grow_params(player_level, base, *grow)[0] : base[0];
    status.hit_points = std::max(1.0, p * player_ratio);
  }
  status.magic_points = magic_points;
  status.second_value = second_value;
  status.real_value = real_value;
  for (auto& [id, valet] : game_sections().dvalet.get_for_update()) {
    if (id == 0) continue;
    info::apply_level(valet.levels, valet_level, valet_max_level(), 0);
    set_valet_status_value(id, test_valet_hit_points(id, valet.levels.level, valet_ratio));
  }
}

// Unlike test_status, this keeps the valets' levels and serves only the first three with a nonzero
// id. second_value and real_value also stand the other way round here, and swapped arguments would
// convert silently.
void test_status2(std::int32_t player_level, double player_ratio, std::int32_t magic_points,
                  std::int32_t second_value, float real_value, const double (&valet_ratios)[3]) {
  test_player_level(player_level);
  // Read after the level change, so that the sheet's hit points belong to the new level.
  const double sheet_hp = io_t().status_sheet().now[0];
  status_record_t& status = status_section().get_for_update();
  status.hit_points = player_ratio >= 1.0 ? DBL_MAX : std::max(1.0, sheet_hp * player_ratio + 0.5);
  status.magic_points = magic_points;
  status.second_value = second_value;
  status.real_value = real_value;
  int n = 0;
  for (const auto& [id, valet] : game_sections().dvalet.get()) {
    if (id == 0) continue;
    if (n == 3) break;
    set_valet_status_value(id, test_valet_hit_points(id, valet.levels.level, valet_ratios[n++]));
  }
}

// Data of any length but 16 bytes is refused before the copy, leaving the destination as it was.
bool read_seeds(const odlNode& map, std::uint8_t (&destination)[16]) {
  const auto seeds = find_binary_value(map, "seeds");
  if (seeds.size() != 16) return false;
  std::memcpy(destination, seeds.data(), 16);
  return true;
}

}  // namespace ostrel::data
