// What the window shows besides the game picture: the in-window menus and
// dialogs draw themselves over each presented frame, and a menu strip takes
// rows above the picture. The GL back end asks here at every Present.
#pragma once

#include <functional>

namespace host::gpu {

struct present_overlay_t {
  // Rows of the window above the game picture (0: the picture fills it).
  std::function<int()> top_inset;
  // Draws into the window's default framebuffer after the picture, before
  // the swap; the window is an SDL_Window*, the size its drawable size.
  std::function<void(void* window, int width, int height)> draw;
};

present_overlay_t& present_overlay();

}  // namespace host::gpu
