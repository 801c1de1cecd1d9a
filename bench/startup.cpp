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
// stated against it, for processor time and peak memory alike, run by run
// (the three take turns, so a busy machine slows a run's three alike): a
// run's ratio is the larger of the game's processor time and peak memory
// against the least draw's. What the game does beyond the least draw shows
// in its own log, a line for each start-up step (its processor time, how
// far it raised the peak memory and its page faults), printed as the medians
// of the runs. Prints cpu_ratio_vs_draw= and peak_ratio_vs_draw= (medians),
// the goal (1.3 at the median, 1.5 in the worst run), worst_ratio= and,
// last, ratio=<the median run's>.
//
// The system's own count of each start's minor page faults (the pages it
// touched first) does not swing with the host: it is printed start by start
// beside the least draw's, with fault_ratio=<game / least draw> (medians)
// and its goal. On the simulated machine (scripts/bench-counts.sh, which
// follows the benchmark's children) it starts the game and the least draw
// once each, without the probe, and the script counts each start's
// instructions: the game's start is the subject, the least draw's the
// baseline.
//
// Every run's first frame is kept as a picture beside the benchmark
// ("startup_first_frame.png", the warm-up run's) and each counted run's is
// compared with it: a start-up made faster must still draw the same first
// frame, byte for byte. With "--picture FILE" the warm-up run's picture is
// also compared with FILE (a first frame kept from an earlier build).
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "bench/counted.h"
#include "bench/frame_compare.h"
#include "bench/paired_timing.h"
#include "bench/short_run.h"
#include "host/sys/measured_run.h"

namespace {

// The game at most 1.3 times the least first draw at the median, 1.5 in the
// worst run.
constexpr double kGoal = 1.3, kWorstGoal = 1.5;
// Counted, a start at most 1.1 times the least draw's page faults and 1.2
// times its instructions; both are held under their ceilings until the
// goals are met.
constexpr double kFaultGoal = 1.1, kInstrGoal = 1.2, kFaultCeiling = 1.50, kInstrCeiling = 1.72;

struct medians_t {
  double wall, cpu, peak, faults;
};

medians_t Medians(const std::vector<host::sys::run_figures_t>& runs) {
  std::vector<double> wall, cpu, peak, faults;
  for (const auto& r : runs) {
    wall.push_back(r.wall_ms);
    cpu.push_back(r.cpu_ms);
    peak.push_back(r.peak_mib);
    faults.push_back(static_cast<double>(r.minor_faults));
  }
  return {bench::Median(wall), bench::Median(cpu), bench::Median(peak), bench::Median(faults)};
}

std::string FileBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return in ? std::string(std::istreambuf_iterator<char>(in), {}) : std::string();
}

// The game's start-up steps, in the order a run meets them: each step's
// processor time, rise of the peak memory and page faults, a value a run.
struct step_figures_t {
  std::string name;
  std::vector<double> cpu_ms, peak_rise_mib, faults;
};

// Adds the "Startup step: <name>, <ms> ms processor, peak <MiB> MiB (+<MiB>),
// <N> page faults" lines of the run's log (the one log below the player's
// folder) to steps.
void ReadSteps(const std::string& home, std::vector<step_figures_t>& steps) {
  std::error_code ec;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(home + "/data", ec)) {
    if (entry.path().filename() != "solmarch_21.log") continue;
    std::istringstream log(FileBytes(entry.path().string()));
    std::string line;
    const std::string mark = "Startup step: ";
    while (std::getline(log, line)) {
      if (line.compare(0, mark.size(), mark) != 0) continue;
      const std::size_t comma = line.find(", ", mark.size());
      double cpu = 0, peak = 0, rise = 0, faults = 0;
      if (comma == std::string::npos ||
          std::sscanf(line.c_str() + comma, ", %lf ms processor, peak %lf MiB (+%lf), %lf page faults", &cpu, &peak,
                      &rise, &faults) != 4)
        continue;
      const std::string name = line.substr(mark.size(), comma - mark.size());
      auto it = std::find_if(steps.begin(), steps.end(), [&](const step_figures_t& s) { return s.name == name; });
      if (it == steps.end()) it = steps.insert(steps.end(), step_figures_t{name, {}, {}, {}});
      it->cpu_ms.push_back(cpu);
      it->peak_rise_mib.push_back(rise);
      it->faults.push_back(faults);
    }
    return;
  }
}

}  // namespace

