/*
 * Decodes one tagged value straight from its bytes, without building any object for it. The low
 * bits of the tag pick a type and a size code picks the field width. The numeric readers share one
 * path: the value is first reduced to a signed, unsigned, real or text number and then converted
 * to the wanted type. Text is resolved to a view of either the buffer or the string table before
 * it is parsed or copied. A field that cannot be read ends each conversion as absent, not as zero.
 */
#include "olib/odlValue.h"

#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string>
#include <type_traits>

#include "olib/odlTag.h"

namespace {

// Moves the field's sign bit up to bit 63 and shifts back arithmetically, which copies it
// downwards. A one-byte 0xFE is shifted by 56 both ways and gives -2. Width 0 must leave early
// because a shift by 64 is undefined.
std::int64_t sign_extend(std::uint64_t field, int width) {
  if (width == 0 || width == 8) return static_cast<std::int64_t>(field);
  const int shift = 64 - 8 * width;
  return static_cast<std::int64_t>(field << shift) >> shift;
}

// Decimal text to an integer the way the C library's atol reads it (leading
// white space, a sign, then digits up to the first other character, 0 when
// there is no digit), saturated at the limits of the given range.
std::int64_t parse_integer(std::string_view text, std::int64_t low, std::int64_t high) {
  std::size_t i = 0;
  while (i < text.size() && (text[i] == ' ' || (text[i] >= '\t' && text[i] <= '\r'))) ++i;
  bool negative = false;
  // The sign is consumed once at most, so "--5" stops at the second sign and gives 0.
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  std::int64_t value = 0;
  for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
    const int digit = text[i] - '0';
    if (!negative) {
      // The test runs before the multiplication, so nothing overflows. With a high of 2147483647
      // and value 214748364, digit 7 still fits, while 8 compares against 214748363 and saturates.
      // A saturated value stays at the limit through further digits.
      value = value > (high - digit) / 10 ? high : value * 10 + digit;
    } else {
      // Negative numbers are built downwards because the low limit has no positive counterpart:
      // -2147483648 is reached exactly.
      value = value < (low + digit) / 10 ? low : value * 10 - digit;
    }
  }
  return value;
}

double parse_real(std::string_view text) {
  // strtod needs a terminating zero, which a view into the buffer does not have, hence the copy.
  // Text without a number gives 0.
  const std::string copy(text);
  return std::strtod(copy.c_str(), nullptr);
}

// Truncation toward zero. NaN and values outside the range give the
// "integer indefinite" pattern of the x86 conversions (the lowest value of a
// 32-bit or 64-bit signed integer), never undefined behaviour.
template <typename T>
T truncate_real(double value) {
  if constexpr (std::is_signed_v<T> && sizeof(T) <= 4) {
    // Written as a negated range test so that NaN, which fails both comparisons, also lands here.
    // The lower bound is exclusive at -2147483649 because -2147483648.5 still truncates into
    // range.
    if (!(value > -2147483649.0 && value < 2147483648.0)) return static_cast<T>(std::numeric_limits<std::int32_t>::min());
    // A 16-bit result is cut from the 32-bit one, so 70000.0 becomes 4464.
    return static_cast<T>(static_cast<std::int32_t>(value));
  } else {
    if constexpr (std::is_same_v<T, std::uint64_t>) {
      // Only the upper half of the unsigned range needs this direct conversion; smaller values go
      // through int64 below.
      if (value >= 9223372036854775808.0 && value < 18446744073709551616.0) return static_cast<std::uint64_t>(value);
    }
    if (!(value >= -9223372036854775808.0 && value < 9223372036854775808.0))
      return static_cast<T>(std::numeric_limits<std::int64_t>::min());
    // Unsigned targets wrap here: -1.0 read as a 32-bit unsigned gives 4294967295.
    return static_cast<T>(static_cast<std::int64_t>(value));
  }
}

