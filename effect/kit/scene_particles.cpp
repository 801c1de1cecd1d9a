/*
 * Runs one scene-wide field of falling or drifting particles, drawn with a camera of its own at
 * the origin. The Scene functions write the shared settings and camera, which the manager reads
 * again at each update and draw, so changes act on a running scene; the texture is the exception
 * and is looked up only at the start. An update turns the camera, spawns what the elapsed time
 * calls for, then ages the particles. Drawing gathers the living ones into one static vertex array
 * and sends it in batches. Both put the renderer's camera back when they return. Dead particles
 * stay in the array and their memory is used again.
 */
#include "effect/kit/scene_particles.h"

#include <algorithm>
#include <cmath>
#include <new>

#include "base/float_cast.h"
#include "base/log_print.h"
#include "base/sys_helpers.h"
#include "core/util/helpers.h"
#include "effect/billboard.h"
#include "effect/effect_camera.h"
#include "effect/effect_fade.h"
#include "effect/effect_random.h"
#include "effect/effect_resources.h"
#include "effect/effect_state_guard.h"
#include "effect/kit/effect_spawn_kit.h"
#include "platform/d3d/d3d_application.h"
#include "platform/d3d/d3d_texture.h"

SceneSettings g_SceneSettings;
SceneCamera g_SceneCamera;
// Set by the constructor and cleared by the destructor; the Scene functions find the manager
// through it and do nothing, or answer false, while it is null.
CSceneMgr* g_SceneMgr = nullptr;

namespace {

constexpr double kDegreesToRadians = 0.01745329238474369;
constexpr std::uint32_t kScenePassMask = 0x80000000;
constexpr int kSceneLayer = 5;
constexpr int kSceneVertexCount = 1024;
// Four vertices for each quad: 256 * 4 = 1024. The highest index is 1023, which fits 16 bits.
constexpr int kSceneQuadCount = 256;

alignas(16) EffectScreenVertex g_scene_vertices[kSceneVertexCount];
std::uint16_t g_scene_indices[kSceneQuadCount * 6];
bool g_scene_indices_filled = false;

// The indices never change, so they are filled once, at the first draw. Each quad is two triangles
// sharing an edge; quad 1 gives 4, 5, 6 and 6, 5, 7.
void fill_scene_indices() {
  if (g_scene_indices_filled) return;
  for (int quad = 0; quad < kSceneQuadCount; ++quad) {
    const auto base = static_cast<std::uint16_t>(quad * 4);
    std::uint16_t* i = &g_scene_indices[quad * 6];
    i[0] = base;
    i[1] = static_cast<std::uint16_t>(base + 1);
    i[2] = static_cast<std::uint16_t>(base + 2);
    i[3] = static_cast<std::uint16_t>(base + 2);
    i[4] = static_cast<std::uint16_t>(base + 1);
    i[5] = static_cast<std::uint16_t>(base + 3);
  }
  g_scene_indices_filled = true;
}

// Bit 0 of the flags marks a living particle. A null slot counts as not alive, but it is not a
// dead particle to reuse either.
bool particle_alive(const CBillboard* p) { return p && (p->m_flags & 1u); }

// The renderer's camera, perspective and transforms, put back after the
// scene has drawn with its own camera.
class saved_scene_view_t {
 public:
  saved_scene_view_t() : app_(g_D3DApplication) {
    if (!app_) return;
    world_ = app_->world;
    view_ = app_->view;
    projection_ = app_->projection;
    eye_ = app_->eye;
    look_at_ = app_->lookAt;
    up_ = app_->up;
    perspective_[0] = app_->fieldOfView;
    perspective_[1] = app_->aspect;
    perspective_[2] = app_->nearZ;
    perspective_[3] = app_->farZ;
  }
  // The transforms go through SetTransform and not plain assignment, so that the device gets them
  // back too. The effect camera is updated last, when every field has its old value again.
  ~saved_scene_view_t() {
    if (!app_) return;
    app_->SetTransform(D3DTS_WORLD, &world_);
    app_->SetTransform(D3DTS_VIEW, &view_);
    app_->SetTransform(D3DTS_PROJECTION, &projection_);
    app_->eye = eye_;
    app_->lookAt = look_at_;
    app_->up = up_;
    app_->fieldOfView = perspective_[0];
    app_->aspect = perspective_[1];
    app_->nearZ = perspective_[2];
    app_->farZ = perspective_[3];
    UpdateEffectCamera();
  }
  saved_scene_view_t(const saved_scene_view_t&) = delete;
  saved_scene_view_t& operator=(const saved_scene_view_t&) = delete;

