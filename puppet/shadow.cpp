/*
 * Gives a puppet its floor shadow by building one textured quad and appending it to a shared
 * batch. The constructor joins or makes the batch, set_alpha turns an opacity into a vertex colour
 * and a number of stacked copies, and draw finds the centre, rebuilds the corners when needed and
 * appends the quad. The two methods feed each other: draw derives alpha_factor from the scale, and
 * the next set_alpha applies it.
 */
#include "puppet/shadow.h"

#include <algorithm>
#include <cmath>

#include "base/float_cast.h"
#include "base/installed.h"
#include "base/smart_ptr.h"
#include "platform/d3d/d3d_texture.h"
#include "platform/files/data_path.h"

namespace ostrel::puppet {

namespace {

using core::ROUND_SHADOW::vertex_t;

// The square every shadow transforms, and the two triangles of one copy.
const D3DXVECTOR3 kCorners[4] = {{-0.5f, 0, -0.5f}, {0.5f, 0, -0.5f}, {-0.5f, 0, 0.5f}, {0.5f, 0, 0.5f}};
constexpr float kUv[4][2] = {{0, 0}, {1, 0}, {0, 1}, {1, 1}};
constexpr std::uint16_t kPattern[6] = {0, 2, 1, 3, 1, 2};

// The slot is weak, so it does not keep the batch alive. The comma expression registers the
// restore callback once, on the first call; after a restore the slot is empty and the next shadow
// makes a new batch.
std::weak_ptr<core::ROUND_SHADOW::shadow_t>& batch_slot() {
  static std::weak_ptr<core::ROUND_SHADOW::shadow_t> batch;
  static const bool registered = (on_restore([] { batch.reset(); }), true);
  (void)registered;
  return batch;
}

std::shared_ptr<core::ROUND_SHADOW::shadow_t> join_batch(core::has_3d_t::implement_t* layer) {
  auto& slot = batch_slot();
  if (auto batch = slot.lock()) return batch;
  auto batch = std::make_shared<core::ROUND_SHADOW::shadow_t>();
  D3DTexture* texture = nullptr;
  // A failed load leaves the texture unset; the batch is still made and shared.
  if (SUCCEEDED(D3DTexture::Get(DataPathA(g_PathTableA, 18, "battle\\shadow"), &texture, 0, 0, D3DFMT_UNKNOWN,
                                D3DPOOL_MANAGED)) &&
      texture) {
    batch->texture = std::shared_ptr<D3DTexture>(texture, smart_ptr::releaser_t());
  }
  if (layer) layer->shadows.push_back(batch);
  slot = batch;
  return batch;
}

}  // namespace

implement_t::shadow_t::shadow_t(core::has_3d_t::implement_t* layer, const D3DXVECTOR3& offset, anchors_t anchors,
                                float density, float size)
    : batch(join_batch(layer)),
      anchors(std::move(anchors)),
      density(density),
      offset(offset),
      has_offset(offset.x != 0.0f || offset.y != 0.0f || offset.z != 0.0f),
      size(size) {
  D3DXMatrixIdentity(&transform);
  for (int i = 0; i < 4; ++i) {
    quad[i] = {kCorners[i].x, kCorners[i].y, kCorners[i].z, colour, kUv[i][0], kUv[i][1]};
  }
}

std::shared_ptr<core::ROUND_SHADOW::shadow_t> implement_t::shadow_t::live_batch() { return batch_slot().lock(); }

// Opacity above one byte is spread over stacked copies. With a = 255 and a factor of 1.5, t is
// 382, so there are 2 layers of alpha 191. The division keeps the alpha below 255, so the shift
// cannot overflow.
void implement_t::shadow_t::set_alpha(std::int32_t a) {
  last_alpha = a;
  const std::int32_t t = std::max(0, saturate_to_int32(std::trunc(a * alpha_factor)));
  layers = t / 255 + 1;
  const std::uint32_t c = static_cast<std::uint32_t>(t / layers) << 24 | 0xFFFFFFu;
  if (c != colour) {
    colour = c;
    for (auto& v : quad) v.diffuse = c;
  }
}

// Only x and z of the centre matter, since the height is set when the corners are built.
void implement_t::shadow_t::draw(const D3DXVECTOR3& position, float scale) {
  D3DXVECTOR3 centre(position.x, 0.0f, position.z);
  if (anchors.size() == 1) {
    centre = anchors[0]->position();
  } else if (anchors.size() == 2) {
    centre = (anchors[0]->position() + anchors[1]->position()) * 0.5f;
  } else if (anchors.size() >= 3) {
    std::vector<D3DXVECTOR3> points;
    points.reserve(anchors.size());
    for (const auto& anchor : anchors) points.push_back(anchor->position());
    D3DXVECTOR3 sphere_centre;
    float radius = 0;
    // If the sphere cannot be computed, the centre stays at the puppet's own position.
    if (SUCCEEDED(D3DXComputeBoundingSphere(points.data(), static_cast<DWORD>(points.size()), sizeof(D3DXVECTOR3),
                                            &sphere_centre, &radius)))
      centre = sphere_centre;
  }
  if (has_offset) {
    centre.x += offset.x;
    centre.z += offset.z;
  }
  bool changed = centre.x != last_centre.x || centre.z != last_centre.z;
  last_centre = centre;
  if (scale != last_scale) {
    last_scale = scale;
    // The cube root makes opacity grow slowly with size, and the cap of 1.5 is reached at scale *
    // size = 3.375.
    alpha_factor = std::min(std::pow(scale * size, 1.0f / 3.0f), 1.5f) * density / 100.0f;
    changed = true;
  }
  if (changed) {
    const float s = last_scale * size;
    D3DXMATRIX scaling, translation;
    D3DXMatrixScaling(&scaling, s, 0.0f, s);
    D3DXMatrixTranslation(&translation, centre.x, 0.2f, centre.z);
    D3DXMatrixMultiply(&transform, &scaling, &translation);
    for (int i = 0; i < 4; ++i) {
      D3DXVECTOR3 p;
      D3DXVec3TransformCoord(&p, &kCorners[i], &transform);
      // The y scaling is 0, so the height offset is added after the transform.
      if (has_offset) p.y += offset.y;
      quad[i].x = p.x;
      quad[i].y = p.y;
      quad[i].z = p.z;
    }
  }
  // A nearly invisible shadow is skipped, and batch_frame lets each shadow add its quad once per
  // draw_count value.
  if ((colour >> 24) <= 8 || !batch || batch->draw_count == batch_frame) return;
  // Indices are 16 bits: a batch that cannot take four more vertices drops
  // the quad rather than wrap onto another shadow's vertices.
  if (batch->vertices.size() + 4 > 65536) return;
  batch_frame = batch->draw_count;
  const auto base = static_cast<std::uint16_t>(batch->vertices.size());
  // The copies repeat indices over the same four vertices, so extra layers cost no vertices.
  for (std::int32_t layer = 0; layer < layers; ++layer) {
    for (const std::uint16_t i : kPattern) batch->indices.push_back(static_cast<std::uint16_t>(base + i));
  }
  batch->vertices.insert(batch->vertices.end(), std::begin(quad), std::end(quad));
}

}  // namespace ostrel::puppet
