// The floors check on a tiny tree of its own: four areas, host (0) < low (1) <
// mid (2) < top (3), with the edges mid -> low (public) and top -> mid
// (private), and top never including host. The clean tree passes; each case
// adds one file and must give exactly one breach with its message. Then the
// area lines themselves: a throwaway project configured with the build's
// areas.cmake fails when a line uses an area it never includes.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <iterator>
#include <sstream>
#include <string>

#include "tests/floors/floor_check.h"
#include "tests/support/build_paths.h"

namespace fs = std::filesystem;

namespace {

// Below the build folder, apart from other builds' runs.
fs::path ScratchDir() { return fs::path(test_support::binary_dir) / "tests" / "floors_scratch"; }

constexpr const char* kAreaLines =
    "# the fixture's areas\n"
    "solmarch_add_area(host FLOOR 0)\n"
    "solmarch_add_area(low FLOOR 1)\n"
    "solmarch_add_area(mid FLOOR 2 DEPENDS low)\n"
    "solmarch_add_area(top FLOOR 3\n"
    "                  PRIVATE_DEPENDS mid NEVER host BECAUSE \"top draws only through mid\")\n";

// The graph is read from this table and not from kAreaLines, so the two texts must change
// together. The public edge mid -> low also serves headers of mid; the private edge top -> mid
// serves only the .cpp files of top.
constexpr const char* kTable =
    "# written at configure time\n"
    "area host 0 CMakeLists.txt\n"
    "area low 1 CMakeLists.txt\n"
    "area mid 2 CMakeLists.txt\n"
    "area top 3 CMakeLists.txt\n"
    "uses mid low public\n"
    "uses top mid private\n"
    "never top host top draws only through mid\n";

// Gives each test a small source tree on disk and the graph read from kTable. A test adds files
// with Write or alters graph_ directly, then calls Check, which leaves the messages of that run in
// out_.
class CheckFloors : public ::testing::Test {
 protected:
  // The folder carries the test's name, so the tests of this fixture share no tree, and it is
  // emptied first in case an earlier run stopped before TearDown. In top/t.cpp, lua.hpp belongs to
  // no area and <vector> is no platform header, so neither is a breach.
  void SetUp() override {
    root_ = ScratchDir() / ::testing::UnitTest::GetInstance()->current_test_info()->name();
    fs::remove_all(root_);
    Write("CMakeLists.txt", kAreaLines);
    Write("host/window.cpp", "#include <SDL2/SDL.h>\n#include <unistd.h>\n");
    Write("low/a.h", "#pragma once\n");
    Write("mid/m.h", "#pragma once\n#include \"low/a.h\"\n");
    Write("top/t.h", "#pragma once\n");
    Write("top/t.cpp", "#include \"top/t.h\"\n#include \"mid/m.h\"\n#include \"lua.hpp\"\n#include <vector>\n");
    std::istringstream table(kTable);
    std::string error;
    ASSERT_TRUE(floors::read_graph(table, graph_, error)) << error;
  }
  void TearDown() override { fs::remove_all(root_); }

  // Makes missing parent folders and replaces a file that is already there. The unnamed stream
  // closes at the end of its statement, so the text is on disk before a following Check reads it.
  void Write(const std::string& path, const std::string& text) {
    fs::create_directories((root_ / path).parent_path());
    std::ofstream(root_ / path) << text;
  }

  // Empties out_ first, since check_tree appends to the stream and the tests compare the whole
  // text of one run.
  floors::result_t Check() {
    out_.str("");
    return floors::check_tree(root_, graph_, out_);
  }