 private:
  D3DApplication* app_;
  D3DXMATRIX world_, view_, projection_;
  D3DXVECTOR3 eye_, look_at_, up_;
  float perspective_[4] = {};
};

// Start makes each step 0.1 s long, so 150 steps are 15 s of falling, 50 are 5 s and 10 are 1 s.
int scene_prewarm_steps(std::int32_t kind) {
  switch (kind) {
    case 0:
    case 2:
      return 150;
    case 1:
      return 50;
    case 3:
      return 10;
    default:
      return 0;
  }
}

// Seconds between two spawns; a higher density shortens them. Kind 0 at density 2 gives 0.025 s,
// or 40 particles a second.
double scene_spawn_interval(const SceneSettings& s) {
  switch (s.kind) {
    case 0:
    case 2:
      return 0.05 / s.density;
    case 1:
      return 0.1 / s.density;
    case 3:
      return 0.005 / s.density;
    default:
      return s.density;
  }
}

float scene_unit_draw() { return ostrel::random_real(0.0f, 1.0f); }

// (cos b·cos a, sin a, sin b·cos a)
D3DXVECTOR3 scene_direction(float a, float b) { return DirectionFromAngles(b, a); }

// Writes the first n components. A null array gives zeros, which lets a plain lerp leave out its
// second operand.
void scene_track(BillboardTrack& track, TrackInterpolator interpolator, const float* a, const float* b, int n) {
  track.interpolator = interpolator;
  track.user.curve = EaseLinear;
  for (int i = 0; i < n; ++i) {
    track.a[i] = a ? a[i] : 0.0f;
    track.b[i] = b ? b[i] : 0.0f;
  }
}

// The start of motes, petals and rain: across the area at its top.
D3DXVECTOR3 scene_top_start(const D3DXVECTOR3& t, const SceneSettings& s) {
  // Every draw goes into a local of its own. C++ leaves the order of evaluating function arguments
  // open, so draws inside the constructor call could swap x and z between compilers.
  const float rx = scene_unit_draw();
  const float x = t.x + (2 * rx - 1) * s.areaX;
  const float rz = scene_unit_draw();
  const float z = t.z + (2 * rz - 1) * s.areaZ;
  return D3DXVECTOR3(x, t.y + s.areaY, z);
}

float scene_speed_factor(const SceneSettings& s) {
  // Between 0.8 and 1.0 of the set speed, so particles do not fall in step.
  const float r = scene_unit_draw();
  return (0.2f * r + 0.8f) * s.speed;
}

// The swing of a falling particle: angular speed, amplitude and heading.
void scene_sway_swing(float* b, float k, const SceneSettings& s, float amplitude) {
  const float pi = static_cast<float>(kEffectPi);
  const float r = scene_unit_draw();
  // The factor k already contains the speed, so dividing by it leaves 0.8 to 1.0. The swing
  // therefore turns at about 0.42 to 1.57 radians a second whatever speed is set.
  b[0] = (r * pi / 3 + pi / 6) * k / s.speed;
  b[1] = amplitude;
  const float heading = scene_unit_draw();
  b[2] = 2 * pi * heading;
}

// Where a falling particle starts, its speed factor and its life for the fall.
struct falling_start_t {
  D3DXVECTOR3 start;
  float k;
  double life;
};

// The life is the fall height over the speed factor, scaled by kind. A fall from 50 to -50 at
// speed 1 with a scale of 0.25 takes 25 to 31.25 s.
falling_start_t scene_falling_start(const D3DXVECTOR3& t, const SceneSettings& s, double life_scale) {
  falling_start_t f;
  f.start = scene_top_start(t, s);
  f.k = scene_speed_factor(s);
  f.life = std::fabs(s.areaY - s.floor) / f.k * life_scale;
  return f;
}

// Width (a·r + a)·size and height (b·r + c)·width, from two draws.
void scene_stretched_size(const SceneSettings& s, float a, float b, float c, float& w, float& h) {
  // The height follows from the width drawn first, so the proportions hold at any size. With 0.2,
  // 0.4 and 1.3 the width is 0.2 to 0.4 sizes and the height 1.3 to 1.7 widths.
  const float rw = scene_unit_draw();
  w = (a * rw + a) * s.size;
  const float rh = scene_unit_draw();
  h = (b * rh + c) * w;
}

// The top value is low + span - 1: 102 and 102 give 102 to 203. The sum must stay below 256, since
// callers shift it into the alpha byte.
std::uint32_t scene_alpha(std::uint32_t low, std::uint32_t span, std::uint32_t n) { return low + n % span; }

}  // namespace

