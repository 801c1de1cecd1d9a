// The program's Live2D model: loaded from its settings file, it preloads
// motions by group, starts them with the program's priority, fade and
// chaining rules, plays expressions on parallel tracks ("PartsNo") and takes
// its lip-sync targets from the motion or expression being played. Models
// are not drawn: everything runs on the parameters its files name.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "host/live2d/cubism_json.h"
#include "host/live2d/cubism_matrix.h"
#include "host/live2d/cubism_motion_queue.h"
#include "host/live2d/cubism_user_model.h"

class ModelSettingJsonEx;

namespace Live2D::Cubism::Framework {
class BreathEx;
class EyeBlinkEx;
}  // namespace Live2D::Cubism::Framework

class LAppModel : public Live2D::Cubism::Framework::CubismUserModel {
 public:
  using csmFloat32 = Live2D::Cubism::Framework::csmFloat32;
  using CubismIdHandle = Live2D::Cubism::Framework::CubismIdHandle;
  using ACubismMotion = Live2D::Cubism::Framework::ACubismMotion;
  using CubismMotionManager = Live2D::Cubism::Framework::CubismMotionManager;
  using CubismMotionQueueEntryHandle = Live2D::Cubism::Framework::CubismMotionQueueEntryHandle;

  // Loop modes of PlayMotionGroup: 1 plays a group once before the idle
  // group goes on, 2 loops the idle group in order, 3 (and any other)
  // picks its motions at random.
  static constexpr int kPlayOnce = 1;
  static constexpr int kLoopOrdered = 2;
  static constexpr int kLoopRandom = 3;

  LAppModel();
  ~LAppModel() override;

  // Loads the model of a settings file; false (the model unloaded, not
  // listed) when the settings do not parse. On success the model joins the
  // manager's list, still updating until its first motion group plays.
  bool LoadFromSettings(const char* path, int mipLevels);
  void SetupFromSettings(ModelSettingJsonEx* settings);
  void BindTextures();
  // Loads the motions of a group not loaded yet; the group's motion count.
  int PreloadMotionGroup(const char* group);
  // -1 when the motion cannot start, 0 when the group has no motion.
  CubismMotionQueueEntryHandle StartMotion(const char* group, int index, int priority);
  CubismMotionQueueEntryHandle StartRandomMotion(const char* group, int priority);
  CubismMotionQueueEntryHandle PlayMotionGroup(const char* group, int type);
  void SetExpression(const char* name);
  void SetExpressionOnTrack(const char* name, int track);
  // "Memo" of entry 0 of the group (null or empty: the next group, else the
  // idle group); empty when there is none.
  std::string GetMotionMemo(const char* group) const;
  // Loads the same model into the target and sets it where this one is:
  // placement, gaze, opacity, its playing group and its expressions.
  bool CopyInto(LAppModel* target);
  // Whether a named hit area holds the point; never while not opaque.
  bool HitTest(const char* name, csmFloat32 x, csmFloat32 y);
  // One model step (the manager's step times this model's speed).
  void Update();

  // The model's turn in the scene draw pass. Nothing is drawn: the model
  // core that holds the meshes is closed.
  void Draw();
  // The model matrix with the placement (pivot and position in logical
  // pixels of the 1280 x 720 screen from its top-left, y down; scale; angle).
  Live2D::Cubism::Framework::CubismMatrix44 PlacementMatrix() const;
  // The screen rectangle (back-buffer pixels) of a hit area; false when the
  // model is not opaque, no hit area has the name or its drawable is not in
  // the model, which without the model core is always so.
  virtual bool GetHitAreaRect(const char* name, float& left, float& top, float& right, float& bottom);
  // A hit area's own adjustment of its rectangle: "OffsetX" and "OffsetY"
  // move the centre (logical pixels, times the UI scale), "ScaleX" and
  // "ScaleY" scale the size about it.
  static void AdjustHitAreaRect(const Live2D::Cubism::Framework::Utils::Value& entry, double uiScale, float& left,
                                float& top, float& right, float& bottom);

  void MotionEventFired(const Live2D::Cubism::Framework::csmString& eventValue) override;

