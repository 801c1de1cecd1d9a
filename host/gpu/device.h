// The Direct3D 9-shaped device: the state shadow, validation and resources,
// shared by every back end. Setters check and record; draws hand the state to
// the back end, which applies only what changed.
#pragma once

#include <thread>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "host/gpu/backend.h"
#include "host/gpu/d3d9.h"
#include "host/gpu/device_state.h"
#include "host/gpu/resources.h"

namespace host::gpu {

// A forward declaration is enough because this header only stores and passes a pointer to it; code
// that looks inside the type must include its own header.
class direct3d_t;

// A new device is not ready for use after construction alone: CreateDevice constructs it, calls
// start with the presentation parameters, and hands it out only when that succeeds. From then on
// setters and draws share state_, whose dirty bits tell the back end what to apply. Code that
// changes state_ must mark the matching group too, or the back end goes on drawing with the old
// value.
class device_t final : public IDirect3DDevice9 {
 public:
  // Takes bare pointers and owns neither object through them. The back end belongs to the
  // direct3d_t that creates the device, through a unique_ptr there, so that object has to outlive
  // the device.
  device_t(direct3d_t* d3d, backend_t* backend, HWND focus, DWORD behavior, D3DDEVTYPE type);
  ~device_t() override;
  // Creates the back buffer and depth surface; false when the back end fails.
  HRESULT start(D3DPRESENT_PARAMETERS& pp);

  ULONG AddRef() override;
  // Must also work on a device whose start failed, since CreateDevice gets rid of such a device by
  // releasing its only reference rather than deleting it.
  ULONG Release() override;

  HRESULT TestCooperativeLevel() override;
  UINT GetAvailableTextureMem() override;
  // Reports success without evicting anything, so a caller cannot use it to make room.
  HRESULT EvictManagedResources() override { return D3D_OK; }
  HRESULT GetDirect3D(IDirect3D9** d3d) override;
  HRESULT GetDeviceCaps(D3DCAPS9* caps) override;
  HRESULT GetDisplayMode(UINT swap_chain, D3DDISPLAYMODE* mode) override;
  HRESULT GetCreationParameters(D3DDEVICE_CREATION_PARAMETERS* parameters) override;
  HRESULT SetCursorProperties(UINT x, UINT y, IDirect3DSurface9* bitmap) override;
  // Accepts the request and drops it: the position and flags go nowhere, and the call has no
  // result through which a program could notice.
  void SetCursorPosition(int x, int y, DWORD flags) override {}
  BOOL ShowCursor(BOOL show) override;
  HRESULT Reset(D3DPRESENT_PARAMETERS* pp) override;
  HRESULT Present(const RECT* source, const RECT* dest, HWND override_window, const void* dirty) override;
  HRESULT GetBackBuffer(UINT swap_chain, UINT index, D3DBACKBUFFER_TYPE type, IDirect3DSurface9** surface) override;
  HRESULT SetDialogBoxMode(BOOL enable) override;

  HRESULT CreateTexture(UINT width, UINT height, UINT levels, DWORD usage, D3DFORMAT format, D3DPOOL pool,
                        IDirect3DTexture9** texture, HANDLE* shared) override;
  HRESULT CreateCubeTexture(UINT edge, UINT levels, DWORD usage, D3DFORMAT format, D3DPOOL pool,
                            IDirect3DCubeTexture9** texture, HANDLE* shared) override;
  HRESULT CreateVertexBuffer(UINT length, DWORD usage, DWORD fvf, D3DPOOL pool, IDirect3DVertexBuffer9** buffer,
                             HANDLE* shared) override;
  HRESULT CreateIndexBuffer(UINT length, DWORD usage, D3DFORMAT format, D3DPOOL pool, IDirect3DIndexBuffer9** buffer,
                            HANDLE* shared) override;
  HRESULT CreateRenderTarget(UINT width, UINT height, D3DFORMAT format, D3DMULTISAMPLE_TYPE multisample,
                             DWORD quality, BOOL lockable, IDirect3DSurface9** surface, HANDLE* shared) override;
  HRESULT CreateDepthStencilSurface(UINT width, UINT height, D3DFORMAT format, D3DMULTISAMPLE_TYPE multisample,
                                    DWORD quality, BOOL discard, IDirect3DSurface9** surface,
                                    HANDLE* shared) override;
  HRESULT CreateOffscreenPlainSurface(UINT width, UINT height, D3DFORMAT format, D3DPOOL pool,
                                      IDirect3DSurface9** surface, HANDLE* shared) override;
  HRESULT CreateVertexDeclaration(const D3DVERTEXELEMENT9* elements, IDirect3DVertexDeclaration9** decl) override;

