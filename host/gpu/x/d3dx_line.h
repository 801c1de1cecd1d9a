// D3DX's screen-space line object, our own: a strip of points drawn as
// quads of the set width in pre-transformed pixels, with a one-pixel
// feather on both sides when antialiasing is on. It keeps no device
// resource (the quads go through user-memory draws), so device loss and
// reset have nothing to release or restore.
#pragma once

#include <vector>

#include "host/gpu/d3d9.h"
#include "host/gpu/x/d3dx_math.h"
#include "host/gpu/x/d3dx_mesh.h"

class ID3DXLine final : public D3DXRefCounted {
 public:
  explicit ID3DXLine(IDirect3DDevice9* device);

  HRESULT GetDevice(IDirect3DDevice9** device);
  // Saves the device states the drawing changes and sets its own; End puts
  // them back. A Draw outside Begin and End makes its own pair.
  HRESULT Begin();
  // count points joined by count - 1 segments in the colour; fewer than two
  // points draw nothing.
  HRESULT Draw(const D3DXVECTOR2* vertices, DWORD count, D3DCOLOR color);
  HRESULT End();
  // Width in pixels, above 0.
  HRESULT SetWidth(float width);
  float GetWidth() const { return width_; }
  HRESULT SetAntialias(BOOL antialias);
  BOOL GetAntialias() const { return antialias_; }
  HRESULT OnLostDevice();
  HRESULT OnResetDevice();

 private:
  ~ID3DXLine() override;

  struct saved_t;
  struct vertex_t {
    float x, y, z, rhw;
    D3DCOLOR color;
  };
  void add_segment(const D3DXVECTOR2& a, const D3DXVECTOR2& b, D3DCOLOR color);

  IDirect3DDevice9* device_;
  float width_ = 1.0f;
  BOOL antialias_ = FALSE;
  saved_t* saved_ = nullptr;  // while between Begin and End
  std::vector<vertex_t> vertices_;
};

HRESULT D3DXCreateLine(IDirect3DDevice9* device, ID3DXLine** line);
