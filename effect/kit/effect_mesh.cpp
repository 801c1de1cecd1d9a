/*
 * Builds indexed sphere and cylinder meshes on a shared grid, colours them by ring, draws them and
 * breaks them into flying triangles. CreateGrid makes the buffers and writes the indices, after
 * which the shape builders and colour setters reach the vertices through EditVertices, which locks
 * the buffer around a callback. CEffectModel wraps such a mesh as a timed effect: Update evaluates
 * its tracks from the base description and recolours the mesh when a packed colour or alpha
 * differs, and Draw sets the transforms and states before drawing. A mesh has to be built before
 * colouring or drawing has any effect on it.
 */
#include "effect/kit/effect_mesh.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <utility>
#include <vector>

#include "base/float_cast.h"
#include "base/log_print.h"
#include "base/sys_helpers.h"
#include "core/util/helpers.h"
#include "effect/billboard.h"
#include "effect/effect_camera.h"
#include "effect/effect_random.h"
#include "effect/effect_resources.h"
#include "effect/effect_state_guard.h"
#include "effect/vertex_mgr.h"
#include "platform/d3d/d3d_application.h"
#include "platform/d3d/d3d_texture.h"

namespace {

// One 255th, which takes a colour byte from 0..255 to 0..1.
constexpr float kMeshByteToUnit = 0.003921569f;
// 16-bit indices reach this many vertices.
constexpr std::uint64_t kMeshVertexLimit = 65536;

// A channel 0..1 as a byte, rounded to nearest.
std::uint32_t mesh_channel_byte(double v) {
  // Clamping first keeps a curve that overshoots from wrapping the byte; 0.5 gives 127.5 + 0.5 =
  // 128.
  const double c = std::clamp(v, 0.0, 1.0);
  return static_cast<std::uint32_t>(ostrel::saturate_to_int32(c * 255 + 0.5)) & 0xFF;
}

template <class Interface>
bool mesh_copy_leading(Interface* from, Interface* to, UINT bytes) {
  // Nothing to copy counts as success. It has to be settled before the locks, where a size of 0
  // means the whole buffer.
  if (bytes == 0) return true;
  void* src = nullptr;
  void* dst = nullptr;
  if (FAILED(from->Lock(0, 0, &src, 0))) return false;
  if (FAILED(to->Lock(0, 0, &dst, 0))) {
    // The source is already locked here, so it has to be released before giving up.
    from->Unlock();
    return false;
  }
  std::memcpy(dst, src, bytes);
  to->Unlock();
  from->Unlock();
  return true;
}

// One buffer to a new count, its leading elements kept.
template <class Buffer>
bool mesh_resize_buffer(Buffer& buffer, UINT count, UINT element_size) {
  if (count == buffer.m_count) return true;
  if (count == 0) {
    buffer.m_interface = nullptr;
    buffer.m_count = 0;
    return true;
  }
  // Create hands over a reference that the caller owns, and attach takes it without adding
  // another. The old buffer stays in place until the copy has succeeded, so a failure leaves both
  // buffer and count as they were.
  auto made = decltype(buffer.m_interface)::attach(buffer.Create(count));
  if (!made) return false;
  if (buffer.m_interface && buffer.m_count > 0 &&
      !mesh_copy_leading(buffer.m_interface.get(), made.get(), std::min(buffer.m_count, count) * element_size))
    return false;
  buffer.m_interface = std::move(made);
  buffer.m_count = count;
  return true;
}

// Runs from 0 at the first ring to 1 at the last; a mesh without rings reads 0 and avoids the
// division.
double mesh_ring_fraction(std::uint32_t r, std::uint32_t rings) { return rings ? static_cast<double>(r) / rings : 0.0; }

// Writes red, green, blue, alpha, the order in which ColorToARGB takes them back.
void mesh_unpack_color(std::uint32_t c, float* out) {
  out[0] = ((c >> 16) & 0xFF) * kMeshByteToUnit;
  out[1] = ((c >> 8) & 0xFF) * kMeshByteToUnit;
  out[2] = (c & 0xFF) * kMeshByteToUnit;
  out[3] = (c >> 24) * kMeshByteToUnit;
}

D3DXVECTOR3 mesh_normalized(const D3DXVECTOR3& v) {
  const float length = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
  // A zero vector has no direction and stays zero, which avoids a division by zero.
  return length > 0 ? v / length : D3DXVECTOR3(0, 0, 0);
}

// A texture coordinate pair through a texture matrix as the device reads a
// two-component coordinate: (u, v, 1, 0), so the third row moves it.
void mesh_transform_uv(float& u, float& v, const D3DXMATRIX& m) {
  // Both results are worked out before either is stored, since each needs the old u and v.
  const float nu = u * m._11 + v * m._21 + m._31;
  const float nv = u * m._12 + v * m._22 + m._32;
  u = nu;
  v = nv;
}

}  // namespace