  HRESULT UpdateSurface(IDirect3DSurface9* source, const RECT* source_rect, IDirect3DSurface9* dest,
                        const POINT* dest_point) override;
  HRESULT UpdateTexture(IDirect3DBaseTexture9* source, IDirect3DBaseTexture9* dest) override;
  HRESULT GetRenderTargetData(IDirect3DSurface9* target, IDirect3DSurface9* dest) override;
  HRESULT StretchRect(IDirect3DSurface9* source, const RECT* source_rect, IDirect3DSurface9* dest,
                      const RECT* dest_rect, D3DTEXTUREFILTERTYPE filter) override;
  HRESULT ColorFill(IDirect3DSurface9* surface, const RECT* rect, D3DCOLOR color) override;

  HRESULT SetRenderTarget(DWORD index, IDirect3DSurface9* target) override;
  HRESULT GetRenderTarget(DWORD index, IDirect3DSurface9** target) override;
  HRESULT SetDepthStencilSurface(IDirect3DSurface9* surface) override;
  HRESULT GetDepthStencilSurface(IDirect3DSurface9** surface) override;
  HRESULT BeginScene() override;
  HRESULT EndScene() override;
  HRESULT Clear(DWORD count, const D3DRECT* rects, DWORD flags, D3DCOLOR color, float z, DWORD stencil) override;

  HRESULT SetTransform(D3DTRANSFORMSTATETYPE state, const D3DMATRIX* matrix) override;
  HRESULT GetTransform(D3DTRANSFORMSTATETYPE state, D3DMATRIX* matrix) override;
  HRESULT MultiplyTransform(D3DTRANSFORMSTATETYPE state, const D3DMATRIX* matrix) override;
  HRESULT SetViewport(const D3DVIEWPORT9* viewport) override;
  HRESULT GetViewport(D3DVIEWPORT9* viewport) override;
  HRESULT SetMaterial(const D3DMATERIAL9* material) override;
  HRESULT GetMaterial(D3DMATERIAL9* material) override;
  HRESULT SetLight(DWORD index, const D3DLIGHT9* light) override;
  HRESULT GetLight(DWORD index, D3DLIGHT9* light) override;
  HRESULT LightEnable(DWORD index, BOOL enable) override;
  HRESULT GetLightEnable(DWORD index, BOOL* enable) override;
  HRESULT SetClipPlane(DWORD index, const float* plane) override;
  HRESULT GetClipPlane(DWORD index, float* plane) override;
  HRESULT SetRenderState(D3DRENDERSTATETYPE state, DWORD value) override;
  HRESULT GetRenderState(D3DRENDERSTATETYPE state, DWORD* value) override;
  HRESULT GetTexture(DWORD stage, IDirect3DBaseTexture9** texture) override;
  HRESULT SetTexture(DWORD stage, IDirect3DBaseTexture9* texture) override;
  HRESULT GetTextureStageState(DWORD stage, D3DTEXTURESTAGESTATETYPE type, DWORD* value) override;
  HRESULT SetTextureStageState(DWORD stage, D3DTEXTURESTAGESTATETYPE type, DWORD value) override;
  HRESULT GetSamplerState(DWORD sampler, D3DSAMPLERSTATETYPE type, DWORD* value) override;
  HRESULT SetSamplerState(DWORD sampler, D3DSAMPLERSTATETYPE type, DWORD value) override;
  HRESULT SetScissorRect(const RECT* rect) override;
  HRESULT GetScissorRect(RECT* rect) override;

  HRESULT SetVertexDeclaration(IDirect3DVertexDeclaration9* decl) override;
  HRESULT GetVertexDeclaration(IDirect3DVertexDeclaration9** decl) override;
  HRESULT SetFVF(DWORD fvf) override;
  HRESULT GetFVF(DWORD* fvf) override;
  HRESULT SetStreamSource(UINT stream, IDirect3DVertexBuffer9* buffer, UINT offset, UINT stride) override;
  HRESULT GetStreamSource(UINT stream, IDirect3DVertexBuffer9** buffer, UINT* offset, UINT* stride) override;
  HRESULT SetIndices(IDirect3DIndexBuffer9* indices) override;
  HRESULT GetIndices(IDirect3DIndexBuffer9** indices) override;
  HRESULT DrawPrimitive(D3DPRIMITIVETYPE type, UINT start, UINT count) override;
  HRESULT DrawIndexedPrimitive(D3DPRIMITIVETYPE type, INT base_vertex, UINT min_index, UINT vertices, UINT start_index,
                               UINT count) override;
  HRESULT DrawPrimitiveUP(D3DPRIMITIVETYPE type, UINT count, const void* data, UINT stride) override;
  HRESULT DrawIndexedPrimitiveUP(D3DPRIMITIVETYPE type, UINT min_index, UINT vertices, UINT count,
                                 const void* indices, D3DFORMAT index_format, const void* data,
                                 UINT stride) override;

