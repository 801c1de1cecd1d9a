/*
 * Wraps the value readers so that callers get a plain result in one call: each function builds a
 * temporary reader over the node, converts, and substitutes the fallback when the conversion is
 * absent.
 */
#include "olib/odl_read.h"

#include <utility>

#include "olib/odlNode.h"
#include "olib/odlValue.h"

namespace ostrel {

double odl_read_double_or(const odlNode& node, double fallback) {
  return odlValue(node).ToDouble().value_or(fallback);
}

float odl_read_float_or(const odlNode& node, float fallback) { return odlValue(node).ToFloat().value_or(fallback); }

// The fallback covers absent values only. Text without digits converts to 0, and that 0 is
// returned.
std::int32_t odl_read_int_or(const odlNode& node, std::int32_t fallback) {
  return odlValue(node).ToInt().value_or(fallback);
}

bool odl_read_bool_or(const odlNode& node, bool fallback) { return odlValue(node).ToBool().value_or(fallback); }

basic_string_t odl_read_string_or(const odlNode& node, basic_string_t&& fallback) {
  auto text = odlValue::AsString(node);
  // The fallback is moved from only when it is used; otherwise the caller's string keeps its
  // content.
  return text ? std::move(*text) : std::move(fallback);
}

std::uint64_t odl_read_uint64_or(const odlNode& node, std::uint64_t fallback) {
  return odlValue(node).ToUInt64().value_or(fallback);
}

std::uint32_t odl_read_uint32_or(const odlNode& node, std::uint32_t fallback) {
  return odlValue(node).ToUInt().value_or(fallback);
}

bool odl_read_uint64_into(const odlNode& node, std::uint64_t& out) {
  const auto value = odlValue(node).ToUInt64();
  if (value) out = *value;
  return value.has_value();
}

bool odl_read_uint32_into(const odlNode& node, std::uint32_t& out) {
  const auto value = odlValue(node).ToUInt();
  if (value) out = *value;
  return value.has_value();
}

// The span points into the document's own bytes, so copy them if they must outlast it.
std::span<const std::uint8_t> odl_read_binary_range(const odlNode& node) { return odlValue(node).ToBinary(); }

}  // namespace ostrel
