// The stored records of the master tables, byte for byte as the FLD files hold
// them (little-endian, packed). Fields that these rules read are named; the
// other bytes belong to readers elsewhere and are kept as padding.
#pragma once

#include <cstdint>
#include <cstring>

#include "data/fld.h"

namespace ostrel::info {

#pragma pack(push, 1)

// A skill slot of the master rows and the deviltry rows.
struct skill_slot_t {
  std::int32_t skill_id;  // 0: empty slot
  std::int16_t first_level;
  std::int16_t end_level;
  float value;
};
static_assert(sizeof(skill_slot_t) == 12);

// Units and items in one table; the kind says which.
struct unitinf_t {
  std::int32_t id;
  std::uint8_t pad4[4];
  std::int32_t alias_id;  // item class (0x21......; 0x21FFFFFF none)
  std::int32_t kind;
  std::uint8_t pad16[4];
  std::int32_t weapon_mask;   // unit rows: weapon types the unit can equip
  std::int32_t stack_limit;   // stackable kinds; weapons: weapon type bits
  std::int32_t initial_stack;
  std::int32_t effect_present;  // its second byte is a valet's minimum level
  std::int32_t effect_id;
  std::int32_t grow_id;
  float params[4];
  std::uint8_t pad60[4];
  std::int32_t file_order;  // written at load
  std::uint8_t flags68;
  std::uint8_t flags69;
  std::uint8_t pad70[2];
  std::uint32_t flags72;

  std::int8_t valet_min_level() const { return static_cast<std::int8_t>(effect_present >> 8); }
  std::int32_t weapon_bits() const { return stack_limit; }

  static constexpr const char* fld_document = "btUnit";
  using fld_less = fld_detail::signed_key_less;
  static constexpr bool fld_unique_key = true;  // one row a key
  using recorde_order_t = fld_detail::recorde_order<64>;
};
static_assert(sizeof(unitinf_t) == 76);

struct skillinf_t {
  std::int32_t id;
  std::int16_t pad4;
  std::int16_t group;
  std::uint8_t pad8[16];
  std::int32_t file_order;  // written at load; lists of skills follow it
  std::int32_t effect_type;
  std::int32_t args[3];
  std::uint8_t pad44[36];
  std::uint8_t flags80;
  std::uint8_t pad81[3];
  std::uint32_t flags84;

  static constexpr const char* fld_document = "btSkill";
  using fld_less = fld_detail::signed_key_less;
  using recorde_order_t = fld_detail::recorde_order<24>;
};
static_assert(sizeof(skillinf_t) == 88);

struct growinf_t {
  std::int32_t id;
  std::uint8_t pad4[4];
  double multipliers[4];
  double increments[4];

  static constexpr const char* fld_document = "btGrow";
  using fld_less = fld_detail::signed_key_less;
  static constexpr bool fld_unique_key = true;  // one row a key
};
static_assert(sizeof(growinf_t) == 72);

// File order: the row at position n belongs to level n.
struct levelinf_t {
  std::uint8_t pad0[8];
  std::int32_t experience;

  static constexpr const char* fld_document = "btLevel";
};
static_assert(sizeof(levelinf_t) == 12);

struct masterinf_t {
  std::int32_t id;
  std::uint8_t pad4[4];
  skill_slot_t slots[10];

  static constexpr const char* fld_document = "btMaster";
  using fld_less = fld_detail::signed_key_less;
  static constexpr bool fld_unique_key = true;  // one row a key
};
static_assert(sizeof(masterinf_t) == 128);

// The shop and exchange tables share one layout.
struct shop_layout_t {
  std::int32_t id;
  std::int32_t values[4];
  using fld_less = fld_detail::signed_key_less;
};
struct shopinf_t : shop_layout_t {
  static constexpr const char* fld_document = "btShop";
};
struct exchangeinf_t : shop_layout_t {
  static constexpr const char* fld_document = "btExchange";
};
static_assert(sizeof(shopinf_t) == 20 && sizeof(exchangeinf_t) == 20);

struct floorinf_t {
  std::int32_t id;
  std::int32_t level;
  std::int32_t serial;  // a game id of kind 0x25
  // Bits 0-15 the floor number shown, 16-23 the floor type, 24-31 its flags.
  std::uint32_t floor_word;
  std::int32_t room_key;    // or the single room's width (16) and height (18)
  char stage_name[16];      // NUL-terminated
  std::int16_t weapon_level[2];  // low, high
  std::int16_t armour_level[2];
  std::uint8_t pad44[124];

  static constexpr const char* fld_document = "btFloor";
  using fld_less = fld_detail::signed_key_less;
  static constexpr bool fld_unique_key = true;  // one row a key
};
static_assert(sizeof(floorinf_t) == 168);

// Many rows per owner, kept in file order.
struct passiveinf_t {
  std::int32_t owner_id;
  std::int32_t variant;
  std::int32_t requirement;
  std::int32_t kind;
  std::int32_t args[3];
  std::uint8_t pad28[4];
  float value;
  float factor;
  std::uint8_t pad40[4];
  std::uint8_t flags;
  std::uint8_t pad45[3];

