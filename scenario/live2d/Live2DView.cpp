/*
 * Converts back-buffer pixels to view units and keeps a quad that covers the picture area,
 * rebuilding both when the Direct3D device is reset. Initialize derives the matrices from the
 * picture area and has to run before ToViewX and ToViewY give useful results. CreateSprite makes
 * the quad and registers the reset callback; Composite then passes the model's opacity to the quad
 * and has it place its vertices. OnDeviceReset releases the quad and the textures in phase 0 and
 * otherwise builds everything again, down to the models' renderers.
 */
#include "scenario/live2d/Live2DView.h"

#include <cmath>

#include "base/installed.h"
#include "platform/d3d/d3d_application.h"
#include "scenario/live2d/LAppLive2DManager.h"
#include "scenario/live2d/LAppModel.h"
#include "scenario/live2d/LAppTextureManager.h"
#include "scenario/live2d/Live2DContext.h"
#include "ui/screen_metrics.h"

namespace {

constexpr float kLogicalWidth = 1280.0f;
constexpr float kLogicalHeight = 720.0f;

struct target_size_t {
  // False means that no size has been chosen yet, and the next RenderTargetSize call computes one.
  bool fixed = false;
  int width = 0, height = 0;
};

target_size_t& TargetSize() {
  static target_size_t size;
  // The callback also clears a size set by RenderTargetSizeFallBack, so the choice starts afresh
  // after it has run.
  static const bool registered = (ostrel::on_restore([] { size = target_size_t{}; }), true);
  (void)registered;
  return size;
}

}  // namespace

std::pair<int, int> RenderTargetSize() {
  target_size_t& s = TargetSize();
  if (!s.fixed) {
    // 2048 already covers the larger side of 1280, so the loop does not run and the result is 2048
    // x 2048.
    int c = 2048;
    while (c < static_cast<int>(std::max(kLogicalWidth, kLogicalHeight))) c *= 2;
    s = {true, c, c};
  }
  return {s.width, s.height};
}

void RenderTargetSizeFallBack() { TargetSize() = {true, 1280, 720}; }

// ---- Live2DSprite ----

Live2DSprite::Live2DSprite(float left, float right, float bottom, float top)
    : left(left), right(right), bottom(bottom), top(top) {}

void Live2DSprite::Render(IDirect3DDevice9* device, float w, float h, IDirect3DTexture9* texture) {
  if (w == 0 || h == 0) return;
  // These values are computed on the first call and kept for the quad's lifetime. A changed
  // picture area reaches them only through a new quad from CreateSprite.
  if (!kept_) {
    const ui::screen_metrics_t& m = ui::ScreenMetrics();
    halfW_ = kLogicalWidth * 0.5f;
    halfH_ = kLogicalHeight * 0.5f;
    // This is 0 when the scaled picture is centred in 720 lines: at scale 0.5 with the top at 180,
    // (720 - 360) * 0.5 - 180 = 0. With the top at 100 it is (180 - 100) * 2 = 160.
    offset_ = static_cast<float>(((kLogicalHeight - std::trunc(m.screen_scale * kLogicalHeight)) * 0.5 -
                                  m.screen_rect.top) * 2);
    kept_ = true;
  }
  // For the 1280 x 720 that Composite passes, this gives v back unchanged; other sizes are
  // stretched to the logical screen.
  const auto mapX = [&](float v) { return (v - w / 2) / (w / 2) * halfW_ + halfW_; };
  const auto mapY = [&](float v) { return (v - h / 2) / (h / 2) * halfH_ + halfH_; };
  const float xl = std::floor(mapX(left)), xr = std::floor(mapX(right));
  const float yt = std::ceil(offset_ + mapY(top)), yb = std::ceil(offset_ + mapY(bottom));
  // Pixels become the range -1 to 1 with a shift of half a pixel, as Direct3D 9 sets pixel centres
  // against texels. A left edge of 0 gives (0 - 0.5 - 640) / 640, about -1.0008.
  const float Xl = (xl - 0.5f - halfW_) / halfW_, Xr = (xr - 0.5f - halfW_) / halfW_;
  const float Yt = (yt + 0.5f - halfH_) / halfH_, Yb = (yb + 0.5f - halfH_) / halfH_;
  vertices[0] = {Xl, Yt, 0, 0};
  vertices[1] = {Xr, Yt, 1, 0};
  vertices[2] = {Xl, Yb, 0, 1};
  vertices[3] = {Xr, Yb, 1, 1};
  // The composite effect belongs to the model renderer, which draws nothing
  // here: without it there is nothing to draw the target with.
  (void)device;
  (void)texture;
}

