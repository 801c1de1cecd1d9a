// The bare program the start-up benchmark measures the game against: the
// window and OpenGL 3.3 context the GL back end makes, one cleared frame
// presented, nothing else.
#pragma once

struct SDL_Window;

namespace host::gpu::gl {

// Asks SDL for an OpenGL 3.3 core context (double-buffered, no depth or
// stencil: targets carry their own) and makes the hidden window it is
// created on; null when SDL cannot make one.
SDL_Window* create_context_window();

// False (with a reason) when the window or the context cannot be made.
bool probe_present(const char** why);

}  // namespace host::gpu::gl
