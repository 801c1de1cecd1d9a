// The mouse cursor: the cursor table, the system cursor for kinds without an
// image, the animation frames, the image cursor on a null device, and the
// auto-move on a headless window with the frame steps driven by hand.
#include "app/cursor.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "app/frame.h"
#include "base/main_window.h"
#include "host/win/headless/headless_win.h"
#include "host/win/win.h"
#include "platform/files/data_path.h"
#include "tests/platform/d3d/d3d_fixture.h"
#include "tests/support/service_doubles.h"

namespace {

// The record is zeroed first, so hot spots a test does not set stay at 0, 0. The image text must
// fit its field with the terminator: the first test below shows room for 31 characters in image
// and 63 in name.
CursorRecord Record(const char* image, int width = 16, int height = 16) {
  CursorRecord r;
  std::memset(&r, 0, sizeof r);
  std::strcpy(r.name, "cursor");
  std::strcpy(r.image, image);
  r.cellWidth = width;
  r.cellHeight = height;
  // One frame of 100 ms for each animation entry: the picture stands still until a test raises a
  // count.
  for (auto& a : r.animation) a = {1, 100};
  return r;
}

// SetCursorTable takes its size in bytes, not in records.
void UseTable(const std::vector<CursorRecord>& records) {
  SetCursorTable(records.data(), records.size() * sizeof(CursorRecord));
}

HCURSOR Arrow() { return LoadCursorA(nullptr, IDC_ARROW); }

// Puts the cursor's program-wide state back as start-up leaves it.
void ResetCursor(HWND main_window) {
  ReleaseCursor();
  g_CursorTable.clear();
  g_CursorKind = 2;
  g_CursorState = 0;
  g_MainWindow = main_window;
}

// Runs the cursor without a window or a device. Kind 0 in state 1 is the starting point, and
// TearDown restores the globals because they outlive the test.
class CursorTest : public ::testing::Test {
 protected:
  void SetUp() override {
    saved_window_ = g_MainWindow;
    g_MainWindow = nullptr;
    g_CursorKind = 0;
    g_CursorState = 1;
      g_Disguise = nullptr;
    g_Paused = 0;
  }
  void TearDown() override { ResetCursor(saved_window_); }
  HWND saved_window_ = nullptr;
};

// 1000 bytes hold two whole records and the rest is dropped. The buffer is all 'x' with no
// terminator, so the lengths 63 and 31 prove that the table ends the strings itself.
TEST_F(CursorTest, TheTableTakesWholeRecordsOnly) {
  std::vector<char> bytes(1000, 'x');
  EXPECT_EQ(SetCursorTable(bytes.data(), bytes.size()), 2u);
  EXPECT_EQ(std::strlen(g_CursorTable[1].name), 63u);  // unterminated names end inside the record
  EXPECT_EQ(std::strlen(g_CursorTable[1].image), 31u);
  // One byte range too short for a record gives 0 and also empties the table; the two records from
  // before do not stay.
  EXPECT_EQ(SetCursorTable(bytes.data(), 359), 0u);
  EXPECT_TRUE(g_CursorTable.empty());
}

// The shape comes from g_CursorState, which the rows set directly. A kind outside the table, below
// or above, is handled like a starred one, and a state with no shape of its own falls back to the
// arrow.
TEST_F(CursorTest, KindsWithoutAnImageUseTheSystemCursorOfTheState) {
  UseTable({Record("*arrow")});
  struct row_t {
    const char* name;
    int kind;
    int state;
    LPCSTR shape;  // null: no cursor
  };
  const row_t rows[] = {
      {"state 1 of a starred kind", 0, 1, IDC_ARROW},
      {"state 2 points at what can be chosen", 0, 2, IDC_HAND},
      {"state 3 is the target pointer", 0, 3, IDC_CROSS},
      {"state 0 shows no cursor", 0, 0, nullptr},
      {"state 4 shows none either", 0, 4, nullptr},
      {"a kind past the table", 5, 2, IDC_HAND},
      {"a negative kind", -1, 3, IDC_CROSS},
      {"a state past the sheet", 0, 99, IDC_ARROW},
  };
  for (const row_t& r : rows) {
    SCOPED_TRACE(r.name);
    g_CursorKind = r.kind;
    g_CursorState = r.state;
    // Start from the opposite of the expected answer, so that a SetCursorMode that changes nothing
    // fails the row.
    SetCursor(r.shape ? nullptr : Arrow());
    SetCursorMode(4);  // set up again at once
    EXPECT_EQ(GetCursor(), r.shape ? LoadCursorA(nullptr, r.shape) : nullptr);
  }
  g_CursorTable.clear();
  g_CursorKind = 0;
  g_CursorState = 1;
  SetCursor(nullptr);
  SetCursorMode(4);
  EXPECT_EQ(GetCursor(), Arrow());  // an empty table: the arrow
}

// State 1 gets three frames of 100 ms, a cycle of 300 ms. At 0.25 s the clock is in the third
// frame, number 2; 0.31 s is 10 ms into the next cycle, so frame 0; 0.45 s is 150 ms into it, so
// frame 1.
TEST_F(CursorTest, AnimationFramesFollowTheClock) {
  CursorRecord r = Record("sheet");
  r.animation[1] = {3, 100};
  struct row_t {
    double clock;
    int frame;
  };
  const row_t rows[] = {{0.0, 0}, {0.099, 0}, {0.1, 1}, {0.25, 2}, {0.31, 0}, {0.45, 1}};
  for (const row_t& row : rows) {
    SCOPED_TRACE(row.clock);
    EXPECT_EQ(CursorFrameAt(&r, 1, row.clock), row.frame);
  }
  EXPECT_EQ(CursorFrameAt(&r, 2, 0.25), 0);  // one frame only
  // A frame length of zero cannot divide the clock, and a negative count gives no cycle; both
  // answer frame 0.
  r.animation[1].frameMs = 0;
  EXPECT_EQ(CursorFrameAt(&r, 1, 0.25), 0);
  r.animation[1] = {-5, 100};
  EXPECT_EQ(CursorFrameAt(&r, 1, 0.25), 0);
  const CursorRecord starred = Record("*");
  EXPECT_EQ(CursorFrameAt(&starred, 1, 0.25), 0);
}

// The image cursor on a test device, with its sheet written as a picture file. The sheet has
// states side by side and animation frames below one another.
class CursorImageTest : public d3d_test::DeviceTest {
 protected:
  void SetUp() override {
    DeviceTest::SetUp();
    saved_window_ = g_MainWindow;
    g_MainWindow = nullptr;
    g_CursorKind = 0;
    g_CursorState = 1;
    g_Disguise = nullptr;
    files_ = std::make_unique<d3d_test::PictureFiles>();
    // Two states of 16 x 16 in two frames: 32 x 32.
    files_->Png("bmp\\sheet.png", 32, 32, 0xFF00FF00);
  }
  void TearDown() override {
    // The cursor is released first, while the picture files and the device still exist.
    ResetCursor(saved_window_);
    files_.reset();
    DeviceTest::TearDown();
  }
  // The device cursor's shown state, read through ShowCursor's answer.
  BOOL DeviceCursorShown() {
    // ShowCursor answers with the previous state, so asking hides the cursor for a moment and the
    // second call puts it back.
    const BOOL shown = device()->ShowCursor(FALSE);
    device()->ShowCursor(shown);
    return shown;
  }
  std::unique_ptr<d3d_test::PictureFiles> files_;
  HWND saved_window_ = nullptr;
};

TEST_F(CursorImageTest, HardwareCursorShowsItsCellAndHidesForStateZero) {
  CursorRecord r = Record("sheet");
  // Hot spots are indexed by state, then by axis: only the x of state 1 is set, which gives "hot
  // spot 3, 0" below.
  r.hotspot[1][0] = 3;
  r.animation[1] = {2, 100};
  UseTable({r});
  ostrel::test::preferences_double_t::install()->hardware_cursor = true;
  SetCursorVisibleState(1, true);  // the pointer is over the client area
  host::win::headless::clear_cursor_journal();
  EXPECT_EQ(UpdateCursor(0), 1);
  // The window shows the cell of state 1 with its hot spot, in place of the
  // system cursor.
  const std::vector<std::string> shown = host::win::headless::cursor_journal();
  // Only the last two entries are compared, as the picture must be set before the cursor is
  // switched to it; earlier entries do not matter.
  ASSERT_GE(shown.size(), 2u);
  EXPECT_EQ(shown[shown.size() - 2], "picture 16 x 16, hot spot 3, 0");
  EXPECT_EQ(shown.back(), "cursor picture");
  EXPECT_TRUE(DeviceCursorShown());
  EXPECT_EQ(GetCursor(), nullptr);  // the game's cursor replaces the system one
  // Two steps of 0.05 s add up to the 100 ms of one frame, so the second call moves on to the next
  // one.
  EXPECT_EQ(UpdateCursor(0.05), 1);
  EXPECT_EQ(UpdateCursor(0.05), 1);  // frame 1: the next row of the sheet
  // State 0 still hands over its own cell, with the hot spot 0, 0 left by the zeroed record, but
  // the window then shows no cursor.
  g_CursorState = 0;
  host::win::headless::clear_cursor_journal();
  EXPECT_EQ(UpdateCursor(0), 1);
  EXPECT_EQ(host::win::headless::cursor_journal(),
            (std::vector<std::string>{"picture 16 x 16, hot spot 0, 0", "cursor none"}));
  EXPECT_FALSE(DeviceCursorShown());
}

TEST_F(CursorImageTest, SoftwareCursorIsSetUpAndBrokenCellsAreRefused) {
  UseTable({Record("sheet"), Record("sheet", 64, 64), Record("missing")});
  EXPECT_EQ(UpdateCursor(0), 1);
  // The cell is 64 x 64 and the sheet only 32 x 32, so UpdateCursor answers 0.
  g_CursorKind = 1;  // a cell larger than the image
  EXPECT_EQ(UpdateCursor(0), 0);
  g_CursorKind = 2;  // no picture file
  EXPECT_EQ(UpdateCursor(0), 0);
  EXPECT_EQ(UpdateCursor(0), 0);  // every frame, quietly failing
}

class CursorDraw : public d3d_test::GlDeviceTest {
 protected:
  void TearDown() override {
    ResetCursor(saved_window_);
    files_.reset();
    GlDeviceTest::TearDown();
  }
  std::unique_ptr<d3d_test::PictureFiles> files_;
  // Taken when the fixture is constructed, before the test body sets g_MainWindow to null.
  HWND saved_window_ = g_MainWindow;
};

// With the pointer at 20, 20 and a hot spot of 4, 4, the 16 x 16 cell starts at 16, 16. Two pixels
// inside must be red and two just outside must keep the black background.
TEST_F(CursorDraw, TheSoftwareCursorIsDrawnAtThePointerLessItsHotspot) {
  StartDevice(64, 64);
  if (IsSkipped()) return;
  g_MainWindow = nullptr;
  g_Paused = 0;
  g_Disguise = nullptr;
  files_ = std::make_unique<d3d_test::PictureFiles>();
  files_->Png("bmp\\red.png", 32, 32, 0xFFFF0000);
  CursorRecord r = Record("red");
  r.hotspot[1][0] = 4;
  r.hotspot[1][1] = 4;
  UseTable({r});
  g_CursorKind = 0;
  g_CursorState = 1;
  ASSERT_TRUE(SetCursorPos(20, 20));
  CursorFrame(0);
  device()->EndScene();
  EXPECT_EQ(BackBufferPixel(17, 17), 0xFFFF0000u);   // the cell spans 16..31
  EXPECT_EQ(BackBufferPixel(30, 30), 0xFFFF0000u);
  EXPECT_EQ(BackBufferPixel(14, 14), 0xFF000000u);
  EXPECT_EQ(BackBufferPixel(34, 20), 0xFF000000u);

  g_CursorState = 0;  // hidden: not drawn at all
  // The red cell of the first half must be gone, or the pixel under the pointer would still be
  // red.
  device()->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000, 1.0f, 0);
  device()->BeginScene();
  CursorFrame(0);
  device()->EndScene();
  EXPECT_EQ(BackBufferPixel(20, 20), 0xFF000000u);
}

