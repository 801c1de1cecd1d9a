// The archive and compressed-block commands of the data tool, run in the test's
// process as the program runs them.

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include "host/fs/fs.h"
#include "tests/tools/tool_here.h"

namespace {

namespace stdfs = std::filesystem;

using Result = test_support::tool_result_t;

// Packs folders and single files with pak-create and zf-pack, unpacks them again and compares the
// contents with what went in; pak-list is checked against an exact listing. Inputs are created
// under the test's folder, and commands run in the same process with full paths. Bad input must
// give a failing status and one line that starts with the program's name.
class PakToolTest : public test_support::tool_test_t {
 protected:
  Result Run(const std::string& args) const { return test_support::run_tool_here(args, dir_); }
  // Creates the parent folders first, so a test can name a nested file directly. Binary mode keeps
  // newlines as written, which the listed sizes depend on.
  void Write(const std::string& relative, const std::string& data) const {
    stdfs::create_directories(stdfs::path(dir_ + relative).parent_path());
    std::ofstream(dir_ + relative, std::ios::binary) << data;
  }
  std::string Read(const std::string& relative) const {
    std::string data;
    return host::fs::read_file(dir_ + relative, data) ? data : "<missing>";
  }

};

TEST_F(PakToolTest, PackListAndExtractRoundTrip) {
  // "表" and "ソ" end in a 0x5C byte in CP932.
  Write("in/script/start.lua", "print('hi')\n");
  Write("in/script/sub/big.bin", std::string(300000, 'b') + "tail");
  Write("in/empty.txt", "");
  // Taken byte by byte, the 0x5C in these names would look like a backslash separator and split
  // the path in the wrong place.
  Write("in/表/ソ.txt", "trail");
  stdfs::create_directories(dir_ + "in/empty folder");

  Result r = Run("pak-create " + dir_ + "in " + dir_ + "out.pak");
  ASSERT_EQ(r.status, 0) << r.err;
  r = Run("pak-list " + dir_ + "out.pak");
  ASSERT_EQ(r.status, 0) << r.err;
  // Sizes are those of the unpacked files, such as 300000 + 4 for big.bin. The empty folder has no
  // line here, though extraction must bring it back.
  EXPECT_EQ(r.out,
            "0\tempty.txt\n"
            "12\tscript/start.lua\n"
            "300004\tscript/sub/big.bin\n"
            "5\t表/ソ.txt\n");

  r = Run("pak-extract " + dir_ + "out.pak " + dir_ + "x");
  ASSERT_EQ(r.status, 0) << r.err;
  for (const char* file : {"script/start.lua", "script/sub/big.bin", "empty.txt", "表/ソ.txt"})
    EXPECT_EQ(Read(std::string("x/") + file), Read(std::string("in/") + file)) << file;
  EXPECT_TRUE(stdfs::is_directory(dir_ + "x/empty folder"));
}

TEST_F(PakToolTest, CompressedBlockRoundTrip) {
  Write("plain.bin", std::string(100000, 'z') + "end");
  ASSERT_EQ(Run("zf-pack " + dir_ + "plain.bin " + dir_ + "packed.zf").status, 0);
  // Pins only the two-byte signature; the rest is judged by unpacking.
  EXPECT_EQ(Read("packed.zf").substr(0, 2), "ZF");
  ASSERT_EQ(Run("zf-unpack " + dir_ + "packed.zf " + dir_ + "back.bin").status, 0);
  EXPECT_EQ(Read("back.bin"), Read("plain.bin"));
}

TEST_F(PakToolTest, BadInputFailsWithOneLine) {
  Write("garbage.bin", "PAK\0garbage, not an archive at all");
  Write("in/a.txt", "a");
  for (const char* name : {"A.txt", "a.TXT"}) Write(std::string("ascii/") + name, name);
  // Full-width "ａ", Greek "β", Cyrillic "ц", then their capitals.
  for (const char* name : {"ａβц", "ＡΒЦ"}) Write(std::string("letters/") + name, name);
  // Each "{}" stands for the test's folder.
  const char* cases[] = {
      "pak-list {}garbage.bin",
      "pak-list {}missing.pak",
      "pak-extract {}garbage.bin {}x",
      "pak-create {}missing {}out.pak",
      "pak-create {}in {}no/such/folder/out.pak",
      "pak-create {}ascii {}out.pak",  // two names that fold to one
      "pak-create {}letters {}out.pak",
      "zf-unpack {}garbage.bin {}out.bin",
      "zf-pack {}missing {}out.zf",
      "pak-list",
      "no-such-command",
  };
  for (std::string c : cases) {
    // Searches from the start after each replacement, so it ends only if dir_ itself has no "{}".
    for (std::size_t at; (at = c.find("{}")) != std::string::npos;) c.replace(at, 2, dir_);
    SCOPED_TRACE(c);
    const Result r = Run(c);
    EXPECT_NE(r.status, 0);
    // A search from the end limited to position 0 matches only a prefix.
    EXPECT_EQ(r.err.rfind("solmarch-tool: ", 0), 0u) << r.err;
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1);
  }
}

}  // namespace
