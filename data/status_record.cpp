/*
 * Converts the status records to and from arrays whose elements are known by position alone, so
 * read and write must keep the same order. Element 0 of the player's record is the player's own
 * array, and each later element pairs a valet id with that valet's status as a binary value. Those
 * bytes form a stream of their own, handled by valet_status_codec.
 */
#include "data/status_record.h"

#include "olib/odlWriter.h"

namespace ostrel::data {

void valet_status_codec::read(valet_status_content_t& status, const odlNode& root) {
  const odlNode* array = root.IsArray() ? &root : nullptr;
  if (!array) return;
  // The present value is the fallback, so a missing element leaves its field alone.
  status.hit_points = read_double(array->At(0), status.hit_points);
  read_conditions(status.conditions, array->At(1), array->At(2), array->At(3));
}

std::vector<std::uint8_t> valet_status_codec::write(const valet_status_content_t& status) {
  auto w = odlWriter::BeginRootArray();
  w.PutDouble(status.hit_points);
  write_conditions(w, status.conditions);
  return w.Finish();
}

void status_codec::read(status_record_t& record, const odlNode& root) {
  const odlNode::Array* array = root.GetArray();
  if (!array || array->empty()) return;
  // When element 0 is not an array the player's fields are left as they are, but the valets after
  // it are still read.
  if (const odlNode& player = (*array)[0]; player.IsArray()) {
    record.hit_points = read_double(player.At(0), record.hit_points);
    record.magic_points = read_int(player.At(1), record.magic_points);
    record.second_value = read_int(player.At(2), record.second_value);
    record.real_value = read_float(player.At(3), record.real_value);
    read_conditions(record.conditions, player.At(4), player.At(5), player.At(6));
    record.map_word = read_int(player.At(7), record.map_word);
  }
  for (std::size_t i = 1; i < array->size(); ++i) {
    const odlNode& entry = (*array)[i];
    if (!entry.IsArray()) continue;
    const std::int32_t id = read_int(entry.At(0), 0);
    // An entry without a readable id also reads as 0 and is dropped here.
    if (id == 0) continue;
    record.valets[id].set_bytes(binary_payload(entry.At(1)));
  }
}

std::vector<std::uint8_t> status_codec::write(status_record_t& record) {
  auto w = odlWriter::BeginRootArray();
  {
    // The block ends the player writer's life before the valet entries are begun on w.
    auto player = odlWriter::BeginArray(w);
    player.PutDouble(record.hit_points);
    player.PutInt(record.magic_points);
    player.PutInt(record.second_value);
    player.PutFloat(record.real_value);
    // The conditions must fill exactly elements 4 to 6, because read expects the map word at 7.
    write_conditions(player, record.conditions);
    player.PutInt(record.map_word);
  }
  for (auto& [id, status] : record.valets) {
    const std::vector<std::uint8_t>& bytes = status.encode();
    auto entry = odlWriter::BeginArray(w);
    entry.PutInt(id);
    entry.PutBinary(bytes.data(), bytes.data() + bytes.size());
  }
  return w.Finish();
}

}  // namespace ostrel::data
