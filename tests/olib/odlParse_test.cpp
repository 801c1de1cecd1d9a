/*
 * Checks how encoded streams of nested arrays and maps become odlNode trees. The parse helper runs
 * odlParse on a whole vector and can report where the cursor stopped, and dump turns a tree into
 * one string so that a case compares in a single step. The tests start with a round trip through
 * odlWriter, go on to hand-made streams with string tables, merged closes and repeated keys, and
 * end with damaged and overly deep input. The input vector stays alive in each test for as long as
 * its tree is used.
 */
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "olib/odlNode.h"
#include "olib/odlValue.h"
#include "olib/odlWriter.h"
#include "tests/support/log_capture.h"

namespace {

using bytes_t = std::vector<std::uint8_t>;

odlNode parse(const bytes_t& bytes, bool lower = false, const std::uint8_t** stop = nullptr) {
  // odlParse moves the cursor it is given, so it needs a named pointer here; the final position is
  // what stop receives.
  const std::uint8_t* p = bytes.data();
  odlNode root = odlParse(p, bytes.data() + bytes.size(), lower);
  if (stop) *stop = p;
  return root;
}

std::string dump(const odlNode& node) {
  std::ostringstream os;
  odlValue::Dump(node, os);
  return os.str();
}

TEST(OdlParse, ReadsWhatTheWriterWrote) {
  auto root = odlWriter::BeginRootMap();
  root.PutString("a");
  {
    // The nested writer must go out of scope before root writes its next key, since its end is
    // what closes the array.
    auto a = odlWriter::BeginArray(root);
    a.PutInt(1);
    a.PutString("x\x83\x5C");  // a double-byte character whose trail byte is '\'
    { auto m = odlWriter::BeginMap(a); }
    a.PutDouble(0.1);
  }
  root.PutString("b");
  // This value needs all 64 bits unsigned; read as signed it would print as -1.
  root.PutUInt64(~0ull);
  root.PutString("c");
  const std::uint8_t blob[] = {1, 2, 3};
  root.PutBinary(blob, blob + 3);
  root.PutString("d");
  root.PutNull();
  const bytes_t bytes = root.Finish();

  const std::uint8_t* stop = nullptr;
  const odlNode tree = parse(bytes, false, &stop);
  EXPECT_EQ(stop, bytes.data() + bytes.size());
  ASSERT_TRUE(tree.IsMap());
  // A binary block shows just its length in the dump, and the trail byte '\' comes through
  // unescaped.
  EXPECT_EQ(dump(tree), "{\"a\":[1,\"x\x83\x5C\",{},0.1],\"b\":18446744073709551615,\"c\":(binary:3),\"d\":null}");
  const odlNode* a = tree.Find("a");
  ASSERT_TRUE(a && a->IsArray());
  EXPECT_EQ(a->Size(), 4u);
  EXPECT_TRUE(a->At(0)->IsRaw());
  EXPECT_TRUE(a->At(2)->IsMap());
  // The array has four elements, so index 4 is the first one outside and gives null.
  EXPECT_EQ(a->At(4), nullptr);
  EXPECT_EQ(tree.Find("missing"), nullptr);

  // Copies are deep; the copy outlives the source.
  odlNode copy;
  {
    // The source tree ends with this block while its bytes live on, so the copy must not refer to
    // the source's nodes.
    const odlNode source = parse(bytes);
    copy = source;
  }
  EXPECT_EQ(dump(copy), dump(tree));
}

TEST(OdlParse, StreamsOfOtherWriters) {
  struct Case {
    const char* name;
    bytes_t bytes;
    bool lower;
    const char* expected;
    std::size_t consumed;
  };
  // A tag holds the type in its low four bits, a size code in the next three (0, 1, 2, 3, 4 for 0,
  // 1, 2, 4, 8 bytes) and a close in 0x80. In the first row 00 opens the table, 01 'a' is entry 0,
  // 00 ends it, 09 opens a map, 0B names entry 0 and 14 05 is the number 5. In the last row 0x94
  // closes the root, and its value 05 is skipped, so 3 bytes are consumed.
  const Case cases[] = {
      {"string table key", {0x00, 0x01, 'a', 0x00, 0x09, 0x0B, 0x14, 0x05, 0x80}, false, "{\"a\":5}", 9},
      {"string table value", {0x00, 0x01, 'a', 0x01, 'b', 0x00, 0x08, 0x1B, 0x01, 0x80}, false, "[\"b\"]", 10},
      {"repeated key keeps the first", {0x09, 0x17, 1, 'k', 0x14, 1, 0x17, 1, 'k', 0x14, 2, 0x80}, false, "{\"k\":1}", 12},
      {"repeated key with a container",
       {0x09, 0x17, 1, 'k', 0x14, 1, 0x17, 1, 'k', 0x08, 0x14, 2, 0x80, 0x80},
       false,
       "{\"k\":1}",
       14},
      {"number as key", {0x09, 0x14, 0x07, 0x03, 0x80}, false, "{\"7\":true}", 5},
      {"lower-case keys", {0x09, 0x17, 4, 'K', 'E', 0x83, 'Y', 0x01, 0x80}, true, "{\"ke\x83Y\":null}", 9},
      {"not lower-cased", {0x09, 0x17, 2, 'K', 'y', 0x01, 0x80}, false, "{\"Ky\":null}", 7},
      {"root is a number", {0x14, 0x05}, false, "(empty)", 0},
      {"empty input", {}, false, "(empty)", 0},
      {"close first", {0x80, 0x08, 0x80}, false, "(empty)", 0},
      {"value merged into the root's close", {0x08, 0x94, 0x05, 0x08, 0x80}, false, "[]", 3},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::uint8_t* stop = nullptr;
    const odlNode tree = parse(c.bytes, c.lower, &stop);
    EXPECT_EQ(dump(tree), c.expected);
    // A stream that does not open with a container leaves the cursor at 0, while a dropped
    // duplicate value still has its bytes consumed.
    EXPECT_EQ(static_cast<std::size_t>(stop - c.bytes.data()), c.consumed);
  }
}

TEST(OdlParse, DocumentsFollowOneAnother) {
  const bytes_t bytes{0x08, 0x14, 0x01, 0x80, 0x09, 0x80};
  const std::uint8_t* p = bytes.data();
  const std::uint8_t* end = p + bytes.size();
  // The first call stops right after its close at offset 4, which is where the second document's
  // 0x09 stands.
  EXPECT_EQ(dump(odlParse(p, end)), "[1]");
  EXPECT_EQ(dump(odlParse(p, end)), "{}");
  EXPECT_EQ(p, end);
}

TEST(OdlParse, DamagedStreamsAreRefused) {
  struct Case {
    const char* name;
    bytes_t bytes;
    const char* reason;
  };
  // Lengths are checked against the bytes left, so 0xFFFFFFFF with one byte remaining is refused
  // rather than wrapping around. A value merged with the root's close is checked too, although it
  // would be dropped. 0x90 is a close with type 0, which has no meaning inside a container.
  const Case cases[] = {
      {"no close", {0x08, 0x14, 0x01}, "ends before its close"},
      {"inner container unclosed", {0x09, 0x17, 1, 'a', 0x08, 0x80}, "ends before its close"},
      {"number cut off", {0x08, 0x34, 0x01, 0x02}, "runs past the end"},
      {"text cut off", {0x08, 0x17, 0x05, 'a', 'b', 0x80}, "runs past the end"},
      {"binary length cut off", {0x08, 0x2A, 0x05}, "runs past the end"},
      {"huge length", {0x08, 0x3A, 0xFF, 0xFF, 0xFF, 0xFF, 0x80}, "runs past the end"},
      {"size code 5", {0x08, 0x54, 0x80}, "runs past the end"},
      {"merged close value cut off", {0x08, 0x80 | 0x34}, "runs past the end"},
      {"table without end", {0x00, 0x01, 'a'}, "string table without its end"},
      {"table entry cut off", {0x00, 0x05, 'a', 'b'}, "string table entry runs past the end"},
      {"index outside the table", {0x00, 0x01, 'a', 0x00, 0x08, 0x1B, 0x01, 0x80}, "text index outside the table"},
      {"index without a table", {0x08, 0x0B, 0x80}, "text index outside the table"},
      {"unknown type", {0x08, 0x0C, 0x80}, "unknown value type"},
      {"type zero merged with a close", {0x08, 0x08, 0x90, 0x00, 0x80}, "unknown value type"},
      {"binary key", {0x09, 0x0A, 0x14, 0x01, 0x80}, "map key is not a text"},
      {"container key", {0x09, 0x08, 0x80, 0x14, 0x01, 0x80}, "map key is not a text"},
      {"key at the end", {0x09, 0x17, 1, 'a'}, "map key without a value"},
      {"key then close", {0x09, 0x17, 1, 'a', 0x80}, "map key without a value"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    test_support::log_capture_t log;
    const std::uint8_t* stop = nullptr;
    const odlNode tree = parse(c.bytes, false, &stop);
    EXPECT_TRUE(tree.IsEmpty());
    // Unlike input that merely has no container at its start, a damaged document sends the cursor
    // to the end, so a loop over successive documents stops instead of resuming in the middle.
    EXPECT_EQ(stop, c.bytes.data() + c.bytes.size());
    EXPECT_NE(log.text().find("odlParse: damaged document: "), std::string::npos) << log.text();
    EXPECT_NE(log.text().find(c.reason), std::string::npos) << log.text();
  }
}

TEST(OdlParse, NestingIsBounded) {
  // The root counts as a level: odlMaxDepth opening tags with as many closes are accepted, and one
  // more pair is refused.
  bytes_t deep(odlMaxDepth, 0x08);
  deep.insert(deep.end(), odlMaxDepth, 0x80);
  EXPECT_TRUE(parse(deep).IsArray());

  bytes_t deeper(odlMaxDepth + 1, 0x08);
  deeper.insert(deeper.end(), odlMaxDepth + 1, 0x80);
  test_support::log_capture_t log;
  EXPECT_TRUE(parse(deeper).IsEmpty());
  EXPECT_NE(log.text().find("nesting too deep"), std::string::npos);
}

}  // namespace
