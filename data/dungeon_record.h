// The record of the current dungeon run ("dungeon" section): the random
// streams drawn when the run starts, the identification map of item kinds,
// keyed value pairs, a position, counters, flags, the music number to resume
// and an optional extra record. The battle rules give the unnamed values
// their meaning; this record fixes their types, fresh values and stored form.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <vector>

#include "data/identification_map.h"
#include "data/saved_section.h"
#include "data/xorshift.h"

namespace ostrel::data {

inline constexpr std::int32_t kNoPosition = static_cast<std::int32_t>(0x80000000u);

struct dungeon_extra_t {
  std::int32_t x = kNoPosition;
  std::int32_t y = kNoPosition;
  std::int32_t id = -1;
  std::int32_t value1 = 0;
  std::int32_t value2 = 0;
  std::set<std::int32_t> members;
};

struct keyed_pair_t {
  std::uint32_t first = 0xFFFFFFFFu;
  std::int32_t second = -1;
};

// The stream words the battle rules draw from, by the name of their use.
// The stored record only numbers its words; this table is the one place that
// names them, so every rule of one purpose draws from the same word.
namespace stream_word {
inline constexpr int floor_spawn = 1;  // floor spawns and the floor's weather
inline constexpr int capture = 2;
inline constexpr int warp = 3;
// Words 4 and 5 are stirred by the clock when a save is loaded, so a reload
// does not replay the hit chances drawn before it.
inline constexpr int item_hit = 4;  // hit chances of uses with an item
inline constexpr int hit = 5;       // hit chances of every other use
inline constexpr int theft = 6;
inline constexpr int critical = 7;
inline constexpr int condition_0 = 8;  // conditions on targets of side 0
inline constexpr int condition_1 = 9;  // conditions on every other target
inline constexpr int duration = 10;    // durations and shuffles
inline constexpr int cure_0 = 11;      // cures of victims of class index 0
inline constexpr int cure_1 = 12;      // cures of every other victim
inline constexpr int drain = 13;
inline constexpr int decisive = 14;
inline constexpr int trigger = 15;
inline constexpr int evasion = 16;
inline constexpr int reflect = 17;
inline constexpr int ai_step_0 = 18;  // the AI's step draws
inline constexpr int ai_step_1 = 19;
inline constexpr int summon_shuffle_0 = 20;
inline constexpr int summon_shuffle_1 = 21;
inline constexpr int use = 22;  // random turns, reactions and breakage of a use
inline constexpr int treasure = 23;  // what a treasure unit leaves
inline constexpr int sweets = 24;     // the kind a sweets item turns into
inline constexpr int cremation = 25;  // which goods a cremation burns
// Word 29 has no reader yet.
inline constexpr int kotodama = 26;
inline constexpr int youkon = 27;
inline constexpr int youriki = 28;
}  // namespace stream_word

struct dungeon_record_t {
  static constexpr int kStreamWords = 29;

  std::int32_t first_value = 0;
  // Stream word n (1 to 29) is streams[n - 1]; a fresh record gives word n
  // the n-th step of the seed sequence.
  Xorshift::xorshift_t<32> streams[kStreamWords] = {};
  map_section identification;
  bool flag_a = true;
  std::int32_t value_k = 0;
  std::uint32_t value_l = 0;
  std::int32_t value_m = 0;
  std::uint32_t value_n = 0;
  std::int32_t position_x = kNoPosition;
  std::int32_t position_y = kNoPosition;
  bool flag_b = true;  // not stored
  std::map<std::int32_t, keyed_pair_t> keyed_pairs;
  bool flag_c = false;
  std::int32_t value_d = 0;
  std::int32_t value_e = 0;
  bool flag_f = false;
  std::int32_t value_g = 0;
  std::int32_t music_number = 0;
  std::unique_ptr<dungeon_extra_t> extra;
  double real_value = 0.0;
  std::int32_t value_h = 0;  // not stored
  std::int32_t value_i = 0;
  std::uint8_t flag_j = 0;  // not stored
  // Bits 0-3: what forgetting the map clears; bit 1: every enemy without
  // passive 85 counts as seen.
  std::uint8_t knowledge_flags = 0;
  std::uint32_t floor_word = 0;
  // The floor event that runs now, -1 while none does: a running event holds
  // back the turn ends' upkeep of the player, the companions and the enemies.
  std::int32_t floor_event = -1;
  // Trap regrowth: the player's advance count at which the floor's traps may
  // next grow back (0: at the first turn end). Cleared while the player lacks
  // the regrowth passive.
  std::int32_t regrowth_turn = 0;
  // The per-turn id set and its flag, emptied at every advance of the player.
  std::set<std::int32_t> per_turn_ids;
  bool per_turn_flag = false;