IDirect3DVertexBuffer9* CBasicVertexBuffer::Create(UINT count) {
  IDirect3DDevice9* device = EffectDevice();
  if (!device) return nullptr;
  IDirect3DVertexBuffer9* buffer = nullptr;
  // A managed buffer keeps its contents across a device reset, so the mesh need not be rebuilt
  // then. The caller owns the returned reference.
  const HRESULT hr = device->CreateVertexBuffer(count * m_stride, 0, m_fvf, D3DPOOL_MANAGED, &buffer, nullptr);
  if (FAILED(hr)) {
    print_log("%s: %s", "CBasicVertexBuffer::Create", HResultToText(hr));
    return nullptr;
  }
  return buffer;
}

IDirect3DIndexBuffer9* CBasicIndexBuffer::Create(UINT count) {
  IDirect3DDevice9* device = EffectDevice();
  if (!device) return nullptr;
  IDirect3DIndexBuffer9* buffer = nullptr;
  // Managed like the vertex buffer, so the grid's indices also survive a device reset.
  const HRESULT hr = device->CreateIndexBuffer(count * m_indexSize, 0, static_cast<D3DFORMAT>(m_format),
                                               D3DPOOL_MANAGED, &buffer, nullptr);
  if (FAILED(hr)) {
    print_log("%s: %s", "CBasicIndexBuffer::Create", HResultToText(hr));
    return nullptr;
  }
  return buffer;
}

bool C3DModel::Resize(UINT vertex_count, UINT index_count) {
  if (!m_mesh) m_mesh = std::make_unique<EffectMeshRecord>();
  // Both buffers are tried even if the first fails, so a false result can leave one of them at its
  // new size.
  const bool vertices = mesh_resize_buffer(m_mesh->vertices, vertex_count, m_mesh->vertices.m_stride);
  const bool indices = mesh_resize_buffer(m_mesh->indices, index_count, m_mesh->indices.m_indexSize);
  return vertices && indices;
}

