// The GL back end's adapter that the drawing tests make their devices on.
#pragma once

#include "host/gpu/gpu.h"

namespace test_support {

// The process's one GL adapter with a reference for the caller, or null where
// GL cannot start. Making an adapter makes a window and a GL context, which
// costs a small drawing test most of its processor time; the program itself
// keeps one adapter for its whole run and makes its devices on it. A device
// made on it starts as a first one does: its states are Direct3D's defaults,
// all applied to GL at its first draw, and the adapter's programs and GL
// objects went with the device before it.
inline IDirect3D9* create_gl_direct3d() {
  static IDirect3D9* const kept = host::gpu::create_direct3d("gl");
  if (kept) kept->AddRef();
  return kept;
}

}  // namespace test_support
