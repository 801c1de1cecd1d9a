// Record tables: arrays of fixed-size binary records behind a small "FLD0" or
// "FLD1" header (or no header at all), loaded from the data folder.
#pragma once

#include <cstddef>
#include <cstdint>
#include <utility>

#include "olib/odlBlock.h"

// The loaded file and the range of its whole records; both ends are null
// when the table holds no records.
struct odlFLDImage {
  odlBlock block;
  const std::uint8_t* first = nullptr;
  const std::uint8_t* last = nullptr;

  std::size_t Size(std::size_t record_size) const {
    return first && record_size ? static_cast<std::size_t>(last - first) / record_size : 0;
  }
};

// Checks the header of the table image [begin, end) and locates its records:
// (first record, record count), or (null, 0) when the header is refused. Every
// problem is one error or warning line on the log stream naming the table.
std::pair<const std::uint8_t*, std::size_t> odlParseFLD(const std::uint8_t* begin, const std::uint8_t* end,
                                                        const char* name, std::size_t record_size);

// Loads the table "data\<name>" and locates its records; a missing, empty or
// refused table gives an image without records.
odlFLDImage odlLoadFLD(const char* name, bool has_header, std::size_t record_size);