// Moves from the base to `a` by the eased time and adds a circle of radius b[1] in the upright
// plane of heading b[2], turned at b[0] radians a second. The circle starts at angle 0, so at time
// 0 the particle is already b[1] away from its base, sideways. A duration of 0 counts as finished
// and avoids the division.
bool SwayFallVec3(float* out, const float* base, double time, double duration, const TrackUserWord& user,
                  const float* a, const float* b) {
  const double c = ApplyEase(user.curve, duration == 0.0 ? 1.0 : time / duration);
  const double angle = b[0] * time;
  const double swing[3] = {std::cos(b[2]) * std::cos(angle), std::sin(angle), std::sin(b[2]) * std::cos(angle)};
  for (int i = 0; i < 3; ++i) out[i] = static_cast<float>(base[i] + (a[i] - base[i]) * c + b[1] * swing[i]);
  return true;
}

void ApplySceneCamera() {
  D3DApplication* app = g_D3DApplication;
  if (!app) return;
  const SceneCamera& c = g_SceneCamera;
  D3DXQUATERNION from, to, q;
  D3DXQuaternionRotationYawPitchRoll(&from, c.fromYaw, c.fromPitch, c.fromRoll);
  D3DXQuaternionRotationYawPitchRoll(&to, c.toYaw, c.toPitch, c.toRoll);
  // A turn of no duration is at its target at once, which also avoids dividing by zero.
  const float t = c.duration == 0 ? 1.0f : static_cast<float>(c.elapsed / c.duration);
  D3DXQuaternionSlerp(&q, &from, &to, t);
  D3DXMATRIX m;
  D3DXMatrixRotationQuaternion(&m, &q);
  const D3DXVECTOR3 eye(0, 0, 0);
  // The third row of the rotation is the turned z axis and the second the turned y axis. With the
  // eye at the origin, the forward direction serves directly as the target point.
  const D3DXVECTOR3 target(m._31, m._32, m._33);
  const D3DXVECTOR3 up(m._21, m._22, m._23);
  app->SetCamera(&eye, &target, &up);
  // An angle of 0 means not set and gives 60 degrees.
  const float fov = c.fov != 0 ? c.fov : static_cast<float>(kEffectPi / 3);
  const UINT width = app->presentParameters.BackBufferWidth;
  const UINT height = app->presentParameters.BackBufferHeight;
  const float aspect = height ? static_cast<float>(width) / static_cast<float>(height) : 1.0f;
  app->SetPerspective(fov, aspect, 1.0f, 2000.0f);
}

CSceneMgr::CSceneMgr() : CEffect(kSceneLayer, kScenePassMask, kScenePassMask, 0.0, 1) { g_SceneMgr = this; }

// Deleting an empty slot does nothing. The texture pointer is dropped without a release, and the
// global is cleared only if it still names this manager, so a newer one keeps its place.
CSceneMgr::~CSceneMgr() {
  for (CBillboard* p : m_particles) delete p;
  m_particles.clear();
  m_texture = nullptr;
  if (g_SceneMgr == this) g_SceneMgr = nullptr;
}

std::size_t CSceneMgr::AliveCount() const {
  return static_cast<std::size_t>(std::count_if(m_particles.begin(), m_particles.end(), particle_alive));
}

// Must set the active flag before the prewarm, because an inactive Update returns at once. The
// prewarm steps also move the camera's turn on, so a 15 s prewarm completes any turn of up to 15
// s. Particles from an earlier start stay.
void CSceneMgr::Start(bool prewarm) {
  m_texture = nullptr;
  if (!g_SceneSettings.texture.empty()) GetEffectTexture(&m_texture, g_SceneSettings.texture.c_str());
  m_active = 1;
  m_visible = 1;
  if (!prewarm) return;
  const int steps = scene_prewarm_steps(g_SceneSettings.kind);
  for (int i = 0; i < steps; ++i) Update(0.1);
}

