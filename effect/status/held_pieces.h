// What the special moves' pieces share: one track set from its values A and
// B, for the track kinds the kit has no set-up of its own for; and the piece
// an effect holds itself instead of handing it to a batcher (a weapon, a
// charm), which the effect advances and draws.
#pragma once

#include <initializer_list>

#include "effect/billboard.h"

inline void SetPieceTrack(CBillboard* b, int track, TrackInterpolator interpolator, EaseFunc curve,
                          std::initializer_list<float> a, std::initializer_list<float> bvalue = {}) {
  BillboardTrack& t = b->m_tracks[track];
  t.interpolator = interpolator;
  t.user.curve = curve;
  int i = 0;
  for (float v : a) t.a[i++] = v;
  i = 0;
  for (float v : bvalue) t.b[i++] = v;
}

// Advances a held piece by the step (the effect passes 0 while its update
// group stands still) and runs its tracks.
void AdvanceHeldPiece(CBillboard* piece, double dt);
// Draws a held piece lit by nothing, in world coordinates.
void DrawHeldPiece(CBillboard* piece);
