#include "scenario/live2d/CL2DModel.h"

#include <string>

#include "base/inside_name.h"
#include "base/log_print.h"
#include "platform/d3d/d3d_application.h"
#include "platform/d3d/image_cache.h"
#include "platform/files/data_path.h"
#include "scenario/state/ScenarioState.h"
#include "scenario/state/GalleryMarks.h"
#include "scenario/layer/Layers.h"
#include "scenario/live2d/LAppLive2DManager.h"
#include "scenario/live2d/Live2DContext.h"
#include "ui/screen_metrics.h"

namespace Script {

namespace {

constexpr int kLive2DPathRow = 17;

std::string NameOrCurrent(const char* layer) { return layer && *layer ? layer : CurrentLayerName(); }

}  // namespace

CL2DModel* Live2DLayerOrCurrent(const char* layer) { return FindLive2DLayer(NameOrCurrent(layer).c_str()); }

void ShowLive2DLayer(const char* model_, const char* layer, std::int32_t priority) {
  const std::string model = model_ ? model_ : "";
  std::string path;
  if (!model.empty() && model[0] == '#') {
    path = model.size() == 1 ? "#BG" : model;
  } else {
    // The name comes from a script and names a folder of the models: it
    // must stay inside the models' folder.
    if (!ostrel::stays_inside_folder(model)) {
      print_log("_l2d_layer: refused the model \"%s\": it leaves the models' folder", model.c_str());
      return;
    }
    GetGalleryMarks().SetMeFlag(model.c_str(), true);
    path = model + "\\" + model;
  }
  const bool named = layer && *layer;
  const std::string name = named ? layer : "BG";
  const std::int32_t order = priority >= 0 ? priority : (named ? 1 : 0);
  {
    // The model's textures are read from their files, past the picture cache.
    ImageCache::SuspendGuard bypass;
    CreateLive2DLayer(kLayerLive2D, name.c_str(), path.c_str(), order);
  }
  CurrentLayerName() = name;
}

CL2DModel* CreateLive2DLayer(std::int32_t kind, const char* layer, const char* path_, std::int32_t priority) {
  if (!g_Live2DClock) return nullptr;
  const std::string name = layer && *layer ? layer : (kind == kLayerLive2D ? "BG" : "");
  const std::string path = path_ ? path_ : "";
  auto* model = new CL2DModel();
  const int mipLevels = kind == kLayerLive2D ? 1 : 3;
  ClearLayers(name.c_str());
  bool made = false;
  if (!path.empty() && path[0] == '#') {
    const std::string source = path.substr(1);
    if (CL2DModel* from = FindLive2DLayer(source.c_str())) {
      made = from->CopyInto(model);
    } else if (FindLayer(source.c_str()) && !source.empty()) {
      // Only a Live2D layer can be copied into one: a picture or a sprite of
      // that name has no model to load.
      print_log("CreateLive2DLayer: \"%s\" is not a Live2D layer; no copy made for \"%s\"", source.c_str(),
                name.c_str());
    }
  } else if (const char* file = DataPathA(g_PathTableA, kLive2DPathRow, path.c_str())) {
    made = model->LoadFromSettings(file, mipLevels);
  }
  if (!made) {
    // Not loaded, so the manager does not hold it.
    delete model;
    return nullptr;
  }
  if (kind == kLayerLive2D) {
    const RECT& area = ui::ScreenMetrics().screen_rect;
    model->positionX = model->homeX = static_cast<float>(area.left);
    model->positionY = model->homeY = static_cast<float>(area.top);
  }
  model->layerName = name;
  LayerEntry& e = Layers().emplace_back();
  e.kind = kind;
  e.priority = priority;
  e.name = name;
  e.model = model;
  return model;
}

void StartLive2DMotion(const char* group_, const char* layer, std::int32_t type) {
  const std::string name = NameOrCurrent(layer);
  CL2DModel* model = FindLive2DLayer(name.c_str());
  if (!model) return;
  const std::string group = group_ ? group_ : "";
  GetGalleryMarks().SetMeFlag((name + "_" + group).c_str(), true);
  model->PlayMotionGroup(group.c_str(), type);
  model->drawn = false;
}

void SetLive2DExpression(const char* expression_, const char* layer) {
  const std::string name = NameOrCurrent(layer);
  CL2DModel* model = FindLive2DLayer(name.c_str());
  if (!model) return;
  const std::string expression = expression_ ? expression_ : "";
  GetGalleryMarks().SetMeFlag((name + "_" + expression).c_str(), true);
  model->SetExpression(expression.c_str());
  model->drawn = false;
}

void CatchUpLive2DModels() {
  if (!g_Live2DClock || !GetScenarioState().skipActive) return;
  LAppLive2DManager* manager = LAppLive2DManager::Current();
  if (!manager) return;
  for (const LayerEntry& e : Layers()) {
    if (!e.model || e.model->drawn) continue;
    const double speed = g_Live2DClock->speed;
    g_Live2DClock->speed = 1.0;
    manager->UpdateAll(1.0);
    g_Live2DClock->speed = speed;
    return;
  }
}

void DrawLive2DModel(CL2DModel* model) {
  if (!model) return;
  model->Draw();
  model->drawn = true;
  // Drawing a model changes the device's transforms: the device record's
  // copies go back.
  if (D3DApplication* app = g_D3DApplication; app && app->device) {
    app->device->SetTransform(D3DTS_PROJECTION, &app->projection);
    app->device->SetTransform(D3DTS_VIEW, &app->view);
    app->device->SetTransform(D3DTS_WORLD, &app->world);
  }
}

void StepLive2DReleaseList() {
  // Without a manager there is nothing released to count down: the pass does
  // not make one.
  if (LAppLive2DManager* manager = LAppLive2DManager::Current()) manager->StepReleaseList();
}

}  // namespace Script
