// What the floor needs of the 3D field (the field-definition reader, the
// model loader and the file probe), as one hook table until the field
// subsystem lands. Empty entries answer the neutral value (nothing read,
// nothing loaded); the file probe starts out as the data files' own probe.
// Open entries: LoadFieldDefinition, ResetFieldSetting, Load, ViewRecord. The field
// subsystem fills them and takes their records' place in the same change.
#pragma once

#include <functional>
#include <cstdint>
#include <memory>
#include <vector>

#include "host/gpu/d3d9.h"
#include "host/gpu/x/d3dx_math.h"

namespace ostrel::stratum {

// The field work record the battle world hands to the stage loader: the
// field setting to fill, the loader's context, and the list that receives
// every placed model instance. The setting and context are the field's own
// records, opaque here.
struct field_work_t {
  void* setting = nullptr;
  void* loader = nullptr;
  std::vector<std::shared_ptr<void>>* objects = nullptr;
};

// The 3D field's view record: what the floor overlays project with. The
// change counter moves whenever the view does.
struct view_record_t {
  std::int32_t change_counter = 0;
  D3DVIEWPORT9 viewport{};
  D3DXMATRIX view_projection{};
};

struct field_port_t {
  // Reads a field-definition keyword file into the setting; 0 when the
  // file cannot be read.
  std::function<int(void* setting, const char* path)> LoadFieldDefinition;
  // The setting back to its defaults, then its three view values (default
  // 20 degrees, 80 and pi/16) set to the given ones.
  std::function<void(void* setting, float angle, float distance, float spread)> ResetFieldSetting;
  // Loads a model placed by the world matrix; null on failure.
  std::function<std::shared_ptr<void>(void* loader, const char* path, const D3DXMATRIX& world)> Load;
  // True when the file exists loose or in a mounted archive; logs nothing.
  std::function<bool(const char* path)> FileExists;
  // The current view record; null while there is no 3D view.
  std::function<const view_record_t*()> ViewRecord;
};

// The program-wide table.
field_port_t& field_port();

}  // namespace ostrel::stratum
