/*
 * Creates, resets and destroys the Direct3D 9 device, and keeps the camera and viewport state that
 * screen mapping is computed from. SetDevice checks the adapter, creates the device and sets a
 * full viewport. Reset takes the default-pool resources down, resets the device and rebuilds them,
 * with registered callbacks told before and after. The transform and viewport setters store a copy
 * and pass the value to the device; UpdateScreenMatrices later derives its matrices from those
 * copies. Reset and Destroy hold the texture lock while they touch the shared resource lists.
 */
#include "platform/d3d/d3d_application.h"

#include <algorithm>
#include <array>
#include <mutex>
#include <utility>
#include <vector>

#include "base/log_print.h"
#include "base/main_window.h"
#include "base/smart_ptr.h"
#include "base/sys_helpers.h"
#include "host/gpu/format.h"
#include "platform/d3d/d3d_effect.h"
#include "platform/d3d/d3d_font.h"
#include "platform/d3d/d3d_object.h"
#include "platform/d3d/d3d_plane.h"
#include "platform/d3d/d3d_texture.h"
#include "platform/d3d/d3d_vertex.h"
#include "platform/d3d/image_cache.h"

D3DApplication* g_D3DApplication = nullptr;

// A 1280x720 window with one back buffer and an automatic 16-bit depth buffer. In windowed mode
// the unknown format means the desktop's, a null window means the device's focus window, and the
// refresh rate has to be 0.
D3DPRESENT_PARAMETERS g_PresentParameters = {
    1280,
    720,
    D3DFMT_UNKNOWN,
    1,
    D3DMULTISAMPLE_NONE,
    0,
    D3DSWAPEFFECT_DISCARD,
    nullptr,
    TRUE,
    TRUE,
    D3DFMT_D16,
    D3DPRESENTFLAG_LOCKABLE_BACKBUFFER | D3DPRESENTFLAG_DISCARD_DEPTHSTENCIL,
    0,
    D3DPRESENT_INTERVAL_DEFAULT,
};

// The z that ColorFill gives all four corners of its quad.
float g_2DDepth = 0.0f;

namespace {

using lock_t = std::lock_guard<std::recursive_mutex>;
using callback_entry_t = std::pair<ResetCallback, void*>;

// Built on first use, so a callback registered during static initialisation of another unit still
// finds a constructed list.
std::vector<callback_entry_t>& reset_callbacks() {
  static std::vector<callback_entry_t> list;
  return list;
}

void call_reset_callbacks(int phase, int success) {
  // A callback may register or remove others; walk a snapshot.
  const std::vector<callback_entry_t> snapshot = reset_callbacks();
  // Because of the snapshot, a callback removed during the walk is still called once more, so its
  // user data must stay valid until the walk ends.
  for (const auto& [function, userData] : snapshot) function(phase, success, userData);
}

// The record keeps plain handles (start-up and tests fill them by hand);
// it gives each back through the program's deleter and forgets it.
template <typename T>
void drop(T*& handle) {
  // The handle is cleared before the deleter runs, so code reached from the release sees null and
  // not a dying object.
  smart_ptr::releaser_t()(std::exchange(handle, nullptr));
}

const char* device_type_name(D3DDEVTYPE type) {
  switch (type) {
    case D3DDEVTYPE_HAL: return "HAL";
    case D3DDEVTYPE_REF: return "REF";
    case D3DDEVTYPE_NULLREF: return "NULLREF";
    default: return "Unknown";
  }
}

int format_bits(D3DFORMAT format) { return static_cast<int>(host::gpu::format_info(format).bits); }

// "Back Buffer:  %dx%d(%s)" and its kin, for one surface.
void log_surface_line(const char* format, IDirect3DSurface9* surface) {
  D3DSURFACE_DESC desc{};
  if (SUCCEEDED(surface->GetDesc(&desc)))
    print_log(format, static_cast<int>(desc.Width), static_cast<int>(desc.Height), D3DFormatName(desc.Format, nullptr));
}

}  // namespace

// Callbacks run in the order they were added, and a pair added twice is called twice.
void D3DApplication::AddResetCallback(ResetCallback function, void* userData) {
  reset_callbacks().emplace_back(function, userData);
}

int D3DApplication::RemoveResetCallback(ResetCallback function, void* userData) {
  auto& list = reset_callbacks();
  // Function and user data must both match, and only the first such entry goes; the result is 1 if
  // one was removed and 0 if not.
  const auto it = std::find(list.begin(), list.end(), callback_entry_t{function, userData});
  if (it == list.end()) return 0;
  list.erase(it);
  return 1;
}

