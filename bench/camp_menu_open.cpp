// Cost of opening a camp item menu: 200 belongings entries under
// "BtlSortMode" 3 (the build tidies them first), their rows, the first
// row's balloon and status preview, and one draw of the camp scene on the
// null device. Against it, in the same run, a plain widget menu of the same
// 200 label texts, made and drawn by a scene core the same way. After one
// opening of each, 50 rounds open one of each in turns, in the thread's
// processor time. Prints the medians of the openings, open_ms=<the camp
// menu's median>, the goal (at most 3 at the median), worst_ratio= and,
// last, ratio=<camp menu over plain menu>, the median of the rounds'.
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "bench/null_view.h"
#include "bench/paired_timing.h"
#include "bench/short_run.h"
#include "camp/surroundings_service.h"
#include "camp/facilitator.h"
#include "camp/items/itemlike.h"
#include "camp/items/itemlike_menu.h"
#include "camp/system.h"
#include "core/core.h"
#include "core/pre_shared.h"
#include "data/data_hooks.h"
#include "data/fld.h"
#include "data/game_document.h"
#include "data/game_sections.h"
#include "data/master_rows.h"
#include "data/xorshift.h"
#include "platform/d3d/d3d_font.h"
#include "data/btText.h"
#include "olib/odlWriter.h"
#include "tests/support/camp_surroundings_double.h"
#include "tests/support/fld_tables.h"
#include "tests/support/temp_roots.h"
#include "ui/widget/menu.h"

