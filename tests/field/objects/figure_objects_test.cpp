// The player figures: the sample's training walker as a sprite object
// (pictures chosen by direction without flicker, a run cycle kept across a
// turn) and models with their motions and vertex colour.
#include "field/objects/figure_objects.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <sstream>

#include "core/field3d.h"
#include "field/field_definition.h"
#include "field/model.h"
#include "platform/d3d/d3d_mesh.h"
#include "platform/d3d/d3d_object.h"
#include "scenario/sprites/ISprite.h"
#include "tests/platform/d3d/d3d_fixture.h"
#include "tests/support/build_paths.h"
#include "tests/support/x_files.h"

namespace {

using pashen::CModelObj;
using pashen::CSpriteObj;

// Drives sprite and model figures through the scene object interface and reads the outcome from
// the ISprite or D3D mesh underneath. Figures come from CreateSceneObject, which also puts them on
// the global scene list. A motion set on a figure shows at once, while yaw, position, scale and
// colour are checked only after Update has carried them down. The tests share the scene list,
// g_FieldSetting and FieldClock, so the fixture puts all three back after each one.
constexpr float kDegree = 0.017453292f;

// The stream isn't checked, so a missing sample file gives an empty string and shows up later as a
// figure that fails to load. Binary mode keeps the PNG bytes unchanged.
std::string SampleFile(const std::string& path) {
  std::ifstream f(std::string(test_support::source_dir) + "/sample/" + path, std::ios::binary);
  std::ostringstream s;
  s << f.rdbuf();
  return s.str();
}

// A quad whose four vertices carry a colour.
constexpr const char kColouredQuad[] = R"(xof 0303txt 0032
Frame Root {
 FrameTransformMatrix { 1,0,0,0, 0,1,0,0, 0,0,1,0, 0,0,0,1;; }
 Mesh Quad {
  4;
  -1;0;-1;, -1;0;1;, 1;0;1;, 1;0;-1;;
  2;
  3;0,1,2;, 3;0,2,3;;
  MeshVertexColors { 4; 0;1;1;1;1;;, 1;1;1;1;1;;, 2;1;1;1;1;;, 3;1;1;1;1;;; }
 }
}
)";

class FigureObjectTest : public d3d_test::DeviceTest {
 protected:
  void SetUp() override {
    DeviceTest::SetUp();
    // The field setting is a global that outlives the test, so it is copied here and put back in
    // TearDown. With the azimuth at 0, the yaw a test sets is also the angle that picks the
    // picture.
    saved_ = g_FieldSetting;
    g_FieldSetting.azimuth = 0;
    // The files go under sprite\, while the tests ask for "TR01\\TR01_walker.spr": object names
    // are relative to the folder of their kind, and models are likewise found under mesh\.
    for (const char* name : {"TR01_walker.spr", "TR01_walker.png"})
      files_.Raw(std::string("sprite\\TR01\\") + name, SampleFile(std::string("sprite/TR01/") + name));
  }
  void TearDown() override {
    // The list holds shared pointers, so the figures are dropped before the base fixture takes its
    // device down.
    pashen::SceneObjects().clear();
    g_FieldSetting = saved_;
    FieldClock = 0;
    DeviceTest::TearDown();
  }
  // Gives null when the sprite can't be made, which is why callers assert the result before using
  // it. The description is read, changed in one field and written back, so its other values stay
  // as loaded.
  std::shared_ptr<CSpriteObj> Walker(int directionMode) {
    auto object = std::static_pointer_cast<CSpriteObj>(
        pashen::CreateSceneObject(pashen::kSpriteObjectKind, "TR01\\TR01_walker.spr"));
    if (!object) return object;
    pashen::SObjectDesc desc = object->GetDesc();
    desc.directionMode = directionMode;
    object->SetDesc(desc);
    return object;
  }

  d3d_test::PictureFiles files_;
  SFieldSetting saved_;
};

