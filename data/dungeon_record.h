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
  std::uint32_t floor_word = 0;

  Xorshift::xorshift_t<32>& stream(int n) { return streams[n - 1]; }
  const Xorshift::xorshift_t<32>& stream(int n) const { return streams[n - 1]; }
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
