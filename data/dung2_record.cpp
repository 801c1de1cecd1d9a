/*
 * Writes the record as one array of nine positions and reads it back by index, so the order of the
 * Put calls and the indices in read_dung2 must match. Empty lists are written as null to hold
 * their position. Reading keeps the current value as the default for single fields but appends to
 * the pairs and the queue, so a record that is not fresh would collect duplicates.
 */
#include "data/dung2_record.h"

#include "data/section_io.h"
#include "olib/odlWriter.h"

namespace ostrel::data {

void dung2_record::note(std::uint32_t cell, std::int32_t value) {
  ++fourth_value;
  second_value = cell;
  third_value = value;
  flag = true;
}

void dung2_record::set_entry(std::int32_t key, std::uint32_t cell, std::int32_t value) {
  // Adds the key or replaces its whole entry.
  keyed_entries[key] = {cell, value};
}

dung2_entry_t* dung2_record::find_entry(std::int32_t key) {
  auto it = keyed_entries.find(key);
  // The pointer leads into the map and stays valid until that entry is erased; adding other keys
  // does not move it.
  return it == keyed_entries.end() ? nullptr : &it->second;
}

void write_dung2(odlWriter& parent, const dung2_record& record) {
  auto w = odlWriter::BeginArray(parent);
  w.PutInt(record.first_value);
  if (record.pairs.empty()) {
    w.PutNull();
  } else {
    auto pairs = odlWriter::BeginArray(w);
    // The reader steps by this number, so it must equal the count of values put per pair below.
    pairs.PutUInt(2);  // fields per pair
    for (const auto& pair : record.pairs) {
      pairs.PutInt(pair.value);
      pairs.PutUInt(pair.cell);
    }
  }
  w.PutBool(record.flag);
  w.PutInt(record.fourth_value);
  w.PutUInt(record.second_value);
  w.PutInt(record.third_value);
  if (record.word_queue.empty()) {
    w.PutNull();
  } else {
    auto words = odlWriter::BeginArray(w);
    for (const std::uint32_t word : record.word_queue) words.PutUInt(word);
  }
  w.PutInt(record.fifth_value);
  if (record.keyed_entries.empty()) {
    w.PutNull();
  } else {
    auto entries = odlWriter::BeginArray(w);
    for (const auto& [key, entry] : record.keyed_entries) {
      auto triple = odlWriter::BeginArray(entries);
      triple.PutInt(key);
      triple.PutUInt(entry.cell);
      triple.PutInt(entry.value);
    }
  }
}

void read_dung2(dung2_record& record, const odlNode& array) {
  if (!array.IsArray()) return;
  const auto at = [&](std::size_t i) { return array.At(i); };
  record.first_value = read_int(at(0), record.first_value);
  if (const odlNode* pairs = at(1); is_array(pairs) && pairs->Size() > 0) {
    const std::int32_t n = read_int(pairs->At(0), 0);
    // A group needs at least a value and a cell; a larger size is accepted and its extra fields
    // are skipped.
    if (n >= 2) {
      const auto group = static_cast<std::size_t>(n);
      // Position 0 holds the group size, so groups start at 1. The subtraction cannot wrap,
      // because first advances only while a full group remains. With 6 elements and size 2, groups
      // start at 1 and 3, and the last element is ignored.
      for (std::size_t first = 1; pairs->Size() - first >= group; first += group) {
        const std::int32_t value = read_int(pairs->At(first), 0);
        const std::uint32_t cell = read_uint(pairs->At(first + 1), kNoCell);
        if (value != 0 && cell != kNoCell) record.pairs.push_back({value, cell});
      }
    }
  }
  record.flag = read_bool(at(2), record.flag);
  record.fourth_value = read_int(at(3), record.fourth_value);
  record.second_value = read_uint(at(4), record.second_value);
  record.third_value = read_int(at(5), record.third_value);
  if (const odlNode* words = at(6); is_array(words)) {
    for (std::size_t i = 0; i < words->Size(); ++i) {
      const std::uint32_t word = read_uint(words->At(i), kNoCell);
      // kNoCell is also the default for an unreadable word, so neither enters the queue.
      if (word != kNoCell) record.word_queue.push_back(word);
    }
  }
  record.fifth_value = read_int(at(7), record.fifth_value);
  if (const odlNode* entries = at(8); is_array(entries)) {
    for (std::size_t i = 0; i < entries->Size(); ++i) {
      const odlNode* entry = entries->At(i);
      if (!is_array(entry) || entry->Size() == 0) continue;
      const std::int32_t key = read_int(entry->At(0), 0);
      if (key == 0) continue;
      // Creates a default entry for a new key; if a key repeats, a later entry overwrites only the
      // fields it has.
      dung2_entry_t& stored = record.keyed_entries[key];
      if (entry->At(1)) stored.cell = read_uint(entry->At(1), stored.cell);
      if (entry->At(2)) stored.value = read_int(entry->At(2), stored.value);
    }
  }
}

}  // namespace ostrel::data
