// Dialogs and their controls as message targets, the modal loops of dialogs
// and message boxes, and the headless answerer.
#include <SDL.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <map>
#include <string_view>

#include "host/base/headless.h"
#include "host/base/host_log.h"
#include "host/text/text.h"
#include "host/ui/answerer.h"
#include "host/ui/ui_backend.h"
#include "host/win/win.h"

namespace host::ui {

// ---- Answerer ---------------------------------------------------------------------

void answerer_t::push_dialog_press(int control_id) {
  // The control is looked up when the step runs, not when it is pushed, so a script can be queued
  // before the dialog exists. Unlike press_control, this sends the command whether or not the
  // control is enabled or visible, and it leaves a check box's state alone.
  push_dialog_step([control_id](HWND dialog) {
    HWND control = GetDlgItem(dialog, control_id);
    SendMessageA(dialog, WM_COMMAND, MAKEWPARAM(control_id, BN_CLICKED), reinterpret_cast<LPARAM>(control));
    return true;
  });
}

// Drops the unused answers and the record together. DialogBoxParamA keeps an index into the record
// while it runs headless, so this belongs between dialogs, not inside one.
void answerer_t::clear() {
  boxes_.clear();
  steps_.clear();
  popups_.clear();
  asked_.clear();
}

// A scripted answer is returned as it was pushed, without a check that the box has such a button.
// With none left, the default button answers: for MB_YESNO | MB_DEFBUTTON2 (0x104) the low four
// bits are 4, MB_YESNO, and bit 0x100 is set, so the answer is IDNO.
int answerer_t::answer_message_box(UINT type) {
  if (!boxes_.empty()) {
    const int a = boxes_.front();
    boxes_.pop_front();
    return a;
  }
  const bool second = (type & MB_DEFBUTTON2) != 0;
  switch (type & 0xF) {
    case MB_OKCANCEL: return second ? IDCANCEL : IDOK;
    case MB_YESNO:
    case MB_YESNOCANCEL: return second ? IDNO : IDYES;
    default: return IDOK;
  }
}

// The step leaves the queue before it runs, so a nested dialog that it opens takes the step after
// it. out is untouched when the queue is empty.
bool answerer_t::take_dialog_step(dialog_step_t& out) {
  if (steps_.empty()) return false;
  out = std::move(steps_.front());
  steps_.pop_front();
  return true;
}

// Goes back to the front, so an unfinished step still runs before the ones pushed after it.
void answerer_t::put_back_dialog_step(dialog_step_t step) { steps_.push_front(std::move(step)); }

// 0 stands for a dismissed menu, as it does for a scripted command of 0.
UINT answerer_t::answer_popup() {
  if (popups_.empty()) return 0;
  const UINT c = popups_.front();
  popups_.pop_front();
  return c;
}

answerer_t& answerer() {
  static answerer_t a;
  return a;
}

namespace {

// ---- Records ------------------------------------------------------------------------

std::map<int, dialog_template_t>& templates() {
  // The records are function-local statics, built on first use, so a template may be registered
  // while other globals are still being constructed.
  static std::map<int, dialog_template_t> t;
  return t;
}
// A map keeps its elements in place, so a dialog_t pointer stays good while other dialogs come and
// go. It dies when its own window gets WM_NCDESTROY.
std::map<HWND, dialog_t>& dialogs() {
  static std::map<HWND, dialog_t> d;
  return d;
}
std::map<HWND, control_t>& controls() {
  static std::map<HWND, control_t> c;
  return c;
}
// The dialogs DialogBoxParamA is running, outermost first; the last one is the one that receives
// accelerator keys.
std::vector<HWND>& modal_stack() {
  static std::vector<HWND> s;
  return s;
}
HWND& focus() {
  static HWND f = nullptr;
  return f;
}
std::function<void()>& repaint_fn() {
  static std::function<void()> f;
  return f;
}

constexpr const char* kDialogClass = "host_ui_dialog";
constexpr const char* kControlClass = "host_ui_control";

// The name is an integer resource id carried in a pointer, and only its low 16 bits count. Text
// names are not looked up.
int template_id(LPCSTR name) { return static_cast<int>(reinterpret_cast<ULONG_PTR>(name) & 0xFFFF); }

LRESULT CALLBACK_dialog_proc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
  dialog_t* d = find_dialog(hwnd);
  // Messages sent while CreateWindowExA is still running come before make_dialog has stored the
  // record, so they take the default path and the dialog procedure does not see them.
  if (!d || !d->proc) return DefWindowProcA(hwnd, message, wparam, lparam);
  const INT_PTR handled = d->proc(hwnd, message, wparam, lparam);
  if (message == WM_DESTROY) {
    // The procedure has already seen WM_DESTROY by now, with its controls still alive to be read.
    // The loop walks a copy of the list because each DestroyWindow runs window procedures.
    for (HWND c : std::vector(d->controls)) DestroyWindow(c);
    return 0;
  }
  if (message == WM_NCDESTROY) {
    // The record goes with the window's last message; any dialog_t pointer to it is dead from here
    // on.
    dialogs().erase(hwnd);
    return 0;
  }
  // A close box the procedure leaves alone is the cancel button, as the
  // system's dialog manager makes it.
  if (!handled && message == WM_CLOSE) {
    SendMessageA(hwnd, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
    return 0;
  }
  if (message == WM_CLOSE) return 0;
  return handled;
}

// One procedure serves all kinds of control: it answers by message, not by the template's kind, so
// any control holds text, a check mark, items and ranges. As with dialogs, messages that arrive
// before the record exists go to the default procedure.
LRESULT CALLBACK_control_proc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
  control_t* c = find_control(hwnd);
  if (!c) return DefWindowProcA(hwnd, message, wparam, lparam);
  switch (message) {
    case WM_SETTEXT:
      c->text = lparam ? reinterpret_cast<LPCSTR>(lparam) : "";
      // edit_buffer is the UTF-8 copy of the CP932 text; wherever the text is replaced, both are
      // set together.
      c->edit_buffer = host::text::cp932_to_utf8(c->text);
      return TRUE;
    case WM_GETTEXTLENGTH: return static_cast<LRESULT>(c->text.size());
    case WM_GETTEXT: {
      auto* out = reinterpret_cast<LPSTR>(lparam);
      if (!out || wparam == 0) return 0;
      // wparam is the buffer's size including the terminating zero: with 5 and the text "ABCDEFG",
      // four bytes are copied, a zero follows and 4 is returned.
      const size_t n = std::min(c->text.size(), static_cast<size_t>(wparam) - 1);
      std::memcpy(out, c->text.data(), n);
      out[n] = '\0';
      return static_cast<LRESULT>(n);
    }
    case TCM_INSERTITEMA: {
      const auto* item = reinterpret_cast<const TCITEMA*>(lparam);
      if (!item) return -1;
      // An index past the end appends. While no tab is selected, an insertion selects the first
      // one.
      const size_t at = std::min(static_cast<size_t>(wparam), c->tab_items.size());
      c->tab_items.insert(c->tab_items.begin() + static_cast<std::ptrdiff_t>(at),
                          (item->mask & TCIF_TEXT) && item->pszText ? item->pszText : "");
      if (c->tab_selection < 0) c->tab_selection = 0;
      return static_cast<LRESULT>(at);
    }
    case BM_GETCHECK: return c->checked ? BST_CHECKED : BST_UNCHECKED;
    // Only BST_CHECKED ticks the box; any other value clears it.
    case BM_SETCHECK: c->checked = wparam == BST_CHECKED; return 0;
    case EM_LIMITTEXT: c->text_limit = static_cast<size_t>(wparam); return 0;
    case WM_SETFONT: c->font = reinterpret_cast<HFONT>(wparam); return 0;
    case WM_GETFONT: return reinterpret_cast<LRESULT>(c->font);
    case PBM_SETRANGE: {
      // The range is packed as minimum in the low word and maximum in the high word: 0x00C80000 is
      // 0 to 200. The old range is returned packed the same way.
      const LRESULT before = MAKELONG(c->progress_min, c->progress_max);
      c->progress_min = static_cast<int>(lparam & 0xFFFF);
      c->progress_max = static_cast<int>((lparam >> 16) & 0xFFFF);
      // std::clamp requires its lower bound not to exceed its upper one. The inner std::max
      // provides that for a reversed range, which then pins the position to the minimum.
      c->progress_pos = std::clamp(c->progress_pos, c->progress_min, std::max(c->progress_min, c->progress_max));
      return before;
    }
    case PBM_SETPOS: {
      const int before = c->progress_pos;
      c->progress_pos = std::clamp(static_cast<int>(wparam), c->progress_min, std::max(c->progress_min, c->progress_max));
      return before;
    }
    case PBM_SETSTEP: {
      const int before = c->progress_step;
      c->progress_step = static_cast<int>(wparam);
      return before;
    }
    case PBM_GETPOS: return c->progress_pos;
    case TBM_GETPOS: return c->track_pos;
    case TBM_SETPOS: {
      // The real control keeps its position inside its range.
      c->track_pos = std::clamp(static_cast<int>(lparam), c->track_min, std::max(c->track_min, c->track_max));
      return 0;
    }
    case TBM_SETRANGE:
      // These words are signed, unlike the progress bar's: 0xFFF6 is read as -10, so a track bar
      // may run below zero.
      c->track_min = static_cast<std::int16_t>(lparam & 0xFFFF);
      c->track_max = static_cast<std::int16_t>((lparam >> 16) & 0xFFFF);
      c->track_pos = std::clamp(c->track_pos, c->track_min, std::max(c->track_min, c->track_max));
      return 0;
    case TBM_SETTICFREQ: c->track_tic = static_cast<int>(wparam); return 0;
    case CB_ADDSTRING:
      c->items.push_back({lparam ? reinterpret_cast<LPCSTR>(lparam) : "", 0});
      return static_cast<LRESULT>(c->items.size() - 1);
    case CB_GETCOUNT: return static_cast<LRESULT>(c->items.size());
    case CB_GETCURSEL: return c->selection;
    case CB_SETCURSEL:
      // An index past the end clears the selection and returns CB_ERR. That includes -1, the usual
      // way to ask for no selection, because as an unsigned WPARAM it is larger than any item
      // count.
      c->selection = wparam < c->items.size() ? static_cast<int>(wparam) : -1;
      return c->selection < 0 ? CB_ERR : c->selection;
    case CB_RESETCONTENT:
      c->items.clear();
      c->selection = -1;
      return 0;
    case CB_GETITEMDATA: return wparam < c->items.size() ? c->items[wparam].data : CB_ERR;
    case CB_SETITEMDATA:
      if (wparam >= c->items.size()) return CB_ERR;
      c->items[wparam].data = lparam;
      return 0;
    case CB_GETLBTEXTLEN: return wparam < c->items.size() ? static_cast<LRESULT>(c->items[wparam].text.size()) : CB_ERR;
    case CB_GETLBTEXT: {
      if (wparam >= c->items.size() || !lparam) return CB_ERR;
      const std::string& t = c->items[wparam].text;
      // Copies the terminating zero too and is told no buffer size. The caller must provide at
      // least CB_GETLBTEXTLEN plus one bytes.
      std::memcpy(reinterpret_cast<LPSTR>(lparam), t.c_str(), t.size() + 1);
      return static_cast<LRESULT>(t.size());
    }
    case CB_GETDROPPEDWIDTH: return c->dropped_width;
    case CB_SETDROPPEDWIDTH:
      c->dropped_width = static_cast<int>(wparam);
      return c->dropped_width;
    case TCM_GETCURSEL: return c->tab_selection;
    case TCM_SETCURSEL: {
      const int before = c->tab_selection;
      // An index past the end leaves the selection as it is. The dialog gets no TCN_SELCHANGE for
      // a change made by message; select_tab is the path that notifies.
      if (wparam < c->tab_items.size()) c->tab_selection = static_cast<int>(wparam);
      return before;
    }
    case WM_NCDESTROY:
      // Keeps the focus from naming a window that is gone. Erasing the record ends the life of c,
      // so nothing may use it afterwards.
      if (focus() == hwnd) focus() = nullptr;
      controls().erase(hwnd);
      return 0;
    default: return DefWindowProcA(hwnd, message, wparam, lparam);
  }
}

// Registered again after the window layer restarts (a second registration
// of a living class is refused and changes nothing).
void ensure_classes() {
  WNDCLASSA dc{};
  dc.lpfnWndProc = &CALLBACK_dialog_proc;
  dc.lpszClassName = kDialogClass;
  RegisterClassA(&dc);
  WNDCLASSA cc{};
  cc.lpfnWndProc = &CALLBACK_control_proc;
  cc.lpszClassName = kControlClass;
  RegisterClassA(&cc);
}

// Makes the dialog and its controls; WM_INITDIALOG is the caller's.
HWND make_dialog(int id, HWND owner, DLGPROC proc, bool modal) {
  // Returns null for an unknown template or a refused window. Everything the dialog needs is
  // copied out of the template, so registering another under the same id later does not disturb an
  // open dialog.
  const dialog_template_t* t = find_dialog_template(id);
  if (!t) {
    host::log("DialogBox: no dialog template %d", id);
    return nullptr;
  }
  ensure_classes();
  // Dialogs are message targets inside the game's one window system: the
  // child style keeps them from asking for an operating-system window.
  HWND hwnd = CreateWindowExA(0, kDialogClass, t->caption.c_str(), WS_CHILD | WS_VISIBLE, 0, 0, t->width, t->height,
                              owner, nullptr, nullptr, nullptr);
  if (!hwnd) return nullptr;
  // The record is made only once there is a handle to key it by, so its fields are filled in
  // directly rather than through messages during creation.
  dialog_t& d = dialogs()[hwnd];
  d.hwnd = hwnd;
  d.owner = owner;
  d.template_id = id;
  d.proc = proc;
  d.modal = modal;
  d.width = t->width;
  d.height = t->height;
  for (const control_template_t& ct : t->controls) {
    // The control's window has no size of its own; its measurements stay in the template copy kept
    // in its record.
    HWND c = CreateWindowExA(0, kControlClass, ct.text.c_str(), WS_CHILD | (ct.visible ? WS_VISIBLE : 0), 0, 0, 0, 0,
                             hwnd, nullptr, nullptr, nullptr);
    // A control that cannot be created is left out and the dialog opens without it; GetDlgItem
    // then finds nothing for its id.
    if (!c) continue;
    control_t& rec = controls()[c];
    rec.hwnd = c;
    rec.dialog = hwnd;
    rec.tmpl = ct;
    rec.text = ct.text;
    rec.edit_buffer = host::text::cp932_to_utf8(ct.text);
    rec.enabled = ct.enabled;
    if (ct.kind == control_kind_t::canvas) {
      // A canvas has at least one pixel and at most 4096 a side, so a template width of 0 becomes
      // 1 and the buffer cannot exceed 16,777,216 pixels.
      rec.canvas.width = std::clamp(ct.width, 1, 4096);
      rec.canvas.height = std::clamp(ct.height, 1, 4096);
      rec.canvas.pixels.assign(static_cast<size_t>(rec.canvas.width) * static_cast<size_t>(rec.canvas.height),
                               0xFFFFFFFFu);
    }
    // Controls stay in template order, which decides which one is found first when two share an id
    // or a default mark.
    d.controls.push_back(c);
  }
  return hwnd;
}

// The first control marked as default wins, then the one with id IDOK, else null. Whether it can
// be pressed is not looked at here; the caller checks that.
HWND default_button(dialog_t& d) {
  for (HWND c : d.controls)
    if (control_t* rec = find_control(c); rec && rec->tmpl.default_button) return c;
  return GetDlgItem(d.hwnd, IDOK);
}

// What the headless answerer keeps of a dialog as it ends.
void record_controls(const dialog_t& d, asked_t& a) {
  // Must run before the dialog's window is destroyed, since the caption and the controls are read
  // from live windows. focus_id stays as it was when the focus is not on one of this dialog's own
  // controls.
  a.caption = caption_of(d);
  a.controls.clear();
  for (HWND h : d.controls) {
    const control_t* c = find_control(h);
    if (!c) continue;
    a.controls.push_back({c->tmpl.id, c->text, c->enabled, c->checked, c->text_limit, c->progress_pos, c->progress_max});
    if (h == focus()) a.focus_id = c->tmpl.id;
  }
}

}  // namespace