// Fills the caps and records what the adapter can do: bit 0x1 for full screen in X8R8G8B8, bit 0x2
// for a window in the desktop's current format. Only the second is required; a missing 0x1 is no
// failure. Bits are added and never cleared here.
HRESULT D3DApplication::CheckDevice(UINT adapterOrdinal, D3DDEVTYPE type) {
  if (!direct3d) return E_FAIL;
  HRESULT hr = direct3d->GetDeviceCaps(adapterOrdinal, type, &caps);
  D3DDISPLAYMODE mode{};
  if (SUCCEEDED(hr)) hr = direct3d->GetAdapterDisplayMode(adapterOrdinal, &mode);
  if (FAILED(hr)) return log_fail(hr, "");
  if (SUCCEEDED(direct3d->CheckDeviceType(adapterOrdinal, type, D3DFMT_X8R8G8B8, D3DFMT_X8R8G8B8, FALSE)))
    deviceSupport |= 0x1;
  hr = direct3d->CheckDeviceType(adapterOrdinal, type, mode.Format, mode.Format, TRUE);
  // Recorded before the result is tested, so the adapter and type are remembered even when the
  // windowed check fails.
  adapter = adapterOrdinal;
  deviceType = type;
  if (FAILED(hr)) return log_fail(hr, "");
  deviceSupport |= 0x2;
  return S_OK;
}

// Replaces the current device, if any. Null parameters reuse those stored by an earlier call. The
// old device goes first, so after a failed check or creation the application has none.
HRESULT D3DApp::SetDevice(const D3DPRESENT_PARAMETERS* parameters, D3DDEVTYPE deviceType) {
  D3DApplication* app = g_D3DApplication;
  if (!app || !app->direct3d) return E_FAIL;
  if (parameters) app->presentParameters = *parameters;
  drop(app->device);

  HRESULT hr = app->CheckDevice(app->adapter, deviceType);
  if (FAILED(hr)) return log_fail(hr, "D3DApp::SetDevice");

  // Hardware vertex processing needs transform and lighting support and a vertex shader version
  // above 1.1; a card with exactly 1.1 gets the software path.
  const bool hardware = (app->caps.DevCaps & D3DDEVCAPS_HWTRANSFORMANDLIGHT) &&
                        app->caps.VertexShaderVersion > D3DVS_VERSION(1, 1);
  // The multithreaded flag makes Direct3D serialise calls from several threads. The other keeps it
  // from lowering the floating-point precision of the calling thread.
  const DWORD common = D3DCREATE_MULTITHREADED | D3DCREATE_FPU_PRESERVE;
  const DWORD behaviour = common | (hardware ? D3DCREATE_HARDWARE_VERTEXPROCESSING : D3DCREATE_SOFTWARE_VERTEXPROCESSING);
  const char* label = hardware ? "Hardware vp" : "Software vp";

  // CreateDevice may write the actual back buffer values into the stored parameters, which is why
  // the viewport below is taken from them afterwards.
  const HRESULT created = app->direct3d->CreateDevice(app->adapter, deviceType, g_MainWindow, behaviour,
                                                      &app->presentParameters, &app->device);
  if (FAILED(created)) return log_fail(created, "D3DApp::SetDevice");

  // From here on a failure is returned while the new device stays in place.
  hr = app->direct3d->GetAdapterIdentifier(app->adapter, 0, &app->adapterIdentifier);
  if (FAILED(hr)) return log_fail(hr, "D3DApp::SetDevice");
  const D3DADAPTER_IDENTIFIER9& id = app->adapterIdentifier;
  const auto version = static_cast<ULONGLONG>(id.DriverVersion.QuadPart);
  print_log("Display Driver Name: %s", id.Description);
  print_log("Driver File Name: %s", id.Driver);
  // The version is four 16-bit parts, highest first: 9, 1, 2 and 30 print as 9.01.02.0030.
  print_log("Driver Version: %d.%02d.%02d.%04d", static_cast<int>((version >> 48) & 0xffff),
            static_cast<int>((version >> 32) & 0xffff), static_cast<int>((version >> 16) & 0xffff),
            static_cast<int>(version & 0xffff));
  if (id.WHQLLevel != 0) print_log("WHQL Certified.");
  print_log("Device Type: %s", device_type_name(deviceType));
  print_log("Behavior: %s", label);
  print_log("Pixel Shader: %d.%d", static_cast<int>(D3DSHADER_VERSION_MAJOR(app->caps.PixelShaderVersion)),
            static_cast<int>(D3DSHADER_VERSION_MINOR(app->caps.PixelShaderVersion)));
  print_log("Vertex Shader: %d.%d", static_cast<int>(D3DSHADER_VERSION_MAJOR(app->caps.VertexShaderVersion)),
            static_cast<int>(D3DSHADER_VERSION_MINOR(app->caps.VertexShaderVersion)));

  D3DDISPLAYMODE desktop{};
  hr = app->direct3d->GetAdapterDisplayMode(app->adapter, &desktop);
  if (FAILED(hr)) return log_fail(hr, "D3DApp::SetDevice");
  // A rate of 0 means the adapter's default, so no figure is printed.
  if (desktop.RefreshRate)
    print_log("Desktop: %dx%dx%d(%dHz)", static_cast<int>(desktop.Width), static_cast<int>(desktop.Height),
              format_bits(desktop.Format), static_cast<int>(desktop.RefreshRate));
  else
    print_log("Desktop: %dx%dx%d", static_cast<int>(desktop.Width), static_cast<int>(desktop.Height),
              format_bits(desktop.Format));

  const D3DVIEWPORT9 vp = {0, 0, app->presentParameters.BackBufferWidth, app->presentParameters.BackBufferHeight,
                           0.0f, 1.0f};
  hr = app->SetViewport(&vp);
  if (FAILED(hr)) return log_fail(hr, "D3DApp::SetDevice");
  app->LogDisplayMode();
  return created;
}

