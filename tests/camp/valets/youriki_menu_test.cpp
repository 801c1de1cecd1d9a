// The youriki list (command 80) and its rank list: the rank states, the
// formats and the first cursor, the grey reset's explanation, a purchase
// over two ranks, the reset that keeps the money, a rank without a skill.
#include "camp/valets/youriki_menu.h"

#include <gtest/gtest.h>

#include "data/game_sections.h"
#include "tests/camp/valets/youkon_fixture.h"

namespace valets_test {
namespace {

using ostrel::camp::youriki_menu_t;

// Reduces the rank rows to their state codes, so a whole list compares in one line. In the tests
// below 0 marks a rank that can be bought, 2 one already reached, 3 one that lacks youriki and 4
// one that lacks money.
std::vector<std::int32_t> states(const std::vector<youriki_menu_t::skill_t>& rows) {
  std::vector<std::int32_t> out;
  for (const auto& r : rows) out.push_back(r.state);
  return out;
}

// Youriki 10 and money 150 cover rank 1, whose price is 100: ranks 1 to 3 cost 600 together, and
// the purchase test below pays 500 for ranks 2 and 3. Rank 2 needs youriki 20, so it and rank 3
// come out as state 3.
TEST_F(YoukonTest, RankZeroWithMeansForRankOneOnly) {
  add_valet(kAlpha);
  ostrel::data::game_sections().vyriki.get_for_update()[kAlpha] = 10;
  ostrel::data::set_ivalue(3, 150);
  const std::vector<youriki_menu_t::skill_t> rows = youriki_menu_t::rank_rows(kAlpha);
  EXPECT_EQ(states(rows), (std::vector<std::int32_t>{0, 3, 3}));
  EXPECT_EQ(rows[0].skill, kGlow);
  EXPECT_EQ(rows[1].skill, 0) << "rank 2 grants nothing";
  EXPECT_EQ(rows[2].price, 600) << "ranks 1 to 3 together";
  open_valet(80, kAlpha);
  ostrel::widget::menu::menu_t* ranks = front();
  ASSERT_TRUE(ranks);
  EXPECT_EQ(ranks->grid().GetCursor().row, 0) << "the cursor starts on rank 1";
  const std::vector<std::string> l = labels(*ranks);
  ASSERT_EQ(l.size(), 5u);
  EXPECT_NE(l[0].find("buy Glow"), std::string::npos);
  EXPECT_NE(l[1].find("()"), std::string::npos) << "no skill: the format with an empty name";
  // The reset row follows the three ranks. At rank 0 its command is 256, which answers with a
  // notice; with ranks to give back the command is 81, as the reset test picks it.
  EXPECT_EQ(rows_of(*ranks)[3], 256) << "nothing to reset";
  pick(256);
  EXPECT_EQ(boxes->plain, (std::vector<std::string>{"No ranks"}));
}

TEST_F(YoukonTest, RankTwoOfThreeLeavesOnlyRankThree) {
  add_valet(kAlpha);
  ostrel::data::set_valet_youriki_rank(kAlpha, 2);
  ostrel::data::game_sections().vyriki.get_for_update()[kAlpha] = 30;
  ostrel::data::set_ivalue(3, 1000);
  EXPECT_EQ(states(youriki_menu_t::rank_rows(kAlpha)), (std::vector<std::int32_t>{2, 2, 0}));
  open_valet(80, kAlpha);
  const std::vector<std::string> l = labels(*front());
  EXPECT_NE(l[0].find("*Glow"), std::string::npos);
  EXPECT_NE(l[2].find("buy Blaze"), std::string::npos);
  // The cursor passes over the two reached ranks to the row in state 0.
  EXPECT_EQ(front()->grid().GetCursor().row, 2);
}

TEST_F(YoukonTest, BuyingRankThreeFromOnePaysBothRanks) {
  add_valet(kAlpha);
  ostrel::data::set_valet_youriki_rank(kAlpha, 1);
  ostrel::data::game_sections().vyriki.get_for_update()[kAlpha] = 30;
  ostrel::data::set_ivalue(3, 1000);
  open_valet(80, kAlpha);
  ostrel::widget::menu::menu_t* ranks = front();
  ASSERT_TRUE(ranks);
  // Row 2 is rank 3. Its price includes the skipped rank 2, so one purchase takes the money from
  // 1000 to 500.
  decide_row(*ranks, 2);
  EXPECT_EQ(ostrel::data::valet_youriki_rank(kAlpha), 3);
  EXPECT_EQ(ostrel::data::ivalue(3), 500);
  EXPECT_EQ(boxes->notices.size(), 1u) << "the report";
  EXPECT_EQ(rows_of(*front())[0], kAlpha) << "the rank list closed";
}

TEST_F(YoukonTest, ARefusedRankExplainsWhy) {
  add_valet(kAlpha);
  ostrel::data::set_valet_youriki_rank(kAlpha, 1);
  ostrel::data::set_ivalue(3, 50);
  open_valet(80, kAlpha);
  ostrel::widget::menu::menu_t* ranks = front();
  decide_row(*ranks, 0);  // reached
  // Money 50 would not pay for rank 2 either, yet the answer names youriki: that check comes
  // before the one for money.
  decide_row(*front(), 1);  // youriki 0 < 20
  EXPECT_EQ(boxes->plain, (std::vector<std::string>{"Reached", "Youriki low"}));
  ostrel::data::game_sections().vyriki.get_for_update()[kAlpha] = 30;
  EXPECT_EQ(youriki_menu_t::rank_rows(kAlpha)[1].state, 4) << "the money is short";
}

TEST_F(YoukonTest, TheResetKeepsTheMoneyAndClosesAfterItsNotice) {
  add_valet(kAlpha);
  ostrel::data::set_valet_youriki_rank(kAlpha, 2);
  ostrel::data::set_ivalue(3, 70);
  open_valet(80, kAlpha);
  pick(81);
  ASSERT_EQ(boxes->questions, (std::vector<std::string>{"Reset Alpha's ranks?"}));
  boxes->answers[0](true);
  EXPECT_EQ(ostrel::data::valet_youriki_rank(kAlpha), 0);
  EXPECT_EQ(ostrel::data::ivalue(3), 70);
  ASSERT_EQ(boxes->plain, (std::vector<std::string>{"Alpha is back at 0"}));
  // The rank has been 0 since the question was answered; the list waits for the notice's closer
  // and closes once that has run.
  boxes->plain_closers[0]();
  settle();
  EXPECT_EQ(rows_of(*front())[0], kAlpha) << "the rank list closed";
}

}  // namespace
}  // namespace valets_test
