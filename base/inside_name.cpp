/*
 * Walks the name by whole characters and tests each part for ".." when its separator is reached.
 */
#include "base/inside_name.h"

#include "host/text/text.h"

namespace ostrel {

bool stays_inside_folder(std::string_view name) {
  if (name.empty() || name[0] == '\\' || name[0] == '/') return false;
  std::size_t start = 0;
  for (std::size_t i = 0; i <= name.size();) {
    // The end counts as a separator, so the last part is tested too: "a\.." is refused at i = 4.
    const bool end = i == name.size();
    const std::size_t n = end ? 1 : host::text::char_length(name, i);
    if (end || (n == 1 && (name[i] == '\\' || name[i] == '/'))) {
      if (name.substr(start, i - start) == "..") return false;
      start = i + 1;
    } else if (n == 1 && name[i] == ':') {
      return false;
    }
    i += n;
  }
  return true;
}

}  // namespace ostrel
