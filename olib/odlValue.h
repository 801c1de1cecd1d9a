// Readers of one raw value of a parsed document. Every reader converts
// between the encoded types where that is meaningful and gives an absent
// result for anything else, including values cut off by the buffer's end.
#pragma once

#include <cstdint>
#include <optional>
#include <ostream>
#include <span>
#include <vector>

#include "olib/odlText.h"

class odlNode;

class odlValue {
 public:
  // A node that is not raw reads as absent everywhere.
  odlValue(const odlNode& node);  // NOLINT(google-explicit-constructor): readers take nodes as values
  odlValue(const std::uint8_t* tag, const std::uint8_t* end, const std::vector<odlText>* strings)
      : m_tag(tag), m_end(end), m_strings(strings) {}

  // The tag's type (1 to 15), or 0 when there is no value.
  int Type() const;

  std::optional<bool> ToBool() const;
  std::optional<std::int16_t> ToInt16() const;
  std::optional<std::int32_t> ToInt() const;
  std::optional<std::uint32_t> ToUInt() const;
  std::optional<std::int64_t> ToInt64() const;
  std::optional<std::uint64_t> ToUInt64() const;
  std::optional<float> ToFloat() const;
  std::optional<double> ToDouble() const;
  std::optional<odlText> ToString() const;
  // The bytes of a binary block; empty for every other value.
  std::span<const std::uint8_t> ToBinary() const;

  static std::optional<odlText> AsString(const odlNode& node) { return odlValue(node).ToString(); }
  static bool IsString(const odlNode& node);
  // The tree below the node as JSON-like text for logs.
  static void Dump(const odlNode& node, std::ostream& os);

 private:
  enum class number_kind_t { none, sint, uint, real, text };
  struct number_t {
    number_kind_t kind = number_kind_t::none;
    std::int64_t sint = 0;
    std::uint64_t uint = 0;
    double real = 0;
    std::string_view text;
  };
  number_t Number() const;
  std::optional<std::string_view> TextView() const;
  template <typename T>
  std::optional<T> ToInteger() const;

  const std::uint8_t* m_tag = nullptr;
  const std::uint8_t* m_end = nullptr;
  const std::vector<odlText>* m_strings = nullptr;
};
