// The Live2D functions on a story's stage, with the sample game's model made
// by its script as every fixture model: layers and their copies, motions,
// expressions and their seen marks, speed, memos, the skip catch-up and the
// release of the models, stands in their slots, the timelines on a model,
// and the reactions: the eyes on the cursor, touches, idle talk and the lips
// on the voices.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "base/main_window.h"
#include "base/smart_ptr.h"
#include "base/random.h"
#include "core/frame_input.h"
#include "host/live2d/cubism_target_point.h"
#include "host/win/headless/headless_win.h"
#include "host/win/win.h"
#include "platform/sound/DirectSound.h"
#include "scenario/state/MessageSettings.h"
#include "scenario/state/ScenarioState.h"
#include "scenario/state/GalleryMarks.h"
#include "scenario/layer/Layers.h"
#include "scenario/layer/SceneDraw.h"
#include "scenario/layer/Timeline.h"
#include "scenario/live2d/CL2DModel.h"
#include "scenario/live2d/LAppLive2DManager.h"
#include "scenario/live2d/Live2DContext.h"
#include "scenario/live2d/Live2DInteractions.h"
#include "scenario/ScenarioReset.h"
#include "scenario/voice/ListedSound.h"
#include "scenario/voice/Voice.h"
#include "script/LuaScript.h"
#include "script_api/ScriptAPI.h"
#include "tests/platform/sound/sound_fixture.h"
#include "tests/support/build_paths.h"
#include "tests/support/story_harness.h"
#include "tests/support/temp_roots.h"

namespace {

namespace fs = std::filesystem;

// The sample's model, made once by its script for the whole run.
struct sample_model_t {
  // The folder name ends in the steady clock's tick count, so a run doesn't meet the folder of an
  // earlier one.
  sample_model_t() : out(fs::temp_directory_path() / ("solmarch_l2d_" + std::to_string(std::chrono::steady_clock::now().time_since_epoch().count()))) {
    fs::create_directories(out);
    const std::string command = std::string(test_support::python) + " " + test_support::source_dir +
                                "/scripts/make_sample_live2d.py " + out.string() + " >/dev/null";
    // A script that ends with anything but 0 leaves made false. The constructor reports nothing
    // itself; SampleModel turns the flag into a test failure.
    made = std::system(command.c_str()) == 0;
  }
  // The error_code overload keeps remove_all from throwing on a file it can't delete; an exception
  // out of a destructor would end the program.
  ~sample_model_t() {
    std::error_code ignored;
    fs::remove_all(out, ignored);
  }
  fs::path out;
  bool made = false;
};

// The function-local static builds the model at the first call and deletes its folder when the
// program exits, so later tests share one copy. The flag is checked at each call, so every test
// that needs a model fails when the script did, not just the first.
const fs::path SampleModel() {
  static const sample_model_t model;
  EXPECT_TRUE(model.made);
  return model.out / "sora";
}

// A picture layer as the stand pictures and backgrounds are, without a device.
void PictureEntry(const char* name, std::int32_t kind) {
  Script::LayerEntry& e = Script::Layers().emplace_back();
  e.kind = kind;
  e.name = name;
  e.picture = com_ptr<Script::CLayer>::attach(new Script::CLayer());
}

// Keeps the names in the order they were marked and drops the flag's value, so a test can compare
// the whole list, duplicates included.
struct marks_double_t : Script::GalleryMarks {
  // A null name is stored as an empty string, because building a std::string from null is
  // undefined.
  void SetMeFlag(const char* name, bool) override { marks.emplace_back(name ? name : ""); }
  std::vector<std::string> marks;
};

// A model whose hit area "Head" covers a fixed rectangle of the screen.
class TouchableModel : public Script::CL2DModel {
 public:
  // Other area names return false and leave the four outputs untouched. With the rectangle from
  // 100 to 200 both ways, the tests' pointer at (150, 150) is inside and (50, 50) outside.
  bool GetHitAreaRect(const char* name, float& l, float& t, float& r, float& b) override {
    if (std::string(name) != "Head") return false;
    l = 100, t = 100, r = 200, b = 200;
    return true;
  }
};

LRESULT StageProc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
  return DefWindowProcA(hwnd, message, wparam, lparam);
}

// Gives each test a running story on a headless window with sound and Live2D started, plus helpers
// to make models and voices, run Lua in the story's state and step the reactions. SetUp builds
// these in order of dependence and TearDown takes them apart from the layers down to the window
// backend. Tests either go through the script functions with Lua or put a model on a layer
// themselves with Layer and drive it with Frame.
class Live2DStage : public test_support::StoryHarness {
 protected:
  Live2DStage() : StoryHarness(&OpenScriptAPI) {}

