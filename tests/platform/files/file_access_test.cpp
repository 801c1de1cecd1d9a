/*
 * Checks the two ways of writing a file, the safe one and the direct one, and the opening of files
 * under them. Calls go through program paths with backslashes, while results are read back from
 * the real folder on disk, so the path translation is tested along the way. The fixture's
 * temporary roots keep the files apart from real data.
 */
#include "platform/files/file_access.h"

#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>

#include <gtest/gtest.h>

#include "host/fs/fs.h"
#include "host/text/text.h"
#include "platform/files/local_memory.h"
#include "tests/support/temp_roots.h"

namespace {

using host::fs::folder_t;

class FileAccessTest : public ::testing::Test {
 protected:
  std::wstring Program(const std::string& relative) const {
    return host::text::cp932_to_wide(host::fs::folder_program_path(folder_t::write) + relative);
  }
  std::string Disk(const std::string& relative) const { return roots_.root(folder_t::write) + relative; }
  // The marker tells an absent file from an empty one, which would read as "".
  std::string Read(const std::string& relative) const {
    std::string data;
    return host::fs::read_file(Disk(relative), data) ? data : "<missing>";
  }
  std::size_t FilesIn(const std::string& relative) const {
    std::size_t n = 0;
    for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator(Disk(relative))) ++n;
    return n;
  }
  test_support::temp_roots_t roots_;
};

TEST_F(FileAccessTest, SafeWriteReplacesWholeOrLeavesTheOldFile) {
  const std::wstring path = Program("Save\\Slot\\save001.dat");
  ASSERT_TRUE(WriteFileSafely(path.c_str(), "first", 5, true));  // makes the folders
  EXPECT_EQ(Read("Save/Slot/save001.dat"), "first");
  // The other spelling must reach the same file, which keeps its first name on disk.
  ASSERT_TRUE(WriteFileSafely(Program("save\\slot\\SAVE001.dat").c_str(), "second!", 7, false));
  EXPECT_EQ(Read("Save/Slot/save001.dat"), "second!");

  // Both writers fail after some bytes are written, one by returning false and one by throwing.
  // The second needs its return type spelled out, since a body that only throws would deduce void.
  const FileWriter failing[] = {
      [](WinFile& f) { f.Write("partial", 7, nullptr); return false; },
      [](WinFile& f) -> bool { f.Write("partial", 7, nullptr); throw std::runtime_error("x"); },
  };
  for (const FileWriter& writer : failing) {
    EXPECT_FALSE(WriteFileSafelyWith(path.c_str(), writer, true));
    EXPECT_EQ(Read("Save/Slot/save001.dat"), "second!");
    EXPECT_EQ(FilesIn("Save/Slot"), 1u);  // no temporary file left behind
  }
  // A writer may go back over its own output: "abc" with X written at offset 1 gives "aXc".
  EXPECT_TRUE(WriteFileSafelyWith(path.c_str(), [](WinFile& f) {
    DWORD n = 0;
    return f.Write("abc", 3, &n) && f.Seek(1) && f.Write("X", 1, &n);
  }, false));
  EXPECT_EQ(Read("Save/Slot/save001.dat"), "aXc");
}

TEST_F(FileAccessTest, DirectWriteMakesFoldersAndReportsWriterFailure) {
  WinFile file;
  EXPECT_TRUE(file.Open(Program("a\\b\\c\\new.txt").c_str(), GENERIC_WRITE, 0, CREATE_ALWAYS, 0));
  EXPECT_EQ(file.LastError(), 0u);
  file.Close();
  EXPECT_TRUE(host::fs::is_file(Disk("a/b/c/new.txt")));
  EXPECT_FALSE(file.Open(Program("none\\x.txt").c_str(), GENERIC_READ, 0, OPEN_EXISTING, 0));
  // The folder itself is absent, hence the path error; opening for reading does not create it.
  EXPECT_EQ(file.LastError(), ERROR_PATH_NOT_FOUND);

  const std::wstring path = Program("direct.txt");
  // An empty writer is reported as a failure instead of being called.
  EXPECT_FALSE(WriteFileDirect(path.c_str(), FileWriter(), true));
  EXPECT_TRUE(WriteFileDirect(path.c_str(), [](WinFile& f) { return f.Write("hi", 2, nullptr); }, true));
  EXPECT_EQ(Read("direct.txt"), "hi");
  // Throws an int, so a handler for std::exception alone would let it through.
  EXPECT_FALSE(WriteFileDirect(path.c_str(), [](WinFile&) -> bool { throw 1; }, true));
}

}  // namespace
