/*
 * Moves and draws one 3D scene. Each advance eases the camera toward its target, fades the shakes,
 * and steps the field map and the effects; each render hands the resulting camera to the device,
 * then draws the numbered passes, effect layers and layer callbacks, through the field map when
 * one is loaded and in a fixed order otherwise. Both work on the same scene record, which the
 * setters for camera, lights and shakes only write to, so their changes show at the next step or
 * frame. A core must attach the holder to get its nodes, and load_field supplies the map, models
 * and starting camera.
 */
#include "core/has_3d.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "base/installed.h"
#include "base/log_print.h"
#include "base/sys_helpers.h"
#include "core/core.h"
#include "core/field3d.h"
#include "core/has_3d_services.h"
#include "core/process.h"
#include "platform/d3d/d3d_application.h"
#include "platform/d3d/d3d_object.h"

// Rests at -1; advance changes it only around a single effect update and then puts it back.
std::int32_t g_EffectMode = -1;
// True throughout render, and in advance during an effect update whose mode is not -1.
bool g_FieldRendering = false;
// Emptied at the end of each advance, so a text put here lasts no longer than that step.
std::string g_PendingMessage;

namespace ostrel::core {

namespace {

constexpr double kWideAspect = 1.7777777777777777;

// The scene's lights on the device in the slots the stage leaves free (an
// empty slot switched off), and the scene's ambient colour when it has one.
void apply_scene_lights(const scene_t& scene, std::uint32_t stage_slots, IDirect3DDevice9* device) {
  if (!device) return;
  for (DWORD i = 0; i < 8; ++i) {
    // A set bit marks a slot of the stage, whose light and on/off switch must both stay as the
    // stage left them.
    if (stage_slots & (1u << i)) continue;
    const D3DLIGHT9& light = scene.lights[i];
    if (light.Type != 0) device->SetLight(i, &light);
    device->LightEnable(i, light.Type != 0 ? TRUE : FALSE);
  }
  if (scene.ambient) device->SetRenderState(D3DRS_AMBIENT, *scene.ambient);
}

// Sets a program-wide value for a scope and puts the old one back.
template <typename T>
class scoped_value_t {
 public:
  // The old value is taken before the new one is written, so nested scopes on one target unwind to
  // the outermost value.
  scoped_value_t(T& target, T value) : target_(target), saved_(target) { target_ = value; }
  ~scoped_value_t() { target_ = saved_; }
  scoped_value_t(const scoped_value_t&) = delete;
  scoped_value_t& operator=(const scoped_value_t&) = delete;

 private:
  T& target_;
  T saved_;
};

// Gives the six camera values one numbering, shared with the smoothing factors: 0 to 2 target, 3
// yaw, 4 pitch, 5 distance. The index is not checked, so callers must stay within 0 to 5.
float* camera_value(graphic::raw_camera_t& c, int i) {
  float* values[6] = {&c.target.x, &c.target.y, &c.target.z, &c.yaw, &c.pitch, &c.distance};
  return values[i];
}

IDirect3DDevice9* draw_device() { return g_D3DApplication ? g_D3DApplication->device : nullptr; }

// Render states changed for a stage and put back afterwards (each only when
// it could be read).
class state_saver_t {
 public:
  ~state_saver_t() {
    // Newest first: a state set twice has two entries, and the older value must be the last one
    // written.
    for (auto it = saved_.rbegin(); it != saved_.rend(); ++it) draw_device()->SetRenderState(it->first, it->second);
  }
  void set(D3DRENDERSTATETYPE state, DWORD value) {
    IDirect3DDevice9* d = draw_device();
    if (!d) return;
    DWORD old = 0;
    // A failed read only drops the restore; the new value is set either way.
    if (SUCCEEDED(d->GetRenderState(state, &old))) saved_.emplace_back(state, old);
    d->SetRenderState(state, value);
  }