  // A failed ASSERT here leaves SetUp at once; gtest then skips the test's body but still runs
  // TearDown, which therefore has to cope with a stage that is half built.
  void SetUp() override {
    StoryHarness::SetUp();
    // Whatever backend is in place goes first, so that the headless one can be installed fresh for
    // each test.
    host::win::shutdown();
    ASSERT_TRUE(host::win::install_backend(host::win::create_headless_backend()));
    host::win::headless::set_manual_clock(true);
    WNDCLASSA wc{};
    wc.lpfnWndProc = &StageProc;
    wc.lpszClassName = "live2d_test";
    // The result isn't looked at: without the class CreateWindowExA would return null, and the
    // check on g_MainWindow catches that.
    RegisterClassA(&wc);
    g_MainWindow = CreateWindowExA(0, "live2d_test", "main", WS_CAPTION, 0, 0, 64, 64, nullptr, nullptr, nullptr,
                                   nullptr);
    ASSERT_TRUE(g_MainWindow);
    ASSERT_EQ(DirectSound::Initialize(), S_OK);
    // The slot and the fixture share the object, so a test can read and clear the list while the
    // script functions add to it.
    Script::GalleryMarksSlot().install(marks_);
    Script::MessageValues().AdvEffectEnable = 1;
    // A story whose start does nothing but return nil: it gives the tests a live Lua state and
    // adds no layers or marks of its own.
    script("start", "return nil");
    ASSERT_TRUE(start());
    Live2DStartUp();
  }
  // Voices and layers go before the Live2D and sound systems they rest on, and the window handle
  // is cleared before the backend that made the window shuts down.
  void TearDown() override {
    Script::StopAllVoices();
    Script::ClearLayers(nullptr);
    Live2DShutdown();
    DirectSound::Shutdown();
    sound_test::Pull(1);
    g_MainWindow = nullptr;
    host::win::shutdown();
    StoryHarness::TearDown();
  }

  // The sample's model under another name: "model\<name>\<name>.model3.json".
  void Model(const std::string& name) {
    const fs::path to = fs::path(roots_.root(host::fs::folder_t::data)) / "model" / name;
    fs::create_directories(to);
    // Overwriting lets a test ask for the same name twice. The settings file alone is renamed
    // afterwards; the files it refers to keep their names, so its references still hold.
    fs::copy(SampleModel(), to, fs::copy_options::recursive | fs::copy_options::overwrite_existing);
    fs::rename(to / "sora.model3.json", to / (name + ".model3.json"));
  }
  // A voice of `frames` samples of one level in the data folder.
  void Voice(const std::string& name, int frames, std::int16_t level) {
    // Every sample has the same value, so the loudness is the same wherever in the voice it is
    // measured and a lip test can work out its bounds.
    sound_test::WriteAll(roots_.root(host::fs::folder_t::data) + "voice/" + name + ".wav",
                         sound_test::WavBytes(std::vector<std::int16_t>(static_cast<std::size_t>(frames), level)));
  }
  // Runs code in the story's state, which exists once SetUp has started the story. An error fails
  // the test with Lua's message, read before the stack is emptied because the stack keeps that
  // string alive.
  bool Lua(const std::string& code) {
    lua_State* L = g_ScriptManager->state;
    const bool ok = luaL_dostring(L, code.c_str()) == 0;
    if (!ok) ADD_FAILURE() << lua_tostring(L, -1);
    lua_settop(L, 0);
    return ok;
  }
  // Gives an expression's value as text: "<nil>" for nil, to tell it from an empty string, and ""
  // for values with no text form, such as booleans. The status isn't checked, so an error comes
  // back as its message.
  std::string LuaText(const std::string& expression) {
    lua_State* L = g_ScriptManager->state;
    luaL_dostring(L, ("return " + expression).c_str());
    // The text is copied into a std::string before the stack is cleared, since Lua may free the
    // string once nothing holds it.
    const std::string out = lua_isnil(L, -1) ? "<nil>" : (lua_tostring(L, -1) ? lua_tostring(L, -1) : "");
    lua_settop(L, 0);
    return out;
  }
  // Passes over entries without a model, such as those of PictureEntry, and compares names
  // exactly, case included. The result points into the layer list itself, so it shows later
  // changes to the entry.
  static Script::LayerEntry* Entry(const char* name) {
    for (Script::LayerEntry& e : Script::Layers())
      if (e.model && e.name == name) return &e;
    return nullptr;
  }
  // Counts entries of every kind, with or without a model, and by exact case.
  static int Count(const char* name) {
    int n = 0;
    for (const Script::LayerEntry& e : Script::Layers()) n += e.name == name ? 1 : 0;
    return n;
  }
  // A model of the class the test gives, on a layer, as CreateLive2DLayer makes one.
  template <class M>
  M* Layer(const std::string& model, const char* name, std::int32_t kind = Script::kLayerLive2D) {
    // The model is made as M and handed back as M, so a test can put its own subclass on a layer,
    // which the script functions give no way to do. No motion is started here.
    auto* m = new M();
    const std::string path = "model\\" + model + "\\" + model + ".model3.json";
    EXPECT_TRUE(m->LoadFromSettings(path.c_str(), 1));
    m->layerName = name;
    Script::LayerEntry& e = Script::Layers().emplace_back();
    e.kind = kind;
    e.name = name;
    e.model = m;
    return m;
  }
  // One frame of the reactions with the pointer at (x, y), clicking or not.
  void Frame(int x, int y, bool click = false, double dt = kFrame) {
    // The pointer is placed and the input stepped before the reactions run, so they see this
    // frame's position and button. Time reaches them as dt, so a test can pass through many
    // seconds without waiting.
    SetCursorPos(x, y);
    ostrel::input_info::reading_t r;
    r.mouse[0] = click;
    ostrel::input_info::frame_input().step(r);
    Script::UpdateLive2DInteractions(dt);
  }

