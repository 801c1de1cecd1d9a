/*
 * Draws the casters from the light into a texture, then draws the receivers again with that
 * texture to darken them. CreateShadowTargets and ShadowReceiverBox prepare the record; a frame
 * then runs RenderShadowScene, the map pass, the receive pass and EndShadowRender in that order.
 * RenderShadowScene saves the device states, works out the light's matrices and opens the effect,
 * and EndShadowRender undoes the states and the effect. Inside a pass, SetShadowMatrices hands the
 * effect the matrices for the current world transform. The saved states and target are file-wide
 * variables, so these sequences cannot be nested.
 */
#include "field/shadow_map.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <vector>

#include "field/material_extension.h"
#include "field/model.h"
#include "field/render_state.h"
#include "host/gpu/x/d3dx_mesh.h"
#include "platform/d3d/d3d_application.h"
#include "platform/d3d/d3d_effect.h"
#include "platform/d3d/d3d_mesh.h"
#include "platform/d3d/d3d_texture.h"

ShadowMapRecord::ShadowMapRecord()
    : boxMin(kFieldFloatMax, kFieldFloatMax, kFieldFloatMax), boxMax(-kFieldFloatMax, -kFieldFloatMax, -kFieldFloatMax) {
  for (D3DXMATRIX* m : {&lightProjection, &lightView, &passView, &passProjection, &passViewProjection})
    D3DXMatrixIdentity(m);
}

ShadowMapRecord::~ShadowMapRecord() = default;

bool ShadowMapFormat(D3DFORMAT& format) {
  if (!g_D3DApplication || !g_D3DApplication->direct3d) return false;
  const D3DApplication& app = *g_D3DApplication;
  for (D3DFORMAT f : {D3DFMT_R16F, D3DFMT_R32F})
    if (SUCCEEDED(app.direct3d->CheckDeviceFormat(app.adapter, D3DDEVTYPE_HAL, g_PresentParameters.BackBufferFormat,
                                                  D3DUSAGE_RENDERTARGET, D3DRTYPE_TEXTURE, f))) {
      format = f;
      return true;
    }
  return false;
}

HRESULT CreateShadowTargets(ShadowMapRecord& record, UINT width, UINT height) {
  D3DFORMAT format = D3DFMT_UNKNOWN;
  if (!ShadowMapFormat(format)) return D3DERR_NOTAVAILABLE;
  // The record lets go of the old map before the new one is made, so the two need not share video
  // memory. If creation fails the map stays empty, and both Begin functions answer E_FAIL.
  record.map = nullptr;
  com_ptr<D3DTexture> map;
  HRESULT hr = D3DTexture::CreateNew(map.put(), width, height, D3DUSAGE_RENDERTARGET, format, D3DPOOL_DEFAULT);
  if (FAILED(hr)) return hr;
  map->SetName("SHADOWMAP");
  record.map = std::move(map);
  record.depth = nullptr;
  com_ptr<D3DSurface> depth;
  hr = D3DSurface::CreateDepthStencilSurface(depth.put(), width, height, D3DFMT_D16, D3DMULTISAMPLE_NONE, 0, TRUE);
  if (FAILED(hr)) return hr;
  depth->SetName("SHADOWDEPTH");
  record.depth = std::move(depth);
  return S_OK;
}

