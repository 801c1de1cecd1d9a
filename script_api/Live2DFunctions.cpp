// Script functions of the Live2D layers: a model shown as a layer or a stand,
// its motions, expressions, memos, speed and lip sync, and the reactions
// through which its eyes follow the cursor, a touch makes it speak and an
// idle character talks by itself.
#include <cmath>
#include <string>

#include "scenario/layer/Layers.h"
#include "scenario/layer/Stands.h"
#include "scenario/live2d/CL2DModel.h"
#include "scenario/live2d/Live2DContext.h"
#include "scenario/live2d/Live2DInteractions.h"
#include "script/ScriptBinding.h"
#include "script_api/ScriptAPI.h"

// A named namespace: the script functions' files share unity chunks.
namespace live2d_functions {

const char* Text(const char* text) { return text ? text : ""; }

// A speed that is not a number, or a negative one, stands the model still
// rather than running its clock backwards.
double SafeSpeed(double speed) { return speed > 0 ? speed : 0.0; }

void Layer(const char* model, const char* name, std::int32_t priority) {
  Script::ShowLive2DLayer(Text(model), Text(name), priority);
}

void Stand(const char* model, std::int32_t slot, double fade, std::int32_t mode) {
  Script::ShowLive2DStand(Text(model), slot, fade, mode);
}

void Motion(const char* group, const char* layer, std::int32_t type) {
  Script::StartLive2DMotion(Text(group), Text(layer), type);
}

// The memo of the group's first motion: the empty text without the layer.
const char* MotionMemo(const char* group, const char* layer) {
  static std::string memo;
  Script::CL2DModel* model = Script::Live2DLayerOrCurrent(Text(layer));
  if (!model) return "";
  if (!model->GetSettings()) return nullptr;
  memo = model->GetMotionMemo(Text(group));
  return memo.c_str();
}

void Express(const char* expression, const char* layer) { Script::SetLive2DExpression(Text(expression), Text(layer)); }

void Speed(double speed, const char* layer) {
  const char* name = Text(layer);
  if (name[0] == '*') {
    if (g_Live2DClock) g_Live2DClock->speed = SafeSpeed(speed);
    return;
  }
  if (Script::CL2DModel* model = Script::Live2DLayerOrCurrent(name)) model->SetSpeed(SafeSpeed(speed));
}

void LipSync(bool on, const char* layer) {
  if (Script::CL2DModel* model = Script::Live2DLayerOrCurrent(Text(layer))) model->SetLipSyncSwitch(on);
}

// The flag is taken and asks nothing more: the eyes follow the cursor.
void Eyes(bool, const char* layer) { Script::AddLive2DEyes(Text(layer)); }

void Touch(const char* area, const char* motion, const char* voices, const char* layer) {
  Script::AddLive2DTouch(Text(area), Text(motion), Text(voices), Text(layer));
}

void Free(double interval, const char* motion, const char* voices, const char* layer) {
  Script::AddLive2DIdle(interval, Text(motion), Text(voices), Text(layer));
}

}  // namespace live2d_functions

void script_api::RegisterLive2DFunctions(lua_State* L) {
  using namespace live2d_functions;
  SCRIPT_FUNCTION(L, "_l2d_layer", Layer);
  SCRIPT_FUNCTION(L, "_l2d_stand", Stand);
  SCRIPT_FUNCTION(L, "_l2d_motion", Motion);
  SCRIPT_FUNCTION(L, "_l2d_motion_memo", MotionMemo);
  SCRIPT_FUNCTION(L, "_l2d_express", Express);
  SCRIPT_FUNCTION(L, "_l2d_speed", Speed);
  SCRIPT_FUNCTION(L, "_l2d_lipsync", LipSync);
  SCRIPT_FUNCTION(L, "_l2d_eyes", Eyes);
  SCRIPT_FUNCTION(L, "_l2d_touch", Touch);
  SCRIPT_FUNCTION(L, "_l2d_free", Free);
}
