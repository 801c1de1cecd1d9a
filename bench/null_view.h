// The effect benchmarks' view: the null device at 1280 x 720 with a
// perspective camera looking from the eye at the origin.
#pragma once

#include <cstdio>

#include "host/gpu/gpu.h"
#include "platform/d3d/d3d_application.h"

namespace bench {

// False (with a line on stderr) when the null device does not start.
inline bool StartNullView(const D3DXVECTOR3& eye) {
  IDirect3D9* d3d = host::gpu::create_direct3d("null");
  if (!d3d) {
    std::fprintf(stderr, "no null device\n");
    return false;
  }
  g_D3DApplication = new D3DApplication();
  g_D3DApplication->direct3d = d3d;
  D3DPRESENT_PARAMETERS params = g_PresentParameters;
  params.BackBufferWidth = 1280;
  params.BackBufferHeight = 720;
  if (FAILED(D3DApp::SetDevice(&params, D3DDEVTYPE_HAL))) return false;
  D3DVIEWPORT9 vp{0, 0, 1280, 720, 0.0f, 1.0f};
  g_D3DApplication->SetViewport(&vp);
  const D3DXVECTOR3 at(0, 0, 0), up(0, 1, 0);
  g_D3DApplication->SetCamera(&eye, &at, &up);
  g_D3DApplication->SetPerspective(0.8f, 16.0f / 9.0f, 1.0f, 200.0f);
  return true;
}

}  // namespace bench
