// Larger effect props shown through the field renderer: loaded as field
// models (through the 3D field's model cache) with a bounding box, and faded
// as a whole or along an axis.
#pragma once

#include <cmath>
#include <cstdint>
#include <map>
#include <vector>

#include "base/smart_ptr.h"
#include "effect/ease.h"
#include "host/gpu/x/d3dx_math.h"

class CFieldMap;
struct D3DXMESHCONTAINER;

struct EffectFieldModel {
  std::int32_t axis = 1;  // of the fade gradient: 0 x, 1 y, 2 z
  com_ptr<CFieldMap> model;
  D3DXVECTOR3 boxMin{0, 0, 0}, boxMax{0, 0, 0};
  // NaN until the first fade, so the first one always applies.
  float highValue = NAN, lowValue = NAN;
  EaseFunc curve = nullptr;  // none: one alpha for the whole model
  // Each container's vertex colours from before its first fade.
  std::map<const D3DXMESHCONTAINER*, std::vector<std::uint32_t>> storedColors;

  // Out of line: the map's count is seen only where the 3D field is.
  EffectFieldModel();
  ~EffectFieldModel();
  EffectFieldModel(const EffectFieldModel&) = delete;
  EffectFieldModel& operator=(const EffectFieldModel&) = delete;
};

// Formats the path from the path-table entry; shares a cached model unless
// bypassing the cache. True when a model is held.
bool LoadEffectFieldModel(EffectFieldModel& holder, const char* name, int path_entry, bool bypass_cache);
void ReleaseEffectFieldModel(EffectFieldModel& holder);
void SetFieldModelAlpha(EffectFieldModel& holder, float value);
void StartFieldModelGradient(EffectFieldModel& holder, float high, float low);
// One container's fade by the holder's values (the walk's visitor).
void ApplyFieldModelFade(D3DXMESHCONTAINER* container, EffectFieldModel& holder);
// Places the held model by the world matrix (nothing without a model).
void PlaceFieldModel(EffectFieldModel& holder, const D3DXMATRIX& world);
// Starts the held model's animation of the index; stops or lets run its
// animation (nothing without a model).
void SetFieldModelAnimation(EffectFieldModel& holder, std::int32_t index);
void SetFieldModelAnimated(EffectFieldModel& holder, bool animated);