// Null parameters repeat the reset with the stored ones. The lock is recursive, so callbacks and
// restore steps may take it again on this thread.
HRESULT D3DApplication::Reset(const D3DPRESENT_PARAMETERS* parameters) {
  lock_t lock(g_TextureLock);
  if (!device) return E_FAIL;
  HRESULT hr = device->TestCooperativeLevel();
  // A lost device cannot be reset yet, so this returns before anything is released or any callback
  // runs. The state "not reset" passes on, since that is when a reset works, and so does a healthy
  // device whose mode is to change.
  if (hr == D3DERR_DEVICELOST) return log_fail(hr, "D3DApplication::Reset");

  // Phase 0 lets callback owners drop their own resources in time: the device's Reset fails while
  // any default-pool resource is still alive.
  call_reset_callbacks(0, 0);
  D3DEffect::LostAll();
  // Snapshots: restore steps and callbacks may add records to the lists.
  const std::vector<D3DSurface*> surfaces = D3DSurface::List();
  for (D3DSurface* s : surfaces)
    if (s->surface && s->description.Pool == D3DPOOL_DEFAULT) s->surface.reset();
  D3DPlane::LostAll();
  const std::vector<D3DTexture*> textures = D3DTexture::List();
  for (D3DTexture* t : textures) {
    // Resources in other pools survive a reset and keep their handles.
    if (t->pool != D3DPOOL_DEFAULT || !t->texture) continue;
    // The contents have to be saved while the texture still exists, so this comes before the
    // release.
    t->Backup();  // a failed backup is logged; the texture goes all the same
    t->texture.reset();
  }

  if (parameters) presentParameters = *parameters;
  hr = device->Reset(&presentParameters);
  // Rebuilding runs effects, textures, planes, then surfaces. The first failure skips the
  // remaining steps and becomes the result.
  if (SUCCEEDED(hr)) hr = D3DEffect::RestoreAll();
  for (D3DTexture* t : textures) {
    if (FAILED(hr)) break;
    if (t->pool == D3DPOOL_DEFAULT) hr = t->Restore();
  }
  if (SUCCEEDED(hr)) hr = D3DPlane::RestoreAll();
  for (D3DSurface* s : surfaces) {
    if (FAILED(hr)) break;
    if (s->description.Pool == D3DPOOL_DEFAULT) hr = s->Restore();
  }
  if (SUCCEEDED(hr))
    LogDisplayMode();
  else
    log_fail(hr, "D3DApplication::Reset");

  // Sent after a failure too, with success 0, so every phase 0 is followed by a phase 1.
  call_reset_callbacks(1, SUCCEEDED(hr) ? 1 : 0);
  return hr;
}

// Null selects the back buffer. The com_ptr gives back the reference that fetching the surface
// adds; the device holds its own while the target is set.
HRESULT D3DApplication::SetRenderTarget(D3DTexture* texture) {
  if (!device) return E_FAIL;
  com_ptr<IDirect3DSurface9> target;
  HRESULT hr;
  if (texture) {
    IDirect3DTexture9* t = texture->Texture2D();
    hr = t ? t->GetSurfaceLevel(0, &target) : D3DERR_INVALIDCALL;
  } else {
    hr = device->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &target);
  }
  if (SUCCEEDED(hr)) hr = device->SetRenderTarget(0, target);
  device->GetViewport(&viewport);  // setting a target resets the viewport
  return FAILED(hr) ? log_fail(hr, "D3D_SetRenderTarget") : hr;
}