TEST_F(FigureObjectTest, OnlySpritesAndModelsAreMade) {
  EXPECT_EQ(nullptr, pashen::CreateSceneObject(pashen::kFieldObjectKind, "TR01\\TR01_walker.spr"));
  EXPECT_EQ(nullptr, pashen::CreateSceneObject(pashen::kCameraObjectKind, "TR01\\TR01_walker.spr"));
  EXPECT_EQ(nullptr, pashen::CreateSceneObject(pashen::kSpriteObjectKind, "TR01\\missing.spr"));
  EXPECT_EQ(nullptr, pashen::CreateSceneObject(pashen::kModelObjectKind, "missing.x"));
  // A refused kind or a missing file must leave nothing behind on the scene list. Only the
  // successful creation below adds an entry, at the back.
  EXPECT_TRUE(pashen::SceneObjects().empty());
  auto walker = Walker(-8);
  ASSERT_TRUE(walker);
  EXPECT_EQ(walker, pashen::SceneObjects().back());
  EXPECT_EQ(CSpriteObj::kPixelsPerUnit, walker->Sprite()->pixelsPerUnit);
  EXPECT_EQ(1, walker->Sprite()->owned);
  EXPECT_EQ(1, walker->DrawLayer());
}

TEST_F(FigureObjectTest, ASpriteTurningThroughTheQuarterDoesNotFlicker) {
  auto walker = Walker(4);
  ASSERT_TRUE(walker);
  walker->SetMotion("STAND_%d", true, 0);
  // Mode 4: pictures 3 and 1 meet at 90 degrees; inside 70 to 110 the angle
  // snaps to 91 and stays on picture 1. Near 180 the side it came from
  // holds: 179 after 91, so still mirrored.
  const struct {
    float degrees;
    const char* motion;
    bool mirrored;
  } turns[] = {{60, "STAND_3", true},  {69, "STAND_3", true},  {70, "STAND_1", true},  {89.5f, "STAND_1", true},
               {90.5f, "STAND_1", true}, {89.9f, "STAND_1", true}, {110, "STAND_1", true}, {200, "STAND_1", true},
               {300, "STAND_3", false}};
  // One walker goes through all the rows, so their order matters: a row depends on the angle
  // before it. At 200 degrees a fresh lookup would give picture 1 unmirrored, but the walker keeps
  // the mirrored side it came from. By 300 it has let go and shows picture 3 unmirrored.
  for (const auto& t : turns) {
    SCOPED_TRACE(t.degrees);
    walker->SetYaw(t.degrees * kDegree);
    walker->Update(0.01);
    EXPECT_EQ(t.motion, walker->CurrentMotion());
    EXPECT_EQ(t.motion, walker->Sprite()->animation);
    EXPECT_EQ(t.mirrored, (walker->Sprite()->flags & ISprite::kMirrorX) != 0);
  }
}

TEST_F(FigureObjectTest, TheRunGoesOnAcrossATurnAndStandingRestarts) {
  auto walker = Walker(-8);
  ASSERT_TRUE(walker);
  walker->SetMotion("RUN_%d", true, 0);
  EXPECT_EQ("RUN_4", walker->CurrentMotion());  // facing the camera's way
  EXPECT_TRUE(walker->Sprite()->flags & ISprite::kLoop);
  // Two steps of 0.1 bring the run to 0.2. The 0.03 after the turn makes 0.23, still inside one
  // cycle if RUN_6 lasts the 0.24 measured for RUN_2 below, so a restart would show as 0.03.
  walker->Update(0.1);
  walker->Update(0.1);
  EXPECT_NEAR(0.2, walker->Sprite()->totalTime, 1e-9);
  walker->SetYaw(90 * kDegree);
  walker->Update(0.03);
  // In mode -8 the picture is the nearest 45 degree step plus 4, modulo 8: yaw 0 gives 4, and 90
  // degrees gives 2 + 4 = 6. Only the number in the name changes, so the motion counts as the same
  // one and keeps its time.
  EXPECT_EQ("RUN_6", walker->CurrentMotion());
  EXPECT_NEAR(0.23, walker->Sprite()->totalTime, 1e-9);
  // A different motion starts from its given time without waiting for an Update, and passing false
  // clears the loop flag the run had set.
  walker->SetMotion("STAND_%d", false, 0);
  EXPECT_EQ("STAND_6", walker->CurrentMotion());
  EXPECT_EQ("STAND_6", walker->Sprite()->animation);
  EXPECT_NEAR(0.0, walker->Sprite()->totalTime, 1e-9);
  EXPECT_FALSE(walker->Sprite()->flags & ISprite::kLoop);
  // A start time is an offset into the new motion.
  walker->SetMotion("RUN_%d", true, 0.1);
  EXPECT_NEAR(0.1, walker->Sprite()->totalTime, 1e-9);
}

