// Cost of the Live2D models' frame: 8 models, each playing 3 motions of 60
// curves at once (the later ones cross-fading over the earlier), two
// expression tracks, eye blink, breath and a pose, advanced by
// LAppLive2DManager::UpdateAll for 600 frames of 1/60 s. Models are not
// drawn, so this is the whole of their frame. Prints the heap allocations
// per measured frame and in all (goal: none; the run fails above it) and,
// last, update_ms=<median ms per frame> (goal: at most 1.0).
#include <stdlib.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "bench/allocation_count.h"
#include "bench/frame_compare.h"
#include "bench/short_run.h"
#include "base/log_print.h"
#include "host/fs/fs.h"
#include "scenario/live2d/LAppLive2DManager.h"
#include "scenario/live2d/LAppModel.h"
#include "scenario/live2d/Live2DContext.h"

namespace {

constexpr int kModels = 8;
constexpr int kCurves = 60;

void Write(const std::filesystem::path& path, const std::string& text) {
  std::filesystem::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary) << text;
}

// A looping 4 s motion of 60 parameter curves, linear and bezier by turns,
// that fades out over a long time so that the motions after it blend over it.
std::string Motion(int seed) {
  std::string curves;
  int segments = 0, points = 0;
  for (int c = 0; c < kCurves; ++c) {
    const std::string v = std::to_string((seed * 7 + c) % 30);
    std::string s = "0," + v;
    if (c % 2 == 0) {
      s += ",0,1,10,0,2,-10,0,4," + v;
      segments += 3, points += 4;
    } else {
      s += ",1,1,5,2,-5,3,0,0,4," + v;
      segments += 2, points += 5;
    }
    if (c) curves += ",";
    curves += R"({"Target":"Parameter","Id":"Param)" + std::to_string(c) + R"(","Segments":[)" + s + "]}";
  }
  return R"({"Version":3,"Meta":{"Duration":4,"Fps":30,"Loop":true,"AreBeziersRestricted":true,"CurveCount":)" +
         std::to_string(kCurves) + R"(,"TotalSegmentCount":)" + std::to_string(segments) +
         R"(,"TotalPointCount":)" + std::to_string(points) +
         R"(,"FadeInTime":0.5,"FadeOutTime":1000},"Curves":[)" + curves + "]}";
}

void MakeModel(const std::filesystem::path& folder) {
  // The name built by appends: gcc 12 warns falsely of overlapping copies
  // on a literal + std::string there.
  for (int m = 0; m < 3; ++m)
    Write(folder / std::string("m").append(std::to_string(m)).append(".motion3.json"), Motion(m));
  Write(folder / "e0.exp3.json", R"({"FadeInTime":0.5,"FadeOutTime":0.5,"Parameters":[
    {"Id":"Param1","Value":1,"Blend":"Add"},{"Id":"Param2","Value":0.5,"Blend":"Multiply"}]})");
  Write(folder / "e1.exp3.json", R"({"FadeInTime":0.5,"FadeOutTime":0.5,"Parameters":[
    {"Id":"Param3","Value":2,"Blend":"Overwrite"}]})");
  Write(folder / "b.pose3.json", R"({"FadeInTime":0.5,"Groups":[[{"Id":"PartArmA","Link":["PartHandA"]},
    {"Id":"PartArmB","Link":[]}],[{"Id":"PartHatA","Link":[]},{"Id":"PartHatB","Link":[]}]]})");
  Write(folder / "b.moc3", "stand-in");
  Write(folder / "b.model3.json", R"({"Version":3,"FileReferences":{"Moc":"b.moc3","Pose":"b.pose3.json",
    "Expressions":[{"Name":"e0","File":"e0.exp3.json","PartsNo":0},{"Name":"e1","File":"e1.exp3.json","PartsNo":1}],
    "Motions":{"Idle":[{"File":"m0.motion3.json"},{"File":"m1.motion3.json","FadeInTime":0.5},
                       {"File":"m2.motion3.json","FadeInTime":0.5}]}},
    "Groups":[{"Target":"Parameter","Name":"EyeBlink","Ids":["ParamEyeLOpen","ParamEyeROpen"]}]})");
}

}  // namespace

int main(int argc, char** argv) {
  const bool short_run = bench::ShortRun(argc, argv);
  const int frames = short_run ? 2 : 600;
  log_enabled = 0;
  std::string pattern = (std::filesystem::temp_directory_path() / "solmarch-live2d-XXXXXX").string();
  if (!::mkdtemp(pattern.data())) return 1;
  const std::filesystem::path root = pattern;
  host::fs::set_folder_override(host::fs::folder_t::data, root.string() + "/");
  MakeModel(root / "live2d" / "b");

  Live2DStartUp();
  for (int i = 0; i < kModels; ++i) {
    auto* model = new LAppModel();
    if (!model->LoadFromSettings("live2d\\b\\b.model3.json", 1)) return 1;
    model->PlayMotionGroup("Idle", LAppModel::kLoopOrdered);
    model->StartMotion("Idle", 1, 2);
    model->StartMotion("Idle", 2, 3);
    model->SetExpression("e0");
    model->SetExpression("e1");
    model->SetDragging(0.5f, -0.25f);
  }
  LAppLive2DManager* manager = LAppLive2DManager::GetInstance();
  for (int i = 0; i < 30; ++i) manager->UpdateAll(1.0 / 60.0);

  std::vector<double> times;
  times.reserve(static_cast<std::size_t>(frames));
  const long before = bench::Allocations();
  for (int i = 0; i < frames; ++i) times.push_back(bench::TimeMs([&] { manager->UpdateAll(1.0 / 60.0); }));
  const long allocations = bench::Allocations() - before;
  std::printf("models=%d motions_each=3 curves_each=%d frames=%d\n", kModels, kCurves, frames);
  std::printf("allocations_per_frame=%ld\n", allocations / frames);
  const bool within = bench::AllocationsWithin("heap_allocations_after_warm_up", allocations, 0);
  Live2DShutdown();
  std::filesystem::remove_all(root);
  std::printf("update_ms=%.5f\n", bench::Median(times));
  return within ? 0 : 1;
}