  std::shared_ptr<marks_double_t> marks_ = std::make_shared<marks_double_t>();
  test_support::temp_roots_t roots_;
};

// ---- layers ----

TEST_F(Live2DStage, ALayerWithoutANameIsTheBackgroundAndItsModelIsMarkedSeen) {
  Model("hero");
  ASSERT_TRUE(Lua("_l2d_layer('hero', '', -1)"));
  const Script::LayerEntry* e = Entry("BG");
  ASSERT_NE(e, nullptr);
  EXPECT_EQ(e->kind, Script::kLayerLive2D);
  // A priority of -1 leaves the choice to the function: 0 for the background here, and 1 for the
  // layer "left" made after it.
  EXPECT_EQ(e->priority, 0);
  EXPECT_NE(e->model->GetSettingsPath().find("model\\hero\\hero.model3.json"), std::string::npos);
  // The mark carries the model's name, "hero", and not the layer's, "BG".
  EXPECT_EQ(marks_->marks, std::vector<std::string>{"hero"});
  EXPECT_EQ(Script::CurrentLayerName(), "BG");
  // Loaded, still waiting for its first motion group.
  EXPECT_TRUE(e->model->IsUpdating());

  ASSERT_TRUE(Lua("_l2d_layer('hero', 'left', -1)"));
  ASSERT_NE(Entry("left"), nullptr);
  EXPECT_EQ(Entry("left")->priority, 1);
}

TEST_F(Live2DStage, ACopyTakesTheSourcesPlacementGazeOpacityGroupAndExpressions) {
  Model("hero");
  // The empty layer names in the motion and expression calls mean the current layer, which is
  // "left" since the call before made it.
  ASSERT_TRUE(Lua("_l2d_layer('hero', 'left', -1) _l2d_motion('Idle', '', 2) _l2d_express('smile', '')"));
  Script::CL2DModel* left = Entry("left")->model;
  left->pivotX = 30, left->pivotY = 40, left->scaleX = 1.5f, left->scaleY = 0.5f, left->angle = 0.25f;
  left->positionX = 700, left->positionY = 300;
  left->SetGazeWeight(0.3f);
  left->SetOpacity(0.5f);
  // Making "left" has already marked names; the list is emptied so that the last check shows what
  // the copy alone marks, which is nothing.
  marks_->marks.clear();
  // The leading "#" makes the first argument an existing layer to copy instead of a model to load.
  ASSERT_TRUE(Lua("_l2d_layer('#left', 'right', 5)"));
  const Script::LayerEntry* e = Entry("right");
  ASSERT_NE(e, nullptr);
  const Script::CL2DModel* right = e->model;
  EXPECT_EQ(e->priority, 5);
  EXPECT_EQ(right->pivotX, 30);
  EXPECT_EQ(right->pivotY, 40);
  EXPECT_EQ(right->scaleX, 1.5f);
  EXPECT_EQ(right->scaleY, 0.5f);
  EXPECT_EQ(right->angle, 0.25f);
  EXPECT_EQ(right->GetGazeWeight(), 0.3f);
  EXPECT_EQ(right->GetOpacity(), 0.5f);
  EXPECT_EQ(right->GetIdleGroup(), "Idle");
  EXPECT_EQ(right->GetExpressionTrackNames(), left->GetExpressionTrackNames());
  // Then placed like every Live2D layer, at the picture area's corner.
  EXPECT_EQ(right->positionX, 0);
  EXPECT_EQ(right->positionY, 0);
  EXPECT_TRUE(marks_->marks.empty());
}