TEST_F(FigureObjectTest, MotionLengthsAndPlacement) {
  auto walker = Walker(-8);
  ASSERT_TRUE(walker);
  // A motion the sprite doesn't have has length 0 rather than raising an error. A null name,
  // further down, asks for the motion now playing.
  EXPECT_DOUBLE_EQ(0.0, walker->GetMotionLength("WALK_0"));
  EXPECT_NEAR(0.24, walker->GetMotionLength("RUN_2"), 1e-9);
  walker->SetMotion("STAND_%d", true, 0);
  EXPECT_NEAR(0.5, walker->GetMotionLength(nullptr), 1e-9);

  pashen::SObjectDesc desc = walker->GetDesc();
  desc.scale = 2;
  desc.heightOffset = 0.5f;
  walker->SetDesc(desc);
  walker->SetPosition(1, 2, 3);
  walker->SetOffset(1, 0, 0);
  walker->SetScale(1, 3, 1);
  walker->SetColor(1, 0.5f, 0, 0.2f);
  walker->SetRotation(0, 0, 0.25f);
  // A step of zero passes the new values to the sprite without moving its motion on.
  walker->Update(0);
  const ISprite& s = *walker->Sprite();
  // Position, offset and height offset add up: x is 1 + 1 and y is 2 + 0.5. The height offset
  // isn't multiplied by the description's scale of 2, which would have put y at 3.
  EXPECT_EQ(D3DXVECTOR3(2, 2.5f, 3), D3DXVECTOR3(s.x, s.y, s.z));
  // The description's scale multiplies the object's own: 2 * 1 across and 2 * 3 upward.
  EXPECT_FLOAT_EQ(2.0f, s.scaleX);
  EXPECT_FLOAT_EQ(6.0f, s.scaleY);
  // Packed as ARGB: alpha 0.2 is 51 or 0x33, red is 0xFF, green 0.5 rounds to 0x80 and blue is 0.
  EXPECT_EQ(0x33FF8000u, s.color);
  EXPECT_FLOAT_EQ(0.25f, s.rotation);
  // An inactive figure keeps still.
  walker->SetFlags(pashen::CObject::kVisible);
  walker->SetPosition(9, 9, 9);
  walker->Update(0.1);
  // x is still 2 from the earlier update. Had the inactive figure moved, it would be 9 + 1 = 10.
  EXPECT_EQ(1.0f, walker->Sprite()->x - 1.0f);
}