// Widens the record's box by the vertices of the model's opaque receiver subsets. The box is never
// shrunk here, so calls for several models add up. Positions are used as the mesh stores them,
// without a frame's matrix.
void ShadowReceiverBox(ShadowMapRecord& record, CModel& model) {
  model.VisitSubsets(
      [&record](CModel*, D3DXFRAME*, D3DXMESHCONTAINER* c, SSubsetInfo* r, void*) {
        if (!c || !r) return 1;
        const bool opaque = r->blend == kBlendCopy || r->blend == kBlendCopyA || r->blend == kBlendCopyM ||
                            r->blend == kBlendMask || r->blend == kBlendAnti;
        if (!opaque || !r->extend || !(r->flags & kExtendReceiver)) return 1;
        // A skinned container's own mesh holds the skinned positions.
        ID3DXMesh* m = c->MeshData.pMesh;
        if (!m) return 1;
        const INT at = D3DMesh::FindDeclElement(m, D3DDECLUSAGE_POSITION, 0);
        void* data = nullptr;
        if (at < 0 || FAILED(m->LockVertexBuffer(D3DLOCK_READONLY, &data)) || !data) return 1;
        const DWORD stride = m->GetNumBytesPerVertex(), count = m->GetNumVertices();
        for (std::uint32_t v : r->vertices) {
          if (v >= count) continue;
          D3DXVECTOR3 p;
          // The position's byte offset: vertex 3 with a stride of 32 and the position at 0 starts
          // at byte 96.
          std::memcpy(&p, static_cast<const BYTE*>(data) + static_cast<std::size_t>(v) * stride + at, sizeof p);
          record.boxMin = {std::min(record.boxMin.x, p.x), std::min(record.boxMin.y, p.y), std::min(record.boxMin.z, p.z)};
          record.boxMax = {std::max(record.boxMax.x, p.x), std::max(record.boxMax.y, p.y), std::max(record.boxMax.z, p.z)};
        }
        m->UnlockVertexBuffer();
        return 1;
      },
      nullptr);
}

