/*
 * Turns a dungeon record into one flat stored array and back, and builds the record a new run
 * starts with. Position is the only key: an element with a nonzero entry in the word table holds a
 * random stream's state, and the rest go through two switches, one for reading and one for
 * writing, that have to agree case by case. Reading fills a record that already holds fresh
 * values, then advances two streams by the clock.
 */
#include "data/dungeon_record.h"

#include <cmath>

#include "base/clock.h"
#include "data/game_sections.h"
#include "data/random_draws.h"
#include "olib/odlWriter.h"

namespace ostrel::data {

namespace {

constexpr std::uint32_t kFiller = 0xBEEFBEEFu;
constexpr std::size_t kStoredElements = 56;

// Where each stream word is stored: element index -> word number (0 for the
// elements that hold something else).
constexpr int kWordAt[kStoredElements] = {
    0,  0,  1,  2,  4,  5,  6,  3,  7,  8,  9,  10, 11, 12, 0,  13, 15, 16, 17, 0,  0,  0,  0,  18, 19, 0,
    0,  20, 14, 0,  21, 0,  22, 23, 24, 0,  0,  25, 0,  0,  0,  0,  26, 0,  0,  27, 28, 0,  0,  0,  29, 0,  0,  0,  0,  0};

// Whole tenths of the clock's unit, so 12.37 gives 123. The bound check is written as a negation
// so that a NaN also ends as 0.
std::uint64_t clock_steps() {
  const double tenths = std::trunc(10.0 * GetTime());
  // The clock never runs backwards; the bound keeps the conversion defined.
  if (!(tenths >= 0.0 && tenths < 9.0e18)) return 0;
  return static_cast<std::uint64_t>(tenths);
}

// Anything but an array means there is no extra record. An array builds a new object from the
// defaults, so nothing of an earlier one remains, its members included.
void read_extra(dungeon_record_t& record, const odlNode* node) {
  if (!is_array(node)) {
    record.extra.reset();
    return;
  }
  auto extra = std::make_unique<dungeon_extra_t>();
  extra->x = read_int(node->At(0), extra->x);
  extra->y = read_int(node->At(1), extra->y);
  extra->id = read_int(node->At(2), extra->id);
  extra->value1 = read_int(node->At(3), extra->value1);
  extra->value2 = read_int(node->At(4), extra->value2);
  if (const odlNode* members = node->At(5); is_array(members)) {
    for (std::size_t i = 0; i < members->Size(); ++i) {
      const std::int32_t member = read_int(members->At(i), 0);
      // 0 is the fallback for an entry that can't be read, so it is never kept as a member.
      if (member != 0) extra->members.insert(member);
    }
  }
  record.extra = std::move(extra);
}

// The list is flat, three elements to a pair: 5, 40, 2 stores {40, 2} under key 5. A value that is
// no number leaves its half of the pair as it was, which for a new key is 0xFFFFFFFF or -1; a
// repeated key writes over the same pair.
void read_keyed_pairs(dungeon_record_t& record, const odlNode* node) {
  if (!is_array(node)) return;
  for (std::size_t i = 0; i < node->Size(); i += 3) {
    const std::int32_t key = read_int(node->At(i), 0);
    keyed_pair_t& pair = record.keyed_pairs.try_emplace(key).first->second;
    if (is_number(node->At(i + 1))) pair.first = read_uint(node->At(i + 1), pair.first);
    if (is_number(node->At(i + 2))) pair.second = read_int(node->At(i + 2), pair.second);
  }
  // Keys that could not be read were gathered under 0 and go here, along with a stored key 0.
  record.keyed_pairs.erase(0);
}

}  // namespace

dungeon_record_t make_fresh_dungeon_record() {
  const auto& variables = ivalue_section();
  auto variable = [&](std::size_t index) {
    return index < variables.size() ? static_cast<std::uint32_t>(variables[index]) : 0u;
  };
  seed4_t seeds{variable(8), variable(9), variable(10), variable(11)};
  dungeon_record_t record;
  // The order of this loop fixes which state a word gets; one more draw in between would shift the
  // words after it.
  for (auto& word : record.streams) word.x = seeds.next();
  return record;
}

void read_dungeon_record(dungeon_record_t& record, const odlNode& root) {
  // Comes before the array check, so the map is reset even when the root holds no array.
  record.identification.reset_new();
  const odlNode::Array* array = root.GetArray();
  if (!array) return;
  // An array of 50 elements leaves what elements 50 to 55 would set as it was; surplus elements
  // are ignored.
  const std::size_t count = array->size() < kStoredElements ? array->size() : kStoredElements;
  for (std::size_t i = 0; i < count; ++i) {
    const odlNode* e = &(*array)[i];
    if (kWordAt[i] != 0) {
      auto& word = record.stream(kWordAt[i]);
      word.x = read_uint(e, word.x);
      continue;
    }
    switch (i) {
      case 0: record.first_value = read_int(e, 0); break;
      case 1: record.identification.set_bytes(binary_payload(e)); break;
      case 14: record.flag_a = read_bool(e, record.flag_a); break;
      case 19: record.value_k = read_int(e, record.value_k); break;
      case 20: record.value_l = read_uint(e, record.value_l); break;
      case 21: record.value_m = read_int(e, record.value_m); break;
      case 22: record.value_n = read_uint(e, record.value_n); break;
      case 25: record.position_x = read_int(e, record.position_x); break;
      case 26: record.position_y = read_int(e, record.position_y); break;
      case 29: read_keyed_pairs(record, e); break;
      case 35: record.value_d = read_int(e, record.value_d); break;
      case 36: record.flag_c = read_bool(e, record.flag_c); break;
      case 38: record.value_e = read_int(e, record.value_e); break;
      case 39: record.value_g = read_int(e, record.value_g); break;
      case 40: record.flag_f = read_bool(e, record.flag_f); break;
      case 41: record.music_number = read_int(e, record.music_number); break;
      case 43: read_extra(record, e); break;
      case 47: record.real_value = read_double(e, record.real_value); break;
      case 48: record.value_i = read_int(e, record.value_i); break;
      case 49: record.floor_word = read_uint(e, record.floor_word); break;
      case 51: record.floor_event = read_int(e, record.floor_event); break;
      case 52: record.regrowth_turn = read_int(e, record.regrowth_turn); break;
      case 53: record.knowledge_flags = static_cast<std::uint8_t>(read_uint(e, record.knowledge_flags)); break;
      case 54:
        if (is_array(e))
          for (std::size_t k = 0; k < e->Size(); ++k) record.per_turn_ids.insert(read_int(e->At(k), 0));
        break;
      case 55: record.per_turn_flag = read_bool(e, record.per_turn_flag); break;
      default: break;  // 31 and 44 carry nothing
    }
  }
  // Has to follow the loop, which overwrites both states. 123 steps skip 4 draws of word 4 and 6
  // of word 5; since 7 and 13 share no factor, the pair of skips repeats only every 91 steps.
  const std::uint64_t steps = clock_steps();
  record.stream(4).discard(steps % 7);
  record.stream(5).discard(steps % 13);
}

std::vector<std::uint8_t> write_dungeon_record(dungeon_record_t& record) {
  const std::vector<std::uint8_t>& identification = record.identification.encode();
  auto w = odlWriter::BeginRootArray();
  for (std::size_t i = 0; i < kStoredElements; ++i) {
    if (kWordAt[i] != 0) {
      w.PutUInt(record.stream(kWordAt[i]).x);
      continue;
    }
    // Each index without a stream word has a case that puts exactly one element; leaving one out
    // would move all later elements down a place, and the reader would take them for others.
    switch (i) {
      case 0: w.PutUInt(static_cast<std::uint32_t>(record.first_value)); break;
      case 1: w.PutBinary(identification.data(), identification.data() + identification.size()); break;
      case 14: w.PutBool(record.flag_a); break;
      case 19: w.PutInt(record.value_k); break;
      case 20: w.PutUInt(record.value_l); break;
      case 21: w.PutInt(record.value_m); break;
      case 22: w.PutUInt(record.value_n); break;
      case 25: w.PutInt(record.position_x); break;
      case 26: w.PutInt(record.position_y); break;
      case 29:
        // Null reads back as no pairs, since the reader then leaves the fresh record's empty map
        // alone.
        if (record.keyed_pairs.empty()) {
          w.PutNull();
        } else {
          auto pairs = odlWriter::BeginArray(w);
          for (const auto& [key, pair] : record.keyed_pairs) {
            pairs.PutInt(key);
            pairs.PutUInt(pair.first);
            pairs.PutInt(pair.second);
          }
        }
        break;
      case 31: w.PutNull(); break;
      case 35: w.PutInt(record.value_d); break;
      case 36: w.PutBool(record.flag_c); break;
      case 38: w.PutInt(record.value_e); break;
      case 39: w.PutInt(record.value_g); break;
      case 40: w.PutBool(record.flag_f); break;
      case 41: w.PutInt(record.music_number); break;
      case 43:
        if (!record.extra) {
          w.PutNull();
        } else {
          auto extra = odlWriter::BeginArray(w);
          extra.PutInt(record.extra->x);
          extra.PutInt(record.extra->y);
          extra.PutInt(record.extra->id);
          extra.PutInt(record.extra->value1);
          extra.PutInt(record.extra->value2);
          // Declared last and so destroyed first: the inner writer's life ends before that of the
          // one around it.
          auto members = odlWriter::BeginArray(extra);
          for (const std::int32_t member : record.extra->members) members.PutInt(member);
        }
        break;
      case 44: w.PutUInt(kFiller); break;
      case 47: w.PutDouble(record.real_value); break;
      case 48: w.PutInt(record.value_i); break;
      case 49: w.PutUInt(record.floor_word); break;
      case 51: w.PutInt(record.floor_event); break;
      case 52: w.PutInt(record.regrowth_turn); break;
      case 53: w.PutUInt(record.knowledge_flags); break;
      case 54: {
        auto ids = odlWriter::BeginArray(w);
        for (const std::int32_t id : record.per_turn_ids) ids.PutInt(id);
        break;
      }
      case 55: w.PutBool(record.per_turn_flag); break;
      default: break;
    }
  }
  return w.Finish();
}

}  // namespace ostrel::data
