// List menus without drawing: the frame set file, layout, the cursor's moves,
// activation order and the program-wide list.
#include "ui/list_menu.h"

#include <gtest/gtest.h>

#include <cstring>
#include <stdexcept>
#include <string>
#include <vector>

#include "tests/platform/d3d/d3d_fixture.h"
#include "tests/support/log_capture.h"
#include "ui/menu2/frame_metrics.h"
#include "tests/support/ui_tables.h"

namespace {

// Builds frame set files of 64 bytes with chosen first and last numbers, and checks how they are
// parsed, bounded and loaded by both the list menus and the grid menus. The fixture then makes
// menus through Create and calls their methods directly, with no input frames. Menus register
// themselves in a program-wide list and the loaded metrics are global too, so each test's TearDown
// empties the list and reloads the metrics once its files are gone.
std::string MetricsBytes(std::int32_t first, std::int32_t last) {
  std::string bytes(64, '\0');
  std::memcpy(&bytes[0], &first, 4);
  // The file holds 16 numbers of 4 bytes, so offset 60 is number 15, the last. Checking both ends
  // shows that the whole range was read.
  std::memcpy(&bytes[60], &last, 4);
  return bytes;
}

TEST(MainFrameMetrics, OnlyExactly64BytesCount) {
  struct Case {
    std::string bytes;
    bool ok;
    std::int32_t first;
  } cases[] = {{MetricsBytes(12, -3), true, 12}, {MetricsBytes(12, -3) + "x", false, 0},
               {MetricsBytes(12, -3).substr(0, 63), false, 0}, {"", false, 0}};
  for (const Case& c : cases) {
    MainFrameMetrics m;
    // A marker that no case stores: a refused parse must clear it to 0, not leave the old number
    // standing.
    m.values[0] = 99;
    EXPECT_EQ(c.ok, ParseMainFrameMetrics(c.bytes.data(), c.bytes.size(), &m)) << c.bytes.size();
    EXPECT_EQ(c.first, m.values[0]);
    if (c.ok) EXPECT_EQ(-3, m.values[15]);
  }
  MainFrameMetrics m;
  EXPECT_FALSE(ParseMainFrameMetrics(nullptr, 64, &m));
}

// Values beyond the limit are pulled to it with their sign kept, while the limit itself and -40
// pass unchanged.
TEST(MainFrameMetrics, NumbersAreBoundedWhenRead) {
  const struct {
    std::int32_t stored, read;
  } cases[] = {{INT32_MAX, kMainFrameMetricLimit},
               {INT32_MIN, -kMainFrameMetricLimit},
               {kMainFrameMetricLimit, kMainFrameMetricLimit},
               {-40, -40}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.stored);
    MainFrameMetrics m;
    ASSERT_TRUE(ParseMainFrameMetrics(MetricsBytes(c.stored, c.stored).data(), 64, &m));
    EXPECT_EQ(m.values[0], c.read);
    EXPECT_EQ(m.values[15], c.read);
  }
}

class ListMenuTest : public d3d_test::DeviceTest {
 protected:
  void SetUp() override {
    DeviceTest::SetUp();
    files_ = std::make_unique<d3d_test::PictureFiles>();
    // The environment is reset before the tables are filled, so nothing a former test set carries
    // over.
    ListMenuEnv() = list_menu_env_t{};
    test_support::fill_ui_tables();
  }
  void TearDown() override {
    while (!CMenu::List().empty()) delete CMenu::List().back();
    // The files have to go before the reload; otherwise the reload would read the test's numbers
    // again and pass them on to the next test.
    files_.reset();
    LoadListMenuFrameMetrics();
    DeviceTest::TearDown();
  }
  // A callback given here must not refuse event 0: Create then returns null and there is no menu
  // to add rows to.
  static CMenu* Make(int rows, std::uint32_t flags = 0, CMenuCallback cb = nullptr, void* user = nullptr) {
    CMenu* m = CMenu::Create(new CMenu(), 100, 0, 0, 30, cb, user, flags);
    for (int i = 0; i < rows; ++i) {
      CMenuItem item{};
      item.text = "row";
      m->AddItem(item);
    }
    return m;
  }
  std::unique_ptr<d3d_test::PictureFiles> files_;
};

TEST_F(ListMenuTest, TheFrameSetFileIsReadWhenItIsExactly64Bytes) {
  files_->Raw("data\\mainFrame.dat", MetricsBytes(7, 9));
  LoadListMenuFrameMetrics();
  EXPECT_EQ(7, ListMenuFrameMetrics().values[0]);
  // 64 + 5 = 69 bytes. The refused file sets the metrics to 0; the 7 loaded before does not
  // survive.
  files_->Raw("data\\mainFrame.dat", MetricsBytes(7, 9) + "extra");
  LoadListMenuFrameMetrics();
  EXPECT_EQ(0, ListMenuFrameMetrics().values[0]);
}

