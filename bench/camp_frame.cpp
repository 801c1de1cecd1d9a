// Cost of one full camp frame at 1280 x 720, the camp's fullest list: a shop
// over the scene's step, its command menu, the catalogue of 60 rows with the
// count list of the first row open, the balloon describing the focused row,
// and the status and money panels. Goals: ratio <= 1.3 against raw GL,
// update_ms <= 2. Run in a process per device:
//   --device null  the camp's own work per frame on the null device: the
//                  median of one update and one draw of the camp scene
//                  (update_ms=);
//   --device gl    the same frame on GL (llvmpipe off-screen on a headless
//                  machine), finished on the device (frame_ms=); then one
//                  frame's draws recorded at the GL level
//                  (host::gpu::x::raw_frame_t) and drawn again by a
//                  hand-written loop from its own copies. The device's frame
//                  is its draw calls alone, finished; the two alternate;
//                  ratio= is device over raw GL for the same frame, and the
//                  raw picture is compared with the device's back buffer.
// Without --device it runs both and prints update_ms=, frame_ms= and, last,
// ratio=. "--short" runs a few frames; "--png FILE" saves the GL frame.
// The camp shows what lies beneath it; the process beneath (the script's
// scene) stands here as a clear of the screen at the start of each frame.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "app/screenshot.h"
#include "bench/frame_compare.h"
#include "bench/recording_device.h"
#include "bench/replay_report.h"
#include "bench/short_run.h"
#include "camp/commands/command_menu.h"
#include "camp/facilitator.h"
#include "camp/items/itemlike_menu.h"
#include "camp/items/trade_menu.h"
#include "camp/surroundings_service.h"
#include "camp/system.h"
#include "core/core.h"
#include "core/pre_shared.h"
#include "data/btText.h"
#include "data/data_hooks.h"
#include "data/fld.h"
#include "data/game_document.h"
#include "data/game_sections.h"
#include "host/gpu/gl/gl_raw_frame.h"
#include "host/gpu/gl/gl_raw_quads.h"
#include "olib/odlWriter.h"
#include "platform/d3d/d3d_font.h"
#include "tests/support/fld_tables.h"
#include "tests/support/temp_roots.h"
#include "ui/menu2/widgets.h"
#include "ui/ui_hooks.h"
#include "ui/widget/menu.h"

