/*
 * Checks how an effect loads a field model, fades it and gives it back. The first fixture serves
 * one hand-built triangle through a recording field, so tests can read vertex alphas, the
 * material's alpha and the journal of calls. The second sends a generated file through the real
 * field, where FieldMapList shows which maps are still held. Both work through a global field
 * slot, and holders must let go of their maps before the final list checks.
 */
#include "effect/kit/effect_field_model.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "field/field3d_service.h"
#include "field/field_map.h"
#include "field/model.h"
#include "host/gpu/x/d3dx_frame.h"
#include "platform/d3d/d3d_mesh.h"
#include "platform/d3d/d3d_object.h"
#include "tests/effect/effect_fixture.h"
#include "tests/support/field_double.h"
#include "tests/support/x_files.h"

namespace {

using effect_test::EffectDeviceTest;

// A field model of one mesh container, 2 units tall, from a recording field.
class FieldModelTest : public EffectDeviceTest {
 protected:
  void SetUp() override {
    EffectDeviceTest::SetUp();
    // One face and three vertices with positions only, 12 bytes each. There is no colour in this
    // mesh, so the gradient has to put one with a colour into the container.
    ASSERT_EQ(S_OK, D3DXCreateMeshFVF(1, 3, 0, D3DFVF_XYZ, device(), &mesh_));
    float* p = nullptr;
    ASSERT_EQ(S_OK, mesh_->LockVertexBuffer(0, reinterpret_cast<void**>(&p)));
    // Heights 0, 1 and 2 match the box top of 2 set below, which puts the middle vertex exactly
    // half way.
    const float points[9] = {0, 0, 0, 1, 1, 0, 0, 2, 0};
    std::memcpy(p, points, sizeof points);
    mesh_->UnlockVertexBuffer();
    std::memset(&container_, 0, sizeof container_);
    container_.MeshData.pMesh = mesh_;
    material_.MatD3D.Diffuse.a = 1;
    container_.pMaterials = &material_;
    container_.NumMaterials = 1;
    field_->box_max = D3DXVECTOR3(1, 2, 0);
    field_->containers = {&container_};
    // Attach takes over the reference that new created, so this pointer holds the only one until a
    // model is loaded.
    field_->map = com_ptr<CFieldMap>::attach(new CFieldMap());
  }
  void TearDown() override {
    field_->map = nullptr;
    // Releases whatever mesh the container holds now, not mesh_, because a gradient may have
    // replaced it.
    if (container_.MeshData.pMesh) container_.MeshData.pMesh->Release();
    EffectDeviceTest::TearDown();
  }
  std::vector<std::uint32_t> Alphas() {
    ID3DXMesh* mesh = container_.MeshData.pMesh;
    const DWORD stride = mesh->GetNumBytesPerVertex();
    std::vector<std::uint32_t> out;
    const auto& bytes = mesh->vertex_bytes();
    for (DWORD v = 0; v < mesh->GetNumVertices(); ++v) {
      std::uint32_t c;
      // The colour follows the 12 bytes of position, and its top byte is the alpha.
      std::memcpy(&c, bytes.data() + v * stride + 12, 4);
      out.push_back(c >> 24);
    }
    return out;
  }

