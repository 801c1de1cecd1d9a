// The frames the slashes and spirals lay their pieces in, turned from the
// camera, and the two property tracks they move them with: a hop and a
// half-height hop along a throw, and an anchor running round an arc.
#pragma once

#include "effect/billboard_track.h"
#include "host/gpu/x/d3dx_math.h"

namespace efEffect {

// The rotation that turns a onto b (both of unit length): the axis a × b and
// the angle asin of its length, pi minus that when a and b point apart. For
// parallel vectors the axis falls back to (0, 1, 0) × a, then (0, 0, 1) × a,
// with the angle 0 (pi when they point apart).
void AxisAngleBetween(D3DXVECTOR3* axis, float* angle, const D3DXVECTOR3& a, const D3DXVECTOR3& b);
// The rotation turning `from` onto `to`, followed by the one turning the
// turned `from2` onto `to2`.
D3DXMATRIX MatrixRotationAlign(const D3DXVECTOR3& from, const D3DXVECTOR3& to, const D3DXVECTOR3& from2,
                               const D3DXVECTOR3& to2);

}  // namespace efEffect

// The slash frame: local z onto the renderer's camera forward, local y onto
// its up, so a vector of the local x/y plane lies in the plane facing the
// camera. The identity without a renderer.
D3DXMATRIX SlashFrame();
// The look-at point of the current 3D view; the origin without a renderer.
D3DXVECTOR3 ViewLookAt();
// The effect camera's turn: its heading about the world vertical, then its
// pitch about its right axis, then its roll about its forward axis.
D3DXMATRIX EffectCameraTurn();
// The turn carrying the y axis onto the direction (a unit vector): a frame
// whose local x/z plane lies across it.
D3DXMATRIX TurnUpOnto(const D3DXVECTOR3& direction);
// A vector of the local plane turned by a frame (as a normal).
D3DXVECTOR3 TurnNormal(const D3DXMATRIX& frame, const D3DXVECTOR3& v);

// A position track: with e the eased age, a hop over 0.7 of A while e < 0.5
// (height A.y sin(2 pi e)), then over the rest at half the height.
bool TrackBounce(float* out, const float* base, double time, double duration, const TrackUserWord& user,
                 const float* a, const float* b);
// An offset track: the base offset holds the start and end angle, A the
// start and end radius; the offset is (r sin phi, -r cos phi).
bool TrackOffsetArc(float* out, const float* base, double time, double duration, const TrackUserWord& user,
                    const float* a, const float* b);
