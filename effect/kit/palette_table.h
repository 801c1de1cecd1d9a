// Colour palettes chosen by an index: rows 1 to the row count, and a default
// row for every other index (0, negatives, past the end), so a request's
// stray number still picks colours instead of reading past the table.
#pragma once

#include <cstddef>
#include <cstdint>
#include <initializer_list>

template <std::size_t Width, std::size_t Count>
struct PaletteTable {
  // rows[0] is the default row; rows[k] the row of index k.
  std::uint32_t rows[Count + 1][Width];

  constexpr const std::uint32_t (&Row(int index) const)[Width] {
    return rows[index >= 1 && static_cast<std::size_t>(index) <= Count ? index : 0];
  }
  constexpr std::uint32_t At(int index, std::size_t column) const { return Row(index)[column]; }
  // The row's colours into the outputs in column order; a null output keeps
  // its colour and the others are still written.
  void Write(int index, std::initializer_list<std::uint32_t*> out) const {
    std::size_t column = 0;
    for (std::uint32_t* o : out) {
      if (column == Width) break;
      if (o) *o = Row(index)[column];
      ++column;
    }
  }
};
