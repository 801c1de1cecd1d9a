// The valet menus' world over the trade driver: two companions and a third
// kept out of the lists, a level table (level n needs 10 n experience), a
// level limit of 5 and the refine cost table t[1..5] = 60, 120, 250, 500,
// 1000 the build-up pays from; the texts the valet list, the step list, the
// report and the sheet show; a notice double that notes the reports; and
// the barn (whose command 68 opens the build-up list) on the saved data.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "camp/message_boxes.h"
#include "camp/valets/valet_progress.h"
#include "camp/valets/valets_menu.h"
#include "camp/viewers/balloon_viewer.h"
#include "data/valets.h"
#include "tests/camp/items/trade_fixture.h"

namespace valets_test {

using namespace trade_test;

constexpr std::int32_t kAlpha = 0x01000201;  // second in the unit table
constexpr std::int32_t kBeta = 0x01000202;   // first in the unit table
constexpr std::int32_t kGhost = 0x01000203;  // kept out of the valet lists
constexpr std::int32_t kStray = 0x01000204;  // no unit row
constexpr std::int32_t kLearnt = 0x10000301;  // Alpha's skill from level 3
constexpr std::int32_t kBackValue = -57;

// Notes each report with its shift and keeps its closer.
class boxes_t : public ostrel::camp::message_boxes_t {
 public:
  std::shared_ptr<void> notice_shifted(ostrel::camp::system_t&, const ostrel::basic_string_t& text,
                                       std::function<void()> on_close, float shift) override {
    notices.emplace_back(text.view());
    shifts.push_back(shift);
    closers.push_back(std::move(on_close));
    return std::make_shared<int>(0);
  }
  // The plain notices (refusals and explanations) and the questions, each
  // with what closing or answering it runs.
  std::shared_ptr<void> notice(ostrel::camp::system_t&, const ostrel::basic_string_t& text,
                               std::function<void()> on_close) override {
    plain.emplace_back(text.view());
    plain_closers.push_back(std::move(on_close));
    return std::make_shared<int>(0);
  }
  std::shared_ptr<void> query(ostrel::camp::system_t&, const ostrel::basic_string_t& question,
                              std::function<void(bool)> on_answer) override {
    questions.emplace_back(question.view());
    answers.push_back(std::move(on_answer));
    return std::make_shared<int>(0);
  }
  std::vector<std::string> notices;
  std::vector<float> shifts;
  std::vector<std::function<void()>> closers;
  std::vector<std::string> plain;
  std::vector<std::function<void()>> plain_closers;
  std::vector<std::string> questions;
  std::vector<std::function<void(bool)>> answers;
};

inline fld_record_t valet_unit(std::int32_t id, bool excluded = false) {
  fld_record_t r = unit_row(id, 1, 0, 0, 0, 0, 50, 10, 10, 10);
  r.u8(33, 1);
  if (excluded) r.u8(73, 0x04);
  return r;
}

inline std::vector<test_support::text_entry_t> valet_texts() {
  return {
      {0, 20, {"->"}},          {0, 29, {"", ", "}},      {0, 31, {"??"}},          {0, 57, {"Back"}},
      {0, 68, {"Build up"}},     {0, 73, {"Youkon"}},      {0, 80, {"Skills"}},      {0, 147, {"(locked)"}},
      {0, 158, {"No money"}},    {0, 166, {"%d levels"}},  {0, 179, {"No valets"}},  {0, 195, {"Lv"}},
      {0, 209, {"YK"}},          {0, 210, {"{05}"}},       {0, 214, {"%s youkon up"}}, {0, 215, {"%s youkon gone"}},
      {0, 224, {"YR"}},          {0, 230, {"At the limit"}}, {0, 239, {"%s grew"}}, {0, 240, {"%s rank up"}},
      {0, 241, {"Now level %d"}}, {0, 242, {"Gained %s"}}, {0, 243, {"Learnt %s"}}, {0, 260, {"Lv"}},
      {0, 261, {"Reached"}},     {0, 263, {"Next"}},        {0, 264, {"HP"}},          {0, 265, {"At"}},
      {0, 266, {"Df"}},          {0, 267, {"Sp"}},          {0, 270, {"Resist"}},      {0, 329, {"-"}},
      {0, 326, {"weak+"}},       {1, kAlpha, {"Alpha"}},    {1, kBeta, {"Beta"}},      {1, kGhost, {"Ghost"}},
      {1, kLearnt, {"Spark"}},   {3, 0, {"Fire"}},          {3, 1, {"Ice"}},           {3, 2, {"Wind"}},
      {1, ostrel::camp::youkon_step_text_id(2, 3), {"Part 2 at 3", "Str +1"}},
      {1, ostrel::camp::youkon_step_text_id(2, 4), {"Part 2 at 4", "Str +2"}},
  };
}

// A text the balloon placed: its x, row and text.
struct placed_t {
  double x;
  std::int32_t row;
  std::string text;
  bool operator==(const placed_t&) const = default;
};

class ValetsTest : public TradeTest {
 protected:
  void SetUp() override {
    TradeTest::SetUp();
    ostrel::data::reset_valet_max_level();
    std::vector<fld_record_t> levels;
    for (int n = 0; n <= 20; ++n) levels.push_back(std::move(fld_record_t(12).i32(8, 10 * n)));
    ASSERT_TRUE(test_support::put_fld_table("btLevel", 12, levels));
    ASSERT_TRUE(test_support::put_fld_table(
        "btUnit", 76, {unit_row(kPlayer, 1, 0, 0, 0x1F, 0, 100, 20, 10, 30), valet_unit(kBeta), valet_unit(kAlpha),
                       valet_unit(kGhost, true)}));
    fld_record_t master(128);
    master.i32(0, kAlpha).i32(8, kLearnt).i16(12, 3).i16(14, 99);
    ASSERT_TRUE(test_support::put_fld_table("btMaster", 128, {master}));
    test_support::put_config({{7, 5}, {10, 5}, {11, 1000}, {12, 0.5}, {13, 0}, {177, 50}});
    test_support::put_texts(valet_texts());
    ostrel::fld_base_t::unload_all();
    ostrel::data::reset_level_value_table();
    boxes = std::make_shared<boxes_t>();
    ostrel::camp::message_boxes_slot().install(boxes);
  }
  void TearDown() override {
    TradeTest::TearDown();
    ostrel::data::reset_valet_max_level();
    ostrel::data::reset_level_value_table();
  }

