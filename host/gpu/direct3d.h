// The Direct3D object: one adapter, backed by one back end.
#pragma once

#include <memory>

#include "host/gpu/backend.h"
#include "host/gpu/d3d9.h"

namespace host::gpu {

// Implements the whole IDirect3D9 interface over one backend_t. The class is final, so nothing can
// override how it counts references or owns the back end.
class direct3d_t final : public IDirect3D9 {
 public:
  explicit direct3d_t(std::unique_ptr<backend_t> backend);
  ~direct3d_t() override;

  // Returns the count after the increment. The count is a plain integer, not an atomic, so AddRef
  // and Release must not race.
  ULONG AddRef() override { return ++refs_; }
  ULONG Release() override;
  // Adapter numbers run from 0 to the count less one, so 0 is the one valid adapter argument for
  // the calls below.
  UINT GetAdapterCount() override { return 1; }
  HRESULT GetAdapterIdentifier(UINT adapter, DWORD flags, D3DADAPTER_IDENTIFIER9* id) override;
  UINT GetAdapterModeCount(UINT adapter, D3DFORMAT format) override;
  HRESULT EnumAdapterModes(UINT adapter, D3DFORMAT format, UINT mode, D3DDISPLAYMODE* out) override;
  HRESULT GetAdapterDisplayMode(UINT adapter, D3DDISPLAYMODE* mode) override;
  HRESULT CheckDeviceType(UINT adapter, D3DDEVTYPE type, D3DFORMAT adapter_format, D3DFORMAT back_buffer_format,
                          BOOL windowed) override;
  HRESULT CheckDeviceFormat(UINT adapter, D3DDEVTYPE type, D3DFORMAT adapter_format, DWORD usage,
                            D3DRESOURCETYPE resource_type, D3DFORMAT format) override;
  HRESULT CheckDeviceMultiSampleType(UINT adapter, D3DDEVTYPE type, D3DFORMAT format, BOOL windowed,
                                     D3DMULTISAMPLE_TYPE multisample, DWORD* quality) override;
  HRESULT CheckDepthStencilMatch(UINT adapter, D3DDEVTYPE type, D3DFORMAT adapter_format, D3DFORMAT target_format,
                                 D3DFORMAT depth_format) override;
  HRESULT GetDeviceCaps(UINT adapter, D3DDEVTYPE type, D3DCAPS9* caps) override;
  HRESULT CreateDevice(UINT adapter, D3DDEVTYPE type, HWND focus, DWORD behavior, D3DPRESENT_PARAMETERS* pp,
                       IDirect3DDevice9** device) override;

  // Lends the back end without passing on ownership: the reference must not be kept beyond the
  // life of this object.
  backend_t& backend() { return *backend_; }
  // Only clears the flag; it destroys no device and drops no reference.
  void device_gone() { device_live_ = false; }

 private:
  // Starts at 1, so whoever constructs the object holds the first reference without calling
  // AddRef.
  ULONG refs_ = 1;
  std::unique_ptr<backend_t> backend_;
  bool device_live_ = false;
};

// The capabilities this device offers (the same on every back end).
void fill_caps(D3DCAPS9& caps, UINT max_texture_size);

}  // namespace host::gpu
