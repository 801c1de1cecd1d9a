// A device that hands every call to the real one and keeps a copy of the
// quads drawn through DrawIndexedPrimitiveUP, each with the texture and the
// colour source of the first stage at the time: a benchmark swaps it in for
// one frame to learn what a drawing routine sends, then replays that through
// its own path. It also counts the frame's draws and state changes by kind.
#pragma once

#include <cstring>
#include <vector>

#include "host/gpu/d3d9.h"

// What one frame sent, counted by kind of call.
struct RecordedCounts {
  // Counts UP draws and buffer draws alike, whether or not their quads could be recorded.
  int draws = 0;            // every Draw* call
  // A subset of draws; DrawIndexedPrimitiveUP does not add to it.
  int indexedDraws = 0;     // DrawIndexedPrimitive from buffers
  int primitives = 0;       // triangles and lines of all draws
  int renderStates = 0;     // SetRenderState
  int stageStates = 0;      // SetTextureStageState and SetSamplerState
  int textures = 0;         // SetTexture
  int transforms = 0;       // SetTransform
  int streams = 0;          // SetStreamSource, SetIndices, SetFVF, SetVertexDeclaration
  int targets = 0;          // SetRenderTarget, SetDepthStencilSurface
  // Calls to Clear, one each however many rectangles they pass; ColorFill is not counted.
  int clears = 0;
};

// One entry stands for one recorded draw, not one quad: a draw of 3 quads gives a single entry
// with 12 vertices. The texture is a bare pointer without a reference, so it can be used only
// while its owner keeps it alive.
struct RecordedQuads {
  IDirect3DBaseTexture9* texture = nullptr;
  DWORD colorArg1 = D3DTA_TEXTURE;  // D3DTA_CONSTANT: the texels' colour is not used
  std::vector<BYTE> vertices;       // four vertices a quad, `stride` bytes each
  UINT stride = 0;
};

class RecordingDevice final : public IDirect3DDevice9 {
 public:
  // The device must not be null, as it is asked at once for the first stage's colour source; a
  // draw made before the next change of that state is then recorded with the value in force. The
  // texture is not asked for: it counts as null until a SetTexture for stage 0 passes through
  // here.
  explicit RecordingDevice(IDirect3DDevice9* device) : real(device) {
    real->GetTextureStageState(0, D3DTSS_COLORARG1, &colorArg1_);
  }
  // A reference to the live list: the next recorded draw or Restart changes it, so a caller that
  // needs the quads for longer copies them.
  const std::vector<RecordedQuads>& Quads() const { return quads_; }
  // False when a draw was not a list of quads in the 0,1,2 2,1,3 index order.
  bool AllQuads() const { return allQuads_; }
  // Draws that were not recorded: other primitive calls and indexed lists
  // that were not quads.
  int OtherDraws() const { return otherDraws_; }
  // Also a live reference; its numbers go on rising with each counted call until Restart sets them
  // to zero.
  const RecordedCounts& Counts() const { return counts_; }
  // Forgets the counts and the quads, for the next frame.
  void Restart() {
    // The tracked texture and colour source are left alone, because the device's state carries
    // over from one frame to the next and a draw may rely on a value set before the restart.
    counts_ = RecordedCounts{};
    otherDraws_ = 0;
    quads_.clear();
    allQuads_ = true;
  }
  HRESULT SetTexture(DWORD Stage, IDirect3DBaseTexture9* pTexture) override {
    ++counts_.textures;
    // Quads are recorded with the first stage's texture alone, so the other stages are counted and
    // passed on but not remembered.
    if (Stage == 0) texture_ = pTexture;
    return real->SetTexture(Stage, pTexture);
  }
  HRESULT SetTextureStageState(DWORD Stage, D3DTEXTURESTAGESTATETYPE Type, DWORD Value) override {
    ++counts_.stageStates;
    // Follows the one state that tells a replay whether the texels' colour is used; other states
    // and stages only add to the count.
    if (Stage == 0 && Type == D3DTSS_COLORARG1) colorArg1_ = Value;
    return real->SetTextureStageState(Stage, Type, Value);
  }
  HRESULT DrawIndexedPrimitiveUP(D3DPRIMITIVETYPE PrimitiveType, UINT MinVertexIndex, UINT NumVertices,
                                 UINT PrimitiveCount, const void* pIndexData, D3DFORMAT IndexDataFormat,
                                 const void* pVertexStreamZeroData, UINT VertexStreamZeroStride) override {
    // The quads are copied before the call goes on, since the caller's vertex and index memory
    // need not outlive this call. The real device gets the draw even when Record turns it down, so
    // the picture does not depend on the recording.
    Draw(PrimitiveCount);
    Record(PrimitiveType, MinVertexIndex, NumVertices, PrimitiveCount, pIndexData, IndexDataFormat,
           pVertexStreamZeroData, VertexStreamZeroStride);
    return real->DrawIndexedPrimitiveUP(PrimitiveType, MinVertexIndex, NumVertices, PrimitiveCount, pIndexData,
                                        IndexDataFormat, pVertexStreamZeroData, VertexStreamZeroStride);
  }