// Moves the pointer of a headless window with hand-fed frame times. Positions are client
// coordinates, converted both ways because the caption shifts the client area from the window's
// corner.
class CursorAutoMoveTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(host::win::init(true));
    WNDCLASSA wc{};
    wc.lpfnWndProc = [](HWND h, UINT m, WPARAM w, LPARAM l) { return DefWindowProcA(h, m, w, l); };
    wc.lpszClassName = "cursor_auto_move";
    RegisterClassA(&wc);
    window_ = CreateWindowExA(0, "cursor_auto_move", "game", WS_CAPTION, 0, 0, 640, 360, nullptr, nullptr, nullptr,
                              nullptr);
    ASSERT_NE(window_, nullptr);
    saved_window_ = g_MainWindow;
    g_MainWindow = window_;
    g_CursorAutoMove = 1;
    // The speed divides the remaining distance: 4 moves a quarter of it per step.
    g_CursorSpeed = 4;
    host::win::headless::set_pointer_warp(true);
    MoveTo(0, 0);
  }
  void TearDown() override {
    // A negative target means no move, so none is left running for the next test.
    SetCursorAutoMoveTarget(-1, -1);
    // One test switches this off and another makes the code switch it off, so it is set again
    // here.
    g_CursorAutoMove = 1;
    host::win::headless::set_pointer_warp(true);
    // g_MainWindow lets go of the window before it is destroyed, and the class can be unregistered
    // only after its window is gone.
    g_MainWindow = saved_window_;
    DestroyWindow(window_);
    UnregisterClassA("cursor_auto_move", nullptr);
  }
  void MoveTo(int x, int y) {
    POINT p{x, y};
    ClientToScreen(window_, &p);
    ASSERT_TRUE(SetCursorPos(p.x, p.y));
  }
  POINT Where() {
    POINT p{};
    GetCursorPos(&p);
    ScreenToClient(window_, &p);
    return p;
  }
  HWND window_ = nullptr;
  HWND saved_window_ = nullptr;
};