 private:
  std::vector<std::pair<D3DRENDERSTATETYPE, DWORD>> saved_;
};

// Called again ahead of passes and layers, so that each starts from the same world matrix whatever
// was drawn before it.
void set_screen_world() {
  if (IDirect3DDevice9* d = draw_device()) d->SetTransform(D3DTS_WORLD, &screen_transform());
}

// An index past the end or an empty entry changes nothing, and the blend already set stays in use.
void apply_preset(std::size_t index) {
  const auto& presets = graphic::raw_blend_t::presets();
  if (index < presets.size() && presets[index]) presets[index]->apply();
}

void draw_effect_layer(int layer) { has_3d_services().DrawEffectLayer(layer); }

// Width over height of the back buffer the field is drawn into; 16:9 while
// its size is not known.
double screen_aspect() {
  const UINT width = g_PresentParameters.BackBufferWidth, height = g_PresentParameters.BackBufferHeight;
  return width && height ? static_cast<double>(width) / height : kWideAspect;
}

void update_snapshot(scene_t& scene, const D3DApplication& app) {
  auto& snap = scene.snapshot;
  const D3DXMATRIX& view = app.view;
  // A byte comparison, so the smallest change in view or camera counts. Serial 0 means never
  // filled and forces the first fill.
  if (std::memcmp(&snap.view, &view, sizeof view) == 0 &&
      std::memcmp(&snap.camera, &scene.camera, sizeof snap.camera) == 0 && snap.serial != 0)
    return;
  snap.view = view;
  snap.camera = scene.camera;
  // Skips 0 when the counter wraps, since 0 would read as never filled.
  if (++snap.serial == 0) snap.serial = 1;
  const D3DXVECTOR3 direction = app.lookAt - app.eye;
  snap.distance = D3DXVec3Length(&direction);
  // The angle of the eye above the target. With the eye at (0, 100, -100) and the target at the
  // origin, direction.y is -100 and the distance 141.42, giving asin(0.7071), or 45 degrees. The
  // clamp keeps rounding from pushing asin out of its range, and a zero distance takes a quarter
  // turn instead of dividing by zero.
  snap.elevation = snap.distance > 0 ? std::asin(std::clamp(-direction.y / snap.distance, -1.0f, 1.0f))
                                     : 1.5707963f;
  snap.azimuth = std::atan2(direction.x, direction.z);
}

}  // namespace

// Points to the holder that loaded a field last, without owning it; null before any load and after
// that holder is destroyed.
has_3d_t::implement_t*& current_3d_holder() {
  static has_3d_t::implement_t* holder = nullptr;
  return holder;
}

has_3d_t::has_3d_t() : impl(std::make_shared<implement_t>()) {}
has_3d_t::~has_3d_t() = default;

void has_3d_t::attach(core_t& core) { impl->attach(core, impl); }

void has_3d_t::render(const std::function<void(int)>& layer, const std::function<void()>& overlay) {
  impl->render(layer, overlay);
}

has_3d_t::implement_t::implement_t()
    : advancer::node_t(2147483646), inputter::node_t(-2147483647), scene(std::make_unique<scene_t>()) {
  // Camera and perspective start as all ones, placeholders until load_field finds a camera in the
  // field's settings.
  const float ones[6] = {1, 1, 1, 1, 1, 1};
  scene->shared_camera = std::make_shared<graphic::raw_camera_t>();
  for (int i = 0; i < 6; ++i) *camera_value(*scene->shared_camera, i) = ones[i];
  scene->shared_perspective = std::make_shared<_FLDPERS>(_FLDPERS{1.0f, 1.0f, 1.0f, 1.0f});
}

has_3d_t::implement_t::~implement_t() {
  // Cleared only while it still names this holder, because a later load_field on another one may
  // have taken the place.
  if (current_3d_holder() == this) current_3d_holder() = nullptr;
  has_3d_services().DestroyAllEffects();
}

void has_3d_t::implement_t::attach(core_t& owner, const std::shared_ptr<implement_t>& self) {
  // A core attaches its holder when built and again when started; the
  // nodes join it once.
  if (core == &owner) return;
  core = &owner;
  // Each pointer shares the ownership count of self while pointing at one base of it, so whoever
  // holds the node keeps the whole holder alive.
  owner.advance_nodes().push(std::shared_ptr<advancer::node_t>(self, static_cast<advancer::node_t*>(self.get())));
  owner.input_nodes().push(std::shared_ptr<inputter::node_t>(self, static_cast<inputter::node_t*>(self.get())));
  if (owner.debug_draw() && owner.debug_draw()->impl && owner.debug_draw()->impl->text)
    owner.debug_draw()->impl->text->add_supplier(
        std::shared_ptr<debugdraw::supplier_t>(self, static_cast<debugdraw::supplier_t*>(self.get())));
}

void has_3d_t::implement_t::advance(inputter::state_t& state) {
  const double dt = state.dt;
  // Camera smoothing: a factor above 1 moves part of the way per step.
  for (int i = 0; i < 6; ++i) {
    float& current = *camera_value(scene->camera, i);
    const float target = *camera_value(scene->target_camera, i);
    const float s = scene->smoothing[i];
    if (s > 1.0f) {
      // The step is the gap divided by s / (dt * 60) + 1, so it scales with frame time and cannot
      // overshoot. With s = 4 and a gap of 100, a step of 1/60 s moves 100 / 5 = 20, and one of
      // 1/30 s moves 100 / 3 = 33.3. A dt of 0 leaves the value alone and avoids the division.
      if (dt > 0) current += static_cast<float>((target - current) / (s / (dt * 60.0) + 1.0));
    } else {
      current = target;
    }
  }
  auto& shakes = scene->shakes;
  float amplitude = 0;
  for (std::size_t i = 0; i < shakes.size();) {
    shakes[i].elapsed += dt;
    // Ended shakes go before the fade is worked out, so a duration of 0 is never divided by. The
    // index stays put after the erase because the next shake has moved into its place.
    if (shakes[i].elapsed >= shakes[i].duration) {
      shakes.erase(shakes.begin() + static_cast<std::ptrdiff_t>(i));
      continue;
    }
    // A linear fade from the starting strength: 10 over 2 seconds stands at 7.5 after half a
    // second.
    shakes[i].amplitude =
        static_cast<float>(shakes[i].start_amplitude * (1.0 - shakes[i].elapsed / shakes[i].duration));
    // Shakes do not add up; the strongest one counts. With none left the result is 0 and render
    // leaves the eye alone.
    amplitude = std::max(amplitude, shakes[i].amplitude);
    ++i;
  }
  scene->shake = amplitude;

  auto& services = has_3d_services();
  // Stays 2 while an override is alive, and the field map is then not advanced either.
  std::int32_t mode = 2;
  if (override.expired()) {
    // A time stop holds the field still and lets only the effects of the
    // time-stop group (bit 1 of their update mask) move.
    const bool stopped = !scene->stop_token.expired();
    if (field_map && !stopped) field3d().AdvanceFieldMap(*field_map, dt);
    mode = -1;
    CProcess* top = GetTopProcess();
    CProcess* own = core ? core->current_process() : nullptr;
    // Applies when another process named "Script" is on top of the core's own. The time stop is
    // tested after it and so wins over it.
    if (top && own && top != own && top->is_named("Script")) mode = 2147483647;
    if (stopped) mode = 2;
  }
  services.UpdateEffectCamera();
  // The ordinary mode runs with the globals untouched; any other mode is visible to the effects
  // only for the length of this call.
  if (mode == -1) {
    services.UpdateEffectsFwd(dt);
  } else {
    scoped_value_t<std::int32_t> effect_mode(g_EffectMode, mode);
    scoped_value_t<bool> rendering(g_FieldRendering, true);
    services.UpdateEffectsFwd(dt);
  }
  if (!g_PendingMessage.empty()) g_PendingMessage.clear();
}

bool has_3d_t::implement_t::load_field(const field_work_t& work) {
  // The old models and objects go first, since the work function fills these same containers for
  // the new map.
  models.clear();
  scene->field_objects.clear();
  field3d_t& field = field3d();
  field_map = field.NewFieldMap();
  // A missing or failed work function only decides the return value; the camera, animation and
  // current-holder steps below still run.
  const bool ok = work ? work(*scene, field_map, models) : false;
  _FLDPERS perspective = *scene->shared_perspective;
  graphic::raw_camera_t camera = scene->camera;
  if (field.FieldSettingCamera(camera, perspective)) {
    // A back buffer narrower than 16:9 gets a proportionally larger field of view: at 1024 x 768
    // the ratio is 1.778 / 1.333, so 0.75 becomes 1.0. Wider ones keep the field's own value.
    const double aspect = screen_aspect();
    if (aspect < kWideAspect && aspect > 0)
      perspective.fov = static_cast<float>(perspective.fov * (kWideAspect / aspect));
    // Current and target camera are set together, otherwise the next advance would glide over from
    // the previous field's view.
    scene->camera = scene->target_camera = camera;
    own_camera() = camera;
    own_perspective() = perspective;
  }
  // Empty entries must go before the loop below, which dereferences each model.
  models.erase(std::remove(models.begin(), models.end(), nullptr), models.end());
  for (const model_t& m : models) {
    if (!m->controller) continue;
    // Starts the first animation at time 0; a failure is logged and does not fail the load.
    const HRESULT hr = m->SetAnimation(0, 0.0);
    if (FAILED(hr))
      print_log("%s: %s \"%s:(NULL)\"", "D3DObject::SetAnimation", HResultToText(hr),
                m->name.empty() ? "(no name)" : m->name.c_str());
  }
  current_3d_holder() = this;
  return ok;
}

// Returns the lowest slot that neither the scene, the stage nor an enabled device light uses, or
// -1 when there is none. Nothing is reserved: until set_light fills the slot, a second call can
// return the same number.
int has_3d_t::implement_t::free_light() const {
  // The stage's lights and the effects' lights take device slots of their
  // own: a slot either holds is not free either.
  const std::uint32_t stage = field3d().FieldLightSlots();
  IDirect3DDevice9* d = draw_device();
  for (int i = 0; i < 8; ++i) {
    if (scene->lights[i].Type != 0 || (stage & (1u << i)) != 0) continue;
    BOOL enabled = FALSE;
    // Without a device, or when the query fails, the slot is not ruled out by this test.
    if (d && SUCCEEDED(d->GetLightEnable(static_cast<DWORD>(i), &enabled)) && enabled) continue;
    return i;
  }
  return -1;
}

// Opaque black when the stage sets no ambient colour.
std::uint32_t has_3d_t::implement_t::base_ambient() const { return field3d().FieldAmbient().value_or(0xFF000000u); }

// Stores the light only; render passes it to the device when a field map is loaded and the stage
// does not hold the slot. The -1 of a failed free_light is refused here, and a light of type 0
// empties the slot again.
bool has_3d_t::implement_t::set_light(int slot, const D3DLIGHT9& light) {
  if (slot < 0 || slot > 7) return false;
  scene->lights[slot] = light;
  return true;
}

void has_3d_t::implement_t::set_camera_target(float x, float y, float z, float smoothing) {
  set_camera_target(x, y, z, smoothing, smoothing, smoothing);
}

// Changes the aim point and its three factors; yaw, pitch and distance keep theirs. The camera
// itself moves in the next advance, at once on an axis whose factor is 1 or less.
void has_3d_t::implement_t::set_camera_target(float x, float y, float z, float sx, float sy, float sz) {
  scene->target_camera.target = D3DXVECTOR3(x, y, z);
  scene->smoothing[0] = sx;
  scene->smoothing[1] = sy;
  scene->smoothing[2] = sz;
}

void has_3d_t::implement_t::set_camera_target(float x, float y, float z, const scene_t& other) {
  set_camera_target(x, y, z, other.smoothing[0], other.smoothing[1], other.smoothing[2]);
}

void has_3d_t::implement_t::add_shake(float amplitude, double duration) {
  // The amplitude goes in twice, as the starting strength and as the current one that advance
  // fades.
  scene->shakes.push_back({amplitude, amplitude, 0.0, duration});
}

// Copy on write: when someone else shares the record, this holder moves to its own copy and the
// others keep the old values. Fetch the reference anew for each change, since a later call may
// replace the record behind it.
graphic::raw_camera_t& has_3d_t::implement_t::own_camera() {
  auto& c = scene->shared_camera;
  if (!c)
    c = std::make_shared<graphic::raw_camera_t>();
  else if (c.use_count() > 1)
    c = std::make_shared<graphic::raw_camera_t>(*c);
  return *c;
}

// Works like own_camera, except that a missing record is created with zeros.
_FLDPERS& has_3d_t::implement_t::own_perspective() {
  auto& p = scene->shared_perspective;
  if (!p)
    p = std::make_shared<_FLDPERS>(_FLDPERS{0, 0, 0, 0});
  else if (p.use_count() > 1)
    p = std::make_shared<_FLDPERS>(*p);
  return *p;
}

// Supplies two debug lines, the camera and the perspective, with angles in degrees; any other
// index gives null. The returned string belongs to this holder and is overwritten by the next call
// for the same index. The eye shown is without shake.
const std::string* has_3d_t::implement_t::line(int index) {
  if (index < 0 || index > 1) return nullptr;
  char text[256];
  const _FLDPERS& p = *scene->shared_perspective;
  if (index == 0) {
    const graphic::raw_camera_t& c = scene->camera;
    const D3DXVECTOR3 eye = c.eye();
    std::snprintf(text, sizeof text, "At(%.3f,%.3f,%.3f)  Axis:%.3f Angle:%.3f Dis:%.3f  Orth(%.3f,%.3f,%.3f)",
                  c.target.x, c.target.y, c.target.z, c.yaw * 57.29578f, c.pitch * 57.29578f, c.distance, eye.x,
                  eye.y, eye.z);
  } else {
    std::snprintf(text, sizeof text, "Fov:%.3f Aspect:%.3f Near:%.3f Far:%.3f", p.fov * 57.29578f, p.aspect,
                  p.znear, p.zfar);
  }
  debug_lines[index] = text;
  return &debug_lines[index];
}

void has_3d_t::implement_t::draw_shadows() {
  state_saver_t states;
  states.set(D3DRS_ALPHABLENDENABLE, TRUE);
  states.set(D3DRS_ALPHATESTENABLE, FALSE);
  states.set(D3DRS_ZFUNC, D3DCMP_LESSEQUAL);
  states.set(D3DRS_ZENABLE, TRUE);
  states.set(D3DRS_ZWRITEENABLE, FALSE);
  // Whatever the stage before left set, a shadow takes the shape of its
  // picture: its alpha times the vertex alpha (the density), blended over
  // the floor, unlit (the quads carry no normals).
  states.set(D3DRS_LIGHTING, FALSE);
  states.set(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
  states.set(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
  ostrel::graphic::state_saver_t stages;
  stages.set_stage(0, D3DTSS_COLOROP, D3DTOP_MODULATE);
  stages.set_stage(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
  stages.set_stage(0, D3DTSS_COLORARG2, D3DTA_DIFFUSE);
  stages.set_stage(0, D3DTSS_ALPHAOP, D3DTOP_MODULATE);
  stages.set_stage(0, D3DTSS_ALPHAARG1, D3DTA_TEXTURE);
  stages.set_stage(0, D3DTSS_ALPHAARG2, D3DTA_DIFFUSE);
  // Switching stage 1 off ends the texture cascade, so stage 0 alone decides the colour and alpha.
  stages.set_stage(1, D3DTSS_COLOROP, D3DTOP_DISABLE);
  const render::pass_t pass{-1, frame_serial, fog_enabled};
  for (std::size_t i = 0; i < shadows.size();) {
    // The lock keeps a shadow alive while it draws; those whose owner is gone are dropped from the
    // list on the way.
    auto shadow = shadows[i].lock();
    if (!shadow) {
      shadows.erase(shadows.begin() + static_cast<std::ptrdiff_t>(i));
      continue;
    }
    shadow->render_pass(pass);
    ++i;
  }
}

// A hook receives the drawing as a function and must call it itself, or the pass stays empty. Pass
// numbers outside the hook table draw directly.
void has_3d_t::implement_t::render_pass(int pass) {
  const auto draw = [this, pass] { render_nodes.render_all({pass, frame_serial, fog_enabled}); };
  const render_hook_t* hook = pass >= 0 && pass < kRenderPasses ? &render_hooks[static_cast<std::size_t>(pass)] : nullptr;
  if (hook && *hook)
    (*hook)(pass, draw);
  else
    draw();
}

void has_3d_t::implement_t::install_screen_inversion() {
  // The hooks belong to this holder, so they may hold it by its address.
  for (render_hook_t& hook : render_hooks)
    hook = [this](int, const std::function<void()>& draw) {
      // The locked pointer keeps the inversion alive until the pass is done, even if its owner
      // lets go during the draw.
      const std::shared_ptr<inversion_t> inversion = scene ? scene->inversion.lock() : nullptr;
      // A pass drawn inside another keeps the outer pass's inversion.
      if (!inversion || inversion->has_value()) {
        draw();
        return;
      }
      inversion->emplace();
      draw();
      inversion->reset();
    };
}

// Calls what render last stored on its field map path, and does nothing when that is empty.
void has_3d_t::implement_t::call_layer(int layer) {
  if (layer_callback) layer_callback(layer);
}

void has_3d_t::implement_t::render(const std::function<void(int)>& layer, const std::function<void()>& overlay) {
  scoped_value_t<bool> rendering(g_FieldRendering, true);
  auto& services = has_3d_services();
  field3d_t& field = field3d();
  IDirect3DDevice9* d = draw_device();
  if (g_D3DApplication) {
    const graphic::raw_camera_t& c = scene->camera;
    D3DXVECTOR3 eye = c.eye();
    const D3DXVECTOR3 up(0, 1, 0);
    // Only the local copy of the eye is raised, not the target, so the view tilts a little and the
    // scene's camera is not disturbed.
    if (scene->shake != 0.0f) eye.y += scene->shake;
    g_D3DApplication->SetLookAt(&eye, &c.target, &up);
    const _FLDPERS& p = *scene->shared_perspective;
    g_D3DApplication->SetPerspective(p.fov, p.aspect, p.znear, p.zfar);
    // The 3D sprites place their corners through the screen matrices.
    g_D3DApplication->UpdateScreenMatrices();
    set_screen_world();
    if (const auto specular = field.FieldSettingSpecular(); d && specular)
      d->SetRenderState(D3DRS_SPECULARENABLE, *specular);
    update_snapshot(*scene, *g_D3DApplication);
    // The floor overlays project with the view just set.
    field.refresh_view_record();
  }
  // Counted up before the nodes prepare, so preparation and every pass of this frame see the same
  // number.
  ++frame_serial;
  render_nodes.prepare_all();
  if (overlay) overlay();
  if (field_map) {
    // The stage's own lighting, before the draw reads it, then the scene's
    // lights in the slots the stage leaves free and the scene's ambient.
    field.ApplyFieldLights();
    field.ApplyFieldAmbient();
    field.ApplyFieldFog();
    apply_scene_lights(*scene, field.FieldLightSlots(), d);
  }
  // Read after the stage's fog has been applied, so the passes learn this frame's setting; a
  // failed read counts as no fog.
  DWORD fog = 0;
  fog_enabled = d && SUCCEEDED(d->GetRenderState(D3DRS_FOGENABLE, &fog)) && fog != 0;
  services.UpdateEffectCamera();
  if (field_map) {
    layer_callback = layer;
    D3DVIEWPORT9 viewport{0, 0, g_PresentParameters.BackBufferWidth, g_PresentParameters.BackBufferHeight, 0, 1};
    field.DrawFieldMap(*field_map, viewport);
  } else {
    {
      // Pass 0 draws with the view matrix as its world matrix; set_screen_world replaces it before
      // pass 1.
      if (d && g_D3DApplication) d->SetTransform(D3DTS_WORLD, &g_D3DApplication->view);
      // The inner block ends right after pass 0, so these states are back before the direct
      // changes that follow.
      state_saver_t states;
      states.set(D3DRS_ALPHABLENDENABLE, TRUE);
      states.set(D3DRS_ZFUNC, D3DCMP_LESSEQUAL);
      states.set(D3DRS_ZENABLE, TRUE);
      states.set(D3DRS_ZWRITEENABLE, FALSE);
      states.set(D3DRS_ALPHATESTENABLE, FALSE);
      states.set(D3DRS_FOGENABLE, fog_enabled ? TRUE : FALSE);
      render_pass(0);
    }
    // Pass 1 and effect layer 0 draw without blending; it is switched on again ahead of layer 0
    // and the later passes.
    if (d) d->SetRenderState(D3DRS_ALPHABLENDENABLE, FALSE);
    apply_preset(0);
    set_screen_world();
    render_pass(1);
    draw_effect_layer(0);
    if (d) d->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
    if (layer) layer(0);
    set_screen_world();
    render_pass(2);
    const struct {
      std::size_t preset;
      int pass, effect_layer;
    } stages[] = {{2, 3, 6}, {0, 4, 2}, {1, 5, 5}};
    // Runs pass 3 with effect layer 6, pass 4 with layer 2, then pass 5 with layer 5, asking for a
    // blend preset before each pair.
    for (const auto& s : stages) {
      apply_preset(s.preset);
      set_screen_world();
      render_pass(s.pass);
      draw_effect_layer(s.effect_layer);
    }
    // No preset is applied here, so passes 6 and 7 start from the states left by the stage before.
    render_pass(6);
    render_pass(7);
  }
  {
    // Runs on both paths: flat drawing over the finished scene, without depth, fog or light, for
    // layer 1 and effect layer -1. The block ends before the registered functions run, so they see
    // the restored states.
    state_saver_t states;
    states.set(D3DRS_ALPHATESTENABLE, FALSE);
    states.set(D3DRS_ALPHABLENDENABLE, TRUE);
    states.set(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
    states.set(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
    states.set(D3DRS_FOGENABLE, FALSE);
    states.set(D3DRS_LIGHTING, FALSE);
    states.set(D3DRS_SPECULARENABLE, FALSE);
    states.set(D3DRS_ZENABLE, FALSE);
    states.set(D3DRS_ZWRITEENABLE, FALSE);
    set_screen_world();
    if (layer) layer(1);
    draw_effect_layer(-1);
  }
  run_rendered_functions();
}

void has_3d_t::implement_t::rendered_function(std::function<void()> function) {
  auto record = std::make_shared<rendered_record_t>();
  record->function = std::move(function);
  // The old head must move into the new record before the new record becomes the head, or the
  // chain would be lost.
  record->previous = std::move(rendered_);
  rendered_ = std::move(record);
}

void has_3d_t::implement_t::run_rendered_functions() {
  // Taking the whole chain first means that a function registered while these run waits for the
  // next render, and that each runs once.
  std::shared_ptr<rendered_record_t> record = std::move(rendered_);
  if (!record) return;
  // The oldest first: each record keeps the one registered before it.
  std::vector<std::function<void()>> functions;
  // The chain goes from newest to oldest: after registering A, B and C it reads C, B, A, and the
  // backward loop below runs A, B, C.
  for (const rendered_record_t* r = record.get(); r; r = r->previous.get()) functions.push_back(r->function);
  for (auto it = functions.rbegin(); it != functions.rend(); ++it)
    if (*it) (*it)();
}

}  // namespace ostrel::core
