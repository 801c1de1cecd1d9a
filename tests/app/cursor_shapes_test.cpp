// The cursor shapes as a person sees them: a caller asks the shell for a
// shape, the shell's cursor (a kind without a picture) shows the system
// cursor of that shape, and the window layer's journal says what it was
// asked to show. The save screen's waste bin asks for the drop pointer while
// a save is dragged over it and for the normal pointer when it leaves.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "app/cursor.h"
#include "core/surroundings_service.h"
#include "host/win/headless/headless_win.h"
#include "system/menu/save_load_menu.h"
#include "system/menu/toplevel.h"
#include "tests/system/system_fixture.h"

namespace {

using ostrel::system::save_load_menu_t;
using ostrel::system::save_menu_t;

class CursorShapes : public system_test::SystemTest {
 protected:
  // The scene's shape requests reach the shell's cursor, as start-up
  // installs them; the cursor table's only kind keeps the system cursor.
  void SetUp() override {
    SystemTest::SetUp();
    struct shell_cursor_t : ostrel::core::surroundings_service_t {
      void set_cursor_mode(int mode) override { SetCursorMode(mode); }
      int cursor_mode() override { return g_CursorState; }
    };
    ostrel::core::surroundings_service_slot().install(std::make_shared<shell_cursor_t>());
    CursorRecord system{};
    system.image[0] = '*';
    SetCursorTable(&system, sizeof system);
    g_CursorKind = 0;
    SetCursorMode(1);
    UpdateCursor(0);
    host::win::headless::clear_cursor_journal();
  }
  void TearDown() override {
    ReleaseCursor();
    g_CursorTable.clear();
    g_CursorKind = 2;
    g_CursorState = 0;
    SystemTest::TearDown();
  }

  // One frame of the screen's host and of the shell's cursor; what the
  // window was asked to show meanwhile.
  std::vector<std::string> frame_shows() {
    host::win::headless::clear_cursor_journal();
    frame();
    UpdateCursor(1.0 / 60);
    return host::win::headless::cursor_journal();
  }
  static void mouse(save_load_menu_t& s, UINT message, POINT at, WPARAM keys = MK_LBUTTON) {
    s.host()->WindowMessage(g_MainWindow, message, keys, MAKELPARAM(at.x, at.y));
  }
};

TEST_F(CursorShapes, TheBinShowsTheDropPointerWhileASaveIsDraggedOverIt) {
  ASSERT_EQ(save_to(5, "five"), Script::kSaveDone);
  auto s = std::make_shared<save_menu_t>(true, false, -1, 0);
  s->Build(nullptr);
  ostrel::system::OpenTopLevelMenu(s);
  s->SetPage(0);
  const menu2::SRect cell = s->page_grid(0)->GetCellRect({1, 0});
  const POINT slot{static_cast<LONG>((cell.left + cell.right) / 2), static_cast<LONG>((cell.top + cell.bottom) / 2)};
  const RECT bin = s->bin_rect();
  const POINT over_bin{(bin.left + bin.right) / 2, (bin.top + bin.bottom) / 2};

  mouse(*s, WM_LBUTTONDOWN, slot);
  mouse(*s, WM_MOUSEMOVE, {slot.x + 20, slot.y});
  ASSERT_EQ(s->dragged(), 5);
  EXPECT_EQ(frame_shows(), std::vector<std::string>{}) << "a drag away from the bin keeps the arrow";
  mouse(*s, WM_MOUSEMOVE, over_bin);
  EXPECT_EQ(frame_shows(), std::vector<std::string>{"cursor IDC_HAND"});
  EXPECT_EQ(frame_shows(), std::vector<std::string>{}) << "it stays while the save is over the bin";
  mouse(*s, WM_MOUSEMOVE, slot);
  EXPECT_EQ(frame_shows(), std::vector<std::string>{"cursor IDC_ARROW"});
  // Dropped on the bin, the drag ends there: the arrow comes back.
  mouse(*s, WM_MOUSEMOVE, over_bin);
  EXPECT_EQ(frame_shows(), std::vector<std::string>{"cursor IDC_HAND"});
  mouse(*s, WM_LBUTTONUP, over_bin, 0);
  EXPECT_EQ(frame_shows(), std::vector<std::string>{"cursor IDC_ARROW"});
}

}  // namespace
