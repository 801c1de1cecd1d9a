// A device that forwards every call to another and journals the render
// states, lights and light switches set through it, for tests that check
// which device state an operation sets and in what order. It can refuse one
// render-state value, as a device without that feature does.
#pragma once

#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "host/gpu/d3d9.h"

namespace field_test {

// Wraps a Direct3D 9 device and writes a text line for selected calls before passing them to the
// inner device. A test hands the wrapper to the code under check, then compares the journal with
// the expected lines; their order is the order of the calls. Render states, lights and light
// switches are journalled at all times, and DrawIndexedPrimitive only while journalDraws is set.
// The wrapper keeps no copy of device state, so the getters answer from the inner device. Nothing
// here empties the journal, so a test that wants only the lines of one operation clears it first.
class JournalDevice final : public IDirect3DDevice9 {
 public:
  // Stores the pointer without taking a reference or checking for null, so the inner device must
  // exist and outlive each call made through the wrapper.
  explicit JournalDevice(IDirect3DDevice9* inner) : d(inner) {}

  // Journal lines: "state NAME value", "light INDEX", "enable INDEX 0|1".
  std::vector<std::string> journal;
  // A SetRenderState with this state and value fails with
  // D3DERR_INVALIDCALL (journalled with a trailing " refused").
  D3DRENDERSTATETYPE refuseState = static_cast<D3DRENDERSTATETYPE>(0);
  // State and value must both match for a refusal. With the defaults no real render state is
  // refused, because the D3DRS_ values start above 0. Only one pair can be held at a time; a test
  // that wants another pair refused sets both fields again.
  DWORD refuseValue = 0;
  // Also journal indexed draws: "draw PRIMITIVES".
  bool journalDraws = false;

  // Gives the journal name of a state. A state that is not in the table appears as its decimal
  // number, so D3DRS_ZENABLE, which is 7, journals as "state 7 0x1" when switched on. Adding a
  // name to the table changes the lines for that state, and tests that expect the number must
  // change with it.
  static std::string StateName(D3DRENDERSTATETYPE state) {
    // Built once, on the first call, and shared by all wrappers. The keys are int, to which the
    // enum values convert.
    static const std::map<int, const char*> names = {
        {D3DRS_LIGHTING, "LIGHTING"},   {D3DRS_AMBIENT, "AMBIENT"},         {D3DRS_FOGENABLE, "FOGENABLE"},
        {D3DRS_FOGCOLOR, "FOGCOLOR"},   {D3DRS_FOGTABLEMODE, "FOGTABLEMODE"}, {D3DRS_FOGVERTEXMODE, "FOGVERTEXMODE"},
        {D3DRS_FOGSTART, "FOGSTART"},   {D3DRS_FOGEND, "FOGEND"},           {D3DRS_RANGEFOGENABLE, "RANGEFOGENABLE"}};
    const auto it = names.find(state);
    return it != names.end() ? it->second : std::to_string(static_cast<int>(state));
  }

  // Journals the call, then either refuses it or passes it on. A refused value never reaches the
  // inner device, which keeps its earlier value, so GetRenderState still reports that one. For an
  // accepted call the result is whatever the inner device returns.
  HRESULT SetRenderState(D3DRENDERSTATETYPE State, DWORD Value) override {
    // Room for "0x", the eight hex digits of a 32-bit DWORD and the terminator: 11 characters at
    // most.
    char value[16];
    // The cast makes the argument fit %lX whatever integer type DWORD is. Values are upper-case
    // hex without leading zeros, so TRUE gives 0x1. Float states such as FOGSTART arrive as the
    // bits of the float: 1.0f is journalled as 0x3F800000, not as 1.
    std::snprintf(value, sizeof value, "0x%lX", static_cast<unsigned long>(Value));
    std::string line = "state " + StateName(State) + " " + value;
    // Tested before the plain line is added, so a refused call leaves one line, not two.
    if (State == refuseState && Value == refuseValue) {
      journal.push_back(line + " refused");
      return D3DERR_INVALIDCALL;
    }
    // Written before forwarding, so the line tells that the call was made, not that it worked: a
    // failure in the inner device shows only in the returned HRESULT.
    journal.push_back(line);
    return d->SetRenderState(State, Value);
  }
  HRESULT SetLight(DWORD Index, const D3DLIGHT9* pLight) override {
    // Only the index is recorded. A test that cares about the colour or range of the light reads
    // it back with GetLight.
    journal.push_back("light " + std::to_string(Index));
    return d->SetLight(Index, pLight);
  }
  HRESULT LightEnable(DWORD Index, BOOL Enable) override {
    // Any non-zero Enable is journalled as 1, so that expected lines don't depend on which true
    // value the caller used. The inner device still gets the value unchanged.
    journal.push_back("enable " + std::to_string(Index) + " " + std::to_string(Enable ? 1 : 0));
    return d->LightEnable(Index, Enable);
  }

