// The field text command of the data tool, run in the test's process as the
// program runs it: what it prints
// of a definition and an extension, and the one line of a file that fails.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "tests/tools/tool_here.h"

namespace {

namespace stdfs = std::filesystem;

// Writes small field files into the fixture's folder, runs field-info on them and compares the
// exit status with the printed or logged text. The file name picks the reader: the names ending in
// _env.txt are read as definitions, the other .txt names as extensions and .x as a model, while an
// .obj is refused even with a model header inside. Each run goes through Info, so a second file
// the command should find must be on disk before that call.
class FieldToolTest : public test_support::tool_test_t {
 protected:
  test_support::tool_result_t Info(const std::string& name, const std::string& text) const {
    // The stream is a temporary that closes at the end of this statement, so the text is on disk
    // before the tool opens it. Binary mode keeps the line ends as each test spells them.
    std::ofstream(dir_ + name, std::ios::binary) << text;
    return test_support::run_tool_here("field-info " + dir_ + name, dir_);
  }

};

TEST_F(FieldToolTest, PrintsADefinition) {
  const auto r = Info("D01_env.txt", "@camera 0 0 0 45 30 120\r\n@ambient 16 32 48\r\n@fog 10 500 255 0 0\r\n@glare\r\n");
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.out.find("camera target 0 0 0 azimuth 45 elevation 30 distance 120"), std::string::npos) << r.out;
  // The three colour numbers are packed into one word under a full alpha byte: 16 32 48 is 10 20
  // 30 in hexadecimal.
  EXPECT_NE(r.out.find("ambient 0xFF102030"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("fog 10..500 0xFFFF0000"), std::string::npos) << r.out;
  // The source gives @glare no numbers, so these five are its defaults.
  EXPECT_NE(r.out.find("glare 0.3 0 0.06 4 2"), std::string::npos) << r.out;
}

TEST_F(FieldToolTest, PrintsAnExtension) {
  const auto r = Info("water01a.txt", "@texture water01a.png\n@blend alpha @water\n@material \"stone wall\" @layer 2\n");
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.out.find("extension: 2 sections\n"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("texture water01a.png: blend alpha, layer 0, flags 0x4003011, water 0.06 0.02\n"),
            std::string::npos)
      << r.out;
  // The quotes keep the space inside the name. A section that names no blend is printed as copy.
  EXPECT_NE(r.out.find("material stone wall: blend copy, layer 2, flags 0x3001\n"), std::string::npos) << r.out;
}

TEST_F(FieldToolTest, FailsWithTheLoggedLine) {
  const auto bad = Info("bad.txt", "@texture a\n\n@layer 16\n");
  EXPECT_EQ(bad.status, 1);
  EXPECT_EQ(bad.err, "solmarch-tool: field-info: CXFileExtend: error: file(" + dir_ +
                         "bad.txt): line(3): レイヤーの指定が間違ってます。16\n");
  const auto env = Info("bad_env.txt", "@texture a\n");
  EXPECT_EQ(env.status, 1);
  EXPECT_NE(env.err.find("CFieldExtend: error: file(" + dir_ + "bad_env.txt): line(1): 拡張データの記述が間違ってます。@texture"),
            std::string::npos)
      << env.err;
  const auto other = Info("model.obj", "xof 0303txt 0032\n");
  EXPECT_EQ(other.status, 1);
  EXPECT_NE(other.err.find("is no field file"), std::string::npos) << other.err;
  // A model that does not load ends in the first line its loading logged.
  const auto model = Info("model.x", "xof 0303txt 0032\nFrame Root { Mesh M { 3; 0;0;0;, 1;0;0;; } }\n");
  EXPECT_EQ(model.status, 1);
  // The mesh announces 3 vertices and lists 2, so the reader meets a separator where a number must
  // stand. Comparing the whole text also proves that no later message follows the first.
  EXPECT_EQ(model.err, "solmarch-tool: field-info: AllocateHierarchy::LoadMaterialNames: expected a number on line 2\n");
}

TEST_F(FieldToolTest, PrintsAModelWithItsExtension) {
  // The extension has the model's stem and lies beside it, and the command picks it up without
  // being told its name.
  std::ofstream(dir_ + "D01_05a.txt", std::ios::binary) << "@material stone @blend add @layer 2\n";
  const auto r = Info("D01_05a.x", R"(xof 0303txt 0032
Frame Root {
  Mesh Floor {
    4; -1.0;0.0;-1.0;, 1.0;0.0;-1.0;, 1.0;0.0;1.0;, -1.0;0.0;1.0;;
    1; 4; 0,1,2,3;;
    MeshMaterialList { 2; 1; 0;;
      Material stone { 1.0;1.0;1.0;1.0;; 0.0; 0.0;0.0;0.0;; 0.0;0.0;0.0;; }
      Material moss { 0.0;1.0;0.0;1.0;; 0.0; 0.0;0.0;0.0;; 0.0;0.0;0.0;; }
    }
  }
}
)");
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.out.find("model D01_05a.x: 1 frames, 1 meshes, 4 vertices, 2 faces\n"), std::string::npos) << r.out;
  // The radius reaches from the middle of the box to a corner: the square root of 1 + 0 + 1.
  EXPECT_NE(r.out.find("box -1 0 -1 .. 1 0 1 radius 1.41421\n"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("subset Floor/0 stone: 4 vertices, blend add, layer 2, flags 0x3001\n"), std::string::npos)
      << r.out;
  // The only face uses material 0, so moss has no vertices but is still listed. No section names
  // it, hence flags 0x0.
  EXPECT_NE(r.out.find("subset Floor/1 moss: 0 vertices, blend copy, layer 0, flags 0x0\n"), std::string::npos)
      << r.out;
  EXPECT_NE(r.out.find("extension: 1 sections\n"), std::string::npos) << r.out;
}

}  // namespace
