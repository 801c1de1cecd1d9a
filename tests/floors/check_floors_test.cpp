// The floors check on a tiny tree of its own: four areas, host (0) < low (1) <
// mid (2) < top (3), with the edges mid -> low (public) and top -> mid
// (private). The clean tree passes; each case adds one file and must give
// exactly one breach with its message.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "tests/floors/floor_check.h"

namespace fs = std::filesystem;

namespace {

constexpr const char* kAreaLines =
    "# the fixture's areas\n"
    "solmarch_add_area(host FLOOR 0)\n"
    "solmarch_add_area(low FLOOR 1)\n"
    "solmarch_add_area(mid FLOOR 2 DEPENDS low)\n"
    "solmarch_add_area(top FLOOR 3\n"
    "                  PRIVATE_DEPENDS mid)\n";

constexpr const char* kTable =
    "# written at configure time\n"
    "area host 0 CMakeLists.txt\n"
    "area low 1 CMakeLists.txt\n"
    "area mid 2 CMakeLists.txt\n"
    "area top 3 CMakeLists.txt\n"
    "uses mid low public\n"
    "uses top mid private\n";

class CheckFloors : public ::testing::Test {
 protected:
  void SetUp() override {
    root_ = fs::temp_directory_path() /
            ("check_floors_" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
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

  void Write(const std::string& path, const std::string& text) {
    fs::create_directories((root_ / path).parent_path());
    std::ofstream(root_ / path) << text;
  }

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
  EXPECT_EQ(result.files, 5);
  EXPECT_EQ(result.breaches, 0) << out_.str();
  EXPECT_EQ(graph_.edges.size(), 2u);
}

TEST_F(CheckFloors, EachBreachFailsWithItsMessage) {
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
    fs::remove(root_ / c.file);
  }
}

TEST_F(CheckFloors, DeclaringTheEdgeClearsTheBreach) {
  Write("top/u.cpp", "#include \"low/a.h\"\n");
  ASSERT_EQ(Check().breaches, 1);
  graph_.edges[{"top", "low"}] = false;
  EXPECT_EQ(Check().breaches, 0) << out_.str();
}

TEST(CheckFloorsTable, MalformedTablesAreRefused) {
  const struct {
    const char* table;
    const char* error;
  } cases[] = {
      {"# nothing\n", "no areas"},
      {"area a 1 CMakeLists.txt\nuses a b public\n", "the edge a -> b names an undeclared area"},
      {"area a 1 x\narea b 2 x\nuses a b private\n", "the edge a -> b runs up a floor"},
      {"area a 1 x\narea b 0 x\nuses a b both\n", "line 3 is neither an area nor an edge: uses a b both"},
      {"area a one x\n", "line 1 is neither an area nor an edge: area a one x"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.table);
    std::istringstream in(c.table);
    floors::graph_t graph;
    std::string error;
    EXPECT_FALSE(floors::read_graph(in, graph, error));
    EXPECT_EQ(error, c.error);
  }
}

}  // namespace
