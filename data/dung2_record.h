// The second dungeon record ("dung2"): values, lists and a queue of floor
// cells that the battle's action rules keep across saves. It has no stored
// bytes of its own: it is decoded at load and written in line every save.
#pragma once

#include <climits>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <vector>

#include "olib/odlNode.h"

class odlWriter;

namespace ostrel::data {

inline constexpr std::uint32_t kNoCell = 0xFFFFFFFFu;

struct dung2_entry_t {
  std::uint32_t cell = kNoCell;
  std::int32_t value = 0;
};

struct dung2_pair_t {
  std::int32_t value = 0;
  std::uint32_t cell = kNoCell;
};

struct dung2_record {
  std::int32_t first_value = INT_MAX;
  std::uint32_t second_value = kNoCell;  // a floor cell number
  std::int32_t third_value = -1;
  bool flag = false;
  std::int32_t fourth_value = 0;  // a counter
  std::int32_t fifth_value = 0;
  std::map<std::int32_t, dung2_entry_t> keyed_entries;
  std::vector<dung2_pair_t> pairs;
  std::deque<std::uint32_t> word_queue;  // floor cell numbers
  std::vector<std::int32_t> cell_list;   // filled by the capture rules; not stored
  // The battle's warp holders still in use (the battle's type is not known
  // here); not stored.
  std::vector<std::weak_ptr<void>> warp_holders;

  // Counts one more, keeps the cell and the value, sets the flag.
  void note(std::uint32_t cell, std::int32_t value);
  void set_entry(std::int32_t key, std::uint32_t cell, std::int32_t value);
  // The entry of the key, or null.
  dung2_entry_t* find_entry(std::int32_t key);
};

// The record's array, written into an open container of the document.
void write_dung2(odlWriter& parent, const dung2_record& record);
// Reads the array into a fresh record.
void read_dung2(dung2_record& record, const odlNode& array);

}  // namespace ostrel::data