namespace {

using Polygon = std::vector<D3DXVECTOR3>;

// Keeps the part of the polygon where dot(plane.xyz, p) + plane.w >= 0, in out
// (whose room is reused from one clip to the next).
void ClipPolygon(const Polygon& in, const D3DXVECTOR4& plane, Polygon& out) {
  out.clear();
  const std::size_t n = in.size();
  for (std::size_t i = 0; i < n; ++i) {
    const D3DXVECTOR3& a = in[i];
    const D3DXVECTOR3& b = in[(i + 1) % n];
    const float da = plane.x * a.x + plane.y * a.y + plane.z * a.z + plane.w;
    const float db = plane.x * b.x + plane.y * b.y + plane.z * b.z + plane.w;
    if (da >= 0) out.push_back(a);
    // An edge whose ends lie on different sides adds its crossing: with da = 3 and db = -1 that is
    // 3/4 of the way from a to b. The differing signs keep da - db from being zero.
    if ((da >= 0) != (db >= 0)) out.push_back(a + (b - a) * (da / (da - db)));
  }
}

std::array<D3DXVECTOR3, 8> BoxCorners(const D3DXVECTOR3& lo, const D3DXVECTOR3& hi) {
  std::array<D3DXVECTOR3, 8> c;
  // The bits of the index choose the side, 1 for x, 2 for y and 4 for z, so corner 5 is hi.x,
  // lo.y, hi.z.
  for (int i = 0; i < 8; ++i) c[i] = {(i & 1) ? hi.x : lo.x, (i & 2) ? hi.y : lo.y, (i & 4) ? hi.z : lo.z};
  return c;
}

// The six faces of a hexahedron given by its corners in BoxCorners order.
using Quad = std::array<D3DXVECTOR3, 4>;
std::array<Quad, 6> HexFaces(const std::array<D3DXVECTOR3, 8>& c) {
  // Each quad goes round its face, so neighbours differ in one bit of their index, as in 0, 1, 3,
  // 2. In counting order the outline would cross itself and clip wrongly.
  return {Quad{c[0], c[1], c[3], c[2]}, Quad{c[4], c[6], c[7], c[5]}, Quad{c[0], c[4], c[5], c[1]},
          Quad{c[2], c[3], c[7], c[6]}, Quad{c[0], c[2], c[6], c[4]}, Quad{c[1], c[5], c[7], c[3]}};
}

// Where the ray from p along d leaves the box, when it meets it at t >= 0.
bool RayLeavesBox(const D3DXVECTOR3& p, const D3DXVECTOR3& d, const D3DXVECTOR3& lo, const D3DXVECTOR3& hi,
                  D3DXVECTOR3& exit) {
  float t0 = 0.0f, t1 = kFieldFloatMax;
  const float pa[3] = {p.x, p.y, p.z}, da[3] = {d.x, d.y, d.z}, la[3] = {lo.x, lo.y, lo.z}, ha[3] = {hi.x, hi.y, hi.z};
  for (int k = 0; k < 3; ++k) {
    // A ray parallel to these two sides cannot be divided by its direction; it misses unless it
    // starts between them.
    if (da[k] == 0.0f) {
      if (pa[k] < la[k] || pa[k] > ha[k]) return false;
      continue;
    }
    // Distances to the two sides: from 4 along -1 in a box from 0 to 10 they are 4 and -6, swapped
    // to -6 and 4. The latest entry and the earliest exit over the three axes end up in t0 and t1.
    float a = (la[k] - pa[k]) / da[k], b = (ha[k] - pa[k]) / da[k];
    if (a > b) std::swap(a, b);
    t0 = std::max(t0, a);
    t1 = std::min(t1, b);
    if (t0 > t1) return false;
  }
  exit = p + d * t1;
  return true;
}

// The camera's view of the box and the casters between it and the light.
std::vector<D3DXVECTOR3> FocusPoints(const D3DXMATRIX& viewProjection, const D3DXVECTOR3& lightDirection,
                                     const D3DXVECTOR3& lo, const D3DXVECTOR3& hi) {
  std::vector<D3DXVECTOR3> points;
  D3DXMATRIX inverse;
  if (!D3DXMatrixInverse(&inverse, nullptr, &viewProjection)) return points;
  std::array<D3DXVECTOR3, 8> frustum = BoxCorners({-1, -1, 0}, {1, 1, 1});
  for (D3DXVECTOR3& c : frustum) D3DXVec3TransformCoord(&c, &c, &inverse);
  // The frustum's planes from the columns of the view-projection (inside
  // where -w <= x, y <= w and 0 <= z <= w).
  auto column = [&viewProjection](int j) {
    return D3DXVECTOR4(viewProjection(0, j), viewProjection(1, j), viewProjection(2, j), viewProjection(3, j));
  };
  const D3DXVECTOR4 x = column(0), y = column(1), z = column(2), w = column(3);
  const D3DXVECTOR4 frustumPlanes[6] = {w + x, w - x, w + y, w - y, z, w - z};
  const D3DXVECTOR4 boxPlanes[6] = {{1, 0, 0, -lo.x}, {-1, 0, 0, hi.x}, {0, 1, 0, -lo.y},
                                    {0, -1, 0, hi.y}, {0, 0, 1, -lo.z}, {0, 0, -1, hi.z}};
  // Every corner of the intersection lies on a face of one body inside the
  // other. The shadow is projected every frame: the two polygons' room is
  // reused face after face.
  Polygon face, clipped;
  const auto clip_faces = [&](const std::array<Quad, 6>& faces, const D3DXVECTOR4 (&planes)[6]) {
    for (const Quad& quad : faces) {
      face.assign(quad.begin(), quad.end());
      for (const D3DXVECTOR4& p : planes) {
        ClipPolygon(face, p, clipped);
        face.swap(clipped);
      }
      points.insert(points.end(), face.begin(), face.end());
    }
  };
  clip_faces(HexFaces(frustum), boxPlanes);
  clip_faces(HexFaces(BoxCorners(lo, hi)), frustumPlanes);
  // The count is fixed first because the loop appends to the same list, and the added exits must
  // not send out rays of their own.
  const std::size_t seen = points.size();
  for (std::size_t i = 0; i < seen; ++i) {
    D3DXVECTOR3 exit;
    // The ray runs against the light, so the point added is the farthest place in the box from
    // which a caster can shade this one.
    if (RayLeavesBox(points[i], -lightDirection, lo, hi, exit)) points.push_back(exit);
  }
  return points;
}

void Extent(const std::vector<D3DXVECTOR3>& points, const D3DXMATRIX& m, D3DXVECTOR3& lo, D3DXVECTOR3& hi) {
  lo = {kFieldFloatMax, kFieldFloatMax, kFieldFloatMax};
  hi = -lo;
  for (D3DXVECTOR3 p : points) {
    D3DXVec3TransformCoord(&p, &p, &m);
    lo = {std::min(lo.x, p.x), std::min(lo.y, p.y), std::min(lo.z, p.z)};
    hi = {std::max(hi.x, p.x), std::max(hi.y, p.y), std::max(hi.z, p.z)};
  }
}

// The light looking along its direction at the whole box, orthographically.
void OrthographicLight(const D3DXVECTOR3& l, const D3DXVECTOR3& lo, const D3DXVECTOR3& hi, D3DXMATRIX& view,
                       D3DXMATRIX& projection) {
  const D3DXVECTOR3 centre = (lo + hi) * 0.5f;
  D3DXVECTOR3 up(0, 1, 0);
  // Within about 8 degrees of the vertical, the y axis is almost parallel to the light and gives
  // no reliable sideways axis.
  if (std::fabs(l.y) > 0.99f) up = D3DXVECTOR3(0, 0, 1);
  const D3DXVECTOR3 at = centre + l;
  D3DXMatrixLookAtLH(&view, &centre, &at, &up);
  const std::array<D3DXVECTOR3, 8> corners = BoxCorners(lo, hi);
  D3DXVECTOR3 a, b;
  Extent(std::vector<D3DXVECTOR3>(corners.begin(), corners.end()), view, a, b);
  // A flat box would make the projection divide by zero, so an empty side is widened to one unit.
  if (b.z - a.z <= 0.0f) b.z = a.z + 1.0f;
  if (b.x - a.x <= 0.0f) b.x = a.x + 1.0f;
  if (b.y - a.y <= 0.0f) b.y = a.y + 1.0f;
  D3DXMatrixOrthoOffCenterLH(&projection, a.x, b.x, a.y, b.y, a.z, b.z);
}

IDirect3DDevice9* ShadowDevice() { return g_D3DApplication ? g_D3DApplication->device : nullptr; }

ShadowMapRecord* Record() {
  ShadowMapRecord* r = GetFieldRenderState().shadowMap.get();
  return r && r->effect && r->effect->effect ? r : nullptr;
}

// Each state that SetStates changes is in this list, plus the cull mode. One added there must be
// added here too, or it stays changed after EndShadowRender.
constexpr D3DRENDERSTATETYPE kSavedShadowStates[] = {
    D3DRS_FOGENABLE, D3DRS_SPECULARENABLE,   D3DRS_LIGHTING,         D3DRS_DITHERENABLE,
    D3DRS_ZENABLE,   D3DRS_ZWRITEENABLE,     D3DRS_ALPHATESTENABLE,  D3DRS_ALPHABLENDENABLE,
    D3DRS_SRCBLEND,  D3DRS_DESTBLEND,        D3DRS_CULLMODE};
DWORD SavedShadowStates[std::size(kSavedShadowStates)];

// What the map pass found: put back by EndShadowMapPass.
struct SavedTarget {
  bool open = false;
  com_ptr<IDirect3DSurface9> target, depth;
  D3DVIEWPORT9 viewport{};
};
SavedTarget g_SavedTarget;

void SetStates(IDirect3DDevice9* d, bool zWrite, DWORD source, DWORD destination) {
  for (D3DRENDERSTATETYPE off : {D3DRS_FOGENABLE, D3DRS_SPECULARENABLE, D3DRS_LIGHTING, D3DRS_DITHERENABLE,
                                 D3DRS_ALPHATESTENABLE})
    d->SetRenderState(off, FALSE);
  d->SetRenderState(D3DRS_ZENABLE, D3DZB_TRUE);
  d->SetRenderState(D3DRS_ZWRITEENABLE, zWrite);
  d->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
  d->SetRenderState(D3DRS_SRCBLEND, source);
  d->SetRenderState(D3DRS_DESTBLEND, destination);
}

}  // namespace

