#include "field/shadow_map.h"

#include <algorithm>
#include <cstring>

#include "field/material_extension.h"
#include "field/model.h"
#include "host/gpu/x/d3dx_mesh.h"
#include "platform/d3d/d3d_application.h"
#include "platform/d3d/d3d_effect.h"
#include "platform/d3d/d3d_mesh.h"
#include "platform/d3d/d3d_texture.h"

ShadowMapRecord::ShadowMapRecord()
    : boxMin(kFieldFloatMax, kFieldFloatMax, kFieldFloatMax), boxMax(-kFieldFloatMax, -kFieldFloatMax, -kFieldFloatMax) {
  for (D3DXMATRIX* m : {&lightProjection, &lightView, &passView, &passProjection, &passViewProjection})
    D3DXMatrixIdentity(m);
}

ShadowMapRecord::~ShadowMapRecord() = default;

bool ShadowMapFormat(D3DFORMAT& format) {
  if (!g_D3DApplication || !g_D3DApplication->direct3d) return false;
  const D3DApplication& app = *g_D3DApplication;
  for (D3DFORMAT f : {D3DFMT_R16F, D3DFMT_R32F})
    if (SUCCEEDED(app.direct3d->CheckDeviceFormat(app.adapter, D3DDEVTYPE_HAL, g_PresentParameters.BackBufferFormat,
                                                  D3DUSAGE_RENDERTARGET, D3DRTYPE_TEXTURE, f))) {
      format = f;
      return true;
    }
  return false;
}

HRESULT CreateShadowTargets(ShadowMapRecord& record, UINT width, UINT height) {
  D3DFORMAT format = D3DFMT_UNKNOWN;
  if (!ShadowMapFormat(format)) return D3DERR_NOTAVAILABLE;
  record.map = nullptr;
  com_ptr<D3DTexture> map;
  HRESULT hr = D3DTexture::CreateNew(map.put(), width, height, D3DUSAGE_RENDERTARGET, format, D3DPOOL_DEFAULT);
  if (FAILED(hr)) return hr;
  map->SetName("SHADOWMAP");
  record.map = std::move(map);
  record.depth = nullptr;
  com_ptr<D3DSurface> depth;
  hr = D3DSurface::CreateDepthStencilSurface(depth.put(), width, height, D3DFMT_D16, D3DMULTISAMPLE_NONE, 0, TRUE);
  if (FAILED(hr)) return hr;
  depth->SetName("SHADOWDEPTH");
  record.depth = std::move(depth);
  return S_OK;
}

void WidenShadowReceiverBox(ShadowMapRecord& record, CModel& model) {
  model.VisitSubsets(
      [&record](CModel*, D3DXFRAME*, D3DXMESHCONTAINER* c, SSubsetInfo* r, void*) {
        if (!c || !r) return 1;
        const bool opaque = r->blend == kBlendCopy || r->blend == kBlendCopyA || r->blend == kBlendCopyM ||
                            r->blend == kBlendMask || r->blend == kBlendAnti;
        if (!opaque || !r->extend || !(r->flags & kExtendReceiver)) return 1;
        // A skinned container's own mesh holds the skinned positions.
        ID3DXMesh* m = c->MeshData.pMesh;
        if (!m) return 1;
        const INT at = D3DMesh::FindDeclElement(m, D3DDECLUSAGE_POSITION, 0);
        void* data = nullptr;
        if (at < 0 || FAILED(m->LockVertexBuffer(D3DLOCK_READONLY, &data)) || !data) return 1;
        const DWORD stride = m->GetNumBytesPerVertex(), count = m->GetNumVertices();
        for (std::uint32_t v : r->vertices) {
          if (v >= count) continue;
          D3DXVECTOR3 p;
          std::memcpy(&p, static_cast<const BYTE*>(data) + static_cast<std::size_t>(v) * stride + at, sizeof p);
          record.boxMin = {std::min(record.boxMin.x, p.x), std::min(record.boxMin.y, p.y), std::min(record.boxMin.z, p.z)};
          record.boxMax = {std::max(record.boxMax.x, p.x), std::max(record.boxMax.y, p.y), std::max(record.boxMax.z, p.z)};
        }
        m->UnlockVertexBuffer();
        return 1;
      },
      nullptr);
}
