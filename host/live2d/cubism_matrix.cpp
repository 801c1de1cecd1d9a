/*
 * Builds the placement matrix out of scale and translation. The relative calls compose a new
 * transform after the current one through MultiplyByMatrix, while the model matrix's setters
 * overwrite single entries. Its edge and centre placements are computed from the current scale, so
 * sizing has to come before placing.
 */
#include "host/live2d/cubism_matrix.h"

#include <cstring>

namespace Live2D::Cubism::Framework {

void CubismMatrix44::LoadIdentity() {
  std::memset(tr_, 0, sizeof tr_);
  tr_[0] = tr_[5] = tr_[10] = tr_[15] = 1.0f;
}

void CubismMatrix44::SetMatrix(const csmFloat32 tr[16]) { std::memcpy(tr_, tr, sizeof tr_); }

// The product is gathered in a separate array because every entry still reads the old values. With
// scale 2, TranslateRelative(3, 0) sends x = 1 to 5; with translation 3, ScaleRelative(2, 2) makes
// that translation 6.
void CubismMatrix44::MultiplyByMatrix(const CubismMatrix44& other) {
  // Column-major: result = other * this, so this one's transform runs first.
  csmFloat32 out[16];
  const csmFloat32* a = other.tr_;
  for (int c = 0; c < 4; ++c)
    for (int r = 0; r < 4; ++r) {
      csmFloat32 sum = 0;
      for (int k = 0; k < 4; ++k) sum += a[k * 4 + r] * tr_[c * 4 + k];
      out[c * 4 + r] = sum;
    }
  std::memcpy(tr_, out, sizeof tr_);
}

// Uses only the scale and translation entries, so it undoes TransformX but not a rotation or
// shear.
csmFloat32 CubismMatrix44::InvertTransformX(csmFloat32 src) const {
  return tr_[0] == 0.0f ? src : (src - tr_[12]) / tr_[0];
}

csmFloat32 CubismMatrix44::InvertTransformY(csmFloat32 src) const {
  return tr_[5] == 0.0f ? src : (src - tr_[13]) / tr_[5];
}

void CubismMatrix44::TranslateRelative(csmFloat32 x, csmFloat32 y) {
  CubismMatrix44 m;
  m.Translate(x, y);
  MultiplyByMatrix(m);
}

void CubismMatrix44::ScaleRelative(csmFloat32 x, csmFloat32 y) {
  CubismMatrix44 m;
  m.Scale(x, y);
  MultiplyByMatrix(m);
}

CubismModelMatrix::CubismModelMatrix(csmFloat32 width, csmFloat32 height) : width_(width), height_(height) {
  SetHeight(2.0f);
}

// The scale is taken from the canvas size, not the current scale, so repeated calls replace each
// other instead of compounding. A zero width leaves the scale alone.
void CubismModelMatrix::SetWidth(csmFloat32 w) {
  if (width_ == 0.0f) return;
  const csmFloat32 s = w / width_;
  Scale(s, s);
}

void CubismModelMatrix::SetHeight(csmFloat32 h) {
  if (height_ == 0.0f) return;
  const csmFloat32 s = h / height_;
  Scale(s, s);
}

void CubismModelMatrix::SetCenterPosition(csmFloat32 x, csmFloat32 y) {
  CenterX(x);
  CenterY(y);
}

// For a canvas 4 high at scale 0.5, Bottom(1) gives a translation of 1 - 2 = -1.
void CubismModelMatrix::Bottom(csmFloat32 y) { TranslateY(y - height_ * GetScaleY()); }
void CubismModelMatrix::Right(csmFloat32 x) { TranslateX(x - width_ * GetScaleX()); }
void CubismModelMatrix::CenterX(csmFloat32 x) { TranslateX(x - width_ * GetScaleX() / 2.0f); }
void CubismModelMatrix::CenterY(csmFloat32 y) { TranslateY(y - height_ * GetScaleY() / 2.0f); }

void CubismModelMatrix::SetupFromLayout(const csmMap<csmString, csmFloat32>& layout) {
  if (const csmFloat32* w = layout.Find("Width")) SetWidth(*w);
  // Each call sets both scales, so when both keys are present the height wins.
  if (const csmFloat32* h = layout.Find("Height")) SetHeight(*h);
  using setter_t = void (CubismModelMatrix::*)(csmFloat32);
  static const struct {
    const char* key;
    setter_t set;
  } kPlacements[] = {{"CenterX", &CubismModelMatrix::CenterX}, {"CenterY", &CubismModelMatrix::CenterY},
                     {"X", &CubismModelMatrix::SetX},          {"Y", &CubismModelMatrix::SetY},
                     {"Top", &CubismModelMatrix::Top},         {"Bottom", &CubismModelMatrix::Bottom},
                     {"Left", &CubismModelMatrix::Left},       {"Right", &CubismModelMatrix::Right}};
  // Placements on one axis overwrite each other, so the table order decides: with both "CenterX"
  // and "X" given, "X" stays.
  for (const auto& p : kPlacements)
    if (const csmFloat32* v = layout.Find(p.key)) (this->*p.set)(*v);
}

}  // namespace Live2D::Cubism::Framework