// Null for a handle that is not a dialog. A message handler may destroy its dialog, so callers
// look the handle up again after sending a message instead of keeping the pointer.
dialog_t* find_dialog(HWND hwnd) {
  auto it = dialogs().find(hwnd);
  return it == dialogs().end() ? nullptr : &it->second;
}

control_t* find_control(HWND hwnd) {
  auto it = controls().find(hwnd);
  return it == controls().end() ? nullptr : &it->second;
}

// Reads the window's present title, not the template's, so a caption changed while the dialog is
// open shows. At most 1023 bytes are kept.
std::string caption_of(const dialog_t& d) {
  char title[1024];
  const int n = GetWindowTextA(d.hwnd, title, sizeof title);
  return std::string(title, static_cast<size_t>(n));
}

std::vector<dialog_t*> open_dialogs() {
  std::vector<dialog_t*> out;
  for (HWND h : modal_stack())
    if (dialog_t* d = find_dialog(h)) out.push_back(d);
  return out;
}

std::vector<dialog_t*> pages_of(HWND dialog) {
  std::vector<dialog_t*> out;
  // The pages are modeless dialogs that this one owns. They come in the order of their handles,
  // not of their creation.
  for (auto& [h, d] : dialogs())
    if (!d.modal && d.owner == dialog && IsWindowVisible(h)) out.push_back(&d);
  return out;
}

