#include "data/image_table.h"

#include "platform/files/data_path.h"

namespace ostrel {

std::string image_path(const imageinf_t& record) {
  static constexpr std::string_view kSpritePrefix = "..\\sprite\\";
  const std::string_view name = record.file_name();
  bool sprite = name.size() >= kSpritePrefix.size();
  for (std::size_t i = 0; sprite && i < kSpritePrefix.size(); ++i) {
    // The prefix is ASCII, and a CP932 trail byte can only follow a lead
    // byte, which would already differ: a byte-wise comparison is enough.
    char c = name[i];
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    sprite = c == kSpritePrefix[i];
  }
  const std::string rest(sprite ? name.substr(kSpritePrefix.size()) : name);
  return DataPathA(g_PathTableA, sprite ? 6 : 18, rest.c_str());
}

}  // namespace ostrel
