// Settings files are the user's own files and may be damaged or edited by
// hand: parsing must refuse what does not fit, and what parses must write
// back to the same text. Inputs are short, the files the parser must meet
// are not: an input that begins with '#' is a recipe for one of any size up
// to twice the parser's limit. The byte after the '#' times 1/128 of the
// limit is the size to reach; the rest is a block of lines, repeated between
// the header and an end line that counts the copies' values, each copy's
// value names starting with its own number so that they differ.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz/fuzz_roots.h"
#include "host/registry/registry.h"

namespace {

std::string grown(std::string_view recipe) {
  const std::size_t size = static_cast<unsigned char>(recipe[1]) * (host::registry::settings_file_limit / 128);
  const std::string_view block = recipe.substr(2);
  std::string text = "solmarch-settings 1\n";
  std::size_t values = 0;
  for (std::size_t copy = 0; text.size() < size && !block.empty(); ++copy) {
    const std::string number = std::to_string(copy) + "_";
    for (std::size_t start = 0; start < block.size();) {
      std::size_t end = block.find('\n', start);
      end = end == std::string_view::npos ? block.size() : end + 1;
      std::string line(block.substr(start, end - start));
      if (line.starts_with("value ")) {
        if (const std::size_t quote = line.find('"'); quote != std::string::npos) line.insert(quote + 1, number);
        ++values;
      }
      text += line;
      start = end;
    }
  }
  return text + "end " + std::to_string(values) + "\n";
}

void check(std::string_view text) {
  std::vector<host::registry::value_t> values;
  std::string reason;
  if (!host::registry::parse(text, values, reason)) return;
  if (text.size() > host::registry::settings_file_limit) __builtin_trap();
  const std::string again = host::registry::serialize(values);
  std::vector<host::registry::value_t> reparsed;
  if (!host::registry::parse(again, reparsed, reason) || host::registry::serialize(reparsed) != again)
    __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::TempRoot();
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  check(text);
  if (size >= 2 && text[0] == '#') check(grown(text));
  return 0;
}
