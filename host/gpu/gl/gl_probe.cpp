/*
 * Measures the least SDL and OpenGL can do on this machine: start video, open a hidden window with
 * a context, clear and present one frame, then take it all down again. probe_present drives it and
 * create_context_window supplies the window.
 */
#include "host/gpu/gl/gl_probe.h"

#include <epoxy/gl.h>
#include <SDL2/SDL.h>

#include <cstdlib>

namespace host::gpu::gl {

SDL_Window* create_context_window() {
  // SDL applies these attributes when the window and context are created, so they must be set
  // before SDL_CreateWindow.
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
  SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
  SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 0);
  SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 0);
  return SDL_CreateWindow("solmarch", SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED, 16, 16,
                          SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
}

bool probe_present(const char** why) {
  // As the back end does for a headless run: SDL's off-screen driver unless one is named.
  if (!std::getenv("SDL_VIDEODRIVER")) SDL_SetHint(SDL_HINT_VIDEODRIVER, "offscreen");
  if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
    *why = "SDL video does not start";
    return false;
  }
  SDL_Window* window = create_context_window();
  SDL_GLContext context = window ? SDL_GL_CreateContext(window) : nullptr;
  bool ok = context != nullptr;
  if (ok) {
    glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    SDL_GL_SwapWindow(window);
    // Waits until the clear and swap are done, so their work falls inside the probe.
    glFinish();
    SDL_GL_DeleteContext(context);
  } else {
    *why = window ? "no OpenGL 3.3 core context" : "no window";
  }
  if (window) SDL_DestroyWindow(window);
  SDL_QuitSubSystem(SDL_INIT_VIDEO);
  return ok;
}

}  // namespace host::gpu::gl
