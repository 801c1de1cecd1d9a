// A recording 3D field for tests: every operation that loads, changes or
// registers something appends one journal line `op(args)`; the questions
// (view record, field camera, specular, bounding box) answer from the
// fields below without a line. Install it with install() (the test main puts
// the neutral field back after each test).
#pragma once

#include <cstdio>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "core/field3d.h"
#include "core/has_3d.h"
#include "core/graphic.h"

namespace ostrel::test {

class field_double_t : public core::field3d_t {
 public:
  // Makes a double and installs it as the program's field.
  static std::shared_ptr<field_double_t> install() {
    auto field = std::make_shared<field_double_t>();
    core::field3d_slot().install(field);
    return field;
  }

  int LoadFieldDefinition(SFieldSetting*, const char* path) override {
    journal.push_back("LoadFieldDefinition(" + std::string(path) + ")");
    return readable && readable(path) ? 1 : 0;
  }
  void ResetFieldSetting(SFieldSetting*, float angle, float distance, float spread) override {
    journal.push_back("ResetFieldSetting(" + number(angle) + ", " + number(distance) + ", " + number(spread) + ")");
  }
  bool FieldSettingCamera(graphic::raw_camera_t& out_camera, core::_FLDPERS& out_perspective) override {
    if (!camera || !perspective) return false;
    out_camera = *camera;
    out_perspective = *perspective;
    return true;
  }
  std::optional<std::uint32_t> FieldSettingSpecular() override { return specular; }
  std::uint32_t FieldLightSlots() override { return light_slots; }
  std::optional<std::uint32_t> FieldAmbient() override { return ambient; }

  com_ptr<CFieldMap> NewFieldMap() override {
    journal.push_back("NewFieldMap()");
    return nullptr;
  }
  void AdvanceFieldMap(CFieldMap&, double dt) override { journal.push_back("AdvanceFieldMap(" + number(dt) + ")"); }
  void DrawFieldMap(CFieldMap&, const D3DVIEWPORT9& v) override {
    journal.push_back("DrawFieldMap(" + std::to_string(v.Width) + ", " + std::to_string(v.Height) + ")");
  }

  // Answers a model (a token) unless load_fails says otherwise.
  std::shared_ptr<CModel> Load(FieldLoadContext*, const char* path, const D3DXMATRIX& world) override {
    journal.push_back("Load(" + std::string(path) + ", " + number(world._41) + ", " + number(world._42) + ", " +
                      number(world._43) + ")");
    if (load_fails && load_fails(path)) return nullptr;
    return std::shared_ptr<CModel>(std::make_shared<int>(0), reinterpret_cast<CModel*>(&token_));
  }
  com_ptr<CFieldMap> Find(const char* path) override {
    journal.push_back("Find(" + std::string(path) + ")");
    return cached ? map : nullptr;
  }
  com_ptr<CFieldMap> LoadFieldModel(const char* path) override {
    journal.push_back("LoadFieldModel(" + std::string(path) + ")");
    return loads ? map : nullptr;
  }
  void ComputeBoundingBox(CFieldMap&, D3DXVECTOR3& min, D3DXVECTOR3& max) override {
    min = box_min;
    max = box_max;
  }
  void WalkMeshContainers(CFieldMap&, const std::function<void(D3DXMESHCONTAINER*)>& visit) override {
    journal.push_back("WalkMeshContainers()");
    for (D3DXMESHCONTAINER* container : containers) visit(container);
  }

  void SetFieldModelMatrix(CFieldMap&, const D3DXMATRIX& world) override {
    journal.push_back("SetFieldModelMatrix(" + number(world._11) + ", " + number(world._22) + ", " + number(world._42) +
                      ")");
    matrices.push_back(world);
  }
  void SetFieldModelAnimation(CFieldMap&, std::int32_t index) override {
    journal.push_back("SetFieldModelAnimation(" + std::to_string(index) + ")");
  }
  void SetFieldModelAnimated(CFieldMap&, bool animated) override {
    journal.push_back(std::string("SetFieldModelAnimated(") + (animated ? "1" : "0") + ")");
  }

  const core::view_record_t* ViewRecord() override { return view; }
  void refresh_view_record() override { journal.push_back("refresh_view_record()"); }

  SFieldSetting* begin_stage() override {
    journal.push_back("begin_stage()");
    return work.setting;
  }
  void drawing_mode(std::int32_t mode) override { journal.push_back("drawing_mode(" + std::to_string(mode) + ")"); }

  std::vector<std::string> journal;
  // Answers.
  std::function<bool(const std::string& path)> readable;    // field definitions read
  std::function<bool(const std::string& path)> load_fails;  // models that fail
  // The field map Find and LoadFieldModel hand out, shared: a test of an
  // area that links the field makes one (null: they answer none).
  com_ptr<CFieldMap> map;
  bool cached = false;  // Find answers the map
  bool loads = true;    // LoadFieldModel answers the map
  D3DXVECTOR3 box_min{0, 0, 0}, box_max{0, 0, 0};
  std::vector<D3DXMESHCONTAINER*> containers;
  const core::view_record_t* view = nullptr;
  std::optional<graphic::raw_camera_t> camera;
  std::optional<core::_FLDPERS> perspective;
  std::optional<std::uint32_t> specular;
  std::uint32_t light_slots = 0;            // the stage's light slots
  std::optional<std::uint32_t> ambient;     // the stage's ambient colour
  core::field_work_t work;
  std::vector<D3DXMATRIX> matrices;  // placed models' world matrices, in order

 private:
  static std::string number(double v) {
    char text[32];
    std::snprintf(text, sizeof text, "%g", v);
    return text;
  }
  int token_ = 0;
};

}  // namespace ostrel::test
