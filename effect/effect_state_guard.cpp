/*
 * Each guard reads the old value first, and only after a successful read notes which state it
 * holds and sets the new one; the destructor writes the old value back. The device is looked up
 * again at that point instead of being stored, so a guard that ends after the device is gone does
 * nothing.
 */
#include "effect/effect_state_guard.h"

#include "platform/d3d/d3d_application.h"

IDirect3DDevice9* EffectDevice() { return g_D3DApplication ? g_D3DApplication->device : nullptr; }

SavedRenderState::SavedRenderState(D3DRENDERSTATETYPE state, DWORD value) {
  IDirect3DDevice9* device = EffectDevice();
  if (!device || FAILED(device->GetRenderState(state, &m_saved))) return;
  // Noting the state is what makes Saved() true, so it must stay behind the failed-read return.
  m_state = state;
  device->SetRenderState(state, value);
}

SavedRenderState::~SavedRenderState() {
  if (!Saved()) return;
  if (IDirect3DDevice9* device = EffectDevice()) device->SetRenderState(static_cast<D3DRENDERSTATETYPE>(m_state), m_saved);
}

SavedSamplerState::SavedSamplerState(D3DSAMPLERSTATETYPE type, DWORD value) {
  IDirect3DDevice9* device = EffectDevice();
  // m_sampler keeps its initial 0, so this guard covers sampler 0 only, as the next one covers
  // stage 0.
  if (!device || FAILED(device->GetSamplerState(m_sampler, type, &m_saved))) return;
  m_type = type;
  device->SetSamplerState(m_sampler, type, value);
}

SavedSamplerState::~SavedSamplerState() {
  if (!Saved()) return;
  if (IDirect3DDevice9* device = EffectDevice())
    device->SetSamplerState(m_sampler, static_cast<D3DSAMPLERSTATETYPE>(m_type), m_saved);
}

SavedTextureStageState::SavedTextureStageState(D3DTEXTURESTAGESTATETYPE type, DWORD value) {
  IDirect3DDevice9* device = EffectDevice();
  if (!device || FAILED(device->GetTextureStageState(m_stage, type, &m_saved))) return;
  m_type = type;
  device->SetTextureStageState(m_stage, type, value);
}

SavedTextureStageState::~SavedTextureStageState() {
  if (!Saved()) return;
  if (IDirect3DDevice9* device = EffectDevice())
    device->SetTextureStageState(m_stage, static_cast<D3DTEXTURESTAGESTATETYPE>(m_type), m_saved);
}