void press_control(control_t& c) {
  if (!c.enabled || !IsWindowVisible(c.hwnd)) return;
  // The mark flips before the command goes out, so a handler that asks for the state sees the new
  // one. The control is not touched after the send, because the handler may have destroyed it.
  if (c.tmpl.kind == control_kind_t::check) c.checked = !c.checked;
  SendMessageA(c.dialog, WM_COMMAND, MAKEWPARAM(c.tmpl.id, BN_CLICKED), reinterpret_cast<LPARAM>(c.hwnd));
}

void select_tab(control_t& c, int index) {
  // Choosing the tab already selected sends nothing.
  if (index < 0 || static_cast<size_t>(index) >= c.tab_items.size() || index == c.tab_selection) return;
  c.tab_selection = index;
  // The notification lives on this stack frame, so the receiver may use it only during the call.
  NMHDR n{c.hwnd, static_cast<UINT_PTR>(c.tmpl.id), TCN_SELCHANGE};
  SendMessageA(c.dialog, WM_NOTIFY, static_cast<WPARAM>(c.tmpl.id), reinterpret_cast<LPARAM>(&n));
}

void type_text(HWND control, const std::string& cp932) {
  control_t* c = find_control(control);
  if (!c || !c->enabled) return;
  c->text = cp932;
  // A limit of 0 means none. With a limit of 5, three double-byte characters (6 bytes) are cut to
  // 4 bytes, as the fifth byte would be half a character.
  if (c->text_limit > 0 && c->text.size() > c->text_limit)
    c->text.resize(host::text::cut_at_boundary(c->text, c->text_limit));
  c->edit_buffer = host::text::cp932_to_utf8(c->text);
  SendMessageA(c->dialog, WM_COMMAND, MAKEWPARAM(c->tmpl.id, EN_UPDATE), reinterpret_cast<LPARAM>(control));
}

