// One value of a parsed document, or the caller's default when the value is
// missing or does not convert.
#pragma once

#include <cstdint>
#include <span>

#include "base/basic_string.h"
#include "olib/odlNode.h"

namespace ostrel {

double odl_read_double_or(const odlNode& node, double fallback);
float odl_read_float_or(const odlNode& node, float fallback);
std::int32_t odl_read_int_or(const odlNode& node, std::int32_t fallback);
bool odl_read_bool_or(const odlNode& node, bool fallback);
basic_string_t odl_read_string_or(const odlNode& node, basic_string_t&& fallback);
std::uint64_t odl_read_uint64_or(const odlNode& node, std::uint64_t fallback);
std::uint32_t odl_read_uint32_or(const odlNode& node, std::uint32_t fallback);
// True and the value stored, or false and the output untouched.
bool odl_read_uint64_into(const odlNode& node, std::uint64_t& out);
bool odl_read_uint32_into(const odlNode& node, std::uint32_t& out);
// The payload of a binary value; empty for every other value.
std::span<const std::uint8_t> odl_read_binary_range(const odlNode& node);

}  // namespace ostrel
