/*
 * Checks how a field model fades, either through a height gradient written into its vertex colours
 * or through one alpha in its material. The fixture swaps the program-wide field services for
 * lambdas that serve one in-memory container and log their calls, apart from the bounding box.
 * Tests load a model through them, then read the outcome from the container, the material or the
 * log.
 */
#include "effect/effect_field_model.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "host/gpu/x/d3dx_frame.h"
#include "tests/effect/effect_fixture.h"

namespace {

using effect_test::EffectDeviceTest;

// A field model of one mesh container, 2 units tall, behind recording seams.
class FieldModelTest : public EffectDeviceTest {
 protected:
  void SetUp() override {
    EffectDeviceTest::SetUp();
    ASSERT_EQ(S_OK, D3DXCreateMeshFVF(1, 3, 0, D3DFVF_XYZ, device(), &mesh_));
    float* p = nullptr;
    ASSERT_EQ(S_OK, mesh_->LockVertexBuffer(0, reinterpret_cast<void**>(&p)));
    // Heights 0, 1 and 2 let a gradient show both its ends and its midpoint.
    const float points[9] = {0, 0, 0, 1, 1, 0, 0, 2, 0};
    std::memcpy(p, points, sizeof points);
    mesh_->UnlockVertexBuffer();
    std::memset(&container_, 0, sizeof container_);
    container_.MeshData.pMesh = mesh_;
    material_.MatD3D.Diffuse.a = 1;
    container_.pMaterials = &material_;
    container_.NumMaterials = 1;
    // The lambdas below capture this fixture, so TearDown must put the old services back before
    // the fixture is gone.
    saved_ = effect_field_services();
    auto& s = effect_field_services();
    s.find = [this](const char* path) -> void* {
      log_.push_back(std::string("find ") + path);
      return cached_ ? &container_ : nullptr;
    };
    s.load = [this](const char* path) -> void* {
      log_.push_back(std::string("load ") + path);
      return &container_;
    };
    s.add_ref = [this](void*) { log_.push_back("add_ref"); };
    s.release = [this](void*) { log_.push_back("release"); };
    s.bounding_box = [](void*, D3DXVECTOR3& min, D3DXVECTOR3& max) {
      min = D3DXVECTOR3(0, 0, 0);
      max = D3DXVECTOR3(1, 2, 0);
    };
    s.walk_mesh_containers = [this](void*, const std::function<void(D3DXMESHCONTAINER*)>& visit) {
      log_.push_back("walk");
      visit(&container_);
    };
  }
  void TearDown() override {
    effect_field_services() = saved_;
    if (container_.MeshData.pMesh) container_.MeshData.pMesh->Release();
    EffectDeviceTest::TearDown();
  }
  // Reads the top byte of the colour behind each 12-byte position. SetUp's XYZ mesh has no such
  // colour, so call this only once loading has given the container a mesh that does; hence the
  // container's pointer and not mesh_.
  std::vector<std::uint32_t> Alphas() {
    ID3DXMesh* mesh = container_.MeshData.pMesh;
    const DWORD stride = mesh->GetNumBytesPerVertex();
    std::vector<std::uint32_t> out;
    const auto& bytes = mesh->vertex_bytes();
    for (DWORD v = 0; v < mesh->GetNumVertices(); ++v) {
      std::uint32_t c;
      std::memcpy(&c, bytes.data() + v * stride + 12, 4);
      out.push_back(c >> 24);
    }
    return out;
  }

  ID3DXMesh* mesh_ = nullptr;
  D3DXMESHCONTAINER container_;
  D3DXMATERIAL material_{};
  bool cached_ = false;
  std::vector<std::string> log_;
  effect_field_services_t saved_;
};

TEST_F(FieldModelTest, AGradientFadesAlongTheHeight) {
  EffectFieldModel model;
  ASSERT_TRUE(LoadEffectFieldModel(model, "prop", 22, false));
  EXPECT_EQ(2.0f, model.boxMax.y);
  // Alpha 1 at the top and 0 at the bottom: the vertex at height 1 of 2 gets 0.5 * 255 = 127.5,
  // cut to 127.
  StartFieldModelGradient(model, 1, 0);
  EXPECT_EQ((std::vector<std::uint32_t>{0, 127, 255}), Alphas());
  // The bottom vertex returns from 0 to 255, so a new gradient replaces the stored alphas and does
  // not scale them.
  StartFieldModelGradient(model, 1, 1);
  EXPECT_EQ((std::vector<std::uint32_t>{255, 255, 255}), Alphas());
}

TEST_F(FieldModelTest, OneAlphaForTheWholeModelWalksOncePerValue) {
  cached_ = true;
  {
    EffectFieldModel model;
    ASSERT_TRUE(LoadEffectFieldModel(model, "prop", 22, false));
    SetFieldModelAlpha(model, 0.5f);
    // An unchanged value must not walk the containers again: three calls leave two walks in the
    // log.
    SetFieldModelAlpha(model, 0.5f);
    EXPECT_FLOAT_EQ(127 / 255.0f, material_.MatD3D.Diffuse.a);
    SetFieldModelAlpha(model, 2.0f);
    EXPECT_FLOAT_EQ(1.0f, material_.MatD3D.Diffuse.a);
  }
  // The model's scope has closed, so its release is logged too; a cached model is never loaded.
  ASSERT_EQ(5u, log_.size());
  EXPECT_EQ(0u, log_[0].rfind("find ", 0));
  EXPECT_NE(std::string::npos, log_[0].find("prop"));
  EXPECT_EQ("add_ref", log_[1]);
  EXPECT_EQ("walk", log_[2]);
  EXPECT_EQ("walk", log_[3]);
  EXPECT_EQ("release", log_[4]);
}

TEST_F(FieldModelTest, WithoutAFieldRendererNothingIsHeld) {
  effect_field_services() = effect_field_services_t{};
  EffectFieldModel model;
  EXPECT_FALSE(LoadEffectFieldModel(model, "prop", 22, true));
  SetFieldModelAlpha(model, 0.5f);  // no model: nothing to walk
  EXPECT_EQ(nullptr, model.model);
}

}  // namespace