void drag_thumb(HWND control, int position) {
  control_t* c = find_control(control);
  if (!c || !c->enabled) return;
  // The position is stored before the message goes out, so a handler gets the same value from
  // TBM_GETPOS as from the high word of wparam.
  c->track_pos = std::clamp(position, c->track_min, std::max(c->track_min, c->track_max));
  SendMessageA(c->dialog, WM_HSCROLL, MAKEWPARAM(TB_THUMBTRACK, c->track_pos), reinterpret_cast<LPARAM>(control));
}

void release_thumb(HWND control) {
  control_t* c = find_control(control);
  if (!c || !c->enabled) return;
  // Sends the position the last drag left, so drag_thumb comes first; this call does not move the
  // thumb.
  SendMessageA(c->dialog, WM_HSCROLL, MAKEWPARAM(TB_THUMBPOSITION, c->track_pos), reinterpret_cast<LPARAM>(control));
}

void choose_item(HWND control, int index) {
  control_t* c = find_control(control);
  if (!c || !c->enabled || index < 0 || static_cast<size_t>(index) >= c->items.size()) return;
  // The dialog is notified even when the item was already selected. CB_SETCURSEL, the program's
  // own way to select, does not notify.
  c->selection = index;
  SendMessageA(c->dialog, WM_COMMAND, MAKEWPARAM(c->tmpl.id, CBN_SELCHANGE), reinterpret_cast<LPARAM>(control));
}

std::string tooltip_of(HWND control) {
  const control_t* c = find_control(control);
  return c ? c->tooltip : std::string();
}

void set_tooltip(HWND control, const std::string& cp932) {
  if (control_t* c = find_control(control)) c->tooltip = cp932;
}

canvas_t* canvas_of(HWND control) {
  control_t* c = find_control(control);
  // The canvas lives inside the control's record, so the pointer is good only until the control is
  // destroyed.
  return c && c->tmpl.kind == control_kind_t::canvas ? &c->canvas : nullptr;
}

bool redraw_canvas(HWND control) {
  control_t* c = find_control(control);
  if (!c || c->tmpl.kind != control_kind_t::canvas) return false;
  DRAWITEMSTRUCT item{};
  item.CtlType = ODT_STATIC;
  item.CtlID = static_cast<UINT>(c->tmpl.id);
  item.itemAction = ODA_DRAWENTIRE;
  item.hwndItem = control;
  item.rcItem = {0, 0, c->canvas.width, c->canvas.height};
  // Taken out of the record before the send, because the handler may destroy the control. For the
  // same reason c is looked up afresh below, and the version rises only if the control is still
  // there, after the drawing is done.
  const HWND dialog = c->dialog;
  SendMessageA(dialog, WM_DRAWITEM, static_cast<WPARAM>(item.CtlID), reinterpret_cast<LPARAM>(&item));
  if ((c = find_control(control))) ++c->canvas.version;
  return true;
}

namespace {
unsigned g_beeps = 0;
}
unsigned beep_count() { return g_beeps; }

// The program can change the selection without the drawn tab bar following. This gives the tab the
// bar must be switched to, or -1 when the two agree.
int tab_to_force(const control_t& c) { return c.tab_selection != c.tab_shown ? c.tab_selection : -1; }

bool tab_shown(control_t& c, int index) {
  // Only a change that starts while bar and selection agree counts as the user's. With shown 0 and
  // selected 0, a report of 1 is a click. With shown 0 and selected 2, a report of 0 or 2 is just
  // the bar catching up with the program. The selection itself is not changed here.
  const bool chosen = c.tab_shown == c.tab_selection && index != c.tab_selection;
  c.tab_shown = index;
  return chosen;
}

void set_dialog_accelerators(HWND dialog, HACCEL table) {
  if (dialog_t* d = find_dialog(dialog)) d->accelerators = table;
}

