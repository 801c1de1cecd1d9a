/*
 * Converts the sections of the game data to odl documents and back, and gives access to the one
 * set of sections the program shares. Each codec's read and write must agree on the order of
 * entries, because these are arrays without names; most defaults in read match what write leaves
 * out or writes as null. The accessors return references into a single static object, and the
 * optional records come into being when first asked for. Variables beyond the stored length read
 * as zero or empty text, which lets the setters and getters work on short vectors.
 */
#include "data/game_sections.h"

#include <climits>

#include "base/log_print.h"
#include "data/data_hooks.h"
#include "data/storage_settings.h"
#include "data/master_rows.h"
#include "data/passives.h"
#include "olib/odlNode.h"
#include "olib/odlValue.h"
#include "olib/odlWriter.h"

namespace ostrel::data {

// ---- Variables ----

void ivalue_codec::read(std::vector<std::int32_t>& v, const odlNode& root) {
  // Appends without clearing, so it expects an empty vector. An entry that is not a number becomes
  // 0 and is not skipped, because the position is the variable's index.
  const odlNode::Array* array = root.GetArray();
  if (!array) return;
  v.reserve(array->size());
  for (const odlNode& e : *array) v.push_back(read_int(&e, 0));
}

std::vector<std::uint8_t> ivalue_codec::write(const std::vector<std::int32_t>& v) {
  auto w = odlWriter::BeginRootArray();
  for (const std::int32_t value : v) {
    // Zero is written as null and read back as 0: the values 0, 7, 0 are stored as null, 7, null.
    if (value == 0) {
      w.PutNull();
    } else {
      w.PutInt(value);
    }
  }
  return w.Finish();
}

void fvalue_codec::read(std::vector<double>& v, const odlNode& root) {
  const odlNode::Array* array = root.GetArray();
  if (!array) return;
  v.reserve(array->size());
  for (const odlNode& e : *array) v.push_back(read_double(&e, 0.0));
}

std::vector<std::uint8_t> fvalue_codec::write(const std::vector<double>& v) {
  auto w = odlWriter::BeginRootArray();
  for (const double value : v) {
    // The sign of -0.0 is lost, as null reads back as plain 0.0.
    if (value == 0.0) {  // -0.0 too
      w.PutNull();
    } else {
      w.PutDouble(value);
    }
  }
  return w.Finish();
}

void svalue_codec::read(std::vector<basic_string_t>& v, const odlNode& root) {
  const odlNode::Array* array = root.GetArray();
  if (!array) return;
  v.reserve(array->size());
  // An entry that is not text becomes an empty string, which keeps the later variables at their
  // indexes.
  for (const odlNode& e : *array) v.push_back(odlValue::AsString(e).value_or(basic_string_t()));
}

std::vector<std::uint8_t> svalue_codec::write(const std::vector<basic_string_t>& v) {
  // Equal texts are written once and referred to afterwards.
  auto w = odlWriter::BeginRootArray(true);
  for (const basic_string_t& text : v) w.PutString(text.data(), static_cast<std::ptrdiff_t>(text.size()));
  return w.Finish();
}

// ---- Player record ----

void pc_codec::read(level_record_t& r, const odlNode& root) {
  if (!root.IsArray()) return;
  // Both levels fall back to 1 and not 0, so a short array still gives a first-level player.
  r.level = read_int(root.At(0), 1);
  r.best_level = read_int(root.At(1), 1);
  r.experience = read_int(root.At(2), 0);
}

std::vector<std::uint8_t> pc_codec::write(const level_record_t& r) {
  auto w = odlWriter::BeginRootArray();
  w.PutInt(r.level);
  w.PutInt(r.best_level);
  w.PutInt(r.experience);
  // A constant fourth entry, which read does not use.
  w.PutInt(0);
  return w.Finish();
}

// ---- Sets and integer maps ----

void int_set_codec::read(std::set<std::int32_t>& s, const odlNode& root) {
  const odlNode::Array* array = root.GetArray();
  if (!array) return;
  for (const odlNode& e : *array) {
    const std::int32_t id = read_int(&e, 0);
    // 0 is also what an unreadable entry gives, so it is not accepted as an id.
    if (id != 0) s.insert(id);
  }
}

std::vector<std::uint8_t> int_set_codec::write(const std::set<std::int32_t>& s) {
  auto w = odlWriter::BeginRootArray();
  for (const std::int32_t id : s) w.PutInt(id);
  return w.Finish();
}

void int_map_codec::read(std::map<std::int32_t, std::int32_t>& m, const odlNode& root) {
  const odlNode::Array* array = root.GetArray();
  if (!array) return;
  // Keys and values alternate in one flat array: 3, 5, 8, 1 means 3 to 5 and 8 to 1. The bound i +
  // 1 drops a last key without a value, and a repeated key keeps its last value.
  for (std::size_t i = 0; i + 1 < array->size(); i += 2) {
    const odlNode* key_node = &(*array)[i];
    // Checked before reading, because the fallback 0 would otherwise pass for a real key.
    if (!is_number(key_node)) continue;
    const std::int32_t key = read_int(key_node, 0);
    if (key == INT_MIN) continue;
    m[key] = read_int(&(*array)[i + 1], 0);
  }
}

std::vector<std::uint8_t> int_map_codec::write(const std::map<std::int32_t, std::int32_t>& m) {
  auto w = odlWriter::BeginRootArray();
  for (const auto& [key, value] : m) {
    w.PutInt(key);
    w.PutInt(value);
  }
  return w.Finish();
}

// ---- Chance generators ----

void rdrp_codec::reset(rdrp_t& r) {
  // A default rdrp_t is not enough: each generator gets its own random seed, so that new games do
  // not share their draws.
  r = rdrp_t();
  r.a.generator.seed_random();
  r.b.generator.seed_random();
}

// Does not return early when root is not an array. The current values serve as fallbacks, so what
// cannot be read keeps the seed and streak that are already there.
void rdrp_codec::read(rdrp_t& r, const odlNode& root) {
  const odlNode* array = root.IsArray() ? &root : nullptr;
  std::size_t cursor = 0;
  // Six entries in a row, last, run and state for a and then for b, in the same order as write.
  // Restoring the state lets the draws go on where the save left them.
  for (streak_chance_t* g : {&r.a, &r.b}) {
    g->last = read_bool(element(array, cursor++), g->last);
    g->run = read_int(element(array, cursor++), g->run);
    g->generator.set_state(read_uint64(element(array, cursor++), g->generator.state()));
  }
}

std::vector<std::uint8_t> rdrp_codec::write(const rdrp_t& r) {
  auto w = odlWriter::BeginRootArray();
  for (const streak_chance_t* g : {&r.a, &r.b}) {
    w.PutBool(g->last);
    w.PutInt(g->run);
    w.PutUInt64(g->generator.state());
  }
  return w.Finish();
}

// ---- Item lists ----

namespace {

// Presence bits of a single item's stored flag word.
constexpr std::uint32_t kHasHolder = 0x02;
constexpr std::uint32_t kHasLevel = 0x04;
constexpr std::uint32_t kHasAppends = 0x40;
// For single items these bits describe the stored array and not the item, so read_item removes
// them once the array is read.
constexpr std::uint32_t kPresenceBits = kHasHolder | kHasLevel | kHasAppends;

}  // namespace

// The array has two layouts, and single() picks one. Other items store id, flags, count and
// possibly a float. Single items store id, flags and then only the fields whose bits are set: with
// own flags 0x01 and only holder 7, the entries are the id, 0x03 and 7.
void write_item(odlWriter& parent, const item_t& item) {
  auto w = odlWriter::BeginArray(parent);
  w.PutInt(item.id);
  if (!item.single()) {
    w.PutUInt(item.flags);
    w.PutInt(item.count);
    if (item.float_value != 0.0f) w.PutFloat(item.float_value);
    return;
  }
  // The presence bits are worked out afresh from the values, so bits left over in flags cannot
  // announce entries that are not written.
  std::uint32_t flags = item.flags & ~kPresenceBits;
  if (item.holder != 0) flags |= kHasHolder;
  if (item.level != 0) flags |= kHasLevel;
  // One non-zero append is enough to store both, which keeps their places: 0 and 9 are written as
  // 0, 9.
  if (item.appends[0] != 0 || item.appends[1] != 0) flags |= kHasAppends;
  w.PutUInt(flags);
  if (flags & kHasHolder) w.PutInt(item.holder);
  if (flags & kHasLevel) w.PutInt(item.level);
  if (flags & kHasAppends) {
    w.PutInt(item.appends[0]);
    w.PutInt(item.appends[1]);
  }
}

item_t read_item(const odlNode& array) {
  item_t item;
  item.id = read_int(array.At(0), 0);
  item.flags = read_uint(array.At(1), 0);
  // Id, flags and master row are filled in before single() is asked, as its answer decides how the
  // remaining entries are read.
  item.master = find_unit_row(item.id);
  std::size_t next = 2;
  if (item.single()) {
    // Moves on to the next entry only when the bit is set, so the calls must follow the order of
    // writing. Flags 0x06 followed by 7 and 30 give holder 7 and level 30; flags 0x04 followed by
    // 30 give holder 0 and level 30.
    auto optional = [&](std::uint32_t bit) {
      if (!(item.flags & bit) || next >= array.Size()) return 0;
      return read_int(array.At(next++), 0);
    };
    item.holder = optional(kHasHolder);
    item.level = optional(kHasLevel);
    if ((item.flags & kHasAppends) && next < array.Size()) {
      item.appends[0] = read_int(array.At(next++), 0);
      item.appends[1] = read_int(array.At(next++), 0);
    }
    item.flags &= ~kPresenceBits;
  } else {
    item.count = read_int(array.At(next), 0);
    item.float_value = read_float(array.At(next + 1), 0.0f);
  }
  return item;
}

void item_t::write(odlWriter& parent) const { write_item(parent, *this); }

// Starts from no limit and lets the kind lower it; the delivery list keeps the starting value.
void item_list_codec::reset(item_list_t& list) const {
  list.items.clear();
  list.limit = kNoLimit;
  switch (kind) {
    case item_list_kind_t::items:
      list.limit = static_cast<std::uint32_t>(config_int(0, 15));
      break;
    case item_list_kind_t::strage: {
      list.limit = static_cast<std::uint32_t>(storage_settings().base_capacity);
      break;
    }
    case item_list_kind_t::delivery:
      break;
  }
}

void item_list_codec::read(item_list_t& list, const odlNode& root) const {
  const odlNode::Array* array = root.GetArray();
  if (!array) return;
  std::size_t first_item = 0;
  // Items are arrays themselves, so a first entry that is not an array must be the limit. A list
  // that begins with an item, or is empty, gets limit 0.
  if (!array->empty() && !(*array)[0].IsArray()) {
    list.limit = read_uint(&(*array)[0], 0);
    first_item = 1;
  } else {
    list.limit = 0;
  }
  for (std::size_t i = first_item; i < array->size(); ++i) {
    if ((*array)[i].IsArray()) list.items.push_back(read_item((*array)[i]));
  }
  // The delivery box never has a limit, whatever was stored.
  if (kind == item_list_kind_t::delivery) list.limit = kNoLimit;
}

std::vector<std::uint8_t> item_list_codec::write(const item_list_t& list) {
  auto w = odlWriter::BeginRootArray();
  w.PutUInt(list.limit);
  for (const item_t& item : list.items) {
    // Entries with id 0 are left out, so the items behind them move up after a load.
    if (item.id != 0) write_item(w, item);
  }
  return w.Finish();
}

// ---- Shortcuts and the battle result ----

void shortcut_codec::read(shortcut_slots_t& s, const odlNode& root) {
  const odlNode::Array* array = root.GetArray();
  if (!array) return;
  // Bounded by both sizes: surplus entries are ignored, and slots beyond a short array keep their
  // content.
  for (std::size_t i = 0; i < s.size() && i < array->size(); ++i)
    s[i] = static_cast<std::uint64_t>(read_int64(&(*array)[i], 0));
}

std::vector<std::uint8_t> shortcut_codec::write(const shortcut_slots_t& s) {
  auto w = odlWriter::BeginRootArray();
  // Stored as signed with the same 64 bits: a slot with all bits set is written as -1, and the
  // cast in read restores it.
  for (const std::uint64_t slot : s) w.PutInt64(static_cast<std::int64_t>(slot));
  return w.Finish();
}

void result_codec::read(result_record_t& r, const odlNode& root) {
  if (!root.IsArray()) return;
  r.result = read_int(root.At(0), 0);
  r.value = read_int(root.At(1), 0);
  r.flags = read_uint(root.At(2), 0);
  r.boss_alive = read_bool(root.At(3), false);
}

std::vector<std::uint8_t> result_codec::write(const result_record_t& r) {
  auto w = odlWriter::BeginRootArray();
  w.PutInt(r.result);
  w.PutInt(r.value);
  w.PutUInt(r.flags);
  w.PutBool(r.boss_alive);
  return w.Finish();
}

// ---- The program-wide sections ----

game_sections_t& game_sections() {
  // Built on the first call, so code that runs during static initialization in another source file
  // can use it too.
  static game_sections_t sections;
  return sections;
}

std::vector<std::int32_t>& ivalue_section() { return game_sections().ivalue.get(); }
std::vector<double>& fvalue_section() { return game_sections().fvalue.get(); }
std::vector<basic_string_t>& svalue_section() { return game_sections().svalue.get(); }
level_record_t& pc_section() { return game_sections().pc.get(); }
std::set<std::int32_t>& player_id_set() { return game_sections().exist.get(); }
valet_map_t& unit_entry_map() { return game_sections().dvalet.get(); }
shortcut_slots_t& shortcut_block() { return game_sections().shortcut.get(); }
rdrp_t& rdrp_section() { return game_sections().rdrp.get(); }
result_record_t& result_section() { return game_sections().result.get(); }

// Merely asking for the section creates it, and from then on save_sections writes a status block.
// Code that only wants to know whether there is one should test the holder.
status_section_t& status_section() {
  auto& holder = game_sections().status;
  if (!holder) holder = std::make_unique<status_section_t>();
  return *holder;
}

dungeon_section_t& dungeon_section() {
  auto& holder = game_sections().dungeon;
  if (!holder) {
    holder = std::make_unique<dungeon_section_t>();
    // A new section gets a fresh record at once, so callers do not see an unprepared one.
    holder->content = make_fresh_dungeon_record();
  }
  return *holder;
}

// Keeps the section object and swaps only its content. The two marks say that the content is
// current and the encoded bytes are not, so that the old bytes do not stand in for the new record.
void replace_dungeon_record() {
  dungeon_section_t& section = dungeon_section();
  section.content = make_fresh_dungeon_record();
  section.decoded = 1;
  section.bytes_valid = 0;
}

dung2_record& dung2_section() {
  auto& holder = game_sections().dung2;
  if (!holder) holder = std::make_unique<dung2_record>();
  return *holder;
}

// Returns false in every case so that a setter can log and fail in one statement.
bool refuse_variable_index(const char* operation, unsigned index) {
  print_log("%s: variable index %u refused (the highest is %u)", operation, index, kMaxVariableIndex);
  return false;
}

bool set_ivalue(unsigned index, std::int32_t value) {
  if (index > kMaxVariableIndex) return refuse_variable_index("set_ivalue", index);
  auto& section = game_sections().ivalue;
  std::vector<std::int32_t>& variables = section.get();
  // A variable past the end counts as 0, so writing 0 there succeeds without growing the vector.
  // An unchanged value also returns here, which keeps the encoded bytes valid and the passives
  // untouched.
  const std::int32_t current = index < variables.size() ? variables[index] : 0;
  if (current == value) return true;
  section.bytes_valid = 0;
  store_variable(variables, index, value, [](std::int32_t v) { return v == 0; });
  // Of the integer variables, only these three make the passives stale.
  if (index == 0 || index == 15 || index == 16) invalidate_passives();
  return true;
}

// An index above the highest is not logged here, unlike in set_ivalue; it simply reads as 0.
std::int32_t ivalue(unsigned index) {
  const auto& variables = ivalue_section();
  return index < variables.size() ? variables[index] : 0;
}

const basic_string_t& svalue_ref(unsigned index) {
  // Static because a reference is returned, which must outlive the call.
  static const basic_string_t empty;
  const auto& variables = svalue_section();
  return index < variables.size() ? variables[index] : empty;
}

// Takes the text by value so that it can be moved into place. Unlike set_ivalue, it does not
// compare with the old text first.
bool set_svalue(unsigned index, basic_string_t text) {
  if (index > kMaxVariableIndex) return refuse_variable_index("set_svalue", index);
  store_variable(svalue_section(), index, std::move(text), [](const basic_string_t& t) { return t.empty(); });
  return true;
}

}  // namespace ostrel::data
