// One section of the saved game data: the decoded content next to the bytes
// it was loaded from. A section is decoded on its first use and re-encoded
// only when it changed, so a save after a few changes copies every other
// section byte for byte, and a section nobody touched can never be damaged
// by a decoder that does not know all of it.
#pragma once

#include <cstdint>
#include <span>
#include <utility>
#include <vector>

#include "data/section_io.h"

namespace ostrel::data {

// Codec: a type with
//   void reset(Content&);                       // the empty value
//   void read(Content&, const odlNode& root);   // root of the stored stream
//   std::vector<std::uint8_t> write(const Content&);  // or Content&
// (static or not: a codec may carry what tells sections of one kind apart).
template <class Content, class Codec>
class saved_section_t {
 public:
  saved_section_t() = default;
  explicit saved_section_t(Codec section_codec) : codec(std::move(section_codec)) {}

  Codec codec{};
  Content content{};
  // The content has been built from the bytes (or set directly) since they
  // were last replaced.
  std::uint32_t decoded = 0;
  std::vector<std::uint8_t> bytes;
  // The bytes describe the content.
  std::uint32_t bytes_valid = 0;

  Content& get() {
    if (!decoded) {
      codec.reset(content);
      if (bytes_valid) {
        const odlNode root = parse_section(bytes);
        codec.read(content, root);
      }
      decoded = 1;
    }
    return content;
  }
  Content& get_for_update() {
    get();
    bytes_valid = 0;
    return content;
  }
  // Loaded bytes: valid, decoded on first use.
  void set_bytes(std::span<const std::uint8_t> stored) {
    bytes.assign(stored.begin(), stored.end());
    bytes_valid = 1;
    decoded = 0;
  }
  // The stored bytes, re-encoded first when the content changed.
  const std::vector<std::uint8_t>& encode() {
    if (!bytes_valid) {
      bytes = codec.write(get());
      bytes_valid = 1;
    }
    return bytes;
  }
  // The new-game value: decoded, and written by the next save.
  void reset_new() {
    codec.reset(content);
    decoded = 1;
    bytes_valid = 0;
  }
  // Program start: empty, both flags clear.
  void clear() {
    codec.reset(content);
    bytes.clear();
    decoded = 0;
    bytes_valid = 0;
  }
};

}  // namespace ostrel::data
