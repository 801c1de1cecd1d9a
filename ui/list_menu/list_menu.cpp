/*
 * Keeps the state of the list menus: the shared list of living menus, the active one, and each
 * menu's rows, cursor, scroll and screen rectangles. A constructed menu enters the list, Create
 * configures it and lets its callback refuse, AddItem grows the automatic size, and Layout turns
 * size, position and frame metrics into rectangles. Events go out through Notify as numeric codes;
 * where the answer counts, zero lets the default action go on. Activate and Deactivate pass the
 * active role between menus, and MoveCursor keeps cursor and scroll in step for the drawing and
 * input code.
 */
#include "ui/list_menu/list_menu.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <string>

#include "core/frame_input.h"
#include "host/win/win_types.h"
#include "platform/d3d/d3d_font.h"
#include "platform/d3d/d3d_texture.h"
#include "platform/files/data_path.h"
#include "platform/files/file_access.h"
#include "platform/files/local_memory.h"
#include "ui/balloon.h"
#include "ui/list_menu/list_menu_state.h"
#include "ui/text_measure.h"
#include "ui/ui_hooks.h"

namespace {

constexpr std::size_t kMenuListLimit = 0x15555555;

using ui::list_menu_detail::Shared;

std::list<CMenu*>& Menus() { return Shared().menus; }
CMenu*& ActiveMenu() { return Shared().active; }
MainFrameMetrics& Metrics() {
  static MainFrameMetrics metrics{};
  return metrics;
}
// Never destroyed: the window's WM_DESTROY gives the pictures back while the
// textures still exist, and nothing may release them after that.
com_ptr<D3DTexture>& FramePicture(int i) {
  static auto* const pictures = new com_ptr<D3DTexture>[5];
  return pictures[i];
}

// The copy comes from malloc, so the menu's destructor must give it back with free, not delete.
// Null stays null, and a failed allocation also gives null.
char* CopyMenuText(const char* text) {
  if (!text) return nullptr;
  const std::size_t n = std::strlen(text);
  char* copy = static_cast<char*>(std::malloc(n + 1));
  if (copy) std::memcpy(copy, text, n + 1);
  return copy;
}

int PictureWidth(const D3DTexture* t) { return t ? static_cast<int>(t->imageWidth) : 0; }
int PictureHeight(const D3DTexture* t) { return t ? static_cast<int>(t->imageHeight) : 0; }

}  // namespace

namespace ui::list_menu_detail {

shared_t& Shared() {
  static shared_t shared = [] {
    shared_t s;
    s.defaultFont.lfHeight = 25;
    return s;
  }();
  return shared;
}

// The mouse has a wheel step of 120 (0 without a wheel), its half and the
// half less one: a movement beyond the half steps the list by whole notches
// (rounded), and the accumulator returns just inside the threshold.
int WheelThreshold() { return ostrel::input_info::frame_input().settings.half_wheel_step; }
int WheelStep() { return ostrel::input_info::frame_input().settings.wheel_step; }
int WheelBase() { return ostrel::input_info::frame_input().settings.half_wheel_step_less1; }

}  // namespace ui::list_menu_detail

const MainFrameMetrics& ListMenuFrameMetrics() { return Metrics(); }

void LoadListMenuFrameMetrics() {
  // Zeroed first, so a missing or unreadable file leaves no old values behind; Layout takes a zero
  // width or height as a sign to use half the picture instead.
  Metrics() = MainFrameMetrics{};
  const char* path = DataPathA(g_PathTableA, kDataPathDataRow, "mainFrame.dat");
  if (!FileExists(path, nullptr, nullptr)) return;
  DWORD size = 0;
  void* bytes = LoadFileA(path, &size, 0);
  if (!bytes) return;
  ParseMainFrameMetrics(bytes, size, &Metrics());
  LocalFree(bytes);
}

list_menu_env_t& ListMenuEnv() {
  static list_menu_env_t env;
  return env;
}

CMenu::CMenu() {
  static bool loaded = false;
  if (!loaded) {
    // Set before the load, so a missing file is looked for once and not again for each new menu.
    loaded = true;
    LoadListMenuFrameMetrics();
  }
  if (Menus().size() >= kMenuListLimit) throw std::length_error("list too long");
  wheel = ui::list_menu_detail::WheelBase();
  Menus().push_back(this);
}

bool CMenu::InList() const { return std::find(Menus().begin(), Menus().end(), this) != Menus().end(); }

