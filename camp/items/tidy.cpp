#include "camp/items/tidy.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "base/float_cast.h"
#include "base/stable_sort.h"
#include "camp/items/effect_part.h"
#include "data/fld.h"
#include "data/info_records.h"
#include "data/item.h"
#include "data/xorshift.h"
#include "host/text/text.h"

namespace ostrel::camp {

namespace {

constexpr std::int64_t kNoHolderKey = 0x7ffffffd;
constexpr std::int64_t kUnidentifiedKey = 0x7fffffff;
constexpr std::int64_t kNoRow = 0x7fffffff;
// The library stable sort orders runs of this many by insertion first.
constexpr std::size_t kInsertionRun = 32;

// One list entry with what the orders tidy_compare, worked out once: asking may
// fill the item's identification bits, which then go back into the list.
struct tidy_entry_t {
  data::item_t item;
  const info::unitinf_t* master = nullptr;
  bool identified = false;
  std::int64_t holder_key = kNoHolderKey;
  std::int64_t kind = kNoRow;
  std::int64_t sort_number = kNoRow;
  std::int32_t group = 0;
  std::int32_t stat_sum = 0;
  // The skill row of a stack: its effect kind and parameter and the value
  // its use would bring.
  const info::skillinf_t* skill = nullptr;
  std::int32_t effect_kind = 0;
  std::int32_t effect_parameter = 0;
  double effect_value = 0.0;
  std::int64_t price = 0;
  std::wstring name;
};

struct tidy_context_t {
  std::int32_t player_id;
  const data::param_block_t& stats;
};

bool is_weapon(const tidy_entry_t& e) { return e.kind == 7; }

std::int64_t holder_key_of(const data::item_t& item, std::int32_t player_id) {
  if (!item.single() || item.holder == 0) return kNoHolderKey;
  return item.holder == player_id ? item.holder : static_cast<std::int64_t>(item.holder) + 0x7fff;
}

// The group number of an item row: the int32 at byte 16.
std::int32_t group_of(const info::unitinf_t& row) {
  std::int32_t group;
  std::memcpy(&group, reinterpret_cast<const unsigned char*>(&row) + 16, sizeof group);
  return group;
}

// What an attack (effect kind 2) of the part would amount to for the stats.
double recovery_value(const effect_part_t& p, const data::param_block_t& s) {
  const double a = p.addend;
  const std::uint8_t f = p.flags[0];
  double base;
  if (f & 0x10)
    base = a;
  else if (f & 0x04)
    base = a + s[0];
  else if (f & 0x08)
    base = s[0] * 0.5 + a;
  else if (f & 0x02)
    base = a + s[3];
  else
    base = a + s[1];
  return std::max(1.0, std::max(1.0, base) * static_cast<double>(p.multiplier));
}

// What a repair (effect kind 3) of the part would amount to for the stats.
double stat_value(const effect_part_t& p, const data::param_block_t& s) {
  const std::int32_t i = p.stat_index;
  const double v = i >= 1 && i <= 4 ? s[static_cast<std::size_t>(i - 1)] : 0.0;
  return std::max(1.0, (static_cast<double>(p.multiplier) * v + p.addend) * static_cast<double>(p.factor));
}

bool hex_digit(wchar_t c) { return (c >= L'0' && c <= L'9') || (c >= L'a' && c <= L'f') || (c >= L'A' && c <= L'F'); }

// The long name without its colour tags ("[" hex digits "]"), as wide text:
// names tidy_compare as UTF-16 code units, which CP932 text keeps in wide form.
std::wstring plain_long_name(data::item_t& item) {
  std::wstring name = host::text::cp932_to_wide(item.long_name());
  std::size_t i = 0;
  while ((i = name.find(L'[', i)) != std::wstring::npos) {
    std::size_t j = i + 1;
    while (j < name.size() && hex_digit(name[j])) ++j;
    if (j < name.size() && name[j] == L']')
      name.erase(i, j - i + 1);
    else
      ++i;
  }
  return name;
}

tidy_entry_t make_entry(const data::item_t& item, std::int32_t key, const tidy_context_t& c) {
  tidy_entry_t e;
  e.item = item;
  e.master = item.master;
  e.identified = e.item.identified();
  e.holder_key = holder_key_of(item, c.player_id);
  if (e.master) {
    e.kind = e.master->kind;
    e.sort_number = e.master->file_order;
    e.group = group_of(*e.master);
  }
  if (e.identified && (item.single() || e.kind == 6)) {
    double block[4] = {0, 0, 0, 0};
    const double factors[4] = {c.stats[0], c.stats[1], c.stats[2], c.stats[3]};
    item.add_params_by_kind(block, factors, nullptr);
    e.stat_sum = saturate_to_int32(block[0] + block[1] + block[2] + block[3]);
  }
  if (!item.single()) e.skill = fld_t<info::skillinf_t>::instance().find(item.id);
  if (e.skill) {
    const effect_part_t part = effect_part_of(*e.skill);
    e.effect_kind = e.skill->effect_type;
    e.effect_parameter = part.parameter;
    if (e.effect_kind == 2) e.effect_value = recovery_value(part, c.stats);
    if (e.effect_kind == 3) e.effect_value = stat_value(part, c.stats);
  }
  if ((key == 119 || key == 120) && e.master) e.price = data::item_sell_value(*e.master, &item);
  if (key == 117 || key == 118) e.name = plain_long_name(e.item);
  return e;
}

template <class T>
int tidy_compare(const T& a, const T& b) {
  return a < b ? -1 : b < a ? 1 : 0;
}

// Negative: x first; positive: y first.
int strength(const tidy_entry_t& x, const tidy_entry_t& y) {
  if (!x.identified || !y.identified) return 0;
  int c = 0;
  if ((x.item.single() && y.item.single()) || (x.kind == 6 && y.kind == 6)) {
    c = tidy_compare(x.stat_sum, y.stat_sum);
  } else if (!x.item.single() && !y.item.single() && x.skill && y.skill && x.effect_kind == y.effect_kind) {
    if (x.effect_kind == 2 || (x.effect_kind == 3 && x.effect_parameter == y.effect_parameter))
      c = tidy_compare(x.effect_value, y.effect_value);
  }
  if (c != 0) return c;
  if (is_weapon(x) != is_weapon(y)) return is_weapon(x) ? 1 : -1;
  if ((x.kind == 6) != (y.kind == 6)) return x.kind == 6 ? 1 : -1;
  if (x.item.single() != y.item.single()) return x.item.single() ? 1 : -1;
  return 0;
}

int tie_break(const tidy_entry_t& x, const tidy_entry_t& y) {
  if (int c = tidy_compare(x.kind, y.kind)) return c;
  if (x.kind == 7 && y.kind == 7) {
    if (int c = tidy_compare(static_cast<std::uint32_t>(x.master->stack_limit),
                        static_cast<std::uint32_t>(y.master->stack_limit)))
      return c;
  }
  if (x.item.single() && y.item.single()) {
    if (int c = tidy_compare(x.holder_key, y.holder_key)) return c;
    if (int c = tidy_compare(y.item.append_count_with_mark(), x.item.append_count_with_mark())) return c;
  }
  if (int c = strength(x, y)) return c;
  if (!x.item.single() && !y.item.single()) return tidy_compare(y.item.count, x.item.count);
  return 0;
}

// The default order. Its identification rule lets two items of different
// groups pass on to the sort number when one of them is unidentified, so it
// is no strict weak order: the sort must not rely on one.
bool default_less(const tidy_entry_t& x, const tidy_entry_t& y) {
  if (x.holder_key != y.holder_key) return x.holder_key < y.holder_key;
  const bool both_known = x.identified && y.identified;
  const bool other_groups = x.master && y.master && x.group != y.group;
  if (!both_known && !other_groups) {
    if (x.identified != y.identified) return x.identified;
    return false;
  }
  if (x.sort_number != y.sort_number) return x.sort_number < y.sort_number;
  return tie_break(x, y) < 0;
}

// Identified items first; among them the key's comparison, then the
// tie-break.
template <class Compare>
bool identified_first_less(const tidy_entry_t& x, const tidy_entry_t& y, Compare key_compare) {
  if (!x.identified) return false;
  if (!y.identified) return true;
  if (int c = key_compare(x, y)) return c < 0;
  return tie_break(x, y) < 0;
}

// The entries are ordered through pointers to them: an entry is large, and
// a sort of 200 moved each many times over.
using order_t = std::vector<const tidy_entry_t*>;

// Sorts [first, last) of an order by a comparison of the entries themselves.
template <class Less>
void sort_order(order_t::iterator first, order_t::iterator last, Less less) {
  bounded_stable_sort(
      first, last, [less](const tidy_entry_t* x, const tidy_entry_t* y) { return less(*x, *y); }, kInsertionRun);
}

// The orders of keys 114 to 122; the key's comparison is chosen once, not at
// each of the sort's thousands of comparisons.
void sort_by_key(std::int32_t key, order_t& order) {
  const auto identified_first = [&order](auto key_compare) {
    sort_order(order.begin(), order.end(), [key_compare](const tidy_entry_t& x, const tidy_entry_t& y) {
      return identified_first_less(x, y, key_compare);
    });
  };
  switch (key) {
    case 114: return sort_order(order.begin(), order.end(), default_less);
    case 115: return identified_first([](auto& a, auto& b) { return tidy_compare(a.sort_number, b.sort_number); });
    case 116: return identified_first([](auto& a, auto& b) { return tidy_compare(b.sort_number, a.sort_number); });
    case 117: return identified_first([](auto& a, auto& b) { return tidy_compare(a.name, b.name); });
    case 118: return identified_first([](auto& a, auto& b) { return tidy_compare(b.name, a.name); });
    case 119: return identified_first([](auto& a, auto& b) { return tidy_compare(a.price, b.price); });
    case 120: return identified_first([](auto& a, auto& b) { return tidy_compare(b.price, a.price); });
    case 121: return identified_first([](auto& a, auto& b) { return strength(a, b); });
    case 122: return identified_first([](auto& a, auto& b) { return strength(b, a); });
    default: return;
  }
}

bool kind7_class(const tidy_entry_t& e, int bit) {
  return e.kind == 7 && (static_cast<std::uint32_t>(e.master->stack_limit) & (1u << bit)) != 0;
}

// What moves to the front under keys 123 to 138.
bool front_of(std::int32_t key, const tidy_entry_t& e) {
  const auto id = static_cast<std::uint32_t>(e.item.id);
  const std::uint32_t id_kind = id >> 24;
  const std::uint32_t sub_kind = (id >> 20) & 0xF;
  switch (key) {
    case 123: return e.item.single();
    case 124: return e.kind == 7;
    case 125: case 126: case 127: case 128: case 129: return kind7_class(e, key - 125);
    case 130: return e.kind == 8;
    case 131: return e.kind == 9;
    case 132: return e.kind == 6;
    case 133: return !e.item.single() && e.skill && e.effect_kind == 2;
    case 134: return !e.item.single() && e.skill && e.effect_kind == 3 && e.effect_parameter == 23;
    case 135: case 136: case 137: return id_kind == 0x06 && sub_kind == static_cast<std::uint32_t>(key - 135);
    case 138: return id_kind == 0x08;
    default: return false;
  }
}

void shuffle(order_t& order) {
  Xorshift::xorshift_t<64> engine;
  engine.seed_random();
  for (std::size_t i = order.size(); i > 1; --i) {
    const std::uint32_t j = Xorshift::uniform_index64(engine, static_cast<std::uint32_t>(i));
    std::swap(order[i - 1], order[j]);
  }
}

}  // namespace

void tidy(data::item_list_t& list, std::int32_t key, std::int32_t player_id, const data::param_block_t& player) {
  list.merge_stacks();
  if (key < kTidyFirstKey || key > kTidyLastKey) return;
  const tidy_context_t context{player_id, player};
  std::vector<tidy_entry_t> entries;
  entries.reserve(list.items.size());
  for (const data::item_t& item : list.items) entries.push_back(make_entry(item, key, context));
  order_t order;
  order.reserve(entries.size());
  for (const tidy_entry_t& e : entries) order.push_back(&e);

  if (key == kTidyShuffle) {
    shuffle(order);
  } else if (key <= 122) {
    sort_by_key(key, order);
  } else {
    const auto front_end = std::stable_partition(order.begin(), order.end(),
                                                 [key](const tidy_entry_t* e) { return front_of(key, *e); });
    if (key <= 131) {
      const auto key_with_identification = [](const tidy_entry_t& e) {
        return e.identified ? e.holder_key : kUnidentifiedKey;
      };
      sort_order(order.begin(), front_end, [&](const tidy_entry_t& x, const tidy_entry_t& y) {
        return key_with_identification(x) < key_with_identification(y);
      });
    }
  }
  for (std::size_t i = 0; i < order.size(); ++i) list.items[i] = order[i]->item;
}

}  // namespace ostrel::camp