bool C3DModel::CreateGrid(std::uint32_t segments, std::uint32_t rings) {
  // Each ring has one vertex more than its segments, so the seam has two columns and u can run
  // through to 1. The count is taken in 64 bits so that large arguments cannot wrap below the
  // limit; 255 by 255 cells give exactly 65536 vertices, with 65535 as the highest index.
  const std::uint64_t vertex_count = (std::uint64_t{rings} + 1) * (std::uint64_t{segments} + 1);
  if (segments == 0 || rings == 0 || vertex_count > kMeshVertexLimit) {
    print_log("C3DModel::CreateGrid: no grid of %u x %u cells", segments, rings);
    return false;
  }
  m_segments = segments;
  m_rings = rings;
  // A new record drops the old buffers, so the resize below has nothing to carry over.
  m_mesh = std::make_unique<EffectMeshRecord>();
  const UINT index_count = segments * rings * 6;
  if (!Resize(static_cast<UINT>(vertex_count), index_count)) return false;
  void* data = nullptr;
  if (FAILED(m_mesh->indices.m_interface->Lock(0, 0, &data, 0))) return false;
  auto* out = static_cast<std::uint16_t*>(data);
  for (std::uint32_t r = 0; r < rings; ++r) {
    for (std::uint32_t s = 0; s < segments; ++s) {
      // `a` is the cell's corner on this ring and `b` the one on the next. With 4 segments the
      // first cell has a = 0 and b = 5, giving the triangles 0, 1, 5 and 1, 6, 5.
      const auto a = static_cast<std::uint16_t>(r * (segments + 1) + s);
      const auto b = static_cast<std::uint16_t>((r + 1) * (segments + 1) + s);
      *out++ = a;
      *out++ = static_cast<std::uint16_t>(a + 1);
      *out++ = b;
      *out++ = static_cast<std::uint16_t>(a + 1);
      *out++ = static_cast<std::uint16_t>(b + 1);
      *out++ = b;
    }
  }
  m_mesh->indices.m_interface->Unlock();
  return true;
}

// Locks the whole buffer, so the callback gets every vertex and their count; the pointer is good
// only until the callback returns. On a false result the callback has not run.
bool C3DModel::EditVertices(const std::function<void(EffectMeshVertex*, UINT)>& write) {
  if (!m_mesh || !m_mesh->vertices.m_interface) return false;
  void* data = nullptr;
  if (FAILED(m_mesh->vertices.m_interface->Lock(0, 0, &data, 0))) return false;
  write(static_cast<EffectMeshVertex*>(data), m_mesh->vertices.m_count);
  m_mesh->vertices.m_interface->Unlock();
  return true;
}

bool C3DModel::BuildSphere(std::uint32_t segments, std::uint32_t rings, float start_angle, float end_angle) {
  if (!CreateGrid(segments, rings)) return false;
  const double pi = kEffectPi;
  return EditVertices([&](EffectMeshVertex* v, UINT) {
    for (std::uint32_t r = 0; r <= rings; ++r) {
      // The angles are measured from the top pole, as sin(angle + pi/2) is cos(angle): 0 to pi
      // covers the whole unit sphere from y = 1 down to y = -1, and 0 to pi/2 only the upper half.
      const double phi = start_angle + pi / 2 + (static_cast<double>(end_angle) - start_angle) * r / rings;
      for (std::uint32_t s = 0; s <= segments; ++s) {
        // The first and last columns fall on the same points but carry u = 0 and u = 1, so the
        // texture wraps without running backwards in the last segment.
        const double theta = 2 * pi * s / segments - pi / 2;
        EffectMeshVertex& out = v[r * (segments + 1) + s];
        out.x = static_cast<float>(std::cos(theta) * std::cos(phi));
        out.y = static_cast<float>(std::sin(phi));
        out.z = static_cast<float>(std::sin(theta) * std::cos(phi));
        out.color = m_color;
        out.u = static_cast<float>(static_cast<double>(s) / segments);
        out.v = static_cast<float>(static_cast<double>(r) / rings);
      }
    }
  });
}

// Makes an open wall without caps, from y = 1 at the top radius to y = 0 at the bottom radius. A
// top radius of 0 draws the upper ring together into a cone's tip.
bool C3DModel::BuildCylinder(std::uint32_t segments, float top_radius, float bottom_radius) {
  if (!CreateGrid(segments, 1)) return false;
  const double pi = kEffectPi;
  return EditVertices([&](EffectMeshVertex* v, UINT) {
    for (std::uint32_t r = 0; r <= 1; ++r) {
      const float radius = top_radius + (bottom_radius - top_radius) * static_cast<float>(r);
      const float y = 1.0f - static_cast<float>(r);
      for (std::uint32_t s = 0; s <= segments; ++s) {
        const double theta = 2 * pi * s / segments - pi / 2;
        EffectMeshVertex& out = v[r * (segments + 1) + s];
        out.x = static_cast<float>(std::cos(theta) * radius);
        out.y = y;
        out.z = static_cast<float>(std::sin(theta) * radius);
        out.color = m_color;
        out.u = static_cast<float>(static_cast<double>(s) / segments);
        out.v = static_cast<float>(r);
      }
    }
  });
}

