/*
 * Builds and draws the parts of a menu with Direct3D 9: frames, pictures, buttons, scroll bars and
 * the cursor bar. Render rebuilds the geometry in local coordinates through Update when dirty is
 * set, then calls Draw, which moves the vertices to the screen on the CPU and leaves the local
 * ones as they were. An STransform carries position, scale and opacity down that path. The
 * pictures come from one weakly held table, so appearances share them while at least one is alive.
 * Device states are changed inside scope objects, for the length of a Draw.
 */
#include "ui/menu2/appearance.h"

#include <algorithm>
#include <cstddef>
#include <cfloat>
#include <cmath>
#include <mutex>
#include <string>

#include "base/smart_ptr.h"
#include "core/graphic.h"
#include "platform/d3d/d3d_texture.h"
#include "platform/files/data_path.h"
#include "ui/graphic/state_restorers.h"
#include "ui/menu2/bokeh.h"
#include "ui/menu2/frame_metrics.h"
#include "ui/menu2/image_ref.h"
#include "ui/menu2/render_scopes.h"
#include "ui/screen_metrics.h"

namespace menu2 {

namespace {

// The last id given out and the number of appearances alive.
struct appearance_counts_t {
  int serial = 0;
  int live = 0;
};
appearance_counts_t& AppearanceCounts() {
  static appearance_counts_t counts;
  return counts;
}

// A coordinate on the pixel grid, moved to the pixel's centre convention.
float PixelEdge(float c) { return static_cast<float>(static_cast<int>(c + 0.5f)) - 0.5f; }

// Rounds to the nearest of 256 steps: 0.5 becomes 128, giving 0x80FFFFFF. The colour stays white
// at every opacity, so the picture's own colours are not tinted.
std::uint32_t WhiteWithAlpha(float a) {
  if (a <= 0.0f) return 0x00FFFFFFu;
  if (a >= 1.0f) return 0xFFFFFFFFu;
  const int alpha = std::clamp(static_cast<int>(a * 255.0f + 0.5f), 0, 255);
  return (static_cast<std::uint32_t>(alpha) << 24) | 0x00FFFFFFu;
}

void SetColours(appearance_vertex_t* first, int count, std::uint32_t colour) {
  if (!first || count <= 0) return;
  for (int i = 0; i < count; ++i) first[i].diffuse = colour;
}

// The colour callers hand over the first vertex's colour field: the vertices
// are walked from the vertex that holds it, not from the field (a field is
// four bytes long, and striding past it is writing outside it).
void SetColours(std::uint32_t* first, int count, std::uint32_t colour) {
  // The test has to come before the subtraction: a null pointer moved back by the offset is no
  // longer null and would pass the check in the other overload.
  if (!first) return;
  auto* vertex = reinterpret_cast<unsigned char*>(first) - offsetof(appearance_vertex_t, diffuse);
  SetColours(reinterpret_cast<appearance_vertex_t*>(vertex), count, colour);
}

// A missing picture measures 0, which the frame's Update tests for before it divides by a size.
float DisplayWidth(const D3DTexture* t) { return t ? static_cast<float>(t->imageWidth) : 0.0f; }
float DisplayHeight(const D3DTexture* t) { return t ? static_cast<float>(t->imageHeight) : 0.0f; }

IDirect3DDevice9* AppearanceDevice() { return ostrel::graphic::restorer_device(); }

}  // namespace

// Halves go away from zero: 2.5 becomes 3 and -2.5 becomes -3. Adding 0.5 to a negative number
// before the cast would give -2 instead.
int Round(float v) { return v < 0 ? static_cast<int>(v - 0.5f) : static_cast<int>(v + 0.5f); }
POINT Round(float x, float y) { return POINT{Round(x), Round(y)}; }

// Builds the matrix on the first call and keeps it. Code that changes x, y or scale afterwards
// must set matrix back to null, or the old matrix stays in use.
const D3DXMATRIX* STransform::GetMatrix() {
  if (matrix) return matrix;
  if (x == 0.0f && y == 0.0f && scale == 1.0f) {
    // The shared identity matrix is used by address, which lets TransformedRect recognise it by
    // comparing pointers and skip the arithmetic.
    matrix = ostrel::graphic::identity_matrix().get();
  } else {
    D3DXMATRIX s, t;
    D3DXMatrixScaling(&s, scale, scale, 1.0f);
    D3DXMatrixTranslation(&t, x, y, 0.0f);
    // Scaling comes first, so the offset itself is not scaled: with scale 2 and x 5, a local 10
    // lands at 25, not at 30.
    storage = s * t;
    matrix = &storage;
  }
  return matrix;
}

// The pointer must be the diffuse field of an appearance_vertex_t, since the colouring steps on by
// whole vertices from there.
void STransform::Colour(std::uint32_t* first, int count) const { SetColours(first, count, WhiteWithAlpha(alpha)); }

// The result is false whatever happens, so it does not tell whether vertices were coloured.
bool FillVertexAlpha(const SAppearanceParam& param, std::uint32_t* first, int count) {
  SetColours(first, count, WhiteWithAlpha(param.opacity));
  return false;
}

// Answers from the table while someone still holds the picture, and loads it otherwise. A failure
// returns null and is not remembered, so the next call tries again. The table holds weak
// references: once the last appearance lets go, the picture is freed.
std::shared_ptr<D3DTexture> GetFrameSetPicture(int index) {
  if (index < 0 || index > 5) return nullptr;
  struct slot_t {
    std::string name;
    std::weak_ptr<D3DTexture> picture;
  };
  // Pictures 0 to 3 are the frame's fill, sides, top and bottom, and corners; 4 and 5 serve the
  // buttons, and 4 the scroll bar too.
  static slot_t table[6] = {{"frame0", {}}, {"frame1", {}}, {"frame2", {}}, {"frame3", {}}, {"frame4", {}}, {"frame5", {}}};
  slot_t& slot = table[index];
  if (auto held = slot.picture.lock()) return held;
  std::lock_guard<std::recursive_mutex> lock(g_TextureLock);
  ostrel::graphic::texture_reduce_restorer_t full_size;
  com_ptr<D3DTexture> t;
  const std::string path = DataPathA(g_PathTableA, 18, slot.name.c_str());
  if (FAILED(D3DTexture::Get(path.c_str(), t.put(), 0, 0, D3DFMT_UNKNOWN, D3DPOOL_MANAGED)) || !t) return nullptr;
  if (!t->Texture2D()) return nullptr;
  // detach gives up the com_ptr's reference, so the shared_ptr becomes its one owner; with get in
  // its place both would release it.
  std::shared_ptr<D3DTexture> picture(t.detach(), smart_ptr::releaser_t());
  slot.picture = picture;
  return picture;
}

// ---- CAppearance ---------------------------------------------------------------------

CAppearance::CAppearance() {
  appearance_counts_t& c = AppearanceCounts();
  id = ++c.serial;
  ++c.live;
}

// Numbering starts again at 1 only when no appearance is left, so a new id does not repeat that of
// a living one.
CAppearance::~CAppearance() {
  appearance_counts_t& c = AppearanceCounts();
  if (--c.live == 0) c.serial = 0;
}

// The flag is cleared before Update runs, so an Update that sets it again gets another rebuild at
// the next Render.
void CAppearance::Render(STransform& transform) {
  if (dirty) {
    dirty = false;
    Update();
  }
  Draw(transform);
}

// ---- Frames ------------------------------------------------------------------------

CFrameAppearance::CFrameAppearance(float w, float h)
    : width(w), height(h), scale(static_cast<float>(ui::ScreenMetrics().screen_scale)) {}

// This setter and the two below raise dirty but do not lower it; that is left to Render. Setting
// the value already held causes no rebuild.
void CFrameAppearance::SetScale(float s) {
  if (s != scale || dirty) dirty = true;
  scale = s;
}
void CFrameAppearance::SetAlpha(float a) {
  if (a != alpha || dirty) dirty = true;
  alpha = a;
}
void CFrameAppearance::SetSize(float w, float h) {
  if (w != width || h != height || dirty) dirty = true;
  width = w;
  height = h;
}

namespace {

// Two opposite corners are enough, because the transform scales and moves but does not turn. The
// casts cut toward zero: 10.9 becomes 10.
void TransformedRect(RECT* out, STransform& t, float l, float tp, float r, float b) {
  const D3DXMATRIX* m = t.GetMatrix();
  D3DXVECTOR3 a(l, tp, 0.0f), c(r, b, 0.0f);
  if (m != ostrel::graphic::identity_matrix().get()) {
    D3DXVec3TransformCoord(&a, &a, m);
    D3DXVec3TransformCoord(&c, &c, m);
  }
  *out = RECT{static_cast<LONG>(a.x), static_cast<LONG>(a.y), static_cast<LONG>(c.x), static_cast<LONG>(c.y)};
}

}  // namespace

// The content area alone; the borders lie outside it, at negative coordinates and beyond width and
// height.
void CFrameAppearance::GetRect(RECT* out, STransform& transform) { TransformedRect(out, transform, 0, 0, width, height); }

// The index lists are written once, for all four quads a part can hold: quad 1 gets 4, 5, 6, 6, 7,
// 4. Later rebuilds change the vertices and count, and count decides how much of the list is
// drawn.
CStandardFrameAppearance::CStandardFrameAppearance(float w, float h) : CFrameAppearance(w, h) {
  for (int i = 0; i < 4; ++i) {
    parts[i].picture = GetFrameSetPicture(i);
    for (int q = 0; q < 4; ++q) {
      static constexpr std::uint16_t kQuad[6] = {0, 1, 2, 2, 3, 0};
      for (int k = 0; k < 6; ++k) parts[i].indices[q * 6 + k] = static_cast<std::uint16_t>(kQuad[k] + 4 * q);
    }
    for (appearance_vertex_t& v : parts[i].out) v = appearance_vertex_t{0, 0, 0, 1.0f, 0xFFFFFFFFu, 0, 0};
  }
}

CStandardFrameAppearance::~CStandardFrameAppearance() = default;

// The frame's own size wins, then the metrics file, where 0 means unset. If both are silent the
// answer is kNotGiven, which callers must test for before calculating with it.
void CStandardFrameAppearance::GetCornerSize(int* w, int* h) const {
  const MainFrameMetrics& m = GetMainFrameMetrics();
  *w = corner_width != kNotGiven ? corner_width : m.values[0] != 0 ? m.values[0] : kNotGiven;
  *h = corner_height != kNotGiven ? corner_height : m.values[1] != 0 ? m.values[1] : kNotGiven;
}

// Tells how far the fill reaches past the content on each side, so a larger inset gives a smaller
// result. With a corner of 16, an inset of 4 and scale 1, the left side gives 11 and the right
// side 12.
void CStandardFrameAppearance::GetInsets(float* l, float* t, float* r, float* b) const {
  int cw = 0, ch = 0;
  GetCornerSize(&cw, &ch);
  // One missing dimension makes both come from the pictures: half the corner picture, or without
  // it half the side picture's width and half the top picture's height.
  if (cw == kNotGiven || ch == kNotGiven) {
    const D3DTexture* corners = parts[3].picture.get();
    cw = static_cast<int>((corners ? DisplayWidth(corners) : DisplayWidth(parts[1].picture.get())) / 2);
    ch = static_cast<int>((corners ? DisplayHeight(corners) : DisplayHeight(parts[2].picture.get())) / 2);
  }
  const MainFrameMetrics& m = GetMainFrameMetrics();
  const auto pick = [](int given, int metric) { return given != kNotGiven ? given : metric; };
  const float s = scale;
  *l = (cw - pick(inset_left, m.values[2])) * s - 1;
  *t = (ch - pick(inset_top, m.values[3])) * s - 1;
  *r = (cw - pick(inset_right, m.values[4])) * s;
  *b = (ch - pick(inset_bottom, m.values[5])) * s;
}

// This is the area of the fill, which ends short of the border's outer edge by the scaled inset.
void CStandardFrameAppearance::GetFrameRect(RECT* out, STransform& transform) {
  float l, t, r, b;
  GetInsets(&l, &t, &r, &b);
  TransformedRect(out, transform, -l, -t, width + r, height + b);
}

// The backdrop is drawn in the colour pass alone.
bool CStandardFrameAppearance::MasksNothing() const {
  return std::none_of(std::begin(parts), std::end(parts), [](const frame_part_t& p) { return p.picture != nullptr; });
}

// Appends a quad with its corners clockwise from the top left, the order the index list expects. A
// part has room for four; a fifth is dropped.
void CStandardFrameAppearance::AddQuad(frame_part_t& part, float l, float t, float r, float b, float u0, float v0,
                                       float u1, float v1) {
  const int k = part.count * 4;
  if (part.count >= 4) return;
  // Direct3D 9 puts pixel centres on whole coordinates, hence the half pixel: 10.3 becomes 9.5.
  // Edges given the same number snap alike, so neighbouring quads meet without a seam.
  l = PixelEdge(l), t = PixelEdge(t), r = PixelEdge(r), b = PixelEdge(b);
  part.local[k + 0] = D3DXVECTOR3(l, t, 0.0f);
  part.local[k + 1] = D3DXVECTOR3(r, t, 0.0f);
  part.local[k + 2] = D3DXVECTOR3(r, b, 0.0f);
  part.local[k + 3] = D3DXVECTOR3(l, b, 0.0f);
  const float uv[4][2] = {{u0, v0}, {u1, v0}, {u1, v1}, {u0, v1}};
  for (int i = 0; i < 4; ++i) {
    part.uv[k + i][0] = uv[i][0];
    part.uv[k + i][1] = uv[i][1];
  }
  ++part.count;
}

// Lays out nine quads at most: one fill, two sides, top and bottom, and four corners. The counts
// must be cleared first, or AddQuad would find the parts full after a few rebuilds. A part without
// a picture keeps count 0 and DrawPart passes over it.
void CStandardFrameAppearance::Update() {
  for (frame_part_t& p : parts) p.count = 0;
  const float W = static_cast<float>(Round(width)), H = static_cast<float>(Round(height));
  float l, t, r, b;
  GetInsets(&l, &t, &r, &b);
  int cw = 0, ch = 0;
  GetCornerSize(&cw, &ch);
  const float s = scale;
  if (D3DTexture* p = parts[0].picture.get()) {
    const float x0 = static_cast<float>(Round(-l)), y0 = static_cast<float>(Round(-t));
    const float x1 = static_cast<float>(Round(W + r)), y1 = static_cast<float>(Round(H + b));
    // The fill repeats its picture rather than stretching it: 300 pixels across, at scale 1.5 and
    // with a picture 100 wide, give a u of 2, so two copies.
    if (x1 > x0 && y1 > y0 && DisplayWidth(p) > 0 && DisplayHeight(p) > 0)
      AddQuad(parts[0], x0, y0, x1, y1, 0, 0, (x1 - x0) / (s * DisplayWidth(p)), (y1 - y0) / (s * DisplayHeight(p)));
  }
  if (D3DTexture* p = parts[1].picture.get(); p && H > 0 && DisplayWidth(p) > 0 && DisplayHeight(p) > 0) {
    const float raw = cw != kNotGiven ? static_cast<float>(cw) : DisplayWidth(p) / 2;
    // The picture's left strip serves the left side and its right strip the right one: 16 of 32
    // pixels give a share of 0.5. Down the side it repeats, so a height of 100 over a picture 32
    // high gives 3.125 copies.
    const float thick = raw * s, share = raw / DisplayWidth(p), v1 = H / DisplayHeight(p);
    AddQuad(parts[1], -thick, 0, 0, H, 0, 0, share, v1);
    AddQuad(parts[1], W, 0, W + thick, H, 1 - share, 0, 1, v1);
  }
  if (D3DTexture* p = parts[2].picture.get(); p && W > 0 && DisplayWidth(p) > 0 && DisplayHeight(p) > 0) {
    const float raw = ch != kNotGiven ? static_cast<float>(ch) : DisplayHeight(p) / 2;
    const float thick = raw * s, share = raw / DisplayHeight(p), u1 = W / DisplayWidth(p);
    AddQuad(parts[2], 0, -thick, W, 0, 0, 0, u1, share);
    AddQuad(parts[2], 0, H, W, H + thick, 0, 1 - share, u1, 1);
  }
  // Corners do not depend on the content's size, so they are laid out even when width or height is
  // 0 and the sides are left out.
  if (D3DTexture* p = parts[3].picture.get(); p && DisplayWidth(p) > 0 && DisplayHeight(p) > 0) {
    const float rw = cw != kNotGiven ? static_cast<float>(cw) : DisplayWidth(p) / 2;
    const float rh = ch != kNotGiven ? static_cast<float>(ch) : DisplayHeight(p) / 2;
    const float sw = rw * s, sh = rh * s, a = rw / DisplayWidth(p), c = rh / DisplayHeight(p);
    AddQuad(parts[3], -sw, -sh, 0, 0, 0, 0, a, c);
    AddQuad(parts[3], W, -sh, W + sw, 0, 1 - a, 0, 1, c);
    AddQuad(parts[3], -sw, H, 0, H + sh, 0, 1 - c, a, 1);
    AddQuad(parts[3], W, H, W + sw, H + sh, 1 - a, 1 - c, 1, 1);
  }
  for (frame_part_t& p : parts)
    for (int i = 0; i < p.count * 4; ++i) {
      // Texture coordinates are settled here; the screen positions are filled in by DrawPart for
      // every draw.
      p.out[i].u = p.uv[i][0];
      p.out[i].v = p.uv[i][1];
      p.out[i].diffuse = 0xFFFFFFFFu;
    }
}

// Leaves its picture bound to stage 0 and relies on Draw's scopes for the vertex format, the
// wrapping and the return of the earlier texture, so it has to be called from inside them.
void CStandardFrameAppearance::DrawPart(frame_part_t& part, const D3DXMATRIX* m, float a) {
  IDirect3DDevice9* d = AppearanceDevice();
  if (!d || part.count == 0 || a <= 0.0f || !part.picture || !part.picture->Texture2D()) return;
  d->SetTexture(0, part.picture->Texture2D());
  const int n = part.count * 4;
  for (int i = 0; i < n; ++i) {
    D3DXVECTOR3 p;
    D3DXVec3TransformCoord(&p, &part.local[i], m);
    part.out[i].x = p.x;
    part.out[i].y = p.y;
    part.out[i].z = p.z;
    // The positions are already in screen space, and an rhw of 1 makes the device take them
    // without perspective.
    part.out[i].rhw = 1.0f;
  }
  SetColours(part.out, n, WhiteWithAlpha(a));
  d->DrawIndexedPrimitiveUP(D3DPT_TRIANGLELIST, 0, static_cast<UINT>(n), static_cast<UINT>(part.count * 2),
                            part.indices, D3DFMT_INDEX16, part.out, sizeof(appearance_vertex_t));
}

void CStandardFrameAppearance::Draw(STransform& transform) {
  STransform t = transform;
  // The copy gets its own opacity, so the caller's transform is not dimmed. Clearing the cached
  // pointer makes the copy build its matrix from its own fields.
  t.matrix = nullptr;
  if (alpha != 1.0f) t.alpha *= alpha;
  if (t.alpha <= 0.0f) return;
  const D3DXMATRIX* m = t.GetMatrix();
  // Fill and sides have texture coordinates beyond 1 wherever they repeat; without wrapping the
  // repeats would be lost.
  address_u_scope_t wrap_u(D3DTADDRESS_WRAP);
  address_v_scope_t wrap_v(D3DTADDRESS_WRAP);
  ostrel::graphic::fvf_restorer_t fvf(kAppearanceFvf);
  ostrel::graphic::texture_restorer_t texture;
  // At an overall scale of 1 texels and pixels match and point sampling keeps them sharp; any
  // other scale is smoothed.
  const DWORD filter = t.scale * scale != 1.0f ? D3DTEXF_LINEAR : D3DTEXF_POINT;
  // Goes before the fill so that the fill lies on top of it. Without a fill quad the box stays
  // empty.
  if (backdrop && !mask) {
    RECT box{};
    if (parts[0].count > 0) {
      float x0 = FLT_MAX, y0 = FLT_MAX, x1 = -FLT_MAX, y1 = -FLT_MAX;
      for (int i = 0; i < 4; ++i) {
        D3DXVECTOR3 p;
        D3DXVec3TransformCoord(&p, &parts[0].local[i], m);
        x0 = std::min(x0, p.x), y0 = std::min(y0, p.y), x1 = std::max(x1, p.x), y1 = std::max(y1, p.y);
      }
      // Rounds outward, so pixels the fill covers in part are inside the box.
      box = RECT{static_cast<LONG>(std::floor(x0)), static_cast<LONG>(std::floor(y0)), static_cast<LONG>(std::ceil(x1)),
                 static_cast<LONG>(std::ceil(y1))};
    }
    DrawBokeh(backdrop_handle, box, t.alpha);
  }
  DrawPart(parts[0], m, t.alpha);
  // Opened after the fill, which is therefore drawn with the filter already in force; sides and
  // corners get the one chosen above.
  ostrel::graphic::filter_restorer_t filtered(filter);
  for (int i = 1; i < 4; ++i) DrawPart(parts[i], m, t.alpha);
}

// ---- Pictures ----------------------------------------------------------------------

CImageAppearance::CImageAppearance() {
  for (appearance_vertex_t& v : out) v = appearance_vertex_t{0, 0, 0, 1.0f, 0xFFFFFFFFu, 0, 0};
}

CImageAppearance::~CImageAppearance() = default;

// The rectangle is left, top, right, bottom in picture pixels, and null means the whole picture. A
// picture without a texture empties the appearance and returns false; Draw then does nothing. The
// position px, py is left alone.
bool CImageAppearance::SetPicture(const std::shared_ptr<D3DTexture>& p, const float* rect) {
  texture = com_ptr<IDirect3DTexture9>::share(p ? p->Texture2D() : nullptr);
  picture = p;
  if (!texture) {
    whole = true;
    std::fill(source, source + 4, 0.0f);
    scale_u = scale_v = 1.0f;
    return false;
  }
  const float dw = DisplayWidth(p.get()), dh = DisplayHeight(p.get());
  TextureCoordinateScales(*p, &scale_u, &scale_v);
  dirty = true;
  if (rect) {
    std::copy(rect, rect + 4, source);
    whole = false;
  } else {
    source[0] = source[1] = 0.0f;
    source[2] = dw;
    source[3] = dh;
    whole = true;
  }
  return true;
}

// The right and bottom edges are measured from the rounded left and top, so the size does not vary
// with the position's fraction: px 10.4 and a width of 20 give 10 to 30.
void CImageAppearance::Update() {
  if (!texture) return;
  const float left = static_cast<float>(Round(px)), top = static_cast<float>(Round(py));
  const float right = static_cast<float>(Round(left + source[2] - source[0]));
  const float bottom = static_cast<float>(Round(top + source[3] - source[1]));
  const float xs[4] = {left, right, right, left}, ys[4] = {top, top, bottom, bottom};
  const float us[4] = {source[0], source[2], source[2], source[0]}, vs[4] = {source[1], source[1], source[3], source[3]};
  for (int i = 0; i < 4; ++i) {
    local[i] = D3DXVECTOR3(xs[i] - 0.5f, ys[i] - 0.5f, 0.0f);
    out[i].u = us[i] * scale_u;
    out[i].v = vs[i] * scale_v;
    out[i].diffuse = 0xFFFFFFFFu;
  }
}

void CImageAppearance::Draw(STransform& transform) {
  IDirect3DDevice9* d = AppearanceDevice();
  if (!d || !texture || transform.alpha <= 0.0f) return;
  ostrel::graphic::fvf_restorer_t fvf(kAppearanceFvf);
  ostrel::graphic::texture_restorer_t keep;
  d->SetTexture(0, texture);
  const D3DXMATRIX* m = transform.GetMatrix();
  for (int i = 0; i < 4; ++i) {
    D3DXVECTOR3 p;
    D3DXVec3TransformCoord(&p, &local[i], m);
    out[i].x = p.x, out[i].y = p.y, out[i].z = p.z, out[i].rhw = 1.0f;
  }
  transform.Colour(&out[0].diffuse, 4);
  // Two triangles fanned from the first vertex cover the quad, which holds only while the corners
  // are stored in order around it.
  d->DrawPrimitiveUP(D3DPT_TRIANGLEFAN, 2, out, sizeof(appearance_vertex_t));
}

// ---- Buttons ------------------------------------------------------------------------

void CStandardButtonAppearance::SetKind(int kind) {
  // An unknown kind, or a picture that can't be loaded, leaves the button with the images it had.
  if (kind < 0 || kind > 3) return;
  const std::shared_ptr<D3DTexture> p = GetFrameSetPicture(kind == 0 || kind == 2 ? 4 : 5);
  if (!p) return;
  const float w = DisplayWidth(p.get()), h = DisplayHeight(p.get());
  float r[4];
  // Kinds 0 and 2 take the lower right and lower left quarter of picture 4, kinds 1 and 3 the left
  // and right half of picture 5, each less a pixel at its edges. For a picture of 64 by 64, kind 0
  // is 33, 33, 63, 63.
  switch (kind) {
    case 0: r[0] = 1 + w / 2, r[1] = 1 + h / 2, r[2] = w - 1, r[3] = h - 1; break;
    case 2: r[0] = 1, r[1] = 1 + h / 2, r[2] = w / 2 - 1, r[3] = h - 1; break;
    case 1: r[0] = 1, r[1] = 1, r[2] = w / 2 - 1, r[3] = h - 1; break;
    default: r[0] = 1 + w / 2, r[1] = 1, r[2] = w - 1, r[3] = h - 1; break;
  }
  const float sw = r[2] - r[0], sh = r[3] - r[1];
  const float offsets[3][2] = {{0, 0}, {1, 2}, {-1, -2}};
  for (int i = 0; i < 3; ++i) {
    images[i].SetPicture(p, r);
    // The button is centred on the origin and each state shifts it a little: with a width and
    // height of 30, state 1 stands at -14, -13 instead of -15, -15.
    images[i].px = -sw / 2 + offsets[i][0];
    images[i].py = -sh / 2 + offsets[i][1];
    // px and py are plain fields, so code that moves an image must raise its flag itself.
    images[i].dirty = true;
  }
}

// Goes through the image's Render, not its Draw, because each of the three images keeps its own
// dirty flag and may not have been built yet.
void CStandardButtonAppearance::Draw(STransform& transform) { images[std::clamp(state, 0, 2)].Render(transform); }

bool CStandardButtonAppearance::MasksNothing() const {
  return std::none_of(std::begin(images), std::end(images), [](const CImageAppearance& i) { return i.texture != nullptr; });
}

// Follows the image of the current state, so the area that can be hit shifts with it. Without a
// picture it is empty and HitTest fails.
void CStandardButtonAppearance::GetRect(RECT* out, STransform& transform) {
  const CImageAppearance& i = images[std::clamp(state, 0, 2)];
  TransformedRect(out, transform, i.px, i.py, i.px + i.source[2] - i.source[0], i.py + i.source[3] - i.source[1]);
}

namespace {

// Right and bottom are outside: 0 to 10 holds 0 but not 10. Rectangles that touch do not share a
// point, and an empty one holds none.
bool RectHolds(const RECT& r, POINT p) { return r.left <= p.x && p.x < r.right && r.top <= p.y && p.y < r.bottom; }

}  // namespace

bool CStandardButtonAppearance::HitTest(POINT point, STransform& transform) {
  RECT r{};
  GetRect(&r, transform);
  return RectHolds(r, point);
}

// ---- Scroll bars ----------------------------------------------------------------------

bool CScrollBarAppearance::HitThumb(POINT p, STransform& t) {
  RECT r{};
  GetThumbRect(&r, t);
  return RectHolds(r, p);
}
// In the standard bar the track also spans the thumb and both page areas, so a hit here does not
// tell which of them was meant.
bool CScrollBarAppearance::HitTrack(POINT p, STransform& t) {
  RECT r{};
  GetTrackRect(&r, t);
  return RectHolds(r, p);
}
bool CScrollBarAppearance::HitPageUp(POINT p, STransform& t) {
  RECT r{};
  GetPageUpRect(&r, t);
  return RectHolds(r, p);
}
bool CScrollBarAppearance::HitPageDown(POINT p, STransform& t) {
  RECT r{};
  GetPageDownRect(&r, t);
  return RectHolds(r, p);
}

namespace {

// One index list for every scroll bar: three quads of two triangles.
const std::uint16_t* ScrollBarIndices() {
  static const quad_batch_t<3> batch;
  return batch.indices;
}

}  // namespace

// A negative position starts at 0. Geometry and hit areas are worked out for a vertical bar and
// turned by the rotation matrix afterwards.
CStandardScrollBarAppearance::CStandardScrollBarAppearance(int o, float l, int p)
    : orientation(o), length(l), position(std::max(p, 0)), picture(GetFrameSetPicture(4)) {
  ScrollBarIndices();
  D3DXMatrixIdentity(&rotation);
  for (appearance_vertex_t& v : out) v = appearance_vertex_t{0, 0, 0, 1.0f, 0xFFFFFFFFu, 0, 0};
}

// Orientation 1 turns the bar by minus a quarter, which takes a point x, y to y, -x: the end at 0,
// 100 moves to 100, 0, so the bar runs from left to right. A change of orientation takes effect
// once matrix_dirty is raised.
void CStandardScrollBarAppearance::RebuildMatrix() {
  if (!matrix_dirty) return;
  matrix_dirty = false;
  if (orientation == 1) D3DXMatrixRotationZ(&rotation, static_cast<float>(-std::acos(-1.0) / 2));
  else D3DXMatrixIdentity(&rotation);
}

float CStandardScrollBarAppearance::ThumbStart() const {
  // A bar whose range is empty keeps its thumb at the start rather than
  // dividing by zero.
  const int range = maximum - minimum;
  if (range == 0) return 0.0f;
  // page is the thumb's share of the length. With length 200, page 0.25 and a range of 0 to 10,
  // position 5 gives 5 * 150 / 10 = 75; position 10 gives 150, and the thumb ends exactly at 200.
  return static_cast<float>(position - minimum) * (length - length * page) / static_cast<float>(range);
}

// Turns a stretch y0 to y1 along the bar into a screen rectangle. The extents are multiples of
// half the picture's width. The quarter turn can swap which corner is smaller, hence the min and
// max at the end.
void CStandardScrollBarAppearance::Along(float y0, float y1, RECT* r, STransform& t) {
  RebuildMatrix();
  const float cw = picture ? DisplayWidth(picture.get()) : 16.0f, ch = picture ? DisplayHeight(picture.get()) : 16.0f;
  const float a = cw / 2;
  (void)ch;
  D3DXVECTOR3 p0(ox - a * extent_left, oy + y0, 0.0f), p1(ox + a * extent_right, oy + y1, 0.0f);
  D3DXVec3TransformCoord(&p0, &p0, &rotation);
  D3DXVec3TransformCoord(&p1, &p1, &rotation);
  const D3DXMATRIX* m = t.GetMatrix();
  D3DXVec3TransformCoord(&p0, &p0, m);
  D3DXVec3TransformCoord(&p1, &p1, m);
  // The quarter turn leaves coordinates a hair off whole pixels.
  const auto whole = [](float v) { return static_cast<LONG>(std::lround(v)); };
  *r = RECT{whole(std::min(p0.x, p1.x)), whole(std::min(p0.y, p1.y)), whole(std::max(p0.x, p1.x)),
            whole(std::max(p0.y, p1.y))};
}

// The four rectangles count a missing picture as 16 by 16, so the bar still has areas to hit.
void CStandardScrollBarAppearance::GetThumbRect(RECT* r, STransform& t) {
  const float b = (picture ? DisplayHeight(picture.get()) : 16.0f) / 2, T = ThumbStart();
  Along(T - b * extent_top, T + length * page + b * extent_bottom, r, t);
}
void CStandardScrollBarAppearance::GetTrackRect(RECT* r, STransform& t) {
  const float b = (picture ? DisplayHeight(picture.get()) : 16.0f) / 2;
  Along(-b * extent_top, length + b * extent_bottom, r, t);
}
// Ends at the very number where the thumb's rectangle begins, so the two neither overlap nor leave
// a gap; GetPageDownRect does the same at the other end.
void CStandardScrollBarAppearance::GetPageUpRect(RECT* r, STransform& t) {
  const float b = (picture ? DisplayHeight(picture.get()) : 16.0f) / 2;
  Along(-b * extent_top, ThumbStart() - b * extent_top, r, t);
}
void CStandardScrollBarAppearance::GetPageDownRect(RECT* r, STransform& t) {
  const float b = (picture ? DisplayHeight(picture.get()) : 16.0f) / 2;
  Along(ThumbStart() + length * page + b * extent_bottom, length + b * extent_bottom, r, t);
}

// Builds up to three quads, the thumb's body and its two caps. Returning early with count 0 makes
// Draw skip the bar.
void CStandardScrollBarAppearance::Update() {
  count = 0;
  if (!picture || !picture->Texture2D()) return;
  RebuildMatrix();
  const float cw = DisplayWidth(picture.get()), ch = DisplayHeight(picture.get());
  // Half the picture's width, centred on ox: a picture 32 wide gives -8 to 8 around it.
  const float x0 = ox - static_cast<float>(static_cast<int>(cw / 4)), x1 = x0 + cw / 2;
  const float T = ThumbStart();
  const auto quad = [&](float start, float len, float u0, float v0, float u1, float v1) {
    const int k = count * 4;
    const float y0 = oy + start, y1 = y0 + len;
    local[k + 0] = D3DXVECTOR3(x0, y0, 0.0f);
    local[k + 1] = D3DXVECTOR3(x1, y0, 0.0f);
    local[k + 2] = D3DXVECTOR3(x1, y1, 0.0f);
    local[k + 3] = D3DXVECTOR3(x0, y1, 0.0f);
    const float uv[4][2] = {{u0, v0}, {u1, v0}, {u1, v1}, {u0, v1}};
    for (int i = 0; i < 4; ++i) out[k + i] = appearance_vertex_t{0, 0, 0, 1.0f, 0xFFFFFFFFu, uv[i][0], uv[i][1]};
    ++count;
  };
  int t = 0;
  // The body is left out when it rounds to 0 pixels. It samples as many rows as it is long up to a
  // limit and stretches beyond that: with a picture 64 high, 10 pixels use 10 rows, while 100
  // pixels use 29.
  if (length * page > 0 && (t = Round(length * page)) > 0)
    quad(T, static_cast<float>(t), 0.5f, 1.0f / ch, 1.0f,
         (static_cast<float>(std::min(static_cast<int>(ch / 2 - 2.5f), t)) + 1.0f) / ch);
  // The caps are a quarter of the picture high and lie outside the thumb's length, one before it
  // and one after; without a body they meet at T.
  quad(T - ch / 4, ch / 4, 0.0f, 0.0f, 0.5f, 0.25f);
  quad(t > 0 ? T + static_cast<float>(t) : T, ch / 4, 0.0f, 0.25f, 0.5f, 0.5f);
  // The turn is stored in the local vertices, so Draw has just the caller's transform to apply.
  for (int i = 0; i < count * 4; ++i) D3DXVec3TransformCoord(&local[i], &local[i], &rotation);
}

void CStandardScrollBarAppearance::Draw(STransform& transform) {
  IDirect3DDevice9* d = AppearanceDevice();
  if (!d || count == 0 || transform.alpha <= 0.0f || !picture || !picture->Texture2D()) return;
  ostrel::graphic::fvf_restorer_t fvf(kAppearanceFvf);
  ostrel::graphic::texture_restorer_t keep;
  d->SetTexture(0, picture->Texture2D());
  const D3DXMATRIX* m = transform.GetMatrix();
  for (int i = 0; i < count * 4; ++i) {
    D3DXVECTOR3 p;
    D3DXVec3TransformCoord(&p, &local[i], m);
    out[i].x = p.x, out[i].y = p.y, out[i].z = p.z, out[i].rhw = 1.0f;
  }
  transform.Colour(&out[0].diffuse, count * 4);
  d->DrawIndexedPrimitiveUP(D3DPT_TRIANGLELIST, 0, static_cast<UINT>(count * 4), static_cast<UINT>(count * 2),
                            ScrollBarIndices(), D3DFMT_INDEX16, out, sizeof(appearance_vertex_t));
}

// ---- Cursor ------------------------------------------------------------------------

void CCursorAppearance::SetSize(float w, float h) {
  if (w != width || h != height || dirty) dirty = true;
  width = w;
  height = h;
}

CStandardCursorAppearance::CStandardCursorAppearance(float w, float h) : CCursorAppearance(w, h) {
  for (cursor_vertex_t& v : out) v = cursor_vertex_t{0, 0, 0, 1.0f, 0};
  // The colours must be filled here because Draw reads them as they are when the cursor is steady.
  // A constructor can't reach a derived override, and the qualified name makes that plain.
  CStandardCursorAppearance::Reset();
}

void CStandardCursorAppearance::Update() {
  const float W = static_cast<float>(Round(width)), H = static_cast<float>(Round(height));
  local[0] = D3DXVECTOR3(-0.5f, -0.5f, 0.0f);
  local[1] = D3DXVECTOR3(W - 0.5f, -0.5f, 0.0f);
  local[2] = D3DXVECTOR3(W - 0.5f, H - 0.5f, 0.0f);
  local[3] = D3DXVECTOR3(-0.5f, H - 0.5f, 0.0f);
}

// Time 0 is the brightest point of the pulse. A steady cursor takes on the colour of a new state
// when this is called, since Draw refreshes the colours just for a pulsing one.
void CStandardCursorAppearance::Reset() {
  time = 0.0;
  const std::uint32_t c = state_colours[std::clamp(state, 0, 2)];
  std::fill(colours, colours + 4, c);
}

void CStandardCursorAppearance::Draw(STransform& transform) {
  const std::uint32_t base = state_colours[std::clamp(state, 0, 2)];
  const int base_alpha = static_cast<int>(base >> 24);
  if (transform.alpha <= 0.0f || base_alpha == 0) return;
  int a = base_alpha;
  if (!steady) {
    // The opacity follows the absolute cosine, full at time 0 and gone at about 0.785. A base of
    // 128 at time 0.5 gives 128 * 0.54, so 69.
    a = std::clamp(static_cast<int>(base_alpha / 255.0 * std::fabs(std::cos(2.0 * time)) * 255.0 + 0.5), 0, 255);
    if (a == 0) return;
    std::fill(colours, colours + 4, (static_cast<std::uint32_t>(a) << 24) | (base & 0x00FFFFFFu));
  }
  IDirect3DDevice9* d = AppearanceDevice();
  if (!d) return;
  dest_blend_scope_t blend(dest_blend);
  ostrel::graphic::fvf_restorer_t fvf(kCursorFvf);
  ostrel::graphic::texture_restorer_t keep;
  // These vertices have no texture coordinates, so a picture left bound by an earlier draw has to
  // be taken off for the plain colour to show.
  d->SetTexture(0, nullptr);
  const D3DXMATRIX* m = transform.GetMatrix();
  const float ta = transform.alpha;
  for (int i = 0; i < 4; ++i) {
    D3DXVECTOR3 p;
    D3DXVec3TransformCoord(&p, &local[i], m);
    const int ca = static_cast<int>(colours[i] >> 24);
    // The transform's opacity goes into the outgoing vertex, not back into colours, so repeated
    // draws do not fade the bar further: 128 at 0.5 is 64 each time.
    const int scaled = ta >= 1.0f ? ca : std::clamp(static_cast<int>(ca / 255.0 * ta * 255.0 + 0.5), 0, 255);
    out[i] = cursor_vertex_t{p.x, p.y, p.z, 1.0f, (static_cast<std::uint32_t>(scaled) << 24) | (colours[i] & 0x00FFFFFFu)};
  }
  d->DrawPrimitiveUP(D3DPT_TRIANGLEFAN, 2, out, sizeof(cursor_vertex_t));
}

}  // namespace menu2
