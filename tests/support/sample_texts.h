// The sample game's texts as its JSON source (sample/tables/btText.json)
// holds them: an entry is a text, or its variants in a list (a name first,
// then its description).
#pragma once

#include <string>

#include <nlohmann/json.hpp>

namespace test_support {

// The entry's first variant: the name of a thing.
inline std::string sample_name(const nlohmann::json& entry) {
  return entry.is_array() ? entry.at(0).get<std::string>() : entry.get<std::string>();
}

}  // namespace test_support