TEST_F(Live2DStage, AModelNameLeavingTheModelsFolderIsRefused) {
  Model("hero");
  // The first name is unescaped twice: the C++ literal gives two backslashes, and Lua's string
  // makes them one, so the function receives "..\hero". The others climb out halfway, start at the
  // root and name a drive.
  for (const char* name : {"..\\\\hero", "hero/../../hero", "/hero", "C:hero"}) {
    SCOPED_TRACE(name);
    log.clear();
    ASSERT_TRUE(Lua(std::string("_l2d_layer('") + name + "', 'far', -1)"));
    EXPECT_EQ(Entry("far"), nullptr);
    EXPECT_NE(log.text().find("leaves the models' folder"), std::string::npos);
  }
  EXPECT_TRUE(marks_->marks.empty());
}

TEST_F(Live2DStage, OnlyALive2DLayerCanBeCopied) {
  PictureEntry("pic", Script::kLayerPicture);
  ASSERT_TRUE(Lua("_l2d_layer('#pic', 'copy', 1) _l2d_layer('#none', 'copy2', 1)"));
  EXPECT_EQ(Entry("copy"), nullptr);
  EXPECT_EQ(Entry("copy2"), nullptr);
  EXPECT_NE(log.text().find("\"pic\" is not a Live2D layer"), std::string::npos);
  // A refused request still makes its layer name the current one, although no such layer exists.
  EXPECT_EQ(Script::CurrentLayerName(), "copy2");
}

TEST_F(Live2DStage, MotionsAndExpressionsAddressTheCurrentLayerAndMarkItsName) {
  Model("girl");
  ASSERT_TRUE(Lua("_l2d_layer('girl', 'girl', -1) _l2d_motion('Idle', '', 2) _l2d_express('smile', '')"));
  Script::CL2DModel* girl = Entry("girl")->model;
  EXPECT_EQ(girl->GetIdleGroup(), "Idle");
  EXPECT_EQ(girl->GetLoopMode(), 2);
  // The first motion group ends the wait a freshly loaded model is in, where IsUpdating is true.
  EXPECT_FALSE(girl->IsUpdating());
  EXPECT_EQ(girl->GetExpressionTrackNames(), std::vector<std::string>{"smile"});
  EXPECT_EQ(marks_->marks, (std::vector<std::string>{"girl", "girl_Idle", "girl_smile"}));
  // Nothing for a layer no Live2D layer has, and nothing marked.
  ASSERT_TRUE(Lua("_l2d_motion('Nod', 'nobody', 1) _l2d_express('smile', 'nobody')"));
  EXPECT_EQ(marks_->marks.size(), 3u);
  EXPECT_EQ(LuaText("_l2d_motion_memo('', '')"), "sways and blinks");
  EXPECT_EQ(LuaText("_l2d_motion_memo('Nod', 'girl')"), "nods once");
  // An unknown layer gives an empty string and not nil, which LuaText would show as "<nil>".
  EXPECT_EQ(LuaText("_l2d_motion_memo('Idle', 'nobody')"), "");
  ASSERT_TRUE(Lua("_l2d_lipsync(false, '')"));
  EXPECT_FALSE(girl->GetLipSyncSwitch());
  // A table in place of the motion's name must raise an error: pcall then returns false and the
  // expression yields "refused".
  EXPECT_NE(LuaText("pcall(_l2d_motion, {}, '', 1) and 'ran' or 'refused'"), "ran");
}

