// A model's settings file (".model3.json") with the program's own keys:
// motion chaining ("JumpIndex", "EndDelay"), lip sync ("LipId", "LipWeight",
// "LipTimer"), expression tracks ("PartsNo"), "BreathWeight", "Memo" and the
// hit-area adjustments. Absent or null keys read as their defaults: an empty
// text, a count of 0, a time of -1.
#pragma once

#include "host/live2d/cubism_json.h"
#include "host/live2d/i_cubism_model_setting.h"

class ModelSettingJsonEx : public Live2D::Cubism::Framework::ICubismModelSetting {
 public:
  using csmByte = Live2D::Cubism::Framework::csmByte;
  using csmChar = Live2D::Cubism::Framework::csmChar;
  using csmFloat32 = Live2D::Cubism::Framework::csmFloat32;
  using csmInt32 = Live2D::Cubism::Framework::csmInt32;
  using csmSizeInt = Live2D::Cubism::Framework::csmSizeInt;
  using csmString = Live2D::Cubism::Framework::csmString;
  using CubismIdHandle = Live2D::Cubism::Framework::CubismIdHandle;
  using Value = Live2D::Cubism::Framework::Utils::Value;
  template <typename T>
  using csmVector = Live2D::Cubism::Framework::csmVector<T>;
  template <typename K, typename V>
  using csmMap = Live2D::Cubism::Framework::csmMap<K, V>;

  // Parses the bytes; a document that does not parse leaves the settings
  // without a document (IsValid false).
  ModelSettingJsonEx(const csmByte* buffer, csmSizeInt size);
  ~ModelSettingJsonEx() override;
  ModelSettingJsonEx(const ModelSettingJsonEx&) = delete;
  ModelSettingJsonEx& operator=(const ModelSettingJsonEx&) = delete;

  bool IsValid() const { return json_ != nullptr; }
  Live2D::Cubism::Framework::Utils::CubismJson* GetJsonPointer() const { return json_; }

  const csmChar* GetModelFileName() override;
  csmInt32 GetTextureCount() override;
  const csmChar* GetTextureDirectory() override;
  const csmChar* GetTextureFileName(csmInt32 index) override;
  csmInt32 GetHitAreasCount() override;
  CubismIdHandle GetHitAreaId(csmInt32 index) override;
  const csmChar* GetHitAreaName(csmInt32 index) override;
  const csmChar* GetPhysicsFileName() override;
  const csmChar* GetPoseFileName() override;
  csmInt32 GetExpressionCount() override;
  const csmChar* GetExpressionName(csmInt32 index) override;
  const csmChar* GetExpressionFileName(csmInt32 index) override;
  csmInt32 GetMotionGroupCount() override;
  // Null when there is no such group.
  const csmChar* GetMotionGroupName(csmInt32 index) override;
  csmInt32 GetMotionCount(const csmChar* groupName) override;
  const csmChar* GetMotionFileName(const csmChar* groupName, csmInt32 index) override;
  const csmChar* GetMotionSoundFileName(const csmChar* groupName, csmInt32 index) override;
  csmFloat32 GetMotionFadeInTimeValue(const csmChar* groupName, csmInt32 index) override;
  csmFloat32 GetMotionFadeOutTimeValue(const csmChar* groupName, csmInt32 index) override;
  const csmChar* GetUserDataFile() override;
  bool GetLayoutMap(csmMap<csmString, csmFloat32>& outLayoutMap) override;
  csmInt32 GetEyeBlinkParameterCount() override;
  CubismIdHandle GetEyeBlinkParameterId(csmInt32 index) override;
  csmInt32 GetLipSyncParameterCount() override;
  CubismIdHandle GetLipSyncParameterId(csmInt32 index) override;

  csmInt32 GetMotionJumpIndex(const csmChar* groupName, csmInt32 index);
  csmFloat32 GetMotionEndDelay(const csmChar* groupName, csmInt32 index);
  csmInt32 GetMotionLipIds(const csmChar* groupName, csmInt32 index, csmVector<CubismIdHandle>& out);
  csmInt32 GetMotionLipWeights(const csmChar* groupName, csmInt32 index, csmVector<csmFloat32>& out);
  csmInt32 GetMotionLipTimers(const csmChar* groupName, csmInt32 index, csmVector<csmFloat32>& out);
  csmInt32 GetExpressionLipIds(csmInt32 index, csmVector<CubismIdHandle>& out);

  // The entry of a motion or an expression, for the keys the model reads
  // itself ("BreathWeight", "Memo", "PartsNo", the expression's "LipWeight"
  // and "LipTimer"); absent when there is none.
  Value GetMotionEntry(const csmChar* groupName, csmInt32 index) const;
  Value GetExpressionEntry(csmInt32 index) const;
  Value GetHitAreaEntry(csmInt32 index) const;

  // The rules every lip list follows: an id that is no text is left out, a
  // weight that is no number counts 1.0, a timer that is no number -1.0.
  static csmInt32 ReadLipIds(const Value& list, csmVector<CubismIdHandle>& out);
  static csmInt32 ReadNumbers(const Value& list, csmFloat32 otherwise, csmVector<csmFloat32>& out);

 private:
  enum FrequentNode {
    FrequentNode_Groups,
    FrequentNode_Moc,
    FrequentNode_Motions,
    FrequentNode_Expressions,
    FrequentNode_Textures,
    FrequentNode_Physics,
    FrequentNode_Pose,
    FrequentNode_Layout,
    FrequentNode_HitAreas,
  };
  const Value& Node(FrequentNode n) const { return nodes_[n]; }
  // The "Ids" of the first group of the name, absent when there is none.
  Value GroupIds(const char* name) const;

  Live2D::Cubism::Framework::Utils::CubismJson* json_ = nullptr;
  csmVector<Value> nodes_;
};
