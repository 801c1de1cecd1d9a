// What a model's settings file tells the framework: the model, texture,
// physics, pose and user data files, hit areas, expressions, motion groups,
// the layout and the eye-blink and lip-sync parameters.
#pragma once

#include "host/live2d/cubism_id.h"
#include "host/live2d/cubism_types.h"

namespace Live2D::Cubism::Framework {

// Lets model code query a settings file through pure virtual calls, without knowing how the file
// is read or stored. Most lists are walked as a count followed by lookups by index. Motions take
// two levels: GetMotionGroupName turns an index into a group name, and that name then goes to
// GetMotionCount and, with an index inside the group, to the file, sound and fade getters. The
// virtual destructor allows an implementation to be deleted through this type.
class ICubismModelSetting {
 public:
  virtual ~ICubismModelSetting() = default;
  virtual const csmChar* GetModelFileName() = 0;
  virtual csmInt32 GetTextureCount() = 0;
  virtual const csmChar* GetTextureDirectory() = 0;
  virtual const csmChar* GetTextureFileName(csmInt32 index) = 0;
  virtual csmInt32 GetHitAreasCount() = 0;
  virtual CubismIdHandle GetHitAreaId(csmInt32 index) = 0;
  virtual const csmChar* GetHitAreaName(csmInt32 index) = 0;
  virtual const csmChar* GetPhysicsFileName() = 0;
  virtual const csmChar* GetPoseFileName() = 0;
  virtual csmInt32 GetExpressionCount() = 0;
  virtual const csmChar* GetExpressionName(csmInt32 index) = 0;
  virtual const csmChar* GetExpressionFileName(csmInt32 index) = 0;
  virtual csmInt32 GetMotionGroupCount() = 0;
  virtual const csmChar* GetMotionGroupName(csmInt32 index) = 0;
  virtual csmInt32 GetMotionCount(const csmChar* groupName) = 0;
  virtual const csmChar* GetMotionFileName(const csmChar* groupName, csmInt32 index) = 0;
  virtual const csmChar* GetMotionSoundFileName(const csmChar* groupName, csmInt32 index) = 0;
  virtual csmFloat32 GetMotionFadeInTimeValue(const csmChar* groupName, csmInt32 index) = 0;
  virtual csmFloat32 GetMotionFadeOutTimeValue(const csmChar* groupName, csmInt32 index) = 0;
  virtual const csmChar* GetUserDataFile() = 0;
  // Unlike the other getters, this one hands over its result by filling the caller's map. The map
  // keeps insertion order, so a walk over it sees the entries in the order they were first added.
  virtual bool GetLayoutMap(csmMap<csmString, csmFloat32>& outLayoutMap) = 0;
  virtual csmInt32 GetEyeBlinkParameterCount() = 0;
  virtual CubismIdHandle GetEyeBlinkParameterId(csmInt32 index) = 0;
  virtual csmInt32 GetLipSyncParameterCount() = 0;
  virtual CubismIdHandle GetLipSyncParameterId(csmInt32 index) = 0;
};

}  // namespace Live2D::Cubism::Framework