// The attribute lets the compiler check the arguments against the format string.
odlText format_text(const char* format, ...) __attribute__((format(printf, 1, 2)));
odlText format_text(const char* format, ...) {
  char buffer[64];
  va_list args;
  va_start(args, format);
  // vsnprintf returns the full length even when it had to cut the text, so a format used here must
  // stay under 64 characters. The integer and %g formats of ToString do.
  const int n = std::vsnprintf(buffer, sizeof buffer, format, args);
  va_end(args);
  return odlMakeText(buffer, n > 0 ? static_cast<std::size_t>(n) : 0);
}

}  // namespace

int odlValue::Type() const { return m_tag && m_tag < m_end ? odlTagType(*m_tag) : 0; }

odlValue::number_t odlValue::Number() const {
  number_t n;
  std::uint64_t field = 0;
  if (!odlReadField(m_tag, m_end, field)) return n;
  const int code = odlTagSizeCode(*m_tag);
  switch (odlTagType(*m_tag)) {
    case 4:
      n.kind = number_kind_t::sint;
      n.sint = sign_extend(field, odlFieldWidth(code));
      break;
    case 5:
      n.kind = number_kind_t::uint;
      n.uint = field;
      break;
    case 6:
      // Size code 0 carries no field bytes and stands for 0.0, which n.real already holds.
      if (code == 0) {
        n.kind = number_kind_t::real;
      } else if (code == 3) {
        float f;
        // The four field bytes are the float's bit pattern, so they are copied, not converted as a
        // number.
        const auto bits = static_cast<std::uint32_t>(field);
        std::memcpy(&f, &bits, 4);
        n.kind = number_kind_t::real;
        n.real = f;
      } else if (code == 4) {
        std::memcpy(&n.real, &field, 8);
        n.kind = number_kind_t::real;
      }
      break;
    case 7:
    case 11:
      if (auto text = TextView()) {
        n.kind = number_kind_t::text;
        n.text = *text;
      }
      break;
    default:
      break;
  }
  return n;
}

std::optional<std::string_view> odlValue::TextView() const {
  std::uint64_t field = 0;
  if (!odlReadField(m_tag, m_end, field)) return std::nullopt;
  const int type = odlTagType(*m_tag);
  if (type == 7) {
    const std::size_t extent = odlValueExtent(m_tag, m_end);
    if (extent == 0) return std::nullopt;
    // The field holds the byte count and the text is the tail of the value. For "abc" the bytes
    // are tag, length 3 and three letters: extent 5 minus 3 starts the view at offset 2. The view
    // is valid only as long as the buffer.
    const auto* bytes = reinterpret_cast<const char*>(m_tag) + (extent - field);
    return std::string_view(bytes, field);
  }
  if (type == 11) {
    // The index comes from the document, so it is checked against the table before use.
    if (!m_strings || odlTagSizeCode(*m_tag) > 3 || field >= m_strings->size()) return std::nullopt;
    return odlTextView((*m_strings)[field]);
  }
  return std::nullopt;
}

std::optional<bool> odlValue::ToBool() const {
  std::uint64_t field = 0;
  if (!odlReadField(m_tag, m_end, field)) return std::nullopt;
  const int code = odlTagSizeCode(*m_tag);
  switch (odlTagType(*m_tag)) {
    case 2:
      return false;
    case 3:
      return true;
    case 4:
    case 5:
      return field != 0;
    case 6:
      if (code == 0 || code == 3 || code == 4) return Number().real != 0;  // NaN counts as true
      return std::nullopt;
    // Null, text and containers have no truth value here, so a caller's fallback applies even to
    // the text "true".
    default:
      return std::nullopt;
  }
}

