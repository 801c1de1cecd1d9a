// The articulated figures of a crowded screen: 60 players of one project of
// 24 parts (each keyed in position, turn, scale, opacity, priority, hiding
// and cell), every player moving one frame on each step, and each step
// evaluating the parts and their screen vertices, on the null device.
// Prints the figures and, last, eval_ms_per_step=<median thread CPU time>.
#include <algorithm>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "bench/null_view.h"
#include "bench/paired_timing.h"
#include "bench/short_run.h"
#include "host/fs/fs.h"
#include "puppet/articulated/articulated.h"
#include "tests/support/temp_roots.h"

namespace {

constexpr int kParts = 24;
// Frames 0 to 29 at 30 a second make a walk of one second; the last keys below sit at 29 and must
// move with this count.
constexpr int kFrames = 30;
constexpr int kFps = 30;

// The value goes in unescaped, which lets the CELL key pass nested elements through it.
std::string Key(int time, const char* ip, const std::string& value) {
  return "<key time=\"" + std::to_string(time) + "\" ipType=\"" + ip + "\"><value>" + value + "</value></key>";
}

// A limb tree: part i hangs from part (i - 1) / 2, keyed every ten frames.
std::string Pack() {
  std::string x = "<SpriteStudioAnimePack><name>body</name><settings><sortMode>prio</sortMode></settings><Model><partList>";
  for (int i = 0; i < kParts; ++i) {
    // The root needs its own case: (0 - 1) / 2 is 0 in integer division, which would make part 0
    // its own parent. The others form a binary tree, so part 23 hangs from 11, then 5, 2 and 0.
    x += "<value><name>p" + std::to_string(i) + "</name><arrayIndex>" + std::to_string(i) + "</arrayIndex><parentIndex>" +
         std::to_string(i == 0 ? -1 : (i - 1) / 2) +
         "</parentIndex><type>normal</type><inheritType>parent</inheritType><ineheritRates><ALPH>1</ALPH><HIDE>1</HIDE>"
         "</ineheritRates><alphaBlendType>mix</alphaBlendType><show>1</show></value>";
  }
  x += "</partList></Model><cellmapNames><value>sheet.ssce</value></cellmapNames><animeList><anime><name>walk</name>"
       "<settings><fps>" + std::to_string(kFps) + "</fps><frameCount>" + std::to_string(kFrames) +
       "</frameCount></settings><partAnimes>";
  for (int i = 0; i < kParts; ++i) {
    const std::string n = std::to_string(i % 7);
    x += "<partAnime><partName>p" + std::to_string(i) + "</partName><attributes>";
    // The cell names c0 to c3 must be ones that Sheet defines.
    x += "<attribute tag=\"CELL\">" + Key(0, "none", "<mapId>0</mapId><name>c" + std::to_string(i % 4) + "</name>") +
         "</attribute>";
    // Part 10 has n = 3 and goes 0, 3, -3, 0 over frames 0, 10, 20 and 29, ending where it began.
    // The tracks mix interpolation types so that several kinds of curve are evaluated, not just
    // linear ones.
    x += "<attribute tag=\"POSX\">" + Key(0, "linear", "0") + Key(10, "linear", n) + Key(20, "hermite", "-" + n) +
         Key(29, "linear", "0") + "</attribute>";
    x += "<attribute tag=\"POSY\">" + Key(0, "linear", "4") + Key(15, "acceleration", "8") + Key(29, "linear", "4") +
         "</attribute>";
    x += "<attribute tag=\"ROTZ\">" + Key(0, "linear", "0") + Key(14, "deceleration", "30") + Key(29, "linear", "0") +
         "</attribute>";
    x += "<attribute tag=\"SCLX\">" + Key(0, "linear", "1") + Key(29, "linear", "1.2") + "</attribute>";
    x += "<attribute tag=\"ALPH\">" + Key(0, "linear", "1") + Key(29, "linear", "0.8") + "</attribute>";
    // Priorities repeat every five parts, so the sort meets an order unlike the part order, with
    // ties such as parts 0, 5 and 10.
    x += "<attribute tag=\"PRIO\">" + Key(0, "none", std::to_string(i % 5)) + "</attribute>";
    x += "<attribute tag=\"HIDE\">" + Key(0, "none", "0") + "</attribute>";
    x += "</attributes></partAnime>";
  }
  return x + "</partAnimes></anime></animeList></SpriteStudioAnimePack>";
}

// Four cells of 16 x 16 side by side, at x = 0, 16, 32 and 48.
std::string Sheet() {
  std::string x = "<SpriteStudioCellMap><name>sheet</name><imagePath>sheet.png</imagePath><cells>";
  for (int c = 0; c < 4; ++c) {
    x += "<cell><name>c" + std::to_string(c) + "</name><pos>" + std::to_string(16 * c) +
         " 0</pos><size>16 16</size><pivot>0 0</pivot></cell>";
  }
  return x + "</cells></SpriteStudioCellMap>";
}

// The chain stops at the first failure. The file names written here must agree with those inside
// the XML, and the project's stem with the name that main passes to Create.
bool WriteProject() {
  const std::string folder = host::fs::folder(host::fs::folder_t::data) + "articulated/";
  return host::fs::create_folders(folder) &&
         host::fs::replace_file(folder + "figure.sspj",
                                "<SpriteStudioProject><cellmapNames><value>sheet.ssce</value></cellmapNames>"
                                "<animepackNames><value>body.ssae</value></animepackNames></SpriteStudioProject>") &&
         host::fs::replace_file(folder + "body.ssae", Pack()) && host::fs::replace_file(folder + "sheet.ssce", Sheet());
}

}  // namespace

