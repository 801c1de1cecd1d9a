// Cost of one field frame on the GL device (llvmpipe off-screen): the
// sample's stage D01 dressed over a 40x40 floor, seen through the stage's
// own battle camera, drawn by the 3D holder (shadows, reflection and glare
// as the stage asks), 1280x720 with a D24S8 depth-stencil buffer. The
// stage's meshes are made on the recording device, which counts one frame's
// calls. The same stage is then timed on the null device, which keeps
// every state and clears its images in memory but draws nothing: what is
// left of a GL frame past that is the rasteriser's, which a raw GL replay
// would pay as well, so the frame over that rest bounds the ratio from
// above (loosely: the null device's clears are counted against the device).
// The recorded frame's indexed draws are then replayed on a hand-written GL
// loop (host::gpu::x::raw_meshes_t): the same buffers, textures, transforms,
// targets and depth, blend, cull and alpha-test states, one simple program
// (texture x vertex colour) for all, so its shading is plainer than the
// device's lit and effect-drawn one. Prints the counts, the picture's lit
// share and colours, the medians, the bound, how far the replay's scene is
// from the device's and, last, ratio=<device ms / raw GL ms>.
// "--png FILE" saves the GL frame; "--backend NAME" times that back end
// alone, for a profile.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "app/screenshot.h"
#include "battle/stratum/implement.h"
#include "bench/frame_compare.h"
#include "bench/recording_device.h"
#include "bench/short_run.h"
#include "core/field3d.h"
#include "core/has_3d.h"
#include "effect/effect.h"
#include "effect/effect_services.h"
#include "effect/numbers/effect_init.h"
#include "field/field3d_service.h"
#include "field/model_batch.h"
#include "field/model.h"
#include "host/gpu/gl/gl_raw_meshes.h"
#include "host/gpu/gl/gl_raw_quads.h"
#include "host/gpu/gpu.h"
#include "platform/d3d/d3d_application.h"
#include "platform/files/pak_archive.h"

namespace {

constexpr UINT kWidth = 1280;
constexpr UINT kHeight = 720;
constexpr int kFloorSize = 40;
int g_frames = 30;  // 1 in a short run

// The packed sample beside the build's programs.
std::string DefaultPak(const char* program) {
  std::string path(program);
  const std::size_t slash = path.rfind('/');
  path = slash == std::string::npos ? std::string(".") : path.substr(0, slash);
  return path + "/../game00.pak";
}

struct stage_run_t {
  bool ok = false;
  int models = 0;
  RecordedCounts counts;
  std::vector<double> frameMs;
  std::size_t lit = 0, pixels = 0, colours = 0;
  // The raw GL replay of the recorded frame's draws.
  bool replayed = false;
  const char* replayWhy = "";
  int replayDraws = 0, otherTargets = 0, unreadable = 0;
  int sceneWidth = 0, sceneHeight = 0;
  std::vector<double> rawMs;
  std::size_t exact = 0, near = 0;  // pixels alike, and within 16 a channel
  double meanDifference = 0;        // a channel, 0-255
};

// Where the replay's program finds a vertex's position, colour and first
// texture coordinates; not ok for layouts it does not draw (pre-transformed
// or blended positions).
struct layout_t {
  bool ok = false;
  int position = 0, colour = -1, uv = -1;
};

layout_t LayoutOf(const RecordedMeshDraw& d) {
  layout_t l;
  if (d.fvf) {
    if ((d.fvf & D3DFVF_POSITION_MASK) != D3DFVF_XYZ) return l;
    int at = 12;
    if (d.fvf & D3DFVF_NORMAL) at += 12;
    if (d.fvf & D3DFVF_PSIZE) at += 4;
    if (d.fvf & D3DFVF_DIFFUSE) {
      l.colour = at;
      at += 4;
    }
    if (d.fvf & D3DFVF_SPECULAR) at += 4;
    if (((d.fvf & D3DFVF_TEXCOUNT_MASK) >> D3DFVF_TEXCOUNT_SHIFT) > 0 && ((d.fvf >> 16) & 3) == 0) l.uv = at;
    l.ok = true;
    return l;
  }
  if (!d.declaration) return l;
  UINT count = 0;
  d.declaration->GetDeclaration(nullptr, &count);
  std::vector<D3DVERTEXELEMENT9> elements(count);
  if (count == 0 || FAILED(d.declaration->GetDeclaration(elements.data(), &count))) return l;
  for (const D3DVERTEXELEMENT9& e : elements) {
    if (e.Stream == 0xFF) break;
    if (e.Stream != 0 || e.UsageIndex != 0) continue;
    if (e.Usage == D3DDECLUSAGE_POSITION && e.Type == D3DDECLTYPE_FLOAT3) {
      l.position = e.Offset;
      l.ok = true;
    }
    if (e.Usage == D3DDECLUSAGE_COLOR && e.Type == D3DDECLTYPE_D3DCOLOR) l.colour = e.Offset;
    if (e.Usage == D3DDECLUSAGE_TEXCOORD && e.Type == D3DDECLTYPE_FLOAT2) l.uv = e.Offset;
  }
  return l;
}

D3DMATRIX Multiply(const D3DMATRIX& a, const D3DMATRIX& b) {
  D3DMATRIX r{};
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j)
      for (int k = 0; k < 4; ++k) r.m[i][j] += a.m[i][k] * b.m[k][j];
  return r;
}

