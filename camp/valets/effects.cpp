#include "camp/valets/effects.h"

#include <cmath>

#include "camp/solid_flash.h"
#include "camp/system.h"
#include "core/core.h"
#include "core/devices.h"
#include "core/field3d.h"
#include "core/graphic.h"
#include "core/has_3d.h"
#include "core/has_3d_services.h"
#include "core/pre_shared.h"
#include "core/sound/sound.h"
#include "data/btConfig.h"
#include "data/camp_io.h"
#include "effect/effect.h"
#include "effect/effect_camera.h"
#include "effect/kit/rising_aura.h"
#include "platform/d3d/d3d_application.h"

namespace ostrel::camp {

namespace {

constexpr float kWideAspect = 16.0f / 9.0f;
constexpr float kEffectsFov = 0.19634955f;  // pi / 16
// Where the auras rise, in the 1280 x 720 layout.
constexpr float kAuraX = 1184.0f;
constexpr float kAuraY = 684.0f;
constexpr std::uint32_t kAuraColours[2] = {0xc8c83232u, 0xc8c85032u};

std::weak_ptr<effects_t>& current_layer() {
  static std::weak_ptr<effects_t> layer;
  return layer;
}

IDirect3DDevice9* effects_device() { return g_D3DApplication ? g_D3DApplication->device : nullptr; }

float display_aspect() {
  const UINT w = g_PresentParameters.BackBufferWidth, h = g_PresentParameters.BackBufferHeight;
  return w && h ? static_cast<float>(w) / static_cast<float>(h) : kWideAspect;
}

struct effects_camera_t {
  D3DXVECTOR3 eye;
  D3DXVECTOR3 at;
  float znear;
  float zfar;
};

// Where the origin goes after a move by d along z, a turn by the pitch about
// x and one by the yaw about y.
D3DXVECTOR3 turned_offset(float yaw, float pitch, float d) {
  return {d * std::cos(pitch) * std::sin(yaw), -d * std::sin(pitch), d * std::cos(pitch) * std::cos(yaw)};
}

// The field camera's point seen from above at the balance angle (btConfig
// 71, degrees), at its distance stretched for a display narrower than 16:9;
// computed once, so a later change of either does not move it.
const effects_camera_t& effects_camera() {
  static const effects_camera_t camera = [] {
    graphic::raw_camera_t field = *graphic::default_camera();
    core::_FLDPERS perspective{kEffectsFov, kWideAspect, 1.0f, 10000.0f};
    graphic::raw_camera_t loaded{};
    core::_FLDPERS loaded_perspective{};
    if (core::field3d().FieldSettingCamera(loaded, loaded_perspective)) {
      field = loaded;
      perspective = loaded_perspective;
    }
    const float aspect = display_aspect();
    const float k = aspect < kWideAspect ? kWideAspect / aspect : 1.0f;
    const float pitch = data::config_t::instance().get_float(71, 25.0f) * 3.14159265f / 180.0f;
    const D3DXVECTOR3 offset = turned_offset(field.yaw, pitch, -(field.distance * k));
    return effects_camera_t{field.target + offset, field.target, perspective.znear, perspective.zfar};
  }();
  return camera;
}

// The world the effects are placed in: the device's world as the effect
// system left it (the identity).
void set_effects_world() {
  if (IDirect3DDevice9* d = effects_device()) {
    const std::shared_ptr<D3DXMATRIXA16> identity = graphic::identity_matrix();
    d->SetTransform(D3DTS_WORLD, identity.get());
    g_D3DApplication->world = *identity;
  }
}

void draw_layer(std::size_t preset, int layer) {
  const auto& presets = graphic::raw_blend_t::presets();
  if (preset < presets.size() && presets[preset]) presets[preset]->apply();
  set_effects_world();
  core::has_3d_services().DrawEffectLayer(layer);
}

// The layer's pass: opaque effects with depth, then the translucent layers
// without it; every state it changes is put back.
void draw_effect_passes() {
  std::shared_ptr<graphic::raw_blend_t> blend;
  graphic::raw_blend_t::capture(blend);
  {
    graphic::state_saver_t states;
    states.set_render(D3DRS_FOGENABLE, FALSE);
    states.set_render(D3DRS_LIGHTING, FALSE);
    states.set_render(D3DRS_SPECULARENABLE, FALSE);
    states.set_render(D3DRS_ALPHAREF, 8);
    states.set_render(D3DRS_ALPHABLENDENABLE, TRUE);
    states.keep_render(D3DRS_ZENABLE);
    states.keep_render(D3DRS_ZWRITEENABLE);
    core::has_3d_services().UpdateEffectCamera();
    IDirect3DDevice9* d = effects_device();
    if (d) {
      d->SetRenderState(D3DRS_ZENABLE, TRUE);
      d->SetRenderState(D3DRS_ZWRITEENABLE, TRUE);
      d->SetRenderState(D3DRS_ALPHABLENDENABLE, FALSE);
    }
    draw_layer(0, 0);
    if (d) {
      d->SetRenderState(D3DRS_ZENABLE, FALSE);
      d->SetRenderState(D3DRS_ZWRITEENABLE, FALSE);
      d->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
    }
    // Subtractive, alpha-blended, additive.
    draw_layer(2, 6);
    draw_layer(0, 2);
    draw_layer(1, 5);
    ClearEffectCameraChanged();
    if (blend) blend->apply();
  }
}

// The world point under a screen point of the layout, at the depth of the
// world's origin, in the camera the function runs in.
D3DXVECTOR3 world_under(float x, float y) {
  // Without a renderer there is no camera to place them in.
  if (!g_D3DApplication) return D3DXVECTOR3(0, 0, 0);
  D3DVIEWPORT9 viewport = g_D3DApplication->viewport;
  D3DMATRIX projection = g_D3DApplication->projection, view = g_D3DApplication->view,
            world = g_D3DApplication->world;
  // Each read from the device where it answers, else the renderer's copy.
  if (IDirect3DDevice9* d = effects_device()) {
    D3DVIEWPORT9 read_viewport{};
    if (SUCCEEDED(d->GetViewport(&read_viewport))) viewport = read_viewport;
    D3DMATRIX read{};
    if (SUCCEEDED(d->GetTransform(D3DTS_PROJECTION, &read))) projection = read;
    if (SUCCEEDED(d->GetTransform(D3DTS_VIEW, &read))) view = read;
    if (SUCCEEDED(d->GetTransform(D3DTS_WORLD, &read))) world = read;
  }
  const D3DXMATRIX p(projection), v(view), w(world);
  static const D3DXVECTOR3 origin(0, 0, 0);
  D3DXVECTOR3 projected;
  D3DXVec3Project(&projected, &origin, &viewport, &p, &v, &w);
  const double scale = graphic::display_scale();
  const core::viewport_t screen = core::viewport();
  const D3DXVECTOR3 point(static_cast<float>(scale * x + screen.left), static_cast<float>(scale * y + screen.top),
                          projected.z);
  D3DXVECTOR3 out;
  D3DXVec3Unproject(&out, &point, &viewport, &p, &v, &w);
  return out;
}

}  // namespace

effects_t::effects_t(const std::shared_ptr<effects_t>& self, system_t& scene)
    : draw::node_t(kDrawPriority, 1.0f) {
  scene.advance_nodes().push(std::static_pointer_cast<advancer::node_t>(self));
  scene.draw_nodes().push(std::static_pointer_cast<draw::node_t>(self));
  attach(scene.registry(), self);
}

void effects_t::advance(inputter::state_t& state) {
  if (state.process_enabled) remaining -= state.dt;
  if (remaining <= 0.0) {
    if (AnyEffectAlive()) {
      remaining = 1.0;
      return;
    }
    suicide();
    return;
  }
  core::has_3d_services_t& services = core::has_3d_services();
  services.UpdateEffectCamera();
  services.UpdateEffectsFwd(state.dt);
  EffectCamera& camera = GetEffectCamera();
  if (camera.changed[0] && camera.changed[1]) ClearEffectCameraChanged();
}

void effects_t::draw(draw::state_t&) { run_in_effects_camera(&draw_effect_passes); }

std::shared_ptr<effects_t> current_effects_layer() { return current_layer().lock(); }

std::shared_ptr<effects_t> keep_effects_layer(system_t& scene, double seconds) {
  std::shared_ptr<effects_t> layer = current_layer().lock();
  if (!layer || !layer->owner()) {
    layer = pre_shared::make_pre_shared<effects_t>(scene);
    current_layer() = layer;
    scene.effects_used = true;
  }
  if (layer->remaining < seconds) layer->remaining = seconds;
  return layer;
}

void run_in_effects_camera(const std::function<void()>& function) {
  if (!function) return;
  graphic::viewport_restorer_t viewport;
  graphic::view_matrix_restorer_t view;
  graphic::projection_matrix_restorer_t projection;
  graphic::world_matrix_restorer_t world;
  if (IDirect3DDevice9* d = effects_device()) {
    if (const std::shared_ptr<const D3DVIEWPORT9> whole = graphic::default_viewport()) d->SetViewport(whole.get());
  }
  set_effects_world();
  if (g_D3DApplication) {
    const effects_camera_t& camera = effects_camera();
    const D3DXVECTOR3 up(0, 1, 0);
    g_D3DApplication->SetLookAt(&camera.eye, &camera.at, &up);
    g_D3DApplication->SetPerspective(kEffectsFov, display_aspect(), camera.znear, camera.zfar);
    if (IDirect3DDevice9* d = effects_device()) d->SetViewport(&g_D3DApplication->viewport);
  }
  function();
}

void play_buildup_effect(system_t& scene) {
  pre_shared::make_pre_shared<solid_flash_t>(static_cast<core::core_t&>(scene));
  if (scene.io->in_dungeon()) {
    sound::play_se("ef064");
    sound::play_se("ef109");
    sound::play_se("ef802");
    return;
  }
  keep_effects_layer(scene, 10.0);
  run_in_effects_camera([] {
    static const float scale = data::config_t::instance().get_float(72, 5.0f) * 0.4f;
    const D3DXVECTOR3 at = world_under(kAuraX, kAuraY);
    // Height factor 1, with their chimes, on the additive layer 5, at the
    // effect scale.
    for (const std::uint32_t colour : kAuraColours) new efEffect::CUpper(at, colour, 1.0f, true, 5, scale);
  });
}

}  // namespace ostrel::camp