CMenu::~CMenu() {
  if (InList()) {
    // Leaves the list before the callback hears code 20, so liveness checks made from then on no
    // longer find this menu.
    Menus().remove(this);
    Notify(20, 0);
  }
  for (com_ptr<D3DTexture>& p : pictures) p.reset();
  itemFonts.clear();
  font.reset();
  for (CMenuItem* item : items) {
    std::free(const_cast<char*>(item->text));
    std::free(const_cast<char*>(item->tip));
    delete item;
  }
  items.clear();
  autoWidth = autoHeight = 0;
  Layout();
  // Runs after the removal from the list, so the search for a successor cannot pick this menu. It
  // does nothing when another menu is active.
  Deactivate();
  bokeh.reset();
}

const std::list<CMenu*>& CMenu::List() { return Menus(); }
CMenu* CMenu::Active() { return ActiveMenu(); }

// Configures a menu the caller has already constructed; x is automatic, so the list is centred
// across the back buffer. If the callback answers code 0 with nonzero, the menu is deleted here
// and null comes back, so the caller must not use its own pointer afterwards.
CMenu* CMenu::Create(CMenu* menu, int y, int, int, int rowHeight, CMenuCallback callback, void* user,
                     std::uint32_t flags) {
  if (!menu) return nullptr;
  menu->x = kAuto;
  menu->y = y;
  menu->flags = flags | kMovePointer;
  menu->rowHeight = rowHeight;
  menu->callback = callback;
  menu->user = user;
  menu->width = menu->height = kAuto;
  // Unless one of these flag bits is set, a key already held now is ignored until it is let go;
  // otherwise the key press that opened the menu could also act inside it.
  if (!(flags & 0x8802)) ListMenuEnv().key_release_latch = 1;
  // Gives the callback usable rectangles during code 0; the second Layout below is needed because
  // rows and pictures have changed the sizes since.
  menu->Layout();
  if (menu->Notify(0, 0) != 0) {
    delete menu;
    return nullptr;
  }
  // Picture 0 decides for the whole set: without it none of the five is handed to the menu.
  if (FramePicture(0))
    for (int i = 0; i < 5; ++i) menu->pictures[i] = FramePicture(i);
  menu->SetFont(DefaultFont());
  menu->Layout();
  return menu;
}

// Rows already added keep the text boxes measured with the earlier font.
void CMenu::SetFont(const LOGFONTA& desc) {
  fontDesc = desc;
  D3DFont::GetSharedFromLogFont(fontDesc, font.put(), 0, 0);
}

// Stores a private copy of the row and its strings and returns its index. A null text becomes an
// empty one, while a null tip stays null and so shows no tooltip. itemFonts grows along with
// items, because RowFont uses the same index for both.
int CMenu::AddItem(const CMenuItem& source) {
  auto* item = new CMenuItem(source);
  item->text = CopyMenuText(source.text ? source.text : "");
  item->tip = CopyMenuText(source.tip);
  items.push_back(item);
  itemFonts.push_back(nullptr);
  if (!font) D3DFont::GetSharedFromLogFont(fontDesc, font.put(), 0, 0);
  // Without a font the text cannot be measured, but the row still counts in the automatic height.
  if (!font) {
    autoHeight += rowHeight;
    Layout();
    return static_cast<int>(items.size()) - 1;
  }
  int w = 0, h = 0;
  ui::MeasureText(font, item->text, item->text + std::strlen(item->text), &w, &h);
  const int lines = 1 + static_cast<int>(std::count(item->text, item->text + std::strlen(item->text), '\n'));
  item->textBox = RECT{0, 0, w, h};
  // The row height belongs to the whole menu, so one text of several lines changes it for all
  // rows. Two lines with a measured height of 20 give (2 + 0.8) * 20 = 56.
  if (h > 0 && lines >= 2) {
    rowHeight = static_cast<int>((lines + 0.8) * h);
    linesPerRow = std::max(linesPerRow, lines);
  }
  item->textBox.bottom = rowHeight;
  autoWidth = std::max(autoWidth, w);
  autoHeight += rowHeight;
  Layout();
  return static_cast<int>(items.size()) - 1;
}

// A negative index means the cursor row; an index outside the items throws instead of returning a
// row.
CMenuItem& CMenu::GetItem(int index) {
  const int i = index < 0 ? current : index;
  if (i < 0 || static_cast<std::size_t>(i) >= items.size()) throw std::out_of_range("invalid vector subscript");
  return *items[static_cast<std::size_t>(i)];
}