  static constexpr const char* fld_document = "btPassive";
  using fld_less = fld_detail::signed_key_less;
};
static_assert(sizeof(passiveinf_t) == 48);

struct conditioninf_t {
  std::int32_t id;
  std::uint8_t pad4[47];
  std::uint8_t flags;
  std::uint8_t pad52[2];

  static constexpr const char* fld_document = "btCondition";
  using fld_less = fld_detail::signed_key_less;
  static constexpr bool fld_unique_key = true;  // one row a key
};
static_assert(sizeof(conditioninf_t) == 54);

struct difficultyinf_t {
  std::int32_t level;
  std::uint8_t pad4[8];
  float reals[3];  // at 12, 16, 20
  std::uint8_t pad24[132];
  float real156;
  std::uint8_t pad160[16];
  std::uint8_t flags;
  std::uint8_t pad177[3];

  static constexpr const char* fld_document = "btDifficulty";
  using fld_less = fld_detail::signed_key_less;
  static constexpr bool fld_unique_key = true;  // one row a key
  // Level 0 when the table has no row 0: zeros but the four reals, 1.0.
  static const difficultyinf_t& default_record();
};
static_assert(sizeof(difficultyinf_t) == 180);

struct mazeinf_t {
  std::int32_t id;
  std::uint8_t pad4[132];
  static constexpr const char* fld_document = "btMaze";
  using fld_less = fld_detail::signed_key_less;
};
static_assert(sizeof(mazeinf_t) == 136);

struct captureinf_t {
  std::int32_t id;
  std::uint8_t pad4[28];
  static constexpr const char* fld_document = "btCapture";
  using fld_less = fld_detail::signed_key_less;
};
static_assert(sizeof(captureinf_t) == 32);

struct deviltryinf_t {
  std::int32_t skill_id;
  std::int16_t pad4;
  std::uint16_t min_count;
  std::int16_t pad8;
  std::uint16_t step;
  std::int32_t slot_marker;  // not 0 until the slot is filled in
  skill_slot_t slot;

  static constexpr const char* fld_document = "btDeviltry";
  using fld_less = fld_detail::signed_key_less;
};
static_assert(sizeof(deviltryinf_t) == 28);

struct removerinf_t {
  std::int32_t id;
  std::int32_t value;
  static constexpr const char* fld_document = "btRemover";
  using fld_less = fld_detail::signed_key_less;
};
static_assert(sizeof(removerinf_t) == 8);

// Kept across resets of the game data; keys compare unsigned.
struct racenoinf_t {
  std::uint32_t key;
  std::int32_t value;
  static constexpr const char* fld_document = "btRaceNo";
  static constexpr bool fld_stays_loaded = true;
  using fld_less = fld_detail::unsigned_key_less;
};
static_assert(sizeof(racenoinf_t) == 8);

// File order: one value per position.
struct expansioninf_t {
  std::int32_t value;
  static constexpr const char* fld_document = "btExpansion";
};
static_assert(sizeof(expansioninf_t) == 4);

// The common record of the nine dropped-item tables.
struct dropped_band_t {
  std::int16_t lo, hi, from, to;
};
struct dropped_layout_t {
  std::int32_t key;
  std::int16_t fixed_from;
  std::int16_t fixed_to;
  std::int32_t fixed_step;
  std::uint8_t pad12[4];
  dropped_band_t bands[2];
  std::uint8_t selection;
  std::uint8_t pad33[3];
  using fld_less = fld_detail::signed_key_less;
};
static_assert(sizeof(dropped_layout_t) == 36);

struct droppedinf_nml_dungeon_t : dropped_layout_t {
  static constexpr const char* fld_document = "btDropped";
};
struct droppedinf_kaeraz1_t : dropped_layout_t {
  static constexpr const char* fld_document = "btDroppedkaeraz1";
};
struct droppedinf_kaeraz2_t : dropped_layout_t {
  static constexpr const char* fld_document = "btDroppedkaeraz2";
};
struct droppedinf_kodoku1_t : dropped_layout_t {
  static constexpr const char* fld_document = "btDroppedkodoku1";
};
struct droppedinf_veryeasy_t : dropped_layout_t {
  static constexpr const char* fld_document = "btDroppedveryeasy";
};
struct droppedinf_easy_t : dropped_layout_t {
  static constexpr const char* fld_document = "btDroppedeasy";
};
struct droppedinf_normal_t : dropped_layout_t {
  static constexpr const char* fld_document = "btDroppednormal";
};
struct droppedinf_hard_t : dropped_layout_t {
  static constexpr const char* fld_document = "btDroppedhard";
};
struct droppedinf_nightmare_t : dropped_layout_t {
  static constexpr const char* fld_document = "btDroppednightmare";
};

#pragma pack(pop)

}  // namespace ostrel::info
