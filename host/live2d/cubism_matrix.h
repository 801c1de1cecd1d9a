// 4 x 4 matrices of the model's placement: the general one and the model
// matrix that maps the model's canvas into view units and takes its layout
// from the settings file.
#pragma once

#include "host/live2d/cubism_types.h"

namespace Live2D::Cubism::Framework {

// Column-major as the renderer reads it: tr[12], tr[13] hold the translation.
class CubismMatrix44 {
 public:
  CubismMatrix44() { LoadIdentity(); }
  virtual ~CubismMatrix44() = default;

  void LoadIdentity();
  const csmFloat32* GetArray() const { return tr_; }
  void SetMatrix(const csmFloat32 tr[16]);
  // this = this x other, applied after this one's own transform.
  void MultiplyByMatrix(const CubismMatrix44& other);

  csmFloat32 GetScaleX() const { return tr_[0]; }
  csmFloat32 GetScaleY() const { return tr_[5]; }
  csmFloat32 GetTranslateX() const { return tr_[12]; }
  csmFloat32 GetTranslateY() const { return tr_[13]; }
  csmFloat32 TransformX(csmFloat32 src) const { return tr_[0] * src + tr_[12]; }
  csmFloat32 TransformY(csmFloat32 src) const { return tr_[5] * src + tr_[13]; }
  // The inverse of the two above (the source when the scale is 0).
  csmFloat32 InvertTransformX(csmFloat32 src) const;
  csmFloat32 InvertTransformY(csmFloat32 src) const;

  void Translate(csmFloat32 x, csmFloat32 y) { tr_[12] = x, tr_[13] = y; }
  void TranslateX(csmFloat32 x) { tr_[12] = x; }
  void TranslateY(csmFloat32 y) { tr_[13] = y; }
  void TranslateRelative(csmFloat32 x, csmFloat32 y);
  void Scale(csmFloat32 x, csmFloat32 y) { tr_[0] = x, tr_[5] = y; }
  void ScaleRelative(csmFloat32 x, csmFloat32 y);

 protected:
  csmFloat32 tr_[16];
};

// The view: the screen rectangle in view units and the limits a zoom keeps
// to. It starts as the identity; the program never scales or moves it.
class CubismViewMatrix : public CubismMatrix44 {
 public:
  void SetScreenRect(csmFloat32 left, csmFloat32 right, csmFloat32 bottom, csmFloat32 top) {
    screenLeft_ = left, screenRight_ = right, screenBottom_ = bottom, screenTop_ = top;
  }
  void SetMaxScreenRect(csmFloat32 left, csmFloat32 right, csmFloat32 bottom, csmFloat32 top) {
    maxLeft_ = left, maxRight_ = right, maxBottom_ = bottom, maxTop_ = top;
  }
  void SetMaxScale(csmFloat32 scale) { maxScale_ = scale; }
  void SetMinScale(csmFloat32 scale) { minScale_ = scale; }
  csmFloat32 GetScreenLeft() const { return screenLeft_; }
  csmFloat32 GetScreenRight() const { return screenRight_; }
  csmFloat32 GetScreenBottom() const { return screenBottom_; }
  csmFloat32 GetScreenTop() const { return screenTop_; }
  csmFloat32 GetMaxLeft() const { return maxLeft_; }
  csmFloat32 GetMaxRight() const { return maxRight_; }
  csmFloat32 GetMaxBottom() const { return maxBottom_; }
  csmFloat32 GetMaxTop() const { return maxTop_; }
  csmFloat32 GetMaxScale() const { return maxScale_; }
  csmFloat32 GetMinScale() const { return minScale_; }

 private:
  csmFloat32 screenLeft_ = 0, screenRight_ = 0, screenBottom_ = 0, screenTop_ = 0;
  csmFloat32 maxLeft_ = 0, maxRight_ = 0, maxBottom_ = 0, maxTop_ = 0;
  csmFloat32 maxScale_ = 0, minScale_ = 0;
};

class CubismModelMatrix : public CubismMatrix44 {
 public:
  // The canvas size in model units; the model starts 2 units high, centred.
  CubismModelMatrix(csmFloat32 width, csmFloat32 height);

  void SetWidth(csmFloat32 w);
  void SetHeight(csmFloat32 h);
  void SetPosition(csmFloat32 x, csmFloat32 y) { Translate(x, y); }
  void SetCenterPosition(csmFloat32 x, csmFloat32 y);
  void Top(csmFloat32 y) { SetY(y); }
  void Bottom(csmFloat32 y);
  void Left(csmFloat32 x) { SetX(x); }
  void Right(csmFloat32 x);
  void CenterX(csmFloat32 x);
  void CenterY(csmFloat32 y);
  void SetX(csmFloat32 x) { TranslateX(x); }
  void SetY(csmFloat32 y) { TranslateY(y); }

  // Applies the settings' layout: "Width" or "Height" first (each keeps the
  // aspect), then "CenterX", "CenterY", "X", "Y", "Top", "Bottom", "Left"
  // and "Right" in that order. Unknown keys are ignored.
  void SetupFromLayout(const csmMap<csmString, csmFloat32>& layout);

 private:
  csmFloat32 width_, height_;
};

}  // namespace Live2D::Cubism::Framework