TEST_F(Live2DStage, SpeedIsTheClocksWithAStarAndOtherwiseTheLayers) {
  Model("girl");
  ASSERT_TRUE(Lua("_l2d_layer('girl', 'girl', -1) _l2d_layer('girl', 'boy', -1)"));
  ASSERT_TRUE(Lua("_l2d_speed(0.5, '*')"));
  EXPECT_EQ(g_Live2DClock->speed, 0.5);
  ASSERT_TRUE(Lua("_l2d_speed(2, 'girl')"));
  EXPECT_EQ(Entry("girl")->model->GetSpeed(), 2.0);
  // The other layer's own speed is still 1 after the "*" call, so the clock's 0.5 isn't written
  // into the models.
  EXPECT_EQ(Entry("boy")->model->GetSpeed(), 1.0);
  // Not a number, or below 0: the model stands still.
  for (const char* bad : {"0/0", "-1"}) {
    SCOPED_TRACE(bad);
    // In Lua 0/0 is NaN, which fails every ordered comparison, so a plain test for "below 0" would
    // let it through.
    ASSERT_TRUE(Lua(std::string("_l2d_speed(") + bad + ", 'girl')"));
    EXPECT_EQ(Entry("girl")->model->GetSpeed(), 0.0);
  }
}

TEST_F(Live2DStage, ASecondLayerOfTheSameNameReplacesTheFirst) {
  Model("girl");
  ASSERT_TRUE(Lua("_l2d_layer('girl', 'girl', -1)"));
  // Kept just to compare addresses with the model that replaces it.
  const Script::CL2DModel* first = Entry("girl")->model;
  ASSERT_TRUE(Lua("_l2d_layer('girl', 'GIRL', 3)"));
  // The layer lookup ignores case, so "GIRL" takes the place of "girl". Count doesn't, hence the
  // sum over both spellings.
  EXPECT_EQ(Count("girl") + Count("GIRL"), 1);
  EXPECT_NE(Script::FindLive2DLayer("girl"), first);
  // The first model stays with the manager until the reset.
  EXPECT_EQ(LAppLive2DManager::GetInstance()->GetModels().size(), 2u);
}

TEST_F(Live2DStage, SkippingCatchesEveryPlayingModelUpByOneSecond) {
  Model("girl");
  ASSERT_TRUE(Lua("_l2d_layer('girl', 'a', -1) _l2d_motion('Idle', 'a', 2)"));
  ASSERT_TRUE(Lua("_l2d_layer('girl', 'b', -1) _l2d_motion('Idle', 'b', 2)"));
  Script::UpdateLive2D(1.0f);  // both drawn
  const Script::CL2DModel* a = Entry("a")->model;
  const Script::CL2DModel* b = Entry("b")->model;
  ASSERT_TRUE(Lua("_l2d_motion('Nod', 'a', 1)"));
  Script::UpdateLive2D(1.0f);
  EXPECT_EQ(a->GetUserTime(), 0.0f);  // not skipping: no extra time
  // The pass before has drawn the model, so a new motion is started to give the skip something to
  // catch up with.
  ASSERT_TRUE(Lua("_l2d_motion('Nod', 'a', 1)"));
  state().skipActive = 1;
  Script::UpdateLive2D(1.0f);
  EXPECT_FLOAT_EQ(a->GetUserTime(), 1.0f);
  // No new motion was started on "b", yet it gets the same extra second as "a".
  EXPECT_FLOAT_EQ(b->GetUserTime(), 1.0f);
  Script::UpdateLive2D(1.0f);  // drawn since: nothing more
  EXPECT_FLOAT_EQ(a->GetUserTime(), 1.0f);
}

TEST_F(Live2DStage, ReleasedModelsLiveOnePassAndGoAtTheNext) {
  Model("girl");
  ASSERT_TRUE(Lua("_l2d_layer('girl', 'a', -1) _l2d_layer('girl', 'b', -1)"));
  // Registers a reaction, so that the check for an empty live2dInteractions list has something to
  // show.
  ASSERT_TRUE(Lua("_l2d_eyes(true, 'a')"));
  Script::ClearScenarioScreen(true);
  LAppLive2DManager* manager = LAppLive2DManager::GetInstance();
  EXPECT_TRUE(manager->GetModels().empty());
  EXPECT_TRUE(state().live2dInteractions.empty());
  ASSERT_EQ(manager->GetReleaseList().size(), 2u);
  Script::UpdateLive2D(1.0f);
  EXPECT_EQ(manager->GetReleaseList().size(), 2u);
  Script::UpdateLive2D(1.0f);
  EXPECT_TRUE(manager->GetReleaseList().empty());
}