// Builds one particle of the current kind, in the memory of `dead` when given. Both refusals
// return before `dead` is touched, so a refused particle can still be reused later.
CBillboard* CSceneMgr::SpawnSceneParticle(CBillboard* dead) {
  const SceneSettings& s = g_SceneSettings;
  if (s.kind < 0 || s.kind > 3) return nullptr;
  // The callers apply the scene camera first, so this is the scene's target, one unit from the
  // origin, and not the game's.
  const D3DXVECTOR3 t = g_D3DApplication ? g_D3DApplication->lookAt : D3DXVECTOR3(0, 0, 0);
  const float pi = static_cast<float>(kEffectPi);
  D3DXVECTOR3 start;
  double life;
  float half_w, half_h;
  std::uint32_t color;
  BillboardTrack tracks[3];  // position, alpha, unused
  switch (s.kind) {
    case 0: {
      const falling_start_t fall = scene_falling_start(t, s, 0.25);
      start = fall.start;
      life = fall.life;
      const float k = fall.k;
      const float r = scene_unit_draw();
      const float w = (0.1f * r + 0.1f) * s.size;
      half_w = half_h = w;
      color = 0xFFFFFF | scene_alpha(102, 102, ostrel::Xorshift::xor128_next()) << 24;
      // The fall ends a half height and one unit below the floor, so the particle has sunk out of
      // sight when its life is over. A half height of 0.2 ends 1.2 below.
      const float to[3] = {start.x, t.y + s.floor - (w + 1), start.z};
      float swing[3];
      // Smaller particles swing wider: half widths of 0.1 to 0.2 sizes give amplitudes of 1.25 to
      // 0.625 sizes.
      scene_sway_swing(swing, k, s, s.size * s.size / (8 * w));
      scene_track(tracks[0], SwayFallVec3, to, swing, 3);
      break;
    }
    case 1: {
      const float rx = scene_unit_draw();
      const float ry = scene_unit_draw();
      const float rz = scene_unit_draw();
      // This kind starts anywhere between floor and top, because it wanders instead of falling.
      start = D3DXVECTOR3(t.x + (2 * rx - 1) * s.areaX, t.y + s.floor + ry * (s.areaY - s.floor),
                          t.z + (2 * rz - 1) * s.areaZ);
      const float k = scene_speed_factor(s);
      const double unit = RandomUnit();
      // At speed 1 the life is between 2 and 5 s: 2 / 1.0 at the least, 4 / 0.8 at the most.
      life = (2 * unit + 2) / k;
      const float r = scene_unit_draw();
      half_w = half_h = (0.3f * r + 0.3f) * s.size;
      color = 0xFFFFFF | scene_alpha(160, 95, ostrel::Xorshift::xor128_next()) << 24;
      const float va = scene_unit_draw();
      const float vb = scene_unit_draw();
      const float vr = scene_unit_draw();
      const D3DXVECTOR3 velocity = scene_direction(2 * pi * va, 2 * pi * vb) * s.speed * (0.6f * vr + 0.7f);
      const float aa = scene_unit_draw();
      const float ab = scene_unit_draw();
      const float ar = scene_unit_draw();
      const D3DXVECTOR3 acceleration = scene_direction(2 * pi * aa, 2 * pi * ab) * s.speed * (0.6f * ar + 1.0f);
      // The tracks take three floats, read from x onwards through the vector's consecutive
      // members.
      scene_track(tracks[0], BallisticVec3, &velocity.x, &acceleration.x, 3);
      const float in = 0.3f, out = 0.7f;
      scene_track(tracks[1], FadeInOut, &in, &out, 1);
      break;
    }
    case 2: {
      const falling_start_t fall = scene_falling_start(t, s, 0.1);
      start = fall.start;
      life = fall.life;
      const float k = fall.k;
      float w, h;
      scene_stretched_size(s, 0.2f, 0.4f, 1.3f, w, h);
      half_w = w;
      half_h = h;
      color = 200u << 16 | 200u << 8 | 40u | scene_alpha(128, 127, ostrel::Xorshift::xor128_next()) << 24;
      const float to[3] = {start.x, t.y + s.floor - (h + 1), start.z};
      float swing[3];
      scene_sway_swing(swing, k, s, s.size * s.size / (6 * w));
      scene_track(tracks[0], SwayFallVec3, to, swing, 3);
      break;
    }
    default: {
      const falling_start_t fall = scene_falling_start(t, s, 0.01);
      start = fall.start;
      life = fall.life;
      float w, h;
      scene_stretched_size(s, 0.025f, 40.0f, 40.0f, w, h);
      half_w = w;
      half_h = h;
      color = 0x6464C8 | scene_alpha(102, 102, ostrel::Xorshift::xor128_next()) << 24;
      const float to[3] = {start.x, t.y + s.floor - (h + 1), start.z};
      // No second operand: this kind falls straight, without a swing.
      scene_track(tracks[0], LerpVec3, to, nullptr, 3);
      break;
    }
  }
  // A speed of 0 would give a particle that never ends and never shows.
  if (!(life > 0) || !std::isfinite(life)) return nullptr;
  const float rect[4] = {0, 0, 1, 1};
  const BillboardDesc desc(0.0f, start, half_w, half_h, color, rect);
  CBillboard* particle;
  // Destroying and rebuilding in place keeps the address, so the array slot needs no change. It
  // relies on the particles being plain CBillboard objects, as made here.
  if (dead) {
    dead->~CBillboard();
    particle = new (dead) CBillboard(life, desc, kSceneLayer);
  } else {
    particle = new CBillboard(life, desc, kSceneLayer);
    // Fills an empty slot before the array grows.
    const auto hole = std::find(m_particles.begin(), m_particles.end(), nullptr);
    if (hole != m_particles.end())
      *hole = particle;
    else
      m_particles.push_back(particle);
  }
  // Set after the construction, which starts the object afresh even in reused memory.
  particle->m_tracks[kTrackPosition] = tracks[0];
  particle->m_tracks[kTrackAlpha] = tracks[1];
  particle->m_flags |= 1u;
  return particle;
}

