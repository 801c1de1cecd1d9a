/*
 * Hides the running game behind a black screen or a fake text editor and brings it back. Building
 * a disguise silences the sound, pauses the music and swaps the window's icon and title;
 * destroying it puts them back, so showing and ending come down to the life of one object.
 * active_disguise() owns that object and g_Disguise shows it to other code; show_disguise sets
 * both and Release clears them. The editor runs as a modal dialog inside RunNotepad, while the
 * black screen stays until a later ToggleDisguise or another release.
 */
#include "system/disguise/disguise.h"

#include <algorithm>
#include <iterator>
#include <mutex>
#include <vector>

#include "base/installed.h"
#include "base/log_print.h"
#include "base/main_window.h"
#include "base/smart_ptr.h"
#include "base/registry_store.h"
#include "base/sys_helpers.h"
#include "host/text/text.h"
#include "host/ui/ui.h"
#include "host/win/win.h"
#include "platform/d3d/d3d_font.h"
#include "platform/sound/DirectSound.h"
#include "platform/sound/Music.h"
#include "scenario/Script.h"
#include "system/disguise/memo.h"
#include "system/window_font.h"
#include "ui/graphic/state_restorers.h"

TDISGUISE* g_Disguise = nullptr;

namespace {

using namespace ostrel::system;

constexpr LONG kSilence = -10000;

std::string disguise_text(const char* utf8) { return host::text::utf8_to_cp932(utf8); }

// Every playing buffer under the new ceiling: the least of its own volume,
// its own ceiling and the device's.
void set_sound_ceiling(LONG ceiling) {
  if (!g_DirectSound) return;
  std::lock_guard<std::recursive_mutex> lock(SoundLock());
  g_DirectSound->m_masterCeiling = ceiling;
  // m_volume is left alone, so nothing needs saving per buffer: one at -999 with its own ceiling
  // at 0 goes to -10000 under kSilence and returns to -999 once the ceiling is 0 again.
  for (DSSound* s : g_DirectSound->m_buffers) {
    if (IDirectSoundBuffer8* b = s->Buffer())
      b->SetVolume(std::max(std::min({s->m_volume, s->m_ceiling, ceiling}), static_cast<LONG>(DSBVOLUME_MIN)));
  }
}

void dialog_mode(bool on) {
  auto& hooks = Script::ScenarioHooks();
  hooks.enable_dialog_box(on);
}

// Lives on Ask's stack. The dialog gets its address and reads it in WM_INITDIALOG, while Ask is
// still waiting for the answer.
struct question_t {
  std::string text;
  std::string caption;
};

INT_PTR DisguiseQuestionProc(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam) {
  switch (message) {
    case WM_INITDIALOG: {
      const auto* q = reinterpret_cast<const question_t*>(lparam);
      if (q) {
        SetWindowTextA(dialog, q->caption.c_str());
        SetDlgItemTextA(dialog, kQuestionText, q->text.c_str());
      }
      // Returning 0 tells the dialog manager that the focus is already set; a nonzero result would
      // let it pick a control itself.
      SetFocus(GetDlgItem(dialog, IDNO));
      return 0;
    }
    case WM_COMMAND:
      // Other commands, IDCANCEL among them, are taken without closing the box, whereas WM_CLOSE
      // counts as No.
      if (LOWORD(wparam) == IDYES || LOWORD(wparam) == IDNO) EndDialog(dialog, LOWORD(wparam));
      return 1;
    case WM_CLOSE: EndDialog(dialog, IDNO); return 1;
    default: return 0;
  }
}

// The editor text's font, the program's own at 14 points.
window_font_t g_editor_font;

// The game window's keys the editor answers while it holds the game: F1 brings
// the game back (after its question), Alt+F4 quits (after its own).
HACCEL editor_accelerators() {
  static const ACCEL kKeys[] = {{FVIRTKEY, VK_F1, kToggleCommand}, {FVIRTKEY | FALT, VK_F4, kExitCommand}};
  static const HACCEL table = CreateAcceleratorTableA(kKeys, static_cast<int>(std::size(kKeys)));
  return table;
}

INT_PTR NotepadProc(HWND dialog, UINT message, WPARAM wparam, LPARAM) {
  // Null when the active disguise is not the editor. The handlers below then close without a
  // question and leave the memo alone.
  auto* notepad = dynamic_cast<TDISGUISE_NOTEPAD*>(g_Disguise);
  switch (message) {
    case WM_INITDIALOG: {
      if (notepad) notepad->editor = dialog;
      host::ui::set_dialog_accelerators(dialog, editor_accelerators());
      SetWindowTextA(dialog, disguise_text("無題 - メモ帳").c_str());
      g_editor_font.set(GetDlgItem(dialog, kEditorText), GuiFontDescription().variants[0].logFont, 14);
      if (const std::string* text = LoadMemo()) SetDlgItemTextA(dialog, kEditorText, text->c_str());
      SetFocus(GetDlgItem(dialog, kEditorText));
      return 0;
    }
    case WM_COMMAND:
      switch (LOWORD(wparam)) {
        case IDCANCEL:
        case kExitCommand: SendMessageA(dialog, WM_CLOSE, 0, 0); return 1;
        case kToggleCommand:
        case kRestoreCommand:
          if (!notepad || notepad->AskRestore(dialog, disguise_text("メモ帳").c_str(), 101, 0) == 0) {
            // Sent by hand so that the text is saved before the dialog ends. `done` then keeps the
            // WM_DESTROY of the real destruction from saving a second time.
            SendMessageA(dialog, WM_DESTROY, 0, 0);
            EndDialog(dialog, 0);
          }
          return 1;
        default: return 0;
      }
    case WM_CLOSE:
      if (!notepad || notepad->AskQuit(dialog, disguise_text("メモ帳").c_str(), 101, 0) == 0) {
        // Posted, not sent, so that the main window handles it after this handler has saved the
        // memo and ended the dialog.
        PostMessageA(g_MainWindow, kDisguiseQuitMessage, 0, 0);
        SendMessageA(dialog, WM_DESTROY, 0, 0);
        EndDialog(dialog, 0);
      }
      return 1;
    case WM_DESTROY: {
      // Once: the editor's text goes back to the memo.
      if (notepad && !notepad->done) {
        notepad->done = true;
        const LRESULT length = SendDlgItemMessageA(dialog, kEditorText, WM_GETTEXTLENGTH, 0, 0);
        // The extra byte holds the closing zero and gives an empty field a valid buffer too.
        std::vector<char> text(static_cast<std::size_t>(std::max<LRESULT>(length, 0)) + 1, '\0');
        GetDlgItemTextA(dialog, kEditorText, text.data(), static_cast<int>(text.size()));
        SaveMemo(text.data());
        notepad->editor = nullptr;
      }
      g_editor_font.release();
      return 0;
    }
    default: return 0;
  }
}

// The active disguise's one reference; g_Disguise shows it to the rest of
// the program. Never destroyed: a disguise still active at exit would touch
// the window and the sound after they are gone.
com_ptr<TDISGUISE>& active_disguise() {
  static auto* held = new com_ptr<TDISGUISE>();
  return *held;
}

// The caller gives up ownership of `made`. g_Disguise is set after construction, so messages the
// constructor causes in the main window do not reach a half-built disguise.
void show_disguise(TDISGUISE* made) {
  active_disguise() = com_ptr<TDISGUISE>::attach(made);
  g_Disguise = made;
}

// Ends the active disguise: its release gives back what it silenced and hid.
void end_disguise() { active_disguise().reset(); }

const bool g_disguise_restore = (ostrel::on_restore(&end_disguise), true);

}  // namespace