TEST_F(Live2DStage, TimelinesMoveFadeAndEndAModel) {
  Model("girl");
  ASSERT_TRUE(Lua("_l2d_layer('girl', 'girl', -1)"));
  // Effects are queued one by one, and the call with 0 and a layer's name hands the queue to that
  // layer. Effects without a duration act at the handover: the opacity is read below with no
  // AdvanceTimelines in between.
  ASSERT_TRUE(Lua("_effect(4, 0, 0, 0, 0, 0, 0, '', 0, 0) _effect(0, 0, 0, 0, 0, 0, 0, 'girl', 0, 0)"));
  Script::CL2DModel* girl = Entry("girl")->model;
  EXPECT_EQ(girl->GetOpacity(), 0.0f);
  // A colour sets the opacity from its alpha.
  ASSERT_TRUE(Lua("_effect(16, 0, 0, 255, 10, 20, 30, '', 0, 0) _effect(11, 1, 0, 0, 0, 0, 0, 'Nod', 0, 0)"
                  "_effect(2, 0.5, 0.25, 0, 0, 0, 0, '', 1, 0) _effect(0, 0, 0, 0, 0, 0, 0, 'girl', 0, 0)"));
  EXPECT_EQ(girl->GetOpacity(), 1.0f);
  EXPECT_EQ(girl->GetNextGroup(), "Nod");
  EXPECT_EQ(girl->standSlot, 1);
  // _wait gives 2 while the timeline still has work, 1 once it is done and the layer remains, and
  // 0 when there is no such layer. The number comes back as text, and stoi reads 2 from "2" and
  // "2.0" alike.
  EXPECT_EQ(std::stoi(LuaText("_wait('girl', 0, false)")), 2);
  // Three steps of 0.5 s make 1.5 s, enough for the move to finish. Its target (0.5, 0.25) is a
  // fraction of the 1280 x 720 screen: 640 and 180.
  for (int i = 0; i < 3; ++i) Script::AdvanceTimelines(0.5);
  EXPECT_EQ(girl->positionX, 640);
  EXPECT_EQ(girl->positionY, 180);
  EXPECT_EQ(std::stoi(LuaText("_wait('girl', 0, false)")), 1);
  ASSERT_TRUE(Lua("_effect(10, 0, 0, 0, 0, 0, 0, '', 0, 0) _effect(0, 0, 0, 0, 0, 0, 0, 'girl', 0, 0)"));
  EXPECT_EQ(Entry("girl"), nullptr);
  EXPECT_EQ(std::stoi(LuaText("_wait('girl', 0, false)")), 0);
}

// ---- stands ----

TEST_F(Live2DStage, AStandTakesItsSlotAndLeavesIt) {
  Model("s_velinda01");
  ASSERT_TRUE(Lua("_l2d_stand('s_velinda01', 5, 0.5, 0)"));
  const Script::LayerEntry* e = Entry("s_velinda01");
  ASSERT_NE(e, nullptr);
  EXPECT_EQ(e->kind, Script::kLayerLive2DStand);
  // In both slots tried here the priority is 104 plus the slot: 109 in slot 5, and 108 after the
  // move to slot 4.
  EXPECT_EQ(e->priority, 109);
  EXPECT_EQ(e->model->standSlot, 5);
  EXPECT_EQ(e->model->positionX, 960);
  EXPECT_FLOAT_EQ(e->model->positionY, 324);
  EXPECT_FLOAT_EQ(e->model->scaleX, 0.8f);
  EXPECT_EQ(e->model->timeline.size(), 2u);  // its fade-in
  EXPECT_EQ(state().stillFramesRequested, 2);
  EXPECT_EQ(Script::CurrentLayerName(), "s_velinda01");
  // The same stand to another slot moves there.
  ASSERT_TRUE(Lua("_l2d_stand('s_velinda', 4, 0.5, 0)"));
  // The call names "s_velinda" without the digits and still finds "s_velinda01". The entry is
  // moved, not made again, so e goes on showing it.
  EXPECT_EQ(e->model->standSlot, 4);
  EXPECT_EQ(e->priority, 108);
  // An empty name in its slot takes it away; at once without a fade.
  state().skipActive = 1;
  // The call asks for a fade of 0.5 s, but with skipActive set the layer is gone on return, with
  // no timeline step.
  ASSERT_TRUE(Lua("_l2d_stand('', 4, 0.5, 0)"));
  EXPECT_EQ(Entry("s_velinda01"), nullptr);
}

