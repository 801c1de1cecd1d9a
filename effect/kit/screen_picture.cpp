/*
 * Draws one loaded picture into screen rectangles and switches the device states such draws need.
 * Once loaded, a picture keeps its texture, and drawing passes the target rectangle with the whole
 * image to D3DTexture::DrawRect. The two guard classes keep their saved states in a heap struct,
 * so building a guard sets the states and destroying it puts them back. The size functions read
 * the global application object and fall back to fixed values without it.
 */
#include "effect/kit/screen_picture.h"

#include <algorithm>
#include <memory>

#include "effect/effect_resources.h"
#include "effect/effect_state_guard.h"
#include "platform/d3d/d3d_application.h"
#include "platform/d3d/d3d_texture.h"

ScreenPicture::ScreenPicture() = default;
ScreenPicture::~ScreenPicture() = default;

bool ScreenPicture::Load(const char* name) {
  // A second call keeps the first picture and returns true, even for another name.
  if (m_texture) return true;
  return GetEffectPicture(&m_texture, name);
}

int ScreenPicture::Width() const { return m_texture ? static_cast<int>(m_texture->imageWidth) : 0; }

int ScreenPicture::Height() const { return m_texture ? static_cast<int>(m_texture->imageHeight) : 0; }

void ScreenPicture::Draw(int left, int top, int right, int bottom, std::uint32_t color, bool burning) const {
  if (!m_texture) return;
  const RECT dest{left, top, right, bottom};
  const RECT source{0, 0, static_cast<LONG>(m_texture->imageWidth), static_cast<LONG>(m_texture->imageHeight)};
  if (!burning) {
    D3DTexture::DrawRect(m_texture, &dest, &source, color, 0);
    return;
  }
  // Both guards are locals, so they outlast the draw and end with the function. The source blend
  // and the blend switch stay as the caller set them.
  SavedTextureStageState burn(D3DTSS_COLOROP, D3DTOP_MODULATE4X);
  SavedRenderState add(D3DRS_DESTBLEND, D3DBLEND_ONE);
  D3DTexture::DrawRect(m_texture, &dest, &source, color, 0);
}

float ScreenDesignScale() {
  const D3DApplication* app = g_D3DApplication;
  if (!app || !app->presentParameters.BackBufferWidth || !app->presentParameters.BackBufferHeight) return 1.0f;
  // A 1920 x 1440 back buffer gives min(1.5, 2.0) = 1.5, so a layout scaled by it fits both ways.
  return std::min(app->presentParameters.BackBufferWidth / 1280.0f, app->presentParameters.BackBufferHeight / 720.0f);
}

void ScreenViewportSize(float* width, float* height) {
  const D3DApplication* app = g_D3DApplication;
  // Either pointer may be null when only one size is wanted.
  if (width) *width = app ? static_cast<float>(app->viewport.Width) : 0.0f;
  if (height) *height = app ? static_cast<float>(app->viewport.Height) : 0.0f;
}

// Members are set in this order and undone in reverse when the struct is deleted.
struct ScreenPictureStates::saved_t {
  SavedTextureStageState colorop{D3DTSS_COLOROP, D3DTOP_MODULATE};
  SavedRenderState blend{D3DRS_ALPHABLENDENABLE, TRUE};
  SavedRenderState source{D3DRS_SRCBLEND, D3DBLEND_SRCALPHA};
  SavedRenderState destination{D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA};
  SavedRenderState depth{D3DRS_ZENABLE, FALSE};
  SavedRenderState depth_write{D3DRS_ZWRITEENABLE, FALSE};
};

ScreenPictureStates::ScreenPictureStates() : m_saved(new saved_t) {}

ScreenPictureStates::~ScreenPictureStates() { delete m_saved; }

struct AdditiveWrapStates::saved_t {
  SavedSamplerState u{D3DSAMP_ADDRESSU, D3DTADDRESS_WRAP};
  SavedSamplerState v{D3DSAMP_ADDRESSV, D3DTADDRESS_WRAP};
  SavedRenderState destination{D3DRS_DESTBLEND, D3DBLEND_ONE};
};

AdditiveWrapStates::AdditiveWrapStates() : m_saved(new saved_t) {}

AdditiveWrapStates::~AdditiveWrapStates() { delete m_saved; }
