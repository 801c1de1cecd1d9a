// A picture drawn in screen rectangles over the battle, and what such a
// draw needs of the device: the back buffer's and the viewport's sizes, and
// the render states of a picture blended over the scene, of additive planes
// and of a picture burning white.
#pragma once

#include <cstdint>

#include "base/smart_ptr.h"

struct D3DTexture;

class ScreenPicture {
 public:
  ScreenPicture();
  ~ScreenPicture();
  ScreenPicture(const ScreenPicture&) = delete;
  ScreenPicture& operator=(const ScreenPicture&) = delete;
  // Loads the picture of the picture folder by name; false leaves none.
  bool Load(const char* name);
  bool Loaded() const { return m_texture != nullptr; }
  // The picture's image size in pixels (0 without one).
  int Width() const;
  int Height() const;
  // Draws the whole picture into the rectangle (left > right mirrors it) in
  // white with the alpha, or, burning, in (alpha, F, F, F) with the texture
  // colour multiplied by four and added.
  void Draw(int left, int top, int right, int bottom, std::uint32_t color, bool burning) const;

 private:
  com_ptr<D3DTexture> m_texture;
};

// The back buffer's size over the 1280 x 720 design screen: the smaller of
// the two ratios (1 without a device).
float ScreenDesignScale();
// The viewport's width and height in pixels (0 without a device).
void ScreenViewportSize(float* width, float* height);

// The states of screen pictures, set for the guard's life and put back:
// texture colour times diffuse, alpha blended, no depth test or writes.
class ScreenPictureStates {
 public:
  ScreenPictureStates();
  ~ScreenPictureStates();
  ScreenPictureStates(const ScreenPictureStates&) = delete;
  ScreenPictureStates& operator=(const ScreenPictureStates&) = delete;

 private:
  struct saved_t;
  saved_t* m_saved;
};

// Additive blending with wrapped texture coordinates for the guard's life
// (the speed-line planes).
class AdditiveWrapStates {
 public:
  AdditiveWrapStates();
  ~AdditiveWrapStates();
  AdditiveWrapStates(const AdditiveWrapStates&) = delete;
  AdditiveWrapStates& operator=(const AdditiveWrapStates&) = delete;

 private:
  struct saved_t;
  saved_t* m_saved;
};