// Positive modes reuse pictures by mirroring those below 180 degrees; negative modes have a
// picture for each side and never mirror in these rows. So 45 degrees is picture 3 mirrored in
// mode 4 but picture 5 in mode -4. A mode outside the known set, such as 3, falls back to picture
// 0 unmirrored.
TEST_F(FigureObjectTest, PicturesByDirectionMode) {
  const struct {
    int mode;
    float degrees;
    int index;
    bool mirrored;
  } cases[] = {{1, 100, 1, false}, {2, 100, 1, true},   {2, 200, 1, false}, {4, 45, 3, true},   {4, 135, 1, true},
               {4, 225, 1, false}, {4, 315, 3, false},  {8, 45, 3, true},   {8, 90, 2, true},   {8, 135, 1, true},
               {8, 180, 0, false}, {8, 225, 1, false},  {8, 270, 2, false}, {8, 315, 3, false}, {8, 0, 4, false},
               {-1, 90, 0, false}, {-2, 90, 1, false},  {-2, 270, 7, false}, {-4, 45, 5, false}, {-4, 135, 7, false},
               {-4, 225, 1, false}, {-4, 315, 3, false}, {-8, 45, 5, false}, {-8, 180, 0, false}, {-8, 350, 4, false},
               {3, 90, 0, false}};
  for (const auto& c : cases) {
    const pashen::SpritePicture p = pashen::SpritePictureFor(c.mode, c.degrees);
    EXPECT_EQ(c.index, p.index) << c.mode << " " << c.degrees;
    EXPECT_EQ(c.mirrored, p.mirrored) << c.mode << " " << c.degrees;
  }
}

TEST_F(FigureObjectTest, ModelsPlayTheirMotionsAndTakeTheColour) {
  files_.Raw("mesh\\figure.x", test_support::kSkinnedModelText);
  files_.Png("mesh\\body.png", 2, 2);
  auto figure = std::static_pointer_cast<CModelObj>(pashen::CreateSceneObject(pashen::kModelObjectKind, "figure.x"));
  ASSERT_TRUE(figure);
  CModel* model = figure->Map()->Model();
  // Both flags must be clear on a model loaded as a figure, even though its file has a motion one
  // second long.
  EXPECT_FALSE(model->m_Flags & CModel::kClockSynced);
  EXPECT_FALSE(model->m_Flags & CModel::kAnimated);
  EXPECT_NEAR(1.0, figure->GetMotionLength("Walk"), 1e-6);
  EXPECT_DOUBLE_EQ(0.0, figure->GetMotionLength("Fly"));
  figure->SetMotion("Jump", false, 0);
  EXPECT_EQ("Jump", figure->CurrentMotion());
  // A motion that doesn't loop holds its last frame. Setting a looping one afterwards has to clear
  // that flag again, or the hold would carry over.
  EXPECT_TRUE(model->Object()->flags & D3DObject::kHoldLastFrame);
  EXPECT_EQ(model->Object()->FindAnimation("Jump"), model->Object()->animation);
  figure->SetMotion("Walk", true, 0);
  EXPECT_FALSE(model->Object()->flags & D3DObject::kHoldLastFrame);
  figure->Update(0.5);
  EXPECT_EQ("Walk", figure->CurrentMotion());

  files_.Raw("mesh\\quad.x", kColouredQuad);
  auto quad = std::static_pointer_cast<CModelObj>(pashen::CreateSceneObject(pashen::kModelObjectKind, "quad.x"));
  ASSERT_TRUE(quad);
  quad->SetColor(1, 0.5f, 0, 1);
  quad->SetPosition(3, 0, 0);
  quad->Update(0.1);
  ID3DXMesh* mesh = quad->Map()->Model()->RootFrame()->pMeshContainer->MeshData.pMesh;
  // The byte offset of the colour inside a vertex, negative if the mesh has none. The quad's file
  // declares vertex colours so that there is something to write to.
  const INT offset = D3DMesh::FindDeclElement(mesh, D3DDECLUSAGE_COLOR, 0);
  ASSERT_GE(offset, 0);
  for (DWORD v = 0; v < mesh->GetNumVertices(); ++v) {
    DWORD colour = 0;
    // Vertices lie one stride apart in a plain byte buffer, so the colour is copied out rather
    // than read through a DWORD pointer. The file's colours are all white, so 0xFFFF8000 can only
    // come from SetColor.
    std::memcpy(&colour, mesh->vertex_bytes().data() + v * mesh->GetNumBytesPerVertex() + offset, 4);
    EXPECT_EQ(0xFFFF8000u, colour) << v;
  }
  // _41 is the x translation of a Direct3D row-vector matrix.
  EXPECT_FLOAT_EQ(3.0f, quad->Map()->Model()->World()._41);
}

}  // namespace
