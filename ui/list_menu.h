// The list menu: a vertical list of text rows in a framed window, driven
// through one callback per menu. All open menus sit in one program-wide list;
// at most one is active and takes the keys, the pad and the wheel.
#pragma once

#include <cstddef>
#include <cstdint>
#include <list>
#include <memory>
#include <vector>

#include "core/process.h"
#include "host/base/win_types.h"
#include "host/text/font_raster.h"

struct D3DTexture;
struct D3DFont;
class CMenu;

// The frame set's sixteen metrics ("mainFrame.dat": exactly 64 bytes of
// little-endian int32; 0 means the default).
struct MainFrameMetrics {
  std::int32_t values[16];
};
// Only a buffer of exactly 64 bytes fills the metrics; anything else leaves
// them all 0 and answers false. Each value is bounded to the limit below when
// read: the layouts scale them and convert back to int, which a number from a
// damaged file would take past the integers.
inline constexpr std::int32_t kMainFrameMetricLimit = 1 << 16;
bool ParseMainFrameMetrics(const void* bytes, std::size_t size, MainFrameMetrics* out);
// The list menus' copy, loaded when the first menu is made.
const MainFrameMetrics& ListMenuFrameMetrics();
void LoadListMenuFrameMetrics();

// (menu, code, argument, user).
using CMenuCallback = int (*)(CMenu* menu, int code, intptr_t arg, void* user);

struct CMenuItem {
  static constexpr std::uint32_t kNoBar = 0x2;
  static constexpr std::uint32_t kCentred = 0x4;
  static constexpr std::uint32_t kSkipped = 0x8;
  static constexpr std::uint32_t kNoDecide = 0x10;
  static constexpr std::uint32_t kRight = 0x20;
  std::uint32_t flags;
  const char* text;
  std::uint32_t colour;
  const char* tip;
  int value;
  RECT textBox;
};

// What event 16 hands the callback before an item's text is drawn.
struct CMenuItemDraw {
  int index;
  RECT rect;  // list left, row top, list left + text width, row top + row height
  CMenuItem* item;
  int scratch[2];
  std::uint32_t flags;
  const char* text;
  std::uint32_t colour;
  const char* tip;
  int value;
  LONG textLeft, textTop, textRight;
};

class CMenu : public CVirtual, public CNonCopyable {
 public:
  static constexpr std::uint32_t kDrawn = 0x1, kNoCursor = 0x2, kHidden = 0x4, kSmooth = 0x8, kNoArrows = 0x10,
                                 kNoThumb = 0x20, kWrap = 0x40, kModal = 0x80, kNoEdges = 0x100,
                                 kNoBackground = 0x200, kMovePointer = 0x400, kPointerFollows = 0x1000,
                                 kPointerOnce = 0x2000, kPageJump = 0x4000, kInert = 0x8000, kBokeh = 0x20000,
                                 kBokehMade = 0x40000;
  static constexpr int kAuto = static_cast<int>(0x80000000u);

  CMenu();
  ~CMenu() override;

  static CMenu* Create(CMenu* menu, int y, int, int, int rowHeight, CMenuCallback callback, void* user,
                       std::uint32_t flags);
  int AddItem(const CMenuItem& item);
  void SetFont(const LOGFONTA& font);
  // A negative index means the current row; out of range throws.
  CMenuItem& GetItem(int index);
  int GetItemRect(RECT* rect, int index) const;
  int Notify(int code, intptr_t arg);
  void Activate();
  void Deactivate();
  int MoveCursor(int delta);
  void ResetTip();
  void Layout();
  // Draws this menu; 0 when it drew nothing.
  int Draw();
  // Once per frame: keys, pad, pointer and wheel for the active menu.
  static void Input(double dt);
  // Every list menu, newest behind, the active one in front.
  static void DrawAll();
  // The pointer moved to (x, y) in client pixels.
  static void MouseMove(int x, int y);
  // WM_DESTROY releases the frame pictures, WM_MOUSEMOVE points; never consumes a message.
  static LRESULT WindowMessage(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam);
  // The default font of new menus: the GUI font at height 25; the style's
  // text size is the base text size.
  static void InitDefaultStyle(int textSize);
  static const LOGFONTA& DefaultFont();
  static int SetFrameImages(const char* path);
  static void ReleaseFrameImages();
  static bool NoneBlocking();
  static CMenu* Active();
  static const std::list<CMenu*>& List();

  D3DTexture* pictures[5] = {};
  std::uint32_t frameColour = 0xFFFFFFFF;
  LOGFONTA fontDesc{};
  std::vector<CMenuItem*> items;
  D3DFont* font = nullptr;
  std::vector<D3DFont*> itemFonts;
  int fitText = 0;
  RECT upArrow{}, downArrow{}, thumb{};
  int current = 0;
  CMenuCallback callback = nullptr;
  void* user = nullptr;
  int edgeWidth = 0, edgeHeight = 0;
  int cornerWidth = 0, cornerHeight = 0;
  int level = 0;
  POINT upOffset{}, downOffset{};
  std::shared_ptr<CVirtual> bokeh;
  std::uint32_t flags = 0;
  int x = kAuto, y = kAuto;
  int width = kAuto, height = kAuto;
  int autoWidth = 0, autoHeight = 0;
  int rowHeight = 1;
  int linesPerRow = 1;
  int scroll = 0;
  RECT frameRect{}, listRect{};
  int group = 0;
  double frameTime = 0.0;
  int wheel = 0;

 private:
  bool InList() const;
  void DrawFrame(double s);
  void DrawScrollParts(double s);
  void DrawRows();
  D3DFont* RowFont(std::size_t index, int textWidth, int textHeight, int visibleHeight);
  bool outOfRangeLogged_ = false;
};

// The screen figures the list menus read, and the latch that holds a new
// menu's input until every key was released.
struct list_menu_env_t {
  int back_buffer_width = 1280, back_buffer_height = 720;
  int key_release_latch = 0;
};
list_menu_env_t& ListMenuEnv();