// The recorded frame's indexed draws into the back buffer, handed to the
// raw GL loop: buffers and textures once, then one draw each with its
// transform and the states that change pixels; timed, and its picture
// compared with the device's.
// Replays the recorded frame's indexed draws on the raw GL loop, each into
// a target of its own standing for the device's target it went to; the
// picture compared is the scene's (the target most triangles went to), read
// from the device after its timed frames.
void Replay(IDirect3DDevice9* device, const std::vector<RecordedMeshDraw>& recorded, stage_run_t& run) {
  std::map<IDirect3DSurface9*, UINT> primitivesOf;
  for (const RecordedMeshDraw& d : recorded) primitivesOf[d.target] += d.primitives;
  IDirect3DSurface9* scene = nullptr;
  UINT most = 0;
  for (const auto& [target, primitives] : primitivesOf)
    if (target && primitives > most) {
      scene = target;
      most = primitives;
    }
  D3DSURFACE_DESC sceneDesc{};
  if (!scene || FAILED(scene->GetDesc(&sceneDesc))) {
    run.replayWhy = "no target of the draws can be read";
    return;
  }
  run.sceneWidth = static_cast<int>(sceneDesc.Width);
  run.sceneHeight = static_cast<int>(sceneDesc.Height);
  host::gpu::x::raw_meshes_t raw;
  if (!raw.init(run.sceneWidth, run.sceneHeight, &run.replayWhy)) return;
  std::map<IDirect3DSurface9*, int> targetIds{{scene, 0}};
  std::map<IDirect3DVertexBuffer9*, int> vertexIds;
  std::map<IDirect3DIndexBuffer9*, std::pair<int, bool>> indexIds;
  std::map<IDirect3DBaseTexture9*, int> textureIds;
  std::vector<host::gpu::x::raw_mesh_draw_t> draws;
  for (const RecordedMeshDraw& d : recorded) {
    auto target = targetIds.find(d.target);
    if (target == targetIds.end()) {
      D3DSURFACE_DESC desc{};
      if (!d.target || FAILED(d.target->GetDesc(&desc))) {
        ++run.unreadable;
        continue;
      }
      target = targetIds.emplace(d.target, raw.add_target(static_cast<int>(desc.Width), static_cast<int>(desc.Height))).first;
    }
    if (target->second != 0) ++run.otherTargets;
    const layout_t layout = LayoutOf(d);
    if (!layout.ok || !d.vertices || !d.indices ||
        (d.type != D3DPT_TRIANGLELIST && d.type != D3DPT_TRIANGLESTRIP)) {
      ++run.unreadable;
      continue;
    }
    auto v = vertexIds.find(d.vertices);
    if (v == vertexIds.end()) {
      D3DVERTEXBUFFER_DESC desc{};
      const std::vector<BYTE> bytes = bench::ReadBuffer(d.vertices.get(), desc);
      v = vertexIds.emplace(d.vertices, bytes.empty() ? -1 : raw.add_vertices(bytes.data(), static_cast<int>(bytes.size()))).first;
    }
    auto i = indexIds.find(d.indices);
    if (i == indexIds.end()) {
      D3DINDEXBUFFER_DESC desc{};
      const std::vector<BYTE> bytes = bench::ReadBuffer(d.indices.get(), desc);
      const int id = bytes.empty() ? -1 : raw.add_indices(bytes.data(), static_cast<int>(bytes.size()));
      i = indexIds.emplace(d.indices, std::make_pair(id, desc.Format == D3DFMT_INDEX32)).first;
    }
    auto t = textureIds.find(d.texture);
    if (t == textureIds.end()) {
      int w = 0, h = 0;
      std::vector<DWORD> texels;
      t = textureIds.emplace(d.texture, bench::ReadTexels(d.texture, w, h, texels) ? raw.add_texture(w, h, texels.data()) : -1).first;
    }
    if (v->second < 0 || i->second.first < 0) {
      ++run.unreadable;
      if (target->second != 0) --run.otherTargets;
      continue;
    }
    host::gpu::x::raw_mesh_draw_t r;
    r.target = target->second;
    r.vertices = v->second;
    r.indices = i->second.first;
    r.index32 = i->second.second;
    r.texture = layout.uv >= 0 ? t->second : -1;
    r.stride = static_cast<int>(d.stride);
    const int offset = static_cast<int>(d.offset);
    r.position = layout.position + offset;
    r.colour = layout.colour < 0 ? -1 : layout.colour + offset;
    r.uv = layout.uv < 0 ? -1 : layout.uv + offset;
    r.strip = d.type == D3DPT_TRIANGLESTRIP;
    r.first_index = static_cast<int>(d.startIndex);
    r.index_count = static_cast<int>(r.strip ? d.primitives + 2 : d.primitives * 3);
    r.base_vertex = d.baseVertex;
    const D3DMATRIX m = Multiply(Multiply(d.world, d.view), d.projection);
    std::memcpy(r.transform, &m, sizeof r.transform);
    bench::CopyPixelStates(d, r);
    draws.push_back(r);
  }
  run.replayDraws = static_cast<int>(draws.size());
  raw.set_draws(draws);
  raw.draw_frame();  // warms the driver's own caches, as the device's first frame did
  for (int f = 0; f < g_frames; ++f) run.rawMs.push_back(bench::TimeMs([&] { raw.draw_frame(); }));
  std::vector<DWORD> rawPicture(static_cast<std::size_t>(run.sceneWidth) * run.sceneHeight);
  raw.read_pixels(rawPicture.data());
  const std::vector<DWORD> picture = bench::ReadSurface(device, scene);
  if (picture.size() == rawPicture.size()) {
    double sum = 0;
    for (std::size_t p = 0; p < picture.size(); ++p) {
      int worst = 0;
      for (int shift : {0, 8, 16}) {
        const int a = static_cast<int>((picture[p] >> shift) & 0xFF), b = static_cast<int>((rawPicture[p] >> shift) & 0xFF);
        worst = std::max(worst, std::abs(a - b));
        sum += std::abs(a - b);
      }
      if (worst == 0) ++run.exact;
      if (worst <= 16) ++run.near;
    }
    run.meanDifference = sum / (3.0 * static_cast<double>(picture.size()));
  }
  run.replayed = true;
}

