/*
 * Checks the exact bytes that odlWriter produces. One table of cases puts single values into a
 * root array and strips the array's own tags, which shows the tag and width chosen for each value.
 * The other tests cover length prefixes, the merging of closes into the next tag, the string table
 * and the ways a root writer can end. Nested writers write into their parent's stream, so each
 * must end before the parent is used again.
 */
#include "olib/odlWriter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <string>
#include <vector>

namespace {

using bytes_t = std::vector<std::uint8_t>;

// Writes one value into a root array and returns the value's bytes alone.
bytes_t one_value(const std::function<void(odlWriter&)>& put) {
  // The writer is passed by reference, so put adds its value to this array, which is then finished
  // here.
  auto w = odlWriter::BeginRootArray();
  put(w);
  bytes_t out = w.Finish();
  EXPECT_GE(out.size(), 2u);
  EXPECT_EQ(out.front(), 0x08);
  EXPECT_EQ(out.back(), 0x80);
  // Drops the opening 0x08 and the closing 0x80, checked just above, so that cases list the value
  // alone.
  return bytes_t(out.begin() + 1, out.end() - 1);
}

// Builds a tag followed by the value's bytes as they lie in memory. The type argument sets the
// payload width and must agree with the size code in the tag: float goes with 0x36, double with
// 0x46.
template <typename T>
bytes_t le(T value, std::uint8_t tag) {
  bytes_t out{tag};
  std::uint8_t raw[sizeof(T)];
  std::memcpy(raw, &value, sizeof(T));
  out.insert(out.end(), raw, raw + sizeof(T));
  return out;
}

TEST(OdlWriter, ValuesUseTheSmallestWidth) {
  struct Case {
    const char* name;
    std::function<void(odlWriter&)> put;
    bytes_t expected;
  };
  // Signed values need room for the sign: 127 takes one byte, but 128 takes two, as 0x80 alone
  // would read as -128. Zero needs no payload. A floating number without a fraction is stored as
  // an integer if it fits, so 1e12 becomes an int64 while 1e20 stays a float. A double shrinks to
  // four bytes when nothing is lost, as for 0.5 but not for 0.1.
  const Case cases[] = {
      {"null", [](odlWriter& w) { w.PutNull(); }, {0x01}},
      {"false", [](odlWriter& w) { w.PutBool(false); }, {0x02}},
      {"true", [](odlWriter& w) { w.PutBool(true); }, {0x03}},
      {"int 0", [](odlWriter& w) { w.PutInt(0); }, {0x04}},
      {"int -1", [](odlWriter& w) { w.PutInt(-1); }, {0x14, 0xFF}},
      {"int 127", [](odlWriter& w) { w.PutInt(127); }, {0x14, 0x7F}},
      {"int 128", [](odlWriter& w) { w.PutInt(128); }, {0x24, 0x80, 0x00}},
      {"int -32768", [](odlWriter& w) { w.PutInt(-32768); }, {0x24, 0x00, 0x80}},
      {"int 32768", [](odlWriter& w) { w.PutInt(32768); }, {0x34, 0x00, 0x80, 0x00, 0x00}},
      {"int64 small", [](odlWriter& w) { w.PutInt64(-2); }, {0x14, 0xFE}},
      {"int64 wide", [](odlWriter& w) { w.PutInt64(0x100000000LL); }, le<std::int64_t>(0x100000000LL, 0x44)},
      {"uint 255", [](odlWriter& w) { w.PutUInt(255); }, {0x15, 0xFF}},
      {"uint 256", [](odlWriter& w) { w.PutUInt(256); }, {0x25, 0x00, 0x01}},
      {"uint 0", [](odlWriter& w) { w.PutUInt(0); }, {0x05}},
      {"uint 65536", [](odlWriter& w) { w.PutUInt(65536); }, {0x35, 0x00, 0x00, 0x01, 0x00}},
      {"uint64 narrow", [](odlWriter& w) { w.PutUInt64(7); }, {0x15, 0x07}},
      {"uint64 wide", [](odlWriter& w) { w.PutUInt64(~0ull); }, le<std::uint64_t>(~0ull, 0x45)},
      {"float integral", [](odlWriter& w) { w.PutFloat(3.0f); }, {0x14, 0x03}},
      {"float half", [](odlWriter& w) { w.PutFloat(0.5f); }, le<float>(0.5f, 0x36)},
      {"float huge", [](odlWriter& w) { w.PutFloat(1e20f); }, le<float>(1e20f, 0x36)},
      {"float nan", [](odlWriter& w) { w.PutFloat(NAN); }, le<float>(NAN, 0x36)},
      {"double integral", [](odlWriter& w) { w.PutDouble(-7.0); }, {0x14, 0xF9}},
      {"double wide integral", [](odlWriter& w) { w.PutDouble(1e12); }, le<std::int64_t>(1000000000000LL, 0x44)},
      {"double half", [](odlWriter& w) { w.PutDouble(0.5); }, le<float>(0.5f, 0x36)},
      {"double tenth", [](odlWriter& w) { w.PutDouble(0.1); }, le<double>(0.1, 0x46)},
      {"double infinity", [](odlWriter& w) { w.PutDouble(INFINITY); }, le<float>(INFINITY, 0x36)},
      {"double 1e300", [](odlWriter& w) { w.PutDouble(1e300); }, le<double>(1e300, 0x46)},
      {"empty text", [](odlWriter& w) { w.PutString(""); }, {0x07}},
      {"null text", [](odlWriter& w) { w.PutString(nullptr); }, {0x07}},
      {"text", [](odlWriter& w) { w.PutString("ab"); }, {0x17, 0x02, 'a', 'b'}},
      {"text with length", [](odlWriter& w) { w.PutString("abc", 1); }, {0x17, 0x01, 'a'}},
      {"empty binary", [](odlWriter& w) { w.PutBinary(nullptr, nullptr); }, {0x0A}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Comparing bytes rather than numbers also makes the NaN row work, since NaN never equals
    // itself.
    EXPECT_EQ(one_value(c.put), c.expected);
  }
}

TEST(OdlWriter, LongTextsAndBlocksCarryWiderLengths) {
  const std::string text(300, 'x');
  bytes_t got = one_value([&](odlWriter& w) { w.PutString(text); });
  // The length is asserted because the lines below index into the result: one tag, two length
  // bytes, then the text.
  ASSERT_EQ(got.size(), 3 + text.size());
  EXPECT_EQ(got[0], 0x27);
  // 300 is 0x012C, low byte first, and size code 2 in tag 0x27 announces the two bytes.
  EXPECT_EQ(got[1], 0x2C);
  EXPECT_EQ(got[2], 0x01);

  const std::vector<std::uint8_t> block(70000, 0xAB);
  got = one_value([&](odlWriter& w) { w.PutBinary(block.data(), block.data() + block.size()); });
  ASSERT_EQ(got.size(), 5 + block.size());
  // 70000 is 0x11170, too large for two bytes. There is no three-byte width, so the length takes
  // four.
  EXPECT_EQ(bytes_t(got.begin(), got.begin() + 5), (bytes_t{0x3A, 0x70, 0x11, 0x01, 0x00}));
}

TEST(OdlWriter, ClosesMergeIntoTheNextTag) {
  {
    // {"a": [1], "b": 2}
    auto root = odlWriter::BeginRootMap();
    root.PutString("a");
    {
      auto a = odlWriter::BeginArray(root);
      a.PutInt(1);
    }
    root.PutString("b");
    root.PutInt(2);
    // The close of "a" is held back until the next tag is known: the key's 0x17 becomes 0x97. The
    // root's own close has nothing after it and stays a plain 0x80.
    EXPECT_EQ(root.Finish(), (bytes_t{0x09, 0x17, 0x01, 'a', 0x08, 0x14, 0x01, 0x97, 0x01, 'b', 0x14, 0x02, 0x80}));
  }
  EXPECT_EQ(odlWriter::BeginRootMap().Finish(), (bytes_t{0x09, 0x80}));
  {
    // [[[]], 5]: two closes in a row, the last one merged.
    auto root = odlWriter::BeginRootArray();
    {
      auto outer = odlWriter::BeginArray(root);
      auto inner = odlWriter::BeginArray(outer);
      // Ending inner by hand must not be repeated by its destructor: just two closes come before
      // the 5, this one plain and outer's merged into 0x94.
      inner.EndScope();
    }
    root.PutInt(5);
    EXPECT_EQ(root.Finish(), (bytes_t{0x08, 0x08, 0x08, 0x80, 0x94, 0x05, 0x80}));
  }
  {
    // A nested container that ends the root closes with plain bytes.
    auto root = odlWriter::BeginRootArray();
    { auto m = odlWriter::BeginMap(root); }
    // No tag follows the map, so its held close has to be written out by Finish ahead of the
    // root's own.
    EXPECT_EQ(root.Finish(), (bytes_t{0x08, 0x09, 0x80, 0x80}));
  }
}

TEST(OdlWriter, StringTableHoldsRepeatedTexts) {
  auto root = odlWriter::BeginRootMap(true);
  root.PutString("a");
  root.PutInt(5);
  root.PutString("b");
  root.PutString("a");
  root.PutString("");
  root.PutString(std::string(256, 'z'));
  const bytes_t out = root.Finish();
  // The table lists "a" as entry 0 and "b" as entry 1, and the second "a" becomes 0x0B again. The
  // empty text stays inline as 0x07, because a zero length in the table would read as its end. The
  // 256-byte text also stays inline, as its length does not fit the one-byte lengths used there.
  bytes_t expected{0x00, 0x01, 'a', 0x01, 'b', 0x00, 0x09, 0x0B, 0x14, 0x05, 0x1B, 0x01, 0x0B, 0x07, 0x27, 0x00, 0x01};
  expected.insert(expected.end(), 256, 'z');
  expected.push_back(0x80);
  EXPECT_EQ(out, expected);
}

TEST(OdlWriter, FinishIntoAppendsAndRootEndsWithoutFinish) {
  // The byte already present must survive, which proves that FinishInto appends and does not
  // replace.
  bytes_t dest{0xEE};
  auto w = odlWriter::BeginRootArray();
  w.PutBool(true);
  w.FinishInto(dest);
  EXPECT_EQ(dest, (bytes_t{0xEE, 0x08, 0x03, 0x80}));

  // A root writer dropped unfinished releases its stream without trouble.
  auto dropped = odlWriter::BeginRootMap();
  dropped.PutString("k");
  { auto nested = odlWriter::BeginArray(dropped); }
}

}  // namespace