bool C3DModel::SetRingColors(float from_r, float from_g, float from_b, float from_a, float to_r, float to_g,
                             float to_b, float to_a, EaseFunc curve) {
  // Alpha comes first so that the loop below, which shifts in one byte at a time, ends up with it
  // in the top byte.
  const float from[4] = {from_a, from_r, from_g, from_b};
  const float to[4] = {to_a, to_r, to_g, to_b};
  // The starting colour is remembered even without a mesh, and a shape built later takes it for
  // its vertices.
  m_color = mesh_channel_byte(from[0]) << 24 | mesh_channel_byte(from[1]) << 16 |
            mesh_channel_byte(from[2]) << 8 | mesh_channel_byte(from[3]);
  return EditVertices([&](EffectMeshVertex* v, UINT count) {
    const std::uint32_t row_length = m_segments + 1;
    for (std::uint32_t r = 0; r <= m_rings; ++r) {
      const double c = ApplyEase(curve, mesh_ring_fraction(r, m_rings));
      std::uint32_t argb = 0;
      // The ease value is not limited, but each channel is: red going from 1 to 0 over two rings
      // gives 255, 128 and 0 under a linear curve.
      for (int i = 0; i < 4; ++i) argb = argb << 8 | mesh_channel_byte(from[i] + (to[i] - from[i]) * c);
      // The ring sizes date from CreateGrid while Resize can shrink the buffer on its own, so the
      // count also bounds the writes.
      for (std::uint32_t s = 0; s < row_length && r * row_length + s < count; ++s) v[r * row_length + s].color = argb;
    }
  });
}

// Replaces only the alpha byte, so colours that differ from ring to ring are kept.
bool C3DModel::SetRingAlpha(int from, int to, EaseFunc curve) {
  return EditVertices([&](EffectMeshVertex* v, UINT count) {
    const std::uint32_t row_length = m_segments + 1;
    for (std::uint32_t r = 0; r <= m_rings; ++r) {
      const double c = ApplyEase(curve, mesh_ring_fraction(r, m_rings));
      const std::int32_t step = ostrel::saturate_to_int32((static_cast<double>(to) - from) * c);
      // The sum is taken in 64 bits so that extreme arguments cannot overflow before the clamp.
      // From 200 to 100 at c = 0.5 the step is -50 and the alpha 150.
      const auto alpha = static_cast<std::uint32_t>(std::clamp<std::int64_t>(std::int64_t{from} + step, 0, 255));
      for (std::uint32_t s = 0; s < row_length && r * row_length + s < count; ++s) {
        std::uint32_t& color = v[r * row_length + s].color;
        color = (color & 0xFFFFFF) | alpha << 24;
      }
    }
  });
}

bool C3DModel::SetAllColors(std::uint32_t argb) {
  m_color = argb;
  return EditVertices([&](EffectMeshVertex* v, UINT count) {
    for (UINT i = 0; i < count; ++i) v[i].color = argb;
  });
}

bool C3DModel::SetAllAlpha(int alpha) {
  // Clamped before the shift, so 300 becomes 255 and cannot lose its upper bits.
  const auto a = static_cast<std::uint32_t>(std::clamp(alpha, 0, 255));
  m_color = (m_color & 0xFFFFFF) | a << 24;
  return EditVertices([&](EffectMeshVertex* v, UINT count) {
    for (UINT i = 0; i < count; ++i) v[i].color = (v[i].color & 0xFFFFFF) | a << 24;
  });
}

