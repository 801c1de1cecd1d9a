// The grid-menu toolkit's appearances (skins): each owns the vertex data of
// one visual element, rebuilds it only when something changed, and draws it
// with pre-transformed vertices through the owner's transform. The standard
// ones take their pictures from the frame set "frame0" to "frame5".
#pragma once

#include <cstdint>
#include <memory>

#include "base/smart_ptr.h"
#include "core/process.h"
#include "host/gpu/d3d9.h"
#include "host/gpu/x/d3dx_math.h"
#include "ui/menu2/grid_widget.h"

struct D3DTexture;

namespace menu2 {

// Pre-transformed, coloured, textured vertex (format 0x144, 28 bytes).
struct appearance_vertex_t {
  float x, y, z, rhw;
  std::uint32_t diffuse;
  float u, v;
};
static_assert(sizeof(appearance_vertex_t) == 28);
constexpr DWORD kAppearanceFvf = D3DFVF_XYZRHW | D3DFVF_DIFFUSE | D3DFVF_TEX1;

// Pre-transformed, coloured vertex (format 0x44, 20 bytes).
struct cursor_vertex_t {
  float x, y, z, rhw;
  std::uint32_t diffuse;
};
static_assert(sizeof(cursor_vertex_t) == 20);
constexpr DWORD kCursorFvf = D3DFVF_XYZRHW | D3DFVF_DIFFUSE;

// Halves away from zero.
int Round(float v);
POINT Round(float x, float y);

struct STransform {
  float x = 0.0f, y = 0.0f, scale = 1.0f, alpha = 1.0f;
  const D3DXMATRIX* matrix = nullptr;
  D3DXMATRIX storage;
  // The shared identity for no move and no scale, else Scaling x Translation.
  const D3DXMATRIX* GetMatrix();
  // Sets count colours (28 bytes apart) to white with the transform's alpha.
  void Colour(std::uint32_t* first, int count) const;
};

// The draw parameters of an appearance: the opacity.
struct SAppearanceParam {
  float opacity = 1.0f;
};
// Sets count colours (28 bytes apart) to white with the opacity; false.
bool FillVertexAlpha(const SAppearanceParam& param, std::uint32_t* first, int count);

// N quads of pre-transformed vertices with their two triangles each.
template <int N>
struct quad_batch_t {
  quad_batch_t() {
    for (int q = 0; q < N; ++q) {
      static constexpr std::uint16_t kQuad[6] = {0, 1, 2, 2, 3, 0};
      for (int i = 0; i < 6; ++i) indices[q * 6 + i] = static_cast<std::uint16_t>(kQuad[i] + 4 * q);
    }
    for (appearance_vertex_t& v : vertices) v.rhw = 1.0f;
  }
  std::int32_t count = 0;
  std::uint32_t reserved[2] = {0, 0};
  std::uint16_t indices[6 * N];
  D3DXVECTOR3 corners[4 * N];
  appearance_vertex_t vertices[4 * N];
};

// The frame set picture 0 to 5, shared while some appearance holds it.
std::shared_ptr<D3DTexture> GetFrameSetPicture(int index);

class CAppearance {
 public:
  CAppearance();
  CAppearance(const CAppearance&) = delete;
  CAppearance& operator=(const CAppearance&) = delete;
  virtual ~CAppearance();
  virtual void Update() = 0;
  virtual void Draw(STransform& transform) = 0;
  // Updates when dirty, then draws.
  void Render(STransform& transform);
  // True when a draw in the owner's mask pass puts nothing on the target
  // (no picture to draw), whatever the transform.
  virtual bool MasksNothing() const { return false; }

  int id;
  bool dirty = true;
};

class CFrameAppearance : public CAppearance {
 public:
  CFrameAppearance(float w, float h);
  virtual void SetScale(float s);
  virtual void SetAlpha(float a);
  virtual void GetRect(RECT* out, STransform& transform);
  virtual void GetFrameRect(RECT* out, STransform& transform) = 0;
  virtual void SetSize(float w, float h);

  float width, height;
  float scale;
  float alpha = 1.0f;
  bool mask = false;  // set by the owner while it draws its mask pass
};

// One part of a frame: up to four quads of one picture.
struct frame_part_t {
  int count = 0;
  std::shared_ptr<D3DTexture> picture;
  D3DXVECTOR3 local[16];
  float uv[16][2];
  appearance_vertex_t out[16];
  std::uint16_t indices[24];
};

class CStandardFrameAppearance : public CFrameAppearance {
 public:
  static constexpr int kNotGiven = static_cast<int>(0x80000000u);
  CStandardFrameAppearance(float w, float h);
  ~CStandardFrameAppearance() override;
  void Update() override;
  void Draw(STransform& transform) override;
  void GetFrameRect(RECT* out, STransform& transform) override;
  void GetCornerSize(int* w, int* h) const;
  void GetInsets(float* l, float* t, float* r, float* b) const;
  bool MasksNothing() const override;

