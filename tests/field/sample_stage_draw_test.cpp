// The sample stage under its own field definition on a GL device: a floor
// tile seen from above through the field camera is lit by the stage's
// light, so its surface faces up and the light shines down; and the
// Iceberg's ice, drawn by the field with its own definition, is pale and
// lets the floor show through, whatever light the floor has.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <memory>
#include <vector>
#include <sstream>
#include <string>

#include "field/field_camera.h"
#include "field/field_definition.h"
#include "field/field_lights.h"
#include "field/field_map.h"
#include "field/field_targets.h"
#include "field/frame_draw.h"
#include "field/material_extension.h"
#include "field/model.h"
#include "field/scene_pass.h"
#include "platform/d3d/d3d_application.h"
#include "platform/d3d/d3d_object.h"
#include "tests/platform/d3d/d3d_fixture.h"
#include "tests/support/build_paths.h"
#include "tests/support/x_files.h"

namespace {

std::string SampleText(const std::string& path) {
  std::ifstream f(std::string(test_support::source_dir) + "/sample/" + path, std::ios::binary);
  std::stringstream s;
  s << f.rdbuf();
  return s.str();
}

std::string StageFile(const std::string& name) { return SampleText("mesh/map/D01/" + name); }

int Brightness(D3DCOLOR c) { return static_cast<int>(((c >> 16) & 0xFF) + ((c >> 8) & 0xFF) + (c & 0xFF)); }

class SampleStageDraw : public d3d_test::GlDeviceTest {
 protected:
  // A pixel of the floor tile seen from straight above, lit by the
  // stage's light (turned round when `fromBelow`).
  D3DCOLOR TileCentre(bool fromBelow) {
    SFieldSetting s;
    CFieldExtend definition(&s);
    const std::string env = StageFile("D01_env.txt");
    EXPECT_TRUE(definition.LoadMemory(env.data(), env.size()));
    if (fromBelow) s.lights[0].Direction = -D3DXVECTOR3(s.lights[0].Direction);
    s.elevation = D3DXToRadian(89.0f);
    s.distance = 10;
    app_->SetPerspective(s.fieldOfView, 1.0f, s.nearPlane, s.farPlane);
    EXPECT_EQ(SetFieldCamera(&s), S_OK);
    ApplyFieldLights(&s);
    ApplyFieldAmbient(&s);
    ApplyFieldFog(&s);
    device()->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF000000, 1.0f, 0);
    auto* tile = new D3DObject();
    const std::string model = StageFile("D01_05a.x");
    EXPECT_EQ(S_OK, tile->LoadObjectFromMemory(model.data(), static_cast<DWORD>(model.size()),
                                               "mesh\\map\\D01\\D01_05a.x"));
    tile->Advance(0.0);
    EXPECT_EQ(S_OK, tile->Render());
    tile->Release();
    return BackBufferPixel(20, 20);  // on a slab, off the joints
  }
};

TEST_F(SampleStageDraw, AFloorTileIsLitFromAbove) {
  StartDevice(64, 64);
  if (IsSkipped()) return;
  d3d_test::PictureFiles pictures;
  pictures.Raw("mesh\\map\\D01\\D01_floor.png", StageFile("D01_floor.png"));
  const D3DCOLOR above = TileCentre(false);
  const D3DCOLOR below = TileCentre(true);
  EXPECT_GT(Brightness(below), 0) << "the ambient colour shows the tile";
  EXPECT_GT(Brightness(above), 2 * Brightness(below)) << std::hex << above << " " << below;
}

