// X files from the archives (models of the field, actors and effects): a
// damaged file must fail cleanly, and what loads must pose and skin.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "fuzz/fuzz_roots.h"
#include "base/smart_ptr.h"
#include "host/base/host_log.h"
#include "host/gpu/x/d3dx_frame.h"

namespace {

// Siblings are walked by the loop and children by recursion, so call depth follows the depth of
// the tree. A null frame ends the walk, so leaves and an empty root need no test.
void Skin(D3DXFRAME* f, const D3DXMATRIX& parent) {
  for (; f; f = f->pFrameSibling) {
    const D3DXMATRIX combined = f->TransformationMatrix * parent;
    for (D3DXMESHCONTAINER* c = f->pMeshContainer; c; c = c->pNextMeshContainer) {
      if (!c->pSkinInfo) continue;
      // Each bone gets this frame's combined matrix; the vector's length must match the bone
      // count, as only a bare pointer is passed on.
      std::vector<D3DXMATRIX> bones(c->pSkinInfo->GetNumBones(), combined);
      std::vector<BYTE> out(c->MeshData.pMesh->vertex_bytes().size());
      if (!bones.empty() && !out.empty())
        c->pSkinInfo->UpdateSkinnedMesh(bones.data(), nullptr, c->MeshData.pMesh->vertex_bytes().data(), out.data());
    }
    Skin(f->pFrameFirstChild, combined);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::TempRoot();
  host::set_log_sink([](const char*) {});
  host::x::basic_allocator_t alloc;
  D3DXFRAME* root = nullptr;
  com_ptr<ID3DXAnimationController> controller;
  const HRESULT hr = D3DXLoadMeshHierarchyFromXInMemory(data, static_cast<DWORD>(size), D3DXMESH_MANAGED, nullptr,
                                                        &alloc, nullptr, &root, &controller);
  if (FAILED(hr)) {
    // A failed load must leave both results null, since nothing is freed on this path.
    if (root || controller) __builtin_trap();
    return 0;
  }
  if (controller) {
    // Posing comes before Skin, which reads the frame matrices that the animation writes.
    controller->AdvanceTime(0.25, nullptr);
    controller->AdvanceTime(1.0, nullptr);
  }
  D3DXMATRIX identity;
  D3DXMatrixIdentity(&identity);
  Skin(root, identity);
  D3DXFrameDestroy(root, &alloc);
  return 0;
}
