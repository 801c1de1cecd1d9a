// The X-file command of the data tool, run in the test's process as the
// program runs it.
#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "tests/tools/tool_here.h"

#include "host/fs/fs.h"
#include "tests/support/x_files.h"

namespace {

namespace stdfs = std::filesystem;

using XInfoResult = test_support::tool_result_t;

// Gives the x-info command model files made from one skinned model text and looks for the lines it
// prints. Info writes the bytes to m.x in the test's folder and runs the command on it, replacing
// the file of an earlier call. The tests pass the text as it is, turned into binary, or with one
// part replaced.
class XToolTest : public test_support::tool_test_t {
 protected:
  XInfoResult Info(const std::string& bytes) const {
    EXPECT_TRUE(host::fs::replace_file(dir_ + "m.x", bytes));
    return test_support::run_tool_here("x-info " + dir_ + "m.x", dir_);
  }

};

TEST_F(XToolTest, PrintsFramesMeshesAndAnimations) {
  const std::string text = test_support::kSkinnedModelText;
  // Both encodings of the same model must give the same report, so one set of checks serves them.
  for (const std::string& file : {text, test_support::x_binary_from_text(text)}) {
    const XInfoResult r = Info(file);
    ASSERT_EQ(0, r.status) << r.err;
    EXPECT_NE(std::string::npos, r.out.find("frame 0 Root\nframe 1 Bone1\n"));
    EXPECT_NE(std::string::npos, r.out.find("mesh Body: 5 vertices, 3 faces, 2 materials, 2 bones"));
    EXPECT_NE(std::string::npos, r.out.find("texture body.png"));
    EXPECT_NE(std::string::npos, r.out.find("bone 0: Bone1, 3 weights"));
    EXPECT_NE(std::string::npos, r.out.find("animation Walk: 1 tracks, 2 keys, 1 seconds, 0 events"));
  }
}

// A mesh whose normals and texture coordinates come in a DeclData block.
TEST_F(XToolTest, ListsTheVertexDataOfADeclDataBlock) {
  std::string text = test_support::kSkinnedModelText;
  const std::size_t from = text.find("    MeshNormals");
  const std::size_t to = text.find("    MeshMaterialList");
  // Normal (0, 0, -1) and texture coordinates (0.5, 0.5) for each vertex.
  std::string data;
  // The integers are the bits of 32-bit floats: 3212836864 is 0xBF800000, or -1, and 1056964608 is
  // 0x3F000000, or 0.5. Five values for each of five vertices make the 25 in the block's header.
  for (int v = 0; v < 5; ++v) data += std::string(v ? "," : "") + "0,0,3212836864,1056964608,1056964608";
  // In the two declarations, 2 and 1 are the Direct3D types of three and two floats, and 3 and 5
  // the usages normal and texture coordinate.
  text.replace(from, to - from, "    DeclData { 2; 2;0;3;0;, 1;0;5;0;; 25; " + data + "; }\n");
  const XInfoResult r = Info(text);
  ASSERT_EQ(0, r.status) << r.err;
  EXPECT_NE(std::string::npos, r.out.find("mesh Body: 5 vertices, 3 faces, 2 materials, 2 bones\n"
                                          "  vertex: position, normal, uv\n"))
      << r.out;
}

TEST_F(XToolTest, DamagedFileEndsWithOneLine) {
  std::string text = test_support::kSkinnedModelText;
  // The mesh has five vertices, so the indices run from 0 to 4 and 9 is past them. The face still
  // counts three indices, which leaves the range as the only damage.
  text.replace(text.find("3; 1,4,2;;"), 10, "3; 1,9,2;;");
  const XInfoResult r = Info(text);
  EXPECT_EQ(1, r.status);
  EXPECT_EQ("solmarch-tool: x-info: vertex index out of range in mesh \"Body\"\n", r.err);
  EXPECT_TRUE(r.out.empty());
}

}  // namespace
