// A collision mesh from an X file: a damaged file must fail cleanly and
// leave no mesh behind; what builds is walked on by a body from the middle
// of each of its first faces in eight directions, long moves included, and
// never leaves a position that is not a number.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "base/smart_ptr.h"
#include "field/collision.h"
#include "fuzz/fuzz_roots.h"
#include "host/base/host_log.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string& root = fuzz::TempRoot();
  static const bool quiet = [] {
    host::set_log_sink([](const char*) {});
    return true;
  }();
  (void)quiet;
  host::fs::replace_file(root + "c.x", std::string(reinterpret_cast<const char*>(data), size));
  const std::size_t before = CollisionMesh::List().size();
  com_ptr<CollisionMesh> mesh;
  if (FAILED(Collision_Load(mesh.put(), "c.x"))) {
    if (mesh || CollisionMesh::List().size() != before) std::abort();
    return 0;
  }
  for (std::uint32_t f = 0; f < mesh->FaceCount() && f < 8; ++f)
    for (int d = 0; d < 8; ++d) {
      CollisionBody body;
      body.radius = 0.25f + 0.5f * static_cast<float>(d % 3);
      if (mesh->MoveBody(&body, body, mesh->m_Centroids[f]) < 0) continue;
      const float angle = static_cast<float>(d) * 0.7853982f;
      const float length = d == 7 ? 1e6f : 3.0f * static_cast<float>(d + 1);
      mesh->MoveBodyStepped(&body, D3DXVECTOR3(std::cos(angle) * length, 0.0f, std::sin(angle) * length));
      if (!std::isfinite(body.position.x) || !std::isfinite(body.position.y) || !std::isfinite(body.position.z))
        std::abort();
    }
  return 0;
}