// World, view and projection are stored even without a device, so the screen matrices can still be
// computed; other states are only passed on.
HRESULT D3DApplication::SetTransform(D3DTRANSFORMSTATETYPE state, const D3DMATRIX* matrix) {
  if (state == D3DTS_WORLD) world = *matrix;
  else if (state == D3DTS_VIEW) view = *matrix;
  else if (state == D3DTS_PROJECTION) projection = *matrix;
  return device ? device->SetTransform(state, matrix) : E_FAIL;
}

HRESULT D3DApplication::SetViewport(const D3DVIEWPORT9* vp) {
  viewport = *vp;
  return device ? device->SetViewport(vp) : E_FAIL;
}

HRESULT D3DApplication::SetPerspective(float fov, float aspectRatio, float zNear, float zFar) {
  fieldOfView = fov;
  aspect = aspectRatio;
  nearZ = zNear;
  farZ = zFar;
  D3DXMATRIX m;
  D3DXMatrixPerspectiveFovLH(&m, fov, aspectRatio, zNear, zFar);
  // Scaling the whole matrix leaves projected points unchanged, because x, y, z and w all shrink
  // alike, and makes w equal the view depth. The left-handed helper already gives 1 here, so the
  // division is normally skipped.
  if (m._34 != 0.0f && m._34 != 1.0f) m /= m._34;
  return SetTransform(D3DTS_PROJECTION, &m);
}

HRESULT D3DApplication::SetLookAt(const D3DXVECTOR3* eyePoint, const D3DXVECTOR3* target,
                                  const D3DXVECTOR3* upVector) {
  eye = *eyePoint;
  lookAt = *target;
  up = *upVector;
  D3DXMATRIX m;
  D3DXMatrixLookAtLH(&m, &eye, &lookAt, &up);
  return SetTransform(D3DTS_VIEW, &m);
}

// The setters do not refresh these results, so call this after changing the camera, projection or
// viewport and before reading them.
void D3DApplication::UpdateScreenMatrices() {
  const D3DXVECTOR3 direction = lookAt - eye;
  D3DXVec3Normalize(&viewDirection, &direction);

  const float w = static_cast<float>(viewport.Width), h = static_cast<float>(viewport.Height);
  // Maps clip space to pixels with y turned downwards. At 1280x720 from the origin, x -1 lands on
  // 0 and x 1 on 1280, while y 1 lands on 0, the top.
  viewportMatrix = D3DXMATRIX(w * 0.5f, 0, 0, 0,
                              0, -(h * 0.5f), 0, 0,
                              0, 0, viewport.MaxZ - viewport.MinZ, 0,
                              static_cast<float>(viewport.X) + w * 0.5f, static_cast<float>(viewport.Y) + h * 0.5f,
                              viewport.MinZ, 1);

  // The projected x of the point (1, 1, 1/P34). An orthographic projection
  // has P34 = 0; the point (1, 1, 1) stands in so the figure stays finite.
  const D3DXMATRIX& p = projection;
  const float zTerm = p._34 != 0.0f ? p._31 / p._34 : p._31;
  const float wTerm = p._34 != 0.0f ? 1.0f : 0.0f;
  // With _11 = 1, _34 = 1 and the other terms 0, a perspective gives 1 / 1 * 1280 * 0.5 = 640
  // pixels at a 1280 wide viewport.
  pixelsPerUnit = (p._11 + p._21 + zTerm + p._41) / (p._14 + p._24 + wTerm + p._44) * w * 0.5f;

  // Direct3D multiplies row vectors from the left, so the first step stands leftmost: view,
  // projection, viewport.
  viewProjection = view * projection;
  worldToScreen = viewProjection * viewportMatrix;
  // The inverse function returns null for a matrix that cannot be inverted, so check the flag
  // before using screenToWorld.
  screenToWorldValid = D3DXMatrixInverse(&screenToWorld, nullptr, &worldToScreen);
}