// ---- TDISGUISE ----

TDISGUISE::TDISGUISE(const char* title, int icon) {
  (void)g_disguise_restore;
  // Read before set_sound_ceiling(kSilence) overwrites it; otherwise the destructor would restore
  // silence.
  saved_sound_ceiling_ = g_DirectSound ? g_DirectSound->m_masterCeiling : 0;
  // A null title leaves the window's title alone, and title_set_ makes the destructor do the same.
  if (title) {
    title_ = title;
    char old[512] = {};
    GetWindowTextA(g_MainWindow, old, static_cast<int>(sizeof old));
    saved_title_ = old;
    title_set_ = true;
    SetWindowTextA(g_MainWindow, title);
  }
  // The game's own icon (102) unless the disguise brings one.
  icon_window_ = g_MainWindow;
  saved_icon_ = static_cast<LONG_PTR>(SetClassLongPtrA(
      g_MainWindow, GCLP_HICON, reinterpret_cast<LONG_PTR>(LoadIconA(nullptr, MAKEINTRESOURCEA(icon ? icon : 102)))));
  set_sound_ceiling(kSilence);
  SetMusicLevelLimit(0);
  PauseMusic(true);
}

TDISGUISE::~TDISGUISE() {
  // Both limits are lifted before PauseMusic(false), so the music resumes audibly. The music limit
  // goes back to the full 10000, as no earlier value is kept, while the sound ceiling returns to
  // the one saved.
  SetMusicLevelLimit(10000);
  set_sound_ceiling(saved_sound_ceiling_);
  PauseMusic(false);
  if (IsWindow(icon_window_)) SetClassLongPtrA(icon_window_, GCLP_HICON, saved_icon_);
  if (title_set_) SetWindowTextA(g_MainWindow, saved_title_.c_str());
}

