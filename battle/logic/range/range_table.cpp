/*
 * Reads the range document into a table and turns its entries into lists of cell offsets. Loading
 * stores plain entries first and then resolves the references between them; a look-up picks an
 * entry by id and size, and the offset functions expand it for a mode and a facing. Derived
 * facings, straight-ray copies and unions are built when first asked for and kept inside the
 * entries, so functions that take a const entry may still write to it. Entry and list pointers
 * handed out point into the table and end with forget_range_table.
 */
#include "battle/logic/range/range_table.h"

#include <algorithm>
#include <cstdlib>
#include <string>
#include <tuple>

#include "base/c_number.h"
#include "base/installed.h"
#include "data/game_sections.h"
#include "data/info_records.h"
#include "olib/odlDeserialize.h"
#include "olib/odlNode.h"
#include "olib/odlValue.h"

namespace ostrel::battle::logic {

namespace {

using stratum::point_t;

// An integer of the document as 32 bits (wider numbers keep their low bits);
// nothing for any other value.
std::optional<std::uint32_t> range_integer(const odlNode& node) {
  // Both branches go through the same unsigned cast. A signed -1 becomes 0xFFFFFFFF here and turns
  // back into -1 when a caller casts it, while 0x100000005 is cut to 5.
  const odlValue value(node);
  if (value.Type() == 5) {
    if (const auto v = value.ToUInt64()) return static_cast<std::uint32_t>(*v);
  } else if (value.Type() == 4) {
    if (const auto v = value.ToInt64()) return static_cast<std::uint32_t>(*v);
  }
  return std::nullopt;
}

std::int32_t range_key_number(const odlText& key) {
  // The view is copied into a string because the number parser needs a terminated text, which a
  // view does not promise.
  const std::string text(key.view());
  return strtol32(text.c_str(), nullptr, 10);
}

// Pairs of integers; an element that is no integer reads as the none value,
// a trailing unpaired one is ignored.
offset_list_t read_offset_list(const odlNode& node) {
  offset_list_t out;
  const odlNode::Array* array = node.GetArray();
  if (!array) return out;
  // Writing the test as i + 1 < size keeps an empty array out of the loop; size - 1 would wrap to
  // a huge unsigned number. The array [1, 0, 2, 0, 5] gives (1, 0) and (2, 0).
  for (std::size_t i = 0; i + 1 < array->size(); i += 2) {
    const auto x = range_integer((*array)[i]).value_or(0x80000000u);
    const auto y = range_integer((*array)[i + 1]).value_or(0x80000000u);
    out.push_back({static_cast<std::int32_t>(x), static_cast<std::int32_t>(y)});
  }
  return out;
}

// The length of the array chooses the form. The first element holds the flags, a single list after
// it serves every facing, and two lists are those for facings 0 and 1. An array with flags alone
// gives an entry whose lists are empty, but its offsets pointer is still set, which the reference
// step in fill_table relies on when it copies from a target.
rangeinf_t read_array_entry(const odlNode::Array& array) {
  rangeinf_t entry;
  entry.offsets = std::make_shared<rangeinf_t::offsets_t>();
  if (array.empty()) return entry;
  entry.flags = range_integer(array[0]).value_or(0);
  if (array.size() == 2) {
    entry.offsets->by_mode[0] = read_offset_list(array[1]);
    entry.offsets->by_mode[1] = entry.offsets->by_mode[0];
  } else if (array.size() >= 3) {
    entry.offsets->directions = std::make_unique<std::array<offset_list_t, 8>>();
    (*entry.offsets->directions)[0] = read_offset_list(array[1]);
    (*entry.offsets->directions)[1] = read_offset_list(array[2]);
  }
  return entry;
}

// An entry that borrows the pattern stored under another id and volume. Bit 0 of the option drops
// the unit's own cells from the borrowed pattern, and bit 1 adds the needs_target flag.
struct reference_t {
  std::int32_t id = 0;
  std::int32_t volume = 1;
  std::int32_t option = 0;
};

std::int32_t map_integer(const odlNode& map, const char* key, std::int32_t fallback) {
  const odlNode* node = map.Find(key);
  if (!node) return fallback;
  return static_cast<std::int32_t>(range_integer(*node).value_or(static_cast<std::uint32_t>(fallback)));
}

// Works in two steps because a reference may be read before its target: arrays become table
// entries at once, while maps are set aside and resolved after the whole document has been walked.
void fill_table(range_table_t& table) {
  const odlDocument doc = odlDeserialize({"btRange", false, false});
  const odlNode::Map* root = doc.root.GetMap();
  if (!root) return;
  std::map<std::pair<std::int32_t, std::int32_t>, reference_t> references;
  for (const auto& [id_key, volumes_node] : *root) {
    const odlNode::Map* volumes = volumes_node.GetMap();
    if (!volumes) continue;
    const std::int32_t id = range_key_number(id_key);
    for (const auto& [volume_key, value] : *volumes) {
      const std::int32_t volume = range_key_number(volume_key);
      if (const odlNode::Array* array = value.GetArray()) {
        rangeinf_t entry = read_array_entry(*array);
        entry.id = id;
        entry.volume = volume;
        // Different key texts can parse to the same number; they then share one slot, and the one
        // read later replaces the earlier.
        table.insert_or_assign({id, volume}, std::move(entry));
      } else if (value.IsMap()) {
        references[{id, volume}] = {map_integer(value, "id", 0), map_integer(value, "volume", 1),
                                    map_integer(value, "option", 0)};
      }
    }
  }
  // A reference may name another reference, so they resolve over passes
  // until one resolves nothing; what is left (missing or circular targets)
  // is dropped. References with one target and option share one copy.
  std::map<std::tuple<std::int32_t, std::int32_t, std::uint8_t>, std::shared_ptr<rangeinf_t::offsets_t>> copies;
  // If id 10 refers to 11, 11 refers to 12 and 12 is an array, the first pass leaves 10 waiting
  // and resolves 11, and the second resolves 10. A circle never finds a target, so a pass without
  // progress ends the loop.
  bool resolved_any = true;
  while (resolved_any && !references.empty()) {
    resolved_any = false;
    for (auto it = references.begin(); it != references.end();) {
      const reference_t& ref = it->second;
      const auto target = table.find({ref.id, ref.volume});
      if (target == table.end()) {
        ++it;
        continue;
      }
      const auto low = static_cast<std::uint8_t>(ref.option & 0xFF);
      // With a low option byte of 0 the new entry shares the target's own offsets object, so lists
      // cached through one are seen by the other. Any other option gets a separate copy, cut by
      // the target's volume because the pattern was laid out for that square.
      auto& shared = copies[{ref.id, ref.volume, low}];
      if (!shared) {
        shared = low == 0 ? target->second.offsets
                          : without_own_cells(*target->second.offsets, ref.option, target->second.volume);
      }
      rangeinf_t entry;
      entry.id = it->first.first;
      entry.volume = it->first.second;
      // Everything above the low byte is inherited, but of the low byte just needs_target
      // survives: target flags of 0x20107 become 0x20102.
      entry.flags = (target->second.flags & ~0xFFu) | (target->second.flags & range_flag::needs_target);
      if (ref.option & 0x2) entry.flags |= range_flag::needs_target;
      entry.offsets = shared;
      table.insert_or_assign(it->first, std::move(entry));
      // erase hands back the next element, which keeps the walk valid. It has to come last, since
      // ref and it->first both live in the erased node.
      it = references.erase(it);
      resolved_any = true;
    }
  }
}

range_table_t& table_storage() {
  static range_table_t table;
  return table;
}

// The first call also registers, a single time, a callback that empties the table, so code that
// never touches the table registers nothing.
bool& table_loaded() {
  static bool loaded = false;
  static const bool registered = (on_restore([] { forget_range_table(); }), true);
  (void)registered;
  return loaded;
}

// True for offsets on a row, a column or a diagonal through the origin: (3, -3) and (0, 4) pass,
// (2, 1) does not. The values are widened because the absolute value of INT32_MIN does not fit in
// 32 bits.
bool is_straight(const point_t& p) {
  const std::int64_t x = p.x;
  const std::int64_t y = p.y;
  return x == 0 || y == 0 || std::llabs(x) == std::llabs(y);
}

void keep_straight(offset_list_t& list) { std::erase_if(list, [](const point_t& p) { return !is_straight(p); }); }

// The entry's offsets must be set; directed_offsets checks that before it calls. The filter works
// on a clone, since the original lists still serve mode 0 and may be shared with other entries.
// Facings not derived yet stay empty in the clone and are later derived there from its filtered
// lists.
const rangeinf_t::offsets_t& straight_offsets(const rangeinf_t& entry) {
  if (!entry.straight) {
    auto copy = entry.offsets->clone();
    if (copy->directions) {
      for (offset_list_t& list : *copy->directions) keep_straight(list);
    }
    const bool had = !copy->by_mode[1].empty();
    keep_straight(copy->by_mode[1]);
    // A list that the filter emptied gets the marker, because a plain empty list means that
    // nothing has been built.
    if (had && copy->by_mode[1].empty()) copy->by_mode[1] = {nothing_offset};
    entry.straight = std::move(copy);
  }
  return *entry.straight;
}

// Offsets are added with 32-bit wrap-around: a none coordinate stays far
// outside the grid instead of overflowing.
std::int32_t wrap_add(std::int32_t a, std::int32_t b) {
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(a) + static_cast<std::uint32_t>(b));
}
// Negating through this function maps INT32_MIN to itself, so a none coordinate is still a none
// coordinate after a turn by wrap_sub(0, v).
std::int32_t wrap_sub(std::int32_t a, std::int32_t b) {
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(a) - static_cast<std::uint32_t>(b));
}

