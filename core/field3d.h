// The 3D field as the rest of the program calls it before the field exists:
// its field definitions, field maps and models, the view it projects with,
// and the battle's 3D field holder that runs the stage loader on it. The
// scene cores, the effects and the floors sit below the field, so the class
// is declared here; the field derives it (field/field3d_service.*) and
// start-up installs that. The bodies here are neutral: nothing is read or
// loaded, there is no field map, no view and no field camera.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "base/installed.h"
#include "base/smart_ptr.h"
#include "host/gpu/d3d9_types.h"
#include "host/gpu/x/d3dx_math.h"

// The field's own records, completed by the field.
struct SFieldSetting;     // a field definition: camera, perspective, lights, fog
struct FieldLoadContext;  // what the model loader collects while a map loads
class CModel;             // a model instance placed in a field
class CXFileExtend;       // a model's material extension
struct D3DXMESHCONTAINER;

// A field map: one loaded 3D field (a floor's piece, an effect model, a
// puppet's part, the field of a scene) holding one model. The field builds
// and loads it (field/field_map.*); it is declared here so that the floors
// below the field hold one through com_ptr<CFieldMap> like any other counted
// object. The count is inline and the last release deletes the map through
// the deleter its constructor records, so a holder here links none of the
// field's code.
class CFieldMap {
 public:
  CFieldMap();
  ~CFieldMap();
  CFieldMap(const CFieldMap&) = delete;
  CFieldMap& operator=(const CFieldMap&) = delete;

  LONG AddRef() { return ++m_RefCount; }
  // The last release destroys the map.
  LONG Release() {
    const LONG left = --m_RefCount;
    if (left == 0) m_Delete(this);
    return left;
  }

  // Loads the model of the path (replacing the map's model) with the
  // extension loader's records, which the caller sees unchanged afterwards.
  // The map's model, or null: a failed load leaves the map without one and
  // the program-wide results unchanged. A path another map already loaded
  // adds its flags and water only once.
  CModel* Load(const char* path, CXFileExtend* extend, void* user, const D3DXMATRIX* local, bool privateCopy);
  // The first map whose model was loaded from the path (CP932 case folded).
  static CFieldMap* Find(const char* path);

  CModel* Model() const { return m_Model.get(); }
  const std::string& Path() const { return m_Path; }

 private:
  std::atomic<LONG> m_RefCount{1};
  void (*m_Delete)(CFieldMap*) = nullptr;
  com_ptr<CModel> m_Model;
  std::string m_Path;
};

namespace ostrel::graphic {
struct raw_camera_t;
}

namespace ostrel::core {

struct _FLDPERS;

// The field work record the battle hands to the stage loader: the field
// setting to fill, the loader's context, and the list that receives every
// placed model instance (the 3D holder's, which keeps them). Any may be null (nothing is kept of that part).
struct field_work_t {
  SFieldSetting* setting = nullptr;
  FieldLoadContext* loader = nullptr;
  std::vector<std::shared_ptr<CModel>>* objects = nullptr;
};

// The scene's view record: what the floor overlays project with. The change
// counter moves whenever the view does.
struct view_record_t {
  std::int32_t change_counter = 0;
  D3DVIEWPORT9 viewport{};
  D3DXMATRIX view_projection{};
};

class field3d_t {
 public:
  virtual ~field3d_t() = default;

  // ---- field definitions ----
  // Reads a field-definition keyword file into the setting; 0 when the file
  // cannot be read.
  virtual int LoadFieldDefinition(SFieldSetting* /*setting*/, const char* /*path*/) { return 0; }
  // The setting back to its defaults, then its three view values (default
  // 20 degrees, 80 and pi/16) set to the given ones.
  virtual void ResetFieldSetting(SFieldSetting* /*setting*/, float /*angle*/, float /*distance*/, float /*spread*/) {}
  // The loaded field definition's camera and perspective; false (nothing
  // written) while there is none.
  virtual bool FieldSettingCamera(graphic::raw_camera_t& /*camera*/, _FLDPERS& /*perspective*/) { return false; }
  // Its specular-enable render state; none while there is no definition.
  virtual std::optional<std::uint32_t> FieldSettingSpecular() { return std::nullopt; }