void DrawFrame(IDirect3DDevice9* device, ostrel::core::has_3d_t& holder) {
  device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER | D3DCLEAR_STENCIL, 0xFF000000, 1.0f, 0);
  device->BeginScene();
  holder.render({}, {});
  device->EndScene();
}

// The stage dressed, drawn and timed on one back end; the device and all
// the stage's objects are gone again on return.
stage_run_t RunStage(const char* backend, const char* png) {
  stage_run_t run;
  if (!bench::StartDevice(backend, kWidth, kHeight, D3DFMT_D24S8)) {
    std::printf("the %s device cannot start here\n", backend);
    return run;
  }
  IDirect3DDevice9* device = g_D3DApplication->device;
  RecordingDevice recorder(device);
  host::gpu::set_wrapped_device(&recorder, device);
  g_D3DApplication->device = &recorder;
  {
    ostrel::core::has_3d_t holder;
    ostrel::stratum::holder_t floor;
    const std::uint32_t seed[4] = {1u, 0x6A09E667u, 0xBB67AE85u, 0x3C6EF372u};
    bool dressed = false;
    const bool built = ostrel::stratum::build(floor, seed, nullptr, nullptr, [](ROGUE::CRogueMap& map) {
      ostrel::stratum::single_room_layout(map, kFloorSize, kFloorSize);
    });
    if (built)
      holder.impl->load_field([&](ostrel::core::scene_t& scene, const std::shared_ptr<CFieldMap>&,
                                  std::vector<ostrel::core::has_3d_t::implement_t::model_t>&) {
        ostrel::core::field_work_t work;
        work.setting = ostrel::core::field3d().begin_stage();
        work.objects = &scene.field_objects;
        dressed = floor.floor->load_environment(work, seed, 2, "D01", false);
        return true;
      });
    run.models = static_cast<int>(ModelList().size());
    if (!built || !dressed || run.models == 0) {
      std::printf("stage D01 could not be dressed on %s (floor %d, stage %d, models %d)\n", backend, built, dressed,
                  run.models);
    } else {
      // The batches join the pieces into meshes made on the recorder, so
      // their draws are counted; the effects are made on it too, as it
      // names the device it wraps, so their passes' states are recorded.
      UpdateModelBatches();
      DrawFrame(&recorder, holder);  // loads textures, builds programs
      host::gpu::x::gl_finish();
      recorder.Restart();
      DrawFrame(&recorder, holder);
      g_D3DApplication->device = device;
      host::gpu::x::gl_finish();
      run.counts = recorder.Counts();
      recorder.Hold();
      for (int f = 0; f < g_frames; ++f)
        run.frameMs.push_back(bench::TimeMs([&] {
          DrawFrame(device, holder);
          host::gpu::x::gl_finish();
        }));
      const std::vector<DWORD> picture = bench::ReadBackBuffer(device);
      std::set<DWORD> colours;
      for (DWORD c : picture) {
        if ((c & 0x00FFFFFF) != 0) ++run.lit;
        colours.insert(c & 0x00FFFFFF);
      }
      run.pixels = picture.size();
      run.colours = colours.size();
      if (std::strcmp(backend, "gl") == 0) Replay(device, recorder.MeshDraws(), run);
      if (png && !SaveScreenshotTo(png)) std::fprintf(stderr, "field_frame: cannot save %s\n", png);
      run.ok = true;
    }
  }
  DestroyAllEffects();
  host::gpu::set_wrapped_device(&recorder, nullptr);
  g_D3DApplication->device = device;
  g_D3DApplication->Destroy();
  g_D3DApplication = nullptr;
  return run;
}

}  // namespace