// The iceberg's ice (the sample's "ice04" with its definition) over a green
// floor and over nothing, seen as the battle's camera sees a floor: under
// the stage's light and a dark floor's light that takes light away, the
// ice keeps its pale colour, and the floor shows through it.
TEST_F(SampleStageDraw, TheIcebergsIceIsPaleAndSeeThroughOnADarkFloor) {
  StartDevice(160, 120);
  if (IsSkipped()) return;
  d3d_test::PictureFiles files;
  files.Raw("shader\\NormalMap.fx", SampleText("shader/NormalMap.fx"));
  files.Raw("shader\\ShadowMap.fx", SampleText("shader/ShadowMap.fx"));
  for (const char* name : {"ice04.x", "ice04.txt", "ice04.png"})
    files.Raw(std::string("mesh\\effect\\") + name, SampleText(std::string("mesh/effect/") + name));
  files.Png("mesh\\map\\green.png", 4, 4, 0xFF00C000);
  files.Raw("mesh\\map\\floor.x", test_support::quads_model_text({{"floor", "green.png", 0, 0, 0}}));
  const D3DXVECTOR3 eye(0, 45, -53.6f), at(0, 3, 0), up(0, 1, 0);
  app_->SetCamera(&eye, &at, &up);
  app_->SetPerspective(0.5f, 4.0f / 3.0f, 0.5f, 500.0f);
  D3DLIGHT9 stage{};
  stage.Type = D3DLIGHT_DIRECTIONAL;
  stage.Diffuse = {1, 0.94f, 0.84f, 1};
  stage.Direction = {-0.41f, -0.82f, 0.41f};
  D3DLIGHT9 dark = stage;
  dark.Diffuse = {-0.5f, -0.5f, -0.5f, 1};
  dark.Direction = {0, -45, 53.62f};
  device()->SetLight(0, &stage);
  device()->SetLight(1, &dark);
  device()->LightEnable(0, TRUE);
  device()->LightEnable(1, TRUE);
  device()->SetRenderState(D3DRS_LIGHTING, TRUE);
  device()->SetRenderState(D3DRS_AMBIENT, 0xFF232530);

  // The picture with the ice flattened as the Iceberg places it, over a
  // wide floor tile or over nothing.
  const auto draw = [&](bool floor) {
    CFieldMap* ground = nullptr;
    if (floor) {
      CXFileExtend plain;
      const char* copy = "@material floor @blend copy @cull none";
      EXPECT_TRUE(plain.LoadMemory(copy, std::strlen(copy)));
      ground = new CFieldMap();
      EXPECT_NE(ground->Load("mesh\\map\\floor.x", &plain, nullptr, nullptr, false), nullptr);
      D3DXMATRIX wide;
      D3DXMatrixScaling(&wide, 20, 1, 20);
      ground->Model()->SetMatrix(wide);
      ground->Model()->Advance(0.0, ground);
    }
    const std::unique_ptr<CXFileExtend> definition = LoadModelExtension("mesh\\effect\\ice04.x");
    EXPECT_TRUE(definition) << "the ice's definition beside its model";
    auto* ice = new CFieldMap();
    EXPECT_NE(ice->Load("mesh\\effect\\ice04.x", definition.get(), nullptr, nullptr, false), nullptr);
    D3DXMATRIX flat;
    D3DXMatrixScaling(&flat, 0.35f, 0.125f, 0.35f);
    ice->Model()->SetMatrix(flat);
    ice->Model()->Advance(0.0, ice);
    SFieldSetting setting;
    setting.shadowMapStrength = 0.6f;
    setting.shadowMapBias = 0.01f;
    const RECT whole{0, 0, 160, 120};
    DrawFieldMap(nullptr, &setting, &whole, nullptr);
    std::vector<D3DCOLOR> pixels;
    for (UINT y = 0; y < 120; ++y)
      for (UINT x = 0; x < 160; ++x) pixels.push_back(BackBufferPixel(x, y));
    ice->Release();
    if (ground) ground->Release();
    ReleaseFieldTargets();
    GetFieldRenderState() = FieldRenderState();
    return pixels;
  };
  const std::vector<D3DCOLOR> alone = draw(false);
  const std::vector<D3DCOLOR> over = draw(true);
  const auto channel = [](D3DCOLOR c, int shift) { return static_cast<int>((c >> shift) & 0xFF); };
  // Over the ice's pixels (where it shows over nothing): its blue, and how
  // much more green the floor under it gives.
  int count = 0, blue = 0, red = 0, green_gained = 0;
  for (std::size_t i = 0; i < alone.size(); ++i) {
    if ((alone[i] & 0xFFFFFF) == 0) continue;
    ++count;
    blue += channel(alone[i], 0);
    red += channel(alone[i], 16);
    green_gained += channel(over[i], 8) - channel(alone[i], 8);
  }
  ASSERT_GT(count, 500) << "the ice fills a good part of the picture";
  EXPECT_GT(blue / count, 0x60) << "the ice's own pale blue, not faces shaded dark";
  EXPECT_GT(blue, red) << "bluer than it is red";
  EXPECT_GT(green_gained / count, 0x18) << "the green floor shows through the ice";
}

}  // namespace