  // What the sheet of the token placed, in order; with `every`, what every
  // sheet the balloon shows placed.
  std::vector<placed_t> sheet(const std::shared_ptr<void>& token, bool every = false) {
    std::vector<placed_t> out;
    const auto pair = std::static_pointer_cast<std::pair<std::shared_ptr<int>, std::shared_ptr<void>>>(token);
    if (!pair && !every) return out;
    for (const auto& [key, entry] : camp()->balloon_viewer->entries) {
      if (!every && entry.token.lock() != pair->first) continue;
      for (const auto& part : entry.parts)
        if (const auto* t = dynamic_cast<const ostrel::camp::balloon_viewer_t::text_part_t*>(part.get()))
          out.push_back({t->x, t->row, std::string(t->text.view())});
    }
    return out;
  }
  static const placed_t* at(const std::vector<placed_t>& parts, double x, std::int32_t row) {
    for (const placed_t& p : parts)
      if (p.x == x && p.row == row) return &p;
    return nullptr;
  }

  static ostrel::data::valet_record_t& add_valet(std::int32_t id) {
    return *ostrel::data::create_valet_record(id, 99).record;
  }
  // A valet row's id, or what the trade driver reads of the other rows.
  static std::vector<std::int64_t> rows_of(ostrel::widget::menu::menu_t& m) {
    std::vector<std::int64_t> out;
    for (std::int32_t r = 0; r < static_cast<std::int32_t>(m.item_count()); ++r) {
      const any::CAny* v = m.value_at(r);
      const auto* row = v ? v->boxed<ostrel::camp::row_value_t>() : nullptr;
      const auto* valet = row ? dynamic_cast<const ostrel::camp::valetslike_menu_t::data_t*>(row->first.get()) : nullptr;
      out.push_back(valet ? valet->valet_id : value_of(v));
    }
    return out;
  }
  // Decides on the row holding the valet or value.
  void pick(std::int64_t value) {
    ostrel::widget::menu::menu_t* m = front();
    ASSERT_TRUE(m) << "no menu in front";
    const std::vector<std::int64_t> v = rows_of(*m);
    const auto at = std::find(v.begin(), v.end(), value);
    ASSERT_NE(at, v.end()) << "no row holds " << value;
    decide_row(*m, static_cast<int>(at - v.begin()));
  }
  // The barn with its build-up list open.
  void open_buildup() {
    command = open_place(std::make_shared<ostrel::camp::barn_t>());
    pick(68);
  }

  std::shared_ptr<boxes_t> boxes;
  std::shared_ptr<ostrel::camp::command_menu_t> command;
};

}  // namespace valets_test
