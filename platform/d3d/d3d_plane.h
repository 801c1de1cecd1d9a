// A screen-space picture: pre-transformed vertices in a vertex buffer drawn
// as a strip with one texture, or an off-screen surface holding an image.
// A plane keeps its own position, pivot, scale, flip, rotation, colour, blend
// and filter, and transforms its vertices on the processor when they change.
// Every plane is in one program-wide list; the frame updates them all and
// draws those marked for its pass.
#pragma once

#include <atomic>
#include <string>
#include <vector>

#include "base/smart_ptr.h"
#include "host/gpu/d3d9.h"
#include "host/gpu/x/d3dx_tex.h"
#include "platform/d3d/d3d_texture.h"
#include "platform/d3d/d3d_vertex.h"

// The file-name part of a CP932 path (a trail byte may be 0x5C).
const char* D3DPathFileName(const char* path);

// Counted and listed like textures, but with its own list: a plane is
// polymorphic (the scenario's layers derive from it), and the list base
// would name it as a plane before its construction has made it one.
class D3DPlane {
 public:
  // flags
  static constexpr DWORD kOwnsTexture = 0x1;
  static constexpr DWORD kOwnsSurface = 0x2;
  static constexpr DWORD kOwnsVertexBuffer = 0x4;
  static constexpr DWORD kPositionDirty = 0x10000;
  static constexpr DWORD kColorDirty = 0x20000;
  static constexpr DWORD kAlphaDirty = 0x40000;
  static constexpr DWORD kUpdatePending = 0x80000;
  static constexpr DWORD kFrameDraw = 0x100000;
  static constexpr DWORD kRenderTarget = 0x200000;
  static constexpr DWORD kMirrored = 0x400000;
  static constexpr DWORD kHalfPixel = 0x800000;
  static constexpr DWORD kDirtyBits = kPositionDirty | kColorDirty | kAlphaDirty;

  // The vertex layouts, as the plane's owners fill them.
  static constexpr DWORD kFvf = TVertex::kFvf;
  static constexpr DWORD kFvf2 = TVertex2::kFvf;

  // (plane, dt in seconds, updateValue) -> non-zero for success.
  using UpdateCallback = int (*)(D3DPlane* plane, double dt, int value);

  D3DPlane();  // count 1, appended to the plane list
  virtual ~D3DPlane();
  D3DPlane(const D3DPlane&) = delete;
  D3DPlane& operator=(const D3DPlane&) = delete;

  LONG AddRef() { return ++refCount; }
  LONG Release();
  HRESULT SetName(const char* text);
  // Every plane in creation order; callers hold g_TextureLock.
  static std::vector<D3DPlane*>& List();

  HRESULT CreateSurface(UINT width, UINT height, D3DFORMAT format, D3DPOOL pool, const char* logName);
  HRESULT LoadSurface(const char* path, D3DFORMAT format, D3DPOOL pool);
  HRESULT RestoreSurface();
  HRESULT CreateVB(D3DPRIMITIVETYPE type, DWORD vertexFormat, const void* vertexData, UINT count, DWORD usage,
                   D3DPOOL pool);
  HRESULT ReleaseVB();
  HRESULT RemakeVB_TVertex2();
  HRESULT CreateTexture(UINT width, UINT height, D3DFORMAT format);
  HRESULT LoadTexture(const char* path, DWORD textureFlags, D3DFORMAT format, D3DPOOL pool);
  HRESULT Transform(bool all);
  HRESULT Draw(bool setBlend);
  HRESULT Update(double dt);

  // A new plane loaded from a file (as a texture or into a surface); the
  // plane is handed out also when loading failed.
  static HRESULT CreateFromFile(D3DPlane** out, const char* path, bool asTexture, DWORD textureFlags,
                                D3DFORMAT format, D3DPOOL pool);
  // A new plane showing a rectangle (null: all) of an existing texture.
  static HRESULT CreateFromTexture(D3DTexture* source, D3DPlane** out, const RECT* rect);

  // The frame's two passes, each under the texture lock: every plane's
  // update callback once (planes made during the pass wait for the next
  // frame), and the draw of every plane marked kFrameDraw in list order.
  static void UpdateAll(double dt);
  static void DrawAll();
  // The planes' part in a device reset: surfaces in D3DPOOL_DEFAULT that
  // have a copy go before it and come back from their copies after it
  // (E_FAIL when one does not). The teardown takes every plane's surfaces,
  // texture and vertices and unlists it; its memory goes with its last
  // reference, and a released plane no longer loads, creates or draws.
  static void LostAll();
  static HRESULT RestoreAll();
  static void ReleaseAll();

  std::atomic<LONG> refCount{1};
  bool released = false;  // by the teardown
  DWORD flags = 0;
  std::string name;  // empty: no name
  com_ptr<IDirect3DSurface9> surface;
  com_ptr<IDirect3DSurface9> surfaceCopy;
  PALETTEENTRY palette[256] = {};
  D3DPRIMITIVETYPE primitiveType = D3DPT_POINTLIST;
  DWORD stride = 0;
  DWORD fvf = 0;
  BYTE* vertices = nullptr;
  com_ptr<IDirect3DVertexBuffer9> vertexBuffer;
  DWORD vertexCount = 0;
  com_ptr<D3DTexture> texture;
  D3DPOOL surfacePool = D3DPOOL_DEFAULT;
  UpdateCallback updateCallback = nullptr;
  int updateValue = 0;
  float boundsLeft = 0, boundsTop = 0, boundsRight = 0, boundsBottom = 0;
  float x = 0, y = 0, z = 0;
  int width = 0, height = 0;
  float pivotX = 0, pivotY = 0;
  float scaleX = 1.0f, scaleY = 1.0f;
  float rotation = 0;
  D3DCOLOR color = 0xFFFFFFFF;
  DWORD filter = 0;
  DWORD srcBlend = 5;   // D3DBLEND_SRCALPHA
  DWORD destBlend = 6;  // D3DBLEND_INVSRCALPHA

 private:
  void ReleaseSurfaces();
  void ReleaseTexture();
  HRESULT SetQuad(float w, float h, float u0, float v0, float u1, float v1, D3DPOOL pool);
  const char* LogName() const { return name.empty() ? nullptr : name.c_str(); }
};
