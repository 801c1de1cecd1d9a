// The backlog window's life and input: opening over the scene (menus,
// message windows and the page-end mark put aside), scrolling by keys,
// wheel, pad, buttons and the scroll bar, the highlight under the mouse, the
// replay of a row's voices, and closing with everything given back.
#include "scenario/backlog/BacklogWindow.h"

#include <algorithm>
#include <cfloat>
#include <cstdlib>
#include <limits>
#include <string>

#include "base/log_print.h"
#include "base/main_window.h"
#include "base/registry_store.h"
#include "core/surroundings_service.h"
#include "core/devices.h"
#include "core/frame_input.h"
#include "core/process.h"
#include "core/sound/sound.h"
#include "core/top_level.h"
#include "host/input/input_types.h"
#include "host/win/win.h"
#include "platform/d3d/d3d_application.h"
#include "platform/d3d/d3d_plane.h"
#include "platform/d3d/d3d_texture.h"
#include "platform/files/data_path.h"
#include "platform/files/file_access.h"
#include "scenario/state/MessageSettings.h"
#include "scenario/state/ScenarioState.h"
#include "scenario/text/KeyRepeat.h"
#include "scenario/text/WindowRecords.h"
#include "scenario/text/WindowFont.h"
#include "scenario/sprites/ISprite.h"
#include "scenario/voice/Voice.h"
#include "ui/list_menu/list_menu.h"