// Fills one facing from list 0 or 1. Without mirroring, the pattern makes d / 2 quarter turns: at
// volume 1, (0, -2) becomes (2, 0) for d = 2, (0, 2) for d = 4 and (-2, 0) for d = 6. The base
// must be a different list from the target, as the target is overwritten first.
void derive_direction(offset_list_t& list, const offset_list_t& base, std::int32_t d, std::uint32_t flags,
                      std::int32_t volume) {
  list = base;
  const std::int32_t edge = wrap_sub(volume, 1);
  // Mirrored patterns flip the odd facings instead of turning them: 3 flips y, 7 flips x and 5
  // flips both. At volume 2 the edge is 1, so (2, -1) becomes (2, 2) for d = 3. Even facings still
  // take the quarter turns below.
  if ((flags & range_flag::mirrored) && (d & 1)) {
    for (point_t& p : list) {
      if (d == 3 || d == 5) p.y = wrap_sub(edge, p.y);
      if (d == 5 || d == 7) p.x = wrap_sub(edge, p.x);
    }
    return;
  }
  const std::int32_t k = d / 2;
  for (point_t& p : list) {
    const point_t o = p;
    if (k == 1) p = {wrap_sub(0, o.y), o.x};
    if (k == 2) p = {wrap_sub(0, o.x), wrap_sub(0, o.y)};
    if (k == 3) p = {o.y, wrap_sub(0, o.x)};
    // Offsets count from the top-left cell, so a turn about that cell swings a larger square off
    // its own place; adding the edge brings it back. At volume 2 and one quarter turn, (0, -1)
    // turns to (1, 0) and moves to (2, 0), just outside the square.
    if (volume > 1) {
      if (k == 1) p.x = wrap_add(p.x, edge);
      if (k == 2) p = {wrap_add(p.x, edge), wrap_add(p.y, edge)};
      if (k == 3) p.y = wrap_add(p.y, edge);
    }
  }
}

