// The one program-wide record of the Direct3D device: the Direct3D object,
// the device and its presentation parameters, the adapter's capabilities, and
// the camera, transform and viewport copies every drawing subsystem reads.
// Also the device reset with its callbacks and the teardown.
#pragma once

#include <functional>

#include "host/gpu/d3d9.h"
#include "host/gpu/x/d3dx_math.h"

struct D3DTexture;

// (phase, success, user data). Phase 0: the device is about to be reset,
// release what lives in video memory (success is 0). Phase 1: the reset is
// over; success is 1 when the device and every resource came back.
using ResetCallback = void (*)(int phase, int success, void* userData);

// Allocate with `new D3DApplication()` (zero-filled, 16-byte aligned);
// Destroy frees it.
struct alignas(16) D3DApplication {
  IDirect3D9* direct3d;
  IDirect3DDevice9* device;
  UINT adapter;
  D3DPRESENT_PARAMETERS presentParameters;
  D3DDEVTYPE deviceType;
  DWORD deviceSupport;  // bit 0: full screen X8R8G8B8; bit 1: windowed in the desktop format
  D3DCAPS9 caps;
  D3DADAPTER_IDENTIFIER9 adapterIdentifier;
  float fieldOfView, aspect, nearZ, farZ;
  D3DXVECTOR3 eye, lookAt, up;
  D3DXMATRIXA16 world, view, projection;
  D3DVIEWPORT9 viewport;
  D3DXVECTOR3 viewDirection;
  float pixelsPerUnit;
  D3DXMATRIX viewportMatrix;
  D3DXMATRIX viewProjection;
  D3DXMATRIX worldToScreen;
  D3DXMATRIX* screenToWorldValid;  // non-null when worldToScreen could be inverted
  D3DXMATRIX screenToWorld;

  HRESULT CheckDevice(UINT adapterOrdinal, D3DDEVTYPE type);
  HRESULT Reset(const D3DPRESENT_PARAMETERS* parameters);
  HRESULT SetRenderTarget(D3DTexture* texture);
  HRESULT SetTransform(D3DTRANSFORMSTATETYPE state, const D3DMATRIX* matrix);
  HRESULT SetViewport(const D3DVIEWPORT9* vp);
  HRESULT SetPerspective(float fov, float aspectRatio, float zNear, float zFar);
  HRESULT SetLookAt(const D3DXVECTOR3* eyePoint, const D3DXVECTOR3* target, const D3DXVECTOR3* upVector);
  // The camera setter under the name the scene code uses; the same as SetLookAt.
  HRESULT SetCamera(const D3DXVECTOR3* eyePoint, const D3DXVECTOR3* target, const D3DXVECTOR3* upVector) {
    return SetLookAt(eyePoint, target, upVector);
  }
  void UpdateScreenMatrices();
  // An untextured quad of the colour over left, top, right, bottom (null: the
  // whole back buffer) at depth g_2DDepth. Render states are left as they are.
  HRESULT ColorFill(const float* rect, D3DCOLOR color);
  HRESULT ColorFillI(const RECT* rect, D3DCOLOR color);
  void LogDisplayMode();
  // Releases everything the record owns and frees it.
  void Destroy();

  static void AddResetCallback(ResetCallback function, void* userData);
  static int RemoveResetCallback(ResetCallback function, void* userData);
};

namespace D3DApp {
// Creates the device on the record's adapter (start-up sets `adapter` to the
// configured ordinal first), with the main window as the focus window.
HRESULT SetDevice(const D3DPRESENT_PARAMETERS* parameters, D3DDEVTYPE deviceType);
}  // namespace D3DApp

// One video-memory line of the start-up report.
void ReportVideoMemory(DWORD caps, const char* label);

// The Direct3D 9 format's name without its D3DFMT_ prefix and its bits per
// pixel ("Unknown" and 0 for other values).
const char* D3DFormatName(D3DFORMAT format, int* bits);

extern D3DApplication* g_D3DApplication;
extern D3DPRESENT_PARAMETERS g_PresentParameters;
// z of every pre-transformed 2D quad; the widget layer may change it while it draws.
extern float g_2DDepth;

constexpr DWORD DDSCAPS_TEXTURE = 0x00001000;
constexpr DWORD DDSCAPS_VIDEOMEMORY = 0x00004000;
constexpr DWORD DDSCAPS_LOCALVIDMEM = 0x10000000;
constexpr DWORD DDSCAPS_NONLOCALVIDMEM = 0x20000000;
