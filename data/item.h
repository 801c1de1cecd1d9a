// The item record and the three item lists of the saved game data, with the
// rules that make, identify, name, stack, equip, seal, move and erase items.
// The camp menus, the battle and the script functions change items only
// through these operations.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "data/data_fwd.h"
#include "data/master_rows.h"
#include "data/passives.h"
#include "data/xorshift.h"

class odlNode;
class odlWriter;

namespace ostrel::data {

// Result codes of the list checks.
enum item_code : int {
  kItemAllowed = 0,
  kItemInvalid = 1,
  kItemNotInList = 4,
  kItemNoRoom = 5,
  kItemSameList = 6,
  kItemCannotEquip = 7,
  kItemNoUnit = 8,
  kItemLocked = 9,
};

// The four parameter accumulators of an item's contribution.
struct item_param_sums_t {
  double* base = nullptr;
  double* params = nullptr;  // four
  double* passive = nullptr;
  double* level = nullptr;
};

struct item_t {
  // Low byte of the flag word.
  static constexpr std::uint32_t kSingle = 0x01;
  static constexpr std::uint32_t kUnidentified = 0x08;
  static constexpr std::uint32_t kIdentified = 0x10;
  static constexpr std::uint32_t kSealed = 0x20;
  // Second byte: the append-2 mark.
  static constexpr std::uint32_t kAppendMark = 0x200;

  std::int32_t id = 0;
  const info::unitinf_t* master = nullptr;  // looked up from the id, never stored
  std::uint32_t flags = 0;
  // Single items: the unit that has the item equipped (0 none) and the item
  // level. Stacks: the number of items and a free float value.
  std::int32_t holder = 0;
  std::int32_t level = 0;
  std::int32_t count = 0;
  float float_value = 0.0f;
  std::int32_t appends[2] = {0, 0};  // single items only

  item_t() = default;
  // A new item of the row; identification 0 undecided, 1 unidentified,
  // 2 identified.
  item_t(const info::unitinf_t* row, int identification);

  bool single() const { return (flags & kSingle) != 0; }
  bool sealed() const { return (flags & kSealed) != 0; }
  void set_count(std::int32_t n) { count = n; }

  // ---- Identification ----
  // Decides an undecided item on the first question.
  bool identified();
  void set_identified(bool yes);
  void roll_identified(Xorshift::xorshift_t<64>& engine);

  bool same_stack(const item_t& other) const;
  std::int32_t use_effect_id() const;
  int can_equip_by(std::int32_t unit_id) const;
  // The master row's stack limit, at least 1 (1 without a row).
  std::int32_t stack_limit() const;

  // ---- Appends ----
  int usable_slots() const;
  bool add_append(std::int32_t value);
  bool would_add_append(std::int32_t value);
  bool has_append(std::int32_t value) const;
  int append_count() const;
  int append_count_with_mark() const;

  // ---- Passives ----
  void add_master_passives(passive_map_t& map, std::int32_t holder_id, bool forced) const;
  void add_append_passives(passive_map_t& map, std::int32_t holder_id, bool forced) const;
  passive_map_t collect_passives(std::int32_t holder_id, bool forced) const;
  passive_map_t master_passives() const;
  bool has_passive_0x24000014() const;
  std::map<const info::passiveinf_t*, std::uint32_t> sum_collected_passives(info::passive kind,
                                                                            std::int32_t holder_id,
                                                                            bool forced) const;

  // ---- Parameters ----
  void add_params(const item_param_sums_t& sums, const double (&factors)[4], const passive_map_t* map) const;
  void add_params_by_kind(double (&block)[4], const double (&factors)[4], const passive_map_t* map) const;
  std::vector<double> param_summary(const double (&factors)[4]) const;

  // ---- Names ----
  std::string name_text(int n, int wf, int sf, int wo, int so, bool icon, bool with_level, bool true_name);
  std::string short_name(bool f);
  std::string plain_name();
  std::string long_name();
  std::string description();
  std::string append_description();

  // Appends the record (an array) to an open container, in the encoding the
  // item lists of the saved game use.
  void write(odlWriter& parent) const;

  // ---- The equipment roll ----
  void roll_equipment(const info::floorinf_t& floor, Xorshift::xorshift_t<64>& engine, std::int32_t difficulty);
};

// Reads a record written by item_t::write; missing or unreadable values keep
// their defaults.
item_t read_item(const odlNode& record);
void write_item(odlWriter& parent, const item_t& item);

// The engine of the equipment rolls: fixed initial state, never saved.
Xorshift::xorshift_t<64>& item_draw_engine();
// Back to the fixed initial state (tests).
void reset_item_draw_engine();

// Marks an item id identified in the dungeon run and on every belongings
// entry that has it.
void identify_kind(std::int32_t id);

// Appends the font's markup for icon `number`: "{", the number in lower-case
// hex of at least two digits, "}" (what "{%02x}" prints). Item rows put one
// or two before every name, hundreds to a menu.
void append_icon_markup(std::string& out, std::uint32_t number);

inline constexpr std::uint32_t kNoLimit = 0xFFFFFFFFu;

struct item_list_t {
  using iterator = std::vector<item_t>::iterator;
  using seal_callback_t = std::function<bool()>;

  std::vector<item_t> items;
  std::uint32_t limit = kNoLimit;  // compared unsigned

  iterator begin() { return items.begin(); }
  iterator end() { return items.end(); }
  bool contains(const item_t* item) const;

  int can_equip(item_t& item, const item_t* entry, std::int32_t unit_id);
  int equip(item_t& item, std::int32_t unit_id, bool seal, const seal_callback_t& callback);
  int can_unequip(const item_t& item) const;
  void unequip(item_t& item);
  iterator find_equipped_by_slot(std::int32_t unit_id, int slot);
  iterator find_equipped(std::int32_t unit_id) { return find_equipped_by_slot(unit_id, 0); }
  iterator find_equipped_shield(std::int32_t unit_id) { return find_equipped_by_slot(unit_id, 1); }
  int can_add(item_t item) const;
  iterator add(item_t item);
  int can_erase(const item_t& item) const;
  // `item` must be an entry of this list (anything else is logged and left
  // alone); a removed entry is invalid afterwards.
  bool erase(item_t& item, bool whole);
  int can_move(item_list_t& source, item_t& item);
  // `item` must be an entry of the source, another list (else nothing moves).
  std::pair<bool, iterator> move(item_list_t& source, item_t& item, bool all);
  bool move_all(item_list_t& source, int& counter);
  bool can_move_all(const item_list_t& source, int& counter) const;
  void merge_stacks();
  iterator find_best(std::int32_t id, std::int32_t level, std::int32_t unit_id);
};

}  // namespace ostrel::data