// `out` needs room for the whole vertex buffer. The cast only reaches the shared locking path; the
// vertices are read and left unchanged.
bool C3DModel::ReadVertices(EffectMeshVertex* out) const {
  return const_cast<C3DModel*>(this)->EditVertices(
      [&](EffectMeshVertex* v, UINT count) { std::copy(v, v + count, out); });
}

bool C3DModel::ReadIndices(std::uint16_t* out) const {
  if (!m_mesh || !m_mesh->indices.m_interface) return false;
  void* data = nullptr;
  if (FAILED(m_mesh->indices.m_interface->Lock(0, 0, &data, 0))) return false;
  // The copy takes the indices as 16-bit values and fills the whole count, so the caller has to
  // size `out` for it.
  std::memcpy(out, data, m_mesh->indices.m_count * sizeof(std::uint16_t));
  m_mesh->indices.m_interface->Unlock();
  return true;
}

bool C3DModel::Draw() {
  IDirect3DDevice9* device = EffectDevice();
  if (!device || !m_mesh || !m_mesh->vertices.m_interface || !m_mesh->indices.m_interface) return false;
  const EffectMeshRecord& mesh = *m_mesh;
  device->SetIndices(mesh.indices.m_interface);
  device->SetStreamSource(0, mesh.vertices.m_interface, 0, mesh.vertices.m_stride);
  device->SetFVF(mesh.vertices.m_fvf);
  const UINT triangles = mesh.indices.m_count / 3;
  // Vertices without normals cannot be lit properly, so lighting is turned off for them. The draw
  // call sits inside the branch because the guard holds the state only for its scope.
  if (!(mesh.vertices.m_fvf & D3DFVF_NORMAL)) {
    SavedRenderState lighting(D3DRS_LIGHTING, FALSE);
    device->DrawIndexedPrimitive(mesh.primitive, 0, 0, mesh.vertices.m_count, 0, triangles);
  } else {
    device->DrawIndexedPrimitive(mesh.primitive, 0, 0, mesh.vertices.m_count, 0, triangles);
  }
  return true;
}

