/*
 * Parses a section's raw bytes into a node tree and reads single values from it. The readers take
 * the node pointer that element or a key look-up gives; a null node yields the fallback, so
 * callers can read a short array without checking its length.
 */
#include "data/section_io.h"

#include "olib/odlNode.h"
#include "olib/odlValue.h"
#include "olib/odl_read.h"

namespace ostrel::data {

odlNode parse_section(std::span<const std::uint8_t> bytes) {
  // An empty section gives a default-constructed root and does not reach the parser.
  if (bytes.empty()) return {};
  const std::uint8_t* position = bytes.data();
  return odlParse(position, bytes.data() + bytes.size());
}

std::int32_t read_int(const odlNode* node, std::int32_t fallback) {
  return node ? odl_read_int_or(*node, fallback) : fallback;
}

std::uint32_t read_uint(const odlNode* node, std::uint32_t fallback) {
  return node ? odl_read_uint32_or(*node, fallback) : fallback;
}

std::int64_t read_int64(const odlNode* node, std::int64_t fallback) {
  return node ? odlValue(*node).ToInt64().value_or(fallback) : fallback;
}

std::uint64_t read_uint64(const odlNode* node, std::uint64_t fallback) {
  return node ? odl_read_uint64_or(*node, fallback) : fallback;
}

double read_double(const odlNode* node, double fallback) {
  return node ? odl_read_double_or(*node, fallback) : fallback;
}

float read_float(const odlNode* node, float fallback) {
  return node ? odl_read_float_or(*node, fallback) : fallback;
}

bool read_bool(const odlNode* node, bool fallback) {
  if (!node) return fallback;
  const odlValue value(*node);
  // ToBool decides first. A string it has no answer for is true when it holds at least one
  // character, and other nodes get the fallback.
  if (auto b = value.ToBool()) return *b;
  if (odlValue::IsString(*node)) {
    auto text = value.ToString();
    return text && !text->empty();
  }
  return fallback;
}

bool is_number(const odlNode* node) { return node && odlValue(*node).ToInt64().has_value(); }

// A null pointer, meaning a missing element, answers false here; a stored null answers true.
bool is_null(const odlNode* node) { return node && odlValue(*node).Type() == 1; }

bool is_array(const odlNode* node) { return node && node->IsArray(); }

std::span<const std::uint8_t> binary_payload(const odlNode* node) {
  return node ? odl_read_binary_range(*node) : std::span<const std::uint8_t>();
}

}  // namespace ostrel::data
