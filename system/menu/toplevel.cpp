/*
 * Keeps the open system menus in a queue and holds the scene still beneath them. Each menu owns a
 * share of one host and one caller, so the first menu brings them to life and the last one to go
 * ends them. The host freezes list menus, balloons and sprites when made and puts them back when
 * destroyed. Meanwhile it passes window messages and frame ticks to the hooks that
 * toplevel_menu_ex registers. Opening puts a menu at the front of the queue, and closing takes it
 * out, which destroys it unless someone else still holds it.
 */
#include "system/menu/toplevel.h"

#include <algorithm>
#include <cmath>
#include <mutex>
#include <utility>

#include "base/installed.h"
#include "base/main_window.h"
#include "core/devices.h"
#include "core/top_level.h"
#include "host/win/win.h"
#include "platform/d3d/d3d_font.h"
#include "scenario/state/ScenarioState.h"
#include "scenario/sprites/ISprite.h"
#include "system/menu/background.h"
#include "ui/balloon.h"
#include "ui/list_menu/list_menu.h"
#include "ui/menu2/lock.h"
#include "ui/menu2/text_style.h"
#include "ui/menu2/widgets.h"
#include "ui/screen_metrics.h"

namespace ostrel::system {

namespace {

constexpr std::uint32_t kListNoCursor = CMenu::kNoCursor;  // 0x2
constexpr std::uint32_t kListInert = CMenu::kInert;        // 0x8000
constexpr std::uint32_t kBalloonHidden = 0x4;

// Weak on purpose: a strong reference here would keep the host, and with it the frozen scene,
// after the last menu is gone. The caller below is kept the same way.
std::weak_ptr<toplevel_t>& live_host() {
  static std::weak_ptr<toplevel_t> host;
  return host;
}

std::weak_ptr<toplevel_menu_t::caller_t>& live_caller() {
  static std::weak_ptr<toplevel_menu_t::caller_t> caller;
  return caller;
}

// Halves the three channels without letting bits cross between them: 0xFFC08040 becomes
// 0xFF604020.
std::uint32_t dimmed(std::uint32_t colour) { return (colour & 0xFF000000u) | ((colour >> 1) & 0x007F7F7Fu); }

// Only compares addresses, so it can be asked about a menu that has since been deleted. The two
// checks below work likewise.
bool list_menu_alive(CMenu* menu) {
  const auto& list = CMenu::List();
  return std::find(list.begin(), list.end(), menu) != list.end();
}

bool balloon_alive(CBalloon* balloon) {
  const auto& list = CBalloon::List();
  return std::find(list.begin(), list.end(), balloon) != list.end();
}

bool sprite_alive(ISprite* sprite) {
  const auto& list = ISprite::List();
  return std::find(list.begin(), list.end(), sprite) != list.end();
}

void set_bit(std::uint32_t& word, std::uint32_t bit, bool on) { word = on ? (word | bit) : (word & ~bit); }

// Every message of the main window in [first, last]; a WM_QUIT met on the
// way is posted again and ends the removal.
void flush_messages(UINT first, UINT last) {
  MSG m;
  while (PeekMessageA(&m, g_MainWindow, first, last, PM_REMOVE)) {
    // PeekMessage hands out WM_QUIT whatever the range, so it has to be put back or the program
    // would miss its end.
    if (m.message == WM_QUIT) {
      PostQuitMessage(static_cast<int>(m.wParam));
      return;
    }
  }
}

// The queue goes back to empty after every test (the menus, their host and
// caller with it).
const bool g_restore_registered = (on_restore([] {
                                     auto& queue = TopLevelMenuQueue();
                                     while (!queue.empty()) {
                                       // Moved out before the pop, so the menu's destructor runs
                                       // when the queue no longer holds its entry.
                                       std::shared_ptr<toplevel_menu_t> menu = std::move(queue.front());
                                       queue.pop_front();
                                     }
                                   }),
                                   true);

}  // namespace

// ---- The host ----

toplevel_t::toplevel_t() : CProcess("SystemMenu") {
  // The picture is taken before anything is dimmed or hidden, and the active menu is noted before
  // the menus are suspended.
  CaptureBackground();
  previous_menu_ = CMenu::Active();
  for (CMenu* menu : CMenu::List()) SuspendListMenu(menu);
  CreateFocusHolder();
  for (CBalloon* balloon : CBalloon::List()) {
    // Remembers whether the balloon was visible, so one that was hidden already stays hidden
    // afterwards.
    hidden_balloons_[balloon] = (balloon->flags & kBalloonHidden) == 0;
    balloon->flags |= kBalloonHidden;
  }
  for (ISprite* sprite : ISprite::List()) {
    // Both flags are saved before they are cleared; the destructor needs the earlier values.
    paused_sprites_[sprite] = {(sprite->flags & ISprite::kAutoDraw) != 0, (sprite->flags & ISprite::kPlaying) != 0};
    sprite->flags &= ~(ISprite::kAutoDraw | ISprite::kPlaying);
  }
  // The story takes no input of its own while a system screen holds it.
  Script::GetScenarioState().systemScreenOpen = 1;
}

// Puts the scene back from the saved records. Scene objects may have been deleted in the meantime,
// so each saved pointer is looked up in its live list before it is used.
toplevel_t::~toplevel_t() {
  for (const auto& [sprite, saved] : paused_sprites_) {
    if (!sprite_alive(sprite)) continue;
    // Only the two saved bits are put back; changes made to other flags meanwhile survive.
    DWORD flags = sprite->flags;
    flags = saved.auto_draw ? (flags | ISprite::kAutoDraw) : (flags & ~ISprite::kAutoDraw);
    flags = saved.playing ? (flags | ISprite::kPlaying) : (flags & ~ISprite::kPlaying);
    sprite->flags = flags;
  }
  for (const auto& [balloon, was_visible] : hidden_balloons_) {
    if (balloon_alive(balloon)) set_bit(balloon->flags, kBalloonHidden, !was_visible);
  }
  {
    std::lock_guard<std::recursive_mutex> lock(menu2::GetLock());
    menu2::CWidgets& widgets = menu2::CWidgets::GetInstance();
    // Cleared before the holder is destroyed, so no dangling pointer stays behind; a focus that
    // has moved elsewhere is left alone.
    if (widgets.focused == focus_holder_.get()) widgets.focused = nullptr;
  }
  focus_holder_.reset();
  for (auto& [menu, record] : suspended_menus_) {
    if (!list_menu_alive(menu)) continue;
    // The record holds -1 for a bit that was set, 1 for one that was clear and 0 for nothing
    // recorded, so "below zero" is the earlier state.
    if (record.no_cursor != 0) set_bit(menu->flags, kListNoCursor, record.no_cursor < 0);
    if (record.inert != 0) set_bit(menu->flags, kListInert, record.inert < 0);
    // Walks the menu's present items, not the saved ones: items added since keep their colour, and
    // removed ones are never touched.
    for (CMenuItem* item : menu->items) {
      const auto it = record.colours.find(item);
      if (it != record.colours.end()) item->colour = it->second;
    }
  }
  // Activated only after its flags and colours are back.
  if (previous_menu_ && list_menu_alive(previous_menu_)) previous_menu_->Activate();
  background_.reset();
  // The click that closed the last menu must not reach the scene as a new press.
  ostrel::core::poll_mouse_buttons();
  Script::GetScenarioState().systemScreenOpen = 0;
}

void toplevel_t::CaptureBackground() { background_ = CaptureSceneBackground(); }

void toplevel_t::SuspendListMenu(CMenu* menu) {
  // A second pass would record the suspended flags and dimmed colours as the originals and make
  // them permanent.
  if (suspended_menus_.count(menu)) return;
  suspended_menu_t& record = suspended_menus_[menu];
  record.no_cursor = (menu->flags & kListNoCursor) ? -1 : 1;
  record.inert = (menu->flags & kListInert) ? -1 : 1;
  menu->flags |= kListNoCursor | kListInert;
  for (CMenuItem* item : menu->items) {
    record.colours[item] = item->colour;
    item->colour = dimmed(item->colour);
  }
}

// An invisible one-pixel menu takes the focus, so that no widget of the scene holds it while the
// system menus are up.
void toplevel_t::CreateFocusHolder() {
  focus_holder_ = std::make_shared<menu2::CMenu2>(0.0f, 0.0f, 1.0f, 1.0f);
  focus_holder_->visible = false;
  focus_holder_->input_state = 0;
  std::lock_guard<std::recursive_mutex> lock(menu2::GetLock());
  menu2::CWidgets& widgets = menu2::CWidgets::GetInstance();
  widgets.BringToFront(focus_holder_.get());
  // The former owner is told before the pointer is replaced.
  if (widgets.focused && widgets.focused != focus_holder_.get()) widgets.focused->SetFocus(false);
  widgets.focused = focus_holder_.get();
}

// Offers the message to the hooks one after another until one returns false, which also becomes
// the result. Update sends the frame ticks through here too, so a hook that stops a tick keeps it
// from those after it.
bool toplevel_t::Dispatch(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
  // A hook may close the last menu, which ends the host.
  const std::shared_ptr<toplevel_t> keep = shared_from_this();
  for (auto it = hooks_.begin(); it != hooks_.end(); ++it) {
    // A copy: the hook may empty its own entry while it runs.
    const window_hook_t hook = it->second;
    if (hook && !hook(hwnd, message, wparam, lparam)) return false;
  }
  return true;
}

int toplevel_t::AddHook(window_hook_t hook) {
  // Each key is one below the last, so in a container ordered by key the newest hook comes first.
  const int key = --next_hook_key_;
  hooks_[key] = std::move(hook);
  return key;
}

void toplevel_t::ClearHook(int key) {
  const auto it = hooks_.find(key);
  // The entry is emptied, not erased, because Dispatch may be standing on it in its loop.
  if (it != hooks_.end()) it->second = nullptr;
}

int toplevel_t::Update(double dt) {
  double step = dt;
  // The hooks get the address of a local, good only during this call: they may read the time step
  // but must not keep the pointer.
  return Dispatch(g_MainWindow, kTopLevelFrameMessage, 0, reinterpret_cast<LPARAM>(&step)) ? 1 : 0;
}

int toplevel_t::Draw() {
  DrawSceneBackground(background_.get());
  return 1;
}

int toplevel_t::WindowMessage(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
  return Dispatch(hwnd, message, wparam, lparam) ? 1 : 0;
}

std::shared_ptr<toplevel_t> GetTopLevelHost() {
  std::shared_ptr<toplevel_t> host = live_host().lock();
  if (!host) {
    // The local strong reference keeps the new host alive until the first menu takes its share.
    host = std::make_shared<toplevel_t>();
    live_host() = host;
  }
  return host;
}

// ---- The caller ----

toplevel_menu_t::caller_t::caller_t() = default;

// Balances the top_level_opened call in GetMenuCaller, giving one pair for each stretch with menus
// open, however many there are.
toplevel_menu_t::caller_t::~caller_t() { ostrel::core::top_level_closed(); }

std::shared_ptr<toplevel_menu_t::caller_t> GetMenuCaller() {
  std::shared_ptr<toplevel_menu_t::caller_t> caller = live_caller().lock();
  if (!caller) {
    caller = std::make_shared<toplevel_menu_t::caller_t>();
    live_caller() = caller;
    ostrel::core::top_level_opened();
  }
  return caller;
}

void MarkMenuCallerChanged() {
  // Does nothing when no menu is open; no caller is made just to be marked.
  if (auto caller = live_caller().lock()) caller->changed = true;
}

// ---- The menus ----

std::shared_ptr<menu2::CTextStyle> TopLevelTextStyle(int height) {
  // The fonts are kept once made: the system menu and the save and load
  // screens open again and again with the same few heights, and a font made
  // afresh draws its glyph sheet again each time. A font whose sheets went
  // with the device is made again. Past a few heights (the window's scale
  // changed) the others are let go: the menus that use them hold them still.
  constexpr std::size_t kHeightsKept = 16;
  // Never destroyed: at exit the font layer's own tables may already be gone.
  static auto* fonts = new std::map<int, std::shared_ptr<D3DFont>>();
  if (const auto found = fonts->find(height); found != fonts->end() && found->second && found->second->shared) {
    // A style of its own around the shared font: drawing code writes colours into its style, and
    // these must not leak to other users of the same height.
    auto style = std::make_shared<menu2::CTextStyle>();
    style->font = found->second;
    return style;
  }
  std::shared_ptr<menu2::CTextStyle> style = menu2::MakeTextStyle(height);
  if (!style) return style;
  // Clears only for a height not yet kept: a 17th one empties the table and becomes its sole
  // entry, while remaking a lost font leaves the rest.
  if (fonts->size() >= kHeightsKept && !fonts->count(height)) fonts->clear();
  (*fonts)[height] = style->font;
  return style;
}

int TopLevelFontSize() {
  const double scale = ui::ScreenMetrics().screen_scale;
  // Rounds to the nearest pixel with a floor of 10: scale 1 gives 25, scale 0.3 gives 8 and is
  // raised to 10.
  return std::max(10, static_cast<int>(std::floor(scale * 1.25 * 20.0 + 0.5)));
}

toplevel_menu_t::toplevel_menu_t(bool system_menu)
    : caller_(GetMenuCaller()),
      system_menu_(system_menu),
      host_(GetTopLevelHost()),
      link_(std::make_shared<toplevel_menu_t*>(this)) {
  menu_ = std::make_shared<menu2::CMenu2>(0.0f, 0.0f, menu2::kFitToContent, menu2::kFitToContent);
  std::shared_ptr<toplevel_menu_t*> link = link_;
  // The callback holds the link, not the menu object. The destructor sets the link to null, so a
  // late decision finds nothing to call.
  menu_->OnDecide = [link](menu2::CMenu2& menu, bool decided, const menu2::Grid* cell, bool) {
    if (toplevel_menu_t* self = *link) self->OnMenuInput(menu, decided, cell);
  };
  {
    std::lock_guard<std::recursive_mutex> lock(menu2::GetLock());
    menu2::CWidgets::GetInstance().BringToFront(menu_.get());
  }
  menu_->text_style = TopLevelTextStyle(TopLevelFontSize());
  menu_->text_style_tried = true;
  if (menu_->frame_appearance && menu_->frame_appearance->scale != 1.0f) menu_->frame_appearance->SetScale(1.0f);
}

toplevel_menu_t::~toplevel_menu_t() {
  *link_ = nullptr;
  // Has to happen while the caller is still held; a result other than 0 counts as a change.
  if (close_result_ != 0) caller_->changed = true;
  // The widget first, then the host (the last menu ends it), then the caller.
  menu_.reset();
  host_.reset();
  caller_.reset();
}

// Stores the result for the destructor and leaves the queue. The queue's reference ends when this
// function returns, so the object may then be destroyed and calling code should not touch it
// again. A menu that is not queued only stores the result.
void toplevel_menu_t::Close(int result) {
  close_result_ = result;
  auto& queue = TopLevelMenuQueue();
  const auto it = std::find_if(queue.begin(), queue.end(),
                               [this](const std::shared_ptr<toplevel_menu_t>& m) { return m.get() == this; });
  if (it == queue.end()) return;
  // Out of the queue before it may end, so its end sees a consistent queue.
  std::shared_ptr<toplevel_menu_t> leaving = std::move(*it);
  queue.erase(it);
}

void toplevel_menu_t::PlaceCentred() {
  menu2::CMenu2& m = *menu_;
  // Width and Height are right only after the fit. On a screen from 0 to 1280 a menu 301 wide
  // lands at 489.5, and the floor puts it on pixel 489.
  m.FitToContent();
  const RECT& screen = ui::ScreenMetrics().screen_rect;
  m.x = std::floor((static_cast<float>(screen.left + screen.right) - m.Width()) / 2.0f);
  m.y = std::floor((static_cast<float>(screen.top + screen.bottom) - m.Height()) / 2.0f);
  m.dirty |= menu2::CMenu2::kLayout;
}

toplevel_menu_ex::toplevel_menu_ex(bool system_menu)
    : toplevel_menu_t(system_menu), hook_link_(std::make_shared<toplevel_menu_ex*>(this)) {
  std::shared_ptr<toplevel_menu_ex*> link = hook_link_;
  // Registered with the link for the same reason as the decision callback: once the menu is gone
  // the hook answers true and lets the message pass on.
  hook_key_ = host()->AddHook([link](HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
    toplevel_menu_ex* self = *link;
    return self ? self->OnWindowMessage(hwnd, message, wparam, lparam) : true;
  });
}

toplevel_menu_ex::~toplevel_menu_ex() {
  *hook_link_ = nullptr;
  // The base class still holds the host here, as its destructor runs after this one.
  host()->ClearHook(hook_key_);
}

std::deque<std::shared_ptr<toplevel_menu_t>>& TopLevelMenuQueue() {
  static std::deque<std::shared_ptr<toplevel_menu_t>> queue;
  (void)g_restore_registered;
  return queue;
}

void OpenTopLevelMenu(std::shared_ptr<toplevel_menu_t> menu) {
  // A null menu is ignored; the front of the queue is the newest menu.
  if (menu) TopLevelMenuQueue().push_front(std::move(menu));
}

// The range covers key presses, releases and the characters made from them.
void FlushKeyboardMessages() { flush_messages(WM_KEYDOWN, WM_UNICHAR); }
// Starts just after WM_MOUSEMOVE, so pointer movement stays in the queue while clicks and wheel
// turns go.
void FlushMouseMessages() { flush_messages(WM_LBUTTONDOWN, WM_MOUSEHWHEEL); }

// The topmost visible entry in the cursor's column, or in column 0 when there is no cursor. Both
// updates come first so that the scroll position is current.
menu2::CMenu2Item* GridMenuFirstItem(menu2::CMenu2& menu) {
  menu.Refresh();
  menu.BringUpToDate();
  const menu2::Grid first{menu.cursor.column < 0 ? 0 : menu.cursor.column, menu.first_visible.row};
  return menu.GetItem(first);
}

// Changes the row only; the cursor's column is kept.
void SetGridMenuCursorRow(menu2::CMenu2& menu, int row) {
  menu.SetCursorAt(menu.cursor.column, row, true);
  menu.Refresh();
}

}  // namespace ostrel::system