namespace Script {

namespace {

constexpr int kControlsPathRow = 18;
// Draw divides the fade timer by its own literal 0.2; the two have to change together.
constexpr double kBacklogFade = 0.2;
// The commands: the DirectInput codes of the keys that give them, and 1 close.
constexpr std::uint16_t kCmdClose = 1, kCmdOldest = DIK_HOME, kCmdUp = DIK_UP, kCmdPageUp = DIK_PRIOR, kCmdNewest = DIK_END,
                        kCmdDown = DIK_DOWN, kCmdPageDown = DIK_NEXT;
// How far sideways the mouse may leave the thumb before a drag lets go.
constexpr int kThumbReach = 426;
// The rows end this far left of the picture's right edge (the scroll bar).
constexpr int kRowsRightMargin = 166;

// When this is off the fade timers start at 0, so the window appears and disappears without a
// transition.
bool BacklogEffectsOn() { return MessageValues().AdvEffectEnable != 0; }

// Kept outside the window object because the commands are also read while no window exists, when
// scrolling up opens one.
struct BacklogInput {
  KeyRepeat repeat;
  // The control the held mouse button belongs to: 0 for none, 0xFFFF for a button held away from
  // the control it was pressed on.
  std::uint16_t lastMouseCode = 0;
};
BacklogInput& BacklogInputState() {
  static BacklogInput state;
  static const bool registered = (ostrel::on_restore([] { state = BacklogInput{}; }), true);
  (void)registered;
  return state;
}

std::int32_t BacklogPadThreshold(const ostrel::input_info::frame_input_t& in) {
  // The stick counts from nine tenths of its range, so 1000 gives 900. The floor of 1 keeps a
  // stick at rest from passing the test when the range is 0.
  return std::max<std::int32_t>(1, static_cast<std::int32_t>(in.settings.range_max * 0.9));
}

bool BacklogKeyPressed(const ostrel::input_info::frame_input_t& in, int entry) {
  // An entry with no key assigned gives 0, which must not be looked up as a key.
  const DWORD code = GetKeyCustom(entry);
  return code != 0 && in.key_pressed(static_cast<int>(code));
}

// Right and bottom edges lie outside, so two rectangles that touch never both claim a pixel.
bool InRect(const RECT& r, int x, int y) { return x >= r.left && x < r.right && y >= r.top && y < r.bottom; }

// A plane showing `source` of the picture, its top-left corner at (x, y),
// stretched to (w, h); null when the picture is missing.
com_ptr<D3DPlane> ControlPlane(D3DTexture* picture, const RECT& source, float x, float y, float w, float h,
                               const char* name) {
  // An empty source is refused here, which also keeps the scale divisions below from dividing by
  // zero.
  if (!picture || source.right <= source.left || source.bottom <= source.top) return nullptr;
  D3DPlane* raw = nullptr;
  const HRESULT hr = D3DPlane::CreateFromTexture(picture, &raw, &source);
  com_ptr<D3DPlane> plane = com_ptr<D3DPlane>::attach(raw);
  if (FAILED(hr) || !plane) return nullptr;
  plane->SetName(name);
  plane->x = x;
  plane->y = y;
  // The scale is the ratio of wanted size to source size: a source 30 pixels wide shown at 32 gets
  // about 1.07.
  plane->scaleX = w / static_cast<float>(source.right - source.left);
  plane->scaleY = h / static_cast<float>(source.bottom - source.top);
  plane->flags |= D3DPlane::kPositionDirty;
  return plane;
}

com_ptr<D3DTexture> LoadControlsPicture() {
  const std::string path = DataPathA(g_PathTableA, kControlsPathRow, kBacklogControlsPicture);
  // Without the picture the controls are left out; the keys still work.
  if (!FileExists(path.c_str(), nullptr, nullptr)) return nullptr;
  com_ptr<D3DTexture> picture;
  if (FAILED(D3DTexture::Get(path.c_str(), picture.put(), 0, 0, D3DFMT_UNKNOWN, D3DPOOL_MANAGED)) || !picture ||
      !picture->texture)
    return nullptr;
  return picture;
}

void EnableArrowButton(BacklogArrowButton& b, bool enable) {
  // The picture is loaded the first time the button is needed. Later changes just flip enabled and
  // keep the plane. If loading fails the button may be enabled with no plane, which is why Hit and
  // the drawing test for one.
  if (enable && !b.enabled && !b.plane) {
    const com_ptr<D3DTexture> picture = LoadControlsPicture();
    if (picture) {
      const MessageMetrics m = Metrics();
      const int W = static_cast<int>(picture->imageWidth), H = static_cast<int>(picture->imageHeight);
      // The picture is a two by two sheet, with the down arrow lower left, the up arrow lower
      // right and the thumb upper right. A sheet of 64 by 64 gives cells of 32, of which the inner
      // 30 are shown with a one-pixel margin inside the button's rectangle.
      const int u = W / 2, h = H / 2;
      const int y0 = b.isUp ? m.picture.top : m.picture.bottom - h;
      b.rect = RECT{m.picture.right - u, y0, m.picture.right, y0 + h};
      const RECT source = b.isUp ? RECT{u + 1, h + 1, W - 1, H - 1} : RECT{1, h + 1, u - 1, H - 1};
      b.plane = ControlPlane(picture.get(), source, static_cast<float>(b.rect.left + 1),
                             static_cast<float>(b.rect.top + 1), static_cast<float>(u - 2), static_cast<float>(h - 2),
                             b.isUp ? "up button" : "down button");
    }
  }
  b.enabled = enable;
}

void PlayBacklogSound(const char* name) { ostrel::sound::play_se(name); }

// The first of slots 0 to 2 that holds an entry, else 3.
int FirstFilledRow(const CBacklog& backlog) {
  // FillRows packs entries against the bottom, so slot 3 is the first filled one when none above
  // it is, and it needs no test.
  for (int i = 0; i < 3; ++i)
    if (backlog.HasRow(i)) return i;
  return 3;
}

}  // namespace

// ---- the window's parts ----

bool BacklogArrowButton::Hit(int x, int y) const { return enabled && plane && InRect(rect, x, y); }

void BacklogScrollBar::Set(std::int32_t newPosition, std::int32_t newRange) {
  // Keeps the divisor in PlaceThumb and DragThumb at 1 or more.
  if (newRange < 2) newRange = 1;
  newPosition = std::clamp(newPosition, 0, newRange);
  // A new range means the list changed length, so the planes and the geometry are built again.
  // Position -1 can't equal the clamped value, which makes the placement at the end run.
  if (newRange != range) {
    topCap.reset();
    thumb.reset();
    bottomCap.reset();
    position = -1;
    range = newRange;
    const com_ptr<D3DTexture> picture = LoadControlsPicture();
    if (picture) {
      const MessageMetrics m = Metrics();
      const int W = static_cast<int>(picture->imageWidth), H = static_cast<int>(picture->imageHeight);
      // Half the sheet's width and height make the thumb, and a quarter of its height makes each
      // cap.
      const int e = W / 2, w = H / 2, f = H / 4;
      const int xL = m.picture.right - e;
      thumbHeight = w;
      capHeight = f;
      const float left = static_cast<float>(xL + 2), width = static_cast<float>(e);
      thumb = ControlPlane(picture.get(), RECT{e, 1, W, w - 1}, left, 0, width, static_cast<float>(w),
                           "scroll-bar thumb");
      // The caps take the thumb's ends, stretched over the reach above and below it.
      topCap = ControlPlane(picture.get(), RECT{e, 1, W, 2}, left, 0, width, static_cast<float>(f),
                            "scroll-bar thumb top");
      bottomCap = ControlPlane(picture.get(), RECT{e, w - 2, W, w - 1}, left, 0, width, static_cast<float>(f),
                               "scroll-bar thumb bottom");
      // The offset is that of the thumb's top edge. It starts below the up button and its travel
      // leaves out both buttons and the thumb itself. With w = 32 in a picture 720 high from 0,
      // trackTop is 32 and trackLength 720 - 96 = 624, so the thumb ends at 656 + 32 = 688, where
      // the down button begins.
      trackTop = m.picture.top + w;
      trackLength = (m.picture.bottom - m.picture.top) - 3 * w;
      // The thumb's hit area at offset 0, caps included. PlaceThumb derives the real one from it,
      // so this copy must stay unmoved.
      thumbRect0 = RECT{xL, -f, m.picture.right, w + f};
      trackRect = RECT{xL, m.picture.top + f, m.picture.right, m.picture.bottom - f};
    }
    // Without the sheet there are no planes and the bar counts as absent, so Input skips dragging
    // and the track gives no commands.
    shown = thumb || topCap || bottomCap;
  }
  if (newPosition != position) {
    position = newPosition;
    PlaceThumb();
  }
}

void BacklogScrollBar::PlaceThumb() {
  std::int32_t dy;
  // During a drag the thumb follows the mouse and not the list, so it glides between rows while
  // the list moves a whole row at a time.
  if (dragStart != kNoDrag) {
    dy = std::clamp(dragStart + dragOffset, trackTop, trackTop + std::max(trackLength, 0));
  } else {
    const std::int64_t r = range > 0 ? range : 1;
    // Multiplied in 64 bits so a long track times a high row can't overflow. With a track of 624
    // from 32, position 5 of 20 gives 32 + 156 = 188.
    dy = trackTop + static_cast<std::int32_t>(static_cast<std::int64_t>(trackLength) * std::max(position, 0) / r);
  }
  thumbRect = RECT{thumbRect0.left, thumbRect0.top + dy, thumbRect0.right, thumbRect0.bottom + dy};
  const auto place = [](const com_ptr<D3DPlane>& p, std::int32_t y) {
    if (!p) return;
    p->y = static_cast<float>(y);
    p->flags |= D3DPlane::kPositionDirty;
  };
  place(thumb, dy);
  place(topCap, dy - capHeight);
  place(bottomCap, dy + thumbHeight);
}

// DBL_MAX can't equal a real alpha, so the first draw sets both planes.
CBacklogWindow::CBacklogWindow() : dimAlpha(DBL_MAX), highlightAlpha(DBL_MAX) {
  upButton.isUp = true;
  fadeTimer = BacklogEffectsOn() ? kBacklogFade : 0.0;
}

// Defined here, where the sprite and plane classes are complete, because the owned pointers need
// their destructors.
CBacklogWindow::~CBacklogWindow() = default;

// ---- opening and closing ----

bool CBacklog::IsOpen() const { return window_ && window_->shown; }

bool CBacklog::IsOpenIdle() const { return IsOpen() && !GetScenarioState().systemScreenOpen; }

bool CBacklog::HasRow(int slot) const {
  // False as soon as closing starts, though the object lives on for the fade-out.
  if (!IsOpen() || slot < 0 || slot >= 4) return false;
  // A slot may hold -1 or a row number that outlived its entry, so both ends are checked before
  // anyone indexes entries_ with it.
  const std::int32_t index = window_->rows[static_cast<std::size_t>(slot)];
  return index >= 0 && static_cast<std::size_t>(index) < entries_.size();
}

bool CBacklog::RowHasVoice(int slot) const {
  // Decides both the voice mark and the hand cursor. One voice with a name and a volume above 0 is
  // enough; with the general voice volume at 0 no row has one.
  if (!HasRow(slot) || GetScenarioState().systemScreenOpen || ostrel::sound::volume_levels().voice <= 0) return false;
  const BacklogEntry& e = entries_[static_cast<std::size_t>(window_->rows[static_cast<std::size_t>(slot)])];
  return std::any_of(e.voices.begin(), e.voices.end(),
                     [](const std::string& v) { return !v.empty() && GetVoiceVolume(v.c_str(), false) > 0; });
}

void CBacklog::DestroyWindow() { window_.reset(); }

void CBacklog::MakeWindow() {
  // The window exists from here on, whatever fails below. Without a page plane Draw renders the
  // rows directly.
  window_ = std::make_unique<CBacklogWindow>();
  ClearBacklogFonts();
  D3DApplication* app = g_D3DApplication;
  if (!app || !app->device) return;
  const MessageMetrics m = Metrics();
  // A picture of no size still asks for a texture of one pixel, as Direct3D refuses a size of 0.
  const UINT width = static_cast<UINT>(std::max<LONG>(1, m.picture.right - m.picture.left));
  const UINT height = static_cast<UINT>(std::max<LONG>(1, m.picture.bottom - m.picture.top));
  D3DTexture* raw = nullptr;
  // A render target has to live in the default pool, and it takes the back buffer's format so the
  // scene can be copied into it.
  const HRESULT hr =
      D3DTexture::CreateNew(&raw, width, height, D3DUSAGE_RENDERTARGET, app->presentParameters.BackBufferFormat, D3DPOOL_DEFAULT);
  const com_ptr<D3DTexture> target = com_ptr<D3DTexture>::attach(raw);
  if (FAILED(hr) || !target) return;
  target->SetName("BACK MSG MESSAGE");
  const RECT whole{0, 0, static_cast<LONG>(width), static_cast<LONG>(height)};
  window_->pagePlane = ControlPlane(target.get(), whole, static_cast<float>(m.picture.left),
                                    static_cast<float>(m.picture.top), static_cast<float>(width),
                                    static_cast<float>(height), "BACK MSG MESSAGE");
}

void CBacklog::Open(bool fromOldest) {
  if (IsOpen()) return;
  // A window still fading out is dropped. That loses nothing, since Close has already given back
  // what it had hidden.
  window_.reset();
  ScenarioState& s = GetScenarioState();
  MakeWindow();
  CBacklogWindow& w = *window_;
  if (fromOldest) {
    // top has to be set before FillRows, and the cursor after it, since it depends on which slots
    // were filled. With two entries the rows are -1, -1, 0, 1: opening at the oldest puts the
    // cursor on slot 2, at the newest on slot 3.
    w.top = 0;
    FillRows();
    w.cursor = FirstFilledRow(*this);
  } else {
    // With ten entries the top is 6, showing 6 to 9; with four or fewer it is 0.
    w.top = std::max<std::int32_t>(static_cast<std::int32_t>(entries_.size()) - 4, 0);
    w.cursor = FillRows();
  }
  s.effectHoldTimer = kBacklogFade;

  // The menus step aside, the active one first.
  std::vector<CMenu*> open;
  if (CMenu* active = CMenu::Active()) open.push_back(active);
  for (auto it = CMenu::List().rbegin(); it != CMenu::List().rend(); ++it)
    if (*it != CMenu::Active()) open.push_back(*it);
  for (CMenu* menu : open) {
    // A menu that was hidden already is not recorded, so Close will not reveal it.
    if (menu->flags & CMenu::kHidden) continue;
    menu->flags |= CMenu::kHidden;
    w.hiddenMenus.push_back(menu);
  }
  // Deactivating starts only after each recorded menu carries the hidden flag.
  for (CMenu* menu : w.hiddenMenus) menu->Deactivate();

  if (w.shown && entries_.size() >= 5) UpdateScrollControls();

  // HideWindowStates takes no window, so each showing window is made the current one for the call,
  // and the real current one is put back after the loop.
  const std::int32_t current = s.currentWindow;
  for (int i = 0; i < 2; ++i) {
    w.windowsHidden[static_cast<std::size_t>(i)] = GetMessageWindow(i).displayState == 2;
    if (!w.windowsHidden[static_cast<std::size_t>(i)]) continue;
    s.currentWindow = i;
    HideWindowStates(false);
  }
  s.currentWindow = current;

  ISprite* mark = PageEndMarkSprite();
  // The sprite's own flag is the better witness; the bit in markState answers when there is no
  // sprite. Both are cleared so that neither brings the mark back while the window shows.
  w.pageMarkShown = mark ? (mark->flags & ISprite::kAutoDraw) != 0 : (s.markState & 0x2) != 0;
  if (mark) mark->flags &= ~ISprite::kAutoDraw;
  s.markState &= ~0x2u;

  if (MessageValues().VoiceSkip && AnyVoicePlaying()) StopAllVoices();
}

void CBacklog::Close() {
  if (!IsOpen()) return;
  CBacklogWindow& w = *window_;
  ScenarioState& s = GetScenarioState();
  // Marks the window as closing. The object stays until Draw has faded it out, which is why w can
  // still be used below.
  w.shown = false;
  // Undoes the hiding in Open for the windows recorded there. A window in state 1 is settled
  // first, to 2 in two-window mode and to 0 otherwise, so that the restored one gets its state
  // last.
  for (int i = 0; i < 2; ++i) {
    if (!w.windowsHidden[static_cast<std::size_t>(i)]) continue;
    for (int j = 0; j < 2; ++j) {
      MessageWindow& other = GetMessageWindow(j);
      if (other.displayState == 1) other.displayState = s.twoWindowMode ? 2 : 0;
    }
    GetMessageWindow(i).displayState = 2;
    s.messageFade = BacklogEffectsOn() ? static_cast<float>(kBacklogFade) : 0.0f;
  }
  if (ISprite* mark = PageEndMarkSprite()) {
    if (w.pageMarkShown)
      mark->flags |= ISprite::kAutoDraw;
    else
      mark->flags &= ~ISprite::kAutoDraw;
  }
  if (w.pageMarkShown)
    s.markState |= 0x2u;
  else
    s.markState &= ~0x2u;
  s.effectHoldTimer = kBacklogFade;

  CMenu* last = nullptr;
  for (CMenu* menu : w.hiddenMenus) {
    // A menu may have been destroyed while the window showed. The pointer is looked up in the live
    // list before it is used, and a missing one is passed over.
    if (std::find(CMenu::List().begin(), CMenu::List().end(), menu) == CMenu::List().end()) continue;
    menu->flags &= ~CMenu::kHidden;
    last = menu;
  }
  if (last) last->Activate();
  w.hiddenMenus.clear();

  // Starts the same timer again; with shown now false, Draw reads it as a fade-out.
  w.fadeTimer = BacklogEffectsOn() ? kBacklogFade : 0.0;
  ClearBacklogFonts();

  // The link under the pointer takes its hover again.
  if (s.linkWaitActive && s.hoveredLink == -1 && g_MainWindow) {
    // A synthetic mouse move stands in for the real one that a still pointer never sends. Each
    // coordinate is cut to 16 bits, so a negative x, left of the window, can't run into the half
    // that holds y.
    POINT p{};
    if (GetCursorPos(&p) && ScreenToClient(g_MainWindow, &p))
      SendMessageA(g_MainWindow, WM_MOUSEMOVE, 0,
                   static_cast<LPARAM>((static_cast<std::uint32_t>(p.y) & 0xFFFF) << 16 |
                                       (static_cast<std::uint32_t>(p.x) & 0xFFFF)));
  }
  ostrel::core::poll_mouse_buttons();
}

// ---- scrolling ----

bool CBacklog::ScrollTo(int index) {
  if (!IsOpen()) return false;
  const std::int32_t count = static_cast<std::int32_t>(entries_.size());
  // The top entry can go no further than four from the end: with ten entries a request for 8
  // becomes 6.
  index = std::clamp(index, 0, std::max(count - 4, 0));
  // False tells a page step that the list is at its end, and ScrollUp and ScrollDown then move the
  // highlight instead.
  if (index == window_->top) return false;
  window_->top = index;
  UpdateScrollControls();
  FillRows();
  return true;
}

bool CBacklog::ScrollUp(int mode, BacklogOpener open) {
  if (entries_.empty()) return false;
  const ScenarioState& s = GetScenarioState();
  if (!IsOpen()) {
    // Opening needs a showing message window that waits for a click, with the script in front and
    // nothing switched off.
    if (s.clickWait && CurrentWindow().displayState == 2 && IsTopProcess("Script") && !s.systemScreenOpen &&
        !ostrel::core::top_level_open() && !s.inputDisabled && !s.backlogDisabled) {
      if (open)
        open(mode == 3);
      else
        Open(mode == 3);
    }
    // False even when the window has just opened, because no row moved. RunCommand notices the
    // opening by asking IsOpen.
    return false;
  }
  TrimBacklogFonts();
  CBacklogWindow& w = *window_;
  if (mode == 3) {
    w.top = 0;
    w.highlightDirty = true;
    UpdateScrollControls();
    FillRows();
    w.cursor = FirstFilledRow(*this);
    PlayBacklogSound("se004");
    return true;
  }
  // A page is three rows, so one of the four stays in view: top 6 goes to 3. From top 2 the target
  // is clamped to 0 and still counts as a move.
  if (mode == 2 && ScrollTo(w.top - 3)) return true;
  const int wanted = mode == 2 ? 3 : 1;
  // The two single steps differ in order. Mode 1 moves the list while it can and then the
  // highlight; mode 0 moves the highlight first and the list once the highlight can go no higher.
  // With the cursor on slot 2 and top at 4, mode 1 makes top 3 and mode 0 puts the cursor on slot
  // 1.
  for (int moves = 0;;) {
    if (mode == 1 && w.top > 0) return ShiftList(-1);
    // Empty slots stand above the entries: the first filled slot is the top.
    if (MoveHighlight(-1)) {
      if (++moves < wanted) continue;
      PlayBacklogSound("se004");
      return true;
    }
    return w.top > 0 && ShiftList(-1);
  }
}

bool CBacklog::ScrollDown(int mode) {
  if (!IsOpen()) return false;
  TrimBacklogFonts();
  CBacklogWindow& w = *window_;
  const std::int32_t m = std::max<std::int32_t>(static_cast<std::int32_t>(entries_.size()) - 4, 0);
  if (mode == 3) {
    const std::int32_t oldTop = w.top, oldCursor = w.cursor;
    w.top = m;
    w.cursor = FillRows();
    // When the newest entry is already highlighted nothing changes and the call goes on as a page
    // step. That finds no room either, so pressing End there closes the window.
    if (w.top != oldTop || w.cursor != oldCursor) {
      w.highlightDirty = true;
      UpdateScrollControls();
      FillRows();
      PlayBacklogSound("se004");
      return true;
    }
    mode = 2;
  }
  if (mode == 2 && ScrollTo(w.top + 3)) return true;
  const int wanted = mode == 2 ? 3 : 1;
  // The mirror of the loop in ScrollUp. The close at the end needs moves to be 0, so a page step
  // that still moved the highlight leaves the window open.
  for (int moves = 0;;) {
    if (mode == 1 && w.top < m) return ShiftList(1);
    if (MoveHighlight(1)) {
      if (++moves < wanted) continue;
      PlayBacklogSound("se004");
      return true;
    }
    if (w.top < m) return ShiftList(1);
    // Past the newest entry the backlog closes.
    if (moves == 0) Close();
    return false;
  }
}

bool CBacklog::ShiftList(int by) {
  // There is no bounds check here; callers compare top with its limit first. The cursor keeps its
  // slot, so the highlight passes to the neighbouring entry.
  window_->top += by;
  UpdateScrollControls();
  FillRows();
  return true;
}

bool CBacklog::MoveHighlight(int by) {
  CBacklogWindow& w = *window_;
  // HasRow refuses both a slot outside 0 to 3 and an empty one, so the cursor can't leave the
  // entries.
  if (!HasRow(w.cursor + by)) return false;
  w.cursor += by;
  // Just the highlight quad is rebuilt; the page picture stays valid because the rows have not
  // changed.
  w.highlightDirty = true;
  UpdateScrollControls();
  return true;
}

int CBacklog::FillRows() {
  if (!window_) return -1;
  CBacklogWindow& w = *window_;
  // Tells Draw that the page picture is out of date. Any change to top has to come through here to
  // become visible.
  w.pageRendered = false;
  w.rows.fill(-1);
  const std::int32_t count = static_cast<std::int32_t>(entries_.size());
  if (count == 0) return -1;
  int placed = 0;
  for (std::int32_t i = w.top; i < count && placed < 4; ++i) w.rows[static_cast<std::size_t>(placed++)] = i;
  if (placed < 4) {
    // The entries keep their order at the bottom; the empty slots come first.
    std::array<std::int32_t, 4> moved{-1, -1, -1, -1};
    // With two entries placed is 2, and rows 0, 1, -1, -1 become -1, -1, 0, 1.
    for (int i = 0; i < placed; ++i) moved[static_cast<std::size_t>(4 - placed + i)] = w.rows[static_cast<std::size_t>(i)];
    w.rows = moved;
  }
  for (std::int32_t index : w.rows) {
    if (index < 0) continue;
    const MessageFontDesc& desc = entries_[static_cast<std::size_t>(index)].font;
    // Loads the fonts the new rows need ahead of the drawing. A description found already is not
    // added twice.
    if (!FindBacklogFont(desc) && CurrentWindow().textFont) AddBacklogFont(GetFontForDesc(desc));
  }
  return 3;
}

void CBacklog::UpdateScrollControls() {
  if (!IsOpen() || entries_.size() < 5) return;
  CBacklogWindow& w = *window_;
  // The highest value top can take, at least 1 after the check above. With ten entries it is 6: at
  // top 6 the up button is on and the down button off.
  const std::int32_t n = static_cast<std::int32_t>(entries_.size()) - 4;
  const std::int32_t p = std::clamp(w.top, 0, n);
  EnableArrowButton(w.upButton, p != 0);
  EnableArrowButton(w.downButton, p < n);
  w.scrollBar.Set(p, n);
}

// ---- input ----

namespace {

// The command of one frame and what gave it.
struct BacklogCommand {
  std::uint16_t code = 0;
  bool clicked = false;  // a press on a control gave it
  bool wheelStep = false;  // a step of one row (the wheel or an arrow button)
  bool resetAfter = false;  // the wheel gave it: the repeat gate starts afresh
};

// The scroll bar's thumb: a press on it starts a drag, a held button drags it
// (the list follows the row it stands for) and a release ends the drag. False
// while a press or a drag holds the commands back.
bool DragThumb(CBacklog& backlog, BacklogScrollBar& bar, const ostrel::input_info::frame_input_t& in, int x, int y) {
  const bool held = in.mouse_down(0);
  const auto setCursor = [] { ostrel::core::surroundings_service().set_cursor_mode(2); };
  if (bar.dragStart == BacklogScrollBar::kNoDrag) {
    if (held && InRect(bar.thumbRect, x, y)) {
      const std::int64_t r = bar.range > 0 ? bar.range : 1;
      // The same sum as in PlaceThumb, so taking hold of the thumb does not make it jump.
      bar.dragStart = bar.trackTop + static_cast<std::int32_t>(static_cast<std::int64_t>(bar.trackLength) *
                                                                std::max(bar.position, 0) / r);
      bar.dragAnchorY = y;
      bar.dragOffset = 0;
      bar.PlaceThumb();
      setCursor();
      return false;
    }
    if (InRect(bar.thumbRect, x, y)) setCursor();
    return true;
  }
  if (held) {
    const bool near = x > bar.thumbRect.left - kThumbReach && x < bar.thumbRect.right + kThumbReach;
    // Straying too far sideways puts the thumb back where the drag began but does not end the
    // drag; coming back picks up the mouse again.
    bar.dragOffset = near ? y - bar.dragAnchorY : 0;
    bar.PlaceThumb();
    setCursor();
    if (bar.trackLength > 0) {
      // The reverse of the sum in PlaceThumb, rounded to the nearest row. With a track of 624 and
      // a range of 20, a thumb 200 below the track's top gives 6.41 and so row 6.
      const float scaled = static_cast<float>(static_cast<std::int64_t>(bar.dragOffset + bar.dragStart - bar.trackTop) *
                                              bar.range) /
                           static_cast<float>(bar.trackLength);
      const int target = static_cast<int>(std::floor(scaled + 0.5f));
      if (target != bar.position && target >= 0) backlog.ScrollTo(target);
    }
    return false;
  }
  bar.dragStart = BacklogScrollBar::kNoDrag;
  // With the drag over, this moves the thumb from where the mouse left it to the exact place of
  // the current row.
  bar.PlaceThumb();
  return true;
}

// The pointer on the controls: the arrow buttons and the scroll bar's track
// above or below the thumb, repeating while the button stays on the same one.
void PointerCommand(const CBacklogWindow& w, const ostrel::input_info::frame_input_t& in, int x, int y,
                    BacklogInput& state, BacklogCommand& command) {
  std::uint16_t over = 0;
  if (w.upButton.Hit(x, y)) {
    over = kCmdUp;
  } else if (w.downButton.Hit(x, y)) {
    over = kCmdDown;
  } else if (w.scrollBar.shown && InRect(w.scrollBar.trackRect, x, y)) {
    // The thumb itself gives no command; the track above it pages up and the track below it pages
    // down.
    if (y < w.scrollBar.thumbRect.top) over = kCmdPageUp;
    else if (y >= w.scrollBar.thumbRect.bottom) over = kCmdPageDown;
  }
  if (over != 0) ostrel::core::surroundings_service().set_cursor_mode(2);
  if (over == kCmdUp || over == kCmdDown) command.wheelStep = true;
  const bool held = in.mouse_down(0), pressed = in.mouse_pressed(0);
  // A control acts when pressed and goes on while the button is held on it. Sliding onto it with
  // the button already down does nothing.
  if (over != 0 && held && (pressed || over == state.lastMouseCode)) {
    command.code = over;
    command.clicked = pressed;
  }
  // Once a held button leaves its control the state becomes 0xFFFF, which matches no control, so
  // returning does not resume the repeat until the button is pressed again.
  state.lastMouseCode = held ? (pressed ? over : (over == state.lastMouseCode ? over : 0xFFFF)) : 0;
}

// The wheel: a row down or up once its notches pass a step, the mark put
// back by a little less than half a step.
void WheelCommand(ScenarioState& s, const ostrel::input_info::frame_input_t& in, BacklogCommand& command) {
  const std::int32_t step = in.settings.wheel_step;
  if (step <= 0) return;
  // The mark must pass the step, not just reach it. It is then set to a fixed value on the other
  // side of zero, so any excess is dropped: with a step of 120 and a put-back value of 59, a mark
  // of -130 becomes 59.
  if (s.wheelMark < -step) {
    command.code = kCmdDown;
    s.wheelMark = in.settings.half_wheel_step_less1;
    command.wheelStep = command.resetAfter = true;
  } else if (s.wheelMark > step) {
    command.code = kCmdUp;
    s.wheelMark = -in.settings.half_wheel_step_less1;
    command.wheelStep = command.resetAfter = true;
  }
}

// The keys and the pad, each later rule overriding; closing only while the
// window shows with no system screen over it.
void KeyAndPadCommand(const ostrel::input_info::frame_input_t& in, bool idle, BacklogCommand& command) {
  std::uint16_t& code = command.code;
  const std::int32_t threshold = BacklogPadThreshold(in);
  // Order is priority, and a later match replaces an earlier one: Up and Down held together give
  // down, and the pad wins over the keys. Scrolling reads held keys and leaves the pace to the
  // repeat gate, while closing needs a fresh press.
  if (in.key_down(DIK_UP) || in.key_down(DIK_NUMPAD8)) code = kCmdUp;
  if (in.key_down(DIK_DOWN) || in.key_down(DIK_NUMPAD2)) code = kCmdDown;
  if (in.key_down(DIK_PRIOR)) code = kCmdPageUp;
  if (in.key_down(DIK_NEXT)) code = kCmdPageDown;
  if (in.key_down(DIK_HOME)) code = kCmdOldest;
  if (in.key_down(DIK_END)) code = kCmdNewest;
  if (idle && (in.key_pressed(DIK_ESCAPE) || in.key_pressed(DIK_BACK) || BacklogKeyPressed(in, 5))) code = kCmdClose;
  if (in.now.stick_y <= -threshold) code = kCmdUp;
  if (in.now.stick_y >= threshold) code = kCmdDown;
  if (in.pad_down(4) || in.pad_down(6)) code = kCmdPageUp;
  if (in.pad_down(5) || in.pad_down(7)) code = kCmdPageDown;
  if (idle && in.pad_pressed(1)) code = kCmdClose;
}

// The command the repeat gate let through, with the sound of what it did.
void RunCommand(CBacklog& backlog, ScenarioState& s, const BacklogCommand& command, BacklogOpener open,
                bool& consumed) {
  // Taken before the command runs, so that comparing it with the state afterwards shows whether
  // the window opened, closed or stayed.
  const bool idleBefore = backlog.IsOpenIdle();
  bool result = false;
  switch (command.code) {
    case kCmdClose: backlog.Close(); break;
    case kCmdOldest: result = backlog.ScrollUp(3, open); break;
    // The wheel and the arrow buttons move the list first, the keys the highlight.
    case kCmdUp: result = backlog.ScrollUp(command.wheelStep ? 1 : 0, open); break;
    case kCmdPageUp: result = backlog.ScrollUp(2, open); break;
    case kCmdNewest: result = backlog.ScrollDown(3); break;
    case kCmdDown: result = backlog.ScrollDown(command.wheelStep ? 1 : 0); break;
    case kCmdPageDown: result = backlog.ScrollDown(2); break;
    default: break;
  }
  // Reached by the close command and also by scrolling down past the newest entry. Setting
  // consumed keeps the input that closed the window from being used again in this frame.
  if (idleBefore && !backlog.IsOpen()) {
    PlayBacklogSound("se002");
    s.wheelCoolDown = 0.5;
    consumed = true;
  } else if (idleBefore) {
    // A click on a control that moved nothing still gets a sound; steps that did move played their
    // own.
    if (command.clicked && !result) PlayBacklogSound("se001");
  } else if (backlog.IsOpen() || (command.clicked && !result)) {
    PlayBacklogSound("se001");
  }
}

// The highlighted row's voices played again; a voice whose file no longer
// loads is skipped.
void ReplayRowVoices(const BacklogEntry& e) {
  VoicePlayback& playback = GetVoicePlayback();
  bool started = false;
  for (const std::string& voice : e.voices) {
    if (voice.empty()) continue;
    // Raised just around PlayVoice, so that voices started elsewhere are not taken for replays.
    playback.replayNameTag = true;
    if (PlayVoice(voice.c_str(), true) != 0)
      started = true;
    else
      print_log("CBacklog::Input: the voice \"%s\" could not be replayed", voice.c_str());
    playback.replayNameTag = false;
  }
  if (started) playback.replay = true;
}

// The pointer on the rows: the row under the mouse takes the highlight; a
// click on a row, Enter, the replay key or the pad replays its voices.
void PointRows(CBacklog& backlog, const ostrel::input_info::frame_input_t& in, int x, int y, bool& consumed) {
  // The window pointer is not tested; Input calls this only while the window is open.
  CBacklogWindow& w = *backlog.Window();
  const MessageMetrics m = Metrics();
  const int quarter = (m.picture.bottom - m.picture.top) / 4;
  int row = -1;
  if (quarter > 0 && x >= m.picture.left && x < m.picture.right - kRowsRightMargin && y >= m.picture.top &&
      y < m.picture.bottom) {
    // When the height does not divide by four the last pixels give slot 4, which HasRow turns
    // away.
    row = (y - m.picture.top) / quarter;
    if (!backlog.HasRow(row)) row = -1;
  }
  const bool pressedOnRow = in.mouse_pressed(0) && row >= 0;
  const bool moved = x != w.lastMouseX || y != w.lastMouseY;
  // A still pointer does not pull the highlight back after the keys have moved it; it takes a
  // movement or a click. INT_MAX marks a position not yet known, so the window's first frame
  // leaves the cursor where Open put it.
  if ((moved || pressedOnRow) && w.lastMouseX != INT_MAX && row >= 0 && row != w.cursor) {
    w.cursor = row;
    w.highlightDirty = true;
    backlog.UpdateScrollControls();
    PlayBacklogSound("se004");
  }
  w.lastMouseX = x;
  w.lastMouseY = y;
  const bool replay = pressedOnRow || in.key_pressed(DIK_RETURN) || in.key_pressed(DIK_NUMPADENTER) ||
                      BacklogKeyPressed(in, 4) || in.pad_pressed(0) || in.pad_pressed(3);
  if (!replay) {
    if (row >= 0 && backlog.RowHasVoice(row)) ostrel::core::surroundings_service().set_cursor_mode(2);
    return;
  }
  // The cursor may be -1 or stand on an empty slot, so it is checked before it is used as an
  // index. The input counts as consumed even if there was nothing to play.
  if (ostrel::sound::volume_levels().voice > 0 && backlog.HasRow(w.cursor))
    ReplayRowVoices(backlog.Entries()[static_cast<std::size_t>(w.rows[static_cast<std::size_t>(w.cursor)])]);
  consumed = true;
}

}  // namespace

void CBacklog::Input(int x, int y, double& dt, bool& consumed, BacklogOpener open) {
  ScenarioState& s = GetScenarioState();
  const ostrel::input_info::frame_input_t& in = ostrel::input_info::frame_input();
  BacklogInput& state = BacklogInputState();
  // The fade uses the real frame time, so it has to run before dt is replaced at the end.
  if (window_ && window_->fadeTimer != 0) window_->fadeTimer = std::max(0.0, window_->fadeTimer - dt);

  bool commands = true;
  if (consumed || s.systemScreenOpen) {
    commands = false;
  } else if (!IsOpen()) {
    // Nor while the script waits for a layer's timeline.
    commands = s.clickWait && CurrentWindow().displayState == 2 && !entries_.empty() && s.layerWait.empty();
  } else if (window_->scrollBar.shown) {
    commands = DragThumb(*this, window_->scrollBar, in, x, y);
  }
  if (!commands) {
    // A key held through a blocked spell starts afresh afterwards, and a held mouse button has to
    // be pressed again.
    state.repeat = KeyRepeat{};
    state.lastMouseCode = 0;
  }

  if (commands) {
    BacklogCommand command;
    if (IsOpen() && !s.systemScreenOpen) PointerCommand(*window_, in, x, y, state, command);
    // Later calls override earlier ones: the wheel replaces a pointer command, and the keys and
    // the pad replace both.
    WheelCommand(s, in, command);
    KeyAndPadCommand(in, IsOpen() && !s.systemScreenOpen, command);
    // Drops the command but still steps the gate, which then sees a frame with no key.
    if (s.inputDisabled) command.code = 0;
    if (state.repeat.Step(dt, command.code) != 0) RunCommand(*this, s, command, open, consumed);
    if (command.wheelStep || command.resetAfter) state.repeat = KeyRepeat{true, 0, command.code};
  }

  // Asked again because the command above may have opened or closed the window.
  if (IsOpen() && !s.systemScreenOpen && !consumed) PointRows(*this, in, x, y, consumed);

  // While the window shows, the scenario's time stands still.
  if (dt > 0 && IsOpen() && !s.systemScreenOpen) dt = std::numeric_limits<double>::min();
}

}  // namespace Script
