#include "platform/files/pak_archive.h"

#include <filesystem>
#include <fstream>
#include <functional>
#include <set>
#include <string>

#include <gtest/gtest.h>

#include "host/fs/fs.h"
#include "host/text/text.h"
#include "platform/files/file_access.h"
#include "platform/files/local_memory.h"
#include "tests/platform/files/pak_fixture.h"
#include "tests/support/log_capture.h"
#include "tests/support/temp_roots.h"

namespace {

using host::fs::folder_t;

class PakArchiveTest : public ::testing::Test {
 protected:
  void SetUp() override { PakUnmountAll(); }
  void TearDown() override { PakUnmountAll(); }

  std::string Data() const { return roots_.root(folder_t::data); }
  void WriteDisk(const std::string& relative, const std::string& bytes) const {
    host::fs::create_folders(host::fs::parent_path(Data() + relative));
    std::ofstream(Data() + relative, std::ios::binary) << bytes;
  }
  static std::string Archive(std::initializer_list<std::tuple<const char*, std::string, ULONGLONG>> files) {
    PakWriter writer;
    for (const auto& [path, data, time] : files) writer.AddFile(path, data.data(), data.size(), time);
    return writer.Finish();
  }
  bool Mount() const {
    const std::wstring pattern =
        host::text::cp932_to_wide(host::fs::folder_program_path(folder_t::data)) + L"*.pak";
    return PakMount(pattern.c_str());
  }
  // The file's bytes, or "<null>".
  static std::string Load(const char* path, DWORD limit = 0) {
    DWORD size = 0;
    void* block = LoadFileA(path, &size, limit);
    if (block == nullptr) return "<null>";
    std::string out(static_cast<const char*>(block), size);
    EXPECT_EQ(std::string(static_cast<const char*>(block) + size, 4), std::string(4, '\0'));
    LocalFree(block);
    return out;
  }
  std::set<std::wstring> FindAll(const wchar_t* pattern) {
    std::set<std::wstring> names;
    ArchiveFindData find;
    for (bool ok = PakFind(&find, pattern); ok; ok = PakFind(&find, nullptr)) names.insert(find.name);
    EXPECT_FALSE(PakFind(&find, nullptr));  // a further continuation after the last match
    return names;
  }

