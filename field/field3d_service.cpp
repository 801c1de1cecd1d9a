/*
 * Answers the core's requests for the 3D field by passing them on to the field's own functions,
 * with one stored stage setting as the state between calls. begin_stage resets that setting and
 * hands it out to be filled; until its first call the camera, specular, light, ambient and fog
 * requests report nothing or do nothing. Maps are handed out as counted pointers, while a single
 * model can also be handed out alone and outlive the map that loaded it. While a map is drawn, a
 * callback in the shared render state lets the current 3D holder add its own passes between the
 * blend-mode groups, and it is taken out again as soon as the draw returns.
 */
#include "field/field3d_service.h"

#include <vector>

#include "base/smart_ptr.h"
#include "core/field3d.h"
#include "core/graphic.h"
#include "core/has_3d.h"
#include "core/has_3d_services.h"
#include "field/field_definition.h"
#include "field/field_lights.h"
#include "field/frame_draw.h"
#include "field/material_extension.h"
#include "field/model.h"
#include "field/render_state.h"
#include "field/scene_pass.h"
#include "platform/d3d/d3d_application.h"
#include "platform/d3d/d3d_mesh.h"
#include "platform/d3d/d3d_object.h"

namespace ostrel::field {

namespace {

constexpr float kHalfPi = 1.5707964f;

template <class F>
void for_each_frame(D3DXFRAME* frame, const F& visit) {
  // Siblings are walked in the loop and only children recurse, so the stack grows with the depth
  // of the tree and not with its width. A parent is visited before its children, and a null root
  // visits nothing.
  for (; frame; frame = frame->pFrameSibling) {
    visit(frame);
    for_each_frame(frame->pFrameFirstChild, visit);
  }
}

// A counted object handed out as a shared pointer that gives its reference
// back when the last holder lets go.
template <class T>
std::shared_ptr<T> shared_reference(T* object) {
  // The returned pointer addresses the object but shares ownership of the com_ptr, so the object
  // is released through its own count and never deleted directly. The caller must already own the
  // reference it passes in, as Load does by calling AddRef first.
  auto held = std::make_shared<com_ptr<T>>(com_ptr<T>::attach(object));
  return std::shared_ptr<T>(held, held->get());
}

// The current 3D holder's own drawing between the field's blend-mode
// groups: its shadows, nodes and lower layer over the opaque models, its
// middle passes over the translucent ones, its last passes at the end. Each
// stage leaves the states as it found them.
void DrawHolderStage(int stage, const CFieldMap& map) {
  core::has_3d_t::implement_t* holder = core::current_3d_holder();
  IDirect3DDevice9* device = g_D3DApplication ? g_D3DApplication->device : nullptr;
  // Only the holder's own frame: another owner of a map draws its own nodes.
  if (!holder || !device || holder->field_map.get() != &map) return;
  // Other stages return here, before any device state is read or saved.
  const bool drawing = stage == kBlendCopy || stage == kBlendAlpha || stage == 15;
  if (!drawing) return;
  graphic::state_saver_t saved;
  for (D3DRENDERSTATETYPE s : {D3DRS_ALPHABLENDENABLE, D3DRS_SRCBLEND, D3DRS_DESTBLEND, D3DRS_BLENDOP,
                               D3DRS_ALPHATESTENABLE, D3DRS_ALPHAFUNC, D3DRS_ALPHAREF, D3DRS_ZENABLE,
                               D3DRS_ZWRITEENABLE, D3DRS_ZFUNC, D3DRS_CULLMODE, D3DRS_LIGHTING, D3DRS_FOGENABLE,
                               D3DRS_SPECULARENABLE, D3DRS_AMBIENT, D3DRS_TEXTUREFACTOR})
    saved.keep_render(s);
  for (D3DTEXTURESTAGESTATETYPE s : {D3DTSS_COLOROP, D3DTSS_COLORARG1, D3DTSS_COLORARG2, D3DTSS_ALPHAOP,
                                     D3DTSS_ALPHAARG1, D3DTSS_ALPHAARG2})
  {
    // These states are read by hand and given to the saver as values. A failed read is left out,
    // since its placeholder 0 would otherwise be put back as if it had been the state.
    DWORD value = 0;
    if (SUCCEEDED(device->GetTextureStageState(0, s, &value))) saved.set_stage(0, s, value);
  }
  for (D3DSAMPLERSTATETYPE s : {D3DSAMP_MINFILTER, D3DSAMP_MAGFILTER, D3DSAMP_ADDRESSU, D3DSAMP_ADDRESSV})
    saved.keep_sampler(0, s);
  // The holder's passes may set their own matrices, and the map's remaining groups are still to be
  // drawn with the present ones. The world matrix is taken from the application's copy, view and
  // projection from the device.
  const D3DXMATRIX world = g_D3DApplication->world;
  D3DXMATRIX view, projection;
  device->GetTransform(D3DTS_VIEW, &view);
  device->GetTransform(D3DTS_PROJECTION, &projection);
  // The order matters because each pass draws over the ones before it: shadows come first, and the
  // effect layers are slotted between particular passes rather than drawn in the order of their
  // numbers.
  if (stage == kBlendCopy) {
    holder->draw_shadows();
    holder->render_pass(0);
    holder->render_pass(1);
    core::has_3d_services().DrawEffectLayer(0);
    holder->call_layer(0);
    holder->render_pass(2);
  } else if (stage == kBlendAlpha) {
    holder->render_pass(3);
    core::has_3d_services().DrawEffectLayer(6);
    holder->render_pass(4);
    core::has_3d_services().DrawEffectLayer(2);
    holder->render_pass(5);
    core::has_3d_services().DrawEffectLayer(5);
  } else {
    holder->render_pass(6);
    holder->render_pass(7);
  }
  // The world matrix lives in two places, the application and the device, and both must agree
  // again before the map goes on drawing.
  g_D3DApplication->world = world;
  device->SetTransform(D3DTS_WORLD, &world);
  device->SetTransform(D3DTS_VIEW, &view);
  device->SetTransform(D3DTS_PROJECTION, &projection);
}

class field3d_service_t final : public core::field3d_t {
 public:
  int LoadFieldDefinition(SFieldSetting* setting, const char* path) override {
    return setting && path && ::LoadFieldDefinition(setting, path) ? 1 : 0;
  }

