// Larger effect props shown through the field renderer: loaded as field
// models with a bounding box, and faded as a whole or along an axis. The
// field renderer is reached through a seam until the 3D field exists.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <vector>

#include "effect/ease.h"
#include "host/gpu/x/d3dx_math.h"

struct D3DXMESHCONTAINER;

// The field renderer's model cache and frame walk. Empty entries do nothing
// and answer no model, no box and no containers.
struct effect_field_services_t {
  // The cached model loaded from the path (no reference taken), or null.
  std::function<void*(const char* path)> find;
  // A new model loaded from the path with its field definition (one
  // reference), or null.
  std::function<void*(const char* path)> load;
  std::function<void(void* model)> add_ref;
  std::function<void(void* model)> release;  // the model deletes itself at zero
  // Grows the box over the model's meshes.
  std::function<void(void* model, D3DXVECTOR3& min, D3DXVECTOR3& max)> bounding_box;
  std::function<void(void* model, const std::function<void(D3DXMESHCONTAINER*)>& visit)> walk_mesh_containers;
};
effect_field_services_t& effect_field_services();

struct EffectFieldModel {
  std::int32_t axis = 1;  // of the fade gradient: 0 x, 1 y, 2 z
  void* model = nullptr;
  D3DXVECTOR3 boxMin{0, 0, 0}, boxMax{0, 0, 0};
  // NaN until the first fade, so the first one always applies.
  float highValue = NAN, lowValue = NAN;
  EaseFunc curve = nullptr;  // none: one alpha for the whole model
  // Each container's vertex colours from before its first fade.
  std::map<const D3DXMESHCONTAINER*, std::vector<std::uint32_t>> storedColors;

  EffectFieldModel() = default;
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