  test_support::temp_roots_t roots_;
};

TEST_F(PakArchiveTest, ArchivesMergeInNameOrderAndTheLaterWriteWins) {
  // "B.pak" sorts before "a.pak" byte-wise but after it ignoring case.
  WriteDisk("B.pak", Archive({{"SCRIPT\\b.lua", "b", 5},
                              {"same.txt", "from B", 200},
                              {"newer.txt", "from B", 400},
                              {"older.txt", "from B", 100}}));
  WriteDisk("a.pak", Archive({{"script\\a.lua", "a", 5},
                              {"same.txt", "from a", 200},
                              {"newer.txt", "from a", 300},
                              {"older.txt", "from a", 150}}));
  for (int round = 0; round < 3; ++round) {
    SCOPED_TRACE(round);
    ASSERT_TRUE(Mount());
    EXPECT_EQ(Load("script\\a.lua"), "a");  // the folder holds both archives' files
    EXPECT_EQ(Load("Script\\B.LUA"), "b");
    EXPECT_EQ(Load("same.txt"), "from a");  // equal times: the archive indexed first
    EXPECT_EQ(Load("newer.txt"), "from B");
    EXPECT_EQ(Load("older.txt"), "from a");
    PakUnmountAll();
  }
}

TEST_F(PakArchiveTest, LooseFilesOverrideArchiveEntriesIgnoringCase) {
  WriteDisk("game00.pak", Archive({{"data\\Item.dat", "archive", 1}, {"data\\only.dat", "packed", 1}}));
  WriteDisk("Data/ITEM.DAT", "loose");
  ASSERT_TRUE(Mount());
  EXPECT_EQ(Load("DATA\\item.dat"), "loose");
  EXPECT_EQ(Load("data\\only.dat"), "packed");
  int inArchive = -1;
  EXPECT_TRUE(FileExists("data\\item.dat", nullptr, &inArchive));
  EXPECT_EQ(inArchive, 0);
  EXPECT_TRUE(FileExists("data\\ONLY.dat", nullptr, &inArchive));
  EXPECT_EQ(inArchive, 1);
  // Letters beyond ASCII fold alike in both: full-width "ｄａｔａ", Greek "β",
  // Cyrillic "ц" on disk; asked for as capitals, the loose file wins.
  WriteDisk("game01.pak", Archive({{"\x82\x84\x82\x81\x82\x94\x82\x81\\\x83\xC0\x84\x88", "archive", 1}}));
  WriteDisk("\xEF\xBD\x84\xEF\xBD\x81\xEF\xBD\x94\xEF\xBD\x81/\xCE\xB2\xD1\x86", "loose");
  PakUnmountAll();
  ASSERT_TRUE(Mount());
  EXPECT_EQ(Load("\x82\x63\x82\x60\x82\x73\x82\x60\\\x83\xA0\x84\x57"), "loose");
  EXPECT_TRUE(FileExists("\x82\x63\x82\x60\x82\x73\x82\x60\\\x83\xA0\x84\x57", nullptr, &inArchive));
  EXPECT_EQ(inArchive, 0);
  // The executable's folder in front of an archive path is the tree's root.
  const std::wstring full = GetExeFolder() + L"data\\only.dat";
  DWORD size = 0;
  EXPECT_TRUE(PakRead(full.c_str(), nullptr, 0, &size));
  EXPECT_EQ(size, 6u);
}

TEST_F(PakArchiveTest, FindMatchesWildcardsAndEnds) {
  WriteDisk("game00.pak", Archive({{"dir\\readme", "", 1}, {"dir\\a.txt", "", 1}, {"dir\\b.TXT", "", 1}}));
  ASSERT_TRUE(Mount());
  EXPECT_EQ(FindAll(L"dir\\*.*"), (std::set<std::wstring>{L"README", L"A.TXT", L"B.TXT"}));
  EXPECT_EQ(FindAll(L"dir\\*."), (std::set<std::wstring>{L"README"}));
  EXPECT_EQ(FindAll(L"DIR\\?.txt"), (std::set<std::wstring>{L"A.TXT", L"B.TXT"}));
  EXPECT_EQ(FindAll(L"dir\\b.txt"), (std::set<std::wstring>{L"B.TXT"}));
  EXPECT_TRUE(FindAll(L"nodir\\*.*").empty());

  const struct {
    const wchar_t *pattern, *name;
    bool match;
  } cases[] = {{L"*", L"", true},        {L"*.*", L"A.", true}, {L"a*c", L"ABBC", true},
               {L"a*c", L"ABCB", false}, {L"?", L"", false},    {L"*x*y", L"xxaxy", true}};
  for (const auto& c : cases) EXPECT_EQ(MatchWildcard(c.pattern, c.name), c.match) << c.pattern;
}

TEST_F(PakArchiveTest, LoadFileEdgeCases) {
  WriteDisk("game00.pak", Archive({{"empty.txt", "", 1},
                                   {"long.txt", "0123456789", 1},
                                   {"\x95\x5C\\\x83\x5C.txt", "trail bytes", 1}}));
  ASSERT_TRUE(Mount());
  EXPECT_EQ(Load("empty.txt"), "");
  EXPECT_EQ(Load("long.txt", 4), "0123");
  EXPECT_EQ(Load("long.txt", 40), "0123456789");
  EXPECT_EQ(Load("\x95\x5C\\\x83\x5C.TXT"), "trail bytes");
  WriteDisk("loose.txt", "abcdef");
  EXPECT_EQ(Load("loose.txt", 2), "ab");
  WriteDisk("loose_empty.txt", "");
  EXPECT_EQ(Load("loose_empty.txt"), "");

  test_support::log_capture_t log;
  EXPECT_EQ(Load("missing.txt"), "<null>");
  EXPECT_EQ(LoadFileA(nullptr, nullptr, 0), nullptr);
  EXPECT_EQ(log.text(), "File not found. \"missing.txt\"\r\nFile not found. \"(NULL)\"\r\n");
}

// A picture asked for every frame is remembered as missing after its first
// failure, until the archives change. Files outside the data folder (saves)
// and files that exist are not remembered.
TEST_F(PakArchiveTest, AMissingDataFileIsRememberedUntilTheArchivesChange) {
  WriteDisk("game00.pak", Archive({{"a.txt", "a", 1}}));
  ASSERT_TRUE(Mount());
  PakWaitIndexed();
  const std::string absolute = host::fs::folder_program_path(folder_t::data) + "bmp\\effect.png";
  const std::string save = host::fs::folder_program_path(folder_t::write) + "save.dat";
  for (const std::string& path : {std::string("bmp/balloon.jpg"), absolute, save, std::string("a.txt")})
    RememberMissingFile(path.c_str());
  EXPECT_TRUE(IsKnownMissingFile("BMP\\BALLOON.JPG"));
  EXPECT_TRUE(IsKnownMissingFile(absolute.c_str()));
  EXPECT_FALSE(IsKnownMissingFile(save.c_str()));
  EXPECT_FALSE(IsKnownMissingFile("a.txt"));

  // New data: remembered until the archives are mounted again.
  WriteDisk("bmp/balloon.jpg", "picture");
  EXPECT_TRUE(IsKnownMissingFile("bmp/balloon.jpg"));
  ASSERT_TRUE(Mount());
  EXPECT_FALSE(IsKnownMissingFile("bmp/balloon.jpg"));
  EXPECT_EQ(Load("bmp/balloon.jpg"), "picture");
}

// A data file found missing is not looked for again: once it has appeared
// on the disk a look-up would find it, yet the second look-up and the loads
// still miss it, and only the first load says so in the log. Reading the data
// afresh (the path cache dropped, the data folder pointed anew, the archives
// mounted again) finds it.
TEST_F(PakArchiveTest, AMissingDataFileIsNotLookedForAgainUntilTheDataIsReadAfresh) {
  WriteDisk("game00.pak", Archive({{"a.txt", "a", 1}}));
  ASSERT_TRUE(Mount());
  PakWaitIndexed();
  const struct {
    const char* name;
    std::function<bool()> reload;
  } reloads[] = {
      {"the path cache dropped", [] { return host::fs::clear_path_cache(), true; }},
      {"the data folder pointed anew",
       [this] { return host::fs::set_folder_override(folder_t::data, Data()), true; }},
      {"the archives mounted again", [this] { return Mount(); }},
  };
  int n = 0;
  for (const auto& row : reloads) {
    SCOPED_TRACE(row.name);
    const std::string path = "bmp/late" + std::to_string(n++) + ".png";
    test_support::log_capture_t log;
    EXPECT_FALSE(FileExists(path.c_str(), nullptr, nullptr));
    WriteDisk(path, "picture");
    EXPECT_FALSE(FileExists(path.c_str(), nullptr, nullptr));
    EXPECT_EQ(Load(path.c_str()), "<null>");
    EXPECT_EQ(Load(path.c_str()), "<null>");
    EXPECT_EQ(log.text(), "File not found. \"" + path + "\"\r\n");
    ASSERT_TRUE(row.reload());
    EXPECT_TRUE(FileExists(path.c_str(), nullptr, nullptr));
    EXPECT_EQ(Load(path.c_str()), "picture");
  }
}

// A question of existence alone is answered from memory once the file was
// found, though it was removed behind the program's back; a load still reads
// the disk, and a file gone since is then missing.
TEST_F(PakArchiveTest, AFoundDataFileAnswersItsExistenceFromMemory) {
  WriteDisk("game00.pak", Archive({{"a.txt", "a", 1}}));
  ASSERT_TRUE(Mount());
  PakWaitIndexed();
  WriteDisk("bmp/hole.png", "picture");
  EXPECT_TRUE(FileExists("bmp/hole.png", nullptr, nullptr));
  ASSERT_TRUE(std::filesystem::remove(Data() + "bmp/hole.png"));  // behind the program's back
  EXPECT_TRUE(FileExists("bmp/hole.png", nullptr, nullptr));
  ArchiveFindDataA find;
  EXPECT_FALSE(FileExists("bmp/hole.png", &find, nullptr)) << "the file's facts are looked up";
  EXPECT_FALSE(FileExists("bmp/hole.png", nullptr, nullptr));
  // A save is never remembered: it may be written or removed at any moment.
  const std::string save = roots_.root(folder_t::write) + "save.dat";
  std::ofstream(save) << "saved";
  EXPECT_TRUE(FileExists(host::fs::to_program_path(save).c_str(), nullptr, nullptr));
  ASSERT_TRUE(std::filesystem::remove(save));
  EXPECT_FALSE(FileExists(host::fs::to_program_path(save).c_str(), nullptr, nullptr));
}

TEST_F(PakArchiveTest, DamagedEntryIsAFailedRead) {
  std::string stored = pak_fixture::Deflate(std::string(3000, 'z'));
  stored[0] = static_cast<char>(0xFF);
  WriteDisk("game00.pak", pak_fixture::RawArchive(pak_fixture::Record(0, 3000, stored.size(), 0x20, "bad.bin"), 1, stored));
  ASSERT_TRUE(Mount());
  test_support::log_capture_t log;
  EXPECT_EQ(Load("bad.bin"), "<null>");
  EXPECT_NE(log.text().find("PakRead: damaged data \"bad.bin\""), std::string::npos);
}

TEST_F(PakArchiveTest, DamagedArchiveIsRefusedAndTheOthersMount) {
  const std::string good = Archive({{"good.txt", "good", 1}});
  for (const auto& row : pak_fixture::DamagedArchives()) {
    SCOPED_TRACE(row.name);
    WriteDisk("a.pak", row.bytes);
    WriteDisk("b.pak", good);
    test_support::log_capture_t log;
    EXPECT_TRUE(Mount());
    EXPECT_EQ(Load("good.txt"), "good");
    EXPECT_EQ(Load("a.lua"), "<null>");
    EXPECT_NE(log.text().find("a.pak\""), std::string::npos) << log.text();
    PakUnmountAll();
  }
}

TEST_F(PakArchiveTest, OpenWithAnEventReturnsAndSetsIt) {
  WriteDisk("one.pak", Archive({{"x.txt", "x", 1}}));
  auto event = std::make_shared<PakIndexEvent>();
  const std::wstring path = host::text::cp932_to_wide(host::fs::folder_program_path(folder_t::data)) + L"one.pak";
  ASSERT_TRUE(PakOpen(path.c_str(), event));
  event->Wait();
  EXPECT_EQ(Load("x.txt"), "x");
  auto missing = std::make_shared<PakIndexEvent>();
  EXPECT_FALSE(PakOpen(L"nowhere.pak", missing));
  EXPECT_TRUE(missing->IsSet());
}

}  // namespace
