/*
 * Answers a program's questions about the single adapter, creates its device, and offers host code
 * a set of functions over devices and effect programs. Direct3DCreate9 picks a back end by name
 * and wraps it in a direct3d_t, which owns it and lends it to the device made by CreateDevice. The
 * host functions take plain interface pointers and resolve them with device_of, so they work
 * through a registered wrapper too and give a neutral answer for a foreign device. Effect programs
 * pass to the caller as raw pointers and must come back through release_program.
 */
#include "host/gpu/direct3d.h"

#include <cstdlib>
#include <cstring>
#include <string>

#include "host/base/heap.h"
#include "host/base/host_log.h"
#include "host/gpu/device.h"
#include "host/gpu/format.h"
#include "host/gpu/gpu.h"

namespace host::gpu {
namespace {

// A static inside a function is built on first use, so set_backend_name works even when called
// during start-up, before this file's globals are constructed. Empty means that no choice was
// made.
std::string& chosen_backend() {
  static std::string name;
  return name;
}

bool display_format(D3DFORMAT f) { return f == D3DFMT_X8R8G8B8 || f == D3DFMT_A8R8G8B8 || f == D3DFMT_R5G6B5; }

}  // namespace

// Takes over the back end, which lives exactly as long as this object; devices hold only a bare
// pointer to it.
direct3d_t::direct3d_t(std::unique_ptr<backend_t> backend) : backend_(std::move(backend)) {}
direct3d_t::~direct3d_t() = default;

ULONG direct3d_t::Release() {
  // The count is kept in a local because refs_ no longer exists once delete this has run.
  ULONG left = --refs_;
  if (left == 0) delete this;
  return left;
}

HRESULT direct3d_t::GetAdapterIdentifier(UINT adapter, DWORD, D3DADAPTER_IDENTIFIER9* id) {
  if (adapter != 0 || !id) return D3DERR_INVALIDCALL;
  // Cleared first so that fields the back end does not fill in read as zero and not as the
  // caller's leftovers.
  std::memset(id, 0, sizeof *id);
  backend_->identifier(*id);
  return D3D_OK;
}

UINT direct3d_t::GetAdapterModeCount(UINT adapter, D3DFORMAT format) {
  // This call has no error code to return, so a wrong adapter or format shows as zero modes. The
  // same format test stands in EnumAdapterModes; change both together, or a program would count
  // modes it cannot fetch.
  if (adapter != 0 || format != D3DFMT_X8R8G8B8) return 0;
  return static_cast<UINT>(backend_->display_modes().size());
}

HRESULT direct3d_t::EnumAdapterModes(UINT adapter, D3DFORMAT format, UINT mode, D3DDISPLAYMODE* out) {
  if (adapter != 0 || !out || format != D3DFMT_X8R8G8B8) return D3DERR_INVALIDCALL;
  auto modes = backend_->display_modes();
  // Valid indexes run from 0 to size - 1. The check uses the list fetched in this call, not a
  // count the program obtained earlier.
  if (mode >= modes.size()) return D3DERR_INVALIDCALL;
  *out = modes[mode];
  return D3D_OK;
}

HRESULT direct3d_t::GetAdapterDisplayMode(UINT adapter, D3DDISPLAYMODE* mode) {
  if (adapter != 0 || !mode) return D3DERR_INVALIDCALL;
  *mode = backend_->desktop_mode();
  return D3D_OK;
}

HRESULT direct3d_t::CheckDeviceType(UINT adapter, D3DDEVTYPE type, D3DFORMAT adapter_format,
                                    D3DFORMAT back_buffer_format, BOOL) {
  if (adapter != 0) return D3DERR_INVALIDCALL;
  if (type != D3DDEVTYPE_HAL) return D3DERR_NOTAVAILABLE;
  if (!display_format(adapter_format)) return D3DERR_NOTAVAILABLE;
  // An unknown back buffer format is let through, since Direct3D 9 takes it to mean the display's
  // own format.
  if (back_buffer_format != D3DFMT_UNKNOWN && !display_format(back_buffer_format)) return D3DERR_NOTAVAILABLE;
  return D3D_OK;
}

HRESULT direct3d_t::CheckDeviceFormat(UINT adapter, D3DDEVTYPE type, D3DFORMAT, DWORD usage,
                                      D3DRESOURCETYPE resource_type, D3DFORMAT format) {
  if (adapter != 0) return D3DERR_INVALIDCALL;
  if (type != D3DDEVTYPE_HAL) return D3DERR_NOTAVAILABLE;
  format_info_t f = format_info(format);
  // Zero bytes per pixel is how the format table reports a format it does not support.
  if (!f.bytes_per_pixel) return D3DERR_NOTAVAILABLE;
  // The depth usage is settled before anything else: with it, only the format decides and the
  // resource type is not looked at.
  if (usage & D3DUSAGE_DEPTHSTENCIL) return f.depth ? D3D_OK : D3DERR_NOTAVAILABLE;
  // Without the depth usage, a depth format passes only as a plain surface; asked for as a texture
  // it is refused.
  if (f.depth) return resource_type == D3DRTYPE_SURFACE ? D3D_OK : D3DERR_NOTAVAILABLE;
  if ((usage & D3DUSAGE_RENDERTARGET) && !f.render_target) return D3DERR_NOTAVAILABLE;
  switch (resource_type) {
    case D3DRTYPE_SURFACE: case D3DRTYPE_TEXTURE: case D3DRTYPE_CUBETEXTURE: return D3D_OK;
    default: return D3DERR_NOTAVAILABLE;
  }
}

HRESULT direct3d_t::CheckDeviceMultiSampleType(UINT adapter, D3DDEVTYPE, D3DFORMAT, BOOL,
                                               D3DMULTISAMPLE_TYPE multisample, DWORD* quality) {
  if (adapter != 0) return D3DERR_INVALIDCALL;
  // The number of quality levels, written even when the call fails. One level for no multisampling
  // means that quality 0 is the only valid choice; 0 means there is none.
  if (quality) *quality = multisample == D3DMULTISAMPLE_NONE ? 1 : 0;
  return multisample == D3DMULTISAMPLE_NONE ? D3D_OK : D3DERR_NOTAVAILABLE;
}

HRESULT direct3d_t::CheckDepthStencilMatch(UINT adapter, D3DDEVTYPE, D3DFORMAT, D3DFORMAT target_format,
                                           D3DFORMAT depth_format) {
  if (adapter != 0) return D3DERR_INVALIDCALL;
  // The two formats are judged separately, so every render target format matches every depth
  // format.
  return format_info(target_format).render_target && is_depth_format(depth_format) ? D3D_OK
                                                                                    : D3DERR_NOTAVAILABLE;
}

void fill_caps(D3DCAPS9& c, UINT max_texture_size) {
  // Zero means unsupported for nearly every field, so a capability left out below is reported as
  // missing.
  std::memset(&c, 0, sizeof c);
  c.DeviceType = D3DDEVTYPE_HAL;
  c.Caps2 = D3DCAPS2_DYNAMICTEXTURES | D3DCAPS2_CANAUTOGENMIPMAP | D3DCAPS2_FULLSCREENGAMMA;
  c.Caps3 = D3DCAPS3_ALPHA_FULLSCREEN_FLIP_OR_DISCARD;
  c.PresentationIntervals = D3DPRESENT_INTERVAL_ONE | D3DPRESENT_INTERVAL_IMMEDIATE;
  c.CursorCaps = D3DCURSORCAPS_COLOR;
  c.DevCaps = D3DDEVCAPS_EXECUTESYSTEMMEMORY | D3DDEVCAPS_TLVERTEXSYSTEMMEMORY | D3DDEVCAPS_TEXTUREVIDEOMEMORY |
              D3DDEVCAPS_DRAWPRIMTLVERTEX | D3DDEVCAPS_CANRENDERAFTERFLIP | D3DDEVCAPS_DRAWPRIMITIVES2 |
              D3DDEVCAPS_DRAWPRIMITIVES2EX | D3DDEVCAPS_HWTRANSFORMANDLIGHT | D3DDEVCAPS_HWRASTERIZATION;
  c.PrimitiveMiscCaps = D3DPMISCCAPS_MASKZ | D3DPMISCCAPS_CULLNONE | D3DPMISCCAPS_CULLCW | D3DPMISCCAPS_CULLCCW |
                        D3DPMISCCAPS_COLORWRITEENABLE | D3DPMISCCAPS_CLIPTLVERTS | D3DPMISCCAPS_TSSARGTEMP |
                        D3DPMISCCAPS_BLENDOP | D3DPMISCCAPS_PERSTAGECONSTANT | D3DPMISCCAPS_SEPARATEALPHABLEND;
  c.RasterCaps = D3DPRASTERCAPS_ZTEST | D3DPRASTERCAPS_FOGVERTEX | D3DPRASTERCAPS_FOGTABLE |
                 D3DPRASTERCAPS_MIPMAPLODBIAS | D3DPRASTERCAPS_FOGRANGE | D3DPRASTERCAPS_ANISOTROPY |
                 D3DPRASTERCAPS_ZFOG | D3DPRASTERCAPS_SCISSORTEST | D3DPRASTERCAPS_SLOPESCALEDEPTHBIAS |
                 D3DPRASTERCAPS_DEPTHBIAS;
  c.ZCmpCaps = c.AlphaCmpCaps = 0xFF;
  c.SrcBlendCaps = c.DestBlendCaps = 0x3FFF;
  c.ShadeCaps = D3DPSHADECAPS_COLORGOURAUDRGB | D3DPSHADECAPS_SPECULARGOURAUDRGB |
                D3DPSHADECAPS_ALPHAGOURAUDBLEND | D3DPSHADECAPS_FOGGOURAUD;
  c.TextureCaps = D3DPTEXTURECAPS_PERSPECTIVE | D3DPTEXTURECAPS_ALPHA | D3DPTEXTURECAPS_PROJECTED |
                  D3DPTEXTURECAPS_CUBEMAP | D3DPTEXTURECAPS_MIPMAP | D3DPTEXTURECAPS_MIPCUBEMAP;
  c.TextureFilterCaps = c.CubeTextureFilterCaps =
      D3DPTFILTERCAPS_MINFPOINT | D3DPTFILTERCAPS_MINFLINEAR | D3DPTFILTERCAPS_MINFANISOTROPIC |
      D3DPTFILTERCAPS_MIPFPOINT | D3DPTFILTERCAPS_MIPFLINEAR | D3DPTFILTERCAPS_MAGFPOINT |
      D3DPTFILTERCAPS_MAGFLINEAR | D3DPTFILTERCAPS_MAGFANISOTROPIC;
  c.StretchRectFilterCaps = D3DPTFILTERCAPS_MINFPOINT | D3DPTFILTERCAPS_MINFLINEAR | D3DPTFILTERCAPS_MAGFPOINT |
                            D3DPTFILTERCAPS_MAGFLINEAR;
  c.TextureAddressCaps = D3DPTADDRESSCAPS_WRAP | D3DPTADDRESSCAPS_MIRROR | D3DPTADDRESSCAPS_CLAMP |
                         D3DPTADDRESSCAPS_BORDER | D3DPTADDRESSCAPS_INDEPENDENTUV | D3DPTADDRESSCAPS_MIRRORONCE;
  c.LineCaps = D3DLINECAPS_TEXTURE | D3DLINECAPS_ZTEST | D3DLINECAPS_BLEND | D3DLINECAPS_ALPHACMP;
  c.MaxTextureWidth = c.MaxTextureHeight = max_texture_size;
  c.MaxTextureRepeat = 8192;
  c.MaxTextureAspectRatio = max_texture_size;
  c.MaxAnisotropy = 16;
  c.MaxVertexW = 1e10f;
  c.GuardBandLeft = c.GuardBandTop = -32768.0f;
  c.GuardBandRight = c.GuardBandBottom = 32768.0f;
  // Caps name only what is built: every stencil operation and two-sided
  // stencil, no per-vertex point size, every texture operation but bump mapping.
  c.StencilCaps = 0xFF | D3DSTENCILCAPS_TWOSIDED;
  c.FVFCaps = 8;
  // Operation n is bit n - 1. D3DTOP_LERP is 26, so the first part sets bits 0 to 25; the two bump
  // operations, 22 and 23, then lose bits 21 and 22, which leaves 0x39FFFFF.
  c.TextureOpCaps = ((1u << D3DTOP_LERP) - 1) &
                    ~(1u << (D3DTOP_BUMPENVMAP - 1) | 1u << (D3DTOP_BUMPENVMAPLUMINANCE - 1));
  // The limits reported from here on reuse the constants that size the state arrays, so raising
  // one widens the array and the promise to programs together.
  c.MaxTextureBlendStages = max_stages;
  c.MaxSimultaneousTextures = max_samplers;
  c.VertexProcessingCaps = D3DVTXPCAPS_TEXGEN | D3DVTXPCAPS_MATERIALSOURCE7 | D3DVTXPCAPS_DIRECTIONALLIGHTS |
                           D3DVTXPCAPS_POSITIONALLIGHTS | D3DVTXPCAPS_LOCALVIEWER;
  c.MaxActiveLights = max_active_lights;
  c.MaxUserClipPlanes = max_clip_planes;
  c.MaxPointSize = 64.0f;
  c.MaxPrimitiveCount = 0xFFFFF;
  c.MaxVertexIndex = 0xFFFFFF;
  c.MaxStreams = max_streams;
  c.MaxStreamStride = 255;
  c.VertexShaderVersion = D3DVS_VERSION(2, 0);
  c.MaxVertexShaderConst = 256;
  c.PixelShaderVersion = D3DPS_VERSION(2, 0);
  c.PixelShader1xMaxValue = 8.0f;
  c.NumberOfAdaptersInGroup = 1;
  c.DeclTypes = 0x3FF;
  c.NumSimultaneousRTs = 1;
  c.VS20Caps.NumTemps = 12;
  c.PS20Caps.NumTemps = 12;
  c.PS20Caps.NumInstructionSlots = 96;
}

HRESULT direct3d_t::GetDeviceCaps(UINT adapter, D3DDEVTYPE type, D3DCAPS9* caps) {
  if (adapter != 0 || !caps) return D3DERR_INVALIDCALL;
  if (type != D3DDEVTYPE_HAL) return D3DERR_NOTAVAILABLE;
  fill_caps(*caps, backend_->max_texture_size());
  return D3D_OK;
}

// Clears the output pointer before the other checks, so a caller that ignores the result finds
// null on failure. The parameters go to start by reference, which lets it write back into the
// caller's structure.
HRESULT direct3d_t::CreateDevice(UINT adapter, D3DDEVTYPE type, HWND focus, DWORD behavior,
                                 D3DPRESENT_PARAMETERS* pp, IDirect3DDevice9** device) {
  if (!device) return D3DERR_INVALIDCALL;
  *device = nullptr;
  if (adapter != 0 || !pp) return D3DERR_INVALIDCALL;
  if (type != D3DDEVTYPE_HAL) return D3DERR_NOTAVAILABLE;
  // Only one device may exist at a time, as they would share this object's single back end.
  if (device_live_) {
    host::log("IDirect3D9::CreateDevice: a device of this adapter is still alive");
    return D3DERR_NOTAVAILABLE;
  }
  auto* dev = new device_t(this, backend_.get(), focus, behavior, type);
  HRESULT hr = dev->start(*pp);
  if (FAILED(hr)) {
    // Drops the only reference. device_live_ is still false here, so a failed attempt does not
    // block the next one.
    dev->Release();
    return hr;
  }
  device_live_ = true;
  *device = dev;
  return D3D_OK;
}

// ---- Factory ---------------------------------------------------------------

void set_backend_name(const char* name) { chosen_backend() = name ? name : ""; }

// Names are matched exactly, and null is treated as an unknown name. The result is null both for
// an unknown name and when the back end cannot be made, and Direct3DCreate9 relies on the latter
// to fall back.
IDirect3D9* create_direct3d(const char* name) {
  std::string n = name ? name : "";
  // Every back end, the null one of the benchmarks and headless runs too,
  // runs over the heap the program keeps.
  host::keep_heap();
  std::unique_ptr<backend_t> backend;
  if (n == "gl") backend = make_gl_backend();
  else if (n == "null") backend = make_null_backend();
  else host::log("Direct3DCreate9: unknown back end \"%s\"", n.c_str());
  if (!backend) return nullptr;
  return new direct3d_t(std::move(backend));
}

// Casts without checking, so the pointer must be null or come from create_direct3d. The device
// version below looks its pointer up instead.
const char* backend_name(IDirect3D9* d3d) { return d3d ? static_cast<direct3d_t*>(d3d)->backend().name() : ""; }

const char* backend_name(IDirect3DDevice9* device) {
  device_t* d = device_of(device);
  return d ? d->backend().name() : "";
}

void simulate_device_state(IDirect3DDevice9* device, HRESULT state) {
  if (device_t* d = device_of(device)) d->simulate_state(state);
}

namespace {
// One flag for the whole process, not one per device.
bool g_pixels_unseen = false;
}  // namespace

void set_pixels_unseen(bool unseen) { g_pixels_unseen = unseen; }
bool pixels_unseen() { return g_pixels_unseen; }

void simulate_present_result(IDirect3DDevice9* device, HRESULT result) {
  if (device_t* d = device_of(device)) d->simulate_present(result);
}

UINT present_count(IDirect3DDevice9* device) {
  device_t* d = device_of(device);
  // A foreign device also gives 0, so this alone cannot tell it from a device that has not
  // presented yet.
  return d ? d->presented() : 0;
}

namespace {

// The device the program calls reach, or null (logged) for a device this
// layer did not make and no wrapper names.
device_t* program_device(IDirect3DDevice9* device, const char* call) {
  // Null is refused quietly; only a real pointer that leads to no device of this layer is logged.
  if (!device) return nullptr;
  device_t* d = device_of(device);
  if (!d) host::log("%s: the device was not made by this layer and wraps none of its devices", call);
  return d;
}

}  // namespace

// The table is keyed by address, so a wrapper has to be removed, by passing null as wrapped,
// before it is destroyed. Otherwise a later object at the same address would be taken for it.
void set_wrapped_device(IDirect3DDevice9* wrapper, IDirect3DDevice9* wrapped) {
  if (!wrapper) return;
  if (wrapped) wrapped_devices()[wrapper] = wrapped;
  else wrapped_devices().erase(wrapper);
}

// Asks without logging, so it suits a probe made before deciding whether to use programs.
bool takes_programs(IDirect3DDevice9* device) { return device_of(device) != nullptr; }

program_t* create_program(IDirect3DDevice9* device, const char* vertex_source, const char* fragment_source) {
  if (!vertex_source || !fragment_source) return nullptr;
  device_t* d = program_device(device, "create_program");
  // release() gives up the unique_ptr's ownership, so the caller now owns the program and has to
  // return it through release_program.
  return d ? d->backend().create_program(vertex_source, fragment_source).release() : nullptr;
}

void release_program(IDirect3DDevice9* device, program_t* program) {
  if (!program) return;
  device_t* d = program_device(device, "release_program");
  if (!d) return;  // a program is only ever made on one of this layer's devices
  // Has to come before the delete, because the device would otherwise keep a dangling pointer to
  // the program it draws with.
  d->unbind_program(program);
  delete program;
}

HRESULT set_program(IDirect3DDevice9* device, program_t* program) {
  device_t* d = program_device(device, "set_program");
  if (!d) return D3DERR_INVALIDCALL;
  d->set_program(program);
  return D3D_OK;
}

HRESULT set_uniform(IDirect3DDevice9* device, program_t* program, const char* name, const float* values, UINT count) {
  // A null array is accepted only when count is 0.
  if (!program || !name || (count && !values)) return D3DERR_INVALIDCALL;
  device_t* d = program_device(device, "set_uniform");
  if (!d) return D3DERR_INVALIDCALL;
  // Goes straight to the back end and not through the state shadow, so no dirty group is marked.
  // The back end takes a float and an integer array, and the null one shows which type is meant;
  // set_uniform_int passes them the other way round.
  d->backend().set_uniform(*program, name, values, nullptr, count);
  return D3D_OK;
}

HRESULT set_uniform_int(IDirect3DDevice9* device, program_t* program, const char* name, const int* values,
                        UINT count) {
  if (!program || !name || (count && !values)) return D3DERR_INVALIDCALL;
  device_t* d = program_device(device, "set_uniform_int");
  if (!d) return D3DERR_INVALIDCALL;
  d->backend().set_uniform(*program, name, nullptr, values, count);
  return D3D_OK;
}

UINT program_count(IDirect3DDevice9* device) {
  device_t* d = device_of(device);
  return d ? d->backend().program_count() : 0;
}

}  // namespace host::gpu

// The name given to set_backend_name wins over the environment variable, and the variable wins
// over the default. Only the default falls back to drawing nothing; a back end asked for by name
// that cannot be made gives null, so the failure is not hidden.
IDirect3D9* Direct3DCreate9(UINT sdk_version) {
  if (sdk_version != D3D_SDK_VERSION) return nullptr;
  std::string name = host::gpu::chosen_backend();
  if (name.empty()) {
    const char* env = std::getenv("SOLMARCH_GPU");
    // A variable that is set but empty counts as not set.
    if (env && *env) name = env;
  }
  if (!name.empty()) return host::gpu::create_direct3d(name.c_str());
  if (IDirect3D9* d3d = host::gpu::create_direct3d("gl")) return d3d;
  host::log("Direct3DCreate9: OpenGL 3.3 is not available; drawing nothing");
  return host::gpu::create_direct3d("null");
}
