// A stage loaded through the program's own 3D field: generated pieces, a
// water piece with its extension and the stage's field definition, as the
// floor set-up loads them.
#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <set>
#include <string>

#include "battle/stratum/implement.h"
#include "core/field3d.h"
#include "core/graphic.h"
#include "core/has_3d.h"
#include "field/field3d_service.h"
#include "field/field_map.h"
#include "field/model.h"
#include "platform/d3d/d3d_object.h"
#include "tests/battle/stratum/floor_cases.h"
#include "tests/battle/stratum/stratum_fixture.h"
#include "tests/platform/d3d/d3d_fixture.h"
#include "tests/support/x_files.h"

namespace {

// Runs the loader against the real field on a null Direct3D device, and checks on the way out that
// no model, map or object is left in the program-wide lists.
class StageField : public stratum_test::floor_state_test {
 protected:
  void SetUp() override {
    floor_state_test::SetUp();
    app_ = d3d_test::StartNullDevice();
    // A fatal failure here skips the test body but still runs TearDown, which is why that checks
    // g_D3DApplication before destroying it.
    ASSERT_NE(nullptr, app_);
    app_->caps.PixelShaderVersion = D3DPS_VERSION(2, 0);
    app_->caps.VertexShaderVersion = D3DVS_VERSION(2, 0);
    ostrel::field::install_field3d();
  }
  void TearDown() override {
    // The order matters: the world's scene holds the placed models, so it goes first, then the
    // field, and only then can the lists be expected to be empty. The device is destroyed last,
    // after the objects made on it.
    world_.reset();
    ostrel::core::field3d_slot().install(nullptr);
    EXPECT_TRUE(ModelList().empty());
    EXPECT_TRUE(FieldMapList().empty());
    EXPECT_TRUE(D3DObject::List().empty());
    if (g_D3DApplication) g_D3DApplication->Destroy();
    g_D3DApplication = nullptr;
    floor_state_test::TearDown();
  }
  // Names carry their extension here, as the stage's text files sit beside its models.
  void Give(const std::string& name, const std::string& text) { files_.Raw("mesh\\map\\D01\\" + name, text); }
  // Runs the stage loader as the floor set-up does: one field work of the
  // world's 3D holder, whose scene keeps the placed models.
  void LoadStage(const std::function<void(ostrel::core::field_work_t& work)>& loader) {
    // The work lives only for this callback, so the loader must not keep a reference to it.
    // begin_stage supplies the setting before the loader runs. The callback returns true whatever
    // the loader did, so a test has to catch the loader's own result itself.
    world_->impl->load_field([&loader](ostrel::core::scene_t& scene, CFieldMap*,
                                      std::vector<ostrel::core::has_3d_t::implement_t::model_t>&) {
      ostrel::core::field_work_t work;
      work.setting = ostrel::core::field3d().begin_stage();
      work.objects = &scene.field_objects;
      loader(work);
      return true;
    });
  }

