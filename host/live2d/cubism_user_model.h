// The base of the program's model class: it holds the model's parameters,
// its motion manager, placement, pose, physics, drag target and renderer,
// and loads each of them from the bytes of its file.
#pragma once

#include "host/live2d/cubism_id.h"
#include "host/live2d/cubism_motion_queue.h"
#include "host/live2d/cubism_types.h"

namespace Live2D::Cubism::Framework {

class CubismBreath;
class CubismEyeBlink;
class CubismModel;
class CubismModelMatrix;
class CubismMotionManager;
class CubismPhysics;
class CubismPose;
class CubismTargetPoint;
namespace Rendering {
class CubismRenderer_D3D9;
}

class CubismUserModel {
 public:
  CubismUserModel();
  CubismUserModel(const CubismUserModel&) = delete;
  CubismUserModel& operator=(const CubismUserModel&) = delete;
  virtual ~CubismUserModel();

  bool IsInitialized() const { return _initialized; }
  void IsInitialized(bool v) { _initialized = v; }
  bool IsUpdating() const { return _updating; }
  void IsUpdating(bool v) { _updating = v; }
  void SetDragging(csmFloat32 x, csmFloat32 y);
  void SetLipSync(bool value) { _lipSync = value; }

  virtual void SetOpacity(csmFloat32 a) { _opacity = a; }
  virtual csmFloat32 GetOpacity() const { return _opacity; }

  CubismModel* GetModel() const { return _model; }
  CubismModelMatrix* GetModelMatrix() const { return _modelMatrix; }
  CubismMotionManager* GetMotionManager() const { return _motionManager; }
  CubismTargetPoint* GetDragManager() const { return _dragManager; }
  CubismPose* GetPose() const { return _pose; }
  CubismPhysics* GetPhysics() const { return _physics; }
  Rendering::CubismRenderer_D3D9* GetRenderer() const { return _renderer; }

  // The model file's bytes: the file is only checked to be there (its
  // reader is closed); the model is then made empty, its parameters and
  // parts named later by its other files. No bytes: no model (logged).
  virtual void LoadModel(const csmByte* buffer, csmSizeInt size);
  virtual ACubismMotion* LoadMotion(const csmByte* buffer, csmSizeInt size, const csmChar* name,
                                    ACubismMotion::FinishedMotionCallback onFinishedMotionHandler = nullptr);
  virtual ACubismMotion* LoadExpression(const csmByte* buffer, csmSizeInt size, const csmChar* name);
  virtual void LoadPose(const csmByte* buffer, csmSizeInt size);
  virtual void LoadPhysics(const csmByte* buffer, csmSizeInt size);
  // User data is read and checked as JSON; nothing of it is used.
  virtual void LoadUserData(const csmByte* buffer, csmSizeInt size);
  // Never hit: nothing is drawn, so no drawable has a place on screen.
  virtual bool IsHit(CubismIdHandle drawableId, csmFloat32 pointX, csmFloat32 pointY);
  // A motion's event; the base does nothing.
  virtual void MotionEventFired(const csmString& eventValue);

  void CreateRenderer();
  void DeleteRenderer();

 protected:
  static void CubismDefaultMotionEventCallback(const CubismMotionQueueManager* caller, const csmString& eventValue,
                                               void* customData);

  CubismModel* _model = nullptr;
  CubismMotionManager* _motionManager = nullptr;
  CubismMotionManager* _expressionManager = nullptr;
  CubismEyeBlink* _eyeBlink = nullptr;
  CubismBreath* _breath = nullptr;
  CubismModelMatrix* _modelMatrix = nullptr;
  CubismPose* _pose = nullptr;
  CubismTargetPoint* _dragManager = nullptr;
  CubismPhysics* _physics = nullptr;
  bool _initialized = false;
  bool _updating = false;
  csmFloat32 _opacity = 1.0f;
  bool _lipSync = true;
  csmFloat32 _lastLipSyncValue = 0.0f;
  csmFloat32 _dragX = 0.0f;
  csmFloat32 _dragY = 0.0f;
  bool _debugMode = false;
  Rendering::CubismRenderer_D3D9* _renderer = nullptr;
};

}  // namespace Live2D::Cubism::Framework
