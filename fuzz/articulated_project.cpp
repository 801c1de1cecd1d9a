// Articulated projects from the archives: a damaged project, pack or cell-map
// file must be refused or read cleanly, and what is read must index, play
// every animation (looping and once, with huge and odd steps), evaluate,
// place and draw without reading outside its data or looping for ever. The
// input is the three files one after another, each behind a line "#".
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "fuzz/fuzz_device.h"
#include "fuzz/fuzz_roots.h"
#include "host/base/host_log.h"
#include "host/fs/fs.h"
#include "puppet/articulated/project_cache.h"
#include "puppet/articulated/render_preprocess.h"

namespace {

std::string g_folder;

bool Setup() {
  g_folder = fuzz::TempRoot() + "articulated/";
  host::set_log_sink([](const char*) {});
  if (!host::fs::create_folders(g_folder) || !fuzz::MakeNullDevice()) return false;
  host::fs::replace_file(g_folder + "p.png", fuzz::GreyPng(8));
  return true;
}

void Play(articulated::CArticulated& p) {
  const articulated::CCameraSnapshot camera = [] {
    articulated::CCameraSnapshot c;
    c.Capture();
    return c;
  }();
  const std::int32_t filters[] = {1, 4};
  for (const auto& pack : p.project->animeList) {
    int animations = 0;
    for (const auto& anime : pack->animeList) {
      if (++animations > 4) break;
      const articulated::SAnimeRef ref = p.FindAnime(pack->name + ":" + anime.name);
      for (int k = 0; k < 3 && ref.valid(); ++k) {
        p.SetTime(ref, k == 0, k == 2 ? 1e300 : 0.0);
        p.rotation = k == 1 ? 0.5f : 0.0f;
        p.pivotHeight = k == 1 ? std::numeric_limits<float>::quiet_NaN() : 0.0f;
        if (k == 2) {
          p.SetAnchor3D(0, 0, 0);
          p.groundHeight = 0;
        }
        for (double dt : {0.017, 0.5, 1e9}) {
          p.Update(dt);
          p.position.z = 0.5f;
          p.GetBounds(k == 2 ? &camera : nullptr, {});
          articulated::CExternalTransformRenderPreprocess3D pre(&camera, k == 1 ? 128 : 0, {0, 0, 64, 64});
          p.Draw(pre, k == 0 ? articulated::BlendFilter() : articulated::BlendFilter(filters));
        }
      }
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* bytes, std::size_t size) {
  static const bool ready = Setup();
  if (!ready) return 0;
  std::string_view input(reinterpret_cast<const char*>(bytes), size);
  const char* names[3] = {"f.sspj", "f.ssae", "f.ssce"};
  for (const char* name : names) {
    const std::size_t cut = input.find("\n#\n");
    host::fs::replace_file(g_folder + name, std::string(input.substr(0, cut)));
    input = cut == std::string_view::npos ? std::string_view() : input.substr(cut + 3);
  }
  if (auto player = articulated::CArticulated::Create("f")) Play(*player);
  articulated::shared::PurgeCache();
  return 0;
}
