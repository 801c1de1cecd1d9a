// Fields of master rows read by their byte offset, for the bytes the row
// structs keep as padding; a null row reads as zero.
#pragma once

#include <cstddef>
#include <cstring>

namespace ostrel::battle {

template <class T>
T row_field(const void* row, std::size_t offset) {
  T v{};
  if (row) std::memcpy(&v, static_cast<const unsigned char*>(row) + offset, sizeof v);
  return v;
}

}  // namespace ostrel::battle