  // The companions' saved placement: party key to {cell number, direction},
  // filled by the first repositioning that finds it empty.
  std::map<std::int32_t, keyed_pair_t>& placement_map() { return keyed_pairs; }
  // Set after every repositioning of the companions.
  bool& placement_done() { return flag_c; }

  Xorshift::xorshift_t<32>& stream(int n) { return streams[n - 1]; }
  const Xorshift::xorshift_t<32>& stream(int n) const { return streams[n - 1]; }

  // The named engines of the rules (see stream_word).
  Xorshift::xorshift_t<32>& floor_spawn_rng() { return stream(stream_word::floor_spawn); }
  Xorshift::xorshift_t<32>& capture_rng() { return stream(stream_word::capture); }
  Xorshift::xorshift_t<32>& warp_rng() { return stream(stream_word::warp); }
  // The hit engine of a use: one for uses with an item, one for the others.
  Xorshift::xorshift_t<32>& hit_rng(bool with_item) {
    return stream(with_item ? stream_word::item_hit : stream_word::hit);
  }
  Xorshift::xorshift_t<32>& theft_rng() { return stream(stream_word::theft); }
  Xorshift::xorshift_t<32>& critical_rng() { return stream(stream_word::critical); }
  Xorshift::xorshift_t<32>& condition_rng_0() { return stream(stream_word::condition_0); }
  Xorshift::xorshift_t<32>& condition_rng_1() { return stream(stream_word::condition_1); }
  Xorshift::xorshift_t<32>& duration_rng() { return stream(stream_word::duration); }
  Xorshift::xorshift_t<32>& cure_rng_0() { return stream(stream_word::cure_0); }
  Xorshift::xorshift_t<32>& cure_rng_1() { return stream(stream_word::cure_1); }
  Xorshift::xorshift_t<32>& drain_rng() { return stream(stream_word::drain); }
  Xorshift::xorshift_t<32>& decisive_rng() { return stream(stream_word::decisive); }
  Xorshift::xorshift_t<32>& trigger_rng() { return stream(stream_word::trigger); }
  Xorshift::xorshift_t<32>& evasion_rng() { return stream(stream_word::evasion); }
  Xorshift::xorshift_t<32>& reflect_rng() { return stream(stream_word::reflect); }
  // The AI's two step draws: index 0 or 1.
  Xorshift::xorshift_t<32>& ai_step_rng(int index) {
    return stream(index == 0 ? stream_word::ai_step_0 : stream_word::ai_step_1);
  }
  Xorshift::xorshift_t<32>& summon_shuffle_rng(int index) {
    return stream(index == 0 ? stream_word::summon_shuffle_0 : stream_word::summon_shuffle_1);
  }
  Xorshift::xorshift_t<32>& use_rng() { return stream(stream_word::use); }
  Xorshift::xorshift_t<32>& sweets_rng() { return stream(stream_word::sweets); }
  Xorshift::xorshift_t<32>& cremation_rng() { return stream(stream_word::cremation); }
  Xorshift::xorshift_t<32>& kotodama_rng() { return stream(stream_word::kotodama); }
  Xorshift::xorshift_t<32>& youkon_rng() { return stream(stream_word::youkon); }
  Xorshift::xorshift_t<32>& youriki_rng() { return stream(stream_word::youriki); }
  // The engine of conditions by the target's side (0 or any other), and of
  // cures by the victim's class index.
  Xorshift::xorshift_t<32>& condition_rng(int side) { return side == 0 ? condition_rng_0() : condition_rng_1(); }
  Xorshift::xorshift_t<32>& cure_rng(int class_index) { return class_index == 0 ? cure_rng_0() : cure_rng_1(); }
};

// A fresh record whose streams come from the seed sequence of integer game
// variables 8 to 11 (0 for each one the variable list lacks).
dungeon_record_t make_fresh_dungeon_record();

// The stored form: one array of 51 elements. Decoding is applied to a record
// that was made fresh, so absent elements keep their fresh values; stream
// words 4 and 5 are then advanced by the program clock, so that a reloaded
// run does not repeat the chance tests that were drawn before the save.
void read_dungeon_record(dungeon_record_t& record, const odlNode& root);
std::vector<std::uint8_t> write_dungeon_record(dungeon_record_t& record);

struct dungeon_codec {
  static void reset(dungeon_record_t& record) { record = make_fresh_dungeon_record(); }
  static void read(dungeon_record_t& record, const odlNode& root) { read_dungeon_record(record, root); }
  // Encoding refreshes the identification map's cached bytes.
  static std::vector<std::uint8_t> write(dungeon_record_t& record) { return write_dungeon_record(record); }
};

using dungeon_section_t = saved_section_t<dungeon_record_t, dungeon_codec>;

}  // namespace ostrel::data
