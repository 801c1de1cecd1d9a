// The data tool as a whole: its help, from the program, and the refusals of
// input that no command can use, run in the test's process as the program runs
// them.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "battle/stratum/rogue_map.h"
#include "data/game_document.h"
#include "tests/support/build_paths.h"
#include "tests/support/tool_run.h"
#include "tests/tools/tool_here.h"

namespace {

namespace tool_fs = std::filesystem;

// Runs the data tool from outside and compares its exit status, stdout and stderr with exact text.
// The help comes from the program itself through run_tool, while the refusals go through
// run_tool_here in the test's process. Both work in dir_, whose value is joined to file names as
// it is and so has to end with a slash. Inputs are written there first, and in_dir then puts the
// folder into the arguments and into the expected messages.
class SolmarchToolTest : public test_support::tool_test_t {
 protected:
  void write(const std::string& name, const std::string& data) const {
    // The stream is a temporary, so the file is closed at the end of the statement and complete
    // before the tool opens it. Binary mode and the string's own length keep zero bytes.
    std::ofstream(dir_ + name, std::ios::binary) << data;
  }
  // Replaces each "{}" by the test's folder.
  std::string in_dir(std::string text) const {
    // Each search starts at the front again, so the loop ends only because dir_ holds no "{}"
    // itself. "pak-create {}empty {}empty.pak" takes two passes.
    for (std::size_t at; (at = text.find("{}")) != std::string::npos;) text.replace(at, 2, dir_);
    return text;
  }

};

TEST_F(SolmarchToolTest, HelpGivesOneLinePerCommandWithItsArguments) {
  const test_support::tool_result_t r = test_support::run_tool("help", dir_);
  ASSERT_EQ(r.status, 0) << r.err;
  std::string sections;
  // A space goes before each key, so the list follows "sections:" directly and ends without a
  // space.
  for (const char* key : ostrel::data::kSectionKeys) sections += std::string(" ") + key;
  const std::vector<std::string> expected = {
      "usage: solmarch-tool <command> [arguments]",
      "  effect-gallery --numbers LIST --out FOLDER [--expect SIGNATURES.tsv]",
      "  effect-sweep --numbers LIST",
      "  field-info FILE (a \".x\" model, a \"_env.txt\" definition or a \".txt\" extension)",
      "  fld-build SCHEMA.json ROWS.json OUT",
      "  fld-check TABLES_FOLDER",
      "  fld-dump FILE [RECORD_SIZE] | --schema SCHEMA FILE",
      "  floor-gen [--profile ROOMS.json] SEED (32 hexadecimal digits)",
      "  gamedata-build JSON OUT",
      "  gamedata-dump FILE (sections:" + sections + ")",
      "  gen-effect-assets FOLDER (the effect pictures' folder, made when missing)",
      "  gen-effect-meshes FOLDER (the effect meshes' folder, made when missing)",
      "  gen-effect-sounds FOLDER (the sound folder, made when missing)",
      "  odl-build JSON OUT",
      "  odl-dump FILE",
      "  pak-create DIR OUT.pak (DIR holds at least one file or folder)",
      "  pak-extract PAK DIR",
      "  pak-list PAK",
      "  x-info FILE",
      "  zf-pack IN OUT",
      "  zf-unpack IN OUT",
  };
  std::vector<std::string> lines;
  std::istringstream out(r.out);
  for (std::string line; std::getline(out, line);) lines.push_back(line);
  // Comparing whole vectors also checks the order and number of lines; getline has dropped the
  // line ends.
  EXPECT_EQ(lines, expected);
  // The expected text is built from kSectionKeys, so it would follow a change there. This pins two
  // keys as neighbours, with another key after them, since the last space belongs to the next key.
  EXPECT_NE(sections.find(" inf ivalue "), std::string::npos);
}

TEST_F(SolmarchToolTest, RefusesWithOneLineThatNamesNoSourceFile) {
  tool_fs::create_directories(dir_ + "empty");
  write("coarse.json", "{\"columns\": " + std::to_string(ROGUE::max_profile_cells + 1) + "}");
  write("tiles.json", R"({"column_min_width": 300, "column_max_width": 300})");
  // The length is given because the literal holds zero bytes, at the first of which a plain
  // conversion would stop. The file is 4 + 4 + 4 = 12 bytes, while 0x40 is the 64 that the
  // expected message sets against them.
  write("short.fld", std::string("FLD0\x40\0\0\0abcd", 12));
  struct row_t {
    const char* name;
    std::string args;
    std::string reason;
  };
  const std::string seed = " 0123456789abcdef0123456789abcdef";
  const std::string bounds = "floor-gen: the profile is past the generator's bounds (at most " +
                             std::to_string(ROGUE::max_profile_cells) + " columns and rows of cells, " +
                             std::to_string(ROGUE::max_profile_tiles) + " tiles a side)";
  const row_t rows[] = {
      {"an empty folder", "pak-create {}empty {}empty.pak",
       "pak-create: nothing to pack in \"{}empty\" (an archive needs a file or folder)"},
      {"a coarse grid past the bounds", "floor-gen --profile {}coarse.json" + seed, bounds},
      {"a tile grid past the bounds", "floor-gen --profile {}tiles.json" + seed, bounds},
      {"a damaged table", "fld-dump {}short.fld 3", "fld-dump: file size. read size:12 wrote size:64 short.fld"},
  };
  for (const row_t& c : rows) {
    SCOPED_TRACE(c.name);
    // run_tool_here splits at spaces and knows no quoting, so the folder's path must hold no
    // space.
    const test_support::tool_result_t r = test_support::run_tool_here(in_dir(c.args), dir_);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, "solmarch-tool: " + in_dir(c.reason) + "\n");
    EXPECT_EQ(r.err.find(".cpp"), std::string::npos);
    EXPECT_EQ(r.err.find(test_support::source_dir), std::string::npos);
  }
  // A refused archive leaves nothing behind for the game to trip over.
  EXPECT_FALSE(tool_fs::exists(dir_ + "empty.pak"));
}

}  // namespace