// The rectangle is left, top, right, bottom. Null fills an area the size of the back buffer, even
// when another render target is set.
HRESULT D3DApplication::ColorFill(const float* rect, D3DCOLOR color) {
  if (!device) return E_FAIL;
  float r[4];
  if (rect) {
    std::copy(rect, rect + 4, r);
  } else {
    com_ptr<IDirect3DSurface9> back;
    D3DSURFACE_DESC desc{};
    HRESULT hr = device->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &back);
    if (SUCCEEDED(hr)) hr = back->GetDesc(&desc);
    if (FAILED(hr)) return log_fail(hr, "D3D_ColorFill");
    r[0] = 0.0f;
    r[1] = 0.0f;
    r[2] = static_cast<float>(desc.Width);
    r[3] = static_cast<float>(desc.Height);
  }
  // The corner order top left, top right, bottom left, bottom right makes a strip of two triangles
  // that covers the rectangle.
  const CVertex quad[4] = {
      {r[0], r[1], g_2DDepth, 1.0f, color},
      {r[2], r[1], g_2DDepth, 1.0f, color},
      {r[0], r[3], g_2DDepth, 1.0f, color},
      {r[2], r[3], g_2DDepth, 1.0f, color},
  };
  HRESULT hr = device->SetFVF(CVertex::kFvf);
  if (FAILED(hr)) return log_fail(hr, "D3D_ColorFill");
  // Unbinds the texture of an earlier draw so that it does not colour the fill; a failure is
  // logged but the quad is still drawn.
  if (const HRESULT th = device->SetTexture(0, nullptr); FAILED(th)) log_fail(th, "D3D_SetTexture");
  // The vertices are read during the call, so a local array is enough. The call also unbinds
  // stream 0, so later draws from a vertex buffer must set it again.
  hr = device->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, quad, sizeof(CVertex));
  return FAILED(hr) ? log_fail(hr, "D3D_ColorFill") : hr;
}

HRESULT D3DApplication::ColorFillI(const RECT* rect, D3DCOLOR color) {
  if (!rect) return ColorFill(nullptr, color);
  const float r[4] = {static_cast<float>(rect->left), static_cast<float>(rect->top), static_cast<float>(rect->right),
                      static_cast<float>(rect->bottom)};
  return ColorFill(r, color);
}

void D3DApplication::LogDisplayMode() {
  if (!device) return;
  D3DDISPLAYMODE mode{};
  // The size comes from the present parameters, while the format and rate come from the display
  // mode.
  if (SUCCEEDED(device->GetDisplayMode(0, &mode)))
    print_log(presentParameters.Windowed ? "\r\nChanged windowed mode: %dx%dx%d:%dHz"
                                         : "\r\nChanged fullscreen mode: %dx%dx%d:%dHz",
              static_cast<int>(presentParameters.BackBufferWidth), static_cast<int>(presentParameters.BackBufferHeight),
              format_bits(mode.Format), static_cast<int>(mode.RefreshRate));
  com_ptr<IDirect3DSurface9> surface;
  if (SUCCEEDED(device->GetRenderTarget(0, &surface)) && surface) log_surface_line("Back Buffer:  %dx%d(%s)", surface);
  if (presentParameters.EnableAutoDepthStencil && SUCCEEDED(device->GetDepthStencilSurface(&surface)) && surface)
    log_surface_line("Depth Buffer: %dx%d(%s)", surface);
}

void D3DApplication::Destroy() {
  {
    // The braces end the lock before the object is deleted. Resources go before the device they
    // belong to, and the device before the interface that created it.
    lock_t lock(g_TextureLock);
    D3DFont::ReleaseAll();
    D3DObject::StopSkinningPool();
    // Holders may still keep their records: each gives up its device objects
    // and leaves its list, and its memory goes with its last reference.
    D3DEffect::ReleaseAll();
    D3DSurface::ReleaseAll();
    D3DPlane::ReleaseAll();
    D3DTexture::ReleaseAll();
    ImageCache::Instance().Clear();
    drop(device);
    drop(direct3d);
  }
  // Another application record may have become the global one; it is left alone.
  if (g_D3DApplication == this) g_D3DApplication = nullptr;
  // The object must have been made with new, and the caller's pointer is dead after this call.
  delete this;
}

void ReportVideoMemory(DWORD caps, const char* label) {
  // There is no DirectDraw to ask; the report takes its failure path and
  // shows zero figures.
  (void)caps;
  log_fail(E_NOTIMPL, "");
  const std::uint64_t total = 0, free = 0;
  char totalText[32], freeText[32];
  FormatByteSize(totalText, sizeof(totalText), total);
  FormatByteSize(freeText, sizeof(freeText), free);
  print_log("%-24s: %s(free: %s)", label, totalText, freeText);
}

const char* D3DFormatName(D3DFORMAT format, int* bits) {
  const host::gpu::format_info_t f = host::gpu::format_info(format);
  // Callers that want only the name pass null, as log_surface_line does.
  if (bits) *bits = static_cast<int>(f.bits);
  return f.name;
}