bool only_nothing(const offset_list_t& list) { return list.size() == 1 && list.front() == nothing_offset; }

void append(offset_list_t& out, const offset_list_t& list) {
  // A cached empty union is no offset.
  if (only_nothing(list)) return;
  out.insert(out.end(), list.begin(), list.end());
}

// A table with volumes 1 and 2 of an id answers size 3 with volume 2. A size below 1 finds
// nothing, since the loop does not run.
const rangeinf_t* find_sized(std::int32_t id, std::int32_t size) {
  const range_table_t& table = load_range_table();
  for (std::int32_t s = size; s >= 1; --s) {
    const auto it = table.find({id, s});
    if (it != table.end()) return &it->second;
  }
  return nullptr;
}

const rangeinf_t* bare_lookup(std::int32_t id, std::int32_t size, std::size_t depth);

// The shift by valets comes first, and the entry it finds decides whether growth applies. Growth
// still counts from the id in the key, not from the shifted one, and an entry it finds replaces
// the shifted one. When a step finds nothing, the candidate from before it stays.
const rangeinf_t* lookup(const range_key_t& key, std::int32_t size, std::size_t depth) {
  const rangeinf_t* candidate = find_sized(key.id, size);
  if (!candidate) return nullptr;
  if (candidate->flags & range_flag::shifts_with_valets) {
    auto n = static_cast<std::int64_t>(data::game_sections().avalet.get().size());
    if (n != 1) {
      // No active valet counts as two, so the id moves up by 1; three valets move it by 2, and
      // exactly one leaves it alone. A shifted entry with the same flag shifts again by the same
      // amount.
      if (n == 0) n = 2;
      // Each step moves to a larger id, so the table bounds the chain; the
      // depth guard only keeps a wrapped id from going round.
      const std::int32_t shifted = wrap_add(key.id, static_cast<std::int32_t>(n - 1));
      if (depth < load_range_table().size()) {
        if (const rangeinf_t* r = bare_lookup(shifted, size, depth + 1)) candidate = r;
      }
    }
  }
  if ((candidate->flags & range_flag::grows_with_modifiers) && !key.modifiers.empty()) {
    std::int64_t g = 0;
    for (const auto& [row, count] : key.modifiers) {
      if (row) g += static_cast<std::int64_t>(row->args[0]) * count;
    }
    if (g >= 1) {
      // Only ids the table holds can answer, so the walk from id + g down
      // visits those alone, largest first.
      const std::int64_t top = std::min<std::int64_t>(static_cast<std::int64_t>(key.id) + g, INT32_MAX);
      const range_table_t& table = load_range_table();
      // The bound lies past every volume of the top id, so one step back lands on the largest id
      // not above it. With key id 100, a growth of 5 and table ids 100, 102, 104 and 110, the walk
      // tries 104, then 102, and stops at 100.
      auto it = table.upper_bound({static_cast<std::int32_t>(top), INT32_MAX});
      while (it != table.begin()) {
        --it;
        const std::int32_t id = it->first.first;
        if (id <= key.id) break;
        if (const rangeinf_t* r = bare_lookup(id, size, depth + 1)) return r;
        // An id may exist just in volumes too large for the unit. Jumping to the first entry of
        // that id makes the next step back reach a smaller id instead of another volume of the
        // same one.
        it = table.lower_bound({id, INT32_MIN});
      }
    }
  }
  return candidate;
}

