/*
 * Turns a catalogue placeholder into its function's name by binary search.
 */
#include "effect/numbers/catalogue_names.h"

#include <algorithm>
#include <iterator>

const char* CatalogueFunction(std::string_view placeholder) {
  const auto* it = std::lower_bound(std::begin(kCatalogueNames), std::end(kCatalogueNames), placeholder,
                                    [](const CatalogueName& row, std::string_view name) { return row.placeholder < name; });
  // An unknown name lands on the next greater row or the end, so the end is ruled out before the
  // row is read.
  return it != std::end(kCatalogueNames) && it->placeholder == placeholder ? it->function : nullptr;
}