// Fits a light space perspective shadow map: a perspective warp across the light's rays gives more
// texels to what is near the eye. Both matrices are filled either way; the result is true for the
// warp and false when the orthographic light is used instead.
bool ComputeLightProjection(const D3DXVECTOR3& eye, const D3DXVECTOR3& viewDirection,
                            const D3DXVECTOR3& lightDirection, const D3DXMATRIX& viewProjection,
                            const D3DXVECTOR3& boxMin, const D3DXVECTOR3& boxMax, D3DXMATRIX& lightView,
                            D3DXMATRIX& lightProjection) {
  D3DXVECTOR3 v, l;
  D3DXVec3Normalize(&v, &viewDirection);
  D3DXVec3Normalize(&l, &lightDirection);
  const std::vector<D3DXVECTOR3> points = FocusPoints(viewProjection, l, boxMin, boxMax);
  // Rounding can push the dot product just past 1, and the square root below would then get a
  // negative number.
  const double cosine = std::clamp(static_cast<double>(D3DXVec3Dot(&v, &l)), -1.0, 1.0);
  const double s = std::sqrt(1.0 - cosine * cosine);
  D3DXVECTOR3 side, u;
  D3DXVec3Cross(&side, &l, &v);
  // The part of the view direction at right angles to the light. It becomes the light view's y
  // axis, along which the warp works, and it vanishes when the camera looks along the light, hence
  // the test on s.
  D3DXVec3Cross(&u, &side, &l);
  if (points.empty() || s < 1e-3 || D3DXVec3Length(&u) < 1e-6f) {
    OrthographicLight(l, boxMin, boxMax, lightView, lightProjection);
    return false;
  }
  D3DXVec3Normalize(&u, &u);
  D3DXMATRIX view;
  const D3DXVECTOR3 ahead = eye + l;
  D3DXMatrixLookAtLH(&view, &eye, &ahead, &u);
  D3DXVECTOR3 lo, hi;
  Extent(points, view, lo, hi);
  const double d = std::fabs(static_cast<double>(hi.y) - lo.y);
  const double a = 10.0 / s;
  const double b = std::sqrt((d * s + a) * a);
  // Near and far distances of the warp along u. For s = 1 and d = 30, a is 10, b is sqrt(40 * 10)
  // = 20, n is 30 and f is 60. With d = 0 the two meet and the orthographic light takes over.
  const double n = (b + a) / s, f = n + d;
  if (!(f > n) || !std::isfinite(f)) {
    OrthographicLight(l, boxMin, boxMax, lightView, lightProjection);
    return false;
  }
  // The eye ends up n - 10 ahead of the warp's centre, which puts the near plane 10 ahead of the
  // eye.
  const D3DXVECTOR3 centre = eye - u * static_cast<float>(n - 10.0);
  const D3DXVECTOR3 centreAhead = centre + l;
  D3DXMatrixLookAtLH(&lightView, &centre, &centreAhead, &u);
  D3DXMATRIX warp;
  D3DXMatrixIdentity(&warp);
  // _24 copies y into w, so everything is divided by y. With n = 30 and f = 60, _22 is 3 and _42
  // is -120: y = 30 goes to (90 - 120) / 30 = -1 and y = 60 to (180 - 120) / 60 = 1.
  warp._22 = static_cast<float>((f + n) / (f - n));
  warp._24 = 1.0f;
  warp._42 = static_cast<float>(-2.0 * f * n / (f - n));
  warp._44 = 0.0f;
  // Every point must stay in front of the warp's centre.
  for (D3DXVECTOR3 p : points) {
    D3DXVec3TransformCoord(&p, &p, &lightView);
    // At zero or below, the divide by y would fail or mirror the point; written as a negation, the
    // test catches NaN too.
    if (!(p.y > 0.0f)) {
      OrthographicLight(l, boxMin, boxMax, lightView, lightProjection);
      return false;
    }
  }
  const D3DXMATRIX warped = lightView * warp;
  Extent(points, warped, lo, hi);
  if (!(hi.x > lo.x) || !(hi.y > lo.y) || !(hi.z > lo.z)) {
    OrthographicLight(l, boxMin, boxMax, lightView, lightProjection);
    return false;
  }
  D3DXMATRIX ortho;
  D3DXMatrixOrthoOffCenterLH(&ortho, lo.x, hi.x, lo.y, hi.y, lo.z, hi.z);
  lightProjection = warp * ortho;
  return true;
}

