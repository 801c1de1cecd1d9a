/*
 * Compresses data into ZF blocks and expands them again, then feeds the reader blocks damaged in
 * one place each. The tests rely on a 12-byte header: magic and version in the first four bytes,
 * the original size at offset 4, the stored size at offset 8, then the deflate data. A damaged
 * block must give null and a size of zero.
 */
#include "platform/files/compressed_block.h"

#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/files/local_memory.h"
#include "tests/support/log_capture.h"

namespace {

std::string Pack(const std::string& data) {
  DWORD size = 0;
  void* block = CompressZF(-1, data.data(), static_cast<DWORD>(data.size()), &size);
  EXPECT_NE(block, nullptr);
  std::string out(static_cast<const char*>(block), size);
  LocalFree(block);
  return out;
}

// Writes the low byte first, as the header stores it: 6000 (0x1770) becomes 70 17 00 00.
void Put32(std::string& block, std::size_t at, DWORD v) {
  for (int i = 0; i < 4; ++i) block[at + i] = static_cast<char>(v >> (8 * i));
}

// Gives the same bytes on every run. Each seventh byte comes from the generator and the rest cycle
// through a to m, so the data is neither uniform nor pure noise.
std::string Mixed(std::size_t n) {
  std::string s(n, '\0');
  unsigned x = 12345;
  for (std::size_t i = 0; i < n; ++i) {
    x = x * 1103515245 + 12345;
    s[i] = static_cast<char>(i % 7 == 0 ? (x >> 16) : 'a' + i % 13);
  }
  return s;
}

TEST(CompressedBlock, RoundTripsAndRecordsBothSizes) {
  const std::string cases[] = {"", "x", "hello hello hello hello", Mixed(300000)};
  for (const std::string& data : cases) {
    SCOPED_TRACE(data.size());
    const std::string block = Pack(data);
    ASSERT_GE(block.size(), 12u);
    // The explicit length keeps the final zero byte, at which a plain literal would end after
    // three.
    EXPECT_EQ(block.substr(0, 4), std::string("ZF\x01\x00", 4));
    DWORD original = 0;
    std::memcpy(&original, block.data() + 4, 4);
    EXPECT_EQ(original, data.size());
    if (data.empty()) {
      EXPECT_EQ(block.size(), 14u);  // the empty raw deflate stream
    }

    // Starts nonzero so that the empty case proves the size is written.
    DWORD size = 123;
    void* out = UncompressZF(block.data(), static_cast<DWORD>(block.size()), &size);
    ASSERT_NE(out, nullptr);
    EXPECT_EQ(std::string(static_cast<const char*>(out), size), data);
    LocalFree(out);
  }
}

TEST(CompressedBlock, DamagedBlocksGiveNullAndZeroSize) {
  const std::string good = Pack(Mixed(5000));
  struct Case {
    const char* name;
    std::string block;
  };
  std::vector<Case> cases;
  cases.push_back({"empty", ""});
  cases.push_back({"header cut", good.substr(0, 11)});
  cases.push_back({"stored bytes cut", good.substr(0, good.size() - 5)});
  // Every damaged copy starts again from the good block, so a case fails for its own fault alone.
  std::string b = good;
  b[0] = 'X';
  cases.push_back({"bad magic", b});
  b = good;
  b[2] = 2;
  cases.push_back({"bad version", b});
  b = good;
  Put32(b, 8, 0xFFFFFFF0u);
  cases.push_back({"stored size past the block", b});
  b = good;
  Put32(b, 4, 0xFFFFFFFFu);
  cases.push_back({"huge original size", b});
  b = good;
  Put32(b, 4, 6000);
  cases.push_back({"original size larger than the data", b});
  b = good;
  Put32(b, 4, 4000);
  cases.push_back({"original size smaller than the data", b});
  b = good;
  b[12] = static_cast<char>(0xFF);  // block type 3 does not exist
  cases.push_back({"damaged deflate data", b});

  test_support::log_capture_t log;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    DWORD size = 77;
    void* out = UncompressZF(c.block.data(), static_cast<DWORD>(c.block.size()), &size);
    EXPECT_EQ(out, nullptr);
    EXPECT_EQ(size, 0u);
    LocalFree(out);
  }
  EXPECT_NE(log.text().find("UncompressZF: "), std::string::npos);
}

}  // namespace
