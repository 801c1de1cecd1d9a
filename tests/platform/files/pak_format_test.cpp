/*
 * Checks the archive writer and reader against each other, and the reader alone against archives
 * built by the fixture. Damage to the headers or the directory must make Open fail and leave no
 * files listed. Damage inside an entry's data shows up later, when Read inflates that entry, so
 * Open still succeeds there. Names are CP932 bytes, in which a backslash byte can be the second
 * half of a character.
 */
#include "platform/files/pak_format.h"

#include <algorithm>
#include <map>
#include <string>

#include <gtest/gtest.h>

#include "tests/platform/files/pak_fixture.h"

namespace {

TEST(PakFormat, WriterAndReaderRoundTrip) {
  const std::map<std::string, std::string> files = {
      {"script\\start.lua", "print('start')"},
      {"empty.txt", ""},
      // 0x5C trail bytes: the folder and the file name each hold one.
      {"\x95\x5C\\\x83\x5C.txt", "table"},
      {"bmp\\big.png", std::string(200000, 'p') + "end"},
      {"\x82\x81\x83\xC0\x84\x88", "letters"},  // full-width "ａ", Greek "β", Cyrillic "ц"
  };
  PakWriter writer;
  for (const auto& [path, data] : files) ASSERT_TRUE(writer.AddFile(path, data.data(), data.size(), 7));
  ASSERT_TRUE(writer.AddFolder("empty folder"));
  EXPECT_FALSE(writer.AddFile("SCRIPT\\START.LUA", "x", 1));  // same name, other case
  // Full-width "Ａ", Greek "Β", Cyrillic "Ц": capitals of a name already held.
  EXPECT_FALSE(writer.AddFile("\x82\x60\x83\xA0\x84\x57", "x", 1));
  EXPECT_FALSE(writer.AddFile("empty.txt\\below", "x", 1));   // a file is no folder
  const std::string archive = writer.Finish();

  PakImage image;
  std::string error;
  ASSERT_TRUE(image.Open(archive, error)) << error;
  std::map<std::string, std::string> read;
  for (const auto& file : image.Files()) {
    // Indexing the map creates the entry, so an empty file also appears in it and the comparison
    // below finds missing and extra paths alike.
    ASSERT_TRUE(image.Read(*file.record, read[file.path], error)) << error;
    EXPECT_EQ(file.record->lastWriteTime, 7u);
  }
  EXPECT_EQ(read, files);
  EXPECT_NE(std::find(image.Folders().begin(), image.Folders().end(), "empty folder"), image.Folders().end());
}

// The bytes 0x5C after 0x95 and 0x83 belong to their characters and do not split. The doubled
// backslash after "a" would enclose an empty part, which is dropped, so three parts remain.
TEST(PakFormat, SplitPathKeepsTrailBytes) {
  const auto parts = PakSplitPath("\x95\x5C\\a\\\\\x83\x5C");
  ASSERT_EQ(parts.size(), 3u);
  EXPECT_EQ(parts[0], "\x95\x5C");
  EXPECT_EQ(parts[1], "a");
  EXPECT_EQ(parts[2], "\x83\x5C");
}

TEST(PakFormat, DamagedArchivesAreRefusedWhole) {
  for (const auto& row : pak_fixture::DamagedArchives()) {
    SCOPED_TRACE(row.name);
    PakImage image;
    std::string error;
    EXPECT_FALSE(image.Open(row.bytes, error));
    EXPECT_FALSE(error.empty());
    EXPECT_TRUE(image.Files().empty());
  }
}

TEST(PakFormat, DamagedEntryDataFailsTheRead) {
  const std::string text(5000, 'q');
  std::string stored = pak_fixture::Deflate(text);
  // Captures stored by reference: the archives made before its first byte is overwritten hold the
  // good stream, and the one made after holds the broken one. Moving that overwrite up would spoil
  // the other cases.
  const auto archive = [&](ULONGLONG size) {
    return pak_fixture::RawArchive(pak_fixture::Record(0, size, stored.size(), 0x20, "a"), 1, stored);
  };
  const std::string ok = archive(text.size());
  const std::string shorter = archive(text.size() + 10);
  // Inflating stops once the recorded size is out, so a stream that runs on
  // past it reads as its first bytes.
  const std::string longer = archive(text.size() - 10);
  stored[0] = static_cast<char>(0xFF);
  const std::string broken = archive(text.size());
  struct Case {
    const char* name;
    const std::string& bytes;
    bool good;
    const char* error;
  };
  for (const Case& c : {Case{"whole", ok, true, ""}, Case{"recorded longer", shorter, false, "data ends early"},
                        Case{"recorded shorter", longer, true, ""}, Case{"broken", broken, false, "damaged data"}}) {
    SCOPED_TRACE(c.name);
    PakImage image;
    std::string error, data;
    ASSERT_TRUE(image.Open(c.bytes, error)) << error;
    ASSERT_EQ(image.Files().size(), 1u);
    EXPECT_EQ(image.Read(*image.Files()[0].record, data, error), c.good);
    EXPECT_EQ(error, c.error);
    if (c.good) {
      // For the shorter record this expects the first 4990 of the 5000 characters.
      EXPECT_EQ(data, text.substr(0, image.Files()[0].record->size));
    }
  }
}

}  // namespace
