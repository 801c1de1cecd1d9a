// The sections of the saved game data: one program-wide record each, with its
// decoded content, its stored bytes and the two flags of saved_section_t.
// Every change to a section goes through get_for_update (or clears
// bytes_valid right after changing the content), so that the next save
// re-encodes exactly the changed sections and copies the others.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <vector>

#include "base/basic_string.h"
#include "data/build_map.h"
#include "data/dung2_record.h"
#include "data/dungeon_record.h"
#include "data/item.h"
#include "data/level_record.h"
#include "data/saved_section.h"
#include "data/status_record.h"
#include "data/valet_record.h"
#include "data/xorshift.h"

namespace ostrel::data {

// ---- Codecs of the single sections (their stored forms) ----

struct ivalue_codec {
  static void reset(std::vector<std::int32_t>& v) { v.clear(); }
  static void read(std::vector<std::int32_t>& v, const odlNode& root);
  static std::vector<std::uint8_t> write(const std::vector<std::int32_t>& v);
};

struct fvalue_codec {
  static void reset(std::vector<double>& v) { v.clear(); }
  static void read(std::vector<double>& v, const odlNode& root);
  static std::vector<std::uint8_t> write(const std::vector<double>& v);
};

struct svalue_codec {
  static void reset(std::vector<basic_string_t>& v) { v.clear(); }
  static void read(std::vector<basic_string_t>& v, const odlNode& root);
  static std::vector<std::uint8_t> write(const std::vector<basic_string_t>& v);
};

struct pc_codec {
  static void reset(level_record_t& r) { r = level_record_t(); }
  static void read(level_record_t& r, const odlNode& root);
  static std::vector<std::uint8_t> write(const level_record_t& r);
};

// Sets of ids: one int per member, ascending; 0 is never a member.
struct int_set_codec {
  static void reset(std::set<std::int32_t>& s) { s.clear(); }
  static void read(std::set<std::int32_t>& s, const odlNode& root);
  static std::vector<std::uint8_t> write(const std::set<std::int32_t>& s);
};

// Integer maps: key, value, key, value ... in ascending key order.
struct int_map_codec {
  static void reset(std::map<std::int32_t, std::int32_t>& m) { m.clear(); }
  static void read(std::map<std::int32_t, std::int32_t>& m, const odlNode& root);
  static std::vector<std::uint8_t> write(const std::map<std::int32_t, std::int32_t>& m);
};

using int_set_section = saved_section_t<std::set<std::int32_t>, int_set_codec>;
using int_map_section = saved_section_t<std::map<std::int32_t, std::int32_t>, int_map_codec>;

// A chance generator whose outcome is steered by its last outcome and run.
struct streak_chance_t {
  Xorshift::xorshift_t<64> generator;
  bool last = false;
  std::int32_t run = 0;
};

struct rdrp_t {
  streak_chance_t a;
  streak_chance_t b;
};

struct rdrp_codec {
  static void reset(rdrp_t& r);  // fresh seeds from new 128-bit ids
  static void read(rdrp_t& r, const odlNode& root);
  static std::vector<std::uint8_t> write(const rdrp_t& r);
};

enum class item_list_kind_t { items, strage, delivery };

struct item_list_codec {
  item_list_kind_t kind = item_list_kind_t::items;
  // No items; the list's limit of a new game.
  void reset(item_list_t& list) const;
  void read(item_list_t& list, const odlNode& root) const;
  static std::vector<std::uint8_t> write(const item_list_t& list);
};

using item_list_section = saved_section_t<item_list_t, item_list_codec>;

// Ten slots: a game id in the low word (0 empty), an extra word in the high one.
using shortcut_slots_t = std::array<std::uint64_t, 10>;

struct shortcut_codec {
  static void reset(shortcut_slots_t& s) { s.fill(0); }
  static void read(shortcut_slots_t& s, const odlNode& root);
  static std::vector<std::uint8_t> write(const shortcut_slots_t& s);
};

struct result_record_t {
  std::int32_t result = -1;  // -1 none
  std::int32_t value = 0;
  std::uint32_t flags = 0;
  bool boss_alive = false;
};

struct result_codec {
  static void reset(result_record_t& r) { r = result_record_t(); }
  static void read(result_record_t& r, const odlNode& root);
  static std::vector<std::uint8_t> write(const result_record_t& r);
};

using result_section_t = saved_section_t<result_record_t, result_codec>;

// ---- The program-wide sections ----

struct game_sections_t {
  saved_section_t<std::vector<std::int32_t>, ivalue_codec> ivalue;
  saved_section_t<std::vector<double>, fvalue_codec> fvalue;
  saved_section_t<std::vector<basic_string_t>, svalue_codec> svalue;
  saved_section_t<level_record_t, pc_codec> pc;
  int_set_section exist;
  valet_section_t dvalet;
  int_set_section avalet;
  int_map_section cvalet;
  int_map_section vyriki;
  int_map_section ryriki;
  saved_section_t<rdrp_t, rdrp_codec> rdrp;
  item_list_section items{item_list_codec{item_list_kind_t::items}};
  item_list_section strage{item_list_codec{item_list_kind_t::strage}};
  item_list_section delivery{item_list_codec{item_list_kind_t::delivery}};
  int_set_section notimport;
  build_section build;
  saved_section_t<shortcut_slots_t, shortcut_codec> shortcut;
  int_set_section kill;
  int_map_section bexp;
  // Absent until first used or loaded.
  std::unique_ptr<status_section_t> status;
  std::unique_ptr<dungeon_section_t> dungeon;
  std::unique_ptr<dung2_record> dung2;
  result_section_t result;
  // The running battle's own document as loaded, kept until the battle
  // world takes it out to rebuild itself.
  std::vector<std::uint8_t> battle;
};

game_sections_t& game_sections();

// Contents of the single sections, decoded on first use. Callers that change
// a content clear the section's bytes_valid themselves.
std::vector<std::int32_t>& ivalue_section();
std::vector<double>& fvalue_section();
std::vector<basic_string_t>& svalue_section();
level_record_t& pc_section();
std::set<std::int32_t>& player_id_set();
valet_map_t& unit_entry_map();
shortcut_slots_t& shortcut_block();
rdrp_t& rdrp_section();
result_record_t& result_section();

// The optional records, made when absent (a status record empty, a dungeon
// record fresh from the seed variables, a dung2 record with its defaults).
status_section_t& status_section();
dungeon_section_t& dungeon_section();
dung2_record& dung2_section();
// A fresh dungeon run record (from the seed variables as they are now) in
// place of the current one, written by the next save.
void replace_dungeon_record();

// The highest index a game variable may have. Scripts pass indexes as
// numbers, and a negative one would become an index near 4294967295 and ask
// for a vector of 16 GB; such writes are refused and logged.
inline constexpr unsigned kMaxVariableIndex = 0xFFFF;

// The only writer of integer game variables: a value equal to the current
// one changes nothing; the vector grows with zeros up to a new index and
// loses its trailing zeros when its last variable becomes 0. False (and one
// log line) for an index above kMaxVariableIndex.
bool set_ivalue(unsigned index, std::int32_t value);
// The integer variable, 0 beyond the vector.
std::int32_t ivalue(unsigned index);

// Text variable `index`, or the empty text out of range.
const basic_string_t& svalue_ref(unsigned index);
// Stores a text variable with the growth and trimming rules of set_ivalue (the
// empty text plays the part of 0). The caller compares with the current text
// and clears bytes_valid.
bool set_svalue(unsigned index, basic_string_t text);

// The growth and trimming rule of the game variables, shared by the
// integer, real and text variables.
// The caller checks the index against kMaxVariableIndex.
template <class T, class IsZero>
void store_variable(std::vector<T>& variables, unsigned index, T value, IsZero is_zero) {
  if (index >= variables.size()) {
    if (is_zero(value)) return;
    // Ten spare elements, so a run of growing indexes does not reallocate
    // on every write.
    if (variables.capacity() <= index) variables.reserve(static_cast<std::size_t>(index) + 10);
    variables.resize(index);
    variables.push_back(std::move(value));
    return;
  }
  if (index + 1 == variables.size() && is_zero(value)) {
    variables.pop_back();
    while (!variables.empty() && is_zero(variables.back())) variables.pop_back();
    return;
  }
  variables[index] = std::move(value);
}

// Logs a refused write of a variable at an index above kMaxVariableIndex.
bool refuse_variable_index(const char* operation, unsigned index);

}  // namespace ostrel::data
