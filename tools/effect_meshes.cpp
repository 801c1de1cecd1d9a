#include "tools/effect_meshes.h"

#include <filesystem>
#include <fstream>
#include <system_error>

namespace effect_assets {

namespace {

// One half of the rock: a wedge standing on the ground, its two slanted
// faces meeting at the top; x from `from` to `to`.
std::string half_mesh(const char* name, float from, float to) {
  const std::string a = std::to_string(from), b = std::to_string(to);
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

bool WriteEffectMeshes(const std::string& folder, std::string* why) {
  std::error_code ec;
  std::filesystem::create_directories(folder, ec);
  if (ec) {
    if (why) *why = "cannot make \"" + folder + "\": " + ec.message();
    return false;
  }
  const std::filesystem::path path = std::filesystem::path(folder) / "crush_break.x";
  std::ofstream out(path, std::ios::binary);
  out << CrushBreakModelText();
  if (!out) {
    if (why) *why = "cannot write \"" + path.string() + "\"";
    return false;
  }
  return true;
}

}  // namespace effect_assets