bool translate_modal_key(MSG& m) {
  if (m.message != WM_KEYDOWN && m.message != WM_SYSKEYDOWN) return false;
  if (modal_stack().empty()) return false;
  // Only the innermost modal dialog's table is tried, so a key cannot trigger a command of a
  // dialog underneath.
  const dialog_t* top = find_dialog(modal_stack().back());
  return top && top->accelerators && TranslateAcceleratorA(top->hwnd, top->accelerators, &m);
}

bool key_answers(bool down, bool pressed, bool& released) {
  // A key already held when the box appears must not answer it. released, kept by the caller
  // between calls, turns true once the key is seen up, and only a press after that counts.
  if (!down) {
    released = true;
    return false;
  }
  return released && pressed;
}

void register_dialog_template(int id, dialog_template_t tmpl) { templates()[id] = std::move(tmpl); }

const dialog_template_t* find_dialog_template(int id) {
  auto it = templates().find(id);
  return it == templates().end() ? nullptr : &it->second;
}

void set_repaint(std::function<void()> repaint) { repaint_fn() = std::move(repaint); }
bool repaint_available() { return static_cast<bool>(repaint_fn()); }
void repaint() {
  if (repaint_fn()) repaint_fn()();
}

void shutdown() {
  if (!host::headless()) draw::shutdown();
}

namespace {
std::string g_clipboard;
}

bool set_clipboard_text(const std::string& utf8) {
  // Headless runs keep the clipboard in this process, so the desktop's own is neither read nor
  // changed.
  if (host::headless()) {
    g_clipboard = utf8;
    return true;
  }
  if (SDL_SetClipboardText(utf8.c_str()) != 0) {
    host::log("set_clipboard_text: %s", SDL_GetError());
    return false;
  }
  return true;
}

std::string clipboard_text() {
  if (host::headless()) return g_clipboard;
  char* text = SDL_GetClipboardText();
  std::string out = text ? text : "";
  // SDL allocates the returned text, so it has to be released with SDL_free, after it has been
  // copied.
  SDL_free(text);
  return out;
}

void close_ime(HWND hwnd) {
  if (IsWindow(hwnd)) host::win::reset_text_input();
}

}  // namespace host::ui

using host::ui::answerer;
using host::ui::control_t;
using host::ui::dialog_t;
using host::ui::find_control;
using host::ui::find_dialog;

// A font handle is only a copy of its description. Whoever creates it owns it and releases it with
// DeleteFont; WM_SETFONT stores the handle without taking ownership.
struct HFONT__ {
  LOGFONTA record;
};

HFONT CreateFontIndirectA(const LOGFONTA* font) { return font ? new HFONT__{*font} : nullptr; }

BOOL DeleteFont(HFONT font) {
  if (!font) return FALSE;
  delete font;
  return TRUE;
}

// The pointer leads into the font itself and ends with DeleteFont.
const LOGFONTA* host::ui::font_record(HFONT font) { return font ? &font->record : nullptr; }