  // References taken through the wrapper belong to the real device, so Release here does not
  // delete the wrapper: whoever made it has to end its life, after putting the real device back
  // wherever the wrapper was swapped in.
  ULONG AddRef() override { return real->AddRef(); }
  ULONG Release() override { return real->Release(); }  // the wrapper shares the real device's count
  HRESULT TestCooperativeLevel() override { return real->TestCooperativeLevel(); }
  UINT GetAvailableTextureMem() override { return real->GetAvailableTextureMem(); }
  HRESULT EvictManagedResources() override { return real->EvictManagedResources(); }
  HRESULT GetDirect3D(IDirect3D9** ppD3D9) override { return real->GetDirect3D(ppD3D9); }
  HRESULT GetDeviceCaps(D3DCAPS9* pCaps) override { return real->GetDeviceCaps(pCaps); }
  HRESULT GetDisplayMode(UINT iSwapChain, D3DDISPLAYMODE* pMode) override {
    return real->GetDisplayMode(iSwapChain, pMode);
  }
  HRESULT GetCreationParameters(D3DDEVICE_CREATION_PARAMETERS* pParameters) override {
    return real->GetCreationParameters(pParameters);
  }
  HRESULT SetCursorProperties(UINT XHotSpot, UINT YHotSpot, IDirect3DSurface9* pCursorBitmap) override {
    return real->SetCursorProperties(XHotSpot, YHotSpot, pCursorBitmap);
  }
  void SetCursorPosition(int X, int Y, DWORD Flags) override { return real->SetCursorPosition(X, Y, Flags); }
  BOOL ShowCursor(BOOL bShow) override { return real->ShowCursor(bShow); }
  HRESULT Reset(D3DPRESENT_PARAMETERS* pPresentationParameters) override {
    return real->Reset(pPresentationParameters);
  }
  HRESULT Present(const RECT* pSourceRect, const RECT* pDestRect, HWND hDestWindowOverride,
                  const void* pDirtyRegion) override {
    return real->Present(pSourceRect, pDestRect, hDestWindowOverride, pDirtyRegion);
  }
  HRESULT GetBackBuffer(UINT iSwapChain, UINT iBackBuffer, D3DBACKBUFFER_TYPE Type,
                        IDirect3DSurface9** ppBackBuffer) override {
    return real->GetBackBuffer(iSwapChain, iBackBuffer, Type, ppBackBuffer);
  }
  HRESULT SetDialogBoxMode(BOOL bEnableDialogs) override { return real->SetDialogBoxMode(bEnableDialogs); }
  // Resources come straight from the real device and are not wrapped. What is done on a resource
  // itself, such as locking it, therefore passes unseen by the counts.
  HRESULT CreateTexture(UINT Width, UINT Height, UINT Levels, DWORD Usage, D3DFORMAT Format, D3DPOOL Pool,
                        IDirect3DTexture9** ppTexture, HANDLE* pSharedHandle) override {
    return real->CreateTexture(Width, Height, Levels, Usage, Format, Pool, ppTexture, pSharedHandle);
  }
  HRESULT CreateCubeTexture(UINT EdgeLength, UINT Levels, DWORD Usage, D3DFORMAT Format, D3DPOOL Pool,
                            IDirect3DCubeTexture9** ppCubeTexture, HANDLE* pSharedHandle) override {
    return real->CreateCubeTexture(EdgeLength, Levels, Usage, Format, Pool, ppCubeTexture, pSharedHandle);
  }
  HRESULT CreateVertexBuffer(UINT Length, DWORD Usage, DWORD FVF, D3DPOOL Pool, IDirect3DVertexBuffer9** ppVertexBuffer,
                             HANDLE* pSharedHandle) override {
    return real->CreateVertexBuffer(Length, Usage, FVF, Pool, ppVertexBuffer, pSharedHandle);
  }
  HRESULT CreateIndexBuffer(UINT Length, DWORD Usage, D3DFORMAT Format, D3DPOOL Pool,
                            IDirect3DIndexBuffer9** ppIndexBuffer, HANDLE* pSharedHandle) override {
    return real->CreateIndexBuffer(Length, Usage, Format, Pool, ppIndexBuffer, pSharedHandle);
  }
  HRESULT CreateRenderTarget(UINT Width, UINT Height, D3DFORMAT Format, D3DMULTISAMPLE_TYPE MultiSample,
                             DWORD MultisampleQuality, BOOL Lockable, IDirect3DSurface9** ppSurface,
                             HANDLE* pSharedHandle) override {
    return real->CreateRenderTarget(Width, Height, Format, MultiSample, MultisampleQuality, Lockable, ppSurface,
                                    pSharedHandle);
  }
  HRESULT CreateDepthStencilSurface(UINT Width, UINT Height, D3DFORMAT Format, D3DMULTISAMPLE_TYPE MultiSample,
                                    DWORD MultisampleQuality, BOOL Discard, IDirect3DSurface9** ppSurface,
                                    HANDLE* pSharedHandle) override {
    return real->CreateDepthStencilSurface(Width, Height, Format, MultiSample, MultisampleQuality, Discard, ppSurface,
                                           pSharedHandle);
  }
  HRESULT CreateOffscreenPlainSurface(UINT Width, UINT Height, D3DFORMAT Format, D3DPOOL Pool,
                                      IDirect3DSurface9** ppSurface, HANDLE* pSharedHandle) override {
    return real->CreateOffscreenPlainSurface(Width, Height, Format, Pool, ppSurface, pSharedHandle);
  }
  HRESULT CreateVertexDeclaration(const D3DVERTEXELEMENT9* pVertexElements,
                                  IDirect3DVertexDeclaration9** ppDecl) override {
    return real->CreateVertexDeclaration(pVertexElements, ppDecl);
  }
  HRESULT UpdateSurface(IDirect3DSurface9* pSourceSurface, const RECT* pSourceRect,
                        IDirect3DSurface9* pDestinationSurface, const POINT* pDestPoint) override {
    return real->UpdateSurface(pSourceSurface, pSourceRect, pDestinationSurface, pDestPoint);
  }
  HRESULT UpdateTexture(IDirect3DBaseTexture9* pSourceTexture, IDirect3DBaseTexture9* pDestinationTexture) override {
    return real->UpdateTexture(pSourceTexture, pDestinationTexture);
  }
  HRESULT GetRenderTargetData(IDirect3DSurface9* pRenderTarget, IDirect3DSurface9* pDestSurface) override {
    return real->GetRenderTargetData(pRenderTarget, pDestSurface);
  }
  // Copies between surfaces, like the fills of ColorFill below, add to no counter, so a frame that
  // works through them shows fewer operations than it sends.
  HRESULT StretchRect(IDirect3DSurface9* pSourceSurface, const RECT* pSourceRect, IDirect3DSurface9* pDestSurface,
                      const RECT* pDestRect, D3DTEXTUREFILTERTYPE Filter) override {
    return real->StretchRect(pSourceSurface, pSourceRect, pDestSurface, pDestRect, Filter);
  }
  HRESULT ColorFill(IDirect3DSurface9* pSurface, const RECT* pRect, D3DCOLOR color) override {
    return real->ColorFill(pSurface, pRect, color);
  }
  HRESULT SetRenderTarget(DWORD RenderTargetIndex, IDirect3DSurface9* pRenderTarget) override {
    // Shares its counter with the depth surface: a pass that sets both a colour target and a depth
    // surface adds 2. Setting null counts as well.
    ++counts_.targets;
    return real->SetRenderTarget(RenderTargetIndex, pRenderTarget);
  }
  HRESULT GetRenderTarget(DWORD RenderTargetIndex, IDirect3DSurface9** ppRenderTarget) override {
    return real->GetRenderTarget(RenderTargetIndex, ppRenderTarget);
  }
  HRESULT SetDepthStencilSurface(IDirect3DSurface9* pNewZStencil) override {
    ++counts_.targets;
    return real->SetDepthStencilSurface(pNewZStencil);
  }
  HRESULT GetDepthStencilSurface(IDirect3DSurface9** ppZStencilSurface) override {
    return real->GetDepthStencilSurface(ppZStencilSurface);
  }
  HRESULT BeginScene() override { return real->BeginScene(); }
  HRESULT EndScene() override { return real->EndScene(); }
  HRESULT Clear(DWORD Count, const D3DRECT* pRects, DWORD Flags, D3DCOLOR Color, float Z, DWORD Stencil) override {
    // Adds one whatever the flags say, so clearing colour and depth in one call counts 1, and in
    // two calls 2.
    ++counts_.clears;
    return real->Clear(Count, pRects, Flags, Color, Z, Stencil);
  }
  HRESULT SetTransform(D3DTRANSFORMSTATETYPE State, const D3DMATRIX* pMatrix) override {
    ++counts_.transforms;
    return real->SetTransform(State, pMatrix);
  }
  HRESULT GetTransform(D3DTRANSFORMSTATETYPE State, D3DMATRIX* pMatrix) override {
    return real->GetTransform(State, pMatrix);
  }
  // Passed on without being counted, so the transforms figure holds calls to SetTransform alone.
  HRESULT MultiplyTransform(D3DTRANSFORMSTATETYPE State, const D3DMATRIX* pMatrix) override {
    return real->MultiplyTransform(State, pMatrix);
  }
  // Viewport, material, light, clip plane and scissor changes are forwarded without a count; a
  // comparison of state changes by these counters leaves them out.
  HRESULT SetViewport(const D3DVIEWPORT9* pViewport) override { return real->SetViewport(pViewport); }
  HRESULT GetViewport(D3DVIEWPORT9* pViewport) override { return real->GetViewport(pViewport); }
  HRESULT SetMaterial(const D3DMATERIAL9* pMaterial) override { return real->SetMaterial(pMaterial); }
  HRESULT GetMaterial(D3DMATERIAL9* pMaterial) override { return real->GetMaterial(pMaterial); }
  HRESULT SetLight(DWORD Index, const D3DLIGHT9* pLight) override { return real->SetLight(Index, pLight); }
  HRESULT GetLight(DWORD Index, D3DLIGHT9* pLight) override { return real->GetLight(Index, pLight); }
  HRESULT LightEnable(DWORD Index, BOOL Enable) override { return real->LightEnable(Index, Enable); }
  HRESULT GetLightEnable(DWORD Index, BOOL* pEnable) override { return real->GetLightEnable(Index, pEnable); }
  HRESULT SetClipPlane(DWORD Index, const float* pPlane) override { return real->SetClipPlane(Index, pPlane); }
  HRESULT GetClipPlane(DWORD Index, float* pPlane) override { return real->GetClipPlane(Index, pPlane); }
  HRESULT SetRenderState(D3DRENDERSTATETYPE State, DWORD Value) override {
    // Counts calls, not changes: setting a state to the value it already has adds one too, which
    // lets redundant calls show up in the figure.
    ++counts_.renderStates;
    return real->SetRenderState(State, Value);
  }
  HRESULT GetRenderState(D3DRENDERSTATETYPE State, DWORD* pValue) override {
    return real->GetRenderState(State, pValue);
  }
  HRESULT GetTexture(DWORD Stage, IDirect3DBaseTexture9** ppTexture) override {
    return real->GetTexture(Stage, ppTexture);
  }
  HRESULT GetTextureStageState(DWORD Stage, D3DTEXTURESTAGESTATETYPE Type, DWORD* pValue) override {
    return real->GetTextureStageState(Stage, Type, pValue);
  }
  HRESULT GetSamplerState(DWORD Sampler, D3DSAMPLERSTATETYPE Type, DWORD* pValue) override {
    return real->GetSamplerState(Sampler, Type, pValue);
  }
  HRESULT SetSamplerState(DWORD Sampler, D3DSAMPLERSTATETYPE Type, DWORD Value) override {
    // Sampler states go into the same counter as texture stage states, but are not part of what is
    // kept with the quads.
    ++counts_.stageStates;
    return real->SetSamplerState(Sampler, Type, Value);
  }
  HRESULT SetScissorRect(const RECT* pRect) override { return real->SetScissorRect(pRect); }
  HRESULT GetScissorRect(RECT* pRect) override { return real->GetScissorRect(pRect); }
  HRESULT SetVertexDeclaration(IDirect3DVertexDeclaration9* pDecl) override {
    // The four calls that choose the vertex input share one counter: a draw set up with SetFVF,
    // SetStreamSource and SetIndices adds 3 to streams.
    ++counts_.streams;
    return real->SetVertexDeclaration(pDecl);
  }
  HRESULT GetVertexDeclaration(IDirect3DVertexDeclaration9** ppDecl) override {
    return real->GetVertexDeclaration(ppDecl);
  }
  HRESULT SetFVF(DWORD FVF) override {
    ++counts_.streams;
    return real->SetFVF(FVF);
  }
  HRESULT GetFVF(DWORD* pFVF) override { return real->GetFVF(pFVF); }
  HRESULT SetStreamSource(UINT StreamNumber, IDirect3DVertexBuffer9* pStreamData, UINT OffsetInBytes,
                          UINT Stride) override {
    ++counts_.streams;
    return real->SetStreamSource(StreamNumber, pStreamData, OffsetInBytes, Stride);
  }
  HRESULT GetStreamSource(UINT StreamNumber, IDirect3DVertexBuffer9** ppStreamData, UINT* pOffsetInBytes,
                          UINT* pStride) override {
    return real->GetStreamSource(StreamNumber, ppStreamData, pOffsetInBytes, pStride);
  }
  HRESULT SetIndices(IDirect3DIndexBuffer9* pIndexData) override {
    ++counts_.streams;
    return real->SetIndices(pIndexData);
  }
  HRESULT GetIndices(IDirect3DIndexBuffer9** ppIndexData) override { return real->GetIndices(ppIndexData); }
  HRESULT DrawPrimitive(D3DPRIMITIVETYPE PrimitiveType, UINT StartVertex, UINT PrimitiveCount) override {
    // Not recorded, yet AllQuads keeps its value here, so AllQuads alone does not prove that the
    // whole frame was captured. OtherDraws being 0 does, because a draw refused by Record raises
    // that count as well.
    ++otherDraws_;
    Draw(PrimitiveCount);
    return real->DrawPrimitive(PrimitiveType, StartVertex, PrimitiveCount);
  }
  HRESULT DrawIndexedPrimitive(D3DPRIMITIVETYPE PrimitiveType, INT BaseVertexIndex, UINT MinVertexIndex,
                               UINT NumVertices, UINT startIndex, UINT primCount) override {
    // The vertices and indices lie in buffers, with no pointer in the call to copy from, so the
    // draw is counted as not recorded even if it holds quads.
    ++otherDraws_;
    Draw(primCount);
    ++counts_.indexedDraws;
    return real->DrawIndexedPrimitive(PrimitiveType, BaseVertexIndex, MinVertexIndex, NumVertices, startIndex,
                                      primCount);
  }
  HRESULT DrawPrimitiveUP(D3DPRIMITIVETYPE PrimitiveType, UINT PrimitiveCount, const void* pVertexStreamZeroData,
                          UINT VertexStreamZeroStride) override {
    ++otherDraws_;
    // Adds to draws and primitives like the other draw calls; a strip or fan counts by its
    // triangles, not by its vertices.
    Draw(PrimitiveCount);
    return real->DrawPrimitiveUP(PrimitiveType, PrimitiveCount, pVertexStreamZeroData, VertexStreamZeroStride);
  }