  void ResetFieldSetting(SFieldSetting* setting, float angle, float distance, float spread) override {
    if (!setting) return;
    *setting = SFieldSetting();
    // The whole setting goes back to its defaults first, so nothing of an earlier definition
    // survives beside these three values.
    setting->elevation = angle;
    setting->distance = distance;
    setting->fieldOfView = spread;
  }

  bool FieldSettingCamera(graphic::raw_camera_t& camera, core::_FLDPERS& perspective) override {
    // On false neither output has been touched, so the caller's camera and perspective keep their
    // values.
    if (!stage_loaded_) return false;
    const SFieldSetting& s = stage_setting_;
    camera.target = D3DXVECTOR3(s.cameraTarget.x, s.cameraTarget.y, s.cameraTarget.z);
    camera.yaw = s.azimuth;
    // An elevation of 0 gives a pitch of 1.5707964, and an elevation of half pi gives 0.
    camera.pitch = kHalfPi - s.elevation;  // the camera's pitch counts from straight up
    camera.distance = s.distance;
    perspective.fov = s.fieldOfView;
    // An aspect of 0 means that the definition sets none, and the screen's is used.
    perspective.aspect = s.aspect != 0.0f ? s.aspect : ScreenAspect();
    perspective.znear = s.nearPlane;
    perspective.zfar = s.farPlane;
    return true;
  }

  // An empty answer means that there is no stage, which differs from 0, a stage with specular
  // switched off.
  std::optional<std::uint32_t> FieldSettingSpecular() override {
    if (!stage_loaded_) return std::nullopt;
    return static_cast<std::uint32_t>(stage_setting_.specularEnabled != 0);
  }

  com_ptr<CFieldMap> NewFieldMap() override { return com_ptr<CFieldMap>::attach(new CFieldMap()); }

  void AdvanceFieldMap(CFieldMap& map, double dt) override { ::AdvanceFieldMap(&map, dt); }

  void DrawFieldMap(CFieldMap& map, const D3DVIEWPORT9& viewport) override {
    // A viewport holds a corner and a size, a RECT holds edges: X 10 with Width 100 becomes left
    // 10 and right 110.
    const RECT rectangle{static_cast<LONG>(viewport.X), static_cast<LONG>(viewport.Y),
                         static_cast<LONG>(viewport.X + viewport.Width), static_cast<LONG>(viewport.Y + viewport.Height)};
    // The callback sits in render state shared beyond this call and holds the map by reference, so
    // it must not stay there once the draw is over.
    GetFieldRenderState().stageCallback = [&map](int stage, std::uint32_t passFlags, CFieldMap*) {
      // The holder's own drawing is no shadow caster nor receiver.
      if (!(passFlags & (kFieldPassShadowMap | kFieldPassShadowReceive))) DrawHolderStage(stage, map);
      return 1;
    };
    ::DrawFieldMap(nullptr, stage_loaded_ ? &stage_setting_ : nullptr, &rectangle, &map);
    GetFieldRenderState().stageCallback = nullptr;
  }

  void ApplyFieldLights() override {
    if (stage_loaded_) ::ApplyFieldLights(&stage_setting_);
  }
  void ApplyFieldAmbient() override {
    if (stage_loaded_) ::ApplyFieldAmbient(&stage_setting_);
  }
  void ApplyFieldFog() override {
    if (stage_loaded_) ::ApplyFieldFog(&stage_setting_);
  }
  std::uint32_t FieldLightSlots() override {
    if (!stage_loaded_) return 0;
    // Bit i stands for light i: with only lights 0 and 2 enabled the result is 5.
    std::uint32_t slots = 0;
    for (int i = 0; i < 8; ++i)
      if (stage_setting_.lightEnabled[i]) slots |= 1u << i;
    return slots;
  }
  std::optional<std::uint32_t> FieldAmbient() override {
    if (!stage_loaded_) return std::nullopt;
    return ::FieldAmbientColor(&stage_setting_);
  }

