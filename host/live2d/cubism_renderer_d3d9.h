// The model renderer's side that the program sets up: its constant settings,
// the textures bound to a model and whether they are premultiplied. Models
// are not drawn here (the drawables come from the closed model core), so the
// renderer keeps what it is given and draws nothing.
#pragma once

#include "host/gpu/d3d9.h"
#include "host/live2d/cubism_types.h"

namespace Live2D::Cubism::Framework {
class CubismModel;
}

namespace Live2D::Cubism::Framework::Rendering {

class CubismRenderer_D3D9 {
 public:
  // The buffer sets and the device later renderers work with.
  static void InitializeConstantSettings(csmUint32 bufferSetNum, IDirect3DDevice9* device);
  static IDirect3DDevice9* GetDevice();
  static csmUint32 GetBufferSetCount();
  // Lets go of the device resources the renderers share (none are made).
  static void OnDeviceLost();

  static CubismRenderer_D3D9* Create();
  static void Delete(CubismRenderer_D3D9* renderer);

  void Initialize(CubismModel* model) { model_ = model; }
  // The texture of texture index `index`; held without a reference, as the
  // owner of the model binds it and keeps it alive.
  void BindTexture(csmUint32 index, IDirect3DTexture9* texture);
  IDirect3DTexture9* GetBindedTexture(csmUint32 index) const;
  csmUint32 GetBindedTextureCount() const { return static_cast<csmUint32>(textures_.size()); }
  void IsPremultipliedAlpha(bool premultiplied) { premultiplied_ = premultiplied; }
  bool IsPremultipliedAlpha() const { return premultiplied_; }
  // Nothing to draw.
  void DrawModel() {}

 private:
  CubismModel* model_ = nullptr;
  csmVector<IDirect3DTexture9*> textures_;
  bool premultiplied_ = false;
};

}  // namespace Live2D::Cubism::Framework::Rendering
