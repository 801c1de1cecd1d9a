// Reading and writing the elements of a saved section's stream. A section
// is one stream of its own, so its bytes are parsed on their own and every
// reader takes a possibly missing element (an array shorter than the stored
// form reads as the element's default).
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "olib/odlNode.h"

class odlWriter;

namespace ostrel::data {

// The parsed stream of a section; its raw values point into the bytes, which
// must outlive it. A stream that is damaged gives an empty root (and one log
// line from the parser).
odlNode parse_section(std::span<const std::uint8_t> bytes);

// Elements of an array node, null past its end or for other nodes.
inline const odlNode* element(const odlNode* array, std::size_t index) { return array ? array->At(index) : nullptr; }

std::int32_t read_int(const odlNode* node, std::int32_t fallback);
std::uint32_t read_uint(const odlNode* node, std::uint32_t fallback);
std::int64_t read_int64(const odlNode* node, std::int64_t fallback);
std::uint64_t read_uint64(const odlNode* node, std::uint64_t fallback);
double read_double(const odlNode* node, double fallback);
float read_float(const odlNode* node, float fallback);
// Non-zero numbers and non-empty texts are true.
bool read_bool(const odlNode* node, bool fallback);
// Whether the element is a number (or a text holding one): the readers
// above would not give their fallback.
bool is_number(const odlNode* node);
bool is_null(const odlNode* node);
bool is_array(const odlNode* node);

// The payload of a binary value; empty for anything else.
std::span<const std::uint8_t> binary_payload(const odlNode* node);

}  // namespace ostrel::data
