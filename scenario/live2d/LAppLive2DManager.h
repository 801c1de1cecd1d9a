// Every live Live2D model in load order, and the models released but not
// yet deleted: a released model waits two scene draw passes, so a model
// drawn or updated in the current frame is never deleted under it.
#pragma once

#include <cstdint>
#include <vector>

class LAppModel;

class LAppLive2DManager {
 public:
  struct ReleaseModel {
    LAppModel* model;
    std::int32_t count;
  };

  // The one manager, made empty on first call.
  static LAppLive2DManager* GetInstance();
  // The manager when it exists, without making it.
  static LAppLive2DManager* Current();
  // Deletes the manager (its models with it).
  static void ReleaseInstance();

  virtual ~LAppLive2DManager();

  const std::vector<LAppModel*>& GetModels() const { return models_; }
  const std::vector<ReleaseModel>& GetReleaseList() const { return releaseList_; }
  // A model whose loading succeeded joins the list.
  void AddModel(LAppModel* model) { models_.push_back(model); }

  // Marks every model released and moves it to the release list with a
  // count of 2; none is deleted here.
  void ReleaseAllModels();
  // One scene pass over the release list, from its last entry to its
  // first: each count drops by one and a model whose count falls below 1 is
  // deleted.
  void StepReleaseList();
  // Advances every playing model by the frame time through the clock.
  void UpdateAll(double frameTime);
  // Lets the model's renderer go (the reset; the model gets one again when
  // it is loaded).
  void DeleteRendererOf(LAppModel* model);
  // The device is lost: every model's renderer goes, then the resources the
  // renderers share.
  void OnDeviceLost();

 private:
  LAppLive2DManager() = default;
  std::vector<LAppModel*> models_;
  std::vector<ReleaseModel> releaseList_;
};
