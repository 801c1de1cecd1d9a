// The sample's training field TR01: the folders are what the generator
// script makes, and every file loads: the yard model with its extension and
// field definition, its way mesh, and the walker's sprite with both motions
// in eight directions.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>

#include "field/collision.h"
#include "field/field_definition.h"
#include "field/material_extension.h"
#include "field/model.h"
#include "field/objects/figure_objects.h"
#include "scenario/sprites/ISprite.h"
#include "tests/platform/d3d/d3d_fixture.h"
#include "tests/support/build_paths.h"
#include "tests/support/temp_roots.h"

namespace {

namespace stdfs = std::filesystem;

std::string Sample() { return std::string(test_support::source_dir) + "/sample/"; }

std::string Read(const stdfs::path& path) {
  std::ifstream f(path, std::ios::binary);
  std::ostringstream s;
  s << f.rdbuf();
  return s.str();
}

std::set<std::string> Files(const stdfs::path& folder) {
  std::set<std::string> names;
  for (const auto& e : stdfs::directory_iterator(folder)) names.insert(e.path().filename().string());
  return names;
}

const char* const kFolders[] = {"mesh/map/TR01", "sprite/TR01"};

TEST(TrainingField, IsWhatTheGeneratorMakes) {
  const std::string python = test_support::python;
  if (std::system((python + " -c '' 2>/dev/null").c_str()) != 0) GTEST_SKIP() << "no python3 here";
  test_support::temp_roots_t roots;
  const std::string out = roots.base() + "made/";
  const std::string command = python + " " + test_support::source_dir + "/scripts/make_sample_field.py " + out;
  ASSERT_EQ(0, std::system(command.c_str())) << command;
  for (const char* folder : kFolders) {
    SCOPED_TRACE(folder);
    const std::set<std::string> made = Files(out + folder);
    ASSERT_EQ(made, Files(Sample() + folder)) << "run scripts/make_sample_field.py to remake the training field";
    for (const std::string& name : made)
      EXPECT_TRUE(Read(out + folder + "/" + name) == Read(Sample() + folder + "/" + name))
          << name << " differs: run scripts/make_sample_field.py to remake the training field";
  }
}

class TrainingFieldLoad : public d3d_test::DeviceTest {
 protected:
  void SetUp() override {
    DeviceTest::SetUp();
    saved_ = g_FieldSetting;
    for (const char* folder : kFolders)
      for (const std::string& name : Files(Sample() + folder))
        files_.Raw(std::string(folder) + "/" + name, Read(Sample() + folder + "/" + name));
  }
  void TearDown() override {
    pashen::SceneObjects().clear();
    g_FieldSetting = saved_;
    DeviceTest::TearDown();
  }
  d3d_test::PictureFiles files_;
  SFieldSetting saved_;
};

TEST_F(TrainingFieldLoad, EveryFileLoads) {
  // The yard with its rim, through the extension beside it.
  std::unique_ptr<CXFileExtend> extend = LoadModelExtension("mesh\\map\\TR01\\TR01_field.x");
  EXPECT_TRUE(extend);
  auto yard = std::static_pointer_cast<pashen::CModelObj>(
      pashen::CreateSceneObject(pashen::kModelObjectKind, "map\\TR01\\TR01_field.x"));
  ASSERT_TRUE(yard);
  ASSERT_TRUE(yard->Map()->Model()->Info());
  // The rim stands one unit over the ground.
  EXPECT_FLOAT_EQ(1.0f, yard->Map()->Model()->Info()->boxMax.y - yard->Map()->Model()->Info()->boxMin.y);

  // Its field definition.
  SFieldSetting setting;
  ASSERT_TRUE(LoadFieldDefinition(&setting, "mesh\\map\\TR01\\TR01_field_env.txt"));
  EXPECT_FLOAT_EQ(60.0f, setting.distance);
  EXPECT_EQ(1, setting.fogEnabled);
  ASSERT_TRUE(LoadFieldDefinitionForModel("map\\TR01\\TR01_field.x"));
  EXPECT_FLOAT_EQ(60.0f, g_FieldSetting.distance);

  // Its way mesh: the yard, three rectangles, one corner pointing in.
  CollisionMesh* way = nullptr;
  ASSERT_EQ(S_OK, Collision_Load(&way, "mesh\\map\\TR01\\TR01_fieldwayB.x"));
  EXPECT_EQ(6u, way->FaceCount());
  EXPECT_EQ(8u, way->OutlineEdgeCount());
  way->Release();

  // The walker, standing and running in eight directions.
  auto walker = std::static_pointer_cast<pashen::CSpriteObj>(
      pashen::CreateSceneObject(pashen::kSpriteObjectKind, "TR01\\TR01_walker.spr"));
  ASSERT_TRUE(walker);
  for (int d = 0; d < 8; ++d)
    for (const char* motion : {"STAND_%d", "RUN_%d"}) {
      char name[16];
      std::snprintf(name, sizeof name, motion, d);
      EXPECT_GT(walker->GetMotionLength(name), 0.0) << name;
    }
}

}  // namespace