// The key built here has no modifiers, so a nested look-up can shift again but cannot grow again;
// growth is therefore applied at most once per request.
const rangeinf_t* bare_lookup(std::int32_t id, std::int32_t size, std::size_t depth) {
  range_key_t bare;
  bare.id = id;
  return lookup(bare, size, depth);
}

}  // namespace

std::shared_ptr<rangeinf_t::offsets_t> rangeinf_t::offsets_t::clone() const {
  auto copy = std::make_shared<offsets_t>();
  if (directions) copy->directions = std::make_unique<std::array<offset_list_t, 8>>(*directions);
  copy->by_mode[0] = by_mode[0];
  copy->by_mode[1] = by_mode[1];
  return copy;
}

const range_table_t& load_range_table() {
  bool& loaded = table_loaded();
  if (!loaded) {
    // The flag records that loading was tried, not that it worked, so a missing document is not
    // opened again on each look-up.
    loaded = true;
    fill_table(table_storage());
  }
  return table_storage();
}

void forget_range_table() {
  table_storage().clear();
  table_loaded() = false;
}

const rangeinf_t* range_offsets_by_size(const range_key_t& key, std::int32_t size) { return lookup(key, size, 0); }

// An entry, mode or direction out of range appends nothing. Direction 8 is accepted for patterns
// without facings, whose one list fits any direction.
void directed_offsets(offset_list_t& out, const rangeinf_t* entry, std::int32_t mode, std::int32_t direction) {
  if (!entry || !entry->offsets || mode < 0 || mode > 1 || direction < 0 || direction > 8) return;
  const rangeinf_t::offsets_t& offsets = mode == 1 ? straight_offsets(*entry) : *entry->offsets;
  if (!offsets.directions) {
    append(out, offsets.by_mode[mode]);
    return;
  }
  // There is no ninth facing.
  if (direction > 7) return;
  auto& lists = *offsets.directions;
  offset_list_t& list = lists[static_cast<std::size_t>(direction)];
  // An empty list past facing 1 means not derived yet. The result is stored in the entry, so the
  // turn is computed once; facings 0 and 1 come from the document and are never derived.
  if (list.empty() && direction > 1) {
    const offset_list_t& base = lists[static_cast<std::size_t>(direction % 2)];
    if (!base.empty()) derive_direction(list, base, direction, entry->flags, entry->volume);
  }
  append(out, list);
}

