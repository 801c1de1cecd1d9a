/*
 * Stores the device and buffer set count once for the whole program, and a table of texture
 * pointers for each renderer. The shared values read as null and zero until
 * InitializeConstantSettings has run.
 */
#include "host/live2d/cubism_renderer_d3d9.h"

#include "host/live2d/cubism_framework.h"

namespace Live2D::Cubism::Framework::Rendering {

namespace {

struct constant_settings_t {
  IDirect3DDevice9* device = nullptr;
  csmUint32 bufferSets = 0;
};

constant_settings_t& renderer_settings() {
  static constant_settings_t s;
  return s;
}

}  // namespace

void CubismRenderer_D3D9::InitializeConstantSettings(csmUint32 bufferSetNum, IDirect3DDevice9* device) {
  renderer_settings().bufferSets = bufferSetNum;
  renderer_settings().device = device;
}

IDirect3DDevice9* CubismRenderer_D3D9::GetDevice() { return renderer_settings().device; }
csmUint32 CubismRenderer_D3D9::GetBufferSetCount() { return renderer_settings().bufferSets; }
void CubismRenderer_D3D9::OnDeviceLost() {}

CubismRenderer_D3D9* CubismRenderer_D3D9::Create() { return CubismNew<CubismRenderer_D3D9>(); }
void CubismRenderer_D3D9::Delete(CubismRenderer_D3D9* renderer) { CubismDelete(renderer); }

void CubismRenderer_D3D9::BindTexture(csmUint32 index, IDirect3DTexture9* texture) {
  // Slots skipped over are filled with null: binding index 3 first gives a table of four, and
  // GetBindedTextureCount then reports 4. The index is widened before the addition so that the
  // largest one does not wrap to zero where size_t is 64 bits.
  if (index >= textures_.size()) textures_.resize(static_cast<std::size_t>(index) + 1, nullptr);
  textures_[index] = texture;
}

IDirect3DTexture9* CubismRenderer_D3D9::GetBindedTexture(csmUint32 index) const {
  return index < textures_.size() ? textures_[index] : nullptr;
}

}  // namespace Live2D::Cubism::Framework::Rendering