int main(int argc, char** argv) {
  const bool short_run = bench::ShortRun(argc, argv);
  // On the simulated machine one start of each counts the same as many.
  const bool counting = bench::Counting();
  const int runs = short_run || counting ? 1 : 10;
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
  // The simulated machine names each start's counts after its side.
  const auto side_env = [&env](const char* side) {
    std::vector<std::string> with = env;
    with.push_back(std::string("SOLMARCH_COUNTED_SIDE=") + side);
    return with;
  };
  const std::vector<std::string> game_env = side_env("subject"), draw_env = side_env("baseline"),
                                 probe_env = side_env("probe");
  const char* reference = bench::OptionValue(argc, argv, "--picture");
  const std::string first_picture = bench_folder + "startup_first_frame.png";
  const std::string picture = bench_folder + "startup_frame.png";
  std::vector<std::string> game = {build_folder + "solmarch", "--headless", "--frames", "1", "--screenshot",
                                   first_picture};
  const std::vector<std::string> probe = {bench_folder + "gl_probe"};
  const std::vector<std::string> first_draw = {bench_folder + "gl_probe", "--draw"};

  std::vector<host::sys::run_figures_t> game_runs, probe_runs, draw_runs;
  std::vector<step_figures_t> steps;
  for (int i = short_run || counting ? 1 : 0; i <= runs; ++i) {  // run 0 warms the caches and is not counted
    // The game first in every other run and last in the rest, so that
    // neither it nor the least draw always starts after the other.
    host::sys::run_figures_t g, p, d;
    const auto run_probe = [&] {
      if (counting) {
        p.started = true;  // the probe is not counted
        p.exit_code = 0;
      } else {
        p = host::sys::run_measured(probe, probe_env);
      }
    };
    if (counting) {
      // Counts do not depend on what runs beside: the two at once.
      std::thread draw([&] { d = host::sys::run_measured(first_draw, draw_env); });
      g = host::sys::run_measured(game, game_env);
      draw.join();
      run_probe();
    } else if (i % 2) {
      d = host::sys::run_measured(first_draw, draw_env);
      run_probe();
      g = host::sys::run_measured(game, game_env);
    } else {
      g = host::sys::run_measured(game, game_env);
      run_probe();
      d = host::sys::run_measured(first_draw, draw_env);
    }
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
    ReadSteps(home, steps);
    game_runs.push_back(g);
    probe_runs.push_back(p);
    draw_runs.push_back(d);
  }
  const medians_t g = Medians(game_runs), p = Medians(probe_runs), d = Medians(draw_runs);
  if (counting) {
    std::printf("started the game and the least first draw once each on the simulated machine\n");
    bench::PrintCountedUnits(static_cast<double>(game_runs.size()), static_cast<double>(draw_runs.size()), "start");
    bench::PrintCountedGoals({{"instr_ratio", kInstrGoal, kInstrCeiling}, {"fault_ratio", kFaultGoal, kFaultCeiling}});
    return 0;
  }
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
  // What the game does beyond the least draw, step by step.
  std::printf("the game's start-up steps (medians): processor ms, rise of the peak memory MiB, page faults\n");
  for (const step_figures_t& step : steps)
    std::printf("  %-24s %7.1f ms %+7.1f MiB %7.0f\n", step.name.c_str(), bench::Median(step.cpu_ms),
                bench::Median(step.peak_rise_mib), bench::Median(step.faults));
  std::printf("  %-24s %7.1f ms %7.1f MiB peak %7.0f\n", "(the least first draw)", d.cpu, d.peak, d.faults);
  // The system's own count of the pages each start touched first.
  std::printf("minor page faults, start by start: game");
  for (const auto& r : game_runs) std::printf(" %ld", r.minor_faults);
  std::printf("; least first draw");
  for (const auto& r : draw_runs) std::printf(" %ld", r.minor_faults);
  std::printf("\nminor page faults a start (medians): game %.0f, least first draw %.0f, probe %.0f\n", g.faults,
              d.faults, p.faults);
  const double fault_ratio = d.faults > 0 ? g.faults / d.faults : 0;
  std::printf("fault_ratio=%.3f\n", fault_ratio);
  bench::PrintCountedGoals({{"instr_ratio", kInstrGoal, kInstrCeiling}, {"fault_ratio", kFaultGoal, kFaultCeiling}});
  // Run by run: the larger of the two ratios against that run's least draw.
  std::vector<double> cpu_ratios, peak_ratios, ratios;
  for (std::size_t r = 0; r < game_runs.size(); ++r) {
    cpu_ratios.push_back(game_runs[r].cpu_ms / draw_runs[r].cpu_ms);
    peak_ratios.push_back(game_runs[r].peak_mib / draw_runs[r].peak_mib);
    ratios.push_back(std::max(cpu_ratios.back(), peak_ratios.back()));
  }
  const double ratio = bench::Median(ratios), worst = *std::max_element(ratios.begin(), ratios.end());
  std::printf("cpu_ratio_vs_draw=%.2f\n", bench::Median(cpu_ratios));
  std::printf("peak_ratio_vs_draw=%.2f\n", bench::Median(peak_ratios));
  std::printf("goal: ratio <= %.2f, worst run <= %.2f (%s)\n", kGoal, kWorstGoal,
              ratio <= kGoal && worst <= kWorstGoal ? "met" : "not met");
  std::printf("worst_ratio=%.2f\n", worst);
  std::printf("ratio=%.2f\n", ratio);
  return 0;
}
