// The effect test scene on the sample's training field: the scene made under
// the story and begun on top of it, its step, the process drawn beneath it,
// the field object's stage drawing, and the controls through the frame's
// input record and the headless pointer.
#include "field/objects/eff_test.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

#include "core/field3d.h"
#include "core/frame_input.h"
#include "field/field_definition.h"
#include "field/material_extension.h"
#include "field/model.h"
#include "field/objects/camera_object.h"
#include "field/objects/field_object.h"
#include "field/objects/figure_objects.h"
#include "field/render_state.h"
#include "host/input/input_types.h"
#include "platform/d3d/d3d_object.h"
#include "scenario/state/ScenarioState.h"
#include "scenario/state/ScriptVariables.h"
#include "tests/platform/d3d/d3d_fixture.h"
#include "tests/support/build_paths.h"
#include "tests/support/core_surroundings_double.h"
#include "tests/support/log_capture.h"
#include "tests/support/main_window.h"

namespace {

namespace stdfs = std::filesystem;
using ostrel::input_info::frame_input;
using ostrel::input_info::reading_t;
using Lines = std::vector<std::string>;

// Below the 1 / 12 second at which ClampedStep cuts off, so without a speed-up the scene advances
// by exactly this much per frame.
constexpr double kFrame = 1.0 / 30.0;
// Names are relative to the mesh folder and carry no extension, the form EffTestCreate and
// EffTestAddObject take.
constexpr const char* kField = "map\\TR01\\TR01_field";
constexpr const char* kWalker = "TR01\\TR01_walker";
constexpr const char* kBlock = "map\\D01\\D01_14a";

// Binary mode keeps the pictures' bytes as they are. A file that cannot be opened gives an empty
// string and no error here.
std::string ReadSample(const stdfs::path& path) {
  std::ifstream f(path, std::ios::binary);
  std::ostringstream s;
  s << f.rdbuf();
  return s.str();
}

// A process that notes when it is drawn, and whether the scene was visible
// meanwhile.
class NotedProcess : public CProcess {
 public:
  // The list is borrowed and must outlive the process. Several processes share one list, so it
  // also records the order in which they are drawn.
  NotedProcess(const char* name, Lines* drawn) : CProcess(name), drawn_(drawn) {}
  int Draw() override {
    // The pointer is tested first because a process may be drawn while there is no scene at all.
    const bool sceneVisible = pashen::EffTestProcess && pashen::EffTestProcess->visible;
    drawn_->push_back(std::string(name) + (sceneVisible ? " (scene visible)" : ""));
    return 1;
  }

 private:
  Lines* drawn_;
};

// A scene object that notes its drawing.
class NotedObject : public pashen::CObject {
 public:
  // The tag tells several of these objects apart after the scene list has changed.
  explicit NotedObject(Lines* lines, int tag = 0) : lines_(lines) { SetTag(tag); }
  void Draw(int pass, int layer) override {
    lines_->push_back("draw " + std::to_string(pass) + " " + std::to_string(layer));
  }
  void DrawShadow() override { lines_->push_back("shadow"); }

 private:
  Lines* lines_;
};

class EffTestScene : public d3d_test::DeviceTest {
 protected:
  void SetUp() override {
    DeviceTest::SetUp();
    saved_ = g_FieldSetting;
    const std::string sample = std::string(test_support::source_dir) + "/sample/";
    for (const char* folder : {"mesh/map/TR01", "sprite/TR01"})
      for (const auto& e : stdfs::directory_iterator(sample + folder))
        files_.Raw(std::string(folder) + "/" + e.path().filename().string(), ReadSample(e.path()));
    // The block's text file is supplied on purpose: the test that its extension is not read would
    // prove nothing if the file were missing.
    for (const char* name : {"D01_14a.x", "D01_14a.txt", "D01_wall.png", "D01_rune.png"})
      files_.Raw(std::string("mesh/map/D01/") + name, ReadSample(sample + "mesh/map/D01/" + name));
    // The process enters itself in ProcessVector, and TearDown deletes whatever is listed there,
    // so script_ is a plain pointer that owns nothing.
    script_ = new NotedProcess("Script", &drawn_);
  }
  void TearDown() override {
    // The scene is ended through its own release first, which also sets EffTestProcess to null.
    // Deleting it in the loop below instead could leave that pointer dangling.
    pashen::EffTestRelease();
    while (!ProcessVector.empty()) delete ProcessVector.back();
    pashen::SceneObjects().clear();
    g_FieldSetting = saved_;
    // The device goes last, after the processes and scene objects that were drawing with it.
    DeviceTest::TearDown();
  }

