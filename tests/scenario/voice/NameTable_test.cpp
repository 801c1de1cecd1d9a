// The character name table: whole 72-byte records only, the default first
// record, the first of equal keys, and formats that are not one "%s".
#include "scenario/voice/NameTable.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "host/fs/fs.h"
#include "tests/support/log_capture.h"
#include "tests/support/temp_roots.h"

namespace {

// Lays out one record by hand: key at byte 0, format at 32, then shift and colour as little-endian
// words at 64 and 68. Only the characters are copied, so the zero fill supplies the terminators; a
// key or format of 32 characters or more would run into the next field.
std::string Record(const char* key, const char* format, std::int32_t shift, std::uint32_t colour) {
  std::string r(72, '\0');
  std::memcpy(r.data(), key, std::strlen(key));
  std::memcpy(r.data() + 32, format, std::strlen(format));
  // The cast to unsigned makes the shifted bits well defined for negative values: -1 is stored as
  // four 0xFF bytes.
  for (int i = 0; i < 4; ++i) r[static_cast<std::size_t>(64 + i)] = static_cast<char>(static_cast<std::uint32_t>(shift) >> (8 * i));
  for (int i = 0; i < 4; ++i) r[static_cast<std::size_t>(68 + i)] = static_cast<char>(colour >> (8 * i));
  return r;
}

class NameTable : public ::testing::Test {
 protected:
  // A failed ASSERT here leaves only this helper, not the calling test, which then goes on without
  // its file.
  void Write(const std::string& bytes) {
    const std::string folder = roots.root(host::fs::folder_t::data) + "data";
    ASSERT_TRUE(host::fs::create_folders(folder));
    ASSERT_TRUE(host::fs::replace_file(folder + "/mainName.dat", bytes));
  }
  test_support::temp_roots_t roots;
  test_support::log_capture_t log;
};

TEST_F(NameTable, AMissingFileShowsNamesUnchangedInWhite) {
  const Script::NameTableRecord& r = Script::LoadNameTable("Ann");
  EXPECT_EQ(Script::NameLine(r, "Ann"), "Ann");
  EXPECT_EQ(r.shift, 0);
  EXPECT_EQ(r.colour, 0xFFFFFFFFu);
}

TEST_F(NameTable, RecordsAndLookUps) {
  // Four records and 28 spare bytes. The second "Ann" would give "<Ann>" and shift 3, so the cases
  // below show that the first match wins. "Cy" and null match no key and take the "*" record.
  Write(Record("*", "%s", 0, 0xFFFFFFFF) + Record("Ann", "[%s]", 2, 0xFFFF8000) + Record("Ann", "<%s>", 3, 1) +
        Record("Bo", "%s:", -1, 0xFF00FF00) + std::string(28, 'x'));
  const struct {
    const char* name;
    const char* line;
    std::int32_t shift;
  } cases[] = {{"Ann", "[Ann]", 2}, {"Bo", "Bo:", -1}, {"*", "*", 0}, {"Cy", "Cy", 0}, {nullptr, "", 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name ? c.name : "null");
    const Script::NameTableRecord& r = Script::LoadNameTable(c.name);
    EXPECT_EQ(Script::NameLine(r, c.name), c.line);
    EXPECT_EQ(r.shift, c.shift);
  }
}

TEST(NameTableBytes, OnlyWholeRecordsAreRead) {
  // 72 + 28 = 100 bytes hold one whole record; the tail must not become a second one.
  const std::string bytes = Record("A", "%s", 1, 2) + std::string(28, '\x7F');
  const std::vector<Script::NameTableRecord> one =
      Script::ParseNameTable({reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()});
  ASSERT_EQ(one.size(), 1u);
  EXPECT_STREQ(one[0].key, "A");
  EXPECT_EQ(one[0].colour, 2u);
  // One byte short of a record still yields one entry, the default with format "%s", so a caller
  // finds a first record even then.
  const std::vector<Script::NameTableRecord> none =
      Script::ParseNameTable({reinterpret_cast<const std::uint8_t*>(bytes.data()), 71});
  ASSERT_EQ(none.size(), 1u);
  EXPECT_STREQ(none[0].format, "%s");
}

TEST_F(NameTable, AFormatThatIsNotOneTextGivesTheBareNameLoggedOnce) {
  Script::NameTableRecord r{};
  // Only "%s%%" passes: it has a single "%s", and the escaped percent sign comes out as "%".
  for (const char* format : {"%s%s", "%d", "none", "%n", "%s%%"}) {
    SCOPED_TRACE(format);
    std::strcpy(r.format, format);
    const bool fine = std::string(format) == "%s%%";
    EXPECT_EQ(Script::NameLine(r, "Ann"), fine ? "Ann%" : "Ann");
  }
  // The loop has already used "%d", so with the log cleared a second use must write nothing.
  std::strcpy(r.format, "%d");
  log.clear();
  EXPECT_EQ(Script::NameLine(r, "Ann"), "Ann");
  EXPECT_EQ(log.text(), "");
  // A key or format without its end reads the whole field; the line stops at 256 bytes.
  std::memset(r.format, 0, sizeof r.format);
  std::strcpy(r.format, "%s");
  EXPECT_EQ(Script::NameLine(r, std::string(300, 'n').c_str()).size(), 256u);
}

}  // namespace
