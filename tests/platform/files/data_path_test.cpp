#include "platform/files/data_path.h"

#include <fstream>
#include <string>

#include <gtest/gtest.h>

#include "host/fs/fs.h"
#include "host/text/text.h"
#include "platform/files/file_access.h"
#include "platform/files/local_memory.h"
#include "platform/files/missing_files.h"
#include "platform/files/pak_archive.h"
#include "platform/files/pak_format.h"
#include "tests/support/log_capture.h"
#include "tests/support/temp_roots.h"

namespace {

using host::fs::folder_t;

class DataPathTest : public ::testing::Test {
 protected:
  void SetUp() override { PakUnmountAll(); }
  void TearDown() override { PakUnmountAll(); }
  std::string Exe() const { return host::fs::folder_program_path(folder_t::data); }
  void Touch(const std::string& relative) const {
    host::fs::create_folders(host::fs::parent_path(roots_.root(folder_t::data) + relative));
    std::ofstream(roots_.root(folder_t::data) + relative) << "x";
  }
  test_support::temp_roots_t roots_;
};

TEST_F(DataPathTest, FallbackRowsAreTriedWhenTheFileIsMissing) {
  EXPECT_EQ(DataPathA(g_PathTableA, 9, "se001"), Exe() + "sound\\se001.wav");  // neither exists
  EXPECT_EQ(DataPathA(g_PathTableA, 9, "se001.wav"), Exe() + "sound\\se001.wav");
  EXPECT_EQ(DataPathA(g_PathTableA, 18, "title"), Exe() + "bmp\\title.jpg");

  Touch("Sound/SE001.OGG");  // found without regard to case
  EXPECT_EQ(DataPathA(g_PathTableA, 9, "se001"), Exe() + "sound\\se001.wav") << "missing until the data is read";
  host::fs::clear_path_cache();
  EXPECT_EQ(DataPathA(g_PathTableA, 9, "se001"), Exe() + "sound\\se001.ogg");

  PakWriter writer;
  writer.AddFile("bmp\\title.png", "png", 3);
  std::ofstream(roots_.root(folder_t::data) + "game00.pak", std::ios::binary) << writer.Finish();
  const std::wstring pattern = host::text::cp932_to_wide(Exe()) + L"*.pak";
  ASSERT_TRUE(PakMount(pattern.c_str()));
  EXPECT_EQ(DataPathA(g_PathTableA, 18, "title"), Exe() + "bmp\\title.png");  // an archive entry counts
}

TEST_F(DataPathTest, RowsBuildTheirFoldersAndExtensions) {
  const std::string write = host::fs::folder_program_path(folder_t::write);
  const std::string temp = host::fs::folder_program_path(folder_t::temp);
  EXPECT_EQ(DataPathA(g_PathTableA, 23, "m01"), Exe() + "mesh\\map\\m01way.x");
  EXPECT_EQ(DataPathA(g_PathTableA, 17, "hero"), Exe() + "model\\hero.model3.json");
  EXPECT_EQ(DataPathA(g_PathTableA, 1, 3), Exe() + "game03.pak");
  EXPECT_EQ(DataPathA(g_PathTableA, 5, "\x95\x5C"), Exe() + "data\\\x95\x5C.dat");
  EXPECT_EQ(host::text::wide_to_cp932(DataPathW(g_PathTableW, 1, 7)), write + "save\\save007.dat");
  EXPECT_EQ(host::text::wide_to_cp932(DataPathW(g_PathTableW, 4, L"map.txt")), write + "edit\\map.txt");
  wchar_t buffer[kDataPathSize];
  EXPECT_EQ(host::text::wide_to_cp932(FormatProductPathW(buffer, "update")), temp + "solmarch_21\\update.tmp");
  EXPECT_EQ(host::text::wide_to_cp932(FormatProductPathW(buffer, "setup.exe")), temp + "solmarch_21\\setup.exe");
}

TEST_F(DataPathTest, ResultBuffersRotateAndMissingIdsAreLogged) {
  const char* first = DataPathA(g_PathTableA, 5, "a");
  for (int i = 0; i < 3; ++i) EXPECT_NE(DataPathA(g_PathTableA, 5, "b"), first);
  EXPECT_EQ(DataPathA(g_PathTableA, 5, "e"), first);  // the fifth call reuses the first buffer
  EXPECT_EQ(std::string(first), Exe() + "data\\e.dat");

  test_support::log_capture_t log;
  EXPECT_STREQ(DataPathA(g_PathTableA, 99, "x"), "");
  EXPECT_EQ(ResolveDataPathA(nullptr, nullptr, 0, nullptr), nullptr);
  EXPECT_NE(log.text().find("Warning: File not found. \"\" (path id 99)"), std::string::npos);
  EXPECT_NE(log.text().find("Warning: File not found. \"(NULL)\""), std::string::npos);
}

// A loose file beside the executable is read in place of the archive's file
// of the same path, and the log names it once; the name an author knows a
// file by is the loose file's path, else the member's path below the data
// folder.
TEST_F(DataPathTest, ALooseFileReadInPlaceOfAPackedOneIsNamed) {
  PakWriter writer;
  writer.AddFile("script\\start.scb", "packed", 6);
  writer.AddFile("script\\title.scb", "packed", 6);
  std::ofstream(roots_.root(folder_t::data) + "game00.pak", std::ios::binary) << writer.Finish();
  const std::wstring pattern = host::text::cp932_to_wide(Exe()) + L"*.pak";
  ASSERT_TRUE(PakMount(pattern.c_str()));
  // The log says it once the archives are indexed (a load does not wait for them).
  PakWaitIndexed();
  Touch("script/start.scb");
  host::fs::clear_path_cache();
  test_support::log_capture_t log;
  for (int i = 0; i < 2; ++i) {
    DWORD size = 0;
    void* bytes = LoadFileA((Exe() + "script\\start.scb").c_str(), &size, 0);
    ASSERT_NE(bytes, nullptr);
    EXPECT_EQ(std::string(static_cast<const char*>(bytes), size), "x");
    LocalFree(bytes);
  }
  EXPECT_EQ(log.text(), "LoadFileW: the loose file \"" + Exe() + "script\\start.scb\" is read in place of the one in "
                        "game00.pak\r\n");
  EXPECT_EQ(DataFileName((Exe() + "script\\start.scb").c_str()), Exe() + "script\\start.scb");
  EXPECT_EQ(DataFileName((Exe() + "script\\title.scb").c_str()), "script\\title.scb");
  EXPECT_EQ(DataFileName((Exe() + "script\\none.scb").c_str()), "script\\none.scb");
  EXPECT_EQ(DataFolderRelative("\\elsewhere\\a.png"), "\\elsewhere\\a.png");
}

// While a journal is open the files looked for and missing are noted in it,
// each once, the paths a row's fallbacks tried among them; a load that
// missed is left to the journal's owner, or logged when the journal closes
// unasked. Journals nest.
TEST_F(DataPathTest, AJournalGathersTheFilesARequestTriedAndMissed) {
  test_support::log_capture_t log;
  const auto load = [](const char* path) {
    DWORD size = 0;
    if (void* bytes = LoadFileA(path, &size, 0)) LocalFree(bytes);
  };
  {
    MissingFileJournal journal;
    load(DataPathA(g_PathTableA, 18, "forest"));
    load(DataPathA(g_PathTableA, 18, "forest"));
    EXPECT_TRUE(journal.LoadMissed());
    {
      MissingFileJournal inner;
      EXPECT_FALSE(FileExists((Exe() + "bmp\\lake.png").c_str(), nullptr, nullptr));
      EXPECT_FALSE(inner.LoadMissed()) << "a question of existence is no missed load";
      EXPECT_EQ(inner.Take(), (std::vector<std::string>{"bmp\\lake.png"}));
    }
    EXPECT_EQ(journal.Take(), (std::vector<std::string>{"bmp\\forest.png", "bmp\\forest.jpg"}));
  }
  EXPECT_EQ(log.text(), "");
  {
    MissingFileJournal unasked;
    load(DataPathA(g_PathTableA, 18, "moor"));
  }
  EXPECT_EQ(log.text(), "File not found. \"" + Exe() + "bmp\\moor.jpg\"\r\n");
}

// Names come from scripts, saves and data: one that leaves its row's folder
// (a ".." part, a root, a drive) resolves to no path, whatever calls.
TEST_F(DataPathTest, NamesThatLeaveTheirFolderResolveToNothing) {
  std::ofstream(roots_.root(folder_t::data) + "../outside.png") << "x";
  const struct {
    const char* name;
    int row;
    const char* file;
  } refused[] = {
      {"parent", 18, "..\\outside"},
      {"parent through a subfolder", 18, "visual\\..\\..\\..\\outside"},
      {"parent with slashes", 6, "a/../../x"},
      {"parent alone", 0, ".."},
      {"root", 0, "\\etc\\passwd"},
      {"slash root", 0, "/etc/passwd"},
      {"drive", 18, "C:\\x"},
  };
  for (const auto& c : refused) {
    SCOPED_TRACE(c.name);
    test_support::log_capture_t log;
    EXPECT_STREQ(DataPathA(g_PathTableA, c.row, c.file), "");
    char buffer[kDataPathSize];
    EXPECT_STREQ(FormatDataPathA(buffer, g_PathTableA, c.row, c.file), "");
    EXPECT_NE(log.text().find("leaves its folder"), std::string::npos) << log.text();
  }
  test_support::log_capture_t log;
  EXPECT_STREQ(DataPathW(g_PathTableW, 0, L"..\\saves"), L"");
  EXPECT_NE(log.text().find("leaves its folder"), std::string::npos) << log.text();
  // Names that only look alike stay: dots inside a name, a trail byte 0x5C,
  // the folder itself.
  EXPECT_EQ(DataPathA(g_PathTableA, 5, "a..b"), Exe() + "data\\a..b");
  EXPECT_EQ(DataPathA(g_PathTableA, 5, "\x95\x5C..\x95\x5C"), Exe() + "data\\\x95\x5C..\x95\x5C");
  EXPECT_EQ(DataPathA(g_PathTableA, 0, ""), Exe());
}

}  // namespace

