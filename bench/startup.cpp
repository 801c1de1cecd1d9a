// Start-up cost as a new player meets it: "solmarch --headless --frames 1
// --screenshot FILE" on the sample data (the screenshot makes the run draw
// its frame: a headless run without one writes no pixels) against the bare program gl_probe (the same off-screen
// window and OpenGL 3.3 context, one frame presented), run in turn ten times
// each after one warm-up run of both. Prints the medians of wall time,
// processor time and peak memory of both.
//
// Beside them it runs "gl_probe --draw", the least first draw (a window of
// the game's size, one compiled shader, one 256x256 texture, one triangle,
// presented once): what any first frame on the driver costs. The goal is
// stated against it, for processor time and peak memory alike: the game
// against the least first draw, cpu_ratio_vs_draw= and peak_ratio_vs_draw=,
// and, last, ratio=<the larger of the two> (goal 1.5).
//
// Every run's first frame is kept as a picture beside the benchmark
// ("startup_first_frame.png", the warm-up run's) and each counted run's is
// compared with it: a start-up made faster must still draw the same first
// frame, byte for byte. With "--picture FILE" the warm-up run's picture is
// also compared with FILE (a first frame kept from an earlier build).
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "bench/frame_compare.h"
#include "bench/short_run.h"
#include "host/sys/measured_run.h"

namespace {

struct medians_t {
  double wall, cpu, peak;
};

medians_t Medians(const std::vector<host::sys::run_figures_t>& runs) {
  std::vector<double> wall, cpu, peak;
  for (const auto& r : runs) {
    wall.push_back(r.wall_ms);
    cpu.push_back(r.cpu_ms);
    peak.push_back(r.peak_mib);
  }
  return {bench::Median(wall), bench::Median(cpu), bench::Median(peak)};
}

std::string FileBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return in ? std::string(std::istreambuf_iterator<char>(in), {}) : std::string();
}

}  // namespace

int main(int argc, char** argv) {
  const bool short_run = bench::ShortRun(argc, argv);
  const int runs = short_run ? 1 : 10;
  // The benchmark sits in <build>/bench/, the game and its packed sample data in <build>/.
  const std::string bench_folder = host::sys::program_folder();
  const std::string build_folder = bench_folder + "../";
  const char* data = std::getenv("SOLMARCH_DATA_DIR");
  // A player of its own, kept beside the benchmark, so no real settings are touched.
  const std::string home = bench_folder + "startup_home";
  const std::vector<std::string> env = {"SOLMARCH_HEADLESS=1",
                                        "SDL_VIDEODRIVER=offscreen",
                                        "SDL_AUDIODRIVER=dummy",
                                        "SOLMARCH_DATA_DIR=" + (data ? std::string(data) : build_folder),
                                        "HOME=" + home,
                                        "XDG_DATA_HOME=" + home + "/data",
                                        "XDG_CONFIG_HOME=" + home + "/config",
                                        "XDG_CACHE_HOME=" + home + "/cache",
                                        // A sanitized build's short run: leaks inside system libraries are no
                                        // concern of this benchmark.
                                        "ASAN_OPTIONS=detect_leaks=0"};
  const char* reference = nullptr;
  for (int i = 1; i + 1 < argc; ++i)
    if (std::strcmp(argv[i], "--picture") == 0) reference = argv[i + 1];
  const std::string first_picture = bench_folder + "startup_first_frame.png";
  const std::string picture = bench_folder + "startup_frame.png";
  std::vector<std::string> game = {build_folder + "solmarch", "--headless", "--frames", "1", "--screenshot",
                                   first_picture};
  const std::vector<std::string> probe = {bench_folder + "gl_probe"};
  const std::vector<std::string> first_draw = {bench_folder + "gl_probe", "--draw"};

  std::vector<host::sys::run_figures_t> game_runs, probe_runs, draw_runs;
  for (int i = short_run ? 1 : 0; i <= runs; ++i) {  // run 0 warms the caches and is not counted
    const host::sys::run_figures_t g = host::sys::run_measured(game, env);
    const host::sys::run_figures_t p = host::sys::run_measured(probe, env);
    const host::sys::run_figures_t d = host::sys::run_measured(first_draw, env);
    for (const auto& [r, command] : {std::pair{&g, static_cast<const std::vector<std::string>*>(&game)}, std::pair{&p, &probe}, std::pair{&d, &first_draw}}) {
      if (!r->started || r->exit_code != 0) {
        std::printf("%s %s%s (exit code %d)\nratio=nan\n", r->started ? "failed:" : "cannot start:",
                    command->front().c_str(), command->size() == 2 ? (" " + command->back()).c_str() : "",
                    r->exit_code);
        return 1;
      }
    }
    if (game.back() == first_picture) {
      // The first run's picture is the one the others must draw again.
      const std::string first = FileBytes(first_picture);
      if (first.empty() || (reference && FileBytes(reference) != first)) {
        std::printf("the first frame %s\nratio=nan\n",
                    first.empty() ? "was not saved" : "differs from the picture given with --picture");
        return 1;
      }
      game.back() = picture;
    } else if (FileBytes(picture) != FileBytes(first_picture)) {
      std::printf("a run drew another first frame than the first run (%s)\nratio=nan\n", picture.c_str());
      return 1;
    }
    if (i == 0) continue;
    game_runs.push_back(g);
    probe_runs.push_back(p);
    draw_runs.push_back(d);
  }
  const medians_t g = Medians(game_runs), p = Medians(probe_runs), d = Medians(draw_runs);
  std::printf("medians of %d runs each; every run drew the same first frame (%s)\n", runs,
              reference ? "the picture given with --picture" : "kept as startup_first_frame.png");
  std::printf("game:  wall %.0f ms, processor %.0f ms, peak memory %.1f MiB\n", g.wall, g.cpu, g.peak);
  std::printf("probe: wall %.0f ms, processor %.0f ms, peak memory %.1f MiB\n", p.wall, p.cpu, p.peak);
  std::printf("first draw (one triangle at 800x600): wall %.0f ms, processor %.0f ms, peak memory %.1f MiB\n", d.wall,
              d.cpu, d.peak);
  std::printf("first draw against the probe: processor %.2f, peak memory %.2f\n", d.cpu / p.cpu, d.peak / p.peak);
  std::printf("game against the first draw: processor %.2f, peak memory %.2f\n", g.cpu / d.cpu, g.peak / d.peak);
  std::printf("game against the probe: wall %.2f, processor %.2f, peak memory %.2f\n", g.wall / p.wall, g.cpu / p.cpu,
              g.peak / p.peak);
  const double cpu = g.cpu / d.cpu, peak = g.peak / d.peak;
  std::printf("cpu_ratio_vs_draw=%.2f\n", cpu);
  std::printf("peak_ratio_vs_draw=%.2f\n", peak);
  std::printf("goal: ratio <= 1.50 (%s)\n", std::max(cpu, peak) <= 1.5 ? "met" : "not met");
  std::printf("ratio=%.2f\n", std::max(cpu, peak));
  return 0;
}