// Gives the visible part of a row. With the list from 100 to 200, rows of 30 and a scroll of 60,
// row 3 spans 130 to 160, while row 1 (70 to 100) shrinks to an empty rectangle at 100. Only the
// passed index is checked against the count: for a negative one, a cursor beyond the items still
// gets a rectangle and 1, so the caller checks current itself.
int CMenu::GetItemRect(RECT* rect, int index) const {
  if (index >= static_cast<int>(items.size())) return 0;
  const int i = index < 0 ? current : index;
  const long long top = static_cast<long long>(listRect.top) + static_cast<long long>(i) * rowHeight - scroll;
  const long long lo = listRect.top, hi = std::max<long long>(listRect.top, listRect.bottom);
  rect->left = listRect.left;
  rect->right = listRect.right;
  rect->top = static_cast<LONG>(std::clamp<long long>(top, lo, hi));
  rect->bottom = static_cast<LONG>(std::clamp<long long>(top + rowHeight, lo, hi));
  return 1;
}

// A menu without a callback answers 0, which counts as not handled. The callback may delete the
// menu, so code that touches the menu afterwards has to check that it is still in the list.
int CMenu::Notify(int code, intptr_t arg) { return callback ? callback(this, code, arg, user) : 0; }

void CMenu::ResetTip() {
  ui::list_menu_detail::shared_t& s = Shared();
  // Restarts the pulse at its brightest point, since the bar's alpha follows the cosine of this
  // time.
  s.blink = 0.0;
  s.delay = ui::BalloonTime();
  if (s.balloon) s.balloon->Destroy();
  s.balloon = nullptr;
}

void CMenu::Activate() {
  CMenu* old = ActiveMenu();
  if (old == this) return;
  // The old menu hears who replaces it; if it answers 0, it also gets code 14 with -1, meaning no
  // row of it is selected any more.
  if (old && old->Notify(21, reinterpret_cast<intptr_t>(this)) == 0) old->Notify(14, -1);
  ActiveMenu() = this;
  if (Notify(22, current) == 0) Notify(14, current);
  ResetTip();
  flags |= kMovePointer;
  wheel = ui::list_menu_detail::WheelBase();
}

void CMenu::Deactivate() {
  if (ActiveMenu() != this) return;
  // Cleared before the successor is activated, so Activate finds no old menu and sends this one,
  // perhaps half destroyed, no further codes.
  ActiveMenu() = nullptr;
  wheel = ui::list_menu_detail::WheelBase();
  // The newest menu comes first; menus without rows or with one of these flag bits are passed
  // over, and there may be no successor at all.
  for (auto it = Menus().rbegin(); it != Menus().rend(); ++it) {
    CMenu* m = *it;
    if (m != this && !m->items.empty() && !(m->flags & 0x8006)) {
      m->Activate();
      break;
    }
  }
  ResetTip();
}

// Moves the cursor by delta rows, past rows marked as skipped, and then scrolls it into view.
// Returns 0 only when the menu has no cursor or is inert, so 1 does not mean that the cursor
// moved.
int CMenu::MoveCursor(int delta) {
  if (flags & (kNoCursor | kInert)) return 0;
  const int before = current;
  const int count = static_cast<int>(items.size());
  if (count == 0) {
    current = 0;
  } else {
    long long c = static_cast<long long>(current) + delta;
    // With five rows and the cursor on row 0, a delta of -1 becomes 4 when wrapping and stays 0
    // otherwise.
    if (flags & kWrap) {
      while (c < 0) c += count;
      c %= count;
    } else {
      c = std::clamp<long long>(c, 0, count - 1);
    }
    current = static_cast<int>(c);
    const int start = current;
    int step = delta < 0 ? -1 : 1;
    bool wrapped = false, reversed = false;
    while (items[static_cast<std::size_t>(current)]->flags & CMenuItem::kSkipped) {
      int next = current + step;
      if (next < 0 || next >= count) {
        // The search for a selectable row crosses the end once, and only for single steps.
        // Otherwise it turns round once from where it started: moving up from row 1 onto a skipped
        // row 0 runs past the top, turns and returns to row 1.
        if ((flags & kWrap) && std::abs(delta) == 1 && !wrapped) {
          wrapped = true;
          next = next < 0 ? count - 1 : 0;
        } else if (!reversed) {
          reversed = true;
          step = -step;
          next = start + step;
          if (next < 0 || next >= count) break;
        } else {
          break;
        }
      }
      current = next;
      // Back at the start, so every row is skipped; the cursor then rests on a skipped row, which
      // the input code refuses to decide.
      if (current == start) break;
    }
  }
  ResetTip();
  const int row = std::max(rowHeight, 1);
  // Scrolls just far enough: with rows of 30 and 90 visible, moving to row 4 needs 150 and sets
  // the scroll to 60.
  if (current * row < scroll) scroll = current * row;
  const int visible = height == kAuto ? autoHeight : height;
  if ((current + 1) * row > scroll + visible) scroll = (current + 1) * row - visible;
  if (height != kAuto && height >= autoHeight && scroll >= row) scroll = 0;
  if (current != before) Notify(14, current);
  if ((flags & (kPointerFollows | kPointerOnce)) && Shared().drag == 0) flags |= kMovePointer;
  return 1;
}

