/*
 * Turns polled keys, pad and mouse into posted window messages, which WindowMessage turns into a
 * hovered, pressed and pending item; a later update then calls the pending item's script. The
 * indices, items and cursor cells live in the TitleState that InitTitle makes, while the process
 * comes from ExecTitle and takes the state with it when it goes. New items go in between
 * BeginAddTitleItem and EndAddTitleItem, which drops the old ones and rebuilds the cursor. A
 * called script may replace the state, so it has to be fetched again after a call. The page
 * functions keep one page and one maximum per mode.
 */
#include "system/title/title_process.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "base/installed.h"
#include "base/log_print.h"
#include "base/main_window.h"
#include "base/sys_helpers.h"
#include "core/frame_input.h"
#include "core/has_3d_services.h"
#include "core/sound/sound.h"
#include "core/surroundings_service.h"
#include "host/ui/ui.h"
#include "host/win/win.h"
#include "platform/d3d/d3d_application.h"
#include "platform/files/data_path.h"
#include "platform/files/file_access.h"
#include "platform/files/local_memory.h"
#include "scenario/state/ScenarioState.h"
#include "scenario/Script.h"
#include "scenario/state/ScriptVariables.h"
#include "scenario/layer/Layers.h"
#include "scenario/save/SaveMenus.h"
#include "script/ScriptSource.h"
#include "system/title/gallery.h"
#include "ui/balloon.h"
#include "ui/list_menu/list_menu.h"

