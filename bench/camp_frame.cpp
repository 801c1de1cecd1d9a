// Cost of one full camp frame on the null device: a shop over the scene's
// step, its command menu, the catalogue of 60 rows with the count list of
// the first row open, the balloon describing the focused row, and the status
// and money panels; each frame is one update and one draw of the camp scene.
// Prints the median of 200 frames as update_ms= and frame_ms=. The GL half
// (the frames alternating with a raw GL replay, ratio=) is not built: the
// last line says ratio=nan.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "bench/null_view.h"
#include "bench/short_run.h"
#include "camp/camp_hooks.h"
#include "camp/commands/command_menu.h"
#include "camp/facilitator.h"
#include "camp/items/itemlike_menu.h"
#include "camp/items/trade_menu.h"
#include "camp/system.h"
#include "core/core.h"
#include "core/pre_shared.h"
#include "data/btText.h"
#include "data/data_hooks.h"
#include "data/fld.h"
#include "data/game_document.h"
#include "data/game_sections.h"
#include "olib/odlWriter.h"
#include "platform/d3d/d3d_font.h"
#include "tests/support/fld_tables.h"
#include "tests/support/temp_roots.h"
#include "ui/widget/menu.h"

namespace {

using test_support::fld_record_t;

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

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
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

}  // namespace

int main(int argc, char** argv) {
  const bool short_run = bench::ShortRun(argc, argv);
  const int frames = short_run ? 2 : 200;
  test_support::temp_roots_t roots;
  ostrel::data::fill_standalone_hooks();
  ostrel::camp::fill_standalone_hooks();
  if (!bench::StartNullView(D3DXVECTOR3(0, 0, -10))) {
    std::printf("update_ms=nan\nframe_ms=nan\nratio=nan\n");
    return 1;
  }
  GdiplusInit();
  put_tables();
  ostrel::data::clear_game_data();
  ostrel::data::set_ivalue(0, kPlayer);
  ostrel::data::set_ivalue(3, 5000);
  auto nodes = std::make_shared<bench_nodes_t>();
  ostrel::camp::first_nodes_slot().install(nodes);

  std::shared_ptr<ostrel::core::core_t> scene = ostrel::camp::make_system(
      std::make_shared<ostrel::camp::shop_t>(0, std::vector<std::int32_t>{kLineup}),
      std::make_shared<ostrel::data::io_t>());
  auto* camp = static_cast<ostrel::camp::system_t*>(scene.get());
  ostrel::inputter::state_t state;
  state.input_ready = true;
  std::shared_ptr<ostrel::camp::itemlike_menu_t> catalogue;
  std::shared_ptr<ostrel::camp::node_t> counts;
  std::size_t rows = 0;
  if (nodes->last) {
    catalogue = nodes->last->open_item_menu(std::make_unique<ostrel::camp::sell_menu_t::plugin_t>(camp, 0), state);
  }
  if (catalogue && catalogue->menu) {
    rows = catalogue->menu->item_count();
    // The first goods row, focused and described, with its count list open.
    const any::CAny* value = catalogue->menu->value_at(1);
    const auto* row = value ? value->boxed<ostrel::camp::row_value_t>() : nullptr;
    if (row && row->first) {
      row->first->describe(catalogue->keep);
      counts = ostrel::pre_shared::make_pre_shared<ostrel::camp::sell_menu_t>(camp, catalogue->path, *row->first);
    }
  }

  std::vector<double> update_times;
  std::vector<double> frame_times;
  for (int i = 0; i < frames; ++i) {
    const auto start = std::chrono::steady_clock::now();
    scene->update(nullptr, false, 1.0 / 60.0);
    const auto updated = std::chrono::steady_clock::now();
    scene->draw(nullptr);
    const auto drawn = std::chrono::steady_clock::now();
    update_times.push_back(std::chrono::duration<double, std::milli>(updated - start).count());
    frame_times.push_back(std::chrono::duration<double, std::milli>(drawn - start).count());
  }
  std::printf("catalogue_rows=%zu\ncount_list=%d\n", rows, counts ? 1 : 0);
  std::printf("update_ms=%.3f\n", median(update_times));
  std::printf("frame_ms=%.3f\n", median(frame_times));
  // The raw GL replay is not built: no device-over-GL figure.
  std::printf("ratio=nan\n");
  counts.reset();
  catalogue.reset();
  nodes->last.reset();
  scene.reset();
  D3DFont::ReleaseAll();
  return 0;
}
