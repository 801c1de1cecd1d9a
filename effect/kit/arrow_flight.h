// What the arrows and the projectiles share: the flight path of two quadratic
// halves through an apex, the pose of the mesh along it (turned onto the
// flight, spun about its length, its pivot shifted ahead), the mesh's draw,
// the glow it carries, the sparkles it sheds and the spray of glows at a hit.
#pragma once

#include <cstdint>

#include "base/smart_ptr.h"
#include "host/gpu/x/d3dx_math.h"

class CBillboard;
class CEffectBeam;
struct D3DObject;

// The arrow's mesh, held for the arrow's life.
class ArrowMesh {
 public:
  ArrowMesh();
  ~ArrowMesh();
  ArrowMesh(const ArrowMesh&) = delete;
  ArrowMesh& operator=(const ArrowMesh&) = delete;
  // Loads the mesh (or finds it cached under the key); false leaves none.
  bool Load(const char* name, const char* key);
  bool Loaded() const { return m_mesh != nullptr; }
  // Draws it at the world matrix with lighting off, advancing no animation.
  void Render(const D3DXMATRIX& world) const;

 private:
  com_ptr<D3DObject> m_mesh;
};

// Gives a beam the effect texture of the name (none when it cannot load).
void SetBeamTexture(CEffectBeam* beam, const char* name);

struct ArrowPath {
  D3DXVECTOR3 start, apex, target;

  // The point at flight fraction f: the first half runs from the start to the
  // apex, the second from the apex to the target; with the apex at the
  // midpoint the path is the straight line, run at constant speed.
  D3DXVECTOR3 Point(float f) const;
  // The unit flight direction at f: towards the point of the same half a
  // tenth further on (not held to the half's end).
  D3DXVECTOR3 Direction(float f) const;
};

// The flight fraction at time t of a flight of T seconds: a flight of 0 s or
// less has arrived at once.
float ArrowFraction(double t, double flight_time);

// The world matrix at f: the pivot shifted ahead by pivot x (1 - 0.8 f) in
// the arrow's own space, scaled by the size, spun trunc(64 T) half turns
// over the flight about its length, turned onto the flight and moved to the
// path point.
D3DXMATRIX ArrowWorld(const ArrowPath& path, float f, double flight_time, float size, float pivot);

// Draws a held billboard at the point at once, the depth test off unless
// `keep_depth`.
void DrawHeldGlow(CBillboard* glow, const D3DXVECTOR3& at, bool keep_depth);

// The sparkles a charged arrow sheds at p: a shrinking "ball_02" glow and two
// "cross_00" sparkles thrown forward along the flight D and falling. The
// projectile draws the sparkles' upward throw before their turn.
void SpawnArrowSparkles(const D3DXVECTOR3& p, const D3DXVECTOR3& direction, float size, bool rise_first);

// 24 glows thrown up and out from the point with a short point light of the
// colour.
void SpawnGlowSpray(const D3DXVECTOR3& position, std::uint32_t color, float size);
