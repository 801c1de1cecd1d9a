// How models would meet the screen: the view that maps back-buffer pixels
// into the framework's view units (the gaze reads it), the composite quad
// that lays the shared render target over the picture area, the size of
// that target, and the device's loss and reset. Models are not drawn (the
// model core is closed), so the target is never made and the quad has no
// effect to draw with; the geometry is kept as drawing would need it.
#pragma once

#include <cstdint>
#include <utility>

#include "host/gpu/d3d9.h"
#include "host/live2d/cubism_matrix.h"

class LAppModel;

// The quad that lays a drawn model over the game picture.
class Live2DSprite {
 public:
  struct Vertex {
    float x, y, u, v;
  };

  // The picture area in back-buffer pixels.
  Live2DSprite(float left, float right, float bottom, float top);

  // Places the four vertices for a logical screen of w x h and draws the
  // texture through the composite effect when the device, the vertex
  // declaration and the effect are there.
  void Render(IDirect3DDevice9* device, float w, float h, IDirect3DTexture9* texture);
  // Gives back a texture the quad owns (none: id 0).
  void Destroy();

  std::uint64_t textureId = 0;
  float left, right, bottom, top;
  Vertex vertices[4] = {};
  std::uint16_t indices[6] = {0, 1, 2, 1, 3, 2};
  float color[4] = {1, 1, 1, 1};

 private:
  bool kept_ = false;
  float halfW_ = 0, halfH_ = 0, offset_ = 0;
};

class Live2DView {
 public:
  ~Live2DView();

  // From the picture area: the view's screen rectangle, the device-to-screen
  // matrix and the zoom limits. Nothing while the area is empty.
  void Initialize();
  // The quad over the picture area and the shader; registers the device
  // reset callback once.
  void CreateSprite();
  void ReleaseSprite();
  // Lays the shared target over the picture with the model's opacity.
  void Composite(LAppModel* model);
  // Back-buffer pixels to view units (through the device-to-screen matrix,
  // then the inverse of the view matrix).
  float ToViewX(float deviceX) const;
  float ToViewY(float deviceY) const;

  // Phase 0 lets go of the device's resources; phase 1 makes them again.
  static void OnDeviceReset(int phase, int success, void* view);
  void OnDeviceLost();
  // Unregisters the device reset callback (the scenario reset, the shut-down).
  void UnregisterReset();

  Live2D::Cubism::Framework::CubismMatrix44 deviceToScreen;
  Live2D::Cubism::Framework::CubismViewMatrix viewMatrix;
  Live2DSprite* sprite = nullptr;
  std::int32_t renderingMode = 2;  // every model drawn into the shared target, then composited
  float clearColor[4] = {0, 0, 0, 0};
  bool rebuild = false;  // the next composite makes the quad and the shader first

 private:
  bool registered_ = false;
};

// The shared render target's size: the first call fixes a square of the
// smallest power-of-two step from 2048 that covers 1280 x 720; after a target
// of that size could not be made it is 1280 x 720 for good.
std::pair<int, int> RenderTargetSize();
// The failed creation's fall-back.
void RenderTargetSizeFallBack();