HRESULT RenderShadowScene() {
  IDirect3DDevice9* d = ShadowDevice();
  ShadowMapRecord* r = Record();
  if (!d || !r) return E_FAIL;
  for (std::size_t i = 0; i < std::size(kSavedShadowStates); ++i)
    d->GetRenderState(kSavedShadowStates[i], &SavedShadowStates[i]);
  ID3DXEffect* fx = r->effect->effect.get();
  fx->SetTechnique(fx->GetTechniqueByName("RenderShadowScene"));
  const D3DApplication& app = *g_D3DApplication;
  const D3DXVECTOR3 eye = app.eye;
  r->boxMin = {std::min(r->boxMin.x, eye.x), std::min(r->boxMin.y, eye.y), std::min(r->boxMin.z, eye.z)};
  r->boxMax = {std::max(r->boxMax.x, eye.x), std::max(r->boxMax.y, eye.y), std::max(r->boxMax.z, eye.z)};
  const D3DXMATRIX viewProjection = app.view * app.projection;
  const D3DXVECTOR3 light(r->light.Direction.x, r->light.Direction.y, r->light.Direction.z);
  ComputeLightProjection(eye, app.lookAt - eye, light, viewProjection, r->boxMin, r->boxMax, r->lightView,
                         r->lightProjection);
  return r->effect->Begin();
}

