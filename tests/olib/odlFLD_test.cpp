/*
 * Checks how record tables are found inside a byte buffer and how they are loaded from the data
 * folder. The builders at the top make images whose header may disagree with the payload. The
 * first test hands such images straight to odlParseFLD and compares the record pointer, the count
 * and the exact log text. The fixture then writes images as files under temporary roots, so that
 * odlLoadFLD runs the same checks from a name to an owned block.
 */
#include "olib/odlFLD.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "host/fs/fs.h"
#include "tests/support/log_capture.h"
#include "tests/support/temp_roots.h"

namespace {

using bytes_t = std::vector<std::uint8_t>;

// Low byte first whatever the host order, so 279 (0x117) becomes 17 01 00 00.
void put_u32(bytes_t& out, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}

// An FLD1 table of `count` records of `size` bytes; the header fields may lie.
bytes_t fld1(std::uint32_t size, std::uint32_t count, std::uint32_t recorded_size, std::uint32_t recorded_count,
             int file_size_error = 0) {
  bytes_t out{'F', 'L', 'D', '1'};
  // The recorded size covers the 16 header bytes and the payload. With 88 x 3 the real size is
  // 280, and an error of -1 records 279 while the bytes stay complete.
  put_u32(out, 16 + size * count + file_size_error);
  put_u32(out, recorded_size);
  put_u32(out, recorded_count);
  // Each payload byte holds its own offset modulo 256, so a test can tell from a byte's value
  // where in the table it lies.
  for (std::uint32_t i = 0; i < size * count; ++i) out.push_back(static_cast<std::uint8_t>(i));
  return out;
}

// This header is 8 bytes with no record size or count, so the reader has to divide: 100 payload
// bytes hold three 32-byte records and the last 4 bytes are ignored.
bytes_t fld0(std::uint32_t payload) {
  bytes_t out{'F', 'L', 'D', '0'};
  put_u32(out, 8 + payload);
  out.resize(8 + payload, 0x5A);
  return out;
}

TEST(OdlFLD, HeadersLocateRecordsOrAreRefusedWithOneLine) {
  struct Case {
    const char* name;
    bytes_t bytes;
    std::size_t record_size;
    std::size_t header;  // offset of the first record; 0 when refused
    std::size_t count;
    const char* line;  // the one log line expected ("" for none)
  };
  // The count is the smaller of what fits and what is recorded: 5 recorded gives 3, 2 recorded
  // gives 2. With a request of 90 the pointer is null, yet the count is still 264 / 90 = 2, so
  // callers must test the pointer and not the count. A table without records passes even though
  // its recorded size 4 differs from 88.
  const Case cases[] = {
      {"fld1", fld1(88, 3, 88, 3), 88, 16, 3, ""},
      {"fld1 count recorded too high", fld1(88, 3, 88, 5), 88, 16, 3,
       "olib\\odlFLD.cpp(173): warning: element count. read count:3 recorded count:5 tbl\r\n"},
      {"fld1 count recorded too low", fld1(88, 3, 88, 2), 88, 16, 2,
       "olib\\odlFLD.cpp(173): warning: element count. read count:3 recorded count:2 tbl\r\n"},
      {"fld1 other record size", fld1(88, 3, 88, 3), 90, 0, 2,
       "olib\\odlFLD.cpp(168): error: element size. request size:90 recorded size:88 tbl\r\n"
       "olib\\odlFLD.cpp(173): warning: element count. read count:2 recorded count:3 tbl\r\n"},
      {"fld1 header only", fld1(88, 0, 4, 0), 88, 16, 0, ""},
      {"file size one short", fld1(88, 3, 88, 3, -1), 88, 0, 0,
       "olib\\odlFLD.cpp(140): error: file size. read size:280 wrote size:279 tbl\r\n"},
      {"fld0", fld0(100), 32, 8, 3, ""},
      {"too short", {'F', 'L', 'D'}, 4, 0, 0, "olib\\odlFLD.cpp(135): error: unknown file format. tbl\r\n"},
      {"unknown version", {'F', 'L', 'D', '2', 8, 0, 0, 0}, 4, 0, 0,
       "olib\\odlFLD.cpp(181): error: unknown file version. tbl\r\n"},
      {"fld1 header cut", {'F', 'L', 'D', '1', 12, 0, 0, 0, 4, 0, 0, 0}, 4, 0, 0,
       "olib\\odlFLD.cpp(160): error: header size. read size:12 header size:16 tbl\r\n"},
      {"record size 0", fld1(88, 3, 88, 3), 0, 0, 0, "olib\\odlFLD.cpp(128): error: record size. request size:0 tbl\r\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    test_support::log_capture_t log;
    const auto* begin = c.bytes.data();
    const auto [first, count] = odlParseFLD(begin, begin + c.bytes.size(), "tbl", c.record_size);
    EXPECT_EQ(first, c.header ? begin + c.header : nullptr);
    EXPECT_EQ(count, c.count);
    EXPECT_EQ(log.text(), c.line);
  }
}

class OdlLoadFLDTest : public ::testing::Test {
 protected:
  // A failing ASSERT leaves this helper but not the calling test, which then goes on without the
  // file.
  void Put(const std::string& name, const bytes_t& bytes) {
    const std::string folder = roots_.root(host::fs::folder_t::data) + "data/";
    ASSERT_TRUE(host::fs::create_folders(folder));
    ASSERT_TRUE(host::fs::replace_file(folder + name, std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size())));
  }
  test_support::temp_roots_t roots_;
};

TEST_F(OdlLoadFLDTest, ImagesHoldWholeRecordsOnly) {
  Put("btGood.dat", fld1(8, 4, 8, 4));
  Put("btBad.dat", fld1(8, 4, 12, 4));
  Put("btRaw.dat", bytes_t(200, 1));
  Put("btEmpty.dat", {});

  const odlFLDImage good = odlLoadFLD("btGood", true, 8);
  ASSERT_TRUE(good.block);
  // The block owns the whole file and first points past its 16-byte header, so the records live as
  // long as the block.
  EXPECT_EQ(good.first, good.block.get() + 16);
  EXPECT_EQ(good.Size(8), 4u);
  EXPECT_EQ(good.first[9], 9);

  const odlFLDImage raw = odlLoadFLD("btRaw", false, 64);
  EXPECT_EQ(raw.first, raw.block.get());
  // 200 bytes hold three records of 64, and the 8 bytes left over are not counted.
  EXPECT_EQ(raw.Size(64), 3u);

  test_support::log_capture_t log;
  for (const char* name : {"btBad", "btEmpty", "btMissing"}) {
    SCOPED_TRACE(name);
    const odlFLDImage image = odlLoadFLD(name, true, 8);
    EXPECT_EQ(image.first, nullptr);
    // last has to be null as well, because the parser can report a count together with a null
    // first record.
    EXPECT_EQ(image.last, nullptr);
  }
  EXPECT_EQ(odlLoadFLD("btRaw", false, 0).first, nullptr);
  EXPECT_NE(log.text().find("element size. request size:8 recorded size:12 btBad\r\n"), std::string::npos);
  EXPECT_NE(log.text().find("record size. request size:0 btRaw\r\n"), std::string::npos);
}

}  // namespace