// The order matters: the scene camera must be in place before the spawns, which read its target,
// and the saved view puts the old one back on return. New particles are aged by this same dt.
bool CSceneMgr::Update(double dt) {
  if (!m_active || dt == 0) return true;
  g_SceneCamera.elapsed = std::min(g_SceneCamera.elapsed + dt, g_SceneCamera.duration);
  saved_scene_view_t saved;
  ApplySceneCamera();
  UpdateEffectCamera();
  ApplyEffectLights();
  const double interval = scene_spawn_interval(g_SceneSettings);
  if (interval != 0) {
    const double wanted = static_cast<double>(TruncatedTicks(m_time, dt, interval));
    // The inner minimum keeps the unsigned subtraction from wrapping if more particles than the
    // limit are alive.
    const double room = static_cast<double>(kMaxSceneParticles - std::min(AliveCount(), kMaxSceneParticles));
    const std::int32_t count = ostrel::saturate_to_int32(std::min(wanted, room));
    // By index: a spawn without a dead particle appends to the array.
    std::size_t next_dead = 0;
    for (std::int32_t i = 0; i < count; ++i) {
      // The index only moves forward: a reused slot is alive again and gets skipped, so one pass
      // over the array serves all spawns of the update. At the end of the array there is none to
      // reuse and a new particle is made.
      while (next_dead < m_particles.size() && !(m_particles[next_dead] && !particle_alive(m_particles[next_dead])))
        ++next_dead;
      CBillboard* dead = next_dead < m_particles.size() ? m_particles[next_dead] : nullptr;
      // A refusal comes from the settings, which stay the same within the loop, so further tries
      // are dropped.
      if (!SpawnSceneParticle(dead)) break;
    }
  }
  for (CBillboard* p : m_particles) {
    if (!particle_alive(p)) continue;
    p->m_time += dt;
    // A finished particle only loses its alive bit; the object waits in its slot for a later
    // spawn.
    if (!p->Update(dt)) p->m_flags &= ~1u;
  }
  return true;
}