  // Valid only after a successful EffTestCreate, as the pointer is not checked. The reference ends
  // with the scene, so it must not be kept across a release or a second create.
  pashen::CEffTest& Scene() { return *pashen::EffTestProcess->GetMain(); }
  std::shared_ptr<pashen::CObject> Figure() { return Scene().Player(); }

  // One frame of the begun scene with these controls down.
  void Frame(const reading_t& r) {
    frame_input().connected = true;
    // The reading has to be stepped before Update, which takes the controls from this record. It
    // states what is held in this frame, so a frame with an empty reading lets everything go, and
    // a click takes two frames.
    frame_input().step(r);
    pashen::EffTestProcess->Update(kFrame);
  }
  static reading_t Keys(std::initializer_list<BYTE> keys) {
    reading_t r;
    for (BYTE k : keys) r.keys[k] = true;
    return r;
  }
  // Button 0 is the left one and button 1 the right one in the tests below.
  static reading_t Buttons(std::initializer_list<int> buttons) {
    reading_t r;
    for (int b : buttons) r.mouse[static_cast<std::size_t>(b)] = true;
    return r;
  }
  bool SceneOnTop() const { return GetTopProcess() == pashen::EffTestProcess; }

  d3d_test::PictureFiles files_;
  SFieldSetting saved_;
  Lines drawn_;
  CProcess* script_ = nullptr;
};

TEST_F(EffTestScene, StepsAreClampedAndCtrlOrTheThirdPadButtonSpeedThemUp) {
  const struct {
    const char* name;
    double dt;
    BYTE key;  // 0: none
    bool padButton;
    // The speed-up multiplies by four and the limit comes after it: 0.01 * 4 = 0.04, but 0.05 * 4
    // = 0.2 is cut to 1 / 12. A step that is not finite counts as 0, so it cannot spoil positions
    // or timers.
    double step;
  } cases[] = {
      {"a long frame", 0.5, 0, false, 1.0 / 12.0},
      {"a short frame", 0.02, 0, false, 0.02},
      {"Ctrl", 0.01, DIK_LCONTROL, false, 0.04},
      {"right Ctrl, clamped", 0.05, DIK_RCONTROL, false, 1.0 / 12.0},
      {"the third pad button", 0.01, 0, true, 0.04},
      {"not a number", std::numeric_limits<double>::quiet_NaN(), 0, false, 0.0},
      {"no end", std::numeric_limits<double>::infinity(), 0, false, 0.0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // A fresh reading per row, so a key of the row before is not still held.
    reading_t r;
    if (c.key) r.keys[c.key] = true;
    r.pad[2] = c.padButton;
    frame_input().step(r);
    EXPECT_DOUBLE_EQ(c.step, pashen::CEffTest::ClampedStep(c.dt));
  }
}

TEST_F(EffTestScene, IsMadeUnderTheStoryWithASpriteFigureOnItsWayMesh) {
  ASSERT_TRUE(pashen::EffTestCreate(kField, kWalker));
  ASSERT_NE(nullptr, pashen::EffTestProcess);
  // It waits under the story until it is begun.
  EXPECT_EQ(script_, GetTopProcess());
  EXPECT_TRUE(pashen::EffTestProcess->active && pashen::EffTestProcess->visible);

  pashen::CEffTest& scene = Scene();
  // The kind of figure follows from the data that was named: the walker gives a sprite object,
  // while the block in the next test gives a model object.
  auto figure = std::dynamic_pointer_cast<pashen::CSpriteObj>(Figure());
  ASSERT_TRUE(figure);
  EXPECT_EQ(pashen::kTagPlayer, figure->GetTag());
  EXPECT_EQ(4, figure->GetDesc().directionMode);
  EXPECT_FLOAT_EQ(2.0f, figure->GetDesc().shadowRadius);
  EXPECT_FLOAT_EQ(8.0f, figure->GetDesc().extentHeight);
  EXPECT_EQ(4, figure->GetDirection());
  // The motion is kept as a pattern with its number still open, so the name stays the same
  // whichever way the figure faces.
  EXPECT_EQ("STAND_%d", figure->DesiredMotion());

  // The field, without an animation to start, and its way mesh: the walker
  // stands on the yard where the figure is.
  auto field = scene.Field();
  ASSERT_TRUE(field);
  EXPECT_EQ(pashen::kTagMap, field->GetTag());
  ASSERT_EQ(1u, field->Models().size());
  EXPECT_FALSE(field->Models().front()->Model()->Object()->controller);
  ASSERT_NE(nullptr, scene.WayMesh());
  // A face index of 0 or more shows that the walker has found a triangle to stand on, and the
  // figure takes over its position exactly.
  EXPECT_GE(scene.Walker().face, 0);
  EXPECT_EQ(scene.Walker().position, figure->GetPosition());

  // The camera follows the figure, looking at it from the field's distance.
  auto camera = scene.Camera();
  ASSERT_TRUE(camera);
  EXPECT_EQ(pashen::kTagCamera, camera->GetTag());
  EXPECT_EQ(pashen::kTagPlayer, camera->GetMode());
  // The camera looks at a point above the feet: 2.6666667 is a third of the figure's height of 8
  // checked above.
  EXPECT_FLOAT_EQ(figure->GetPosition().y + 2.6666667f, g_FieldSetting.cameraTarget.y);
  EXPECT_FLOAT_EQ(60.0f, camera->GetDistance());
}

// A model turns as a whole and needs no picture per direction, so its direction mode is 0. It also
// has a smaller shadow than the sprite and no sprite figure to ask for.
TEST_F(EffTestScene, AModelFigureFacesTheSecondDirection) {
  ASSERT_TRUE(pashen::EffTestCreate(kField, kBlock));
  auto figure = std::dynamic_pointer_cast<pashen::CModelObj>(Figure());
  ASSERT_TRUE(figure);
  EXPECT_EQ(0, figure->GetDesc().directionMode);
  EXPECT_FLOAT_EQ(1.0f, figure->GetDesc().shadowRadius);
  EXPECT_EQ(2, figure->GetDirection());
  EXPECT_FALSE(Scene().SpriteFigure());
}

TEST_F(EffTestScene, AFieldOrFigureThatDoesNotLoadLeavesNothingToBegin) {
  const struct {
    const char* name;
    const char* field;
    const char* model;
    // The log line ends in two numbers, the first going with the field and the second with the
    // figure. A missing field gives -10 0, a missing figure 0 -1, and null names give 0 0.
    const char* logged;
  } cases[] = {
      {"no field", "map\\TR01\\none", kWalker, "error: is not 3d-data. -10 0"},
      {"no figure", kField, "TR01\\nobody", "error: is not 3d-data. 0 -1"},
      {"nothing named", nullptr, nullptr, "error: is not 3d-data. 0 0"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    test_support::log_capture_t log;
    EXPECT_FALSE(pashen::EffTestCreate(c.field, c.model));
    EXPECT_NE(std::string::npos, log.text().find(c.logged)) << log.text();
    EXPECT_EQ(nullptr, pashen::EffTestProcess);
    // A scene without its figure on top would keep every key: none begins.
    EXPECT_FALSE(pashen::EffTestBegin());
    EXPECT_FALSE(SceneOnTop());
  }
  // A scene made before goes with the failed one.
  ASSERT_TRUE(pashen::EffTestCreate(kField, kWalker));
  // Creating drops the old scene even when the new one fails, so a failed call must not be taken
  // as leaving the former scene usable.
  EXPECT_FALSE(pashen::EffTestCreate(nullptr, nullptr));
  EXPECT_FALSE(pashen::EffTestBegin());
}

// Each entry point has to cope with a null EffTestProcess, because callers may use them with no
// scene made. The process list must still hold just the story afterwards.
TEST_F(EffTestScene, WithoutASceneNothingBeginsOrIsCaptured) {
  EXPECT_FALSE(pashen::EffTestBegin());
  pashen::EffTestCapture();
  pashen::EffTestSetEnable(true);
  EXPECT_FALSE(pashen::EffTestAddObject(kBlock, 0, 0, 0, 1, 1, 1, 0, 0, 0));
  pashen::EffTestRelease();
  EXPECT_EQ(nullptr, pashen::EffTestProcess);
  EXPECT_EQ(1u, ProcessVector.size());
}

TEST_F(EffTestScene, ASecondSceneReplacesTheFirstAndReleaseEndsIt) {
  ASSERT_TRUE(pashen::EffTestCreate(kField, kWalker));
  ASSERT_TRUE(pashen::EffTestCreate(kField, kBlock));
  // Counted in the process list and not read from EffTestProcess, since a first scene left behind
  // there would go unnoticed behind the new pointer.
  int scenes = 0;
  for (CProcess* p : ProcessVector) scenes += p->is_named("EffTest") ? 1 : 0;
  EXPECT_EQ(1, scenes);
  EXPECT_TRUE(std::dynamic_pointer_cast<pashen::CModelObj>(Figure()));

  pashen::EffTestSetEnable(false);
  EXPECT_FALSE(pashen::EffTestProcess->active || pashen::EffTestProcess->visible);
  // Begin switches a disabled scene on again as well as raising it, so no separate call to enable
  // it is needed.
  EXPECT_TRUE(pashen::EffTestBegin());
  EXPECT_TRUE(pashen::EffTestProcess->active && pashen::EffTestProcess->visible);
  EXPECT_TRUE(SceneOnTop());

  // Its way mesh goes with it, and the mesh loaded before it is the
  // current one again.
  CollisionMesh* before = nullptr;
  // This mesh becomes current while a scene with a way mesh of its own exists. The create that
  // follows drops that older scene, so taking away a mesh that is not the current one must leave
  // the rest in order.
  ASSERT_EQ(S_OK, Collision_Load(&before, "mesh\\map\\TR01\\TR01_fieldwayB.x"));
  ASSERT_TRUE(pashen::EffTestCreate(kField, kWalker));
  EXPECT_NE(before, CollisionMesh::Current());
  pashen::EffTestRelease();
  EXPECT_EQ(nullptr, pashen::EffTestProcess);
  EXPECT_EQ(1u, ProcessVector.size());
  EXPECT_TRUE(pashen::SceneObjects().empty());
  EXPECT_EQ(before, CollisionMesh::Current());
  // The test holds its own reference from Collision_Load. It is let go after the comparison, as
  // the mesh has to be alive for that.
  before->Release();
}

TEST_F(EffTestScene, TheMouseMovingOverTheBegunSceneShowsTheCursor) {
  // A reference and not a copy, so the calls made later in the test appear in it.
  const std::vector<int>& modes = ostrel::test::core_surroundings_double_t::get().cursor_modes;
  ASSERT_TRUE(pashen::EffTestCreate(kField, kWalker));
  // Under the story it leaves the cursor alone.
  EXPECT_EQ(1, pashen::EffTestProcess->WindowMessage(nullptr, 0x200, 0, 0));
  EXPECT_TRUE(modes.empty());
  ASSERT_TRUE(pashen::EffTestBegin());
  // The message 0x200 is the window's mouse move. Both calls return 1, but just the one made after
  // Begin sets a cursor mode.
  EXPECT_EQ(1, pashen::EffTestProcess->WindowMessage(nullptr, 0x200, 0, 0));
  EXPECT_EQ(std::vector<int>{1}, modes);
}

TEST_F(EffTestScene, ObjectsAreRefusedOutsideTheMeshFolderOrAtNoNumber) {
  ASSERT_TRUE(pashen::EffTestCreate(kField, kWalker));
  constexpr float nan = std::numeric_limits<float>::quiet_NaN();
  constexpr float inf = std::numeric_limits<float>::infinity();
  const struct {
    const char* name;
    const char* path;
    // Position x, scale x and the turn about y stand for their groups; the other six numbers stay
    // fixed and finite.
    float x, sx, ry;
    bool added;
  } cases[] = {
      {"a block", kBlock, 6, 1, 0.5f, true},
      {"climbing out", "..\\mesh\\map\\D01\\D01_14a", 0, 1, 0, false},
      {"from the root", "\\map\\D01\\D01_14a", 0, 1, 0, false},
      {"a drive", "c:\\map\\D01\\D01_14a", 0, 1, 0, false},
      {"no name", nullptr, 0, 1, 0, false},
      {"not there", "map\\D01\\none", 0, 1, 0, false},
      {"a position of no number", kBlock, nan, 1, 0, false},
      {"a scale without end", kBlock, 0, inf, 0, false},
      {"a turn of no number", kBlock, 0, 1, nan, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The path is judged by its form and not by where it leads: the climbing one would come back
    // to the very block that is accepted in the first row, and it is refused all the same.
    EXPECT_EQ(c.added, pashen::EffTestAddObject(c.path, c.x, 0, -12, c.sx, 1, 1, 0, c.ry, 0));
  }
  // The block is drawn as it is: its extension file, which would add its
  // rune over the stone, is not read.
  auto field = Scene().Field();
  // The field and one block: the refused calls have left no half-made model behind.
  ASSERT_EQ(2u, field->Models().size());
  CModel* block = field->Models().back()->Model();
  int subsets = 0, added = 0;
  block->VisitSubsets(
      [&](CModel*, D3DXFRAME*, D3DXMESHCONTAINER*, SSubsetInfo* r, void*) {
        // A subset may come without a record, so the pointer is tested before use.
        if (r) ++subsets;
        if (r && r->blend == kBlendAdd) ++added;
        return 1;
      },
      nullptr);
  // Finding both subsets shows that the visitor ran, which gives the zero below its meaning.
  EXPECT_EQ(2, subsets);
  EXPECT_EQ(0, added);
}

TEST_F(EffTestScene, ObjectsMarkedForRemovalLeaveAtTheEndOfTheStep) {
  ASSERT_TRUE(pashen::EffTestCreate(kField, kWalker));
  Lines unused;
  auto& objects = pashen::SceneObjects();
  objects.clear();
  for (int tag = 1; tag <= 4; ++tag) objects.push_back(std::make_shared<NotedObject>(&unused, tag));
  // The removal bit is added to the flags already there, as a plain assignment would also clear
  // the active bit and the others.
  objects[0]->SetFlags(objects[0]->Flags() | pashen::CObject::kRemove);
  objects[2]->SetFlags(objects[2]->Flags() | pashen::CObject::kRemove);
  pashen::EffTestProcess->Update(kFrame);
  ASSERT_EQ(2u, objects.size());
  // The first and third objects go, and the remaining two keep their order, which is also the
  // order they are held in for drawing.
  EXPECT_EQ(2, objects[0]->GetTag());
  EXPECT_EQ(4, objects[1]->GetTag());
}

TEST_F(EffTestScene, TheProcessBeneathIsTheStoryAndWhatStandsOverItButNoSystemMenu) {
  ASSERT_TRUE(pashen::EffTestCreate(kField, kWalker));
  const struct {
    const char* name;
    std::vector<const char*> above;  // over the story, bottom up
    bool story;
    // The order matters: the camp is drawn before the story. The system menu and the title are
    // passed over, and a story that is not visible is not drawn either.
    Lines drawn;
  } cases[] = {
      {"the story alone", {}, true, {"Script"}},
      {"a system menu over it", {"SystemMenu"}, true, {"Script"}},
      {"the camp over it", {"SystemMenu", "Camp"}, true, {"Camp", "Script"}},
      {"no story", {"Camp", "Title"}, false, {"Camp"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<CProcess*> made;
    for (const char* name : c.above) made.push_back(new NotedProcess(name, &drawn_));
    script_->visible = c.story;
    // New processes are placed over the scene, and it draws what is beneath it only while it is on
    // top, so it is raised after they are made.
    MoveProcessToTop(pashen::EffTestProcess);
    drawn_.clear();
    pashen::EffTestProcess->Draw();
    // None of the names carries "(scene visible)": the scene hides itself while it draws the
    // others, and the next check sees that it shows itself again.
    EXPECT_EQ(c.drawn, drawn_);
    EXPECT_TRUE(pashen::EffTestProcess->visible);
    // Deleting takes them out of the process list, so the next row starts with the story and the
    // scene alone.
    for (CProcess* p : made) delete p;
  }
  // Not on top, it draws nothing beneath it.
  MoveProcessToTop(script_);
  drawn_.clear();
  pashen::EffTestProcess->Draw();
  EXPECT_TRUE(drawn_.empty());
}

// ---- The field object's stages ---------------------------------------------

TEST_F(EffTestScene, FiguresDrawAfterTheirBlendGroupsInEveryScenePassButNoShadowPass) {
  Lines lines;
  auto field = std::make_shared<pashen::CEffFieldObj>();
  pashen::SceneObjects().push_back(std::make_shared<NotedObject>(&lines));
  // Stage 9 draws two passes in a row, stages 13 and 14 one each, and the figures' own shadows
  // come last, after pass 3. Every call is for layer 1.
  const Lines figures = {"9: draw 0 1", "9: draw 1 1", "13: draw 2 1", "14: draw 3 1", "14: shadow"};
  const struct {
    const char* name;
    std::uint32_t passFlags;
    Lines drawn;
  } cases[] = {
      {"main", 0, figures},
      {"reflection", 0x20, figures},
      {"under water", 0x4000000, figures},
      {"shadow map", 0x10000000, {}},
      {"shadow receivers", 0x20000000, {}},
  };
  // A transform that differs from the identity, so that a shadow pass resetting or changing the
  // world matrix would be seen.
  D3DXMATRIX moved;
  D3DXMatrixTranslation(&moved, 1, 2, 3);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    lines.clear();
    // Set again for each row, since a scene pass is free to change it.
    device()->SetTransform(D3DTS_WORLD, &moved);
    Lines drawn;
    // Stages at which nothing is expected are walked too, so an object drawn at the wrong one
    // appears in the list with that stage's number.
    for (int stage : {32, 1, 8, 9, 10, 11, 12, 13, 14, 15}) {
      lines.clear();
      EXPECT_EQ(1, field->DrawObjectsPass(stage, c.passFlags, nullptr));
      for (const std::string& l : lines) drawn.push_back(std::to_string(stage) + ": " + l);
    }
    EXPECT_EQ(c.drawn, drawn);
    if (c.drawn.empty()) {
      // A shadow pass leaves the world transform as it was.
      D3DXMATRIX world;
      device()->GetTransform(D3DTS_WORLD, &world);
      EXPECT_EQ(0, std::memcmp(&world, &moved, sizeof world));
    }
  }
}

TEST_F(EffTestScene, TheFieldDrawsItsFramesThroughItsStageCallbackAndGivesItBack) {
  ASSERT_TRUE(pashen::EffTestCreate(kField, kWalker));
  Lines lines;
  // Added after the create, as a marker among the scene's real objects. Its first and last passes
  // turning up shows that the field went through the stages.
  pashen::SceneObjects().push_back(std::make_shared<NotedObject>(&lines));
  const RECT screen{0, 0, 1280, 720};
  Scene().Field()->DrawField(&screen, nullptr);
  EXPECT_NE(lines.end(), std::find(lines.begin(), lines.end(), "draw 0 1"));
  EXPECT_NE(lines.end(), std::find(lines.begin(), lines.end(), "draw 3 1"));
  // The callback is there just for the length of the drawing. Left behind, it would be called for
  // a field drawn by someone else, perhaps after this object is gone.
  EXPECT_FALSE(GetFieldRenderState().stageCallback);
  // The viewport is the whole back buffer again, the aspect the rectangle's.
  EXPECT_EQ(1280u, g_D3DApplication->viewport.Width);
  EXPECT_FLOAT_EQ(1280.0f / 720.0f, g_FieldSetting.aspect);
}

// ---- The controls ----------------------------------------------------------

class EffTestControls : public EffTestScene {
 protected:
  void SetUp() override {
    EffTestScene::SetUp();
    ASSERT_TRUE(pashen::EffTestCreate(kField, kWalker));
    ASSERT_TRUE(pashen::EffTestBegin());
    // Cleared first, so that a 1 found later must come from leaving the scene.
    Script::SetVar("Result", 0);
    window_.move_pointer(640, 360);
    // An empty frame lets the scene see all controls up and the pointer at the middle before a
    // test presses anything, so the first movement is measured from there.
    Frame({});
  }
  test_support::main_window_t window_;
};

TEST_F(EffTestControls, EscapeLeavesAtOnceWithResultOne) {
  Frame(Keys({DIK_ESCAPE}));
  // Leaving puts the story back on top and hands it the result through the script variable, while
  // the scene itself stays in existence.
  EXPECT_EQ(script_, GetTopProcess());
  EXPECT_EQ(1, Script::GetVar("Result"));
  EXPECT_EQ("STAND_%d", std::static_pointer_cast<pashen::CSpriteObj>(Figure())->DesiredMotion());
  // Left, it waits for the controls to be let go before it takes any again.
  EXPECT_TRUE(Scene().WaitingForRelease());
}

TEST_F(EffTestControls, ARightClickLeavesButARightDragTurnsTheCamera) {
  const float azimuth = g_FieldSetting.azimuth;
  Frame(Buttons({1}));
  window_.move_pointer(643, 360);
  Frame(Buttons({1}));
  Frame({});
  EXPECT_TRUE(SceneOnTop());
  // Three pixels at a quarter of a degree each make 0.75 degrees, about 0.0131 radians. The
  // movement turns the press into a drag, so letting go does not leave the scene.
  EXPECT_FLOAT_EQ(azimuth + 3 * 3.1415927f / 180 * 0.25f, g_FieldSetting.azimuth);

  // Pressed and let go without any movement in between: this is the click that leaves.
  Frame(Buttons({1}));
  Frame({});
  EXPECT_EQ(script_, GetTopProcess());
  EXPECT_EQ(1, Script::GetVar("Result"));
}

TEST_F(EffTestControls, BothButtonsZoomAndTheLeftAloneWalksToTheCursor) {
  const float distance = g_FieldSetting.distance;
  Frame(Buttons({0, 1}));
  window_.move_pointer(640, 370);
  Frame(Buttons({0, 1}));
  // Moving down by 10 pixels adds 10 * pi / 180 * 64, about 11.17, to the distance, so the camera
  // draws back.
  EXPECT_FLOAT_EQ(distance + 10 * 3.1415927f / 180 * 64, g_FieldSetting.distance);

  // The right button's release ends that step; the next one with both
  // buttons up lets the left button walk again.
  Frame({});
  Frame({});
  // A drawn frame sets the camera the cursor is read through.
  pashen::EffTestProcess->Draw();
  const D3DXVECTOR3 from = Figure()->GetPosition();
  window_.move_pointer(640, 700);  // below the figure: towards the camera
  Frame(Buttons({0}));
  Frame(Buttons({0}));
  EXPECT_NE(from, Figure()->GetPosition());
}

TEST_F(EffTestControls, ShiftWithTheArrowsTurnsTheCameraAndTheArrowsAloneWalk) {
  const D3DXVECTOR3 from = Figure()->GetPosition();
  const float azimuth = g_FieldSetting.azimuth;
  Frame(Keys({DIK_LSHIFT, DIK_RIGHT}));
  // A quarter turn per second, 3 degrees in one frame; the right arrow lowers the azimuth.
  EXPECT_FLOAT_EQ(azimuth - static_cast<float>(kFrame * 3.1415927 / 2), g_FieldSetting.azimuth);
  EXPECT_EQ(from, Figure()->GetPosition());

  const float elevation = g_FieldSetting.elevation;
  Frame(Keys({DIK_RSHIFT, DIK_UP}));
  // 0.4363323 is 25 degrees, again per second, so one frame adds about 0.0145 radians. The right
  // Shift key serves as well as the left one.
  EXPECT_FLOAT_EQ(elevation + static_cast<float>(kFrame * 0.4363323), g_FieldSetting.elevation);

  Frame(Keys({DIK_LEFT}));
  EXPECT_NE(from, Figure()->GetPosition());
  EXPECT_EQ("RUN_%d", std::static_pointer_cast<pashen::CSpriteObj>(Figure())->DesiredMotion());
}

TEST_F(EffTestControls, CWalksFreelyAndItsReleaseBringsTheWalkerBack) {
  // Far west with C held: off the yard, through its rim.
  for (int i = 0; i < 30; ++i) Frame(Keys({DIK_C, DIK_LEFT}));
  const D3DXVECTOR3 free = Figure()->GetPosition();
  // One step on the way mesh again: the walker jumps back under the figure
  // first, and the yard keeps it.
  Frame(Keys({DIK_LEFT}));
  const D3DXVECTOR3 kept = Figure()->GetPosition();
  EXPECT_NE(free, kept);
  EXPECT_EQ(Scene().Walker().position, kept);
  EXPECT_LT(std::fabs(kept.x), 20.0f);
  EXPECT_LT(std::fabs(kept.z), 20.0f);
  // The thirty frames make one second of walking. A gap of more than 1 shows that the figure had
  // really left the yard, so the check above is not met just by standing still.
  EXPECT_GT(std::fabs(free.x - kept.x) + std::fabs(free.z - kept.z), 1.0f);
}

TEST_F(EffTestControls, TheTypedWordSwitchesTheTestModeInEitherCase) {
  const bool before = pashen::EffTestState().testMode;
  // Two switches bring the mode back to where it was, which matters because EffTestState outlives
  // the scene. The first text has other letters in front, so the word is found within what was
  // typed.
  for (const char* typed : {"xxtestmode", "TESTMODE"}) {
    SCOPED_TRACE(typed);
    const bool was = pashen::EffTestState().testMode;
    Script::GetScenarioState().typedKeys = typed;
    Frame({});
    EXPECT_NE(was, pashen::EffTestState().testMode);
    // The typed keys are emptied once the word is found, otherwise the mode would switch again in
    // the next frame.
    EXPECT_TRUE(Script::GetScenarioState().typedKeys.empty());
  }
  EXPECT_EQ(before, pashen::EffTestState().testMode);
}

TEST_F(EffTestControls, TheDirectionKeysAndTheStickMakeTheMoveAxis) {
  using Axis = std::optional<std::pair<std::int32_t, std::int32_t>>;
  const struct {
    const char* name;
    std::vector<BYTE> keys;
    std::int32_t stickX, stickY;
    // Right and down are positive, with 1000 for a held key. Opposite keys cancel and count as
    // nothing. The stick's own values are added to the keys', so left with a stick at 600 gives
    // -1000 + 600 = -400, and the y of 100 passes because x is beyond the rest range.
    Axis axis;
  } cases[] = {
      {"nothing", {}, 0, 0, std::nullopt},
      {"down", {DIK_DOWN}, 0, 0, std::make_pair(0, 1000)},
      {"pad 2", {DIK_NUMPAD2}, 0, 0, std::make_pair(0, 1000)},
      {"pad 5 as pad 2", {DIK_NUMPAD5}, 0, 0, std::make_pair(0, 1000)},
      {"pad 9", {DIK_NUMPAD9}, 0, 0, std::make_pair(1000, -1000)},
      {"up and down", {DIK_UP, DIK_DOWN}, 0, 0, std::nullopt},
      {"a stick at rest", {}, 499, -499, std::nullopt},
      {"a stick pushed", {DIK_LEFT}, 600, 100, std::make_pair(-400, 100)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    reading_t r;
    for (BYTE k : c.keys) r.keys[k] = true;
    r.stick_x = c.stickX;
    r.stick_y = c.stickY;
    frame_input().step(r);
    EXPECT_EQ(c.axis, Scene().MoveAxis());
  }
  // A zero axis has no direction, and it must give a zero vector and not the result of dividing by
  // its length.
  EXPECT_EQ(D3DXVECTOR3(0, 0, 0), Scene().StickDirection(0, 0));
}

// The ten actions (Shift with 1 to 9 and 0) play their motions on the
// sample's walker; a one-shot action holds the figure still for its length.
TEST_F(EffTestControls, TheTenActionsPlayOnTheFigureForTheirLength) {
  const struct {
    BYTE key;
    const char* motion;
    double seconds;  // the motion's frames times its frame time
  } actions[] = {{DIK_1, "ATTACK0_%d", 0.48}, {DIK_2, "ATTACK10_%d", 0.45}, {DIK_3, "CAST0_%d", 0.45},
                 {DIK_4, "CAST1_%d", 0.75},   {DIK_5, "DAMAGE_%d", 0.36},   {DIK_6, "DEFENSE_%d", 0.6},
                 {DIK_7, "JUMP0_%d", 0.3},    {DIK_8, "JUMP1_%d", 0.4},     {DIK_9, "FAINT_%d", 0.8},
                 {DIK_0, "BASIC_%d", 0.45}};
  // Asks for the figure anew on each call. The static cast holds because this fixture creates the
  // scene with the walker, which gives a sprite object.
  const auto motion = [this] { return std::static_pointer_cast<pashen::CSpriteObj>(Figure())->DesiredMotion(); };
  for (const auto& a : actions) {
    SCOPED_TRACE(a.motion);
    Frame(Keys({DIK_LSHIFT, a.key}));
    EXPECT_EQ(a.motion, motion());
    // The frame that starts an action already counts: the first one lasts 0.48 seconds and has
    // 0.48 - 1 / 30, about 0.447, left after it.
    EXPECT_NEAR(a.seconds - kFrame, Scene().ActionTimer(), 1e-6);
    const D3DXVECTOR3 before = Figure()->GetPosition();
    Frame(Keys({DIK_DOWN}));
    EXPECT_EQ(a.motion, motion()) << "the action goes on";
    EXPECT_EQ(before, Figure()->GetPosition()) << "the figure keeps still";
    // Thirty frames are one second, longer than the longest action of 0.8, so a timer that never
    // ends fails the next check and does not hang the test.
    for (int i = 0; i < 30 && Scene().ActionTimer() > 0; ++i) Frame({});
    // The timer stops at exactly zero and does not run below it, although the lengths are not
    // whole numbers of frames.
    EXPECT_EQ(0.0, Scene().ActionTimer());
  }
  // A looping action (Z held) plays until the figure moves.
  Frame(Keys({DIK_LSHIFT, DIK_Z, DIK_2}));
  EXPECT_EQ(2, pashen::EffTestState().selectedAction);
  EXPECT_TRUE(pashen::EffTestState().actionLoop);
  // A looping action leaves the timer at zero. That is why the figure is free to move, and the
  // first step sets the selected action back to 0, which stands for none.
  EXPECT_EQ(0.0, Scene().ActionTimer());
  Frame(Keys({DIK_DOWN}));
  EXPECT_EQ(0, pashen::EffTestState().selectedAction);
}

}  // namespace