 private:
  // Called once by each of the four draw methods, before the real call, so a draw the device
  // refuses is counted too. Ten quads sent as a triangle list add 1 to draws and 20 to primitives.
  void Draw(UINT primitives) {
    ++counts_.draws;
    counts_.primitives += static_cast<int>(primitives);
  }
  // Keeps a draw only if it is a plain list of quads, so that a replay can rebuild the indices
  // from the number of vertices and needs no copy of them. A draw that fails the test is noted as
  // a whole; none of its quads are kept.
  void Record(D3DPRIMITIVETYPE type, UINT minIndex, UINT vertexCount, UINT primitives, const void* indices,
              D3DFORMAT format, const void* vertices, UINT stride) {
    // The cast alone reads nothing: the indices are looked at only in the loop, which does not
    // start unless the format was found to be 16-bit.
    const auto* index = static_cast<const WORD*>(indices);
    // Two triangles and four vertices make a quad, so the vertex count must be twice the primitive
    // count: 3 quads are 6 primitives and 12 vertices. Lists that share vertices between quads
    // fail here. A draw of no primitives and no vertices passes and leaves an empty entry.
    bool quads = type == D3DPT_TRIANGLELIST && format == D3DFMT_INDEX16 && minIndex == 0 && primitives % 2 == 0 &&
                 vertexCount == primitives * 2;
    // Stops at the first quad whose indices differ, as one mismatch is enough to refuse the draw.
    for (UINT q = 0; quads && q < primitives / 2; ++q) {
      // The quad's first vertex. The last quad that 16-bit indices can reach is q = 16383, with
      // vertices 65532 to 65535.
      const WORD b = static_cast<WORD>(q * 4);
      // For q = 1 this gives 4, 5, 6, 6, 5, 7: two triangles sharing the edge between vertices 5
      // and 6. The order counts, so the same quad with its triangles or corners listed in another
      // order is refused.
      const WORD want[6] = {b, WORD(b + 1), WORD(b + 2), WORD(b + 2), WORD(b + 1), WORD(b + 3)};
      // Six indices a quad, so quad q starts at index q * 6, and the comparison covers 12 bytes.
      quads = std::memcmp(index + q * 6, want, sizeof want) == 0;
    }
    if (!quads) {
      // Stays false until Restart, however many good quads follow; the quads recorded earlier in
      // the frame are kept.
      allQuads_ = false;
      ++otherDraws_;
      return;
    }
    const auto* bytes = static_cast<const BYTE*>(vertices);
    // Stores the draw together with the state tracked up to this moment, so later changes of
    // texture or colour source do not touch it. Two quads with a stride of 24 copy 8 * 24 = 192
    // bytes.
    quads_.push_back(
        RecordedQuads{texture_, colorArg1_, std::vector<BYTE>(bytes, bytes + vertexCount * stride), stride});
  }

  // Not owned: no reference is taken or given back, so the real device has to outlive the wrapper.
  IDirect3DDevice9* real;
  // Last texture set on stage 0 through the wrapper, held without a reference; null means either
  // that none was set yet or that null was set.
  IDirect3DBaseTexture9* texture_ = nullptr;
  // The constructor asks the device for the real value; from then on SetTextureStageState keeps it
  // up to date.
  DWORD colorArg1_ = D3DTA_TEXTURE;
  // In the order the draws were made, which a replay has to keep wherever quads overlap and blend.
  // It grows with each recorded draw until Restart.
  std::vector<RecordedQuads> quads_;
  RecordedCounts counts_;
  // Turned false only together with a rise of otherDraws_, and both are reset together.
  bool allQuads_ = true;
  int otherDraws_ = 0;
};
