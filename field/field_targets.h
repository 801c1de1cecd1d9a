// The off-screen targets, pictures and effects a field frame's passes need,
// made, resized or released before each frame drawn under a field
// definition, as the player's settings and the definition ask.
#pragma once

#include <cstdint>

#include "base/smart_ptr.h"
#include "host/base/win_types.h"

class CFieldMap;
struct D3DEffect;
struct SFieldSetting;

// The shared field effect "NormalMap" and its current technique.
struct NormalMapEffect {
  com_ptr<D3DEffect> effect;
  std::int32_t technique = 2;
};

// The square sizes of the field targets for a back buffer: base is the
// smallest power of two at least the buffer's shorter side and at least
// 256; each size is divided by 2^FieldReduce and none passes the device's
// largest texture (nor is below 1).
struct FieldTargetSizes {
  UINT base = 256;
  UINT reflect = 0, under = 0, glare = 0, shadow = 0;
};
FieldTargetSizes ComputeFieldTargetSizes(UINT width, UINT height, std::int32_t reflectLevel,
                                         std::int32_t fieldReduce, UINT largest);

// Feature bits of the field render state.
enum EFieldFeature : std::uint32_t {
  kFeaturePocket = 0x2, kFeatureClip = 0x4, kFeatureReflect = 0x20, kFeatureNormalMap = 0x100,
  kFeatureCubeMap = 0x800, kFeatureBackground = 0x1000000, kFeatureSky = 0x2000000, kFeatureWaves = 0x4000000,
  kFeatureGlare = 0x8000000, kFeatureShadowMap = 0x10000000, kFeatureShadowReceive = 0x20000000,
};

// Makes sure the targets, pictures and effects the definition and the
// settings ask for exist with the right sizes; a failure clears the feature
// bit that asked for it, so the frame is drawn without that pass.
void PrepareFieldTargets(const SFieldSetting* setting, CFieldMap* map);
// Releases every target, picture and effect of the field render state.
void ReleaseFieldTargets();
