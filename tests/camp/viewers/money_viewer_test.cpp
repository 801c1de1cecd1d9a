// The money and youkon panels: a change previewed with its colours and
// taken away with its token, a change of 0, two tokens, the kotodama count
// set from above, and the barn's pool target and modification.
#include "camp/viewers/money_viewer.h"

#include <gtest/gtest.h>

#include "tests/platform/d3d/d3d_fixture.h"

#include "tests/camp/items/trade_fixture.h"
#include "tests/camp/viewers/panel_layout.h"

namespace trade_test {
namespace {

using ostrel::camp::dynamic_youkon_viewer_t;

// A right-aligned text's left and right edges as the panel measures it.
struct span_t {
  float left, right;
};
span_t span_of(const ostrel::camp::base_status_viewer_t& panel, const std::shared_ptr<ostrel::draw::node_t>& node) {
  auto* t = dynamic_cast<ostrel::widget::font_text_t*>(node.get());
  if (!t) return {0.0f, 0.0f};
  return {t->position().x - panel.text_width(*t), t->position().x};
}

// Money, label and pool from left to right, each clear of the next; the
// pool ends at the panel's right edge and the money no further right than
// its usual place.
void expect_youkon_line(const ostrel::camp::base_status_viewer_t& panel,
                        const std::vector<std::shared_ptr<ostrel::draw::node_t>>& money_label_pool) {
  ASSERT_EQ(money_label_pool.size(), 3u);
  const span_t money = span_of(panel, money_label_pool[0]);
  const span_t label = span_of(panel, money_label_pool[1]);
  const span_t pool = span_of(panel, money_label_pool[2]);
  EXPECT_GT(label.right - label.left, 0.0f);
  EXPECT_LT(money.right, label.left) << "the label leaves the money's digits";
  EXPECT_LT(label.right, pool.left) << "the pool's digits leave the label";
  EXPECT_EQ(pool.right, 290.0f);
  EXPECT_LE(money.right, 177.5f);
  EXPECT_GT(money.left, 0.0f);
}

TEST_F(TradeTest, AChangeShowsItsLinesWhileItsTokenLives) {
  ostrel::data::set_ivalue(3, 1000);
  open_place(std::make_shared<ostrel::camp::refinery_t>());
  ASSERT_TRUE(viewer());
  EXPECT_EQ(panel(), (std::vector<std::string>{"1000"}));
  std::shared_ptr<void> loss = viewer()->push_change(-300);
  EXPECT_EQ(panel(), (std::vector<std::string>{"1000", "[ffff796a]300", "[ffffc060]700"}));
  loss.reset();
  settle();
  EXPECT_EQ(panel(), (std::vector<std::string>{"1000"}));

  std::shared_ptr<void> none = viewer()->push_change(0);
  EXPECT_EQ(panel(), (std::vector<std::string>{"1000", "[ffffffff]0", "[ffffc060]1000"}));
}

TEST_F(TradeTest, TheNewestLiveChangeIsShown) {
  ostrel::data::set_ivalue(3, 1000);
  open_place(std::make_shared<ostrel::camp::refinery_t>());
  std::shared_ptr<void> older = viewer()->push_change(-300);
  std::shared_ptr<void> newer = viewer()->push_change(200);
  EXPECT_EQ(panel(), (std::vector<std::string>{"1000", "[ff6ab5ff]200", "[ffffc060]1200"}));
  newer.reset();
  settle();
  EXPECT_EQ(panel(), (std::vector<std::string>{"1000", "[ffff796a]300", "[ffffc060]700"}));
}

TEST_F(TradeTest, KotodamaItemsAreOnlyEverRemoved) {
  belongings() = {stack(kScroll, 3), stack(kScroll, 2)};
  open_place(std::make_shared<ostrel::camp::refinery_t>());
  auto kotodama = ostrel::pre_shared::make_pre_shared<ostrel::camp::dynamic_money_viewer_t>(camp(), 1, 0.0f, true);
  EXPECT_EQ(kotodama->value(), 5);
  kotodama->set_value(7);
  EXPECT_EQ(kotodama->value(), 5);
  kotodama->set_value(3);
  EXPECT_EQ(kotodama->value(), 3);
  kotodama->set_value(-1);
  EXPECT_EQ(kotodama->value(), 0);
}

TEST_F(TradeTest, TheBarnShowsThePoolOnceAMenuNamesIt) {
  ostrel::data::set_ivalue(3, 1000);
  ostrel::data::set_ivalue(4, 20);
  open_place(std::make_shared<ostrel::camp::barn_t>());
  auto* barn = dynamic_cast<dynamic_youkon_viewer_t*>(viewer());
  ASSERT_TRUE(barn);
  EXPECT_EQ(panel(), (std::vector<std::string>{"1000"}));
  EXPECT_EQ(barn->margin, 0.0f);

  auto target = barn->push_target(std::make_shared<std::int32_t>(dynamic_youkon_viewer_t::kPoolTarget), true);
  EXPECT_EQ(barn->margin, 112.5f);
  EXPECT_EQ(panel(), (std::vector<std::string>{"1000", "Youkon", "20"}));

  auto other = std::make_shared<dynamic_youkon_viewer_t::modify_t>();
  other->delta = 3;
  other->target = std::make_shared<std::int32_t>(0x11);
  auto elsewhere = barn->push_modify(other);
  auto pool = barn->modify_pool(-5);
  EXPECT_EQ(panel(), (std::vector<std::string>{"1000", "Youkon", "20", "[ffff796a]5", "[ffffc060]15"}));
  pool.reset();
  target.reset();
  settle();
  // The other target is now the newest: no label, a base of 0, its change.
  EXPECT_EQ(panel(), (std::vector<std::string>{"1000", "0", "[ff6ab5ff]3", "[ffffc060]3"}));
}

// The camp's line and the barn's, with the sample's English label and with a
// pool long enough to push the label and the money left.
TEST_F(TradeTest, TheYoukonLabelLeavesRoomForTheMoneyAndThePool) {
  const d3d_test::ScopedNullDevice device;  // the fonts need one
  ASSERT_NE(device.app, nullptr);
  for (const std::int32_t pool : {20, 99999999}) {
    SCOPED_TRACE(pool);
    ostrel::data::set_ivalue(3, 950);
    ostrel::data::set_ivalue(4, pool);
    open_place(std::make_shared<ostrel::camp::camp_t>(true, false));
    auto* line = dynamic_cast<ostrel::camp::static_youkon_viewer_t*>(viewer());
    ASSERT_TRUE(line);
    ASSERT_EQ(line->widgets.size(), 4u);
    expect_youkon_line(*line, {line->widgets[1], line->widgets[2], line->widgets[3]});
    camp_test::expect_rows_inside(*line, {&line->widgets});

    open_place(std::make_shared<ostrel::camp::barn_t>());
    auto* barn = dynamic_cast<dynamic_youkon_viewer_t*>(viewer());
    ASSERT_TRUE(barn);
    auto target = barn->push_target(std::make_shared<std::int32_t>(dynamic_youkon_viewer_t::kPoolTarget), true);
    ASSERT_EQ(panel(), (std::vector<std::string>{"950", "Youkon", std::to_string(pool)}));
    expect_youkon_line(*barn, barn->value_widgets);
  }
}

// The three-line panel of the shops holds its labels and a change's lines.
TEST_F(TradeTest, TheChangePanelHoldsItsThreeLines) {
  const d3d_test::ScopedNullDevice device;  // the fonts need one
  ASSERT_NE(device.app, nullptr);
  ostrel::data::set_ivalue(3, 1000);
  open_place(std::make_shared<ostrel::camp::refinery_t>());
  auto* shop = dynamic_cast<ostrel::camp::dynamic_money_viewer_t*>(viewer());
  ASSERT_TRUE(shop);
  std::shared_ptr<void> change = shop->push_change(-300);
  std::vector<std::string> labels;
  for (const auto& w : shop->label_widgets)
    if (auto* t = dynamic_cast<ostrel::widget::font_text_t*>(w.get())) labels.emplace_back(t->text().view());
  EXPECT_EQ(labels, (std::vector<std::string>{"Money", "Change", "After"})) << "kept while the panel stands";
  camp_test::expect_rows_inside(*shop, {&shop->label_widgets, &shop->value_widgets});
}

}  // namespace
}  // namespace trade_test