  ID3DXMesh* mesh_ = nullptr;
  // Has no initializer here; SetUp clears it before filling in the mesh and material.
  D3DXMESHCONTAINER container_;
  D3DXMATERIAL material_{};
  std::shared_ptr<ostrel::test::field_double_t> field_ = ostrel::test::field_double_t::install();
  // Refers into field_, so it has to be declared after it: members are initialized in declaration
  // order.
  std::vector<std::string>& log_ = field_->journal;
};

TEST_F(FieldModelTest, AGradientFadesAlongTheHeight) {
  EffectFieldModel model;
  ASSERT_TRUE(LoadEffectFieldModel(model, "prop", 22, false));
  EXPECT_EQ(2.0f, model.boxMax.y);
  StartFieldModelGradient(model, 1, 0);
  // The first number is the alpha at the top, the second at the bottom. Half way gives 0.5 * 255 =
  // 127.5, cut to 127.
  EXPECT_EQ((std::vector<std::uint32_t>{0, 127, 255}), Alphas());
  StartFieldModelGradient(model, 1, 1);
  // The bottom vertex climbs from 0 back to 255, so a new gradient starts from its arguments and
  // not from the alphas already in the mesh.
  EXPECT_EQ((std::vector<std::uint32_t>{255, 255, 255}), Alphas());
}

TEST_F(FieldModelTest, OneAlphaForTheWholeModelWalksOncePerValue) {
  field_->cached = true;
  {
    EffectFieldModel model;
    ASSERT_TRUE(LoadEffectFieldModel(model, "prop", 22, false));
    EXPECT_EQ(model.model.get(), field_->map.get());
    SetFieldModelAlpha(model, 0.5f);
    // Repeating the value must not walk the containers again; the journal below counts on it.
    SetFieldModelAlpha(model, 0.5f);
    EXPECT_FLOAT_EQ(127 / 255.0f, material_.MatD3D.Diffuse.a);
    // Values above 1 are clamped, so 2.0 ends as full alpha.
    SetFieldModelAlpha(model, 2.0f);
    EXPECT_FLOAT_EQ(1.0f, material_.MatD3D.Diffuse.a);
  }
  // One lookup, one walk for 0.5 and one for 2.0. The repeated value and the holder's destruction
  // add no entries.
  ASSERT_EQ(3u, log_.size());
  EXPECT_EQ(0u, log_[0].rfind("Find(", 0));
  EXPECT_NE(std::string::npos, log_[0].find("prop"));
  EXPECT_EQ("WalkMeshContainers()", log_[1]);
  EXPECT_EQ("WalkMeshContainers()", log_[2]);
  // The holder gave its reference back: the field's own is the last.
  field_->map = nullptr;
  EXPECT_TRUE(FieldMapList().empty());
}

TEST_F(FieldModelTest, WithoutAFieldRendererNothingIsHeld) {
  ostrel::core::field3d_slot().install(nullptr);  // the neutral field: no renderer
  EffectFieldModel model;
  EXPECT_FALSE(LoadEffectFieldModel(model, "prop", 22, true));
  SetFieldModelAlpha(model, 0.5f);  // no model: nothing to walk
  EXPECT_EQ(nullptr, model.model.get());
}

// The same holders on the program's own field: a generated stone model in
// the mesh folder, shared through the map cache, boxed and faded.
class RealFieldModelTest : public EffectDeviceTest {
 protected:
  void SetUp() override {
    EffectDeviceTest::SetUp();
    ostrel::field::install_field3d();
  }
  // Every holder must be gone by the end of the test body, since a map or D3D object still listed
  // here fails the test.
  void TearDown() override {
    ostrel::core::field3d_slot().install(nullptr);
    EXPECT_TRUE(FieldMapList().empty());
    EXPECT_TRUE(D3DObject::List().empty());
    EffectDeviceTest::TearDown();
  }
  d3d_test::PictureFiles files_;
};

TEST_F(RealFieldModelTest, StonesShareOneMapAndFadeTheirOwnMesh) {
  // The quads lie at heights 2 and 6, which the box has to report as its lowest and highest y.
  files_.Raw("mesh\\map\\stone.x", test_support::quads_model_text({{"rock", "", 2, 0, 0}, {"top", "", 6, 0, 0}}));
  {
    EffectFieldModel first, second, own;
    ASSERT_TRUE(LoadEffectFieldModel(first, "stone.x", 22, false));
    ASSERT_TRUE(LoadEffectFieldModel(second, "stone.x", 22, false));
    EXPECT_EQ(first.model.get(), second.model.get());
    EXPECT_EQ(FieldMapList().size(), 1u);
    // The last argument asks for a private copy, so this load gets a second map instead of the
    // cached one.
    ASSERT_TRUE(LoadEffectFieldModel(own, "stone.x", 22, true));
    EXPECT_NE(own.model.get(), first.model.get());
    EXPECT_FLOAT_EQ(first.boxMin.y, 2.0f);
    EXPECT_FLOAT_EQ(first.boxMax.y, 6.0f);
    EXPECT_FLOAT_EQ(first.boxMax.x, 1.0f);
    // The first two holders share a map, so this fade shows in both; the private copy has its own
    // mesh.
    SetFieldModelAlpha(first, 0.5f);
    D3DXMESHCONTAINER* container = first.model->Model()->Object()->frameRoot->pMeshContainer;
    EXPECT_FLOAT_EQ(container->pMaterials[0].MatD3D.Diffuse.a, 127 / 255.0f);
    EXPECT_FLOAT_EQ(container->pMaterials[1].MatD3D.Diffuse.a, 127 / 255.0f);
    // The first holder still keeps the shared map, so two remain: the shared one and the private
    // one.
    ReleaseEffectFieldModel(second);
    EXPECT_EQ(FieldMapList().size(), 2u);
  }
  EXPECT_TRUE(FieldMapList().empty());
  // A file that does not exist makes the load fail, and TearDown checks that no map is left from
  // the attempt.
  EffectFieldModel missing;
  EXPECT_FALSE(LoadEffectFieldModel(missing, "none.x", 22, false));
}

}  // namespace