INT_PTR DialogBoxParamA(HINSTANCE, LPCSTR template_name, HWND owner, DLGPROC proc, LPARAM param) {
  const int id = host::ui::template_id(template_name);
  HWND hwnd = host::ui::make_dialog(id, owner, proc, true);
  if (!hwnd) return -1;
  // Pushed before WM_INITDIALOG, so a dialog opened from that handler lands above this one.
  host::ui::modal_stack().push_back(hwnd);
  const bool headless = host::headless();
  // An index rather than a reference: boxes and dialogs asked while this one runs append to the
  // same vector and may move its storage.
  const size_t asked_index = answerer().asked().size();
  if (headless) {
    host::ui::asked_t a;
    a.kind = host::ui::asked_t::dialog;
    a.dialog_id = id;
    // The caption as the dialog opens; record_controls replaces it with the final one if the
    // dialog's record is still there at the end.
    a.caption = host::ui::caption_of(*find_dialog(hwnd));
    answerer().record(std::move(a));
  }
  HWND focus = nullptr;
  if (dialog_t* d = find_dialog(hwnd)) focus = host::ui::default_button(*d);
  SendMessageA(hwnd, WM_INITDIALOG, reinterpret_cast<WPARAM>(focus), param);

  // Headless: scripted steps first, then the default button; a dialog that
  // still cannot end waits for its timers, at most a minute of them.
  const auto started = std::chrono::steady_clock::now();
  // Once modal_turn reports that it cannot draw, this stays false and the rest of the loop takes
  // the headless path, so the dialog can still end without a screen.
  bool drawn = true;
  // The record is looked up each turn because a handler may have destroyed the dialog, which ends
  // the loop just as EndDialog does.
  while (dialog_t* d = find_dialog(hwnd)) {
    if (d->ended) break;
    if (headless || !drawn) {
      host::ui::dialog_step_t step;
      if (answerer().take_dialog_step(step)) {
        // A step that is not done yet (it waits for a timer) runs again next turn.
        if (!step(hwnd)) answerer().put_back_dialog_step(std::move(step));
      } else if (HWND button = host::ui::default_button(*d)) {
        // A disabled or hidden default button is not pressed. The turn goes on to the messages
        // below, and a timer may enable the button for a later turn.
        if (control_t* c = find_control(button); c && c->enabled && IsWindowVisible(button))
          host::ui::press_control(*c);
      }
      d = find_dialog(hwnd);
      if (!d || d->ended) break;
      if (std::chrono::steady_clock::now() - started > std::chrono::minutes(1)) {
        host::log("DialogBox: dialog %d did not end; cancelled", id);
        // The procedure gets the chance to cancel in its own way first. Only if the dialog is
        // still open afterwards is the end forced.
        SendMessageA(hwnd, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
        if ((d = find_dialog(hwnd)) && !d->ended) {
          d->ended = true;
          d->result = IDCANCEL;
        }
        break;
      }
      MSG m;
      // GetMessageA blocks, so it is called only when a timer is pending that can wake it.
      // Accepting a result of 0 lets WM_QUIT through to the check below, while an empty message
      // counts as none.
      const bool got = PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE) ||
                       (host::win::timer_pending() && GetMessageA(&m, nullptr, 0, 0) >= 0 && m.message != 0);
      // The next scripted step may move the dialog on by itself.
      if (!got && answerer().has_dialog_steps()) continue;
      if (!got) {
        // Nothing can change the dialog any more: it is cancelled.
        host::log("DialogBox: dialog %d cannot go on without an answer; cancelled", id);
        SendMessageA(hwnd, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
        if ((d = find_dialog(hwnd)) && !d->ended) {
          d->ended = true;
          d->result = IDCANCEL;
        }
        break;
      }
      if (m.message == WM_QUIT) {
        // The quit message has been taken from the queue, so it is posted again for the loop that
        // called this one.
        PostQuitMessage(static_cast<int>(m.wParam));
        break;
      }
      // A key that matches an accelerator has already become a command and is not dispatched as
      // well.
      if (!host::ui::translate_modal_key(m)) DispatchMessageA(&m);
    } else {
      drawn = host::ui::draw::modal_turn();
    }
  }
  // Stands when a handler destroyed the window, for then no record is left to hold a result.
  INT_PTR result = IDCANCEL;
  if (dialog_t* d = find_dialog(hwnd)) result = d->result;
  if (headless) {
    host::ui::asked_t& a = answerer().asked_at(asked_index);
    a.answer = static_cast<int>(result);
    if (dialog_t* d = find_dialog(hwnd)) host::ui::record_controls(*d, a);
  }
  // The result and the control states have been read by now; destroying the window erases the
  // record they came from. The stack entry is removed by value, wherever it stands.
  std::erase(host::ui::modal_stack(), hwnd);
  DestroyWindow(hwnd);
  if (!headless) host::ui::draw::end_modal();
  return result;
}

HWND CreateDialogParamA(HINSTANCE, LPCSTR template_name, HWND parent, DLGPROC proc, LPARAM param) {
  // A modeless dialog runs no loop, does not join the modal stack and leaves no record with the
  // answerer. It returns as soon as WM_INITDIALOG has been handled.
  HWND hwnd = host::ui::make_dialog(host::ui::template_id(template_name), parent, proc, false);
  if (!hwnd) return nullptr;
  HWND focus = nullptr;
  if (dialog_t* d = find_dialog(hwnd)) focus = host::ui::default_button(*d);
  SendMessageA(hwnd, WM_INITDIALOG, reinterpret_cast<WPARAM>(focus), param);
  // The procedure may have destroyed the dialog during WM_INITDIALOG, in which case the caller
  // gets null, not a dead handle.
  return IsWindow(hwnd) ? hwnd : nullptr;
}

BOOL EndDialog(HWND dialog, INT_PTR result) {
  dialog_t* d = find_dialog(dialog);
  if (!d) return FALSE;
  // Only marks the dialog. The window and its controls live until the modal loop sees the mark, so
  // a handler may go on using them after this call. A second call replaces the result.
  d->ended = true;
  d->result = result;
  return TRUE;
}

HWND GetDlgItem(HWND dialog, int id) {
  dialog_t* d = find_dialog(dialog);
  if (!d) return nullptr;
  // Searches this dialog's own controls only, not those of its pages. With a repeated id the first
  // in template order is found.
  for (HWND c : d->controls)
    if (control_t* rec = find_control(c); rec && rec->tmpl.id == id) return c;
  return nullptr;
}

int GetDlgCtrlID(HWND control) {
  control_t* c = find_control(control);
  return c ? c->tmpl.id : 0;
}

BOOL SetDlgItemTextA(HWND dialog, int id, LPCSTR text) {
  HWND c = GetDlgItem(dialog, id);
  if (!c) return FALSE;
  SendMessageA(c, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text ? text : ""));
  return TRUE;
}

UINT GetDlgItemTextA(HWND dialog, int id, LPSTR text, int capacity) {
  HWND c = GetDlgItem(dialog, id);
  // On failure the caller's buffer is left untouched, not emptied.
  if (!c || !text || capacity <= 0) return 0;
  return static_cast<UINT>(SendMessageA(c, WM_GETTEXT, static_cast<WPARAM>(capacity), reinterpret_cast<LPARAM>(text)));
}

LRESULT SendDlgItemMessageA(HWND dialog, int id, UINT message, WPARAM wparam, LPARAM lparam) {
  HWND c = GetDlgItem(dialog, id);
  // A missing control also gives 0, which the caller cannot tell from a real answer of 0.
  return c ? SendMessageA(c, message, wparam, lparam) : 0;
}

BOOL EnableWindow(HWND hwnd, BOOL enable) {
  control_t* c = find_control(hwnd);
  if (!c) return FALSE;
  // The result tells whether the control was disabled before the call, not whether the call
  // worked.
  const bool was_disabled = !c->enabled;
  c->enabled = enable != FALSE;
  return was_disabled ? TRUE : FALSE;
}

BOOL IsWindowEnabled(HWND hwnd) {
  if (control_t* c = find_control(hwnd)) return c->enabled ? TRUE : FALSE;
  // Enabling is tracked for controls only; any other window counts as enabled as long as it
  // exists.
  return IsWindow(hwnd);
}

UINT IsDlgButtonChecked(HWND dialog, int id) {
  return static_cast<UINT>(SendDlgItemMessageA(dialog, id, BM_GETCHECK, 0, 0));
}

BOOL CheckDlgButton(HWND dialog, int id, UINT check) {
  HWND c = GetDlgItem(dialog, id);
  if (!c) return FALSE;
  SendMessageA(c, BM_SETCHECK, check, 0);
  return TRUE;
}

HWND SetFocus(HWND control) {
  const HWND before = host::ui::focus();
  // The focus is only recorded, and no focus message is sent. Null clears it.
  host::ui::focus() = control;
  if (control_t* c = find_control(control)) c->take_focus = true;
  return before;
}

HWND GetFocus() { return host::ui::focus(); }

