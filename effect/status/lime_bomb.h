// The throwing bombs: a ring forms where the bomb lands and contracts, a
// fainter ring flashes at a fifth of the fuse, and at three tenths the bomb
// bursts into 32 flames on two circles. The lime bomb's flames (orange, one
// more at the centre) each end in a glow, a scatter and a small meteor that
// flies up on an arc trailing a beam and lands with a flash; the sheena
// bomb's (blue and purple) throw sparks and seven ice shards follow.
#pragma once

#include <cstdint>

#include "effect/effect.h"
#include "host/gpu/x/d3dx_math.h"

class CEffectBeam;

namespace efEffect {

class CLimeBombMeteo : public CEffect {
 public:
  // Registers itself with its beam and head glow; the sound flag plays the
  // launch ("ef933") and landing sounds.
  CLimeBombMeteo(const D3DXVECTOR3& position, float height, bool apex_start, bool sound, double fall_time,
                 float size);
  bool Update(double dt) override;

  double m_fallTime;
  double m_trailLife = 0.6;
  D3DXVECTOR3 m_position;
  float m_size;
  float m_height;
  bool m_apexStart;
  bool m_sound;
  CEffectBeam* m_beam;  // the table's, not this meteor's
};

class CLimeBomb : public CEffect {
 public:
  CLimeBomb(const D3DXVECTOR3& centre, float scale, double fuse);
  bool Update(double dt) override;

  double m_fuse;
  D3DXVECTOR3 m_centre;
  float m_scale;
};

class CSheenaBomb : public CEffect {
 public:
  CSheenaBomb(const D3DXVECTOR3& centre, float scale, double fuse);
  bool Update(double dt) override;

  double m_fuse;
  D3DXVECTOR3 m_centre;
  float m_scale;
};

class CLimeBombFire : public CEffect {
 public:
  CLimeBombFire(const D3DXVECTOR3& position, float scale, bool quiet, bool sound, double duration);
  bool Update(double dt) override;

  double m_duration;
  D3DXVECTOR3 m_position;
  float m_scale;
  bool m_quiet;
  bool m_sound;
};

class CSheenaBombFire : public CEffect {
 public:
  CSheenaBombFire(const D3DXVECTOR3& position, float scale, double duration, std::uint32_t color);
  bool Update(double dt) override;

  double m_duration;
  D3DXVECTOR3 m_position;
  float m_scale;
  std::uint32_t m_color;
};

}  // namespace efEffect

// One spark thrown up and outward from the meteor's head.
void SpawnMeteorSpark(const D3DXVECTOR3& position, float size, double time_scale);
// `count` pictures thrown out of the centre, spreading and falling.
void SpawnGlowScatter(const char* texture, const D3DXVECTOR3& centre, float size, float spread, float speed,
                      std::uint32_t color, int layer, int count, bool depth_test, double delay);
