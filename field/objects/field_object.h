// The field of a small 3D scene as a scene object: the field model and any
// extra models as field maps, advanced together with the program-wide
// effects, and drawn as one frame in which the renderer's stage callback
// draws every scene object and the effect layers between the blend-mode
// groups.
#pragma once

#include <cstdint>
#include <vector>

#include "base/smart_ptr.h"
#include "field/objects/scene_object.h"
#include "host/base/win_types.h"

class CFieldMap;
struct D3DTexture;

namespace pashen {

class CFieldObj : public CObject {
 public:
  CFieldObj();
  ~CFieldObj() override;

  // Empties the model list.
  void Release() override;
  // Loads the field (named in the mesh folder) with its material extension;
  // its first animation starts when it has any.
  bool Load(const char* path) override;
  // The models' animation and every registered effect by speed x dt.
  void Update(double dt) override;
  // Asked before a stage's drawing: 0 leaves the stage out.
  virtual int DrawHook(int stage, std::uint32_t passFlags, void* param) { return 1; }
  // Draws the scene into the rectangle (null: the whole back buffer) of the
  // target (null: the back buffer).
  virtual void DrawField(const RECT* rect, D3DTexture* target);
  const char* TypeName() const override { return "pashen::CFieldObj"; }

  // An extra model (named in the mesh folder, without its extension file)
  // placed by the matrix; empty when it does not load.
  com_ptr<CFieldMap> AddModel(const char* path, const D3DXMATRIX& m);
  // One stage of the field renderer's pass: the objects and effect layers
  // that belong after that blend-mode group. Always 1.
  int DrawObjectsPass(int stage, std::uint32_t passFlags, void* param);

  const std::vector<com_ptr<CFieldMap>>& Models() const { return m_Models; }
  float CameraShake() const { return m_CameraShake; }
  void SetCameraShake(float amplitude) { m_CameraShake = amplitude; }

 private:
  std::vector<com_ptr<CFieldMap>> m_Models;  // the field first, then added models
  float m_CameraShake = 0.0f;
};

// The field object of the effect test scene.
class CEffFieldObj : public CFieldObj {
 public:
  int DrawHook(int stage, std::uint32_t passFlags, void* param) override { return 1; }
  const char* TypeName() const override { return "pashen::CEffFieldObj"; }
};

}  // namespace pashen
