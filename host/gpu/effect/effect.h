// D3DX-shaped shader effects. The compiled effects of the original cannot run
// here: an effect is a text file of our own with the same name, naming its
// techniques and passes, the render states each pass sets, the sampler
// units of its texture parameters and the GLSL 330 of each stage:
//
//   # a comment
//   technique universal
//   pass p0
//   state ALPHABLENDENABLE 1        (a state name below or a number)
//   sampler Rule 1                  (texture parameter "Rule" on unit 1)
//   vertex
//   ...GLSL; attributes a_position, a_color0, a_texcoord0.. are declared;
//   ...ends with gl_Position = d3d_position(clip);
//   end
//   fragment
//   ...GLSL...
//   end
//
// "common vertex" (or "common fragment") ... "end" outside a pass holds GLSL
// put before the stage of that kind of every pass. Fragment stages may call
// d3d_alpha_passes(alpha) and d3d_fog(colour, factor), which follow the
// device's alpha test and fog colour; vertex stages also read a_tangent and
// a_binormal.
//
// Parameters are set by name (floats, vectors, matrices, ints, textures) and
// reach every pass's program at BeginPass and CommitChanges; names a pass's
// program does not use are ignored. Between BeginPass and EndPass the device
// draws with the pass's program; End puts back every state the passes set.
#pragma once

#include <cstdint>

#include "host/gpu/d3d9.h"
#include "host/gpu/x/d3dx_buffer.h"
#include "host/gpu/x/d3dx_math.h"

using D3DXHANDLE = const char*;

constexpr DWORD D3DXSHADER_SKIPVALIDATION = 0x2;
constexpr DWORD D3DXFX_NOT_CLONEABLE = 0x800;
constexpr DWORD D3DXFX_DONOTSAVESTATE = 0x1;


struct ID3DXEffect {
  virtual ULONG AddRef() = 0;
  virtual ULONG Release() = 0;

  // Handles are the names themselves (a name may be passed where a handle
  // is asked for); the Get*ByName calls answer null for unknown names.
  virtual D3DXHANDLE GetTechniqueByName(const char* name) = 0;
  virtual D3DXHANDLE GetParameterByName(D3DXHANDLE parent, const char* name) = 0;
  virtual HRESULT SetTechnique(D3DXHANDLE technique) = 0;
  virtual D3DXHANDLE GetCurrentTechnique() = 0;

  virtual HRESULT SetFloat(D3DXHANDLE parameter, float value) = 0;
  virtual HRESULT SetFloatArray(D3DXHANDLE parameter, const float* values, UINT count) = 0;
  virtual HRESULT SetVector(D3DXHANDLE parameter, const D3DXVECTOR4* vector) = 0;
  virtual HRESULT SetMatrix(D3DXHANDLE parameter, const D3DXMATRIX* matrix) = 0;
  virtual HRESULT SetInt(D3DXHANDLE parameter, INT value) = 0;
  virtual HRESULT SetBool(D3DXHANDLE parameter, BOOL value) = 0;
  // A record of `bytes` (a multiple of 4) as 32-bit words: the GLSL side
  // declares an int array and reads floats with intBitsToFloat (ints keep
  // every bit pattern; floats could lose denormals and NaNs on the way).
  virtual HRESULT SetValue(D3DXHANDLE parameter, const void* data, UINT bytes) = 0;
  virtual HRESULT SetTexture(D3DXHANDLE parameter, IDirect3DBaseTexture9* texture) = 0;
  virtual HRESULT GetFloat(D3DXHANDLE parameter, float* value) = 0;

  virtual HRESULT Begin(UINT* passes, DWORD flags) = 0;
  virtual HRESULT BeginPass(UINT pass) = 0;
  virtual HRESULT CommitChanges() = 0;
  virtual HRESULT EndPass() = 0;
  virtual HRESULT End() = 0;

  virtual HRESULT OnLostDevice() = 0;
  virtual HRESULT OnResetDevice() = 0;

 protected:
  virtual ~ID3DXEffect() = default;
};

// Builds an effect from the text above. Macros, include handlers and pools
// are not supported (pass null). A text that does not parse or a stage that
// does not compile fails with D3DERR_INVALIDCALL and the reasons in *errors.
// A pass's program links at its first use (most passes of an effect wait
// long for theirs); a pass whose stages do not link logs it and draws nothing.
HRESULT D3DXCreateEffect(IDirect3DDevice9* device, const void* data, UINT size, const void* defines, void* include,
                         DWORD flags, void* pool, ID3DXEffect** effect, ID3DXBuffer** errors);