void CMenu::Layout() {
  const MainFrameMetrics& m = Metrics();
  // An edge is as wide as the metrics file says, or else half its picture, because one picture
  // holds the left and right strips side by side. Corners fall back to the edge size first, so
  // that both line up.
  edgeWidth = (m.values[0] && pictures[1]) ? m.values[0] : PictureWidth(pictures[1]) / 2;
  cornerWidth = (m.values[0] && pictures[3]) ? m.values[0] : edgeWidth ? edgeWidth : PictureWidth(pictures[3]) / 2;
  edgeHeight = (m.values[1] && pictures[2]) ? m.values[1] : PictureHeight(pictures[2]) / 2;
  cornerHeight =
      (m.values[1] && pictures[3]) ? m.values[1] : edgeHeight ? edgeHeight : PictureHeight(pictures[3]) / 2;
  const int w = width == kAuto ? autoWidth : width;
  const int h = height == kAuto ? autoHeight : height;
  const list_menu_env_t& env = ListMenuEnv();
  long long left = x == kAuto ? (env.back_buffer_width - w) / 2 : x;
  long long top = y == kAuto ? (env.back_buffer_height - h) / 2 : y;
  // Pushes the frame in from the right and bottom, then from the left and top, so an oversized
  // menu keeps its top left corner visible. On a back buffer 800 wide, a list at 700 with width
  // 200 and edge 16 moves left by 116 to 584.
  if (left + w + edgeWidth > env.back_buffer_width) left -= left + w + edgeWidth - env.back_buffer_width;
  if (top + h + edgeHeight > env.back_buffer_height) top -= top + h + edgeHeight - env.back_buffer_height;
  left = std::max<long long>(left, edgeWidth);
  top = std::max<long long>(top, edgeHeight);
  // Metrics come from a file: keep every edge on the screen's coordinate range.
  const auto fit = [](long long v) { return static_cast<LONG>(std::clamp<long long>(v, INT32_MIN, INT32_MAX)); };
  listRect = RECT{fit(left), fit(top), fit(left + w), fit(top + h)};
  frameRect = RECT{fit(left - edgeWidth), fit(top - edgeHeight), fit(left + w + edgeWidth),
                   fit(top + h + edgeHeight)};
}

int CMenu::SetFrameImages(const char* path) {
  const std::string p = path ? path : "";
  const std::size_t slash = p.find_last_of("\\/");
  std::size_t dot = p.rfind('.');
  // A dot in a folder name is no extension, so the number goes at the end there. With an
  // extension, "frame.png" becomes "frame0.png" to "frame4.png".
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) dot = p.size();
  for (int i = 0; i < 5; ++i) {
    FramePicture(i).reset();
    const std::string name = p.substr(0, dot) + std::to_string(i) + p.substr(dot);
    if (FileExists(name.c_str(), nullptr, nullptr))
      D3DTexture::Get(name.c_str(), FramePicture(i).put(), 0, 0, D3DFMT_UNKNOWN, D3DPOOL_MANAGED);
  }
  return 1;
}

void CMenu::ReleaseFrameImages() {
  for (int i = 0; i < 5; ++i) FramePicture(i).reset();
}

// True for an empty list too. An inert menu still counts as blocking; only hidden ones do not.
bool CMenu::NoneBlocking() {
  return std::all_of(Menus().begin(), Menus().end(), [](const CMenu* m) { return (m->flags & kHidden) != 0; });
}

// Each menu takes its own copy of the description in Create, so a change here reaches only menus
// made later. The height is fixed at 25 whatever the description says.
void CMenu::InitDefaultStyle(int textSize) {
  ui::list_menu_detail::shared_t& s = Shared();
  s.textSize = textSize;
  s.defaultFont = GuiFontDescription().variants[0].logFont;
  s.defaultFont.lfHeight = 25;
}

const LOGFONTA& CMenu::DefaultFont() { return Shared().defaultFont; }
