// Appends, the passives and parameters an item confers, its display names and
// the equipment roll of dungeon weapons and armour.
#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>

#include "base/checked_format.h"
#include "base/float_cast.h"
#include "base/uid.h"
#include "data/btConfig.h"
#include "data/btText.h"
#include "data/dropped.h"
#include "data/fld.h"
#include "data/image_table.h"
#include "data/game_sections.h"
#include "data/info_records.h"
#include "data/item.h"
#include "data/storage_settings.h"

namespace ostrel::data {

namespace {

// Owner words of the passives of append values 0 to 9.
constexpr std::uint32_t kAppendOwners[10] = {0xFFFFFFFFu, 0x24010002u, 0xFFFFFFFFu, 0x24000001u, 0x24000002u,
                                             0x24000003u, 0x24000004u, 0x24000006u, 0x24000005u, 0x24000008u};
// add_append_passives ORs in a bit for the item kind before the lookup, so this word becomes
// 0x24810001 for kind 7 and 0x24410001 for kind 8.
constexpr std::uint32_t kMarkOwner = 0x24010001u;
// Text ids (group 0) of the words that appends 0 to 9 add to a name.
constexpr std::int32_t kAppendTexts[10] = {0, 330, 0, 332, 333, 334, 335, 336, 337, 338};
constexpr std::int32_t kMarkText = 331;
constexpr unsigned kAppendStateVariable = 23;

// Gives 0 for an item without a row. None of the kind tests below accepts 0, so code behind such a
// test may use master without checking it again.
std::int32_t names_kind_of(const item_t& item) { return item.master ? item.master->kind : 0; }

// The append draws' 32-bit engine, kept in integer game variable 23.
Xorshift::xorshift_t<32> append_engine_read() {
  Xorshift::xorshift_t<32> g;
  g.x = static_cast<std::uint32_t>(ivalue(kAppendStateVariable));
  // A xorshift state of zero stays zero for ever, so a zero variable counts as not seeded yet. The
  // fresh seed lives only in the returned engine until append_engine_write stores it.
  if (g.x == 0) {
    g.x = uid32_t().value;
    g.step();
  }
  return g;
}

void append_engine_write(const Xorshift::xorshift_t<32>& g) {
  set_ivalue(kAppendStateVariable, static_cast<std::int32_t>(g.x));
}

const std::string text_of(std::int32_t group, std::int32_t id, std::int32_t variant) {
  const basic_string_t& t = text_t::instance().find_variant(group, id, variant);
  return std::string(t.c_str(), t.size());
}

// The dropped-item row of a key: the difficulty table's when the dungeon
// context selects it, else the dungeon table's.
const info::dropped_layout_t* roll_row(std::int32_t key, std::int32_t difficulty) {
  // A difficulty row that exists but is not selected also falls through to the dungeon table. The
  // result may be null, so callers test it.
  const info::dropped_layout_t* row = info::dropped_by_difficulty_find(key, difficulty);
  if (row && info::dungeon_context_selects(*row)) return row;
  return info::dropped_find(key);
}

// The bonus word of an item row: four 4-bit groups at byte 60.
std::uint32_t item_bonus_word(const info::unitinf_t& row) {
  // Copying the bytes avoids reading a raw byte field through a misaligned or wrongly typed
  // pointer.
  std::uint32_t word;
  std::memcpy(&word, row.pad60, sizeof word);
  return word;
}

// In the default rounding mode ties go to the even neighbour: 2.5 becomes 2 and 3.5 becomes 4.
std::int32_t round_even_to_int(double v) { return saturate_to_int32(std::nearbyint(v)); }

}  // namespace

// ---- Appends ----

int item_t::usable_slots() const { return master && (master->flags68 & 0x08) ? 2 : 1; }

// Value 41 sets the seal, 19 sets the mark, and other positive values go into a slot of a kind 7
// or 8 item. A result of false means that nothing was written.
bool item_t::add_append(std::int32_t v) {
  if (v <= 0) return false;
  if (v == 41) {
    if ((master && (master->flags68 & 0x04)) || sealed() || !single()) return false;
    flags |= kSealed;
    invalidate_passives();
    return true;
  }
  const std::int32_t kind = names_kind_of(*this);
  if (!master || (kind != 7 && kind != 8)) return false;
  if (v == 19) {
    if (has_passive_0x24000014()) return false;
    flags |= kAppendMark;
    return true;
  }
  // With one slot a different value simply replaces the old one. No draw is made, so game variable
  // 23 stays as it was.
  if (usable_slots() == 1) {
    if (appends[0] == v) return false;
    appends[0] = v;
    return true;
  }
  int slot = -1;
  bool picked = false;
  Xorshift::xorshift_t<32> after_pick;
  if (appends[0] <= 0) {
    slot = 0;
  } else if (appends[1] <= 0) {
    slot = 1;
  } else {
    // When both slots are full, a 1 is not added beside another 1: [1, 4] refuses 1. Other values
    // may double: [1, 4] given 4 overwrites the slot that differs and becomes [4, 4].
    if (v == 1 && (appends[0] == 1 || appends[1] == 1)) return false;
    const bool differ0 = appends[0] != v;
    const bool differ1 = appends[1] != v;
    if (!differ0 && !differ1) return false;
    // Neither slot holds the value, so a draw decides which one is lost. The state after this draw
    // is kept for the end of the method.
    if (differ0 && differ1) {
      Xorshift::xorshift_t<32> g = append_engine_read();
      slot = static_cast<int>(Xorshift::uniform_index32(g, 2));
      append_engine_write(g);
      after_pick = g;
      picked = true;
    } else {
      slot = differ0 ? 0 : 1;
    }
  }
  appends[slot] = v;
  // Shuffle the two slots, then the filled ones first in their shuffled order.
  Xorshift::xorshift_t<32> g = append_engine_read();
  // An index of 1 swaps the second slot with itself and keeps the order; 0 exchanges the two. The
  // partition afterwards moves an empty slot to the back, so a lone append always ends in slot 0.
  const std::uint32_t j = Xorshift::uniform_index32(g, 2);
  std::swap(appends[1], appends[j]);
  append_engine_write(g);
  std::stable_partition(appends, appends + 2, [](std::int32_t a) { return a > 0; });
  // After a slot pick the stored state goes back to the one just behind that pick, so the
  // shuffle's draw does not count and the next append draws from the same state again. On the
  // other paths the shuffle's draw stays stored.
  if (picked) append_engine_write(after_pick);
  return true;
}

// Runs the real add_append and then puts back the slots, the flags and the engine variable, so
// asking neither changes the item nor shifts later draws. Whatever else add_append comes to write
// has to be saved and restored here too.
bool item_t::would_add_append(std::int32_t v) {
  if (!single()) return false;
  const std::int32_t saved_appends[2] = {appends[0], appends[1]};
  const std::uint32_t saved_flags = flags;
  const std::int32_t saved_state = ivalue(kAppendStateVariable);
  const bool result = add_append(v);
  set_ivalue(kAppendStateVariable, saved_state);
  appends[0] = saved_appends[0];
  appends[1] = saved_appends[1];
  flags = saved_flags;
  return result;
}

// Looks at slot values only; the mark and the seal are flag bits and are not found here. Asking
// for 0 answers whether a usable slot is empty.
bool item_t::has_append(std::int32_t v) const {
  if (!single()) return false;
  for (int i = 0; i < usable_slots(); ++i) {
    if (appends[i] == v) return true;
  }
  return false;
}

int item_t::append_count() const {
  if (!single()) return 0;
  int n = 0;
  for (int i = 0; i < usable_slots(); ++i) n += appends[i] > 0;
  return n;
}

// The mark counts as one append more, so two filled slots and the mark give 3. find_best ranks
// equal items by this number.
int item_t::append_count_with_mark() const { return append_count() + (single() && (flags & kAppendMark) ? 1 : 0); }

// ---- Passives ----

void add_passive_rows(passive_map_t& map, std::int32_t owner, std::int32_t count) {
  // The count becomes the weight of the entry instead of repeating the entry; sum_passives adds
  // the weights up per row.
  if (count <= 0) return;
  const auto [first, last] = fld_t<info::passiveinf_t>::instance().equal_range(owner);
  for (const info::passiveinf_t* row = first; row != last; ++row) {
    map.emplace(row->kind, std::make_pair(passive_t{owner, row->variant, row}, static_cast<std::uint32_t>(count)));
  }
}

// Three cases: rows with bit 0x40 confer their passives without being equipped, an item equipped
// by the asked unit (or forced) confers all of them, and an item equipped by another unit confers
// a part if its row has bit 0x20.
void item_t::add_master_passives(passive_map_t& map, std::int32_t holder_id, bool forced) const {
  if (!master) return;
  if (master->flags68 & 0x40) {
    // A stack of 5 enters its passives with weight 5, and a stack whose count is 0 or less still
    // counts as 1.
    add_passive_rows(map, id, single() ? 1 : std::max(count, 1));
    return;
  }
  if (!single()) return;
  // For unit 7, an item held by unit 3 passes on only the passive rows with flag 0x02, and an
  // unequipped item passes on nothing. Asking with holder 0 matches unequipped items.
  if (!forced && holder != holder_id) {
    if (holder == 0 || !(master->flags68 & 0x20)) return;
    const auto [first, last] = fld_t<info::passiveinf_t>::instance().equal_range(id);
    for (const info::passiveinf_t* row = first; row != last; ++row) {
      if (row->flags & 0x02) map.emplace(row->kind, std::make_pair(passive_t{id, row->variant, row}, 1u));
    }
    return;
  }
  add_passive_rows(map, id, 1);
}

void item_t::add_append_passives(passive_map_t& map, std::int32_t holder_id, bool forced) const {
  const std::int32_t kind = names_kind_of(*this);
  if (!single() || !master || (kind != 7 && kind != 8)) return;
  if (!forced && holder != holder_id) return;
  // The kind bit selects separate passive rows for the two kinds: append value 3 looks up
  // 0x24800001 on kind 7 and 0x24400001 on kind 8.
  const std::uint32_t c = kind == 7 ? 0x800000u : 0x400000u;
  if (flags & kAppendMark) add_passive_rows(map, static_cast<std::int32_t>(c | kMarkOwner), 1);
  for (int value = 1; value <= 9; ++value) {
    int n = 0;
    // The same value in both slots is looked up once and gets weight 2.
    for (int i = 0; i < usable_slots(); ++i) n += appends[i] == value;
    if (n == 0) continue;
    const std::uint32_t word = kAppendOwners[value];
    const std::uint32_t owner = word == 0xFFFFFFFFu ? word : word | c;
    add_passive_rows(map, static_cast<std::int32_t>(owner), n);
  }
}

passive_map_t item_t::collect_passives(std::int32_t holder_id, bool forced) const {
  passive_map_t map;
  add_master_passives(map, holder_id, forced);
  add_append_passives(map, holder_id, forced);
  return map;
}

passive_map_t item_t::master_passives() const {
  passive_map_t map;
  add_master_passives(map, 0, true);
  return map;
}

// The collection is forced, so the answer does not depend on who holds the item, and it includes
// passives that come from appends already present.
bool item_t::has_passive_0x24000014() const {
  if (!passive_kind_has_id_argument(3)) return false;
  return has_passive_argument(3, 0x24000014, collect_passives(0, true));
}

std::map<const info::passiveinf_t*, std::uint32_t> item_t::sum_collected_passives(info::passive kind,
                                                                                  std::int32_t holder_id,
                                                                                  bool forced) const {
  return sum_passives(kind, collect_passives(holder_id, forced));
}

bool passive_kind_has_id_argument(info::passive kind) {
  switch (kind) {
    case 2: case 3: case 22: case 23: case 32: case 50: case 55: case 56: case 62: case 63: case 95:
      return true;
    default:
      return false;
  }
}

bool has_passive_argument(info::passive kind, std::int32_t id, const passive_map_t& map) {
  const auto [first, last] = map.equal_range(kind);
  for (auto it = first; it != last; ++it) {
    if (it->second.first.row && it->second.first.row->args[0] == id) return true;
  }
  return false;
}

// Entries that share a row are added together: weights 1 and 2 of one row give 3. The keys are row
// pointers, so they are valid only as long as the rows are.
std::map<const info::passiveinf_t*, std::uint32_t> sum_passives(info::passive kind, const passive_map_t& map) {
  std::map<const info::passiveinf_t*, std::uint32_t> sums;
  const auto [first, last] = map.equal_range(kind);
  for (auto it = first; it != last; ++it) sums[it->second.first.row] += it->second.second;
  return sums;
}

// ---- Parameters ----

void item_t::add_params(const item_param_sums_t& sums, const double (&factors)[4], const passive_map_t* map) const {
  // Everything is added to what the sums already hold. Kinds 6 to 8 give a base, kinds 6 to 9 give
  // bonuses, and only single items of kind 7 or 8 go on to passives and level.
  const std::int32_t kind = names_kind_of(*this);
  if (!master || kind < 6 || kind > 9) return;
  if (kind <= 8) *sums.base += master->params[0];
  // Four 4-bit groups, one per bonus float: bit 3 present, bits 0-1 the
  // parameter, bit 2 scaled by that parameter's factor.
  float bonus[4] = {0, 0, 0, 0};
  const std::uint32_t word = item_bonus_word(*master);
  for (int g = 0; g < 4; ++g) {
    // Example: 0xD in the lowest group has bits 3 and 2 set and index 1, so params[0] times
    // factors[1] goes to parameter 1. With 0x8, params[0] goes unscaled to parameter 0. Several
    // groups may feed the same parameter.
    const std::uint32_t group = (word >> (4 * g)) & 0xF;
    if (!(group & 0x8)) continue;
    const int index = static_cast<int>(group & 0x3);
    float amount = master->params[g];
    if (group & 0x4) amount = static_cast<float>(amount * factors[index]);
    bonus[index] += amount;
  }
  for (int i = 0; i < 4; ++i) sums.params[i] += bonus[i];
  if (!single() || (kind != 7 && kind != 8)) return;
  // Declared outside the branch because map may point to it until the end of the method. A map
  // from the caller is used as it is; without one the item's own passives are collected as if it
  // were equipped.
  passive_map_t own;
  if (!map) {
    add_master_passives(own, 0, true);
    add_append_passives(own, 0, true);
    map = &own;
  }
  double* passive_sum = sums.passive;
  if (kind == 7) {
    any_passive_in(66, *map, [passive_sum](const info::passiveinf_t& row) {
      *passive_sum += row.value;
      return false;
    });
  } else {
    any_passive_in(67, *map, [passive_sum](const info::passiveinf_t& row) {
      *passive_sum += row.factor;
      return false;
    });
  }
  // The level is signed, so a negative one lowers the sum.
  if (level != 0) *sums.level += level;
}

namespace {

// The parameter entry an item kind adds to: weapons of type 0x10 entry 3,
// other weapons and kind 6 entry 1, shields entry 2; -1 for other kinds.
int param_entry_of(const info::unitinf_t& row) {
  switch (row.kind) {
    case 7:
      return (row.weapon_bits() & 0x10) ? 3 : 1;
    case 6:
      return 1;
    case 8:
      return 2;
    default:
      return -1;
  }
}

}  // namespace

void item_t::add_params_by_kind(double (&block)[4], const double (&factors)[4], const passive_map_t* map) const {
  // add_params writes through its pointers without testing them, so kinds without an entry get
  // spare cells that are thrown away. For the other kinds base, passive and level share one cell:
  // a shield with 5, 2 and 1 raises block[2] by 8, besides its bonuses.
  double spare[3] = {0, 0, 0};
  const int entry = master ? param_entry_of(*master) : -1;
  item_param_sums_t sums;
  sums.params = block;
  sums.base = entry >= 0 ? &block[entry] : &spare[0];
  sums.passive = entry >= 0 ? &block[entry] : &spare[1];
  sums.level = entry >= 0 ? &block[entry] : &spare[2];
  add_params(sums, factors, map);
}

std::vector<double> item_t::param_summary(const double (&factors)[4]) const {
  const std::int32_t kind = names_kind_of(*this);
  // Letting only kinds 6 to 8 pass also ensures that master is set and that param_entry_of below
  // cannot return -1 as an index.
  if (kind < 6 || kind > 8) return {0.0, 0.0, 0.0, 0.0};
  double base = 0, passive = 0, level_sum = 0;
  double params[4] = {0, 0, 0, 0};
  add_params({&base, params, &passive, &level_sum}, factors, nullptr);
  // The order is level, passive, bonus, base. Only the bonus of the kind's own parameter entry is
  // reported; bonuses to the other three are left out.
  return {level_sum, passive, params[param_entry_of(*master)], base};
}

// ---- Names ----

void append_icon_markup(std::string& out, std::uint32_t number) {
  // Eight digits hold any 32-bit number in hex, and to_chars writes no terminator, so the length
  // comes from the returned end. 5 gives "{05}" and 0x1a3 gives "{1a3}".
  char digits[8];
  const char* end = std::to_chars(digits, digits + sizeof digits, number, 16).ptr;
  out += '{';
  if (end - digits < 2) out += '0';
  out.append(digits, static_cast<std::size_t>(end - digits));
  out += '}';
}

// Here n is the text variant of the item's own name, wf and wo are the variants of the first and
// the further append words on kind 7, and sf and so the same on kind 8. Not const, because asking
// identified() can settle an undecided item.
std::string item_t::name_text(int n, int wf, int sf, int wo, int so, bool icon, bool with_level, bool true_name) {
  std::string out;
  if (id == 0) return out;
  bool close_colour = false;
  if (icon) {
    const std::int32_t alias = master ? (master->alias_id != 0 ? master->alias_id : id) : 0;
    // The icon number is the second word of the alias's picture row.
    const imageinf_t* picture = master ? find_image(alias) : nullptr;
    const std::int32_t number = picture ? picture->second_word : 0;
    append_icon_markup(out, static_cast<std::uint32_t>(number));
    // The colour shows a seal only once the item is equipped or identified, so the name does not
    // give it away earlier. close_colour pairs the opening with the "[]" at the end.
    if (single() && sealed() && (holder != 0 || identified())) {
      out += "[ff8080]";
      close_colour = true;
    }
  }
  // identified() is called first, so even a request for the true name settles an undecided item.
  if (!identified() && !true_name) {
    // An item without a master row is named as one whose alias is 0.
    const std::int32_t alias = master ? master->alias_id : 0;
    if (alias != 0 && alias != 0x21FFFFFF) {
      const std::string format = text_of(0, 147, 4);
      const std::string alias_name = text_of(1, alias, 0);
      std::string formatted;
      // If a text is empty or the formatting fails, nothing is added and the name is just the icon
      // markup, if that was asked for.
      if (!format.empty() && !alias_name.empty() && format_checked(formatted, format.c_str(), {alias_name.c_str()})) {
        out += formatted;
      }
    } else {
      out += text_of(0, 147, 0);
    }
  } else {
    const std::int32_t kind = names_kind_of(*this);
    std::string prefix;
    std::vector<std::string> suffixes;
    if (kind == 7 || kind == 8) {
      const int first_variant = kind == 7 ? wf : sf;
      const int other_variant = kind == 7 ? wo : so;
      // The hyphen is added only when both positions use the same text variant. short_name passes
      // 3 and 3 for kind 7 and gets one; plain_name passes 5 and 3 and does not.
      const char* separator = first_variant == other_variant ? "-" : "";
      std::vector<std::int32_t> ids;
      const int slots = usable_slots();
      for (int i = 0; i < slots; ++i) {
        const std::int32_t a = appends[i];
        if (a >= 1 && a <= 9 && kAppendTexts[a] != 0) ids.push_back(kAppendTexts[a]);
      }
      // The mark's word appears only if the slot words leave a place free: one slot with a named
      // append hides it. Put in front, it is the first candidate for the prefix.
      if (static_cast<int>(ids.size()) < slots && single() && (flags & kAppendMark)) ids.insert(ids.begin(), kMarkText);
      bool have_prefix = false;
      for (const std::int32_t text_id : ids) {
        if (!have_prefix) {
          const std::string t = text_of(0, text_id, first_variant);
          // An empty text does not use up the prefix; the next word is tried in its place.
          if (t.empty()) continue;
          prefix = t + separator;
          have_prefix = true;
        } else {
          const std::string t = text_of(0, text_id, other_variant);
          if (!t.empty()) suffixes.push_back("-" + t);
        }
      }
    }
    out += prefix;
    out += text_of(1, id, n);
    for (const std::string& s : suffixes) out += s;
    if (with_level && single() && level != 0) {
      out += level > 0 ? " +" : " -";
      // Widening to 64 bits first keeps the negation of the lowest 32-bit level from overflowing.
      out += std::to_string(level > 0 ? static_cast<std::int64_t>(level) : -static_cast<std::int64_t>(level));
    }
  }
  if (close_colour) out += "[]";
  return out;
}

std::string item_t::short_name(bool f) { return name_text(0, 3, 8, 3, 8, f, f, false); }
std::string item_t::plain_name() { return name_text(0, 5, 10, 3, 8, false, false, true); }
std::string item_t::long_name() {
  // The base name uses variant 3 when an append description exists and variant 2 otherwise.
  return name_text(append_description().empty() ? 2 : 3, 6, 11, 4, 9, false, false, false);
}

std::string item_t::append_description() {
  if (single()) {
    // The mark is asked before the slots, and the first text that is not empty wins. Slot values
    // map to variant value + 3, so append 1 reads variant 4 and append 3 variant 6; the mark's 5
    // lies between them.
    if (flags & kAppendMark) {
      const std::string t = text_of(1, id, 5);
      if (!t.empty()) return t;
    }
    for (int i = 0; i < usable_slots(); ++i) {
      if (appends[i] <= 0) continue;
      const std::string t = text_of(1, id, appends[i] + 3);
      if (!t.empty()) return t;
    }
  }
  const std::int32_t kind = names_kind_of(*this);
  if ((kind == 6 || kind == 10 || kind == 11) && master->effect_present == 7) {
    std::int32_t per_expansion = 1;
    const storage_settings_t settings = storage_settings();
    if (settings.valid) per_expansion = settings.capacity_per_expansion;
    std::string out;
    format_checked(out, text_of(1, id, 1).c_str(), {per_expansion});
    return out;
  }
  return {};
}

std::string item_t::description() {
  std::string text = append_description();
  return text.empty() ? text_of(1, id, 1) : text;
}

// ---- The equipment roll ----

Xorshift::xorshift_t<64>& item_draw_engine() {
  // One engine serves all callers and keeps its state between calls, so results depend on the
  // order of the rolls. reset_item_draw_engine must use the same two numbers.
  static Xorshift::xorshift_t<64> engine{0xCBBF7A44u, 0x0139408Du};
  return engine;
}

void reset_item_draw_engine() { item_draw_engine() = Xorshift::xorshift_t<64>{0xCBBF7A44u, 0x0139408Du}; }

void item_t::roll_equipment(const info::floorinf_t& floor, Xorshift::xorshift_t<64>& engine, std::int32_t difficulty) {
  // All draws for this item come from a copy, while the caller's engine moves on by one step
  // however many draws are used. The next item's roll therefore does not depend on how this one
  // went.
  Xorshift::xorshift_t<64> local = engine;
  engine.discard(1);
  const std::int32_t kind = names_kind_of(*this);
  if (master && (kind == 7 || kind == 8)) {
    const bool weapon = kind == 7;
    const std::int32_t range[2] = {weapon ? floor.weapon_level[0] : floor.armour_level[0],
                                   weapon ? floor.weapon_level[1] : floor.armour_level[1]};
    std::int32_t passives = 0;
    const auto [first, last] = fld_t<info::passiveinf_t>::instance().equal_range(id);
    for (const info::passiveinf_t* row = first; row != last; ++row) {
      if (weapon ? (row->kind == 2 || row->kind == 21) : row->kind == 3) ++passives;
    }
    const int slots = usable_slots();
    const auto filled = [&] {
      int n = 0;
      if (single()) {
        for (int i = 0; i < slots; ++i) n += appends[i] >= 1;
      }
      return n;
    };
    // Starts behind the slots already filled. A two-slot item with one append begins at 1, which
    // also skips the mark and seal draws, since those belong to pass 0.
    for (int i = filled(); i < slots; ++i) {
      std::vector<Xorshift::weighted_entry_t<std::int32_t>> list;
      double total = 0.0;
      for (const std::int32_t c : {1, 3, 4, 5, 6, 7, 8, 9}) {
        // Armour uses the same append values under keys 20 higher: value 3 is looked up as 23, and
        // the mark as 39 instead of 19. The seal's key 41 serves both.
        const info::dropped_layout_t* row = roll_row(weapon ? c : c + 20, difficulty);
        if (!row) continue;
        const double w = info::interpolate_percent(*row, floor.level);
        if (w > 0.0) {
          list.push_back({w, c});
          total += w;
        }
      }
      if (!list.empty()) {
        // The chance of getting an append is the average of the usable weights: 0.1 and 0.3 give
        // 0.2. Which value it is then follows the weights themselves.
        const bool hit = Xorshift::chance(local, total / static_cast<double>(list.size()));
        if (hit) {
          const std::int32_t* value = Xorshift::pick_weighted<std::int32_t>(local, list, total);
          if (value) add_append(*value);
        }
      }
      if (i != 0) continue;
      if (const info::dropped_layout_t* row = roll_row(weapon ? 19 : 39, difficulty)) {
        // The draw comes before the test of the item, so an item that cannot take the mark still
        // uses the same number of draws.
        const bool hit = Xorshift::chance(local, info::interpolate_percent(*row, floor.level));
        if (hit && !has_passive_0x24000014()) flags |= kAppendMark;
      }
      if (floor.serial != 0x25000001) {
        if (const info::dropped_layout_t* row = roll_row(41, difficulty)) {
          const bool hit = Xorshift::chance(local, info::interpolate_percent(*row, floor.level));
          if (hit && !(master->flags68 & 0x04) && single() && !sealed()) flags |= kSealed;
        }
      }
    }
    if (master->flags69 & 0x02) {
      bool any = false;
      for (int i = 0; i < slots; ++i) any |= appends[i] == 1 || (appends[i] >= 3 && appends[i] <= 9);
      if (!any) add_append(1);
    }
    // Counted again here because the loop and the guaranteed append may have filled slots.
    const std::int32_t n = passives + filled();
    config_t& config = config_t::instance();
    const double c95 = config.get_double(95, 0.0);
    const double c93 = config.get_double(93, 0.0);
    const double c94 = config.get_double(94, 99.0);
    const double c92 = config.get_double(92, 1.0);
    // Interpolates the factor from c93 at floor level c92 to c95 at level c94, without clamping
    // outside them. Equal levels would divide by zero, so t is then 1. Example: levels 1 and 99,
    // factors -1 and -3, floor 50 give t 0.5 and f -2; with n 2, r is -4.
    const double t = c94 == c92 ? 1.0 : (floor.level - c92) / (c94 - c92);
    const double f = c93 == c95 ? c93 : c93 + (c95 - c93) * t;
    const std::int32_t r = round_even_to_int(n * f);
    std::int32_t low = range[0];
    std::int32_t high = range[1];
    // A positive shift raises only the low end and a negative one lowers only the high end. For 0
    // to 3, a shift of 5 leaves low at 5 and the result is 5 without a draw; a shift of -4 leaves
    // low at 0 and the result is 0.
    if (r > 0) low += r;
    if (r < 0) high += r;
    const std::int32_t raw = low < high ? Xorshift::uniform_int({low, high}, local) : low;
    const std::int32_t cap = config.item_level_cap();
    const double b = master->params[0];
    // The range describes base and level together, so the row's base is taken off: 12 with base 9
    // gives level 3, and 6 gives -3. The cap then limits the level in both directions.
    std::int32_t rolled = round_even_to_int(raw - b);
    rolled = std::min(rolled, cap);
    rolled = std::max(rolled, -cap);
    level = rolled;
  }
  // Comes last because a seal set above forces the item to be unidentified. Items of other kinds
  // get only this step.
  roll_identified(local);
}

}  // namespace ostrel::data