void Live2DSprite::Destroy() {
  if (textureId != 0)
    if (Live2DContext* context = Live2DContext::Current(); context && context->textureManager)
      context->textureManager->ReleaseTexture(textureId);
  // Clearing the id makes a second call harmless, and both ReleaseSprite and CreateSprite call
  // this before deleting.
  textureId = 0;
}

// ---- Live2DView ----

Live2DView::~Live2DView() {
  // The callback holds a raw pointer to this view, so it must be gone before the view is.
  UnregisterReset();
  ReleaseSprite();
}

void Live2DView::Initialize() {
  const RECT& area = ui::ScreenMetrics().screen_rect;
  const auto W = static_cast<float>(area.right - area.left), H = static_cast<float>(area.bottom - area.top);
  // An empty area would divide by zero below; the matrices keep their earlier values instead.
  if (W == 0 || H == 0) return;
  // Both axes are divided by the width, which keeps the units square: an area of 1280 x 720 gives
  // -1 to 1 across and -0.5625 to 0.5625 down.
  viewMatrix.SetScreenRect(-kLogicalWidth / W, kLogicalWidth / W, -kLogicalHeight / W, kLogicalHeight / W);
  // View units per pixel: the rectangle's width over W, for 1280 pixels 2 / 1280 = 0.0015625. The
  // y scale is negated because pixel rows count downwards.
  const float s = (2 * kLogicalWidth / W) / W;
  deviceToScreen.LoadIdentity();
  deviceToScreen.TranslateRelative(-W / 2, -H / 2);
  deviceToScreen.ScaleRelative(s, -s);
  viewMatrix.SetMaxScale(4.0f);
  viewMatrix.SetMinScale(0.5f);
  viewMatrix.SetMaxScreenRect(-2.0f, 2.0f, -2.0f, 2.0f);
}

void Live2DView::CreateSprite() {
  const RECT& area = ui::ScreenMetrics().screen_rect;
  const auto left = static_cast<float>(area.left), top = static_cast<float>(area.top);
  const auto W = static_cast<float>(area.right - area.left), H = static_cast<float>(area.bottom - area.top);
  if (sprite) sprite->Destroy();
  delete sprite;
  sprite = new Live2DSprite(left, left + W, top + H, top);
  if (Live2DContext* context = Live2DContext::Current()) context->CreateShader();
  // OnDeviceReset calls this method again, so without the flag each reset would register the
  // callback once more.
  if (!registered_) {
    D3DApplication::AddResetCallback(&Live2DView::OnDeviceReset, this);
    registered_ = true;
  }
  rebuild = false;
}

void Live2DView::ReleaseSprite() {
  if (sprite) sprite->Destroy();
  delete sprite;
  sprite = nullptr;
}

void Live2DView::UnregisterReset() {
  if (!registered_) return;
  D3DApplication::RemoveResetCallback(&Live2DView::OnDeviceReset, this);
  registered_ = false;
}

void Live2DView::Composite(LAppModel* model) {
  // This must come before the null test, as it may be what creates the quad.
  if (rebuild) CreateSprite();
  if (!sprite || !model) return;
  IDirect3DDevice9* device = g_D3DApplication ? g_D3DApplication->device : nullptr;
  sprite->color[3] = model->GetOpacity();
  sprite->Render(device, kLogicalWidth, kLogicalHeight, nullptr);
}

float Live2DView::ToViewX(float deviceX) const {
  return viewMatrix.InvertTransformX(deviceToScreen.TransformX(deviceX));
}

float Live2DView::ToViewY(float deviceY) const {
  return viewMatrix.InvertTransformY(deviceToScreen.TransformY(deviceY));
}

void Live2DView::OnDeviceLost() { ReleaseSprite(); }

void Live2DView::OnDeviceReset(int phase, int, void* user) {
  auto* view = static_cast<Live2DView*>(user);
  if (!view) return;
  LAppLive2DManager* manager = LAppLive2DManager::Current();
  Live2DContext* context = Live2DContext::Current();
  // Direct3D 9 resets a device only after its default-pool resources are released, so phase 0 just
  // lets go and builds nothing.
  if (phase == 0) {
    view->OnDeviceLost();
    if (manager) manager->OnDeviceLost();
    if (context && context->textureManager) context->textureManager->ReleaseAllTextures();
    return;
  }
  view->Initialize();
  view->CreateSprite();
  if (!manager) return;
  for (LAppModel* model : manager->GetModels()) {
    // The renderer is replaced before the textures are bound, so that the binding reaches the new
    // one.
    model->DeleteRenderer();
    model->CreateRenderer();
    model->BindTextures();
  }
}