  // The reference count is that of the inner device. Releasing through the wrapper therefore never
  // destroys the wrapper itself, and a Release too many takes a reference from the inner device's
  // other owners. Whoever creates the wrapper must keep it alive while code still holds a pointer
  // to it.
  ULONG AddRef() override { return d->AddRef(); }
  ULONG Release() override { return d->Release(); }
  HRESULT TestCooperativeLevel() override { return d->TestCooperativeLevel(); }
  UINT GetAvailableTextureMem() override { return d->GetAvailableTextureMem(); }
  HRESULT EvictManagedResources() override { return d->EvictManagedResources(); }
  HRESULT GetDirect3D(IDirect3D9** ppD3D9) override { return d->GetDirect3D(ppD3D9); }
  HRESULT GetDeviceCaps(D3DCAPS9* pCaps) override { return d->GetDeviceCaps(pCaps); }
  HRESULT GetDisplayMode(UINT iSwapChain, D3DDISPLAYMODE* pMode) override { return d->GetDisplayMode(iSwapChain, pMode); }
  HRESULT GetCreationParameters(D3DDEVICE_CREATION_PARAMETERS* pParameters) override { return d->GetCreationParameters(pParameters); }
  HRESULT SetCursorProperties(UINT XHotSpot, UINT YHotSpot, IDirect3DSurface9* pCursorBitmap) override { return d->SetCursorProperties(XHotSpot, YHotSpot, pCursorBitmap); }
  void SetCursorPosition(int X, int Y, DWORD Flags) override { d->SetCursorPosition(X, Y, Flags); }
  BOOL ShowCursor(BOOL bShow) override { return d->ShowCursor(bShow); }
  // A successful Reset puts render states back to their defaults inside the device, which adds no
  // journal lines. Lines from before the Reset stay in the journal.
  HRESULT Reset(D3DPRESENT_PARAMETERS* pPresentationParameters) override { return d->Reset(pPresentationParameters); }
  HRESULT Present(const RECT* pSourceRect, const RECT* pDestRect, HWND hDestWindowOverride, const void* pDirtyRegion) override { return d->Present(pSourceRect, pDestRect, hDestWindowOverride, pDirtyRegion); }
  HRESULT GetBackBuffer(UINT iSwapChain, UINT iBackBuffer, D3DBACKBUFFER_TYPE Type, IDirect3DSurface9** ppBackBuffer) override { return d->GetBackBuffer(iSwapChain, iBackBuffer, Type, ppBackBuffer); }
  HRESULT SetDialogBoxMode(BOOL bEnableDialogs) override { return d->SetDialogBoxMode(bEnableDialogs); }
  // Textures, buffers and surfaces come from the inner device and are handed out unwrapped, which
  // is why SetTexture, SetStreamSource and SetIndices can pass them straight back. The inner
  // device is not told of the wrapper, so calls made directly on it leave no trace in the journal.
  HRESULT CreateTexture(UINT Width, UINT Height, UINT Levels, DWORD Usage, D3DFORMAT Format, D3DPOOL Pool, IDirect3DTexture9** ppTexture, HANDLE* pSharedHandle) override { return d->CreateTexture(Width, Height, Levels, Usage, Format, Pool, ppTexture, pSharedHandle); }
  HRESULT CreateCubeTexture(UINT EdgeLength, UINT Levels, DWORD Usage, D3DFORMAT Format, D3DPOOL Pool, IDirect3DCubeTexture9** ppCubeTexture, HANDLE* pSharedHandle) override { return d->CreateCubeTexture(EdgeLength, Levels, Usage, Format, Pool, ppCubeTexture, pSharedHandle); }
  HRESULT CreateVertexBuffer(UINT Length, DWORD Usage, DWORD FVF, D3DPOOL Pool, IDirect3DVertexBuffer9** ppVertexBuffer, HANDLE* pSharedHandle) override { return d->CreateVertexBuffer(Length, Usage, FVF, Pool, ppVertexBuffer, pSharedHandle); }
  HRESULT CreateIndexBuffer(UINT Length, DWORD Usage, D3DFORMAT Format, D3DPOOL Pool, IDirect3DIndexBuffer9** ppIndexBuffer, HANDLE* pSharedHandle) override { return d->CreateIndexBuffer(Length, Usage, Format, Pool, ppIndexBuffer, pSharedHandle); }
  HRESULT CreateRenderTarget(UINT Width, UINT Height, D3DFORMAT Format, D3DMULTISAMPLE_TYPE MultiSample, DWORD MultisampleQuality, BOOL Lockable, IDirect3DSurface9** ppSurface, HANDLE* pSharedHandle) override { return d->CreateRenderTarget(Width, Height, Format, MultiSample, MultisampleQuality, Lockable, ppSurface, pSharedHandle); }
  HRESULT CreateDepthStencilSurface(UINT Width, UINT Height, D3DFORMAT Format, D3DMULTISAMPLE_TYPE MultiSample, DWORD MultisampleQuality, BOOL Discard, IDirect3DSurface9** ppSurface, HANDLE* pSharedHandle) override { return d->CreateDepthStencilSurface(Width, Height, Format, MultiSample, MultisampleQuality, Discard, ppSurface, pSharedHandle); }
  HRESULT CreateOffscreenPlainSurface(UINT Width, UINT Height, D3DFORMAT Format, D3DPOOL Pool, IDirect3DSurface9** ppSurface, HANDLE* pSharedHandle) override { return d->CreateOffscreenPlainSurface(Width, Height, Format, Pool, ppSurface, pSharedHandle); }
  HRESULT CreateVertexDeclaration(const D3DVERTEXELEMENT9* pVertexElements, IDirect3DVertexDeclaration9** ppDecl) override { return d->CreateVertexDeclaration(pVertexElements, ppDecl); }
  HRESULT UpdateSurface(IDirect3DSurface9* pSourceSurface, const RECT* pSourceRect, IDirect3DSurface9* pDestinationSurface, const POINT* pDestPoint) override { return d->UpdateSurface(pSourceSurface, pSourceRect, pDestinationSurface, pDestPoint); }
  HRESULT UpdateTexture(IDirect3DBaseTexture9* pSourceTexture, IDirect3DBaseTexture9* pDestinationTexture) override { return d->UpdateTexture(pSourceTexture, pDestinationTexture); }
  HRESULT GetRenderTargetData(IDirect3DSurface9* pRenderTarget, IDirect3DSurface9* pDestSurface) override { return d->GetRenderTargetData(pRenderTarget, pDestSurface); }
  HRESULT StretchRect(IDirect3DSurface9* pSourceSurface, const RECT* pSourceRect, IDirect3DSurface9* pDestSurface, const RECT* pDestRect, D3DTEXTUREFILTERTYPE Filter) override { return d->StretchRect(pSourceSurface, pSourceRect, pDestSurface, pDestRect, Filter); }
  HRESULT ColorFill(IDirect3DSurface9* pSurface, const RECT* pRect, D3DCOLOR color) override { return d->ColorFill(pSurface, pRect, color); }
  HRESULT SetRenderTarget(DWORD RenderTargetIndex, IDirect3DSurface9* pRenderTarget) override { return d->SetRenderTarget(RenderTargetIndex, pRenderTarget); }
  HRESULT GetRenderTarget(DWORD RenderTargetIndex, IDirect3DSurface9** ppRenderTarget) override { return d->GetRenderTarget(RenderTargetIndex, ppRenderTarget); }
  HRESULT SetDepthStencilSurface(IDirect3DSurface9* pNewZStencil) override { return d->SetDepthStencilSurface(pNewZStencil); }
  HRESULT GetDepthStencilSurface(IDirect3DSurface9** ppZStencilSurface) override { return d->GetDepthStencilSurface(ppZStencilSurface); }
  HRESULT BeginScene() override { return d->BeginScene(); }
  HRESULT EndScene() override { return d->EndScene(); }
  HRESULT Clear(DWORD Count, const D3DRECT* pRects, DWORD Flags, D3DCOLOR Color, float Z, DWORD Stencil) override { return d->Clear(Count, pRects, Flags, Color, Z, Stencil); }
  // Transforms, materials, textures, stage states and sampler states pass through without a line,
  // so a test can't check their order against the journalled calls.
  HRESULT SetTransform(D3DTRANSFORMSTATETYPE State, const D3DMATRIX* pMatrix) override { return d->SetTransform(State, pMatrix); }
  HRESULT GetTransform(D3DTRANSFORMSTATETYPE State, D3DMATRIX* pMatrix) override { return d->GetTransform(State, pMatrix); }
  HRESULT MultiplyTransform(D3DTRANSFORMSTATETYPE State, const D3DMATRIX* pMatrix) override { return d->MultiplyTransform(State, pMatrix); }
  HRESULT SetViewport(const D3DVIEWPORT9* pViewport) override { return d->SetViewport(pViewport); }
  HRESULT GetViewport(D3DVIEWPORT9* pViewport) override { return d->GetViewport(pViewport); }
  HRESULT SetMaterial(const D3DMATERIAL9* pMaterial) override { return d->SetMaterial(pMaterial); }
  HRESULT GetMaterial(D3DMATERIAL9* pMaterial) override { return d->GetMaterial(pMaterial); }
  HRESULT GetLight(DWORD Index, D3DLIGHT9* pLight) override { return d->GetLight(Index, pLight); }
  HRESULT GetLightEnable(DWORD Index, BOOL* pEnable) override { return d->GetLightEnable(Index, pEnable); }
  HRESULT SetClipPlane(DWORD Index, const float* pPlane) override { return d->SetClipPlane(Index, pPlane); }
  HRESULT GetClipPlane(DWORD Index, float* pPlane) override { return d->GetClipPlane(Index, pPlane); }
  // Reads the inner device, not the journal, so it also sees values set before the wrapper was
  // made.
  HRESULT GetRenderState(D3DRENDERSTATETYPE State, DWORD* pValue) override { return d->GetRenderState(State, pValue); }
  HRESULT GetTexture(DWORD Stage, IDirect3DBaseTexture9** ppTexture) override { return d->GetTexture(Stage, ppTexture); }
  HRESULT SetTexture(DWORD Stage, IDirect3DBaseTexture9* pTexture) override { return d->SetTexture(Stage, pTexture); }
  HRESULT GetTextureStageState(DWORD Stage, D3DTEXTURESTAGESTATETYPE Type, DWORD* pValue) override { return d->GetTextureStageState(Stage, Type, pValue); }
  HRESULT SetTextureStageState(DWORD Stage, D3DTEXTURESTAGESTATETYPE Type, DWORD Value) override { return d->SetTextureStageState(Stage, Type, Value); }
  HRESULT GetSamplerState(DWORD Sampler, D3DSAMPLERSTATETYPE Type, DWORD* pValue) override { return d->GetSamplerState(Sampler, Type, pValue); }
  HRESULT SetSamplerState(DWORD Sampler, D3DSAMPLERSTATETYPE Type, DWORD Value) override { return d->SetSamplerState(Sampler, Type, Value); }
  HRESULT SetScissorRect(const RECT* pRect) override { return d->SetScissorRect(pRect); }
  HRESULT GetScissorRect(RECT* pRect) override { return d->GetScissorRect(pRect); }
  HRESULT SetVertexDeclaration(IDirect3DVertexDeclaration9* pDecl) override { return d->SetVertexDeclaration(pDecl); }
  HRESULT GetVertexDeclaration(IDirect3DVertexDeclaration9** ppDecl) override { return d->GetVertexDeclaration(ppDecl); }
  HRESULT SetFVF(DWORD FVF) override { return d->SetFVF(FVF); }
  HRESULT GetFVF(DWORD* pFVF) override { return d->GetFVF(pFVF); }
  HRESULT SetStreamSource(UINT StreamNumber, IDirect3DVertexBuffer9* pStreamData, UINT OffsetInBytes, UINT Stride) override { return d->SetStreamSource(StreamNumber, pStreamData, OffsetInBytes, Stride); }
  HRESULT GetStreamSource(UINT StreamNumber, IDirect3DVertexBuffer9** ppStreamData, UINT* pOffsetInBytes, UINT* pStride) override { return d->GetStreamSource(StreamNumber, ppStreamData, pOffsetInBytes, pStride); }
  HRESULT SetIndices(IDirect3DIndexBuffer9* pIndexData) override { return d->SetIndices(pIndexData); }
  HRESULT GetIndices(IDirect3DIndexBuffer9** ppIndexData) override { return d->GetIndices(ppIndexData); }
  // Not journalled even with journalDraws set; the same holds for the two UP draws below.
  HRESULT DrawPrimitive(D3DPRIMITIVETYPE PrimitiveType, UINT StartVertex, UINT PrimitiveCount) override { return d->DrawPrimitive(PrimitiveType, StartVertex, PrimitiveCount); }
  HRESULT DrawIndexedPrimitive(D3DPRIMITIVETYPE PrimitiveType, INT BaseVertexIndex, UINT MinVertexIndex, UINT NumVertices, UINT startIndex, UINT primCount) override {
    // Counts primitives, not indices: a triangle list of 36 indices gives "draw 12". The line
    // falls among the state lines in call order, so a test can tell which states were set before
    // the draw and which after it.
    if (journalDraws) journal.push_back("draw " + std::to_string(primCount));
    return d->DrawIndexedPrimitive(PrimitiveType, BaseVertexIndex, MinVertexIndex, NumVertices, startIndex, primCount);
  }
  HRESULT DrawPrimitiveUP(D3DPRIMITIVETYPE PrimitiveType, UINT PrimitiveCount, const void* pVertexStreamZeroData, UINT VertexStreamZeroStride) override { return d->DrawPrimitiveUP(PrimitiveType, PrimitiveCount, pVertexStreamZeroData, VertexStreamZeroStride); }
  HRESULT DrawIndexedPrimitiveUP(D3DPRIMITIVETYPE PrimitiveType, UINT MinVertexIndex, UINT NumVertices, UINT PrimitiveCount, const void* pIndexData, D3DFORMAT IndexDataFormat, const void* pVertexStreamZeroData, UINT VertexStreamZeroStride) override { return d->DrawIndexedPrimitiveUP(PrimitiveType, MinVertexIndex, NumVertices, PrimitiveCount, pIndexData, IndexDataFormat, pVertexStreamZeroData, VertexStreamZeroStride); }

 private:
  // Borrowed and never released by the wrapper on its own account; set once in the constructor.
  IDirect3DDevice9* d;
};

}  // namespace field_test
