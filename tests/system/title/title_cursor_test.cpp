// The title's easing curves and the keyboard cursor over its items.
#include <cmath>

#include "system/title/title_cursor.h"
#include "tests/system/title/title_fixture.h"

namespace title_test {
namespace {

TEST(TitleEasing, TableAtTheEndsAndTheMiddle) {
  struct {
    int index;
    float at0, at_half, at1;
  } const cases[] = {
      {0, 1, 1, 1},         {8, 1, 1, 1},          {19, 1, 1, 1},        {1, 0, 0.5f, 1},
      {2, 0, 0.70710677f, 1}, {3, 0, 0.5f, 1},    {4, 0, 0.70710677f, 1}, {9, 0, 0.25f, 1},
      {11, 0, 0.0625f, 1},  {12, 0, 1, 0},         {13, 0, 1, 0},        {14, 0, 1, 0},
      {15, 0, 1, 0},        {20, 0, 1, 0},         {22, 0, 1, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.index);
    EXPECT_NEAR(Title::Ease(c.index, 0.0), c.at0, 1e-6);
    EXPECT_NEAR(Title::Ease(c.index, 0.5), c.at_half, 1e-6);
    EXPECT_NEAR(Title::Ease(c.index, 1.0), c.at1, 1e-6);
  }
}

TEST(TitleEasing, AnIndexOutsideTheTableIsTheStraightLine) {
  for (int index : {-1, 23, 1000}) EXPECT_FLOAT_EQ(Title::Ease(index, 0.25), 0.25f);
}

class TitleCursor : public TitleTest {
 protected:
  Title::CCursor cursor;
  // The cells the pointer went to, as the mouse moves posted.
  std::vector<POINT> Moves() {
    std::vector<POINT> out;
    for (const posted_t& p : Drain())
      if (p.message == WM_MOUSEMOVE) out.push_back({p.x, p.y});
    return out;
  }
};

TEST_F(TitleCursor, ALoneItemIsItsOwnNeighbourInEveryDirection) {
  cursor.AddCell(RECT{100, 100, 200, 150}, 0);
  for (int key : {VK_LEFT, VK_UP, VK_RIGHT, VK_DOWN}) {
    SCOPED_TRACE(key);
    EXPECT_TRUE(cursor.OnKey(g_MainWindow, POINT{150, 120}, key));
    const std::vector<POINT> moves = Moves();
    ASSERT_EQ(moves.size(), 1u);
    EXPECT_EQ(moves[0].x, 150);
    EXPECT_EQ(moves[0].y, 149);
  }
}

TEST_F(TitleCursor, RightReachesAnItemWithoutVerticalOverlap) {
  cursor.AddCell(RECT{100, 100, 200, 150}, 0);
  cursor.AddCell(RECT{300, 300, 400, 350}, 0);
  EXPECT_EQ(cursor.Neighbour(0, Title::CCursor::kRight), 1u);
  EXPECT_EQ(cursor.Neighbour(0, Title::CCursor::kUp), 0u);
  EXPECT_EQ(cursor.Neighbour(1, Title::CCursor::kLeft), 0u);
}

TEST_F(TitleCursor, OverlapWinsOverDistance) {
  // Below the first: one close but off to the side, one farther straight below.
  cursor.AddCell(RECT{100, 100, 200, 150}, 0);
  cursor.AddCell(RECT{260, 170, 360, 220}, 0);
  cursor.AddCell(RECT{120, 400, 220, 450}, 0);
  EXPECT_EQ(cursor.Neighbour(0, Title::CCursor::kDown), 2u);
}

// With the pointer beside the items (a click on the picture left it at the
// height of the last one), the first arrow or Return puts it on the first
// item, never the one at its height; a page button first is passed over.
TEST_F(TitleCursor, FromBesideTheItemsTheKeysStartAtTheFirstItem) {
  cursor.AddCell(RECT{300, 20, 340, 40}, VK_PRIOR);  // a page button
  cursor.AddCell(RECT{100, 300, 200, 350}, 0);       // the first item
  cursor.AddCell(RECT{100, 400, 200, 450}, 0);
  cursor.AddCell(RECT{100, 600, 200, 650}, 0);       // the last, at the pointer's height
  struct case_t {
    POINT pointer;
    int key;
  } const cases[] = {{{500, 620}, VK_DOWN}, {{500, 620}, VK_UP},    {{500, 620}, VK_LEFT},
                     {{500, 620}, VK_RETURN}, {{150, 100}, VK_DOWN}, {{150, 700}, VK_UP}};
  for (const case_t& c : cases) {
    SCOPED_TRACE(c.key);
    EXPECT_TRUE(cursor.OnKey(g_MainWindow, c.pointer, c.key));
    const std::vector<posted_t> posted = Drain();
    ASSERT_EQ(posted.size(), 1u) << "a move, no click";
    EXPECT_EQ(posted[0], (posted_t{WM_MOUSEMOVE, 0, 150, 349}));
  }
  // From the item, Down goes on to the one below.
  EXPECT_TRUE(cursor.OnKey(g_MainWindow, POINT{150, 349}, VK_DOWN));
  const std::vector<POINT> moves = Moves();
  ASSERT_EQ(moves.size(), 1u);
  EXPECT_EQ(moves[0].y, 449);
}

TEST_F(TitleCursor, ReturnAndEscapeClickAndPageKeysPressTheirButtons) {
  EXPECT_FALSE(cursor.OnKey(g_MainWindow, POINT{0, 0}, VK_RETURN)) << "no cells, no key";
  cursor.AddCell(RECT{100, 100, 200, 150}, 0);
  cursor.AddCell(RECT{300, 100, 400, 150}, VK_NEXT);
  EXPECT_TRUE(cursor.OnKey(g_MainWindow, POINT{150, 120}, VK_RETURN));
  EXPECT_TRUE(cursor.OnKey(g_MainWindow, POINT{0, 0}, VK_ESCAPE));
  EXPECT_TRUE(cursor.OnKey(g_MainWindow, POINT{0, 0}, VK_NEXT));
  EXPECT_FALSE(cursor.OnKey(g_MainWindow, POINT{0, 0}, 'A'));
  const std::vector<posted_t> posted = Drain();
  std::vector<UINT> messages;
  for (const posted_t& p : posted) messages.push_back(p.message);
  ASSERT_EQ(posted.size(), 7u);
  EXPECT_EQ(posted[0], (posted_t{WM_LBUTTONDOWN, 0, 150, 120})) << "a click where the pointer is";
  EXPECT_EQ(posted[6], (posted_t{WM_LBUTTONUP, 0, 350, 149})) << "the page button's click on it";
  EXPECT_EQ(messages, (std::vector<UINT>{WM_LBUTTONDOWN, WM_LBUTTONUP, WM_RBUTTONDOWN, WM_RBUTTONUP, WM_MOUSEMOVE,
                                         WM_LBUTTONDOWN, WM_LBUTTONUP}));
}

}  // namespace
}  // namespace title_test