  bool IsReleased() const { return released_; }
  void SetReleased(bool released) { released_ = released; }
  ModelSettingJsonEx* GetSettings() const { return settings_; }
  const std::string& GetSettingsPath() const { return settingsPath_; }
  int GetMipLevels() const { return mipLevels_; }
  const std::string& GetIdleGroup() const { return idleGroup_; }
  const std::string& GetNextGroup() const { return nextGroup_; }
  void SetNextGroup(const std::string& group) { nextGroup_ = group; }
  const std::string& GetCurrentGroup() const { return currentGroup_; }
  int GetCurrentIndex() const { return currentIndex_; }
  int GetCurrentPriority() const { return currentPriority_; }
  int GetLoopMode() const { return loopMode_; }
  bool IsMotionFinished() const { return finished_; }
  csmFloat32 GetUserTime() const { return userTime_; }
  csmFloat32 GetMotionTime() const { return motionTime_; }
  double GetSpeed() const { return speed_; }
  void SetSpeed(double speed) { speed_ = speed; }
  csmFloat32 GetGazeWeight() const { return gazeWeight_; }
  void SetGazeWeight(csmFloat32 weight) { gazeWeight_ = weight; }
  bool GetLipSyncSwitch() const { return lipSyncSwitch_; }
  void SetLipSyncSwitch(bool on) { lipSyncSwitch_ = on; }
  bool IsLipSync() const { return _lipSync; }
  csmFloat32 GetLipValue() const { return _lastLipSyncValue; }
  void SetLipValue(csmFloat32 value) { _lastLipSyncValue = value; }
  csmFloat32 GetBreathWeight() const { return breathWeight_; }
  const std::vector<CubismIdHandle>& GetLipSyncIds() const { return lipSyncIds_; }
  const std::vector<csmFloat32>& GetLipWeights() const { return lipWeights_; }
  const std::vector<csmFloat32>& GetLipTimers() const { return lipTimers_; }
  const std::vector<std::string>& GetExpressionTrackNames() const { return expressionTrackNames_; }
  const std::vector<std::uint64_t>& GetBoundTextureIds() const { return boundTextureIds_; }
  Live2D::Cubism::Framework::EyeBlinkEx* GetEyeBlink() const { return eyeBlinkEx_; }
  Live2D::Cubism::Framework::BreathEx* GetBreath() const { return breathEx_; }
  CubismMotionManager* GetExpressionTrack(int track) const;
  ACubismMotion* GetPreloadedMotion(const char* group, int index) const;
  ACubismMotion* GetExpressionMotion(const char* name) const;

  // Placement on the screen (drawing reads it).
  csmFloat32 pivotX = 0.0f, pivotY = 0.0f;
  csmFloat32 positionX = 0.0f, positionY = 0.0f;
  csmFloat32 scaleX = 1.0f, scaleY = 1.0f;
  csmFloat32 angle = 0.0f;  // radians

 private:
  // Home folder + a name from the settings, with '/' made '\'.
  std::string PathOf(const char* name) const;
  // The whole file of a name from the settings (empty when it cannot be read).
  std::vector<std::uint8_t> LoadNamed(const char* name) const;
  void PlayIdleFrom(const std::string& group);
  void DebugLog(const char* format, ...) const __attribute__((format(printf, 2, 3)));

  ModelSettingJsonEx* settings_ = nullptr;
  std::string homeFolder_;
  csmFloat32 userTime_ = 0.0f;
  std::vector<CubismIdHandle> eyeBlinkIds_;
  std::vector<CubismIdHandle> lipSyncIds_;
  Live2D::Cubism::Framework::csmMap<std::string, ACubismMotion*> motions_;
  Live2D::Cubism::Framework::csmMap<std::string, ACubismMotion*> expressions_;
  CubismIdHandle idParamAngleX_, idParamAngleY_, idParamAngleZ_, idParamBodyAngleX_, idParamBreath_,
      idParamEyeBallX_, idParamEyeBallY_;
  std::vector<std::uint64_t> boundTextureIds_;
  bool released_ = false;
  std::string settingsPath_;
  int mipLevels_ = 1;
  std::string idleGroup_;
  std::string nextGroup_;
  std::string currentGroup_;
  int loopMode_ = kLoopOrdered;
  int currentIndex_ = 0;
  csmFloat32 endDelayDeadline_ = 0.0f;
  int currentPriority_ = 0;
  bool finished_ = false;
  csmFloat32 motionTime_ = 0.0f;
  double speed_ = 1.0;
  std::vector<std::string> expressionTrackNames_;
  int lastExpressionTrack_ = 0;
  Live2D::Cubism::Framework::csmMap<std::string, int> expressionTrackNumbers_;
  std::vector<CubismMotionManager*> expressionTracks_;
  Live2D::Cubism::Framework::EyeBlinkEx* eyeBlinkEx_ = nullptr;
  csmFloat32 gazeWeight_ = 1.0f;
  Live2D::Cubism::Framework::BreathEx* breathEx_ = nullptr;
  csmFloat32 breathWeight_ = 1.0f;
  bool lipSyncSwitch_ = true;
  std::vector<csmFloat32> lipWeights_;
  std::vector<csmFloat32> lipTimers_;
};