// Reads the mesh back, moves it by the optional matrices and adds one flying CTriangle per
// triangle, leaving the mesh itself unchanged. The result is false when there is no triangle or
// the buffers cannot be read; pieces refused later do not alter it.
bool C3DModel::Shatter(const char* texture_name, int layer, const D3DXMATRIX* position_matrix,
                       const D3DXMATRIX* texture_matrix, double duration, float speed) {
  const UINT vertex_count = VertexCount();
  const UINT index_count = IndexCount();
  if (vertex_count == 0 || index_count < 3) return false;
  std::vector<EffectMeshVertex> v(vertex_count);
  std::vector<std::uint16_t> indices(index_count);
  if (!ReadVertices(v.data()) || !ReadIndices(indices.data())) return false;
  D3DXVECTOR3 centre(0, 0, 0);
  for (EffectMeshVertex& p : v) {
    if (position_matrix) {
      D3DXVECTOR3 moved;
      const D3DXVECTOR3 at(p.x, p.y, p.z);
      D3DXVec3TransformCoord(&moved, &at, position_matrix);
      p.x = moved.x, p.y = moved.y, p.z = moved.z;
    }
    if (texture_matrix) mesh_transform_uv(p.u, p.v, *texture_matrix);
    // The centre is summed from the moved positions, so it lies in the same space as the pieces
    // that fly away from it.
    centre += D3DXVECTOR3(p.x, p.y, p.z);
  }
  centre /= static_cast<float>(vertex_count);
  const float two_pi = static_cast<float>(2 * kEffectPi);
  const float rect[4] = {0, 0, 1, 1};
  // Indices left over after the last full triple are ignored.
  for (UINT t = 0; t + 2 < index_count; t += 3) {
    const EffectMeshVertex* corner[3];
    bool in_range = true;
    for (int k = 0; k < 3; ++k) {
      const std::uint16_t index = indices[t + k];
      // Once one index is out of range the flag stays false, so the vertex array is never read
      // with a bad index and the whole triangle is skipped.
      in_range = in_range && index < vertex_count;
      corner[k] = in_range ? &v[index] : nullptr;
    }
    if (!in_range) continue;
    D3DXVECTOR3 c(0, 0, 0);
    for (const EffectMeshVertex* p : corner) c += D3DXVECTOR3(p->x, p->y, p->z);
    c /= 3.0f;
    const float r = ostrel::random_real(0.0f, 1.0f);
    // Lives spread from 0.7 to 1.3 times the duration, so with 2 seconds the pieces vanish between
    // 1.4 and 2.6 seconds.
    const double life = (0.6 * r + 0.7) * duration;
    const float angle_a = ostrel::random_real(0.0f, 1.0f) * two_pi;
    const float angle_b = ostrel::random_real(0.0f, 1.0f) * two_pi;
    const D3DXVECTOR3 facing = DirectionFromAngles(angle_a, angle_b);
    auto* piece = new CTriangle(life, BillboardDesc(0.0f, c, 1.0f, 1.0f, 0xFFFFFFFF, rect), layer);
    piece->m_axisMode = 0;
    piece->m_facing = facing;
    // A refused piece is not touched again, and the loop goes on with the next triangle.
    if (!AddBillboard(piece)) continue;
    D3DTexture* texture = nullptr;
    GetEffectTexture(&texture, texture_name);
    piece->SetTexture(texture);
    for (int k = 0; k < 3; ++k) {
      // The corners are stored relative to the triangle's own centre, which is the billboard's
      // position, so each piece turns about its middle.
      piece->m_points[k] = D3DXVECTOR3(corner[k]->x, corner[k]->y, corner[k]->z) - c;
      piece->m_uvOffsets[k][0] = corner[k]->u;
      piece->m_uvOffsets[k][1] = corner[k]->v;
      piece->m_colors[k] = corner[k]->color;
    }
    const float r2 = ostrel::random_real(0.0f, 1.0f);
    // Pieces fly straight out from the model's centre at 0.7 to 1.3 times the speed; one lying
    // exactly at the centre gets no velocity.
    const D3DXVECTOR3 velocity = mesh_normalized(c - centre) * (0.6f * r2 + 0.7f) * speed;
    BillboardTrack& position = piece->m_tracks[kTrackPosition];
    position.interpolator = VelocityVec3;
    position.user.curve = EaseSqrt;
    position.a[0] = velocity.x, position.a[1] = velocity.y, position.a[2] = velocity.z;
    BillboardTrack& rotation = piece->m_tracks[kTrackRotation];
    rotation.interpolator = VelocityFloat;
    rotation.user.curve = EaseLinear;
    const float spin = ostrel::random_real(0.0f, 1.0f);
    // Shifting the random turn by pi gives a range from -pi to pi, so pieces spin either way.
    rotation.a[0] = spin * two_pi - static_cast<float>(kEffectPi);
    BillboardTrack& alpha = piece->m_tracks[kTrackAlpha];
    alpha.interpolator = FadeInOut;
    alpha.user.curve = EaseLinear;
    alpha.a[0] = 0.0f;
    alpha.b[0] = 0.7f;
  }
  return true;
}

// The description is kept whole as the base that the tracks start from, while the separate members
// hold the current values that Update overwrites.
CEffectModel::CEffectModel(double duration, const ModelDesc& desc, int layer)
    : CEffect(layer, 1, 1, 0.0, 5),
      m_base(desc),
      m_duration(duration),
      m_position(desc.position),
      m_scale(desc.scale),
      m_rotation(desc.rotation),
      m_color1(desc.color1),
      m_color2(desc.color2),
      m_rect{desc.rect[0], desc.rect[1], desc.rect[2], desc.rect[3]} {
  // The mesh is built after construction and takes its vertex colour from here.
  m_model.m_color = desc.color1;
}

CEffectModel::~CEffectModel() = default;

