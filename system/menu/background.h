// The picture behind the top-level menus: the last scene frame, copied at
// half size when the host opens and drawn back blurred (five faint copies
// a few pixels apart) over a black screen.
#pragma once

#include <memory>

#include "base/smart_ptr.h"

struct D3DTexture;

namespace ostrel::system {

struct scene_background_t {
  com_ptr<D3DTexture> texture;
  int copy_width = 0, copy_height = 0;  // the copied part of the texture
  int back_width = 0, back_height = 0;  // the back buffer it covers
};

// The copy of the back buffer, or null when the texture or the copy fails
// (the menus then stand on black).
std::unique_ptr<scene_background_t> CaptureSceneBackground();
// Clears the back buffer to black and draws the picture over it, when there is one.
void DrawSceneBackground(const scene_background_t* background);

}  // namespace ostrel::system