  std::shared_ptr<CModel> Load(FieldLoadContext* loader, const char* path, const D3DXMATRIX& world) override {
    // Each piece is a map of its own for the load; the model outlives it.
    auto map = com_ptr<CFieldMap>::attach(new CFieldMap());
    // A floor places thousands of a few pieces: only the first of each
    // prepares the object and reads its extension.
    const std::unique_ptr<CXFileExtend> extend = IsObjectPrepared(path) ? nullptr : LoadModelExtension(path);
    // The extension is null when the object is already prepared or has none to read; the world
    // matrix places this one piece.
    CModel* model = map->Load(path, extend.get(), loader, &world, false);
    if (!model) return nullptr;
    // The extra reference has to be taken before the local map goes out of scope, because the map
    // lets go of its model then.
    model->AddRef();
    return shared_reference(model);
  }

  com_ptr<CFieldMap> Find(const char* path) override { return com_ptr<CFieldMap>::share(CFieldMap::Find(path)); }

  com_ptr<CFieldMap> LoadFieldModel(const char* path) override {
    auto map = com_ptr<CFieldMap>::attach(new CFieldMap());
    const std::unique_ptr<CXFileExtend> extend = LoadModelExtension(path);
    // Here the caller gets the map itself, so no reference to the model is needed. On failure the
    // local pointer drops the new map.
    if (!map->Load(path, extend.get(), nullptr, nullptr, false)) return nullptr;
    return map;
  }

  void ComputeBoundingBox(CFieldMap& map, D3DXVECTOR3& min, D3DXVECTOR3& max) override {
    CModel* model = map.Model();
    // Without a loaded object min and max stay as the caller set them.
    if (model && model->Object()) ComputeBoundingBoxMesh(model->Object(), model->Object()->frameRoot, min, max);
  }

  void WalkMeshContainers(CFieldMap& map, const std::function<void(D3DXMESHCONTAINER*)>& visit) override {
    CModel* model = map.Model();
    if (!model || !model->Object()) return;
    for_each_frame(model->Object()->frameRoot, [&visit](D3DXFRAME* frame) {
      // One frame can carry a chain of containers, so the chain is followed to its end before the
      // walk goes on to the frame's children.
      for (D3DXMESHCONTAINER* c = frame->pMeshContainer; c; c = c->pNextMeshContainer) visit(c);
    });
  }

  void SetFieldModelMatrix(CFieldMap& map, const D3DXMATRIX& world) override {
    if (CModel* model = map.Model()) model->SetMatrix(world);
  }

  void SetFieldModelAnimation(CFieldMap& map, std::int32_t index) override {
    // A model without animations has none to select.
    CModel* model = map.Model();
    if (model && model->Object() && model->Object()->controller) model->Object()->SetAnimation(index, 0);
  }

  void SetFieldModelAnimated(CFieldMap& map, bool animated) override {
    // Only the animation bit changes; the model's other flags are kept.
    if (CModel* model = map.Model())
      model->m_Flags = animated ? (model->m_Flags | CModel::kAnimated)
                                : static_cast<std::uint8_t>(model->m_Flags & ~CModel::kAnimated);
  }

  // The scene's view, taken again each frame the holder sets its camera;
  // none until it has been taken once.
  const core::view_record_t* ViewRecord() override { return view_.change_counter != 0 ? &view_ : nullptr; }
  // ViewRecord gives null while the record's change counter is 0, so this has to run before the
  // view can be read.
  void refresh_view_record() override { graphic::refresh_view_record(view_); }

  SFieldSetting* begin_stage() override {
    // The same object is reused for each stage, so a pointer from an earlier call stays valid but
    // now sees the new values. The stage counts as loaded at once: a request made before the
    // caller fills the setting gets the defaults.
    stage_setting_ = SFieldSetting();
    stage_loaded_ = true;
    return &stage_setting_;
  }

  // 5 for lit stages, else 1: how the frame draw lights the holder's field.
  void drawing_mode(std::int32_t mode) override { drawing_mode_ = mode; }
  std::int32_t current_drawing_mode() const { return drawing_mode_; }

 private:
  SFieldSetting stage_setting_;
  core::view_record_t view_;
  // Set by begin_stage and not cleared again, so from then on stage_setting_ is what the requests
  // answer from.
  bool stage_loaded_ = false;
  std::int32_t drawing_mode_ = 1;
};

}  // namespace

void install_field3d() { core::field3d_slot().install(std::make_shared<field3d_service_t>()); }

}  // namespace ostrel::field