// From 0 towards 100 the exact positions are 25, 43.75, 57.81, 68.36 and 76.27, and the pointer
// shows them rounded. The fraction has to be kept between steps: going on from the rounded 58
// would give 68.5 instead of 68.36.
TEST_F(CursorAutoMoveTest, GlidesAQuarterOfTheWayEachStepThenSnaps) {
  SetCursorAutoMoveTarget(100, 8);
  std::vector<LONG> xs;
  // The limit of 40 turns a move that does not end into a failure instead of a hang.
  for (int i = 0; i < 40 && g_CursorTargetX >= 0; ++i) {
    StepCursorAutoMove(1.0 / 60.0);
    // Recorded only while the move is running, so a last value of 100 means the pointer arrives in
    // one step and the move ends in a later one.
    if (g_CursorTargetX >= 0) xs.push_back(Where().x);
  }
  ASSERT_GE(xs.size(), 5u);
  EXPECT_EQ((std::vector<LONG>(xs.begin(), xs.begin() + 5)), (std::vector<LONG>{25, 44, 58, 68, 76}));
  EXPECT_EQ(xs.back(), 100);
  EXPECT_EQ(Where().y, 8);
  EXPECT_EQ(g_CursorTargetX, -1);  // reached: the move ends
  EXPECT_EQ(g_CursorPosX, -1.0);
}

