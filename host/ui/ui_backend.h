// The inside of host/ui shared by its files: the menu, dialog and control
// records, and the drawing back end's entry points. Game code never includes
// this header.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "host/ui/ui.h"

struct HMENU__ {
  struct item_t {
    UINT flags = 0;  // MF_GRAYED | MF_DISABLED | MF_CHECKED | MF_POPUP | MF_SEPARATOR | MF_DEFAULT
    UINT id = 0;
    HMENU popup = nullptr;
    std::string text;  // CP932, "&" marks the mnemonic, a tab the shortcut text
  };
  bool bar = false;
  std::vector<item_t> items;
};

namespace host::ui {

struct control_t {
  HWND hwnd = nullptr;
  HWND dialog = nullptr;
  control_template_t tmpl;
  std::string text;
  bool enabled = true;
  std::vector<std::string> tab_items;
  int tab_selection = -1;
  int tab_shown = -1;  // the tab the drawing showed selected in its last frame
  std::vector<RECT> tab_rects;  // where its last frame drew each tab, in its surface's pixels
  HFONT font = nullptr;     // WM_SETFONT, owned by whoever made it
  std::string edit_buffer;  // UTF-8 working copy of an editable field
  size_t text_limit = 0;    // EM_LIMITTEXT: the most bytes typed, 0 for no limit
  bool checked = false;
  int progress_min = 0;
  int progress_max = 100;
  int progress_pos = 0;
  int progress_step = 10;
  int track_min = 0;
  int track_max = 100;
  int track_pos = 0;
  int track_tic = 1;
  struct item_t {
    std::string text;  // CP932
    LPARAM data = 0;
  };
  std::vector<item_t> items;  // combo box
  int selection = -1;
  int dropped_width = 0;
  canvas_t canvas;      // canvas controls
  std::string tooltip;  // CP932
  bool take_focus = false;  // SetFocus asked; the drawing gives it the keyboard once
};

struct dialog_t {
  HWND hwnd = nullptr;
  HWND owner = nullptr;
  int template_id = 0;
  DLGPROC proc = nullptr;
  bool modal = false;
  bool ended = false;
  INT_PTR result = 0;
  int width = 0;
  int height = 0;
  std::vector<HWND> controls;  // in template order
  HACCEL accelerators = nullptr;  // the dialog's shortcut keys (not owned)
  // Enter has been seen up since the dialog showed: only then does it press
  // the default button (the Enter that chose the dialog is no answer).
  bool enter_released = false;
};

// The records, main thread only.
dialog_t* find_dialog(HWND hwnd);
// A dialog's caption: its window's title, which SetWindowTextA changes.
std::string caption_of(const dialog_t& d);
control_t* find_control(HWND hwnd);
// Modal dialogs from the oldest to the newest; pages (modeless children) of
// a dialog draw inside it.
std::vector<dialog_t*> open_dialogs();
std::vector<dialog_t*> pages_of(HWND dialog);
// The window whose menu bar is drawn (the game window with a menu attached).
HWND menu_window();
// The popup menu being tracked (null when none) and its position.
HMENU tracked_popup(int& x, int& y);
void end_tracked_popup(UINT command);

// A control was used: buttons and links send their WM_COMMAND to the dialog.
void press_control(control_t& c);
// A key press waiting in a modal loop: when it matches a shortcut key of the
// newest modal dialog, the dialog gets the key's command and true answers
// that the message is spent.
bool translate_modal_key(MSG& m);
// Whether a key press answers what is shown (a dialog's default button, a
// message box): `down` the key's state this frame, `pressed` its press this
// frame (repeats left out), `released` what is shown keeps of having seen
// the key up. A key held since before it showed (the Enter that chose a
// menu entry, held a moment, or its repeats) answers only once it has been
// released and pressed again.
bool key_answers(bool down, bool pressed, bool& released);
// A tab was chosen: the selection changes and the dialog gets TCN_SELCHANGE.
void select_tab(control_t& c, int index);
// The tab strip in an immediate-mode drawing, which shows a selection it is
// told of only in its next frame: the program's selection is forced only
// until it shows (forcing it every frame would fight the user's click for
// ever), and a shown tab that differs from a selection already shown is the
// user's choice. tab_to_force answers the tab to force this frame (-1 for
// none); tab_shown records the tab the frame showed and answers whether the
// user chose it.
int tab_to_force(const control_t& c);
bool tab_shown(control_t& c, int index);

// The drawing back end (host/ui/imgui). Each answers false when it cannot
// draw (no display), and the caller falls back to the system's boxes or the
// headless answers.
namespace draw {
// One turn of a modal wait: draw what is open in the game window through the
// repaint, or in the back end's own window before the game window draws.
bool modal_turn();
// A message box in the game window or in the own window; the answer, or 0
// while it is open (the caller keeps turning).
int message_box_turn(const std::string& text_utf8, const std::string& caption_utf8, UINT type);
// The top rows the menu bar takes in the game window.
int menu_bar_height();
// A modal dialog ended: the own window goes with the last one.
void end_modal();
void shutdown();
}  // namespace draw

bool repaint_available();
void repaint();

}  // namespace host::ui