TEST_F(Live2DStage, AnEmptyStandInSlotOneTakesOnlyLive2DStandsAway) {
  Model("s_velinda01");
  ASSERT_TRUE(Lua("_l2d_stand('s_velinda01', 3, 0, 0)"));
  PictureEntry("s_pic", Script::kLayerStand);
  // The stand is in slot 3 and the call names slot 1: an empty name there clears Live2D stands
  // from other slots too. The picture stand has a layer kind of its own and stays.
  ASSERT_TRUE(Lua("_l2d_stand('', 1, 0, 0)"));
  EXPECT_EQ(Entry("s_velinda01"), nullptr);
  EXPECT_NE(Script::FindPictureLayer("s_pic"), nullptr);
}

// ---- reactions ----

TEST_F(Live2DStage, TheEyesFollowTheCursorAndLetGoAfterThreeSeconds) {
  Model("girl");
  Script::CL2DModel* girl = Layer<Script::CL2DModel>("girl", "girl");
  Script::AddLive2DEyes("girl");
  // Gives the reactions a first position, so that the next frame counts as a movement.
  Frame(100, 100);
  Frame(1280, 0);  // moved: followed, at the top right corner
  EXPECT_EQ(girl->GetGazeWeight(), 0.4f);
  for (int i = 0; i < 60; ++i) Frame(1280, 0);
  const auto* drag = girl->GetDragManager();
  // Both targets are positive at the top right corner: x grows to the right, while y grows
  // upwards, against the screen's direction.
  EXPECT_GT(drag->GetTargetX(), 0.9f);
  EXPECT_GT(drag->GetTargetY(), 0.5f);
  // Still for 3 s: the weight holds; over the next 5 s it falls to 0.
  for (int i = 0; i < 120; ++i) Frame(1280, 0);
  EXPECT_NEAR(girl->GetGazeWeight(), 0.4f, 0.01f);
  // 150 frames are 2.5 s, half of the 5 s fall, so the weight is 0.4 x (1 - 2.5 / 5) = 0.2. The
  // 180 frames after that reach 5.5 s, past the end of the fall.
  for (int i = 0; i < 150; ++i) Frame(1280, 0);
  EXPECT_NEAR(girl->GetGazeWeight(), 0.2f, 0.01f);
  for (int i = 0; i < 180; ++i) Frame(1280, 0);
  EXPECT_EQ(girl->GetGazeWeight(), 0.0f);
  EXPECT_LT(std::fabs(drag->GetTargetX()), 0.05f);
}

TEST_F(Live2DStage, WhileAMotionPlaysTheEyesLookAheadAndTouchesAreIgnored) {
  Model("girl");
  TouchableModel* girl = Layer<TouchableModel>("girl", "girl");
  Script::AddLive2DEyes("girl");
  Script::AddLive2DTouch("Head", "Nod", "Vl001", "girl");
  Script::StartModelMotion(girl, "Idle");
  // Choosing a voice draws from the game's generator, so a copy of its state taken now shows
  // afterwards whether a draw was made.
  const auto seed = ostrel::game_random;
  // The pointer shifts by one pixel each frame inside the "Head" area and the button goes up and
  // down, so both reactions would have cause to act if no motion were playing.
  for (int i = 0; i < 60; ++i) Frame(150 + i % 2, 150, i % 2 == 0);
  EXPECT_EQ(girl->GetNextGroup(), "Idle");
  // The target stays at the centre while the weight is at its full 0.4: the eyes are held straight
  // ahead, not released.
  EXPECT_EQ(girl->GetDragManager()->GetTargetX(), 0.0f);
  EXPECT_EQ(girl->GetGazeWeight(), 0.4f);
  EXPECT_EQ(std::memcmp(&seed, &ostrel::game_random, sizeof seed), 0);  // nothing spoken
}