HRESULT BeginShadowMapPass() {
  IDirect3DDevice9* d = ShadowDevice();
  ShadowMapRecord* r = Record();
  if (!d || !r || !r->map || !r->map->Texture2D()) return E_FAIL;
  // A map pass still open is closed first, since its shadow map could otherwise be saved as the
  // target to go back to.
  EndShadowMapPass();
  g_SavedTarget.open = true;
  d->GetViewport(&g_SavedTarget.viewport);
  d->GetRenderTarget(0, g_SavedTarget.target.put());
  // Without a readable depth surface there is none to put back later.
  if (FAILED(d->GetDepthStencilSurface(g_SavedTarget.depth.put()))) g_SavedTarget.depth = nullptr;
  com_ptr<IDirect3DSurface9> surface;
  if (FAILED(r->map->Texture2D()->GetSurfaceLevel(0, surface.put()))) return E_FAIL;
  d->SetRenderTarget(0, surface.get());
  d->SetDepthStencilSurface(r->depth ? r->depth->surface.get() : nullptr);
  // Direct3D 9 resets the viewport when a render target is set, so this comes after it, and the
  // old viewport was read before.
  const D3DVIEWPORT9 full{0, 0, r->map->surfaceWidth, r->map->surfaceHeight, 0.0f, 1.0f};
  d->SetViewport(&full);
  d->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0x00FFFFFF, 1.0f, 0);
  SetStates(d, true, D3DBLEND_SRCALPHA, D3DBLEND_INVSRCALPHA);
  ID3DXEffect* fx = r->effect->effect.get();
  r->passProjection = r->lightProjection;
  fx->SetMatrix("mP", &r->passProjection);
  // SetShadowMatrices builds on passView and passViewProjection, so the light's matrices here make
  // the subsets appear as the light sees them; the receive pass puts the camera's in their place.
  r->passView = r->lightView;
  r->passViewProjection = r->passView * r->passProjection;
  return fx->BeginPass(0);
}