  // ---- field maps (the scene cores' 3D holder) ----
  // A new field map (the map's constructor); null while there is no field.
  virtual com_ptr<CFieldMap> NewFieldMap() { return nullptr; }
  virtual void AdvanceFieldMap(CFieldMap& /*map*/, double /*dt*/) {}
  // Draws every field model under the loaded stage's definition into the
  // back buffer's viewport rectangle; the current 3D holder draws its own
  // nodes, shadows and layers between the blend-mode groups.
  virtual void DrawFieldMap(CFieldMap& /*map*/, const D3DVIEWPORT9& /*viewport*/) {}
  // The loaded stage's lights (scaled), ambient colour and fog on the device.
  virtual void ApplyFieldLights() {}
  virtual void ApplyFieldAmbient() {}
  virtual void ApplyFieldFog() {}
  // The light slots the loaded stage's lights take (bit i for slot i; none
  // without a stage), and its ambient colour as it is applied.
  virtual std::uint32_t FieldLightSlots() { return 0; }
  virtual std::optional<std::uint32_t> FieldAmbient() { return std::nullopt; }

  // ---- models ----
  // Loads a model into the loader's map, placed by the world matrix; null on
  // failure.
  virtual std::shared_ptr<CModel> Load(FieldLoadContext* /*loader*/, const char* /*path*/,
                                       const D3DXMATRIX& /*world*/) {
    return nullptr;
  }
  // The loaded field map of the path (shared with whoever loaded it), or
  // null.
  virtual com_ptr<CFieldMap> Find(const char* /*path*/) { return nullptr; }
  // A new field map loaded from the path with its field definition, or null.
  virtual com_ptr<CFieldMap> LoadFieldModel(const char* /*path*/) { return nullptr; }
  // Grows the box over the map's meshes.
  virtual void ComputeBoundingBox(CFieldMap& /*map*/, D3DXVECTOR3& /*min*/, D3DXVECTOR3& /*max*/) {}
  virtual void WalkMeshContainers(CFieldMap& /*map*/, const std::function<void(D3DXMESHCONTAINER*)>& /*visit*/) {}
  // Places a loaded model: its world matrix from now on (the model's own
  // offset under it).
  virtual void SetFieldModelMatrix(CFieldMap& /*map*/, const D3DXMATRIX& /*world*/) {}
  // Starts the loaded model's animation of the index at once.
  virtual void SetFieldModelAnimation(CFieldMap& /*map*/, std::int32_t /*index*/) {}
  // Lets the loaded model's animation run on, or stops it in its pose.
  virtual void SetFieldModelAnimated(CFieldMap& /*map*/, bool /*animated*/) {}

  // ---- the view ----
  // The current view record; null while there is no 3D view.
  virtual const view_record_t* ViewRecord() { return nullptr; }
  // Takes the current viewport and view into the view record.
  virtual void refresh_view_record() {}

  // ---- the stage of the battle's 3D field holder ----
  // The stage's field definition, back to its defaults, for the stage loader
  // to fill; the field camera and specular state read it from now on. Null
  // while there is no field. The holder keeps the stage's models.
  virtual SFieldSetting* begin_stage() { return nullptr; }
  // The holder's drawing mode (5 for lit stages, else 1).
  virtual void drawing_mode(std::int32_t /*mode*/) {}
};

inline installed_t<field3d_t>& field3d_slot() {
  static installed_t<field3d_t> slot;
  return slot;
}
// The installed field, or the neutral one.
inline field3d_t& field3d() { return field3d_slot().get(); }

}  // namespace ostrel::core