// Takes over the caller's reference without adding one, so the caller must not release it
// afterwards.
void CEffectModel::SetTexture(D3DTexture* texture) { m_texture = com_ptr<D3DTexture>::attach(texture); }

bool CEffectModel::Update(double) {
  // At the end of the life the callback decides the result, and without one it is false. The
  // tracks are not evaluated any more, so the callback sees the values of the last update.
  if (m_time >= m_duration) return m_onEnd ? m_onEnd(*this) : false;
  // Tracks get the base values and the time, not the previous result, so uneven frames do not
  // build up an error.
  m_tracks[kModelTrackPosition].Evaluate(&m_position.x, m_base.position, m_time, m_duration);
  m_tracks[kModelTrackScale].Evaluate(&m_scale.x, m_base.scale, m_time, m_duration);
  m_tracks[kModelTrackRotation].Evaluate(&m_rotation, &m_base.rotation, m_time, m_duration);
  m_tracks[kModelTrackRect].Evaluate(m_rect, m_base.rect, m_time, m_duration);

  const BillboardTrack& track1 = m_tracks[kModelTrackColor1];
  const BillboardTrack& track2 = m_tracks[kModelTrackColor2];
  if (track1.interpolator || track2.interpolator) {
    float base1[4], base2[4];
    mesh_unpack_color(m_base.color1, base1);
    mesh_unpack_color(m_base.color2, base2);
    float c1[4], c2[4];
    // Both colours start as the base, so a track that writes nothing leaves its end of the mesh at
    // the base colour.
    std::memcpy(c1, base1, sizeof c1);
    std::memcpy(c2, base2, sizeof c2);
    track1.Evaluate(c1, base1, m_time, m_duration);
    track2.Evaluate(c2, base2, m_time, m_duration);
    const std::uint32_t color1 = ColorToARGB(c1[0], c1[1], c1[2], c1[3]);
    const std::uint32_t color2 = ColorToARGB(c2[0], c2[1], c2[2], c2[3]);
    // Comparing packed colours spares the vertex buffer a lock when the change is too small to
    // alter a byte.
    if (color1 != m_color1 || color2 != m_color2) {
      if (color1 == color2)
        m_model.SetAllColors(color1);
      else
        m_model.SetRingColors(c1[0], c1[1], c1[2], c1[3], c2[0], c2[1], c2[2], c2[3], m_colorCurve);
      m_color1 = color1;
      m_color2 = color2;
    }
  }

  // Comes after the colours, so when both kinds of track are set the alpha track has the last word
  // on alpha.
  const BillboardTrack& alpha_track = m_tracks[kModelTrackAlpha];
  if (alpha_track.interpolator) {
    const float one = 1.0f;
    float f = one;
    alpha_track.Evaluate(&f, &one, m_time, m_duration);
    // The factor scales the base alpha and not the current one, so it does not compound: a base of
    // 200 at 0.5 gives 100 on every update.
    const int alpha1 = ostrel::saturate_to_int32(static_cast<float>(m_base.color1 >> 24) * f);
    const int alpha2 = ostrel::saturate_to_int32(static_cast<float>(m_base.color2 >> 24) * f);
    if (alpha1 != static_cast<int>(m_color1 >> 24) || alpha2 != static_cast<int>(m_color2 >> 24)) {
      if (alpha1 == alpha2)
        m_model.SetAllAlpha(alpha1);
      else
        m_model.SetRingAlpha(alpha1, alpha2, m_alphaCurve);
      // The clamp comes before the shift; 300 shifted as it is would wrap to an alpha of 44.
      m_color1 = (m_color1 & 0xFFFFFF) | static_cast<std::uint32_t>(std::clamp(alpha1, 0, 255)) << 24;
      m_color2 = (m_color2 & 0xFFFFFF) | static_cast<std::uint32_t>(std::clamp(alpha2, 0, 255)) << 24;
    }
  }
  return true;
}