void SubclassControl(HWND control, LPCSTR tooltip) {
  host::ui::control_t* c = host::ui::find_control(control);
  // The first tooltip stays; later calls change nothing. set_tooltip is the one that replaces.
  if (!c || !c->tooltip.empty()) return;
  c->tooltip = tooltip ? tooltip : "";
}

void EnableDialogTheme(HWND) {}

void FitComboDropWidth(HWND combo) {
  host::ui::control_t* c = host::ui::find_control(combo);
  if (!c) return;
  // The drawing's font is about 8 pixels a byte of CP932 text.
  size_t widest = 0;
  for (const auto& item : c->items) widest = std::max(widest, item.text.size());
  // A longest item of 20 bytes gives 160 pixels plus the scroll bar. The width only grows, so a
  // wider one set earlier is kept.
  const int width = static_cast<int>(std::min<size_t>(widest, 4096)) * 8 + GetSystemMetrics(SM_CXVSCROLL);
  c->dropped_width = std::max(c->dropped_width, width);
}

UINT GetDlgItemInt(HWND dialog, int id, BOOL* ok, BOOL is_signed) {
  // Set to failure first, so that each early return below reports it. A result of 0 is a number
  // only when ok says so.
  if (ok) *ok = FALSE;
  char text[64] = {};
  GetDlgItemTextA(dialog, id, text, sizeof text);
  const char* p = text;
  while (*p == ' ') ++p;
  bool negative = false;
  if (is_signed && *p == '-') {
    negative = true;
    ++p;
  }
  // Refuses an empty field and a minus sign without a digit after it.
  if (*p < '0' || *p > '9') return 0;
  std::uint64_t value = 0;
  for (; *p >= '0' && *p <= '9'; ++p) {
    value = value * 10 + static_cast<std::uint64_t>(*p - '0');
    // Checked after each digit, so the 64-bit value cannot overflow however long the text is. The
    // signed limit is 0x80000000 because -2147483648 is valid; the same digits without the minus
    // are refused below.
    if (value > (is_signed ? 0x80000000ull : 0xFFFFFFFFull)) return 0;
  }
  while (*p == ' ') ++p;
  // Spaces may follow the number but nothing else may: "12 " is 12, "12a" fails.
  if (*p) return 0;
  if (is_signed && !negative && value > 0x7FFFFFFFull) return 0;
  if (ok) *ok = TRUE;
  // Negation in unsigned arithmetic is defined for the whole range: "-12" gives 0xFFFFFFF4, which
  // the caller reads back as a signed int.
  return negative ? static_cast<UINT>(0u - static_cast<UINT>(value)) : static_cast<UINT>(value);
}

BOOL SetDlgItemInt(HWND dialog, int id, UINT value, BOOL is_signed) {
  char text[16];
  if (is_signed) {
    std::snprintf(text, sizeof text, "%d", static_cast<int>(value));
  } else {
    std::snprintf(text, sizeof text, "%u", value);
  }
  return SetDlgItemTextA(dialog, id, text);
}

HWND GetParent(HWND hwnd) {
  // A control's parent is its dialog and a dialog's is its owner. Any other window gives null.
  if (control_t* c = find_control(hwnd)) return c->dialog;
  if (dialog_t* d = find_dialog(hwnd)) return d->owner;
  return nullptr;
}

// There is no system sound for a refused key here: the beep is counted only.
BOOL MessageBeep(UINT) {
  ++host::ui::g_beeps;
  return TRUE;
}

// ---- Message boxes ------------------------------------------------------------------

