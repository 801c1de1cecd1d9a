/*
 * Advances and draws a billboard that its effect keeps for itself; the clock moves before the
 * update runs, and a null piece is skipped.
 */
#include "effect/status/held_pieces.h"

#include "effect/effect_state_guard.h"
#include "platform/d3d/d3d_application.h"

void AdvanceHeldPiece(CBillboard* piece, double dt) {
  if (!piece) return;
  piece->m_time += dt;
  piece->Update(dt);
}

void DrawHeldPiece(CBillboard* piece) {
  if (!piece) return;
  SavedRenderState lighting(D3DRS_LIGHTING, FALSE);
  if (g_D3DApplication) {
    D3DXMATRIX identity;
    D3DXMatrixIdentity(&identity);
    g_D3DApplication->SetTransform(D3DTS_WORLD, &identity);
  }
  piece->DrawImmediate();
}
