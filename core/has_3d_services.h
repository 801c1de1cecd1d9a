// The seam through which the 3D holder reaches the effect system and the
// field map before they exist in this program. Each entry is named after the
// service it stands for; an empty entry does nothing and answers the neutral
// value (no field map, no field camera, a 16:9 screen). The effect and field
// subsystems fill their entries when they come.
#pragma once

#include <functional>
#include <memory>

#include "core/graphic.h"
#include "host/gpu/d3d9_types.h"

namespace ostrel::core {

struct _FLDPERS;

// The neighbours the holder calls before they exist in this program: the
// effect system and the field map. Empty entries do nothing.
struct has_3d_services_t {
  std::function<void(double dt)> UpdateEffectsFwd;
  std::function<void()> UpdateEffectCamera;      // with the billboard layers
  std::function<void(int layer)> DrawEffectLayer;  // -1: the screen layer
  std::function<void()> DestroyAllEffects;         // when the holder ends
  std::function<std::shared_ptr<void>()> CFieldMap;  // a new field map
  std::function<void(const std::shared_ptr<void>& map, double dt)> AdvanceFieldMap;
  std::function<void(const std::shared_ptr<void>& map, const D3DVIEWPORT9& viewport)> DrawFieldMap;
  // The field definition (SFieldSetting) after a load: its camera and perspective.
  std::function<bool(graphic::raw_camera_t& camera, _FLDPERS& perspective)> FieldSettingCamera;
  std::function<DWORD()> FieldSettingSpecular;
  std::function<float()> ScreenAspect;  // width / height of the screen
  std::function<void()> ClearPendingMessage;
};
has_3d_services_t& has_3d_services();

}  // namespace ostrel::core
