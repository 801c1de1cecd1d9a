// The data tool's JSON sources, read through nlohmann-json: members keep
// their document order, a key repeated in one object is refused, and the
// bare words NaN, Infinity and -Infinity stand for those reals (the dumps
// write them so).
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

namespace tool {

using json_t = nlohmann::ordered_json;

// Thrown by the readers of sources with the one-line reason.
struct bad_source_t {
  std::string reason;
};

// Parses a whole source; throws bad_source_t with "line N: ..." where the
// position is known.
json_t parse_json_source(std::string_view text);

// The line (from 1) on which each element of the source's outer array
// begins, in order; empty when the source is no array. The rows of a table
// are named by them, as an author finds them in an editor.
std::vector<std::size_t> array_element_lines(std::string_view text);

// Whether a parsed string is one of the stand-ins for NaN and the infinities,
// and the value it stands for.
bool json_special_real(const json_t& value, double& real);

}  // namespace tool