  fs::path root_;
  floors::graph_t graph_;
  std::ostringstream out_;
};

TEST_F(CheckFloors, TheCleanTreePasses) {
  const floors::result_t result = Check();
  // CMakeLists.txt is not counted: it lies in no area folder and has none of the extensions
  // check_tree gathers.
  EXPECT_EQ(result.files, 5);
  EXPECT_EQ(result.breaches, 0) << out_.str();
  EXPECT_EQ(graph_.edges.size(), 2u);
}

TEST_F(CheckFloors, EachBreachFailsWithItsMessage) {
  // The included files need not exist, as check_tree judges the path as written: the tree has no
  // host/window.h. A line that breaks two rules still gives one message. low/up.cpp climbs from
  // floor 1 to 2 and also lacks an edge low -> mid, but the floor is tested first; top/n.cpp lacks
  // an edge to host, but the never is tested before that.
  const struct {
    const char* file;
    const char* text;
    const char* message;
  } cases[] = {
      // top uses mid and mid uses low, but top never declared low: edges are
      // not transitive. The message names the edge and the line to change.
      {"top/u.cpp", "#include \"low/a.h\"\n",
       "top/u.cpp:1: top includes \"low/a.h\" along no declared edge top -> low: add low to PRIVATE_DEPENDS "
       "(or DEPENDS) of solmarch_add_area(top ...) at CMakeLists.txt:5\n"},
      {"mid/sub/v.h", "#pragma once\n\n#include \"host/window.h\"\n",
       "mid/sub/v.h:3: mid includes \"host/window.h\" along no declared edge mid -> host: add host to DEPENDS "
       "(a header includes it) of solmarch_add_area(mid ...) at CMakeLists.txt:4\n"},
      {"top/p.h", "#include \"mid/m.h\"\n",
       "top/p.h:1: a header of top includes \"mid/m.h\" along the private edge top -> mid: move mid from "
       "PRIVATE_DEPENDS to DEPENDS of solmarch_add_area(top ...) at CMakeLists.txt:5\n"},
      {"top/n.cpp", "#include \"host/window.h\"\n",
       "top/n.cpp:1: top includes \"host/window.h\", but top never includes host: top draws only through mid "
       "(solmarch_add_area(top ...) at CMakeLists.txt:5)\n"},
      {"low/up.cpp", "#include \"mid/m.h\"\n", "low/up.cpp:1: low (floor 1) includes \"mid/m.h\" (floor 2)\n"},
      {"mid/tested.cpp", "#include \"tests/support/x.h\"\n",
       "mid/tested.cpp:1: mid includes \"tests/support/x.h\" (outside the game)\n"},
      {"mid/sdl.cpp", "#include <SDL2/SDL.h>\n", "mid/sdl.cpp:1: mid includes <SDL2/SDL.h>, which only host/ may use\n"},
      {"top/posix.cpp", "  #  include <sys/stat.h>\n",
       "top/posix.cpp:1: top includes <sys/stat.h>, which only host/ may use\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    Write(c.file, c.text);
    const floors::result_t result = Check();
    EXPECT_EQ(result.breaches, 1);
    EXPECT_EQ(out_.str(), c.message);
    // Taking the file away restores the clean tree, so the next case's count of 1 comes from its
    // own file.
    fs::remove(root_ / c.file);
  }
}

TEST_F(CheckFloors, DeclaringTheEdgeClearsTheBreach) {
  Write("top/u.cpp", "#include \"low/a.h\"\n");
  ASSERT_EQ(Check().breaches, 1);
  // False makes the edge private, which is enough because top/u.cpp is no header; the same include
  // in a .h file of top would still be a breach.
  graph_.edges[{"top", "low"}] = false;
  EXPECT_EQ(Check().breaches, 0) << out_.str();
}

// A never names a folder: an area nested in it is covered too, unless the
// line declares an edge to that area (the data tool never includes the
// battle, yet uses the floor generator nested in it).
TEST_F(CheckFloors, ANeverCoversTheAreasNestedInItSaveADeclaredOne) {
  // area_of takes the longest matching folder, so host/deep/d.h belongs to host/deep and not to
  // host. The never top -> host still covers it, because host/deep begins with host/.
  graph_.areas["host/deep"] = {0, "CMakeLists.txt"};
  Write("host/deep/d.h", "#pragma once\n");
  Write("top/d.cpp", "#include \"host/deep/d.h\"\n");
  ASSERT_EQ(Check().breaches, 1);
  EXPECT_NE(out_.str().find("but top never includes host: top draws only through mid"), std::string::npos)
      << out_.str();
  // Once an edge to the exact area exists, check_tree does not consult the nevers of top for it,
  // so the edge outranks the wider never.
  graph_.edges[{"top", "host/deep"}] = false;
  EXPECT_EQ(Check().breaches, 0) << out_.str();
}

// A part is a folder of a library area with nevers of its own: includes
// between folders of one library are free unless a part's never forbids
// them, and an include out of a part runs along its area's edges and nevers.
TEST_F(CheckFloors, APartKeepsItsNeversAndItsAreasEdges) {
  // A part stands in areas, where area_of finds it by its folder, and in parts, which maps it to
  // its library. Filling the graph by hand skips the checks of read_graph, so the floor has to
  // repeat the 3 of top.
  graph_.areas["top/rules"] = {3, "CMakeLists.txt"};
  graph_.areas["top/driver"] = {3, "CMakeLists.txt"};
  graph_.parts["top/rules"] = "top";
  graph_.parts["top/driver"] = "top";
  graph_.nevers[{"top/rules", "top/driver"}] = "the driver runs the rules";
  graph_.nevers[{"top/driver", "top"}] = "the top drives the driver";
  Write("CMakeLists.txt", std::string(kAreaLines) +
                              "solmarch_add_area(top/rules PART_OF top NEVER top/driver BECAUSE \"the driver runs the "
                              "rules\")\n"
                              "solmarch_add_area(top/driver PART_OF top NEVER top BECAUSE \"the top drives the "
                              "driver\")\n");
  // None of these includes is a breach. top/rules forbids top/driver but not the files directly in
  // top, so r.h may include top/t.h. d.cpp reaches mid along the private edge of top, and
  // top/t2.cpp may include the driver because a never runs one way.
  Write("top/rules/r.h", "#pragma once\n#include \"top/t.h\"\n");
  Write("top/driver/d.cpp", "#include \"top/rules/r.h\"\n#include \"mid/m.h\"\n");
  Write("top/t2.cpp", "#include \"top/driver/d.h\"\n");
  // A part's never of its own area leaves the area's other parts free.
  Write("top/driver/r.cpp", "#include \"top/rules/r.h\"\n");
  ASSERT_EQ(Check().breaches, 0) << out_.str();

  // Messages name the part for its own nevers, but top for edges and for nevers taken from the
  // area. For top/driver/h.cpp, the driver's never on top does not cover host and no edge top ->
  // host exists, so the never of top decides. For mid/into_part.cpp, the part's floor 3 lies above
  // mid's 2.
  const struct {
    const char* file;
    const char* text;
    const char* message;
  } cases[] = {
      {"top/rules/up.cpp", "#include \"top/driver/d.h\"\n",
       "top/rules/up.cpp:1: top/rules includes \"top/driver/d.h\", but top/rules never includes top/driver: the "
       "driver runs the rules (solmarch_add_area(top/rules ...) at CMakeLists.txt:7)\n"},
      {"top/rules/low.cpp", "#include \"low/a.h\"\n",
       "top/rules/low.cpp:1: top/rules includes \"low/a.h\" along no declared edge top -> low: add low to "
       "PRIVATE_DEPENDS (or DEPENDS) of solmarch_add_area(top ...) at CMakeLists.txt:5\n"},
      {"top/rules/m.h", "#include \"mid/m.h\"\n",
       "top/rules/m.h:1: a header of top/rules includes \"mid/m.h\" along the private edge top -> mid: move mid "
       "from PRIVATE_DEPENDS to DEPENDS of solmarch_add_area(top ...) at CMakeLists.txt:5\n"},
      {"top/driver/up.cpp", "#include \"top/t.h\"\n",
       "top/driver/up.cpp:1: top/driver includes \"top/t.h\", but top/driver never includes top: the top drives "
       "the driver (solmarch_add_area(top/driver ...) at CMakeLists.txt:8)\n"},
      {"top/driver/h.cpp", "#include \"host/window.h\"\n",
       "top/driver/h.cpp:1: top/driver includes \"host/window.h\", but top never includes host: top draws only "
       "through mid (solmarch_add_area(top ...) at CMakeLists.txt:5)\n"},
      {"mid/into_part.cpp", "#include \"top/rules/r.h\"\n",
       "mid/into_part.cpp:1: mid (floor 2) includes \"top/rules/r.h\" (floor 3)\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    Write(c.file, c.text);
    const floors::result_t result = Check();
    EXPECT_EQ(result.breaches, 1);
    EXPECT_EQ(out_.str(), c.message);
    fs::remove(root_ / c.file);
  }
}

TEST(CheckFloorsTable, MalformedTablesAreRefused) {
  // A line that does not parse is refused with its number and text: a floor that is no number, an
  // edge kind other than public or private, a never without a reason. Lines that parse are judged
  // against each other after the whole table is read, and those messages carry no line number.
  const struct {
    const char* table;
    const char* error;
  } cases[] = {
      {"# nothing\n", "no areas"},
      {"area a 1 CMakeLists.txt\nuses a b public\n", "the edge a -> b names an undeclared area"},
      {"area a 1 x\narea b 2 x\nuses a b private\n", "the edge a -> b runs up a floor"},
      {"area a 1 x\narea b 0 x\nuses a b both\n", "line 3 is no area, edge or never: uses a b both"},
      {"area a one x\n", "line 1 is no area, edge or never: area a one x"},
      {"area a 1 x\narea b 0 x\nnever a b\n", "line 3 is no area, edge or never: never a b"},
      {"area a 1 x\nnever a b no reason to see\n", "the never a -> b names an undeclared area"},
      {"area a 1 x\narea b 0 x\nuses a b public\nnever a b it must not\n",
       "the edge a -> b is declared and a never"},
      {"area a 1 x\npart a/b a\n", "the part a/b of a names an undeclared area"},
      {"area a 1 x\narea b 1 x\npart b a\n", "the part b lies outside a"},
      {"area a 1 x\npart a\n", "line 2 is no area, edge or never: part a"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.table);
    std::istringstream in(c.table);
    // Each case needs a fresh graph, because read_graph adds to what the graph holds and leaves
    // the areas it entered there when it fails.
    floors::graph_t graph;
    std::string error;
    EXPECT_FALSE(floors::read_graph(in, graph, error));
    EXPECT_EQ(error, c.error);
  }
}

// Configures a throwaway project whose area lines are the given text, with
// the build's own areas.cmake. Answers whether configure succeeded; out gets
// its output with every run of white space made one space (CMake wraps its
// error messages), table the area table it wrote.
bool ConfigureAreaLines(const std::string& name, const std::string& lines, std::string& out, std::string& table,
                        std::initializer_list<const char*> folders = {}) {
  const fs::path dir = ScratchDir() / ("configure_" + name);
  fs::remove_all(dir);
  fs::create_directories(dir);
  for (const char* folder : folders) fs::create_directories(dir / folder);
  std::ofstream(dir / "CMakeLists.txt") << "cmake_minimum_required(VERSION 3.25)\n"
                                           "project(fence NONE)\n"
                                           "add_library(solmarch_flags INTERFACE)\n"
                                        << "include(\"" << test_support::source_dir << "/cmake/areas.cmake\")\n"
                                        << lines << "solmarch_write_area_table(${CMAKE_BINARY_DIR}/floors.txt)\n";
  // The single quotes keep a path with blanks in one piece. Output and errors both go to the log,
  // from which the messages are read back.
  const std::string command = std::string("'") + test_support::cmake_command + "' -G '" +
                              test_support::cmake_generator + "' '-DCMAKE_MAKE_PROGRAM=" + test_support::make_program +
                              "' -S '" + dir.string() +
                              "' -B '" + (dir / "build").string() + "' > '" + (dir / "log").string() + "' 2>&1";
  const bool configured = std::system(command.c_str()) == 0;
  std::ifstream log(dir / "log");
  std::istringstream words(std::string(std::istreambuf_iterator<char>(log), {}));
  out.clear();
  for (std::string word; words >> word;) out += (out.empty() ? "" : " ") + word;
  std::ifstream written(dir / "build" / "floors.txt");
  // When configure wrote no table the file does not open, and table becomes empty instead of
  // keeping the text of an earlier call.
  table.assign(std::istreambuf_iterator<char>(written), {});
  fs::remove_all(dir);
  return configured;
}

TEST(AreaLines, TheTableCarriesTheNeversWithTheirReasons) {
  std::string out, table;
  // A never may name an area of a later line.
  ASSERT_TRUE(ConfigureAreaLines("clean",
                                 "solmarch_add_area(low FLOOR 1)\n"
                                 "solmarch_add_area(top FLOOR 2 DEPENDS low\n"
                                 "                  NEVER high BECAUSE \"top sits below high\"\n"
                                 "                  NEVER side BECAUSE \"top and side, drawn apart, never meet\")\n"
                                 "solmarch_add_area(side FLOOR 2)\n"
                                 "solmarch_add_area(high FLOOR 3)\n",
                                 out, table))
      << out;
  // DEPENDS becomes a public edge, and each NEVER group a line of its own whose reason keeps its
  // commas and blanks.
  EXPECT_NE(table.find("uses top low public\n"), std::string::npos) << table;
  EXPECT_NE(table.find("never top high top sits below high\n"), std::string::npos) << table;
  EXPECT_NE(table.find("never top side top and side, drawn apart, never meet\n"), std::string::npos) << table;
}

TEST(AreaLines, APartLineNamesItsAreaAndItsNevers) {
  std::string out, table;
  ASSERT_TRUE(ConfigureAreaLines("part",
                                 "solmarch_add_area(low FLOOR 1)\n"
                                 "solmarch_add_area(top FLOOR 2 DEPENDS low)\n"
                                 "solmarch_add_area(top/rules PART_OF top\n"
                                 "                  NEVER top/driver BECAUSE \"the driver runs the rules\")\n"
                                 "solmarch_add_area(top/driver PART_OF top)\n",
                                 out, table, {"top/rules", "top/driver"}))
      << out;
  // The part's line gives no floor, so the table carries the 2 of its area. read_graph needs this
  // line beside the part line, because it refuses a part that is not declared as an area.
  EXPECT_NE(table.find("area top/rules 2 CMakeLists.txt\n"), std::string::npos) << table;
  EXPECT_NE(table.find("part top/rules top\n"), std::string::npos) << table;
  EXPECT_NE(table.find("never top/rules top/driver the driver runs the rules\n"), std::string::npos) << table;
  EXPECT_EQ(table.find("uses top/rules"), std::string::npos) << table;

  const struct {
    const char* name;
    const char* lines;
    const char* message;
  } refused[] = {
      {"part_edges", "solmarch_add_area(top FLOOR 2)\nsolmarch_add_area(top/rules PART_OF top DEPENDS top)\n",
       "solmarch_add_area(top/rules): a PART_OF line takes only NEVER groups"},
      {"part_outside", "solmarch_add_area(top FLOOR 2)\nsolmarch_add_area(side PART_OF top)\n",
       "solmarch_add_area(side): a part is a folder of its area, top"},
      {"part_of_nothing", "solmarch_add_area(top/rules PART_OF top)\n",
       "solmarch_add_area(top/rules): PART_OF top names no library area declared on an earlier line"},
      {"depends_on_part",
       "solmarch_add_area(top FLOOR 2)\nsolmarch_add_area(top/rules PART_OF top)\n"
       "solmarch_add_area(high FLOOR 3 DEPENDS top/rules)\n",
       "solmarch_add_area(high): top/rules is a part of top: name top"},
  };
  for (const auto& c : refused) {
    SCOPED_TRACE(c.name);
    // top/rules and side exist in each run, so the lack of either folder cannot be what fails
    // configure.
    EXPECT_FALSE(ConfigureAreaLines(c.name, c.lines, out, table, {"top/rules", "side"}));
    EXPECT_NE(out.find(c.message), std::string::npos) << out;
  }
}

TEST(AreaLines, ALineThatBreaksItsOwnNeverFailsConfigure) {
  const struct {
    const char* name;
    const char* lines;
    const char* message;
  } cases[] = {
      {"depends",
       "solmarch_add_area(low FLOOR 1)\n"
       "solmarch_add_area(top FLOOR 2 NEVER low BECAUSE \"top reaches low only through mid\"\n"
       "                  PRIVATE_DEPENDS low)\n",
       "solmarch_add_area(top ...) at CMakeLists.txt:6 declares the edge top -> low, but top never includes "
       "low: top reaches low only through mid"},
      {"nowhere", "solmarch_add_area(top FLOOR 2 NEVER nowhere BECAUSE \"no such area\")\n",
       "solmarch_add_area(top): NEVER nowhere names no area"},
      {"no_reason", "solmarch_add_area(top FLOOR 2 NEVER low)\n",
       "solmarch_add_area(top): each NEVER takes <areas> BECAUSE \"<reason>\""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::string out, table;
    EXPECT_FALSE(ConfigureAreaLines(c.name, c.lines, out, table));
    EXPECT_NE(out.find(c.message), std::string::npos) << out;
  }
}

}  // namespace