namespace {

using test_support::fld_record_t;

constexpr int kWidth = 1280;
constexpr int kHeight = 720;
constexpr double kStep = 1.0 / 60.0;
constexpr int kGoods = 60;
constexpr std::int32_t kPlayer = 0x00000010;
constexpr std::int32_t kGoodsBase = 0x06000100;
constexpr std::int32_t kLineup = 1;

void put_texts() {
  auto root = odlWriter::BeginRootMap();
  root.PutString("0");
  {
    auto group = odlWriter::BeginMap(root);
    const std::pair<const char*, const char*> menu[] = {
        {"57", "Leave"}, {"59", "Buy"}, {"60", "Sell"}, {"48", "Bag"}, {"151", "Money"}, {"152", "Change"},
        {"153", "After"}, {"164", "Buy %d"}, {"180", "Price"}, {"355", "Lv"}, {"361", "HP"}, {"362", "ATK"},
        {"363", "DEF"}, {"364", "MAG"}};
    for (const auto& [id, text] : menu) {
      group.PutString(id);
      group.PutString(text);
    }
  }
  root.PutString("1");
  {
    auto group = odlWriter::BeginMap(root);
    for (int i = 0; i < kGoods; ++i) {
      group.PutString(std::to_string(kGoodsBase + i).c_str());
      auto variants = odlWriter::BeginArray(group);
      variants.PutString(("Goods " + std::to_string(i)).c_str());
      variants.PutString("Something the shop sells, good for a long walk.");
    }
  }
  const auto bytes = root.Finish();
  test_support::put_data_file("btText.dat", std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
  ostrel::data::text_t::instance().reset();
}

void put_tables() {
  std::vector<fld_record_t> units;
  fld_record_t player(76);
  player.i32(0, kPlayer).i32(8, 0x21FFFFFF).i32(12, 1).i32(20, 0x1F).f32(44, 100.0f).f32(48, 10.0f);
  units.push_back(player);
  std::vector<fld_record_t> lineup;
  for (int i = 0; i < kGoods; ++i) {
    fld_record_t row(76);
    row.i32(0, kGoodsBase + i).i32(8, 0x21FFFFFF).i32(12, 6).i32(16, 4).i32(20, 5 + i).i32(24, 9).u8(68, 1);
    units.push_back(row);
    if (i % 4 == 0) lineup.emplace_back(20).i32(0, kLineup);
    lineup.back().i32(4 + 4 * (i % 4), kGoodsBase + i);
  }
  test_support::put_fld_table("btUnit", 76, units);
  test_support::put_fld_table("btShop", 20, lineup);
  fld_record_t sheet(64);
  sheet.i32(0, 1013).f32(24, 16).f32(28, 16);
  test_support::put_fld_table("btImage", 64, {sheet});
  put_texts();
  ostrel::fld_base_t::unload_all();
}

// The command menu the shop opens, kept for the bench.
class bench_nodes_t : public ostrel::camp::command_first_nodes_t {
 public:
  std::shared_ptr<ostrel::camp::node_t> command_menu(ostrel::camp::system_t& system) override {
    auto made = command_first_nodes_t::command_menu(system);
    last = std::dynamic_pointer_cast<ostrel::camp::command_menu_t>(made);
    return made;
  }
  std::shared_ptr<ostrel::camp::command_menu_t> last;
};

// The camp scene of the frame: the shop's command menu with its catalogue
// and the first row's count list open.
struct scene_t {
  std::shared_ptr<bench_nodes_t> nodes = std::make_shared<bench_nodes_t>();
  std::shared_ptr<ostrel::core::core_t> core;
  std::shared_ptr<ostrel::camp::itemlike_menu_t> catalogue;
  std::shared_ptr<ostrel::camp::node_t> counts;
  std::size_t rows = 0;

  ~scene_t() {
    counts.reset();
    catalogue.reset();
    nodes->last.reset();
    core.reset();
  }
};

int g_frames = 200;           // 3 in a short run
int g_replay_warm_up = 3;     // frames each side draws before the replay is timed; 1 in a short run
const char* g_png = nullptr;  // --png FILE: the GL frame saved as a picture

std::unique_ptr<scene_t> MakeScene() {
  GdiplusInit();
  put_tables();
  ostrel::data::clear_game_data();
  ostrel::data::set_ivalue(0, kPlayer);
  ostrel::data::set_ivalue(3, 5000);
  auto s = std::make_unique<scene_t>();
  ostrel::camp::first_nodes_slot().install(s->nodes);
  s->core = ostrel::camp::make_system(
      std::make_shared<ostrel::camp::shop_t>(0, std::vector<std::int32_t>{kLineup}),
      std::make_shared<ostrel::data::io_t>());
  auto* camp = static_cast<ostrel::camp::system_t*>(s->core.get());
  ostrel::inputter::state_t state;
  state.input_ready = true;
  if (s->nodes->last) {
    s->catalogue =
        s->nodes->last->open_item_menu(std::make_unique<ostrel::camp::sell_menu_t::plugin_t>(camp, 0), state);
  }
  if (s->catalogue && s->catalogue->menu) {
    s->rows = s->catalogue->menu->item_count();
    // The first goods row, focused and described, with its count list open.
    const any::CAny* value = s->catalogue->menu->value_at(1);
    const auto* row = value ? value->boxed<ostrel::camp::row_value_t>() : nullptr;
    if (row && row->first) {
      row->first->describe(s->catalogue->keep);
      s->counts = ostrel::pre_shared::make_pre_shared<ostrel::camp::sell_menu_t>(camp, s->catalogue->path, *row->first);
    }
  }
  return s;
}

// The frame as the program's frame runs it: the widget menus' step, then
// the camp scene's; the scene's draw, then the widget menus over it.
void Update(scene_t& s) {
  menu2::CWidgets::GetInstance().Update(kStep);
  s.core->update(nullptr, false, kStep);
}

void Draw(scene_t& s, IDirect3DDevice9* device) {
  device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER | D3DCLEAR_STENCIL, 0xFF203040u, 1.0f, 0);
  device->BeginScene();
  s.core->draw(nullptr);
  // The overlay's states, as the program sets them before its menus draw.
  device->SetSamplerState(0, D3DSAMP_MINFILTER, D3DTEXF_POINT);
  device->SetSamplerState(0, D3DSAMP_MAGFILTER, D3DTEXF_POINT);
  device->SetRenderState(D3DRS_ZWRITEENABLE, FALSE);
  device->SetRenderState(D3DRS_ZENABLE, D3DZB_FALSE);
  device->SetRenderState(D3DRS_FOGENABLE, FALSE);
  device->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
  device->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
  device->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
  menu2::CWidgets& widgets = menu2::CWidgets::GetInstance();
  widgets.Frame();
  device->EndScene();
  widgets.EndFrame();
}

void TearDown(std::unique_ptr<scene_t>& s) {
  s.reset();
  D3DFont::ReleaseAll();
}

int RunNull() {
  if (!bench::StartDevice("null", kWidth, kHeight, D3DFMT_D24S8)) {
    std::printf("the null device cannot start\nupdate_ms=nan\n");
    return 1;
  }
  IDirect3DDevice9* device = g_D3DApplication->device;
  auto scene = MakeScene();
  auto frame = [&] {
    Update(*scene);
    Draw(*scene, device);
  };
  for (int i = 0; i < 10; ++i) frame();
  const bench::null_frames_t frames =
      bench::TimeNullFrames(g_frames, [&] { Update(*scene); }, [&] { Draw(*scene, device); });
  std::printf("catalogue_rows=%zu\ncount_list=%d\n", scene->rows, scene->counts ? 1 : 0);
  TearDown(scene);
  g_D3DApplication->Destroy();
  g_D3DApplication = nullptr;
  bench::PrintNullFrames(frames, bench::kBusiestUpdateGoalMs);
  return 0;
}

int RunGl() {
  // What the camp makes on the recorder draws through it too.
  bench::recorded_gl_t gl(kWidth, kHeight);
  if (!gl.started()) return 1;
  IDirect3DDevice9* device = gl.device();
  RecordingDevice& recorder = gl.recorder();
  auto scene = MakeScene();
  auto whole_frame = [&] {
    Update(*scene);
    Draw(*scene, &recorder);
    host::gpu::x::gl_finish();
  };
  for (int i = 0; i < 5; ++i) whole_frame();
  std::vector<double> frames;
  for (int f = 0; f < g_frames; ++f) frames.push_back(bench::TimeMs(whole_frame));
  if (g_png && !SaveScreenshotTo(g_png)) std::fprintf(stderr, "camp_frame: cannot save %s\n", g_png);

  // One frame counted on the device and recorded at the GL level; the
  // device's side is the same frame's draw calls, without the update.
  Update(*scene);
  bench::replay_run_t run;
  run.frames = frames;
  run.width = kWidth;
  run.height = kHeight;
  bench::RecordAndReplay(recorder, device, [&] { Draw(*scene, &recorder); }, g_frames, run, g_replay_warm_up);
  TearDown(scene);
  return bench::PrintReplayRun(run, bench::kBusiestRatioGoal);
}

}  // namespace

int main(int argc, char** argv) {
  const bool short_run = bench::ShortRun(argc, argv);
  if (short_run) {
    g_frames = 3;
    g_replay_warm_up = 1;
  }
  const char* device = bench::OptionValue(argc, argv, "--device");
  g_png = bench::OptionValue(argc, argv, "--png");
  if (!device) return bench::RunBothDevices(argv[0], short_run);
  if (!std::getenv("SDL_VIDEODRIVER")) setenv("SDL_VIDEODRIVER", "offscreen", 1);
  test_support::temp_roots_t roots;
  ostrel::data::fill_standalone_hooks();
  ostrel::camp::use_standalone_surroundings();
  ui::fill_standalone_hooks();  // no shell: the menus' settings take their defaults
  return bench::RunNamedDevice("camp_frame", device, RunNull, RunGl);
}
