// The flat "wind_00" ring that orbits a point while it shrinks: the tornadoes
// wind their columns of it and the fire storm its helix of flame rings.
#pragma once

#include <cstdint>

#include "effect/billboard_track.h"
#include "host/gpu/x/d3dx_math.h"

class CBillboard;
class CPrimitive;

// A "wind_00" ring lying flat that orbits the position at radius R, half a
// turn a second from the angle q, and shrinks from w1 to w2; false when its
// layer refuses it.
bool SpawnTornadoRing(const D3DXVECTOR3& position, std::uint32_t color, float start_size, float end_size,
                      float orbit_radius, float start_angle, int layer, double duration);
// The ring's primitive: a random turn (written to `rotation`) and mirroring,
// alpha 0 until its first update; null when its layer refuses it.
CPrimitive* SpawnOrbitRingPiece(const D3DXVECTOR3& position, std::uint32_t color, float size, int layer,
                                double duration, float* rotation);
// The position track of an orbiting piece: `orbit` from A to `to`.
void SetOrbitTrack(CBillboard* b, TrackInterpolator orbit, const float (&a)[3], const float (&to)[3]);
