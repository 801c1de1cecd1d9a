// Ambient particles of story scenes (motes, fireflies, petals, rain) drawn
// with a camera of their own. One manager at a time owns them; the scripts
// configure it through the scene settings and the scene camera, then start,
// show, hide and release it. It runs only in the scenario's effect passes.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "base/smart_ptr.h"
#include "effect/billboard_track.h"
#include "effect/effect.h"

class CBillboard;
struct D3DTexture;

struct SceneSettings {
  std::int32_t kind = 4;  // 0 motes, 1 fireflies, 2 petals, 3 rain, other none
  float speed = 0;
  float size = 0;
  double density = 0;
  std::string texture;
  float areaX = 0, areaY = 0, areaZ = 0;  // half width, height, half depth
  float floor = 0;
};

struct SceneCamera {
  float fromYaw = 0, fromPitch = 0, fromRoll = 0;  // radians
  float toYaw = 0, toPitch = 0, toRoll = 0;
  double duration = 0;
  double elapsed = 0;
  float fov = 0;  // radians; 0 means π/3
};

extern SceneSettings g_SceneSettings;
extern SceneCamera g_SceneCamera;

// At most this many particles live at once, whatever the density.
inline constexpr std::size_t kMaxSceneParticles = 16384;

class CSceneMgr : public CEffect {
 public:
  CSceneMgr();
  ~CSceneMgr() override;

  bool Update(double dt) override;
  bool Draw() override;

  // Loads the settings' texture, switches on and, with prewarm, runs the
  // scene ahead so that it starts full.
  void Start(bool prewarm);
  // A particle of the settings' kind, into the dead one when given; null
  // for kinds without particles.
  CBillboard* SpawnSceneParticle(CBillboard* dead);
  std::size_t AliveCount() const;

  com_ptr<D3DTexture> m_texture;
  std::vector<CBillboard*> m_particles;
  std::uint8_t m_active = 0;
  std::uint8_t m_visible = 0;
};

extern CSceneMgr* g_SceneMgr;

// Points the renderer's camera and perspective along the scene camera.
void ApplySceneCamera();

// base + (A - base)·curve(t / duration) plus a swing of amplitude B.y,
// angular speed B.x and heading B.z.
bool SwayFallVec3(float* out, const float* base, double time, double duration, const TrackUserWord& user,
                  const float* a, const float* b);

// What the scene script functions do.
void SceneSetInfo(std::int32_t kind, float speed, float size, double density, const char* texture);
void SceneSetArea(float half_width, float height, float floor);
void SceneSetCamera(float yaw, float pitch, float roll, double seconds);
void SceneSetFov(float degrees);
void SceneExec(bool prewarm);
void SceneSetActive(bool on);
void SceneSetVisible(bool on);
bool SceneIsActive();
bool SceneIsVisible();
void SceneRelease();