void EndShadowMapPass() {
  IDirect3DDevice9* d = ShadowDevice();
  if (!d || !g_SavedTarget.open) return;
  g_SavedTarget.open = false;
  if (g_SavedTarget.target) d->SetRenderTarget(0, g_SavedTarget.target.get());
  if (g_SavedTarget.depth) d->SetDepthStencilSurface(g_SavedTarget.depth.get());
  d->SetViewport(&g_SavedTarget.viewport);
  if (g_D3DApplication) g_D3DApplication->viewport = g_SavedTarget.viewport;
  // A reference kept to the back buffer would make a later device reset fail.
  g_SavedTarget.target = nullptr;
  g_SavedTarget.depth = nullptr;
  if (ShadowMapRecord* r = Record()) r->effect->effect->EndPass();
}

HRESULT BeginShadowReceivePass() {
  IDirect3DDevice9* d = ShadowDevice();
  ShadowMapRecord* r = Record();
  if (!d || !r || !r->map) return E_FAIL;
  // Multiplies the target by the effect's colour, so 1 leaves a pixel as it is and 0.5 halves it.
  SetStates(d, false, D3DBLEND_ZERO, D3DBLEND_SRCCOLOR);
  ID3DXEffect* fx = r->effect->effect.get();
  fx->SetTexture("ShadowTex", r->map->texture.get());
  fx->SetFloat("TexSize", static_cast<float>(r->map->surfaceWidth));
  d->GetTransform(D3DTS_VIEW, &r->passView);
  d->GetTransform(D3DTS_PROJECTION, &r->passProjection);
  fx->SetMatrix("mP", &r->passProjection);
  r->passViewProjection = r->passView * r->passProjection;
  fx->SetFloat("Bias", r->bias);
  return fx->BeginPass(1);
}

void EndShadowPass() {
  if (ShadowMapRecord* r = Record()) r->effect->effect->EndPass();
}

void EndShadowRender() {
  IDirect3DDevice9* d = ShadowDevice();
  ShadowMapRecord* r = Record();
  if (!d || !r) return;
  for (std::size_t i = 0; i < std::size(kSavedShadowStates); ++i)
    d->SetRenderState(kSavedShadowStates[i], SavedShadowStates[i]);
  r->effect->End();
}

// Call it after a Begin function, which sets the pass matrices, and once the subset's world
// transform is on the device. With wvp the effect gets one combined matrix; without it, world and
// view alone, while mP from the Begin function holds the projection.
void SetShadowMatrices(ShadowMapRecord& record, bool wvp, bool light) {
  IDirect3DDevice9* d = ShadowDevice();
  if (!d || !record.effect || !record.effect->effect) return;
  ID3DXEffect* fx = record.effect->effect.get();
  D3DXMATRIX world;
  d->GetTransform(D3DTS_WORLD, &world);
  if (light) {
    const D3DXMATRIX m = world * record.lightView * record.lightProjection;
    fx->SetMatrix("mLVP", &m);
  }
  if (wvp) {
    const D3DXMATRIX m = world * record.passViewProjection;
    fx->SetMatrix("mWVP", &m);
  } else {
    const D3DXMATRIX m = world * record.passView;
    fx->SetMatrix("mWV", &m);
  }
  D3DXMATRIX tex;
  DWORD flags = D3DTTFF_DISABLE;
  d->GetTextureStageState(0, D3DTSS_TEXTURETRANSFORMFLAGS, &flags);
  // With texture transforms off, the matrix on the device may be left over from another draw, so
  // identity takes its place.
  if (flags == D3DTTFF_DISABLE || FAILED(d->GetTransform(D3DTS_TEXTURE0, &tex))) D3DXMatrixIdentity(&tex);
  fx->SetMatrix("mTex0", &tex);
}
