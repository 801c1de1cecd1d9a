// Guards that remember one Direct3D state of the effect device and put it
// back when they go. A guard whose read fails sets nothing and restores
// nothing, so a device that cannot report a state is left untouched.
// Guards are destroyed in reverse order of construction, as scopes are.
#pragma once

#include <cstdint>

#include "host/gpu/d3d9.h"

// The device of the program's renderer, or null before there is one.
IDirect3DDevice9* EffectDevice();

class SavedRenderState {
 public:
  SavedRenderState(D3DRENDERSTATETYPE state, DWORD value);
  ~SavedRenderState();
  SavedRenderState(const SavedRenderState&) = delete;
  SavedRenderState& operator=(const SavedRenderState&) = delete;
  bool Saved() const { return m_state != kNothingSaved; }

  static constexpr std::int32_t kNothingSaved = 0x7FFFFFFF;

 private:
  std::int32_t m_state = kNothingSaved;
  DWORD m_saved = 0;
};

class SavedSamplerState {
 public:
  SavedSamplerState(D3DSAMPLERSTATETYPE type, DWORD value);
  ~SavedSamplerState();
  SavedSamplerState(const SavedSamplerState&) = delete;
  SavedSamplerState& operator=(const SavedSamplerState&) = delete;
  bool Saved() const { return m_type != SavedRenderState::kNothingSaved; }

 private:
  DWORD m_sampler = 0;
  std::int32_t m_type = SavedRenderState::kNothingSaved;
  DWORD m_saved = 0;
};

class SavedTextureStageState {
 public:
  SavedTextureStageState(D3DTEXTURESTAGESTATETYPE type, DWORD value);
  ~SavedTextureStageState();
  SavedTextureStageState(const SavedTextureStageState&) = delete;
  SavedTextureStageState& operator=(const SavedTextureStageState&) = delete;
  bool Saved() const { return m_type != SavedRenderState::kNothingSaved; }

 private:
  DWORD m_stage = 0;
  std::int32_t m_type = SavedRenderState::kNothingSaved;
  DWORD m_saved = 0;
};
