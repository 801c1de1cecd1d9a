// The player figure of the scene: a sprite object, an animated sprite shown
// as a camera-facing picture chosen by the direction it faces from the
// camera, or a model object, an animated X-file model. Both keep a desired
// and a current motion and turn the object's transform, colour and speed into
// the art's placement and animation every update.
#pragma once

#include <memory>
#include <string>

#include "base/smart_ptr.h"
#include "field/objects/scene_object.h"

class ISprite;
class CFieldMap;

namespace pashen {

class CSpriteObj : public CObject {
 public:
  // The size of a sprite pixel in the scene: 40 of them a world unit.
  static constexpr float kPixelsPerUnit = 40.0f;

  CSpriteObj();
  ~CSpriteObj() override;

  void Release() override;
  // Loads the sprite file (named in the sprite folder).
  bool Load(const char* path) override;
  void ClearMotion() override { m_Current.clear(); }
  // The play flags of the motion: playing and drawn, looping when asked;
  // the start time is an offset into the motion.
  void SetMotion(const char* name, bool loop, double startTime) override;
  // Seconds of the named animation (the current one for null); 0 for none.
  double GetMotionLength(const char* name) override;
  // A negative step only starts a new motion that far in.
  void Update(double dt) override;
  void Draw(int pass, int layer) override;
  const char* TypeName() const override { return "pashen::CSpriteObj"; }

  ISprite* Sprite() const { return m_Sprite.get(); }
  const std::string& CurrentMotion() const { return m_Current; }
  const std::string& DesiredMotion() const { return m_Desired; }
  int DrawLayer() const { return m_DrawLayer; }

 private:
  std::shared_ptr<ISprite> m_Sprite;
  float m_ViewAngle = 0.0f;  // the view-relative angle the last update chose
  std::string m_Current;
  std::string m_Desired;
  int m_DrawLayer = 1;
};

class CModelObj : public CObject {
 public:
  CModelObj();
  ~CModelObj() override;

  void Release() override;
  // Loads the model (named in the mesh folder) with its material extension.
  bool Load(const char* path) override;
  void ClearMotion() override { m_Current.clear(); }
  // A motion that does not loop holds its last frame.
  void SetMotion(const char* name, bool loop, double startTime) override;
  // The period of the named animation set (the current one for null); 0 for
  // a name the model does not have.
  double GetMotionLength(const char* name) override;
  void Update(double dt) override;
  const char* TypeName() const override { return "pashen::CModelObj"; }

  CFieldMap* Map() const { return m_Map.get(); }
  const std::string& CurrentMotion() const { return m_Current; }

 private:
  com_ptr<CFieldMap> m_Map;
  std::string m_Current;
  std::string m_Desired;
};

// Which picture of a sprite's art shows a view-relative angle of D degrees
// (0 to 360) under a direction mode, and whether it is mirrored.
struct SpritePicture {
  int index;
  bool mirrored;
};
SpritePicture SpritePictureFor(int directionMode, float degrees);
// The view-relative angle (radians) snapped so that a figure turning near a
// picture's boundary does not flicker: `remembered` is the angle the last
// update chose.
float SnapSpriteAngle(float angle, float remembered);

// Kind 2 makes a sprite object, kind 3 a model object, loaded from the name
// and appended to SceneObjects; any other kind, or a failed load, gives an
// empty reference.
std::shared_ptr<CObject> CreateSceneObject(int kind, const char* name);

}  // namespace pashen