int main(int argc, char** argv) {
  if (bench::ShortRun(argc, argv)) g_frames = 1;
  const char* png = nullptr;
  const char* only = nullptr;  // "--backend null": that one alone, for a profile
  std::string pak = DefaultPak(argv[0]);
  for (int i = 1; i + 1 < argc; ++i) {
    if (std::strcmp(argv[i], "--png") == 0) png = argv[i + 1];
    if (std::strcmp(argv[i], "--pak") == 0) pak = argv[i + 1];
    if (std::strcmp(argv[i], "--backend") == 0) only = argv[i + 1];
  }
  if (!std::getenv("SDL_VIDEODRIVER")) setenv("SDL_VIDEODRIVER", "offscreen", 1);
  if (!PakOpen(std::wstring(pak.begin(), pak.end()).c_str(), nullptr)) {
    std::printf("no sample package at %s (build solmarch_sample_pak)\nratio=nan\n", pak.c_str());
    return 1;
  }
  InstallEffectServices();
  InitEffectSystem();
  ostrel::field::install_field3d();

  const stage_run_t gl = RunStage(only ? only : "gl", png);
  if (!gl.ok) {
    std::printf("ratio=nan\n");
    return 1;
  }
  const stage_run_t null = only ? stage_run_t{} : RunStage("null", nullptr);
  PakUnmountAll();

  const RecordedCounts& c = gl.counts;
  std::printf("stage D01 on a %dx%d floor: %d models, %ux%u, frames=%d\n", kFloorSize, kFloorSize, gl.models, kWidth,
              kHeight, g_frames);
  std::printf("one frame sends: %d draws (%d indexed, %d primitives), %d render states, %d stage and sampler "
              "states, %d textures, %d transforms, %d stream settings, %d target switches, %d clears\n",
              c.draws, c.indexedDraws, c.primitives, c.renderStates, c.stageStates, c.textures, c.transforms,
              c.streams, c.targets, c.clears);
  std::printf("picture: %.1f %% not black, %zu colours\n",
              gl.pixels ? 100.0 * static_cast<double>(gl.lit) / static_cast<double>(gl.pixels) : 0.0, gl.colours);
  const double glMedian = bench::Median(gl.frameMs);
  std::printf("%s device: %.3f ms/frame (median of %zu, best %.3f)\n", only ? only : "GL", glMedian, gl.frameMs.size(),
              *std::min_element(gl.frameMs.begin(), gl.frameMs.end()));
  if (null.ok) {
    const double nullMedian = bench::Median(null.frameMs);
    std::printf("null device (the field, the state keeping and the clears in memory): %.3f ms/frame (%.1f %%)\n",
                nullMedian, 100.0 * nullMedian / glMedian);
    if (nullMedian < glMedian) std::printf("ratio_bound=%.3f\n", glMedian / (glMedian - nullMedian));
  }
  if (!gl.replayed) {
    std::printf("raw GL: no replay here (%s)\n", gl.replayWhy);
    std::printf("ratio=nan\n");
    return 0;
  }
  const double rawMedian = bench::Median(gl.rawMs);
  std::printf("raw GL replay: %d indexed draws (%d of them into targets other than the %dx%d scene; %d of layouts "
              "it does not read left out), one program: texture x vertex colour; the device's other draws "
              "(pre-transformed quads, glare, the scene's copy to the screen) are not replayed\n",
              gl.replayDraws, gl.otherTargets, gl.sceneWidth, gl.sceneHeight, gl.unreadable);
  std::printf("raw GL: %.3f ms/frame (median of %zu, best %.3f)\n", rawMedian, gl.rawMs.size(),
              *std::min_element(gl.rawMs.begin(), gl.rawMs.end()));
  const std::size_t scenePixels = static_cast<std::size_t>(gl.sceneWidth) * static_cast<std::size_t>(gl.sceneHeight);
  const double pixels = static_cast<double>(scenePixels ? scenePixels : 1);
  std::printf("scene pixels matching the raw GL picture: %zu of %zu exactly (%.1f %%), %zu within 16 a channel (%.1f %%), "
              "mean difference %.1f of 255 a channel\n",
              gl.exact, scenePixels, 100.0 * static_cast<double>(gl.exact) / pixels, gl.near,
              100.0 * static_cast<double>(gl.near) / pixels, gl.meanDifference);
  std::printf("ratio=%.3f\n", glMedian / rawMedian);
  return 0;
}
