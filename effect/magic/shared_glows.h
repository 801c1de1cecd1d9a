// Pieces the elemental and support effects share: two moving glows and the
// easing curves their tracks use.
#pragma once

#include <cstdint>

#include "host/gpu/x/d3dx_math.h"

class CBillboard;
class CBBAfter;

// Rising curves that reach 1 early and hold it: by a quarter, a fifth and two
// fifths of the life.
double EaseSqrtRiseQuarter(double t);
double EaseSqrtRiseFifth(double t);
double EaseSqrtRiseTwoFifths(double t);
// |sin(10 pi t)|: five pulses over the life.
double EaseAbsSinFive(double t);

// A "ball_02" glow moving from `from` to `to` whose alpha flickers while it
// brightens to the colour's; null when the batcher refuses it.
CBillboard* SpawnFlickerGlow(const D3DXVECTOR3& from, float size, const D3DXVECTOR3& to, std::uint32_t color,
                             double duration);
// A "cross_00" sparkle with afterimages whose alpha pulses five times, drawn
// without depth test.
CBBAfter* SpawnSparkleTrail(const D3DXVECTOR3& from, float size, const D3DXVECTOR3& to, std::uint32_t color,
                            double duration);
