// D3DX's byte buffer: effect compile errors, compressed animation data,
// ray-hit lists.
#pragma once

#include "host/gpu/d3d9.h"

struct ID3DXBuffer {
  virtual ULONG AddRef() = 0;
  virtual ULONG Release() = 0;
  virtual void* GetBufferPointer() = 0;
  virtual DWORD GetBufferSize() = 0;

 protected:
  virtual ~ID3DXBuffer() = default;
};

// A zero-filled buffer of the size, counted once.
HRESULT D3DXCreateBuffer(DWORD size, ID3DXBuffer** buffer);