namespace Title {

namespace {

constexpr const char* kTypedCode = "zebrakin";
// DirectInput codes of the keys the title reads from the poll.
constexpr int kNumpadEnter = 0x9C, kBackspace = 0x0E, kSpace = 0x39, kControlLeft = 0x1D, kControlRight = 0x9D;

// An index of -1 means none, and one left over from a longer list fails as well, so stored indices
// go through here before they are used.
bool Valid(const TitleState& s, std::int32_t i) { return i >= 0 && static_cast<std::size_t>(i) < s.items.size(); }

// With needLeft, items without a left result are looked through. If item 1 (left result -1) lies
// over item 0 (left result 5), the answer is 1 without needLeft and 0 with it.
std::int32_t TopmostAt(const TitleState& s, POINT p, bool needLeft) {
  // The test comes before the decrement takes effect, so the unsigned index runs from size - 1
  // down to 0 and an empty list is not entered.
  for (std::size_t i = s.items.size(); i-- > 0;) {
    const TitleItem& item = s.items[i];
    if (needLeft && item.leftResult == -1) continue;
    if (Contains(item.rect, p)) return static_cast<std::int32_t>(i);
  }
  return -1;
}

bool Selectable(const TitleState& s, std::int32_t i) { return Valid(s, i) && s.items[static_cast<std::size_t>(i)].leftResult != -1; }

// Client coordinates, the same space the mouse messages use.
POINT PointerPosition() {
  POINT p{};
  GetCursorPos(&p);
  ScreenToClient(g_MainWindow, &p);
  return p;
}

// Posting returns at once, so the message is handled when the window's queue is read and not
// inside the update that found the input. Mouse messages carry the pointer's place at the time of
// posting.
void Post(UINT message, WPARAM wparam) {
  if (message == WM_KEYDOWN) {
    PostMessageA(g_MainWindow, message, wparam, 0);
    return;
  }
  const POINT p = PointerPosition();
  PostMessageA(g_MainWindow, message, wparam, MAKELPARAM(p.x, p.y));
}

void SetCursorMode(int mode) {
  ostrel::core::surroundings_service().set_cursor_mode(mode);
}

bool DialogMode() {
  return Script::ScenarioHooks().dialog_mode();
}

// The main menu's first pop-up of its first menu (the load slots), opened at
// the pointer with its save entries brought up to date, the device's cursor
// hidden and the game held in the dialog mode while it is open. Without a
// menu bar (full screen) there is nothing to open.
void OpenLoadPopup() {
  const HMENU bar = GetMenu(g_MainWindow);
  Script::RefreshSaveMenus(bar);
  const HMENU first = bar ? GetSubMenu(bar, 0) : nullptr;
  const HMENU popup = first ? GetSubMenu(first, 0) : nullptr;
  if (g_D3DApplication && g_D3DApplication->device) g_D3DApplication->device->ShowCursor(FALSE);
  Script::scenario_hooks_t& hooks = Script::ScenarioHooks();
  // TrackPopupMenuEx does not return until the menu closes, so the two calls around it span the
  // whole time it is open.
  hooks.enable_dialog_box(true);
  POINT at{};
  GetCursorPos(&at);
  if (popup) TrackPopupMenuEx(popup, TPM_CENTERALIGN, at.x, at.y, g_MainWindow, nullptr);
  hooks.enable_dialog_box(false);
}

// A new hover: the hover time starts over and the balloon closes.
void SetHover(TitleState& s, std::int32_t hover) {
  // Moves within one item leave here, so its hover time goes on growing and its balloon stays
  // open.
  if (hover == s.hovered) return;
  s.hovered = hover;
  s.hoverTime = 0;
  CloseTitleBalloon();
}

void CaptureScreen(const char* name) { Script::CaptureLayer(name, nullptr, 1.0f, 0); }

// Reads the whole script just to learn whether it can be read; an empty path is turned down
// without reading.
bool ScriptExists(const std::string& path) {
  std::string bytes;
  return !path.empty() && script_source::ReadScript(path.c_str(), bytes);
}

// Translates the poll into window messages and gives the scaled step.
double TitleInputToMessages(double dt) {
  TitleGlobals& g = Globals();
  const ostrel::input_info::frame_input_t& in = ostrel::input_info::frame_input();
  // The wait ends at the first poll with no button or key down. The held flags are cleared too,
  // because WindowMessage turns away a button-up during a dialog or the recollection menu, and a
  // flag left set would swallow the next press.
  if (g.waitRelease) {
    bool any = false;
    for (bool b : in.now.mouse) any = any || b;
    for (bool b : in.now.keys) any = any || b;
    for (bool b : in.now.pad) any = any || b;
    if (!any) {
      g.waitRelease = false;
      if (TitleState* s = State()) s->leftHeld = s->rightHeld = false;
    }
  }
  using ostrel::input_info::pad_direction_t;
  if (in.settings.has_pad) {
    const bool left = in.direction_fires(pad_direction_t::left), right = in.direction_fires(pad_direction_t::right);
    const bool up = in.direction_fires(pad_direction_t::up), down = in.direction_fires(pad_direction_t::down);
    const bool horizontal = left || right, vertical = up || down;
    // A tick moves along one axis. When both fire, the larger deflection wins: x 300 and y -500
    // moves vertically, while equal values move horizontally.
    const bool preferVertical = horizontal && vertical && std::abs(in.now.stick_y) > std::abs(in.now.stick_x);
    if (horizontal && !preferVertical) Post(WM_KEYDOWN, left ? VK_LEFT : VK_RIGHT);
    if (vertical && (!horizontal || preferVertical)) Post(WM_KEYDOWN, up ? VK_UP : VK_DOWN);
  }
  // A step of 120 and a wheel value of -360 give three VK_DOWN; 100 gives none. The cap of 16
  // keeps one hard spin from flooding the queue, and the test for a positive step guards the
  // division.
  if (in.settings.wheel_step > 0 && in.now.wheel != 0) {
    const int notches = std::min(std::abs(in.now.wheel) / in.settings.wheel_step, 16);
    for (int i = 0; i < notches; ++i) Post(WM_KEYDOWN, in.now.wheel > 0 ? VK_UP : VK_DOWN);
  }
  if (in.mouse_pressed(0)) Post(WM_LBUTTONDOWN, 0);
  if (in.mouse_released(0)) Post(WM_LBUTTONUP, 0);
  if (in.mouse_pressed(1)) Post(WM_RBUTTONDOWN, 0);
  if (in.mouse_released(1)) Post(WM_RBUTTONUP, 0);
  if (in.chosen_pad_down(0) && in.pad_pressed(0)) Post(WM_KEYDOWN, VK_RETURN);
  if (in.chosen_pad_down(3) && in.pad_pressed(3)) Post(WM_KEYDOWN, VK_RETURN);
  if (in.key_pressed(kNumpadEnter)) Post(WM_KEYDOWN, VK_RETURN);
  if ((in.chosen_pad_down(1) && in.pad_pressed(1)) || (in.chosen_pad_down(2) && in.pad_pressed(2)) ||
      in.key_pressed(kBackspace) || in.key_pressed(kSpace))
    Post(WM_KEYDOWN, VK_ESCAPE);
  // VK_PRIOR and VK_NEXT are also the keys RebuildTitleCursor gives to the items with left results
  // 1001 and 1002.
  if (in.mouse_pressed(3) || (in.chosen_pad_down(4) && in.pad_pressed(4)) || (in.chosen_pad_down(6) && in.pad_pressed(6)))
    Post(WM_KEYDOWN, VK_PRIOR);
  if (in.mouse_pressed(4) || (in.chosen_pad_down(5) && in.pad_pressed(5)) || (in.chosen_pad_down(7) && in.pad_pressed(7)))
    Post(WM_KEYDOWN, VK_NEXT);
  // Holding Control or pad button 2 makes hover time, tracks and effects run ten times as fast: a
  // step of 0.02 becomes 0.2.
  const bool fast = in.key_down(kControlLeft) || in.key_down(kControlRight) || in.chosen_pad_down(2);
  return fast ? dt * 10 : dt;
}

}  // namespace

TitleGlobals& Globals() {
  static TitleGlobals globals;
  // Tests leave the menus' own tables to their reset: the title forgets its
  // recollection menu rather than close it here.
  static const bool registered = (ostrel::on_restore([] {
    Gallery().me = MeMenuState{};
    // Clearing the balloon first keeps the destructor's CloseTitleBalloon from reaching it. The
    // process is deleted before the globals are replaced because its destructor still works on
    // them.
    globals.balloon = nullptr;
    if (globals.process) delete globals.process;
    globals = TitleGlobals{};
  }), true);
  (void)registered;
  return globals;
}

TitleState* State() { return Globals().state.get(); }

void CloseTitleBalloon() {
  TitleGlobals& g = Globals();
  if (!g.balloon) return;
  // The pointer is only compared until the list is seen to hold it, so a balloon that has already
  // left the list is not touched.
  const std::list<CBalloon*>& list = CBalloon::List();
  if (std::find(list.begin(), list.end(), g.balloon) != list.end()) g.balloon->Destroy();
  g.balloon = nullptr;
}

// While the flag is set, WindowMessage skips a button-down, so nothing new becomes pressed; the
// button-up clears it.
void MarkTitleButtonHeld(bool left) {
  if (TitleState* s = State()) (left ? s->leftHeld : s->rightHeld) = true;
}

std::int32_t HoverAt(const TitleState& s, POINT p) {
  if (s.pressed < 0) return TopmostAt(s, p, false);
  // Dragging off a pressed item gives -1 and not the neighbour under the pointer, so no other item
  // lights up during a press.
  if (Valid(s, s.pressed) && Contains(s.items[static_cast<std::size_t>(s.pressed)].rect, p)) return s.pressed;
  return -1;
}

CTitleProcess::CTitleProcess() : CProcess("Title") { Globals().process = this; }

// After this State() is null, and the functions that need a state do nothing until InitTitle makes
// another. The process pointer is cleared only if it still names this object.
CTitleProcess::~CTitleProcess() {
  TitleGlobals& g = Globals();
  CloseTitleBalloon();
  CloseMeMenu();
  ClearTitleItems();
  g.state.reset();
  if (g.process == this) g.process = nullptr;
}

int CTitleProcess::Update(double dt) {
  drew = false;
  std::string& typed = Script::GetScenarioState().typedKeys;
  // The typed keys are emptied on a match, or the same ending would match again on the next
  // update.
  if (EndsWithNoCase(typed, kTypedCode)) {
    typed.clear();
    OpenEveryEntry();
  }
  const double step = TitleInputToMessages(dt);
  TitleState* s = State();
  if (s) {
    s->hoverTime += step;
    for (TitleItem& item : s->items) AdvanceTracks(item.tracks, step);
  }
  ostrel::core::has_3d_services_t& effects = ostrel::core::has_3d_services();
  effects.UpdateEffectCamera();
  effects.UpdateEffectsFwd(step);
  // The last picture is drawn and captured while the items still exist. Nothing of this object may
  // be used after ReleaseProcess, hence the immediate return.
  if (s && s->endRequest) {
    Draw();
    CaptureScreen(nullptr);
    ReleaseProcess(this);
    return 0;
  }
  // A pending call waits while another process is on top.
  if (IsTopProcess("Title") && s) {
    bool itemCall = false, called = false;
    // An item without a label makes no call, though its click has already stored "Result".
    if (Valid(*s, s->callPending) && !s->items[static_cast<std::size_t>(s->callPending)].label.empty()) {
      const TitleItem& item = s->items[static_cast<std::size_t>(s->callPending)];
      // Label and path are held in strings of their own, since the called script may rebuild the
      // items and leave the reference dangling. callPending is cleared before the call so that one
      // click calls once.
      const std::string label = item.label;
      std::string path = item.script.empty() ? std::string() : script_source::ScriptPath(item.script.c_str());
      Script::Startup();
      s->lastCalled = s->callPending;
      s->callPending = -1;
      // Without a readable script of its own, the item's label is called with a null path.
      if (ScriptExists(path))
        CallScript(path.c_str(), label.c_str());
      else
        CallScript(nullptr, label.c_str());
      itemCall = called = true;
    }
    MeMenuState& me = Gallery().me;
    // A choice in the recollection menu is taken up only when no item was called in this update.
    // It is copied out before CloseMeMenu and reaches the script's "_mecall" label through
    // "Result".
    if (!called && me.chosen >= 0) {
      const int chosen = me.chosen;
      Script::SetVar("Result", chosen);
      CloseTitleBalloon();
      CloseMeMenu();
      Script::Startup();
      CallScript(script_source::ScriptPath("title").c_str(), "_mecall");
      called = true;
    }
    // The state is asked for anew: the script may have ended or replaced it, and s must not be
    // used from here on.
    if (called && State()) {
      Draw();
      if (itemCall) CaptureScreen(nullptr);
    }
  }
  // When another process covers the title and this update has not drawn it, one last picture is
  // captured and the title goes inactive and hidden. ActiveMouse brings it back.
  if (drew || IsTopProcess("Title") || IsTopProcess("SystemMenu")) return 0;
  Draw();
  CaptureScreen(nullptr);
  active = false;
  visible = false;
  return 0;
}

int CTitleProcess::Draw() {
  drew = true;
  DrawTitleItems();
  // Drawn after the items so that the balloon lies over them.
  if (CBalloon* balloon = Globals().balloon) balloon->Draw();
  return 0;
}

int CTitleProcess::WindowMessage(HWND, UINT message, WPARAM wparam, LPARAM lparam) {
  TitleGlobals& g = Globals();
  TitleState* s = State();
  if (DialogMode() || MeMenuOpen() || !s) return 1;
  // The casts keep the sign of a point left of or above the client area: a low word of 65531
  // becomes -5.
  const POINT at{static_cast<short>(LOWORD(lparam)), static_cast<short>(HIWORD(lparam))};
  switch (message) {
    case WM_KEYDOWN: {
      if (g.waitRelease) return 1;
      int key = static_cast<int>(wparam);
      // An active menu keeps the up and down keys to itself.
      if ((key == VK_UP || key == VK_DOWN) && CMenu::Active()) return 1;
      if (key == VK_APPS) key = VK_ESCAPE;
      s->cursor.OnKey(g_MainWindow, PointerPosition(), key);
      return 1;
    }
    case WM_MOUSEMOVE: {
      // Taken before SetHover changes the index. The sound then plays on entering a selectable
      // item or passing from one to another, not on moves inside the same one.
      const bool wasSelectable = Selectable(*s, s->hovered);
      const std::int32_t before = s->hovered;
      SetHover(*s, HoverAt(*s, at));
      // The second test matters during a drag: off the pressed item the hover is -1, so the
      // pointer shows the ordinary shape even over another selectable item.
      const bool selectable = Selectable(*s, TopmostAt(*s, at, false)) && s->hovered >= 0;
      SetCursorMode(selectable ? 2 : 1);
      if (selectable && (selectable != wasSelectable || before != s->hovered)) ostrel::sound::play_se("se004");
      return 0;
    }
    case WM_LBUTTONDOWN:
      if (g.waitRelease) return 1;
      // A further button-down before the release is ignored, so the pressed item stays the one
      // first hit.
      if (!s->leftHeld) {
        s->leftHeld = true;
        // Items without a left result count here but not at the release. One lying on top
        // therefore takes the press, and the release beneath it finds a different item and chooses
        // nothing.
        const std::int32_t under = TopmostAt(*s, at, false);
        if (under >= 0) SetHover(*s, under);
        s->pressed = under;
      }
      return 0;
    case WM_LBUTTONUP: {
      // Cleared before the wait is tested, so a release that is otherwise ignored still frees the
      // button.
      s->leftHeld = false;
      if (g.waitRelease) return 1;
      const std::int32_t found = TopmostAt(*s, at, true);
      if (found < 0) {
        s->pressed = -1;
        SetHover(*s, HoverAt(*s, at));
      } else if (s->pressed != found) {
        SetHover(*s, found);
        s->pressed = -1;
      } else {
        s->chosen = found;
        SetHover(*s, found);
        s->callPending = found;
        s->pressed = -1;
        Script::SetVar("Result", s->items[static_cast<std::size_t>(found)].leftResult);
        ostrel::sound::play_se("se001");
      }
      return 0;
    }
    case WM_RBUTTONDOWN:
      if (g.waitRelease) return 1;
      // A right click acts on the press. It takes the topmost item with a right result and calls
      // the same label as a left click would, so the script tells them apart by "Result".
      if (!s->rightHeld) {
        s->rightHeld = true;
        for (std::size_t i = s->items.size(); i-- > 0;) {
          const TitleItem& item = s->items[i];
          if (item.rightResult == -1 || !Contains(item.rect, at)) continue;
          s->callPending = static_cast<std::int32_t>(i);
          Script::SetVar("Result", item.rightResult);
          ostrel::sound::play_se("se002");
          break;
        }
      }
      return 0;
    case WM_RBUTTONUP:
      s->rightHeld = false;
      return 0;
    case WM_USER:
      OpenLoadPopup();
      return 0;
    default:
      return 1;
  }
}

void RebuildTitleCursor() {
  TitleState* s = State();
  if (!s) return;
  s->cursor.Clear();
  for (const TitleItem& item : s->items) {
    if (item.leftResult == -1) continue;
    // Left results 1001 and 1002 tie an item to the page keys; the others pass 0.
    const int key = item.leftResult == 1001 ? VK_PRIOR : item.leftResult == 1002 ? VK_NEXT : 0;
    s->cursor.AddCell(item.rect, key);
  }
}

// The old process is released before the new state is made, because its destructor resets whatever
// state the globals hold.
void InitTitle() {
  TitleGlobals& g = Globals();
  if (g.process) ReleaseProcess(g.process);
  g.state = std::make_unique<TitleState>();
}

void BeginAddTitleItem() {
  if (TitleState* s = State()) s->keptCount = s->items.size();
}

bool AddTitleItem(const char* itemFile, const char* trackFile) { return BuildTitleItems(itemFile, trackFile); }

void EndAddTitleItem() {
  if (TitleState* s = State()) {
    // With 12 kept items and 8 added, the first 12 of 20 go and 8 stay. If nothing was added the
    // old 12 remain, so a failed load does not empty the screen.
    if (s->keptCount > 0 && s->items.size() > s->keptCount)
      s->items.erase(s->items.begin(), s->items.begin() + static_cast<std::ptrdiff_t>(s->keptCount));
    s->keptCount = 0;
    RebuildTitleCursor();
    // The erase shifts positions, so the old indices would point at other items.
    s->ClearIndices();
    CloseTitleBalloon();
  }
  CloseMeMenu();
}

void ExecTitle() {
  TitleGlobals& g = Globals();
  if (g.process) return;
  // The constructor stores the pointer in the globals, so the result is not kept here.
  new CTitleProcess();
  // A key or button held when the screen comes (the Enter that ended the
  // story, the click that left a place) is no choice on it: the screen
  // takes input once everything has been let go.
  g.waitRelease = true;
  if (g.state) {
    Script::SetVar("Result", 0);
    POINT p{};
    GetCursorPos(&p);
    SetCursorPos(p.x, p.y);
  }
}

// Only asks for the end: the process lives on until its next update, so a script called from
// inside Update can ask for it without deleting the running process.
void ExitTitle() {
  if (TitleState* s = State()) s->endRequest = true;
}

// This also drops a call that is pending but not yet made.
void InitMouse() {
  if (TitleState* s = State()) s->ClearIndices();
}

void ActiveMouse() {
  TitleGlobals& g = Globals();
  if (!g.process) {
    print_log("Title: ActiveMouse without a title.");
    return;
  }
  POINT p{};
  GetCursorPos(&p);
  SetCursorPos(p.x, p.y);
  g.waitRelease = true;
  g.process->active = true;
  g.process->visible = true;
}

void CaptureTitle() {
  if (!State()) {
    print_log("Title: CaptureTitle without a title.");
    return;
  }
  DrawTitleItems();
  CaptureScreen("title");
}

bool LoadTitlePageData(const char* name) {
  TitleGlobals& g = Globals();
  const char* path = name ? DataPathA(g_PathTableA, kDataPathDataRow, name) : nullptr;
  DWORD size = 0;
  void* block = path && FileExists(path, nullptr, nullptr) ? LoadFileA(path, &size, 0) : nullptr;
  // Four bytes, one number, is the least that counts. A failure clears the gallery entries but
  // leaves the page maxima and the mode as they were.
  if (!block || size < 4) {
    if (block) LocalFree(block);
    Gallery().entries.clear();
    print_log("Title: LoadPage error.");
    return false;
  }
  // One 32-bit number per mode, with a remainder ignored: 10 bytes give two modes.
  g.pageMax.assign(size / 4, 0);
  std::memcpy(g.pageMax.data(), block, g.pageMax.size() * 4);
  LocalFree(block);
  // No mode is selected after a load, so SetTitleMode has to come before the page functions take
  // effect.
  g.mode = -1;
  return true;
}

void SetTitleMode(std::int32_t mode) { Globals().mode = mode; }
std::int32_t GetTitleMode() { return Globals().mode; }

namespace {
// Tables grow with zeros (the page table with -1, unset) up to the mode.
void Grow(std::vector<std::int32_t>& table, std::int32_t mode, std::int32_t fill) {
  // Mode 3 on a table of two entries makes it four long, with entries 2 and 3 set to fill.
  if (table.size() <= static_cast<std::size_t>(mode)) table.resize(static_cast<std::size_t>(mode) + 1, fill);
}
// Bounds the tables at 65537 entries however large a mode a script sets.
constexpr std::int32_t kMaxMode = 1 << 16;
}  // namespace

void SetTitlePageMax(std::int32_t maximum) {
  TitleGlobals& g = Globals();
  if (g.mode < 0 || g.mode > kMaxMode) return;
  Grow(g.pageMax, g.mode, 0);
  g.pageMax[static_cast<std::size_t>(g.mode)] = maximum;
}

void SetTitlePage(std::int32_t page) {
  TitleGlobals& g = Globals();
  if (g.mode < 0 || g.mode > kMaxMode) return;
  Grow(g.page, g.mode, -1);
  g.page[static_cast<std::size_t>(g.mode)] = page;
}

// -1 stands both for no mode and for a page not yet set.
std::int32_t GetTitlePage() {
  const TitleGlobals& g = Globals();
  if (g.mode < 0 || static_cast<std::size_t>(g.mode) >= g.page.size()) return -1;
  return g.page[static_cast<std::size_t>(g.mode)];
}

void TitlePageStep(std::int32_t delta) {
  TitleGlobals& g = Globals();
  if (g.mode < 0 || static_cast<std::size_t>(g.mode) >= g.pageMax.size()) return;
  const std::int32_t maximum = g.pageMax[static_cast<std::size_t>(g.mode)];
  if (maximum == -1) return;
  // The sum is 64-bit so that a large delta cannot overflow. Passing an end lands on the other
  // end, whatever the distance: with a maximum of 5, page 4 plus 3 gives 1, and page 1 minus 1
  // gives 5. An unset page (-1) plus 1 gives 0 and so also lands on 5.
  std::int64_t page = static_cast<std::int64_t>(GetTitlePage()) + delta;
  if (page <= 0) page = maximum;
  else if (page > maximum) page = 1;
  SetTitlePage(static_cast<std::int32_t>(page));
}

}  // namespace Title