void sort_cells(offset_list_t& cells) {
  // std::unique removes just neighbouring duplicates, so the sort must come first.
  std::sort(cells.begin(), cells.end(),
            [](const point_t& a, const point_t& b) { return a.y != b.y ? a.y < b.y : a.x < b.x; });
  cells.erase(std::unique(cells.begin(), cells.end()), cells.end());
}

offset_list_t sorted_direction_offsets(const rangeinf_t* entry, std::int32_t mode, std::int32_t direction) {
  offset_list_t out;
  directed_offsets(out, entry, mode, direction);
  sort_cells(out);
  return out;
}

// An empty list stands for a union not built yet, and the marker for one that was built and came
// out empty; without the marker an empty pattern would be gathered again on every call. A filled
// list of a pattern without facings counts as its own union and is returned as loaded.
const offset_list_t* all_direction_cache(const rangeinf_t* entry, std::int32_t mode) {
  if (!entry || !entry->offsets || mode < 0 || mode > 1) return nullptr;
  offset_list_t& cache = entry->offsets->by_mode[mode];
  if (cache.empty()) {
    offset_list_t all;
    for (std::int32_t d = 0; d < 8; ++d) directed_offsets(all, entry, mode, d);
    sort_cells(all);
    cache = all.empty() ? offset_list_t{nothing_offset} : std::move(all);
  }
  return only_nothing(cache) ? nullptr : &cache;
}

offset_list_t all_direction_offsets(const rangeinf_t* entry, std::int32_t mode) {
  const offset_list_t* cache = all_direction_cache(entry, mode);
  if (!cache) return {};
  // A pattern without facings caches its list as loaded, in any order;
  // callers search the union, so it is always handed out sorted.
  offset_list_t out = *cache;
  sort_cells(out);
  return out;
}

bool all_direction_bounds(const rangeinf_t* entry, std::int32_t mode, stratum::rect_t& bounds) {
  const offset_list_t* cache = all_direction_cache(entry, mode);
  if (!cache) return false;
  // The box starts from the first offset rather than from zero, which would pull the origin into
  // it. The offsets (1, 2) and (3, -1) give 1, -1, 3, 2. The cache pointer is null for an empty
  // union, so front() has an element here.
  bounds = {cache->front().x, cache->front().y, cache->front().x, cache->front().y};
  for (const point_t& o : *cache) {
    bounds.x0 = std::min(bounds.x0, o.x);
    bounds.y0 = std::min(bounds.y0, o.y);
    bounds.x1 = std::max(bounds.x1, o.x);
    bounds.y1 = std::max(bounds.y1, o.y);
  }
  return true;
}

offset_list_t offsets_by_id(std::int32_t id, std::int32_t mode, std::int32_t direction) {
  range_key_t bare;
  bare.id = id;
  return sorted_direction_offsets(range_offsets_by_size(bare, 1), mode, direction);
}

// A copy is returned even when the bit is clear, so the caller can fill or cut it without touching
// the source. At volume 2 the cells (0, 0), (1, 0), (0, 1) and (1, 1) go, while (-1, 0) and (2, 0)
// stay.
std::shared_ptr<rangeinf_t::offsets_t> without_own_cells(const rangeinf_t::offsets_t& offsets, std::int32_t option,
                                                        std::int32_t volume) {
  auto copy = offsets.clone();
  if (!(option & 0x1)) return copy;
  const auto own = [volume](const point_t& p) {
    if (volume == 1) return p.x == 0 && p.y == 0;
    return p.x >= 0 && p.x < volume && p.y >= 0 && p.y < volume;
  };
  if (copy->directions) {
    for (offset_list_t& list : *copy->directions) std::erase_if(list, own);
  }
  std::erase_if(copy->by_mode[0], own);
  std::erase_if(copy->by_mode[1], own);
  return copy;
}

}  // namespace ostrel::battle::logic
