// The field renderer's shared state: what a model's load collects for the
// renderer and the program-wide state every map, target, pass and subset
// reads and writes. It sits below the maps, the models, the targets and the
// passes, so each of them includes this file instead of another's.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>

#include "base/smart_ptr.h"
#include "host/gpu/x/d3dx_math.h"

class CFieldMap;
class CXFileExtend;
struct D3DTexture;
struct NormalMapEffect;
struct ShadowMapRecord;

// What the model loader collects while a map loads, subset by subset.
struct FieldLoadContext {
  CXFileExtend* extend = nullptr;  // the caller's extension loader, or none
  void* user = nullptr;            // passed through unchanged
  std::uint32_t subsetFlags = 0;   // the union of the subsets' special flags
  D3DXVECTOR3 waterTop{0, 0, 0};   // x sum, top height, z sum
  D3DXVECTOR3 waterBase{0, 0, 0};  // x sum, bottom height, z sum
  D3DXVECTOR3 waterNormal{0, 0, 0};
  std::uint32_t waterCount = 0;
};

// The renderer's program-wide state; the values after the first map of an
// empty list is made.
struct FieldRenderState {
  com_ptr<D3DTexture> background;
  com_ptr<D3DTexture> reflect;  // "REFLECT"
  com_ptr<D3DTexture> under;    // "UNDER"
  com_ptr<D3DTexture> sky;
  com_ptr<D3DTexture> scene;  // "SCENE"
  com_ptr<D3DTexture> glare;  // "GLARE"
  std::uint32_t featureFlags = 0;
  std::shared_ptr<ShadowMapRecord> shadowMap;
  std::uint32_t passFlags = 0;
  // (stage, pass flags, map) and the data word its owner reads back.
  std::function<int(int stage, std::uint32_t passFlags, CFieldMap* map)> stageCallback;
  std::uintptr_t stageData = 0;
  std::shared_ptr<NormalMapEffect> normalMap;
  D3DXVECTOR3 waterTop{0, 0, 0};
  D3DXVECTOR3 waterBase{0, 0, 0};
  D3DXVECTOR3 waterNormal{0, 0, 0};
  D3DXPLANE waterPlane{0, 0, 0, 0};
  // While x is the float maximum the translucent subsets sort by the
  // camera's look-at point.
  D3DXVECTOR3 transTarget{3.4028235e38f, 3.4028235e38f, 3.4028235e38f};
};
FieldRenderState& GetFieldRenderState();