  int corner_width = kNotGiven, corner_height = kNotGiven;
  int inset_left = kNotGiven, inset_top = kNotGiven, inset_right = kNotGiven, inset_bottom = kNotGiven;
  frame_part_t parts[4];
  bool backdrop = false;
  std::shared_ptr<CVirtual> backdrop_handle;

 private:
  void AddQuad(frame_part_t& part, float l, float t, float r, float b, float u0, float v0, float u1, float v1);
  void DrawPart(frame_part_t& part, const D3DXMATRIX* m, float a);
};

class CImageAppearance : public CAppearance {
 public:
  CImageAppearance();
  ~CImageAppearance() override;
  // The source rectangle in picture pixels (null: all of it); false when the
  // picture has no texture.
  bool SetPicture(const std::shared_ptr<D3DTexture>& p, const float* rect);
  void Update() override;
  void Draw(STransform& transform) override;

  std::shared_ptr<D3DTexture> picture;
  com_ptr<IDirect3DTexture9> texture;
  bool whole = true;
  float source[4] = {0, 0, 0, 0};
  float scale_u = 1.0f, scale_v = 1.0f;
  float px = 0.0f, py = 0.0f;
  D3DXVECTOR3 local[4];
  appearance_vertex_t out[4];
};

class CButtonAppearance : public CAppearance {};

class CStandardButtonAppearance : public CButtonAppearance {
 public:
  // -1 leaves the button as it is; 0 and 2 cut the arrows of "frame4",
  // 1 and 3 those of "frame5".
  void SetKind(int kind);
  void Update() override {}
  void Draw(STransform& transform) override;
  void GetRect(RECT* out, STransform& transform);
  bool HitTest(POINT point, STransform& transform);
  bool MasksNothing() const override;

  int state = 0;
  CImageAppearance images[3];
};

class CScrollBarAppearance : public CAppearance {
 public:
  virtual float GetDragScale() { return 1.0f; }
  virtual void GetThumbRect(RECT* out, STransform& transform) = 0;
  virtual void GetTrackRect(RECT* out, STransform& transform) = 0;
  virtual void GetPageUpRect(RECT* out, STransform& transform) = 0;
  virtual void GetPageDownRect(RECT* out, STransform& transform) = 0;
  bool HitThumb(POINT p, STransform& t);
  bool HitTrack(POINT p, STransform& t);
  bool HitPageUp(POINT p, STransform& t);
  bool HitPageDown(POINT p, STransform& t);
};

class CStandardScrollBarAppearance : public CScrollBarAppearance {
 public:
  CStandardScrollBarAppearance(int orientation, float length, int position);
  void Update() override;
  void Draw(STransform& transform) override;
  void GetThumbRect(RECT* out, STransform& transform) override;
  void GetTrackRect(RECT* out, STransform& transform) override;
  void GetPageUpRect(RECT* out, STransform& transform) override;
  void GetPageDownRect(RECT* out, STransform& transform) override;
  bool MasksNothing() const override { return !picture; }

  int orientation;  // 1 horizontal
  float length;
  int minimum = 0, maximum = 100;
  float page = 0.0f;  // the thumb covers length x page
  int position;
  bool matrix_dirty = true;
  float ox = 0.0f, oy = 0.0f;
  float extent_left = 1.0f, extent_top = 1.0f, extent_right = 1.0f, extent_bottom = 1.0f;  // in half cells
  std::shared_ptr<D3DTexture> picture;
  D3DXMATRIX rotation;
  int count = 0;
  D3DXVECTOR3 local[12];
  appearance_vertex_t out[12];

 private:
  void Along(float y0, float y1, RECT* out, STransform& t);
  float ThumbStart() const;
  void RebuildMatrix();
};

class CCursorAppearance : public CAppearance {
 public:
  CCursorAppearance(float w, float h) : width(w), height(h) {}
  virtual void SetSize(float w, float h);
  virtual void Reset() {}

  float width, height;
  bool row_spanning = false;
  bool steady = false;
  int state = 0;
  int placed_column = -1, placed_row = -1;
};

class CStandardCursorAppearance : public CCursorAppearance, public CAdvancable {
 public:
  CStandardCursorAppearance(float w, float h);
  void Update() override;
  void Draw(STransform& transform) override;
  void Reset() override;
  void Advance(double dt) override { time += dt; }

  std::uint32_t state_colours[3] = {0xFF0000A0u, 0x000000A0u, 0x000000A0u};
  DWORD dest_blend = D3DBLEND_ONE;
  double time = 0.0;
  D3DXVECTOR3 local[4];
  std::uint32_t colours[4] = {};
  cursor_vertex_t out[4];
};

}  // namespace menu2