  D3DApplication* app_ = nullptr;
  d3d_test::PictureFiles files_;
  // Built with the fixture; optional so that TearDown can destroy it before checking the lists.
  std::optional<ostrel::core::has_3d_t> world_{std::in_place};
};

TEST_F(StageField, TheFloorSetUpLoadsEveryPieceOnceWithItsWaterAndDefinition) {
  ostrel::stratum::holder_t holder;
  ASSERT_TRUE(stratum_test::build_ascii(holder,
                                        "#######\n"
                                        "##111##\n"
                                        "##111##\n"
                                        "#######\n"));
  using test_support::quads_model_text;
  Give("D01_05a.x", quads_model_text({{"floor", "", 0}}));
  Give("D01_14a.x", quads_model_text({{"wall", "", 5}}));
  Give("D01_water01a.x", quads_model_text({{"water", "", -1}}));
  Give("D01_water01a.txt", "@material water @water @blend alpha\n");
  Give("D01_env.txt", "@camera 0 0 0 45 30 120\n@specular\n");
  ostrel::core::field3d_t& field = ostrel::core::field3d();
  // Starts false, so the test also fails if the loader is never called.
  bool loaded = false;
  LoadStage([&](ostrel::core::field_work_t& work) {
    const unsigned char seed[16] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
    loaded = holder.floor->load_environment(work, seed, 0, "D01", false);
  });
  EXPECT_TRUE(loaded);
  // One loaded object per piece file, shown by as many models as pieces.
  std::set<std::string> names;
  for (D3DObject* o : D3DObject::List()) names.insert(o->name);
  EXPECT_EQ(names, (std::set<std::string>{"D01_05a.x", "D01_14a.x", "D01_water01a.x"}));
  // Six of the tiles are room floor; more than nine models from three piece files shows that
  // pieces share their loaded objects.
  EXPECT_GT(ModelList().size(), 9u);
  EXPECT_EQ(world_->impl->scene->field_objects.size(), ModelList().size()) << "the holder keeps every piece";
  EXPECT_EQ(GetMaxLayer(9), 0);  // the water's "alpha"
  const FieldRenderState& state = GetFieldRenderState();
  // Masked, so other feature bits may be set without failing the test.
  EXPECT_EQ(state.featureFlags & 0x10u, 0x10u);
  // With b = 1 and d = 1 the plane y + 1 = 0 lies at height -1, the number given to the water quad
  // above.
  EXPECT_FLOAT_EQ(state.waterPlane.b, 1.0f);
  EXPECT_FLOAT_EQ(state.waterPlane.d, 1.0f);
  // The definition's camera, its pitch counted from straight up.
  ostrel::graphic::raw_camera_t camera{};
  ostrel::core::_FLDPERS perspective{};
  ASSERT_TRUE(field.FieldSettingCamera(camera, perspective));
  // From "@camera 0 0 0 45 30 120": yaw is 45 degrees, 0.785 radians; pitch is 90 - 30 = 60
  // degrees, 1.047 radians; the distance is taken as written.
  EXPECT_NEAR(camera.yaw, 0.7853982f, 1e-6);
  EXPECT_NEAR(camera.pitch, 1.0471976f, 1e-6);
  EXPECT_FLOAT_EQ(camera.distance, 120.0f);
  // "@specular" without a number reads as 1. The ASSERT guards the dereference on the next line.
  ASSERT_TRUE(field.FieldSettingSpecular());
  EXPECT_EQ(*field.FieldSettingSpecular(), 1u);
  // No view to project with until the view has been taken.
  EXPECT_EQ(field.ViewRecord(), nullptr);
  field.refresh_view_record();
  ASSERT_NE(field.ViewRecord(), nullptr);
  EXPECT_EQ(field.ViewRecord()->change_counter, 1);
}

TEST_F(StageField, AStageWithoutDefinitionTakesTheStageDefaults) {
  ostrel::stratum::holder_t holder;
  ASSERT_TRUE(stratum_test::build_ascii(holder, "#####\n##1##\n#####\n"));
  Give("D01_05a.x", test_support::quads_model_text({{"floor", "", 0}}));
  ostrel::core::field3d_t& field = ostrel::core::field3d();
  LoadStage([&](ostrel::core::field_work_t& work) {
    const unsigned char seed[16] = {};
    // The load reports failure for want of D01_env.txt, yet the setting read below must already
    // hold usable defaults.
    EXPECT_FALSE(holder.floor->load_environment(work, seed, 0, "D01", false));
  });
  ostrel::graphic::raw_camera_t camera{};
  ostrel::core::_FLDPERS perspective{};
  ASSERT_TRUE(field.FieldSettingCamera(camera, perspective));
  // The same defaults that the recording field sees in its reset: distance 70 and a field of view
  // of 25 degrees, 0.436 radians.
  EXPECT_FLOAT_EQ(camera.distance, 70.0f);
  EXPECT_NEAR(perspective.fov, 0.4363323f, 1e-6);
}

}  // namespace
