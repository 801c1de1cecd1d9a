// The money and youkon panels: a change previewed with its colours and
// taken away with its token, a change of 0, two tokens, the kotodama count
// set from above, and the barn's pool target and modification.
#include "camp/viewers/money_viewer.h"

#include <gtest/gtest.h>

#include "tests/camp/items/trade_fixture.h"

namespace trade_test {
namespace {

using ostrel::camp::dynamic_youkon_viewer_t;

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

}  // namespace
}  // namespace trade_test
