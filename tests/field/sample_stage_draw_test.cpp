// The sample stage under its own field definition on a GL device: a floor
// tile seen from above through the field camera is lit by the stage's
// light, so its surface faces up and the light shines down.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include "field/field_camera.h"
#include "field/field_definition.h"
#include "field/field_lights.h"
#include "platform/d3d/d3d_object.h"
#include "tests/platform/d3d/d3d_fixture.h"
#include "tests/support/build_paths.h"

namespace {

std::string StageFile(const std::string& name) {
  std::ifstream f(std::string(test_support::source_dir) + "/sample/mesh/map/D01/" + name, std::ios::binary);
  std::stringstream s;
  s << f.rdbuf();
  return s.str();
}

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

}  // namespace