bool CSceneMgr::Draw() {
  if (!m_visible) return true;
  IDirect3DDevice9* device = EffectDevice();
  if (!device) return true;
  fill_scene_indices();
  saved_scene_view_t saved;
  ApplySceneCamera();
  UpdateEffectCamera();
  device->SetFVF(kScreenVertexFVF);
  const HRESULT hr = device->SetTexture(0, m_texture ? m_texture->Texture2D() : nullptr);
  if (FAILED(hr)) print_log("%s: %s", "D3D_SetTexture", HResultToText(hr));
  int waiting = 0;
  auto flush = [&] {
    // Four vertices make two triangles, hence half as many primitives as vertices: a full batch of
    // 1024 draws 512. The device takes the data during the call, so the array can be filled again
    // straight away.
    if (waiting > 0)
      device->DrawIndexedPrimitiveUP(D3DPT_TRIANGLELIST, 0, waiting, waiting / 2, g_scene_indices, D3DFMT_INDEX16,
                                     g_scene_vertices, sizeof(EffectScreenVertex));
    waiting = 0;
  };
  for (CBillboard* p : m_particles) {
    if (!particle_alive(p) || !p->IsFinitePiece()) continue;
    waiting += p->BuildVertices(&g_scene_vertices[waiting]);
    // Flushes as soon as the array is full, so the next quad starts at the front and never beyond
    // the end.
    if (waiting > kSceneVertexCount - 1) flush();
  }
  flush();
  return true;
}

// Resets the area for kinds 0 to 3, so SceneSetArea must be called after this to have an effect. A
// null name or "*" picks the default texture of the kind. On a running scene the new texture waits
// for the next SceneExec.
void SceneSetInfo(std::int32_t kind, float speed, float size, double density, const char* texture) {
  SceneSettings& s = g_SceneSettings;
  s.kind = kind;
  s.speed = speed;
  s.size = size;
  s.density = density;
  s.texture = texture ? texture : "";
  if (kind >= 0 && kind <= 3) {
    s.areaX = 50;
    s.areaZ = 50;
    s.areaY = kind == 1 ? 20.0f : 50.0f;
    s.floor = kind == 1 ? -20.0f : -50.0f;
  }
  if (s.texture.empty() || s.texture == "*") s.texture = kind == 1 ? "firefly" : "ball_02";
}

void SceneSetArea(float half_width, float height, float floor) {
  g_SceneSettings.areaX = half_width;
  g_SceneSettings.areaZ = half_width;
  g_SceneSettings.areaY = height;
  g_SceneSettings.floor = floor;
}

void SceneSetCamera(float yaw, float pitch, float roll, double seconds) {
  SceneCamera& c = g_SceneCamera;
  const float to[3] = {static_cast<float>(yaw * kDegreesToRadians), static_cast<float>(pitch * kDegreesToRadians),
                       static_cast<float>(roll * kDegreesToRadians)};
  // With 0 seconds both ends are the new angles and the camera jumps. Otherwise the turn starts
  // from the previous target, even if the camera had not reached it yet: after a turn to yaw 90,
  // the next one begins at 90.
  if (seconds == 0) {
    c.fromYaw = to[0], c.fromPitch = to[1], c.fromRoll = to[2];
  } else {
    c.fromYaw = c.toYaw, c.fromPitch = c.toPitch, c.fromRoll = c.toRoll;
  }
  c.toYaw = to[0], c.toPitch = to[1], c.toRoll = to[2];
  c.duration = seconds;
  c.elapsed = 0;
}

void SceneSetFov(float degrees) { g_SceneCamera.fov = static_cast<float>(degrees * kDegreesToRadians); }

// The constructor stores the manager in the global, so the result of new is not needed. A second
// call restarts the same manager.
void SceneExec(bool prewarm) {
  if (!g_SceneMgr) new CSceneMgr();
  g_SceneMgr->Start(prewarm);
}

// Switching off freezes the particles and the camera's turn, but drawing goes on.
void SceneSetActive(bool on) {
  if (g_SceneMgr) g_SceneMgr->m_active = on ? 1 : 0;
}

// Hides the scene only; its particles keep moving and spawning while it is active.
void SceneSetVisible(bool on) {
  if (g_SceneMgr) g_SceneMgr->m_visible = on ? 1 : 0;
}

bool SceneIsActive() { return g_SceneMgr && g_SceneMgr->m_active; }

bool SceneIsVisible() { return g_SceneMgr && g_SceneMgr->m_visible; }

// The destructor clears the global, so the next SceneExec makes a new manager. Without a scene
// this deletes null, which does nothing.
void SceneRelease() { delete g_SceneMgr; }