// Time is carried over between frames. 0.01 s is less than 1/60 s, so nothing moves; 0.02 s makes
// one step and leaves about 0.003 s; another 2/60 s makes two steps, 25 to 43.75 to 57.81, shown
// as 58.
TEST_F(CursorAutoMoveTest, StepsRunPerSixtiethOfASecondOfFrameTime) {
  SetCursorAutoMoveTarget(100, 0);
  StepCursorAutoMove(0.01);
  EXPECT_EQ(Where().x, 0);  // not a whole step yet
  StepCursorAutoMove(0.01);
  EXPECT_EQ(Where().x, 25);
  StepCursorAutoMove(2.0 / 60.0);
  EXPECT_EQ(Where().x, 58);  // two steps in one frame
  StepCursorAutoMove(0);
  EXPECT_EQ(Where().x, 58);  // paused frames do not move it
}

TEST_F(CursorAutoMoveTest, MovingTheMouseByHandStopsTheMove) {
  SetCursorAutoMoveTarget(100, 0);
  StepCursorAutoMove(1.0 / 60.0);
  // The step left the pointer at 25, 0. Finding it elsewhere, the next step drops the target and
  // leaves the pointer where the hand put it.
  MoveTo(30, 40);
  StepCursorAutoMove(1.0 / 60.0);
  EXPECT_EQ(g_CursorTargetX, -1);
  EXPECT_EQ(Where().x, 30);
}

TEST_F(CursorAutoMoveTest, ItIsOffWhenSwitchedOffOrWhenThePointerCannotBeMoved) {
  // Switched off, the target does not survive and the pointer stays at 0.
  g_CursorAutoMove = 0;
  SetCursorAutoMoveTarget(100, 0);
  StepCursorAutoMove(1.0 / 60.0);
  EXPECT_EQ(g_CursorTargetX, -1);
  EXPECT_EQ(Where().x, 0);

  g_CursorAutoMove = 1;
  // The window layer now refuses to move the pointer. The step notices this and clears both the
  // target and g_CursorAutoMove.
  host::win::headless::set_pointer_warp(false);
  SetCursorAutoMoveTarget(100, 0);
  StepCursorAutoMove(1.0 / 60.0);
  EXPECT_EQ(g_CursorTargetX, -1);
  EXPECT_EQ(g_CursorAutoMove, 0);  // turned itself off for the run
}

}  // namespace
