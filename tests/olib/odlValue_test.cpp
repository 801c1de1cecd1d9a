/*
 * Checks what a single encoded value yields when it is read as a bool, an integer, a floating
 * number, a text or a binary block, whatever type it was stored as. Most tests lay an odlValue
 * over raw bytes, with a string table where one is needed. An empty optional means that the value
 * has no such reading, and the show helpers turn it into "absent" so that a table row can state
 * it. The last test goes through odlParse and the odl_read functions, which put a default in place
 * of an absent value.
 */
#include "olib/odlNode.h"
#include "olib/odlValue.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "olib/odl_read.h"

namespace {

using bytes_t = std::vector<std::uint8_t>;

// Tag 0x36 is type 6 with size code 3, so four bytes follow it; they are copied in host order.
bytes_t single(float f) {
  bytes_t out{0x36, 0, 0, 0, 0};
  std::memcpy(out.data() + 1, &f, 4);
  return out;
}

// The same type with size code 4, which announces eight bytes.
bytes_t dbl(double d) {
  bytes_t out{0x46, 0, 0, 0, 0, 0, 0, 0, 0};
  std::memcpy(out.data() + 1, &d, 8);
  return out;
}

template <typename T>
std::string show(const std::optional<T>& v) {
  if (!v) return "absent";
  std::ostringstream os;
  // The unary plus promotes narrow integers so that they print as numbers and not as characters.
  // The stream's default six digits explain expected texts such as 4.29497e+09.
  os << +*v;
  return os.str();
}

std::string show_text(const std::optional<odlText>& v) {
  if (!v) return "absent";
  // The quotes keep an empty text apart from a missing one, which shows as the bare word absent.
  std::string out = "\"";
  out += std::string(odlTextView(*v));
  out += '"';
  return out;
}

TEST(OdlValue, ConvertsBetweenEncodedTypes) {
  // Entry 0 is the text 17, which tag 0x0B reaches without any payload; index 1 is already
  // outside.
  const std::vector<odlText> table{odlMakeText("17", 2)};
  struct Case {
    const char* name;
    bytes_t bytes;
    const char* as_bool;
    const char* as_int;
    const char* as_uint;
    const char* as_int64;
    const char* as_double;
    const char* as_string;
  };
  // Stored integers wider than the target lose their high bits, so 4294967296 reads as int 0.
  // Numbers in text stop at the first foreign character, and one too large clamps: 99999999999
  // gives 2147483647, both as int and as uint. Fractions are cut toward zero, so -2.75 gives -2,
  // or 4294967294 unsigned. Null and the two bools have a text but no number.
  const Case cases[] = {
      {"null", {0x01}, "absent", "absent", "absent", "absent", "absent", "\"null\""},
      {"false", {0x02}, "0", "absent", "absent", "absent", "absent", "\"false\""},
      {"true", {0x03}, "1", "absent", "absent", "absent", "absent", "\"true\""},
      {"int 0", {0x04}, "0", "0", "0", "0", "0", "\"0\""},
      {"int -1", {0x14, 0xFF}, "1", "-1", "4294967295", "-1", "-1", "\"-1\""},
      {"int16 -2", {0x24, 0xFE, 0xFF}, "1", "-2", "4294967294", "-2", "-2", "\"-2\""},
      {"int64", {0x44, 0, 0, 0, 0, 1, 0, 0, 0}, "1", "0", "0", "4294967296", "4.29497e+09", "\"4294967296\""},
      {"int64 zero field", {0x44, 0, 0, 0, 0, 0, 0, 0, 0}, "0", "0", "0", "0", "0", "\"0\""},
      {"uint 255", {0x15, 0xFF}, "1", "255", "255", "255", "255", "\"255\""},
      {"uint64 max",
       {0x45, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF},
       "1",
       "-1",
       "4294967295",
       "-1",
       "1.84467e+19",
       "\"18446744073709551615\""},
      {"float 0", {0x06}, "0", "0", "0", "0", "0", "\"0\""},
      {"single 2.75", single(2.75f), "1", "2", "2", "2", "2.75", "\"2.75\""},
      {"single -2.75", single(-2.75f), "1", "-2", "4294967294", "-2", "-2.75", "\"-2.75\""},
      {"single nan", single(NAN), "1", "-2147483648", "0", "-9223372036854775808", "nan", "\"nan\""},
      {"double 0.1", dbl(0.1), "1", "0", "0", "0", "0.1", "\"0.1\""},
      {"double huge", dbl(1e300), "1", "-2147483648", "0", "-9223372036854775808", "1e+300", "\"1e+300\""},
      {"float with size code 1", {0x16, 0x01}, "absent", "absent", "absent", "absent", "absent", "absent"},
      {"text 42", {0x17, 0x02, '4', '2'}, "absent", "42", "42", "42", "42", "\"42\""},
      {"text abc", {0x17, 0x03, 'a', 'b', 'c'}, "absent", "0", "0", "0", "0", "\"abc\""},
      {"text with blanks and sign", {0x17, 0x05, ' ', '-', '7', 'x', '1'}, "absent", "-7", "4294967289", "-7", "-7", "\" -7x1\""},
      {"text beyond 32 bits",
       {0x17, 0x0B, '9', '9', '9', '9', '9', '9', '9', '9', '9', '9', '9'},
       "absent",
       "2147483647",
       "2147483647",
       "99999999999",
       "1e+11",
       "\"99999999999\""},
      {"empty text", {0x07}, "absent", "0", "0", "0", "0", "\"\""},
      {"table text", {0x0B}, "absent", "17", "17", "17", "17", "\"17\""},
      {"table index beyond", {0x1B, 0x01}, "absent", "absent", "absent", "absent", "absent", "absent"},
      {"binary", {0x1A, 0x01, 0x00}, "absent", "absent", "absent", "absent", "absent", "absent"},
      {"type 12", {0x0C}, "absent", "absent", "absent", "absent", "absent", "absent"},
      {"int cut off", {0x34, 0x01, 0x02}, "absent", "absent", "absent", "absent", "absent", "absent"},
      {"text cut off", {0x17, 0x03, 'a'}, "absent", "absent", "absent", "absent", "absent", "absent"},
      {"size code 6", {0x64}, "absent", "absent", "absent", "absent", "absent", "absent"},
      {"merged close reads the same", {0x94, 0x05}, "1", "5", "5", "5", "5", "\"5\""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The end pointer is the true end of the bytes, which is what lets the rows that are cut off
    // come out as absent. One odlValue serves all the reads below, so a conversion must not use it
    // up.
    const odlValue v(c.bytes.data(), c.bytes.data() + c.bytes.size(), &table);
    // Truth is judged on the full value before any narrowing: 0.1 and 4294967296 are true although
    // both read as int 0. A text has no truth value at all.
    EXPECT_EQ(show(v.ToBool()), c.as_bool);
    EXPECT_EQ(show(v.ToInt()), c.as_int);
    EXPECT_EQ(show(v.ToUInt()), c.as_uint);
    EXPECT_EQ(show(v.ToInt64()), c.as_int64);
    EXPECT_EQ(show(v.ToDouble()), c.as_double);
    // Text keeps the stored signedness, so the largest uint64 prints in full here while ToInt64
    // gives -1.
    EXPECT_EQ(show_text(v.ToString()), c.as_string);
  }
}

TEST(OdlValue, NarrowAndWideIntegerTargets) {
  const bytes_t text{0x17, 0x05, '7', '0', '0', '0', '0'};
  const odlValue t(text.data(), text.data() + text.size(), nullptr);
  // The text is read as 70000 and then cut to 16 bits, which leaves 70000 - 65536 = 4464.
  EXPECT_EQ(t.ToInt16(), static_cast<std::int16_t>(70000));
  EXPECT_EQ(t.ToUInt64(), 70000u);
  const bytes_t big = dbl(1e19);
  const odlValue b(big.data(), big.data() + big.size(), nullptr);
  // 1e19 lies above the signed 64-bit maximum of about 9.22e18 but within the unsigned range, so a
  // detour through int64 would spoil it.
  EXPECT_EQ(b.ToUInt64(), 10000000000000000000ull);
  EXPECT_FLOAT_EQ(b.ToFloat().value(), 1e19f);
}

TEST(OdlValue, BinaryBlocks) {
  const bytes_t block{0x1A, 0x03, 7, 8, 9};
  // The odlValue is a temporary that is gone after this line, so the range must point into block
  // itself.
  auto range = odlValue(block.data(), block.data() + block.size(), nullptr).ToBinary();
  EXPECT_EQ(bytes_t(range.begin(), range.end()), (bytes_t{7, 8, 9}));
  const bytes_t empty{0x0A};
  // An empty block, a block cut short and a value of another type all give an empty range, so a
  // caller cannot tell them apart by the result.
  EXPECT_TRUE(odlValue(empty.data(), empty.data() + 1, nullptr).ToBinary().empty());
  const bytes_t cut{0x1A, 0x03, 7};
  EXPECT_TRUE(odlValue(cut.data(), cut.data() + cut.size(), nullptr).ToBinary().empty());
  const bytes_t text{0x17, 0x01, 'a'};
  EXPECT_TRUE(odlValue(text.data(), text.data() + text.size(), nullptr).ToBinary().empty());
}

TEST(OdlValue, ContainersAndEmptyNodesReadAsAbsent) {
  // 0x97 is a close merged with text tag 0x17: it ends the array under "a" and starts the key "b"
  // in the map, whose value 0x03 is true.
  const bytes_t doc{0x09, 0x17, 1, 'a', 0x08, 0x14, 0x01, 0x97, 0x01, 'b', 0x03, 0x80};
  const std::uint8_t* p = doc.data();
  const odlNode root = odlParse(p, doc.data() + doc.size());
  const odlNode empty;
  // A map, an array and a default-made node: none of them holds a scalar, so each read must come
  // back empty.
  for (const odlNode* node : {&root, root.Find("a"), &empty}) {
    EXPECT_FALSE(odlValue(*node).ToInt());
    EXPECT_FALSE(odlValue::AsString(*node));
    EXPECT_FALSE(odlValue::IsString(*node));
  }
  // A stored true has no integer reading, so the default 9 comes back, while the bool read on the
  // next line ignores its default.
  EXPECT_EQ(ostrel::odl_read_int_or(*root.Find("b"), 9), 9);
  EXPECT_TRUE(ostrel::odl_read_bool_or(*root.Find("b"), false));
  EXPECT_EQ(ostrel::odl_read_int_or(*root.Find("a")->At(0), 9), 1);
  EXPECT_DOUBLE_EQ(ostrel::odl_read_double_or(empty, 2.5), 2.5);
  EXPECT_FLOAT_EQ(ostrel::odl_read_float_or(*root.Find("a")->At(0), 2.5f), 1.0f);
  EXPECT_EQ(odlTextView(ostrel::odl_read_string_or(empty, odlMakeText("dflt", 4))), "dflt");
  // A bool does have a text, so the default is not used here, unlike for the empty node above.
  EXPECT_EQ(odlTextView(ostrel::odl_read_string_or(*root.Find("b"), odlMakeText("dflt", 4))), "true");

  std::ostringstream os;
  odlValue::Dump(root, os);
  EXPECT_EQ(os.str(), "{\"a\":[1],\"b\":true}");
}

}  // namespace
