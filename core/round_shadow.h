// Blob shadows batched into one draw: shadow casters append their quads, and
// the list draws them all at once, once per pass.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "core/nodes.h"

struct D3DTexture;

namespace ostrel::core {

namespace SHADOW {

class shadow_t : public render::node_t {
 public:
  void render() override {}
};

template <typename Vertex, typename Index>
struct indexed_vertices_t {
  std::vector<Vertex>& vertices;
  std::vector<Index>& indices;
};

}  // namespace SHADOW

namespace ROUND_SHADOW {

struct vertex_t {
  float x, y, z;
  std::uint32_t diffuse;
  float u, v;
};
static_assert(sizeof(vertex_t) == 24);

class shadow_t : public SHADOW::shadow_t {
 public:
  static constexpr std::uint32_t kFvf = 322;  // position, diffuse, one texture coordinate set

  // Draws the batch once for each new pass id; the batch is emptied every time.
  void draw(std::uint32_t pass_id);
  void render_pass(const render::pass_t& pass) override { draw(pass.frame_serial); }

  std::uint32_t draw_count = 0;
  std::vector<vertex_t> vertices;
  std::vector<std::uint16_t> indices;
  std::shared_ptr<D3DTexture> texture;
  std::uint32_t last_pass = 0;
};

}  // namespace ROUND_SHADOW
}  // namespace ostrel::core