namespace {

using test_support::fld_record_t;

constexpr int kEntries = 200;
constexpr std::int32_t kPlayer = 0x00000010;
// Ten weapons, ten armours, ten rings and ten stackable kinds.
constexpr std::int32_t kWeapons = 0x07000100;
// Each kind takes the ten ids from its base up, here 0x05000100 to 0x05000109. put_tables writes
// those rows and unsorted_belongings draws from them, so both must keep to the same ten.
constexpr std::int32_t kArmours = 0x05000100;
constexpr std::int32_t kRings = 0x05100100;
constexpr std::int32_t kStacks = 0x06000100;

// Fills the offsets shared by the player and the goods in one 76-byte record. It returns the
// record by value, so a caller can chain further writes onto it.
fld_record_t unit_row(std::int32_t id, std::int32_t kind, std::int32_t group, std::int32_t class_word, float p0) {
  fld_record_t r(76);
  r.i32(0, id).i32(8, 0x21FFFFFF).i32(12, kind).i32(16, group).i32(20, 10).i32(24, class_word).f32(44, p0).u8(68, 1);
  return r;
}

// The names of group 1: a name, a description and a long name each.
void put_names(const std::vector<std::pair<std::int32_t, std::string>>& names) {
  // The layout is the key "1", then a map from the id in decimal to an array of three texts. The
  // order within the array matters, as the texts carry no keys of their own.
  auto root = odlWriter::BeginRootMap();
  root.PutString("1");
  auto group = odlWriter::BeginMap(root);
  for (const auto& [id, name] : names) {
    group.PutString(std::to_string(id).c_str());
    auto variants = odlWriter::BeginArray(group);
    variants.PutString(name.c_str());
    variants.PutString("A thing to carry");
    variants.PutString(("The " + name).c_str());
  }
  const auto bytes = root.Finish();
  test_support::put_data_file("btText.dat", std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
  ostrel::data::text_t::instance().reset();
}

void put_tables() {
  // The player's row replaces the 10 that unit_row put at offset 20 with 0x1F.
  std::vector<fld_record_t> units = {unit_row(kPlayer, 1, 0, 0, 100.0f).i32(20, 0x1F)};
  std::vector<std::pair<std::int32_t, std::string>> names = {{kPlayer, "Hero"}};
  for (std::int32_t i = 0; i < 10; ++i) {
    // The class word cycles through 1, 2, 4, 8 and 16, twice over the ten weapons, while the last
    // value climbs from 5 to 14. Weapon 7 gets 1 << 2 = 4 and 12.0.
    units.push_back(unit_row(kWeapons + i, 7, 1, 1 << (i % 5), 5.0f + static_cast<float>(i)));
    units.push_back(unit_row(kArmours + i, 8, 2, 0, 3.0f + static_cast<float>(i)));
    units.push_back(unit_row(kRings + i, 9, 3, 0, 0.0f));
    units.push_back(unit_row(kStacks + i, 6, 4, 9, 0.0f));
    for (const std::int32_t base : {kWeapons, kArmours, kRings, kStacks})
      names.emplace_back(base + i, "Item " + std::to_string(base + i));
  }
  test_support::put_fld_table("btUnit", 76, units);
  fld_record_t sheet(64);
  sheet.i32(0, 1013).f32(24, 16).f32(28, 16);
  test_support::put_fld_table("btImage", 64, {sheet});
  put_names(names);
  ostrel::fld_base_t::unload_all();
}

// The belongings in no order: every kind, some worn by the player.
std::vector<ostrel::data::item_t> unsorted_belongings() {
  // The fixed seed gives the same belongings in every run. The draws share one generator, so
  // adding, dropping or reordering one changes the entries after it.
  ostrel::Xorshift::xorshift_t<32> g{0x13572468u};
  std::vector<ostrel::data::item_t> items;
  for (int i = 0; i < kEntries; ++i) {
    const std::uint32_t kind = ostrel::Xorshift::uniform_index32(g, 4);
    const std::uint32_t which = ostrel::Xorshift::uniform_index32(g, 10);
    const std::int32_t base = kind == 0 ? kWeapons : kind == 1 ? kArmours : kind == 2 ? kRings : kStacks;
    // The lookup reads the btUnit table, so put_tables must have run before this function is
    // called.
    ostrel::data::item_t item(ostrel::data::find_unit_row(base + static_cast<std::int32_t>(which)), 2);
    if (kind < 3) {
      item.flags |= ostrel::data::item_t::kSingle;
      const std::uint32_t level = ostrel::Xorshift::uniform_index32(g, 6);
      item.level = static_cast<std::int32_t>(level);
      // Only entries 0, 50, 100 and 150 can be worn, and of those only the ones that are not
      // stackable, so the player holds at most four.
      if (i % 50 == 0) item.holder = kPlayer;
    } else {
      // With 200 entries drawn from 40 ids, ids repeat, and a stackable one may come up in several
      // entries of 9. The number of rows is therefore read from the finished menu and not taken
      // from kEntries.
      item.count = 9;
    }
    items.push_back(item);
  }
  return items;
}

class bench_row_t : public ostrel::camp::belongings_item_data_t {
 public:
  using belongings_item_data_t::belongings_item_data_t;
  bool enabled() const override { return true; }
  void describe(parts_t& parts) const override { describe_item(parts, 3); }
  std::int32_t execute(ostrel::camp::itemlike_menu_t&, menu2::CMenu2Item&, ostrel::inputter::state_t&,
                       bool) const override {
    return -1;
  }
  // The copy must be a bench_row_t, or the overrides above would be lost on it.
  void clone(std::unique_ptr<itemlike_data_t>& out) const override { out = std::make_unique<bench_row_t>(*this); }
};

class bench_plugin_t : public ostrel::camp::belongings_plugin_t {
 public:
  // itemlike_plugin_t is a virtual base, so this most derived class has to construct it itself;
  // the call made by belongings_plugin_t is skipped.
  explicit bench_plugin_t(ostrel::camp::system_t* system) : itemlike_plugin_t(system), belongings_plugin_t(system) {}
  ostrel::basic_string_t header_text() override { return ostrel::basic_string_t("Belongings"); }
  void make_row(std::unique_ptr<ostrel::camp::itemlike_data_t>& out, const ostrel::data::item_t& item,
                std::uint32_t index) override {
    out = std::make_unique<bench_row_t>(system, item, index);
  }
};

}  // namespace

int main(int argc, char** argv) {
  const bool short_run = bench::ShortRun(argc, argv);
  const int rounds = short_run ? 1 : 50;
  test_support::temp_roots_t roots;
  ostrel::data::fill_standalone_hooks();
  ostrel::camp::use_standalone_surroundings();
  static const std::uint32_t kTidyBySortMode = 3;
  // The double is given an address, not a number; the static constant behind it lasts for the
  // whole program.
  ostrel::test::camp_surroundings_double_t::get().sort = &kTidyBySortMode;
  if (!bench::StartNullView(D3DXVECTOR3(0, 0, -10))) {
    std::printf("open_ms=nan\nratio=nan\n");
    return 1;
  }
  GdiplusInit();
  put_tables();
  ostrel::data::clear_game_data();
  ostrel::data::set_ivalue(0, kPlayer);
  const std::vector<ostrel::data::item_t> unsorted = unsorted_belongings();

  std::shared_ptr<ostrel::core::core_t> scene = ostrel::camp::make_system(
      std::make_shared<ostrel::camp::camp_t>(true, false), std::make_shared<ostrel::data::io_t>());
  // A borrowed pointer into scene, which owns the system; it must not be used after scene.reset()
  // at the end.
  auto* camp = static_cast<ostrel::camp::system_t*>(scene.get());

  std::vector<std::string> labels;
  std::vector<std::string> counts;
  std::size_t rows = 0;
  const auto open_camp_menu = [&] {
    // The shuffled list is put back before the clock starts. Building the menu tidies the
    // belongings, so without this the later rounds would be handed a list already in order.
    ostrel::data::game_sections().items.get_for_update().items = unsorted;
    std::shared_ptr<ostrel::camp::itemlike_menu_t> menu;
    const double start = bench::ThreadSeconds();
    menu = ostrel::pre_shared::make_pre_shared<ostrel::camp::itemlike_menu_t>(
        camp, ostrel::camp::node_t::path_t{}, std::make_unique<bench_plugin_t>(camp),
        ostrel::camp::pass_through_handler);
    // The draw is part of the measured opening, so work put off until the first draw counts as
    // well.
    scene->draw(nullptr);
    const double seconds = bench::ThreadSeconds() - start;
    rows = menu->menu->item_count();
    // Runs on the first opening only and copies columns 0 and 1 of each row. Later openings find
    // labels filled and skip it, and in each case the clock has already stopped.
    if (labels.empty()) {
      for (std::size_t r = 0; r < rows; ++r) {
        labels.push_back(menu->menu->grid().GetItem(menu2::Grid{0, static_cast<int>(r)})->text);
        counts.push_back(menu->menu->grid().GetItem(menu2::Grid{1, static_cast<int>(r)})->text);
      }
    }
    // Closing the menu, dropping the reference and stepping the scene by zero seconds come after
    // the clock has stopped, so that the next opening does not start with this menu still in the
    // scene.
    menu->suicide();
    menu.reset();
    scene->update(nullptr, false, 0.0);
    return seconds;
  };

  auto plain_scene = ostrel::pre_shared::make_pre_shared<ostrel::core::core_t>(nullptr, nullptr);
  // Takes its rows from labels and counts, so it would build an empty menu if no camp menu had
  // been opened first.
  const auto open_plain_menu = [&] {
    std::shared_ptr<ostrel::widget::menu::menu_t> plain;
    const double start = bench::ThreadSeconds();
    plain =
        std::make_shared<ostrel::widget::menu::menu_t>(0, 20, true, D3DXVECTOR2(600.0f, 133.0f), 337.0f, 15, -1, -1);
    plain->set_icon_image("battle\\bt_icons16");
    for (std::size_t r = 0; r < labels.size(); ++r)
      plain->add_pair(labels[r], counts[r], any::CAny(static_cast<std::int64_t>(r)), 0xffffffffu);
    plain->show();
    // This menu is put into its scene's draw list by hand, inside the timed part, and taken out
    // again below once the time is read.
    plain_scene->draw_nodes().push(plain);
    plain_scene->draw(nullptr);
    const double seconds = bench::ThreadSeconds() - start;
    plain_scene->draw_nodes().remove(plain.get());
    plain.reset();
    return seconds;
  };

  // The first camp opening also gives the plain menu its texts.
  open_camp_menu();
  // The times of these first two openings are thrown away, so one-time loading does not enter the
  // medians.
  open_plain_menu();
  const bench::paired_t paired =
      bench::Alternate(rounds, [&](int) { return open_camp_menu(); }, [&](int) { return open_plain_menu(); });

  const double camp_ms = bench::Median(paired.subject) * 1e3;
  const double plain_ms = bench::Median(paired.baseline) * 1e3;
  std::printf("rows=%zu\ncamp_menu_ms=%.3f\nplain_menu_ms=%.3f\n", rows, camp_ms, plain_ms);
  std::printf("open_ms=%.3f\n", camp_ms);
  // The ratio is formed within each round and then its median taken, so it can differ from camp_ms
  // / plain_ms. Rounds of 2 over 1, 3 over 3 and 4 over 2 give 2, while the medians 3 and 2 give
  // 1.5.
  bench::PrintRatio(paired, 3.0);
  // Both scenes go before the fonts are released, so nothing in them outlives the fonts it may
  // draw with.
  scene.reset();
  plain_scene.reset();
  D3DFont::ReleaseAll();
  return 0;
}
