// One battle frame of the sample at 1280 x 720 (bench/battle_frame.h): the
// stage D01, 40 figures of the sample's own actor rows on the floor's cells,
// the full heads-up display and 200 live billboards of the sample's effect
// pictures. Prints update_ms= (null device), frame_ms= and, last, ratio= (GL
// against its raw GL replay).
#include <vector>

#include "bench/battle_frame.h"
#include "effect/billboard.h"
#include "effect/vertex_mgr.h"
#include "platform/files/data_path.h"

namespace {

namespace frame = bench::battle_frame;

constexpr int kActors = 40;
constexpr int kBillboards = 200;

// Live billboards: the sample's soft ball picture drifting over the figures.
bool AddBillboards(frame::scene_t& s) {
  com_ptr<D3DTexture> glow;
  if (FAILED(D3DTexture::Get(DataPathA(g_PathTableA, 20, "ball_02"), &glow, 0, 0, D3DFMT_UNKNOWN, D3DPOOL_MANAGED)) ||
      !glow) {
    std::fprintf(stderr, "main_frame: the effect picture ball_02 is missing\n");
    return false;
  }
  const float rect[4] = {0, 0, 1, 1};
  for (int i = 0; i < kBillboards; ++i) {
    const D3DXVECTOR3 at = frame::CellToWorld(3.0f + static_cast<float>(i % 20) * 0.9f,
                                              3.0f + static_cast<float>(i / 20) * 1.1f, 1.0f + static_cast<float>(i % 3));
    auto* b = new CBillboard(1e9, BillboardDesc(0.3f, at, 0.8f, 0.8f, 0xC0FFFFFF, rect), 5);
    b->m_tracks[kTrackPosition].interpolator = VelocityVec3;
    b->m_tracks[kTrackPosition].user.curve = EaseLinear;
    b->m_tracks[kTrackPosition].a[1] = 0.01f;
    glow->AddRef();  // the billboard's own reference
    AddBillboard(b)->SetTexture(glow);
  }
  s.pictures.push_back(std::move(glow));
  return true;
}

frame::dressing_t Dressing() {
  frame::dressing_t d;
  d.name = "main_frame";
  // 8 x 5 figures two cells apart: 1 the player's row, 0 every other unit's.
  for (int i = 0; i < kActors; ++i) d.figures.push_back({i == 0 ? 1 : 0, 4 + (i % 8) * 2, 4 + (i / 8) * 2, i % 8});
  d.add = AddBillboards;
  return d;
}

}  // namespace

int main(int argc, char** argv) { return frame::Main(argc, argv, Dressing()); }
