/*
 * Keeps the loaded models, advances them from one shared clock and deletes them late. A model goes
 * from the live list to the release list with a count, and StepReleaseList or the destructor
 * deletes it from there.
 */
#include "scenario/live2d/LAppLive2DManager.h"

#include "host/live2d/cubism_framework.h"
#include "host/live2d/cubism_renderer_d3d9.h"
#include "scenario/live2d/LAppModel.h"
#include "scenario/live2d/Live2DContext.h"

namespace {

LAppLive2DManager* g_Live2DManager = nullptr;

// Models advance in steps of at least this much clock time; a shorter
// frame carries over to the next.
constexpr double kLeastModelStep = 0.002;

}  // namespace

LAppLive2DManager* LAppLive2DManager::GetInstance() {
  if (!g_Live2DManager) g_Live2DManager = new LAppLive2DManager();
  return g_Live2DManager;
}

LAppLive2DManager* LAppLive2DManager::Current() { return g_Live2DManager; }

void LAppLive2DManager::ReleaseInstance() {
  delete g_Live2DManager;
  g_Live2DManager = nullptr;
}

LAppLive2DManager::~LAppLive2DManager() {
  ReleaseAllModels();
  while (!releaseList_.empty()) {
    LAppModel* model = releaseList_.back().model;
    releaseList_.pop_back();
    delete model;
  }
  // The framework goes last, because the models deleted above still free their parts through it.
  Live2D::Cubism::Framework::CubismFramework::Dispose();
}

void LAppLive2DManager::ReleaseAllModels() {
  for (LAppModel* model : models_) {
    model->SetReleased(true);
    releaseList_.push_back({model, 2});
  }
  models_.clear();
}

void LAppLive2DManager::StepReleaseList() {
  for (std::size_t i = releaseList_.size(); i-- > 0;) {
    // A count of 2 becomes 1 on the first pass and 0 on the second, which deletes. Going backwards
    // keeps the remaining indices valid after an erase.
    if (--releaseList_[i].count >= 1) continue;
    LAppModel* model = releaseList_[i].model;
    releaseList_.erase(releaseList_.begin() + static_cast<std::ptrdiff_t>(i));
    delete model;
  }
}

void LAppLive2DManager::UpdateAll(double frameTime) {
  if (!g_Live2DClock || frameTime == 0.0) return;
  g_Live2DClock->time += frameTime * g_Live2DClock->speed;
  // Short time stays in the clock: at speed 1, a frame of 0.0015 steps nothing and a second one
  // steps 0.003.
  if (!(g_Live2DClock->time >= kLeastModelStep)) return;
  g_Live2DModelStep = g_Live2DClock->time;
  for (LAppModel* model : models_)
    if (model->IsInitialized() && !model->IsUpdating()) model->Update();
  g_Live2DClock->time = 0.0;
}

void LAppLive2DManager::DeleteRendererOf(LAppModel* model) {
  if (model) model->DeleteRenderer();
}

void LAppLive2DManager::OnDeviceLost() {
  for (LAppModel* model : models_) DeleteRendererOf(model);
  Live2D::Cubism::Framework::Rendering::CubismRenderer_D3D9::OnDeviceLost();
}
