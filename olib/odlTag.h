// Decoding of one tag byte and the field after it, shared by the parser and
// the value readers. Every read is checked against the end of the buffer.
#pragma once

#include <cstddef>
#include <cstdint>

// Type in bits 0-3; size code in bits 4-6; bit 7 closes the open container.
inline int odlTagType(std::uint8_t tag) { return tag & 0x0F; }
inline int odlTagSizeCode(std::uint8_t tag) { return (tag >> 4) & 0x07; }

// Bytes of the field after the tag: 0, 1, 2, 4 or 8; -1 for the codes 5 to 7,
// which no writer produces.
inline int odlFieldWidth(int size_code) { return size_code <= 4 ? (size_code ? 1 << (size_code - 1) : 0) : -1; }

// Reads the little-endian field after the tag at p. False when the tag's
// size code is not 0 to 4 or the field runs past the end.
inline bool odlReadField(const std::uint8_t* p, const std::uint8_t* end, std::uint64_t& value) {
  value = 0;
  if (!p || p >= end) return false;
  const int width = odlFieldWidth(odlTagSizeCode(*p));
  if (width < 0 || static_cast<std::size_t>(end - p - 1) < static_cast<std::size_t>(width)) return false;
  for (int i = 0; i < width; ++i) value |= static_cast<std::uint64_t>(p[1 + i]) << (8 * i);
  return true;
}

// Bytes the value at p occupies: the tag, its field and, for texts (7) and
// binary blocks (10), the bytes counted by the field; a container's tag alone
// is 1. 0 when any part would lie past the end.
inline std::size_t odlValueExtent(const std::uint8_t* p, const std::uint8_t* end) {
  std::uint64_t field = 0;
  if (!odlReadField(p, end, field)) return 0;
  const int type = odlTagType(*p);
  const std::size_t head = 1 + static_cast<std::size_t>(odlFieldWidth(odlTagSizeCode(*p)));
  if (type != 7 && type != 10) return head;
  const auto room = static_cast<std::size_t>(end - p) - head;
  if (field > room) return 0;
  return head + static_cast<std::size_t>(field);
}
