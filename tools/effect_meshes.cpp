/*
 * Builds two small models as DirectX text X files and writes them to a folder. The model functions
 * return complete file texts assembled from literals, with the rock's two halves coming from one
 * shared helper, and the writer saves each text under a fixed file name. Nothing is parsed or
 * checked here, so the counts written in the texts must be kept in step with their lists by hand.
 */
#include "tools/effect_meshes.h"

#include <filesystem>
#include <fstream>
#include <system_error>
#include <utility>

namespace effect_assets {

namespace {

// One half of the rock: a wedge standing on the ground, its two slanted
// faces meeting at the top; x from `from` to `to`.
std::string half_mesh(const char* name, float from, float to) {
  const std::string a = std::to_string(from), b = std::to_string(to);
  // Vertices 0 to 3 are the base and 4 and 5 the top edge. The five faces are the base, the two
  // slanted sides and the two triangular ends, and the material list needs one index for each of
  // them.
  return std::string("  Mesh ") + name + " {\n    6; " + a + ";0.0;-0.5;, " + b + ";0.0;-0.5;, " + b +
         ";0.0;0.5;, " + a + ";0.0;0.5;, " + a + ";1.0;0.0;, " + b +
         ";1.0;0.0;;\n"
         "    5; 4; 0,1,2,3;, 4; 0,4,5,1;, 4; 3,2,5,4;, 3; 0,3,4;, 3; 1,5,2;;\n"
         "    MeshMaterialList { 1; 5; 0, 0, 0, 0, 0;;\n"
         "      Material Stone { 0.55;0.45;0.35;1.0;; 0.0; 0.0;0.0;0.0;; 0.0;0.0;0.0;; }\n"
         "    }\n"
         "  }\n";
}

}  // namespace

std::string CrushBreakModelText() {
  return "xof 0303txt 0032\n"
         "AnimTicksPerSecond { 30; }\n"
         "Frame Root {\n"
         "  FrameTransformMatrix { 1.0,0,0,0, 0,1.0,0,0, 0,0,1.0,0, 0,0,0,1.0;; }\n"
         "  Frame Left {\n"
         "    FrameTransformMatrix { 1.0,0,0,0, 0,1.0,0,0, 0,0,1.0,0, 0,0,0,1.0;; }\n" +
         half_mesh("LeftHalf", -0.5f, 0.0f) +
         "  }\n"
         "  Frame Right {\n"
         "    FrameTransformMatrix { 1.0,0,0,0, 0,1.0,0,0, 0,0,1.0,0, 0,0,0,1.0;; }\n" +
         half_mesh("RightHalf", 0.0f, 0.5f) +
         "  }\n"
         "}\n"
         "AnimationSet Break {\n"
         "  Animation { { Left } AnimationKey { 2; 2; 0; 3; 0.0, 0.0, 0.0;;, 30; 3; -0.4, -0.3, 0.0;;; } }\n"
         "  Animation { { Right } AnimationKey { 2; 2; 0; 3; 0.0, 0.0, 0.0;;, 30; 3; 0.4, -0.3, 0.0;;; } }\n"
         "}\n";
}

// Vertices 0 to 7 form the shaft, 8 to 12 the head and 13 to 20 the vanes. Material indices follow
// face order: the first ten faces are wood, the last two feather.
std::string ArrowModelText() {
  // Along +y: a square shaft from -2 to 2, a four-sided head to 2.6 and two
  // crossed vanes of fletching at the tail.
  return "xof 0303txt 0032\n"
         "Frame Root {\n"
         "  FrameTransformMatrix { 1.0,0,0,0, 0,1.0,0,0, 0,0,1.0,0, 0,0,0,1.0;; }\n"
         "  Mesh Arrow {\n"
         "    21; -0.05;-2.0;-0.05;, 0.05;-2.0;-0.05;, 0.05;-2.0;0.05;, -0.05;-2.0;0.05;,\n"
         "        -0.05;2.0;-0.05;, 0.05;2.0;-0.05;, 0.05;2.0;0.05;, -0.05;2.0;0.05;,\n"
         "        -0.15;2.0;-0.15;, 0.15;2.0;-0.15;, 0.15;2.0;0.15;, -0.15;2.0;0.15;, 0.0;2.6;0.0;,\n"
         "        -0.3;-2.0;0.0;, 0.3;-2.0;0.0;, 0.3;-1.2;0.0;, -0.3;-1.2;0.0;,\n"
         "        0.0;-2.0;-0.3;, 0.0;-2.0;0.3;, 0.0;-1.2;0.3;, 0.0;-1.2;-0.3;;\n"
         "    12; 4; 0,4,5,1;, 4; 1,5,6,2;, 4; 2,6,7,3;, 4; 3,7,4,0;, 4; 0,1,2,3;,\n"
         "        3; 8,12,9;, 3; 9,12,10;, 3; 10,12,11;, 3; 11,12,8;, 4; 8,9,10,11;,\n"
         "        4; 13,14,15,16;, 4; 17,18,19,20;;\n"
         "    MeshMaterialList { 2; 12; 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 1;;\n"
         "      Material Wood { 0.55;0.4;0.25;1.0;; 0.0; 0.0;0.0;0.0;; 0.0;0.0;0.0;; }\n"
         "      Material Feather { 0.9;0.9;0.85;1.0;; 0.0; 0.0;0.0;0.0;; 0.0;0.0;0.0;; }\n"
         "    }\n"
         "  }\n"
         "}\n";
}

bool WriteEffectMeshes(const std::string& folder, std::string* why) {
  // With an error code, create_directories reports failure without throwing, and a folder that
  // already exists is no error.
  std::error_code ec;
  std::filesystem::create_directories(folder, ec);
  if (ec) {
    if (why) *why = "cannot make \"" + folder + "\": " + ec.message();
    return false;
  }
  const std::pair<const char*, std::string> meshes[] = {{"crush_break.x", CrushBreakModelText()},
                                                        {"arrow01.x", ArrowModelText()}};
  for (const auto& [name, text] : meshes) {
    const std::filesystem::path path = std::filesystem::path(folder) / name;
    std::ofstream out(path, std::ios::binary);
    out << text;
    // Covers a failed open as well. Writing stops at the first failure, and files written before
    // it stay.
    if (!out) {
      if (why) *why = "cannot write \"" + path.string() + "\"";
      return false;
    }
  }
  return true;
}

}  // namespace effect_assets