template <typename T>
std::optional<T> odlValue::ToInteger() const {
  const number_t n = Number();
  switch (n.kind) {
    case number_kind_t::sint:
      // Narrowing keeps the low bits and does not saturate: 70000 read as 16 bits gives 4464.
      return static_cast<T>(n.sint);
    case number_kind_t::uint:
      return static_cast<T>(n.uint);
    case number_kind_t::real:
      return truncate_real<T>(n.real);
    case number_kind_t::text:
      // Text is parsed within the signed range of 32 or 64 bits, even for unsigned targets:
      // "4294967295" read as 32 bits gives 2147483647. Text without digits gives 0, not absent.
      if constexpr (sizeof(T) == 8) {
        return static_cast<T>(parse_integer(n.text, std::numeric_limits<std::int64_t>::min(),
                                            std::numeric_limits<std::int64_t>::max()));
      } else {
        return static_cast<T>(parse_integer(n.text, std::numeric_limits<std::int32_t>::min(),
                                            std::numeric_limits<std::int32_t>::max()));
      }
    case number_kind_t::none:
      break;
  }
  return std::nullopt;
}

std::optional<std::int16_t> odlValue::ToInt16() const { return ToInteger<std::int16_t>(); }
std::optional<std::int32_t> odlValue::ToInt() const { return ToInteger<std::int32_t>(); }
std::optional<std::uint32_t> odlValue::ToUInt() const { return ToInteger<std::uint32_t>(); }
std::optional<std::int64_t> odlValue::ToInt64() const { return ToInteger<std::int64_t>(); }
std::optional<std::uint64_t> odlValue::ToUInt64() const { return ToInteger<std::uint64_t>(); }

std::optional<double> odlValue::ToDouble() const {
  const number_t n = Number();
  switch (n.kind) {
    case number_kind_t::sint:
      return static_cast<double>(n.sint);
    case number_kind_t::uint:
      return static_cast<double>(n.uint);
    case number_kind_t::real:
      return n.real;
    case number_kind_t::text:
      // Reads fractions and exponents, so "1.5e3" gives 1500 here but 1 through the integer
      // readers.
      return parse_real(n.text);
    case number_kind_t::none:
      break;
  }
  return std::nullopt;
}

std::optional<float> odlValue::ToFloat() const {
  auto value = ToDouble();
  if (!value) return std::nullopt;
  return static_cast<float>(*value);
}

std::optional<odlText> odlValue::ToString() const {
  std::uint64_t field = 0;
  if (!odlReadField(m_tag, m_end, field)) return std::nullopt;
  const int code = odlTagSizeCode(*m_tag);
  switch (odlTagType(*m_tag)) {
    case 1:
      return odlMakeText("null", 4);
    case 2:
      return odlMakeText("false", 5);
    case 3:
      return odlMakeText("true", 4);
    case 4:
      // An eight-byte field is already complete; narrower ones need their sign restored before
      // printing.
      if (code == 4) return format_text("%lld", static_cast<long long>(field));
      return format_text("%d", static_cast<int>(sign_extend(field, odlFieldWidth(code))));
    case 5:
      if (code == 4) return format_text("%llu", static_cast<unsigned long long>(field));
      return format_text("%u", static_cast<unsigned>(field));
    case 6: {
      const number_t n = Number();
      if (n.kind != number_kind_t::real) return std::nullopt;
      // %g keeps six significant digits, so 1234567.5 reads as "1.23457e+06".
      return format_text("%g", n.real);
    }
    case 7:
    case 11:
      if (auto text = TextView()) return odlMakeText(text->data(), text->size());
      return std::nullopt;
    default:
      return std::nullopt;
  }
}

std::span<const std::uint8_t> odlValue::ToBinary() const {
  if (Type() != 10) return {};
  std::uint64_t field = 0;
  const std::size_t extent = odlValueExtent(m_tag, m_end);
  // An empty block returns an empty span, the same as a value of another type, so callers cannot
  // tell the two apart.
  if (extent == 0 || !odlReadField(m_tag, m_end, field) || field == 0) return {};
  return {m_tag + (extent - field), static_cast<std::size_t>(field)};
}
