/*
 * Starts, resets and shuts down the Live2D layer around one lazily made context. Start-up makes
 * the clock and context, fills in the options, starts the framework and renderer settings, then
 * prepares the manager and the view's sprite. Shutdown releases the sprite and models before the
 * context that owns their textures. Reset keeps the context and framework but rewinds the clock
 * and releases the models.
 */
#include "scenario/live2d/Live2DContext.h"

#include "base/log_print.h"
#include "host/live2d/cubism_renderer_d3d9.h"
#include "platform/d3d/d3d_application.h"
#include "platform/files/file_access.h"
#include "scenario/live2d/LAppLive2DManager.h"
#include "scenario/live2d/LAppTextureManager.h"
#include "scenario/live2d/Live2DView.h"

using Live2D::Cubism::Framework::CubismFramework;
using Live2D::Cubism::Framework::Rendering::CubismRenderer_D3D9;

Live2DClock* g_Live2DClock = nullptr;
double g_Live2DModelStep = 0.0;

namespace {

Live2DContext* g_Live2DContext = nullptr;

}  // namespace

Live2DContext::Live2DContext() : view(new Live2DView()), textureManager(new LAppTextureManager()) {}

// The explicit release empties the manager's lists, so its own destructor then finds nothing left
// to free.
Live2DContext::~Live2DContext() {
  delete view;
  if (textureManager) textureManager->ReleaseAllTextures();
  delete textureManager;
}

Live2DContext* Live2DContext::Get() {
  if (!g_Live2DContext) g_Live2DContext = new Live2DContext();
  return g_Live2DContext;
}

Live2DContext* Live2DContext::Current() { return g_Live2DContext; }

void Live2DStartUp() {
  // A repeated start replaces the clock instead of leaking the earlier one.
  delete g_Live2DClock;
  g_Live2DClock = new Live2DClock{0.0, 1.0};
  Live2DContext* context = Live2DContext::Get();
  context->view->Initialize();
  // Only the framework's warnings and errors reach the log.
  context->options.LoggingLevel = CubismFramework::LogLevel_Warning;
  // The options must be filled in before StartUp, which receives their address.
  context->options.LogFunction = print_log_s;
  CubismFramework::StartUp(&context->allocator, &context->options);
  CubismFramework::Initialize();
  // Without an application object the device is null, and start-up still goes on.
  IDirect3DDevice9* device = g_D3DApplication ? g_D3DApplication->device : nullptr;
  CubismRenderer_D3D9::InitializeConstantSettings(1, device);
  LAppLive2DManager::GetInstance();
  context->view->CreateSprite();
  *g_Live2DClock = Live2DClock{0.0, 1.0};
}

void Live2DShutdown() {
  // Both must exist for the full teardown. After one shutdown both are null, so a second call
  // changes nothing.
  if (g_Live2DClock && g_Live2DContext) {
    // The view's quad first, then the models: they give their textures back
    // to the texture manager, which the context frees after them.
    g_Live2DContext->view->ReleaseSprite();
    LAppLive2DManager::ReleaseInstance();
    // The reset callback belongs to the view, so it is unregistered while the view still exists.
    g_Live2DContext->view->UnregisterReset();
    delete g_Live2DContext;
    g_Live2DContext = nullptr;
    CubismRenderer_D3D9::InitializeConstantSettings(0, nullptr);
    CubismFramework::CleanUp();
  }
  delete g_Live2DClock;
  g_Live2DClock = nullptr;
}

void Live2DReset() {
  if (!g_Live2DClock) return;
  *g_Live2DClock = Live2DClock{0.0, 1.0};
  // Current is used rather than Get so that a reset does not make a context just to clear it.
  if (Live2DContext* context = Live2DContext::Current(); context && context->view) {
    // The next composite makes the quad again and registers the callback anew.
    context->view->rebuild = true;
    context->view->UnregisterReset();
    context->view->ReleaseSprite();
  }
  LAppLive2DManager* manager = LAppLive2DManager::GetInstance();
  // Renderers are made again as each model is loaded.
  manager->OnDeviceLost();
  manager->ReleaseAllModels();
}

void* LoadFileToMemory(const char* path, std::uint32_t* outSize) {
  DWORD size = 0;
  void* bytes = path ? LoadFileA(path, &size, 0) : nullptr;
  // A failed read sets the size to 0, and so does an empty file that was read, so callers should
  // test the pointer to tell failure.
  if (outSize) *outSize = bytes ? static_cast<std::uint32_t>(size) : 0;
  return bytes;
}