// Deletes at once, as no count is kept, so the pointer is dead afterwards. g_Disguise is cleared
// first because restoring the title sends the main window a message, which must not find an object
// being destroyed.
void TDISGUISE::Release() {
  if (g_Disguise == this) g_Disguise = nullptr;
  // Released by another hand than its holder's: the holder lets go of it.
  if (active_disguise().get() == this) active_disguise().detach();
  delete this;
}

int TDISGUISE::Ask(const char* text, HWND owner, const char* caption, int, int) {
  question_t q;
  q.text = text ? text : "";
  q.caption = caption ? caption : (title() ? title() : GetFileDescription());
  HWND parent = owner ? owner : g_MainWindow;
  dialog_mode(true);
  INT_PTR answer = DialogBoxParamA(nullptr, MAKEINTRESOURCEA(kQuestionDialog), parent, &DisguiseQuestionProc,
                                   reinterpret_cast<LPARAM>(&q));
  // A result other than Yes or No, such as the -1 of a dialog that cannot be made, falls back to a
  // message box with No as its default button.
  if (answer != IDYES && answer != IDNO)
    answer = MessageBoxA(parent, q.text.c_str(), q.caption.c_str(), MB_YESNO | MB_DEFBUTTON2);
  dialog_mode(false);
  return static_cast<int>(answer);
}

// Only a No keeps the disguise; any other answer goes ahead. A disguise whose IsEnabled() is false
// goes ahead unasked.
int TDISGUISE::AskRestore(HWND owner, const char* caption, int icon, int flag) {
  if (!IsEnabled()) return 0;
  return Ask(disguise_text("戻しますか？").c_str(), owner, caption, icon, flag) == IDNO ? 1 : 0;
}

int TDISGUISE::AskQuit(HWND owner, const char* caption, int icon, int flag) {
  if (!IsEnabled()) return 0;
  return Ask(disguise_text("終了しますか？").c_str(), owner, caption, icon, flag) == IDNO ? 1 : 0;
}

bool TDISGUISE::Draw() {
  IDirect3DDevice9* d = ostrel::graphic::restorer_device();
  if (d) d->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER | D3DCLEAR_STENCIL, 0xFF000000, 1.0f, 0);
  return true;
}

// ---- The editor ----

TDISGUISE_NOTEPAD::TDISGUISE_NOTEPAD() : TDISGUISE(host::text::utf8_to_cp932("無題 - メモ帳").c_str(), 101) {}

