// Cost of entering a floor on the GL device (llvmpipe): default-profile
// floors (the sample's profile) built with their radar and open-map
// textures, against uploading the same minimap texels through GL once.
// Floors alternate between the two paths, so both see the same load. Prints
// the medians and, last, ratio=<minimap on the device / raw upload>.
// "--floors N" measures N floors (30 by default), e.g. to profile the minimap.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "base/smart_ptr.h"
#include "battle/stratum/implement.h"
#include "bench/frame_compare.h"
#include "bench/short_run.h"
#include "host/gpu/gl/gl_raw_quads.h"
#include "platform/d3d/d3d_texture.h"

namespace {

int g_floors = 30;  // 2 in a short run

// The minimap texture's texels as painted: its backup in system memory, rows packed.
std::vector<BYTE> Texels(D3DTexture* texture, UINT& width, UINT& height) {
  std::vector<BYTE> out;
  auto* backup = static_cast<IDirect3DTexture9*>(texture->backup.get());
  D3DSURFACE_DESC desc{};
  D3DLOCKED_RECT locked{};
  if (!backup || FAILED(backup->GetLevelDesc(0, &desc)) || FAILED(backup->LockRect(0, &locked, nullptr, D3DLOCK_READONLY)))
    return out;
  width = desc.Width;
  height = desc.Height;
  const std::size_t row = static_cast<std::size_t>(width) * 2;
  out.resize(row * height);
  for (UINT y = 0; y < height; ++y)
    std::memcpy(&out[y * row], static_cast<const BYTE*>(locked.pBits) + static_cast<std::size_t>(y) * locked.Pitch, row);
  backup->UnlockRect(0);
  return out;
}

}  // namespace

int main(int argc, char** argv) {
  if (bench::ShortRun(argc, argv)) g_floors = 2;
  if (const char* floors = bench::OptionValue(argc, argv, "--floors")) g_floors = std::max(1, std::atoi(floors));
  if (!bench::StartDevice("gl", 1280, 720)) {
    std::printf("the GL device cannot start here\nratio=nan\n");
    return 1;
  }
  const ostrel::stratum::room_params_t profile;
  std::vector<double> floor_ms, minimap_ms, upload_ms;
  UINT w_last = 0, h_last = 0;
  for (int i = 0; i <= g_floors; ++i) {  // floor 0 warms the caches and is not counted
    const std::uint32_t seed[4] = {static_cast<std::uint32_t>(i) + 1u, 0x6A09E667u, 0xBB67AE85u, 0x3C6EF372u};
    ostrel::stratum::holder_t holder;
    bool built = false;
    const double whole = bench::TimeMs([&] {
      built = ostrel::stratum::build(holder, seed, nullptr, nullptr, [&](ROGUE::CRogueMap& map) {
        ROGUE::CreateRogueMap(map, profile, seed, ostrel::xorshift128_t{seed[0], seed[1], seed[2], seed[3]});
      });
      host::gpu::x::gl_finish();
    });
    if (!built || !holder.map->radar_map || !holder.map->open_map) {
      std::printf("floor %d was not built with its minimap\nratio=nan\n", i);
      return 1;
    }
    ROGUE::CRogueMap& map = *holder.map;
    // The textures alone, as a floor entry makes them; the build's are let go first.
    map.radar_map = nullptr;
    map.open_map = nullptr;
    host::gpu::x::gl_finish();
    const double textures = bench::TimeMs([&] {
      map.create_minimap(map.pixels_per_tile, true);
      host::gpu::x::gl_finish();
    });
    UINT w = 0, h = 0;
    const std::vector<BYTE> radar = Texels(map.radar_map.get(), w, h);
    const std::vector<BYTE> open = Texels(map.open_map.get(), w, h);
    if (radar.empty() || open.empty()) {
      std::printf("the minimap could not be read back\nratio=nan\n");
      return 1;
    }
    const double raw = bench::TimeMs([&] {
      host::gpu::x::upload_a4r4g4b4_once(static_cast<int>(w), static_cast<int>(h), radar.data());
      host::gpu::x::upload_a4r4g4b4_once(static_cast<int>(w), static_cast<int>(h), open.data());
    });
    w_last = w;
    h_last = h;
    if (i == 0) continue;
    floor_ms.push_back(whole);
    minimap_ms.push_back(textures);
    upload_ms.push_back(raw);
  }
  const double minimap = bench::Median(minimap_ms), upload = bench::Median(upload_ms);
  std::printf("floors: %d, default profile, minimap %u x %u texels; medians\n", g_floors, w_last, h_last);
  std::printf("floor built with its minimap: %.2f ms\n", bench::Median(floor_ms));
  std::printf("minimap on the device (radar and open map): %.3f ms\n", minimap);
  std::printf("the same texels uploaded through GL once: %.3f ms\n", upload);
  std::printf("ratio=%.2f\n", minimap / upload);
  g_D3DApplication->Destroy();
  g_D3DApplication = nullptr;
  return 0;
}