TEST_F(Live2DStage, ATouchOnTheHitAreaSpeaksOneOfItsVoicesAndMoves) {
  Model("girl");
  for (const char* v : {"Vl001", "Vl002", "Vl003"}) Voice(v, 44100, 1000);
  TouchableModel* girl = Layer<TouchableModel>("girl", "girl");
  Script::AddLive2DTouch("Head", "Nod", "Vl001, Vl002/Vl003", "girl");
  Frame(50, 50, true);  // outside the area
  EXPECT_TRUE(Script::PlayingVoices().empty());
  // A copy of the generator foretells the picks without disturbing the real one. This holds as
  // long as a touch makes exactly one draw; one draw more or less would shift the rest of the
  // sequence.
  auto engine = ostrel::game_random;
  std::vector<std::string> expected, heard;
  for (int i = 0; i < 12; ++i) {
    // The remainder picks from the list of three: a draw of 7 gives 7 % 3 = 1, the second voice,
    // "Vl002".
    expected.push_back("Vl00" + std::to_string(engine.next() % 3 + 1));
    // The button is let go first, so that each round's click is a new press and not one held down.
    Frame(150, 150, false);
    Frame(150, 150, true);
    Script::CL2DModel* m = girl;
    EXPECT_EQ(m->GetNextGroup(), "Nod");
    // A touch is ignored while a motion plays, so the group is emptied here for the next round to
    // count.
    m->SetNextGroup("");  // the motion is over
    DSSound* sound = Script::PlayingVoices().back().Get();
    heard.emplace_back(sound && sound->GetName() ? sound->GetName() : "");
  }
  EXPECT_EQ(heard, expected);
  EXPECT_TRUE(Script::SplitVoiceList("").empty());
  // Commas and slashes both separate, spaces around a name are dropped, and the empty piece
  // between the two commas gives no entry.
  EXPECT_EQ(Script::SplitVoiceList(" a,,b/ c "), (std::vector<std::string>{"a", "b", "c"}));
}

TEST_F(Live2DStage, AnIdleCharacterTalksAfterItsPeriodAndAClickRestartsTheCount) {
  Model("girl");
  Voice("Vl001", 44100, 1000);
  Script::CL2DModel* girl = Layer<Script::CL2DModel>("girl", "girl");
  Script::AddLive2DIdle(20, "Nod", "Vl001", "girl");
  Frame(10, 10);
  for (int i = 0; i < 60 * 19; ++i) Frame(10, 10, false, 1.0 / 60);
  Frame(10, 10, true);  // a click at 19 s: the count starts again
  // By now 38 s have passed in all but just 19 s since the click, so silence here shows that the
  // click restarted the 20 s count.
  for (int i = 0; i < 60 * 19; ++i) Frame(10, 10, false, 1.0 / 60);
  EXPECT_EQ(girl->GetNextGroup(), "");
  EXPECT_TRUE(Script::PlayingVoices().empty());
  // 62 frames bring the count to about 20.03 s; the two frames beyond the full second cover the
  // rounding in adding up 1/60.
  for (int i = 0; i < 62; ++i) Frame(10, 10, false, 1.0 / 60);
  EXPECT_EQ(girl->GetNextGroup(), "Nod");
  ASSERT_EQ(Script::PlayingVoices().size(), 1u);
}

// Three stands share the model files and differ by layer name, so any difference in their lips
// comes from the name or the switch.
TEST_F(Live2DStage, AVlVoiceMovesOnlyVelindasLips) {
  Model("girl");
  Voice("Vl001", 44100, 8000);
  Voice("Me001", 44100, 8000);
  Script::CL2DModel* velinda = Layer<Script::CL2DModel>("girl", "s_velinda01", Script::kLayerLive2DStand);
  Script::CL2DModel* other = Layer<Script::CL2DModel>("girl", "s_mira01", Script::kLayerLive2DStand);
  Script::CL2DModel* off = Layer<Script::CL2DModel>("girl", "s_velinda02", Script::kLayerLive2DStand);
  off->SetLipSyncSwitch(false);
  // A value the lip update wouldn't produce by itself: finding 0.7 at the end shows that a model
  // with its switch off is left alone, not set to 0.
  off->SetLipValue(0.7f);
  ASSERT_EQ(Script::PlayVoice("Me001", false), 1);
  Script::AdvanceTimelines(kFrame);
  EXPECT_EQ(velinda->GetLipValue(), 0.0f);
  ASSERT_EQ(Script::PlayVoice("Vl001", false), 1);
  Script::AdvanceTimelines(kFrame);
  // A level of 8000 (as loaded, at the voice's own volume): about 2 x 8000 / 32767.
  EXPECT_GT(velinda->GetLipValue(), 0.2f);
  // The upper bound is 16000 / 32767, about 0.488, plus 0.01 of slack.
  EXPECT_LE(velinda->GetLipValue(), 2 * 8000 / 32767.0f + 0.01f);
  EXPECT_EQ(other->GetLipValue(), 0.0f);
  EXPECT_EQ(off->GetLipValue(), 0.7f);
  Script::StopAllVoices();
  Script::AdvanceTimelines(kFrame);
  // With no voice left, the next timeline step closes the lips; stopping the voices is followed by
  // that step because the lips are set there.
  EXPECT_EQ(velinda->GetLipValue(), 0.0f);
}

}  // namespace