// While the editor is open it owns the question, whatever owner was passed. The focus then returns
// to the text, after a Yes as well as a No.
int TDISGUISE_NOTEPAD::AskRestore(HWND owner, const char* caption, int icon, int flag) {
  const int answer = TDISGUISE::AskRestore(editor ? editor : owner, caption, icon ? icon : 101, editor ? flag : 0);
  if (editor) SetFocus(GetDlgItem(editor, kEditorText));
  return answer;
}

int TDISGUISE_NOTEPAD::AskQuit(HWND owner, const char* caption, int icon, int flag) {
  const int answer = TDISGUISE::AskQuit(editor ? editor : owner, caption, icon ? icon : 101, editor ? flag : 0);
  if (editor) SetFocus(GetDlgItem(editor, kEditorText));
  return answer;
}

namespace ostrel::system {

// Read on each call, so a changed setting counts from the next key press. With no stored value the
// type is 2, the editor.
int CurrentDisguiseType() {
  return static_cast<int>(
      RegReadMainDword(g_Windowed ? "WindowDisguiseType" : "FullScreenDisguiseType", 2));
}

bool IsDisguiseAvailable() { return g_Disguise != nullptr || CurrentDisguiseType() != 0; }

bool RunNotepad() {
  if (g_Disguise) return false;
  // Shown before the dialog starts because NotepadProc finds its object through g_Disguise.
  // Clearing the memo flag next lets LoadMemo fill the new field.
  show_disguise(new TDISGUISE_NOTEPAD());
  MemoLoaded() = false;
  dialog_mode(true);
  const INT_PTR shown = DialogBoxParamA(nullptr, MAKEINTRESOURCEA(kEditorDialog), g_MainWindow, &NotepadProc, 0);
  dialog_mode(false);
  end_disguise();
  SetFocus(g_MainWindow);
  // -1 means the dialog could not be made; ToggleDisguise then goes on to the black screen.
  return shown != -1;
}

bool ToggleDisguise() {
  if (g_Disguise) {
    if (g_Disguise->AskRestore(nullptr, nullptr, 0, 0) != 0) {
      print_log("disguise: kept");
      return false;
    }
    end_disguise();
    print_log("disguise: the game is back");
    return true;
  }
  // The type also decides whether the black screen asks before it goes: 3 in full screen passes
  // false, while 3 in a window, 1, and a 2 whose editor could not be shown pass true.
  const int type = CurrentDisguiseType();
  if (type == 0) return false;
  if (type == 2) {
    print_log("disguise: the editor is shown");
    if (RunNotepad()) {
      print_log("disguise: the editor closed, the game is back");
      return true;
    }
  }
  // The tray icon cannot be made here: its stand-in is the black screen,
  // which, like the tray in full screen, comes back without a question.
  show_disguise(new TDISGUISE_BLACK(!(type == 3 && !g_Windowed)));
  print_log("disguise: the black screen is shown (type %d)", type);
  return true;
}

// The control ids are the link to the dialog procedures: the editor's buttons send kRestoreCommand
// and kExitCommand to NotepadProc, and the question's send IDYES and IDNO. The question's text and
// caption differ per call, so WM_INITDIALOG sets them.
void RegisterDisguiseDialogs() {
  using host::ui::control_kind_t;
  host::ui::dialog_template_t question;
  question.width = 360;
  question.height = 140;
  question.controls = {{kQuestionText, control_kind_t::text, ""},
                       {IDYES, control_kind_t::button, disguise_text("はい(&Y)")},
                       {IDNO, control_kind_t::button, disguise_text("いいえ(&N)"), true}};
  host::ui::register_dialog_template(kQuestionDialog, question);

  host::ui::dialog_template_t editor;
  editor.caption = disguise_text("無題 - メモ帳");
  editor.width = 1280;
  editor.height = 720;
  host::ui::control_template_t text{kEditorText, control_kind_t::edit, ""};
  text.multi_line = true;
  editor.controls = {text, {kRestoreCommand, control_kind_t::button, disguise_text("元に戻す(&R)")},
                     {kExitCommand, control_kind_t::button, disguise_text("終了(&X)")}};
  host::ui::register_dialog_template(kEditorDialog, editor);
}

}  // namespace ostrel::system
