// The bare program the start-up benchmark measures the game against: the
// same off-screen window and OpenGL 3.3 context as the game's GL device, one
// frame presented, nothing else. It links only SDL and GL.
#include <cstdio>

#include "host/gpu/gl/gl_probe.h"

int main() {
  const char* why = "";
  if (!host::gpu::gl::probe_present(&why)) {
    std::printf("the probe failed: %s\npresented=0\n", why);
    return 1;
  }
  std::printf("presented=1\n");
  return 0;
}