D3DXMATRIX CEffectModel::WorldMatrix() const {
  const D3DXVECTOR3 origin(0, 0, 0);
  D3DXMATRIX q = OrientQuad(m_axisMode, m_axis, m_rotation, false, origin);
  // The turn towards the camera is applied after the model's own rotation, so the model keeps its
  // tilt and spin relative to the viewer.
  if (m_faceCamera) {
    const D3DXVECTOR3 back = -GetEffectCamera().forward;
    const D3DXMATRIX face = OrientQuad(1, back, 0.0f, false, origin);
    D3DXMatrixMultiply(&q, &q, &face);
  }
  D3DXMATRIX scale, translation, world;
  D3DXMatrixScaling(&scale, m_scale.x, m_scale.y, m_scale.z);
  D3DXMatrixTranslation(&translation, m_position.x, m_position.y, m_position.z);
  // With row vectors the left matrix acts first: scale along the model's own axes, then rotation,
  // then the move. Another order would skew the scale or swing the position around the origin.
  D3DXMatrixMultiply(&world, &scale, &q);
  D3DXMatrixMultiply(&world, &world, &translation);
  return world;
}

bool CEffectModel::Draw() {
  IDirect3DDevice9* device = EffectDevice();
  if (!device) return true;
  // A heavy frame draws hundreds of models, whose mesh records and buffers
  // lie wherever they were made: the record is asked for before the world
  // matrix is worked out, and its buffers once the states are set, rather
  // than waited on in turn when the mesh is drawn.
  const EffectMeshRecord* mesh = m_model.m_mesh.get();
  if (mesh) __builtin_prefetch(mesh);
  const D3DXMATRIX world = WorldMatrix();
  if (g_D3DApplication) g_D3DApplication->SetTransform(D3DTS_WORLD, &world);
  SavedTextureStageState transform_flags(D3DTSS_TEXTURETRANSFORMFLAGS, D3DTTFF_COUNT2);
  // A two-component coordinate is read as (u, v, 1, 0): its offset sits in the third row.
  D3DXMATRIX texture_matrix;
  // Maps 0..1 onto the rectangle, read as left, top, right, bottom: for 0.5, 0, 1, 0.5 the scale
  // is 0.5 both ways and the offset 0.5, 0, so u runs from 0.5 to 1.
  D3DXMatrixScaling(&texture_matrix, m_rect[2] - m_rect[0], m_rect[3] - m_rect[1], 0.0f);
  texture_matrix._31 = m_rect[0];
  texture_matrix._32 = m_rect[1];
  device->SetTransform(D3DTS_TEXTURE0, &texture_matrix);
  const HRESULT hr = device->SetTexture(0, m_texture ? m_texture->Texture2D() : nullptr);
  // A failed bind is only logged, and the mesh is still drawn.
  if (FAILED(hr)) print_log("%s: %s", "D3D_SetTexture", HResultToText(hr));
  if (mesh) {
    __builtin_prefetch(mesh->indices.m_interface);
    __builtin_prefetch(mesh->vertices.m_interface);
  }
  // Without culling both faces show, which an open shape needs for its inner wall to be seen. This
  // guard and those below last to the end of the function and so cover either draw.
  SavedRenderState cull(D3DRS_CULLMODE, m_cull ? D3DCULL_CCW : D3DCULL_NONE);
  SavedRenderState depth(D3DRS_ZENABLE, m_depthTest);
  SavedSamplerState address_u(D3DSAMP_ADDRESSU, m_addressMode);
  SavedSamplerState address_v(D3DSAMP_ADDRESSV, m_addressMode);
  if (m_clipPlaneEnabled) {
    device->SetClipPlane(0, m_clipPlane);
    // The guard lives only in this branch, so the mesh has to be drawn inside it to be clipped.
    SavedRenderState clip(D3DRS_CLIPPLANEENABLE, 1);
    m_model.Draw();
  } else {
    m_model.Draw();
  }
  return true;
}