  // Host-side services.
  backend_t& backend() { return *backend_; }
  // Read-only on purpose: a write that bypassed the setters would leave the dirty bits unmarked.
  // The reference is to the live shadow, so it shows later changes; copy a value that must stay
  // fixed.
  const device_state_t& state() const { return state_; }
  // Only stores the code, without touching resources or the back end. The initial D3D_OK stands
  // for no simulated trouble.
  void simulate_state(HRESULT state) { simulated_ = state; }
  void simulate_present(HRESULT result) { next_present_ = result; }
  UINT presented() const { return presented_; }
  std::thread::id main_thread() const { return main_thread_; }
  // Puts an effect program in place of fixed function, or goes back to fixed function with null.
  // The pointer is borrowed: whoever deletes the program has to go through unbind_program first.
  void set_program(program_t* program) {
    // Setting the same program twice in a row marks nothing the second time, which spares the back
    // end from choosing the program and applying its uniforms again.
    if (state_.program == program) return;
    state_.program = program;
    // The switch changes which program the next draw runs, so the key has to be looked at again.
    // Uniforms go with it because OpenGL keeps their values per program object, and those applied
    // to the previous program do not carry over.
    state_.dirty |= dirty_ff_vertex | dirty_uniforms;
  }
  // Call this before deleting a program, or state_.program would keep pointing at freed memory.
  // When a different program is bound it does nothing, so deleting an idle program does not
  // disturb the current one. Going through set_program gets the dirty groups marked as well.
  void unbind_program(program_t* program) {
    if (state_.program == program) set_program(nullptr);
  }
  // Registry of default-pool resources (Reset refuses while callers hold any).
  void track_default(const ref_count_t* count) { default_pool_.insert(count); }
  // Erasing an address that is not registered does nothing, and registering one twice keeps a
  // single entry, so one call here undoes any number of track_default calls. It has to run before
  // the resource's memory goes away, or the registry keeps a stale address.
  void untrack_default(const ref_count_t* count) { default_pool_.erase(count); }

 private:
  HRESULT create_surfaces();
  void release_surfaces();
  void unbind_all();
  HRESULT draw(draw_call_t& call);
  void bind_stream(UINT stream, vertex_buffer_t* buffer, UINT offset, UINT stride);
  bool current_layout(const vertex_layout_t** layout);
  void set_surface_binding(surface_t*& slot, surface_t* value);
  // The window the device presents in: the presentation's, else the focus window.
  HWND device_window() const { return pp_.hDeviceWindow ? pp_.hDeviceWindow : focus_; }

  // Starts at one for the creator. CreateDevice passes that reference on to its caller, or drops
  // it when start fails.
  ULONG refs_ = 1;
  direct3d_t* d3d_;
  // Borrowed from the direct3d_t, which deletes it; the device must not.
  backend_t* backend_;
  // Used by device_window() when the presentation parameters name no window.
  HWND focus_;
  DWORD behavior_;
  D3DDEVTYPE type_;
  // Zeroed at first, so device_window() gives the focus window until a presentation window is
  // stored.
  D3DPRESENT_PARAMETERS pp_{};
  // All zero is not the Direct3D default state: culling, for one, would hold 0 instead of
  // D3DCULL_CCW. reset_to_defaults has to fill it before the first draw.
  device_state_t state_{};
  surface_t* back_buffer_ = nullptr;
  surface_t* auto_depth_ = nullptr;
  vertex_layout_t fvf_layout_{};
  bool fvf_valid_ = false;
  bool in_scene_ = false;
  bool started_ = false;
  BOOL cursor_shown_ = FALSE;
  HRESULT simulated_ = D3D_OK;
  HRESULT next_present_ = D3D_OK;  // a simulated result for the next Present
  UINT presented_ = 0;
  // Taken while the device is being constructed, so the main thread is whichever thread called
  // CreateDevice.
  std::thread::id main_thread_ = std::this_thread::get_id();
  // Holds addresses only and adds no references, so being listed here does not keep a resource
  // alive. Keying by the ref_count_t part lets different kinds of resource share one set.
  std::unordered_set<const ref_count_t*> default_pool_;
  // Clear's rectangles, kept between calls: a frame clears several times and
  // must not allocate each time.
  std::vector<RECT> clear_rects_;
};

// The device behind an interface pointer made by this layer, or behind a
// wrapper named with set_wrapped_device; null for any other pointer.
device_t* device_of(IDirect3DDevice9* device);
// Wrappers and the devices they hand their calls on to.
std::unordered_map<IDirect3DDevice9*, IDirect3DDevice9*>& wrapped_devices();

}  // namespace host::gpu