namespace {

// A box's buttons in order, their labels UTF-8.
struct box_button_t {
  int id;
  const char* label;
  bool is_default;
};
// Uses the same default-button rule as answer_message_box, so the two have to change together. The
// labels are string literals, so the pointers outlive the vector.
std::vector<box_button_t> box_buttons(UINT type) {
  const bool second = (type & MB_DEFBUTTON2) != 0;
  switch (type & 0xF) {
    case MB_OKCANCEL: return {{IDOK, "OK", !second}, {IDCANCEL, "キャンセル", second}};
    case MB_YESNO: return {{IDYES, "はい", !second}, {IDNO, "いいえ", second}};
    case MB_YESNOCANCEL: return {{IDYES, "はい", !second}, {IDNO, "いいえ", second}, {IDCANCEL, "キャンセル", false}};
    default: return {{IDOK, "OK", true}};
  }
}

bool all_ascii(std::string_view text) {
  return std::all_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

// Of the box types here only the lone OK button passes, since the other sets have Japanese labels.
bool buttons_ascii(UINT type) {
  const std::vector<box_button_t> buttons = box_buttons(type);
  return std::all_of(buttons.begin(), buttons.end(), [](const box_button_t& b) { return all_ascii(b.label); });
}

int system_message_box(const std::string& text, const std::string& caption, UINT type) {
  std::vector<SDL_MessageBoxButtonData> buttons;
  for (const box_button_t& button : box_buttons(type)) {
    SDL_MessageBoxButtonData b{};
    b.buttonid = button.id;
    b.text = button.label;
    if (button.is_default) b.flags |= SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT;
    if (button.id == IDCANCEL || button.id == IDNO) b.flags |= SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT;
    buttons.push_back(b);
  }
  SDL_MessageBoxData data{};
  // The type packs several choices: in 0x31 the low digit 1 is MB_OKCANCEL and 0x30 is the warning
  // icon.
  const UINT icon = type & 0xF0;
  data.flags = icon == MB_ICONHAND ? SDL_MESSAGEBOX_ERROR
               : icon == MB_ICONWARNING ? SDL_MESSAGEBOX_WARNING
                                        : SDL_MESSAGEBOX_INFORMATION;
  data.title = caption.c_str();
  data.message = text.c_str();
  data.numbuttons = static_cast<int>(buttons.size());
  data.buttons = buttons.data();
  int answer = 0;
  if (SDL_ShowMessageBox(&data, &answer) != 0) {
    host::log("MessageBoxA: %s", SDL_GetError());
    // 0 is no button's id; MessageBoxA reads it as a box that could not be shown.
    return 0;
  }
  // SDL reports -1 when the box is closed without a button, which then counts as the answer that
  // refuses: IDOK for a lone OK, IDNO for yes/no, otherwise IDCANCEL.
  return answer < 0 ? (((type & 0xF) == MB_OK) ? IDOK : ((type & 0xF) == MB_YESNO ? IDNO : IDCANCEL)) : answer;
}

// The escape answer of a box: what closing it says.
int closed_answer(UINT type) {
  switch (type & 0xF) {
    case MB_OK: return IDOK;
    case MB_YESNO: return IDNO;
    default: return IDCANCEL;
  }
}

// Has to fit in the 16 bits that template_id keeps, and must differ from the ids of the program's
// other dialogs, since registering replaces.
constexpr int kOwnMessageBoxResource = 0xFFF0;
UINT g_own_box_type = MB_OK;  // the box being shown (one at a time: it is modal)

INT_PTR OwnMessageBoxProc(HWND hwnd, UINT message, WPARAM wparam, LPARAM) {
  switch (message) {
    case WM_INITDIALOG: return 1;
    // Each button carries its answer as its control id, so the id in the low word is the result.
    case WM_COMMAND: EndDialog(hwnd, LOWORD(wparam)); return 1;
    case WM_CLOSE: EndDialog(hwnd, closed_answer(g_own_box_type)); return 1;
    default: return 0;
  }
}

}  // namespace

namespace {

// A message box's size for its text: wide enough for its longest line (a
// CP932 lead byte and its trail take two half-width columns, as they show)
// and tall enough for its lines and the button row, within the default.
void fit_box_to_text(host::ui::dialog_template_t& t, std::string_view text) {
  constexpr int kColumn = 9, kLine = 22, kMargins = 32, kButtonRow = 64;
  int lines = 1, columns = 0, widest = 0;
  for (std::size_t i = 0; i < text.size(); i += host::text::char_length(text, i)) {
    // The walk moves by whole characters, so this byte is the start of one and cannot be a trail
    // byte.
    if (text[i] == '\n') {
      ++lines;
      columns = 0;
      continue;
    }
    columns += static_cast<int>(host::text::char_length(text, i));
    widest = std::max(widest, columns);
  }
  // One line of 40 half-width columns gives 40 * 9 + 32 = 392 wide; its height, 22 + 64 = 86, is
  // raised to 96. A line of 100 columns would need 932 and is held to 720.
  t.width = std::clamp(widest * kColumn + kMargins, 240, 720);
  t.height = std::clamp(lines * kLine + kButtonRow, 96, 480);
}

}  // namespace

int host::ui::own_message_box(const std::string& text, const std::string& caption, UINT type) {
  dialog_template_t t;
  t.caption = caption;
  fit_box_to_text(t, text);
  control_template_t line;
  line.kind = control_kind_t::text;
  line.text = text;
  t.controls.push_back(line);
  for (const box_button_t& button : box_buttons(type)) {
    control_template_t b;
    b.id = button.id;
    b.kind = control_kind_t::button;
    b.text = host::text::utf8_to_cp932(button.label);
    b.default_button = button.is_default;
    t.controls.push_back(b);
  }
  // Each box replaces the template of the one before it under the same id.
  register_dialog_template(kOwnMessageBoxResource, std::move(t));
  // Set before the dialog runs, because the procedure needs the type to answer WM_CLOSE.
  g_own_box_type = type;
  const INT_PTR answer =
      DialogBoxParamA(nullptr, MAKEINTRESOURCEA(kOwnMessageBoxResource), nullptr, &OwnMessageBoxProc, 0);
  // DialogBoxParamA gives -1 when the dialog cannot be made. That becomes 0, so MessageBoxA can
  // treat both kinds of box alike and try the other.
  return answer > 0 ? static_cast<int>(answer) : 0;
}

int MessageBoxA(HWND, LPCSTR text, LPCSTR caption, UINT type) {
  const std::string t = text ? text : "";
  const std::string c = caption ? caption : "";
  if (host::headless()) {
    // Answered and recorded at once; no window is made and no message is handled.
    const int answer = answerer().answer_message_box(type);
    host::ui::asked_t a;
    a.kind = host::ui::asked_t::message_box;
    a.text = t;
    a.caption = c;
    a.type = type;
    a.answer = answer;
    answerer().record(std::move(a));
    return answer;
  }
  const std::string t8 = host::text::cp932_to_utf8(t);
  const std::string c8 = host::text::cp932_to_utf8(c);
  // In the game window while it draws; before that (or when it cannot), the
  // system's box.
  if (host::ui::repaint_available()) {
    // Each turn gives a button's id when answered, 0 while the box is still open and a negative
    // value when it cannot be drawn, which leaves the loop for the boxes below.
    for (;;) {
      const int answer = host::ui::draw::message_box_turn(t8, c8, type);
      if (answer > 0) return answer;
      if (answer < 0) break;
      MSG m;
      // The queue is emptied between turns, so timers and other windows go on working while the
      // box is open.
      while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) {
        if (m.message == WM_QUIT) {
          // Posted again for the caller's own loop; the box itself counts as cancelled.
          PostQuitMessage(static_cast<int>(m.wParam));
          return IDCANCEL;
        }
        DispatchMessageA(&m);
      }
    }
  }
  // The system's box draws with the desktop's core fonts, which seldom hold
  // Japanese: a box with Japanese in it (its buttons' labels included) is the
  // program's own, whose fonts do, and the system's box stands in only when
  // that cannot be drawn. Other boxes go the other way round.
  if (!all_ascii(t8) || !all_ascii(c8) || !buttons_ascii(type)) {
    if (const int answer = host::ui::own_message_box(t, c, type)) return answer;
    return system_message_box(t8, c8, type);
  }
  if (const int answer = system_message_box(t8, c8, type)) return answer;
  return host::ui::own_message_box(t, c, type);
}
