/*
 * Owns the pieces of one model and ties their lifetimes together. The constructor makes the two
 * motion managers and the drag target, while the model, its matrix, the pose, the physics and the
 * renderer appear only when their load or create method is called. Loaded motions and expressions
 * are handed to the caller and not stored here. Motion events travel from the motion manager
 * through a static callback to the virtual MotionEventFired.
 */
#include "host/live2d/cubism_user_model.h"

#include "host/live2d/cubism_breath.h"
#include "host/live2d/cubism_expression_motion.h"
#include "host/live2d/cubism_eye_blink.h"
#include "host/live2d/cubism_framework.h"
#include "host/live2d/cubism_json.h"
#include "host/live2d/cubism_matrix.h"
#include "host/live2d/cubism_model.h"
#include "host/live2d/cubism_motion.h"
#include "host/live2d/cubism_physics.h"
#include "host/live2d/cubism_pose.h"
#include "host/live2d/cubism_renderer_d3d9.h"
#include "host/live2d/cubism_target_point.h"

namespace Live2D::Cubism::Framework {

CubismUserModel::CubismUserModel() {
  _motionManager = CubismNew<CubismMotionManager>();
  // The callback is a static function, so this object goes along as its custom data and is cast
  // back there. Only the motion manager is hooked up, not the expression manager.
  _motionManager->SetEventCallback(CubismDefaultMotionEventCallback, this);
  _expressionManager = CubismNew<CubismMotionManager>();
  _dragManager = CubismNew<CubismTargetPoint>();
}

CubismUserModel::~CubismUserModel() {
  CubismDelete(_motionManager);
  CubismDelete(_expressionManager);
  CubismDelete(_dragManager);
  CubismDelete(_modelMatrix);
  CubismPose::Delete(_pose);
  CubismPhysics::Delete(_physics);
  CubismEyeBlink::Delete(_eyeBlink);
  CubismBreath::Delete(_breath);
  // The renderer was given a pointer to the model, so it goes before the model does.
  DeleteRenderer();
  CubismDelete(_model);
}

void CubismUserModel::SetDragging(csmFloat32 x, csmFloat32 y) { _dragManager->Set(x, y); }

void CubismUserModel::LoadModel(const csmByte* buffer, csmSizeInt size) {
  if (!buffer || size == 0) {
    CubismFramework::Log(CubismFramework::LogLevel_Error, "[CSM]CubismUserModel: the model file is missing");
    return;
  }
  // Missing bytes have returned above, so an earlier model survives such a call. From here on,
  // pointers taken before from GetModel or GetModelMatrix are no longer valid.
  CubismDelete(_modelMatrix);
  CubismDelete(_model);
  _model = CubismNew<CubismModel>();
  // A square canvas one unit wide: the model file holds the real size.
  _modelMatrix = CubismNew<CubismModelMatrix>(1.0f, 1.0f);
}

ACubismMotion* CubismUserModel::LoadMotion(const csmByte* buffer, csmSizeInt size, const csmChar*,
                                           ACubismMotion::FinishedMotionCallback onFinishedMotionHandler) {
  return CubismMotion::Create(buffer, size, onFinishedMotionHandler);
}

ACubismMotion* CubismUserModel::LoadExpression(const csmByte* buffer, csmSizeInt size, const csmChar*) {
  return CubismExpressionMotion::Create(buffer, size);
}

void CubismUserModel::LoadPose(const csmByte* buffer, csmSizeInt size) {
  // The old pose goes first and the result is stored even when it is null, so a failed load leaves
  // the model without a pose, not with the previous one. LoadPhysics works the same way.
  CubismPose::Delete(_pose);
  _pose = CubismPose::Create(buffer, size);
}

void CubismUserModel::LoadPhysics(const csmByte* buffer, csmSizeInt size) {
  CubismPhysics::Delete(_physics);
  _physics = CubismPhysics::Create(buffer, size);
}

void CubismUserModel::LoadUserData(const csmByte* buffer, csmSizeInt size) {
  Utils::CubismJson* json = Utils::CubismJson::Create(buffer, size);
  if (!json) CubismFramework::Log(CubismFramework::LogLevel_Error, "[CSM]CubismUserModel: the user data is no JSON");
  Utils::CubismJson::Delete(json);
}

bool CubismUserModel::IsHit(CubismIdHandle, csmFloat32, csmFloat32) { return false; }

void CubismUserModel::MotionEventFired(const csmString&) {}

void CubismUserModel::CubismDefaultMotionEventCallback(const CubismMotionQueueManager*, const csmString& eventValue,
                                                       void* customData) {
  // The call is virtual, so a derived class gets its motions' events by overriding
  // MotionEventFired.
  if (customData) static_cast<CubismUserModel*>(customData)->MotionEventFired(eventValue);
}

void CubismUserModel::CreateRenderer() {
  // Calling this again replaces the renderer, and textures bound to the old one have to be bound
  // anew.
  DeleteRenderer();
  _renderer = Rendering::CubismRenderer_D3D9::Create();
  _renderer->Initialize(_model);
}

void CubismUserModel::DeleteRenderer() {
  Rendering::CubismRenderer_D3D9::Delete(_renderer);
  // Cleared because CreateRenderer and the destructor both come through here and would otherwise
  // delete the same renderer twice.
  _renderer = nullptr;
}

}  // namespace Live2D::Cubism::Framework
