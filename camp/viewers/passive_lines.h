// What a single item's passives do, one short phrase each, for the item
// balloon: the phrases in a fixed order of passive kinds, equal phrases
// counted together in the order they first appear.
#pragma once

#include <cstdint>
#include <utility>
#include <vector>

#include "base/basic_string.h"

namespace ostrel::data {
struct item_t;
}

namespace ostrel::camp {

// (phrase, how many times it was made).
using passive_lines_t = std::vector<std::pair<basic_string_t, std::int32_t>>;

passive_lines_t passive_lines(const data::item_t& item);

}  // namespace ostrel::camp