TEST_F(ListMenuTest, TheGridMenusCopyLogsAWrongSize) {
  files_->Raw("data\\mainFrame.dat", MetricsBytes(11, 4));
  menu2::ReloadMainFrameMetrics();
  EXPECT_EQ(11, menu2::GetMainFrameMetrics().values[0]);
  EXPECT_EQ(4, menu2::GetMainFrameMetrics().values[15]);
  test_support::log_capture_t log;
  files_->Raw("data\\mainFrame.dat", MetricsBytes(11, 4) + "extra");
  menu2::ReloadMainFrameMetrics();
  EXPECT_EQ(0, menu2::GetMainFrameMetrics().values[0]);
  EXPECT_NE(std::string::npos, log.text().find("error: mainFrame size error. 64 != 69"));
  // TearDown reloads just the list menus' metrics, so the grid menus' own copy has to be put back
  // here, again after the files are gone.
  files_.reset();
  menu2::ReloadMainFrameMetrics();
}

TEST_F(ListMenuTest, WrappingPastSkippedRowsStaysOnTheOnlyChoice) {
  CMenu* m = Make(3, CMenu::kWrap);
  m->items[0]->flags = m->items[2]->flags = CMenuItem::kSkipped;
  m->current = 1;
  // Row 2 is skipped, the move wraps to row 0, which is skipped as well, and ends on row 1 where
  // it began. The search must stop there and still answer 1.
  EXPECT_EQ(1, m->MoveCursor(1));
  EXPECT_EQ(1, m->current);
  EXPECT_EQ(1, m->MoveCursor(-1));
  EXPECT_EQ(1, m->current);
}

TEST_F(ListMenuTest, MovesClampWithoutWrapAndSkipFlaggedRows) {
  CMenu* m = Make(4);
  m->items[1]->flags = CMenuItem::kSkipped;
  m->MoveCursor(1);
  EXPECT_EQ(2, m->current);
  // 2 + 10 = 12 is past the end and is held at 3, the last row.
  m->MoveCursor(10);
  EXPECT_EQ(3, m->current);
  m->MoveCursor(-2);  // lands on 1, skipped: goes on up to 0
  EXPECT_EQ(0, m->current);
  CMenu* fixed = Make(2, CMenu::kNoCursor);
  EXPECT_EQ(0, fixed->MoveCursor(1));
}

TEST_F(ListMenuTest, AMenuNearTheBottomRightStaysOnScreen) {
  CMenu* m = Make(2);
  m->x = 1250;
  m->y = 700;
  m->width = 100;
  m->height = 60;
  // As set, the menu would reach 1250 + 100 = 1350 across and 700 + 60 = 760 down. Layout must
  // move it so that the edges outside listRect fit into 1280 x 720 as well.
  m->Layout();
  EXPECT_LE(m->listRect.right + m->edgeWidth, 1280);
  EXPECT_LE(m->listRect.bottom + m->edgeHeight, 720);
}

TEST_F(ListMenuTest, DeletingTheActiveMenuActivatesTheNewestOtherWithItems) {
  CMenu* a = Make(1);
  CMenu* b = Make(1);
  CMenu* empty = Make(0);
  CMenu* c = Make(1);
  (void)empty;
  c->Activate();
  EXPECT_EQ(c, CMenu::Active());
  delete c;
  // The empty menu is newer than b but has nothing to choose, so it is passed over; a is older
  // than b.
  EXPECT_EQ(b, CMenu::Active());
  (void)a;
}

TEST_F(ListMenuTest, ItemsOutOfRangeThrowAndNoneBlockingSeesHiddenMenus) {
  EXPECT_TRUE(CMenu::NoneBlocking());
  CMenu* m = Make(2);
  EXPECT_FALSE(CMenu::NoneBlocking());
  m->flags |= CMenu::kHidden;
  EXPECT_TRUE(CMenu::NoneBlocking());
  EXPECT_THROW(m->GetItem(2), std::out_of_range);
  // Index -1 stands for the cursor's row, so a cursor beyond the items throws just as a direct
  // index does.
  m->current = 5;
  EXPECT_THROW(m->GetItem(-1), std::out_of_range);
  RECT r{};
  // Unlike GetItem, this answers 0 for a bad index and does not throw.
  EXPECT_EQ(0, m->GetItemRect(&r, 2));
}

TEST_F(ListMenuTest, EventsOfCreationActivationAndDestruction) {
  std::vector<int> codes;
  const auto record = [](CMenu*, int code, intptr_t, void* user) {
    static_cast<std::vector<int>*>(user)->push_back(code);
    return 0;
  };
  CMenu* m = Make(2, 0, record, &codes);
  m->Activate();
  delete m;
  EXPECT_EQ((std::vector<int>{0, 22, 14, 20}), codes);
  const auto refuse = [](CMenu*, int code, intptr_t, void*) { return code == 0 ? 1 : 0; };
  // An answer of 1 to event 0 refuses the creation: the caller gets null and the menu is not left
  // in the list.
  EXPECT_EQ(nullptr, CMenu::Create(new CMenu(), 0, 0, 0, 30, refuse, nullptr, 0));
  EXPECT_TRUE(CMenu::List().empty());
}

}  // namespace