int main(int argc, char** argv) {
  const bool quick = bench::ShortRun(argc, argv);
  const int players = quick ? 4 : 60;
  const int steps = quick ? 5 : 600;
  // Made before the project is written, since WriteProject asks for the data folder's path, and
  // declared ahead of the figures so that it outlives them.
  test_support::temp_roots_t roots;
  if (!bench::StartNullView(D3DXVECTOR3(0, 10, -20)) || !WriteProject()) {
    std::printf("the null device or the project could not be made\neval_ms_per_step=nan\n");
    return 1;
  }
  std::vector<std::shared_ptr<articulated::CArticulated>> figures;
  for (int i = 0; i < players; ++i) {
    auto p = articulated::CArticulated::Create("figure");
    if (!p) {
      std::printf("the project was refused\neval_ms_per_step=nan\n");
      return 1;
    }
    // Twelve figures to a row, 20 apart, with rows 100 apart: player 25 stands at x = 20, y = 200.
    p->position = D3DXVECTOR3(20.0f * static_cast<float>(i % 12), 100.0f * static_cast<float>(i / 12), 0.5f);
    // Spread over the frames, so the players are not in step.
    p->Update(0.0);
    // Player 45 starts at 15 / 30 = 0.5 seconds, which is frame 15.
    p->SetTime(p->Anime(), true, static_cast<double>(i % kFrames) / kFps);
    figures.push_back(std::move(p));
  }
  std::vector<double> times;
  std::size_t drawn = 0;
  // A full run makes 620 passes and keeps the last 600; a short one keeps all five.
  for (int step = 0; step < steps + (quick ? 0 : 20); ++step) {
    const double start = bench::ThreadMs();
    for (auto& p : figures) {
      p->Update(1.0 / kFps);
      p->Prepare(nullptr);
    }
    const double spent = bench::ThreadMs() - start;
    if (step >= (quick ? 0 : 20)) times.push_back(spent);  // after a warm-up
    // Counted outside the timed span and reset on each step, so the figure printed is the last
    // step's.
    drawn = 0;
    for (auto& p : figures) drawn += p->drawList.size();
  }
  std::sort(times.begin(), times.end());
  // With an even count this is the upper of the two middle values: index 300 of 600.
  const double median = times[times.size() / 2];
  std::printf("players=%d\n", players);
  std::printf("parts=%d (%zu drawn on the last step)\n", kParts, drawn);
  std::printf("steps=%d, one frame change each\n", steps);
  std::printf("evaluation and screen vertices: %.4f ms median, %.4f ms best per step\n", median, times.front());
  std::printf("eval_ms_per_step=%.4f\n", median);
  // The figures are released while the device they were made on still exists.
  figures.clear();
  g_D3DApplication->Destroy();
  g_D3DApplication = nullptr;
  return 0;
}
