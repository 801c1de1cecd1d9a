// Win32 menus, dialogs, controls and message boxes, shaped like the calls the
// game code makes. Menus are item lists with ids, texts, popups, checks and
// greyed states; dialogs are message targets whose procedures receive
// WM_INITDIALOG, WM_COMMAND, WM_NOTIFY, WM_TIMER, WM_CLOSE and WM_DESTROY over
// control ids. The real back end draws them in the game window (or, before it
// exists, in a window of their own); the headless back end answers from a
// script and records what was asked (host/ui/answerer.h).
//
// Dialog templates are registered by id by the program at start-up (they are
// the program's resources); text is CP932 throughout, as everywhere inside.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "host/base/win_types.h"
#include "host/text/font_raster.h"
#include "host/win/win_types.h"

// ---- Menus ------------------------------------------------------------------------
constexpr UINT MF_STRING = 0x0000;
constexpr UINT MF_ENABLED = 0x0000;
constexpr UINT MF_UNCHECKED = 0x0000;
constexpr UINT MF_BYCOMMAND = 0x0000;
constexpr UINT MF_GRAYED = 0x0001;
constexpr UINT MF_DISABLED = 0x0002;
constexpr UINT MF_CHECKED = 0x0008;
constexpr UINT MF_POPUP = 0x0010;
constexpr UINT MF_BYPOSITION = 0x0400;
constexpr UINT MF_SEPARATOR = 0x0800;
// The item the menu offers first (drawn in bold); set and cleared with the
// item's flags.
constexpr UINT MF_DEFAULT = 0x1000;
constexpr UINT TPM_CENTERALIGN = 0x0004;
constexpr UINT TPM_RETURNCMD = 0x0100;
constexpr UINT TPM_NOANIMATION = 0x4000;

HMENU CreateMenu();
HMENU CreatePopupMenu();
// Destroys the menu and every popup it holds.
BOOL DestroyMenu(HMENU menu);
// With MF_POPUP, id is the popup's HMENU, which the menu then owns.
BOOL AppendMenuA(HMENU menu, UINT flags, UINT_PTR id, LPCSTR text);
// MF_BYCOMMAND searches popups too, as Win32 does; a deleted popup is destroyed.
BOOL DeleteMenu(HMENU menu, UINT item, UINT flags);
BOOL ModifyMenuA(HMENU menu, UINT item, UINT flags, UINT_PTR id, LPCSTR text);
// The previous check or enable state, or (DWORD)-1 when there is no such item.
DWORD CheckMenuItem(HMENU menu, UINT item, UINT check);
BOOL EnableMenuItem(HMENU menu, UINT item, UINT enable);
HMENU GetSubMenu(HMENU menu, int position);
// The window's system menu, with its Close item (SC_CLOSE); revert puts the
// default menu back and answers null. While Close is greyed the window's
// close requests (its close button, Alt+F4) do not reach it.
HMENU GetSystemMenu(HWND hwnd, BOOL revert);
namespace host::ui {
// False while the window's system menu has Close greyed or disabled.
bool close_allowed(HWND hwnd);
// The window ends: its system menu goes with it.
void forget_system_menu(HWND hwnd);
}  // namespace host::ui
int GetMenuItemCount(HMENU menu);
UINT GetMenuItemID(HMENU menu, int position);  // (UINT)-1 for popups and bad positions
// MF_CHECKED | MF_GRAYED | MF_DISABLED | MF_POPUP | MF_SEPARATOR | MF_DEFAULT bits, or (UINT)-1.
UINT GetMenuState(HMENU menu, UINT item, UINT flags);
int GetMenuStringA(HMENU menu, UINT item, LPSTR text, int capacity, UINT flags);
// Attaches a menu bar to a window (null detaches it; the menu is not destroyed).
BOOL SetMenu(HWND hwnd, HMENU menu);
HMENU GetMenu(HWND hwnd);
BOOL DrawMenuBar(HWND hwnd);
// Shows a popup menu at a screen position and waits for the choice: the owner
// gets WM_ENTERMENULOOP, WM_INITMENUPOPUP, WM_EXITMENULOOP and then the chosen
// command as a posted WM_COMMAND (with TPM_RETURNCMD the command is returned
// instead). 0 when nothing was chosen.
BOOL TrackPopupMenuEx(HMENU menu, UINT flags, int x, int y, HWND owner, void* params);

// ---- Message boxes ------------------------------------------------------------------
constexpr UINT MB_OK = 0x0000;
constexpr UINT MB_OKCANCEL = 0x0001;
constexpr UINT MB_YESNOCANCEL = 0x0003;
constexpr UINT MB_YESNO = 0x0004;
constexpr UINT MB_ICONHAND = 0x0010;
constexpr UINT MB_ICONERROR = 0x0010;
constexpr UINT MB_ICONQUESTION = 0x0020;
constexpr UINT MB_ICONWARNING = 0x0030;
constexpr UINT MB_ICONEXCLAMATION = 0x0030;
constexpr UINT MB_ICONINFORMATION = 0x0040;
constexpr UINT MB_DEFBUTTON2 = 0x0100;
constexpr int IDOK = 1;
constexpr int IDCANCEL = 2;
constexpr int IDYES = 6;
constexpr int IDNO = 7;

// IDOK, IDCANCEL, IDYES or IDNO; 0 when no box could be shown. Before the
// game window draws it is the system's box, or the program's own dialog
// where the system has none.
int MessageBoxA(HWND owner, LPCSTR text, LPCSTR caption, UINT type);

// ---- Dialogs and controls ----------------------------------------------------------
constexpr UINT BN_CLICKED = 0;
constexpr UINT TCN_SELCHANGE = static_cast<UINT>(-551);
constexpr UINT TCM_GETCURSEL = 0x130B;
constexpr UINT TCM_SETCURSEL = 0x130C;
constexpr UINT TCM_INSERTITEMA = 0x1307;
constexpr UINT TCIF_TEXT = 0x0001;
constexpr UINT WM_SETTEXT = 0x000C;
constexpr UINT WM_GETTEXT = 0x000D;
constexpr UINT WM_GETTEXTLENGTH = 0x000E;
// Check boxes: pressing one flips its check before the dialog hears of it.
constexpr UINT BST_UNCHECKED = 0;
constexpr UINT BST_CHECKED = 1;
constexpr UINT BM_GETCHECK = 0x00F0;
constexpr UINT BM_SETCHECK = 0x00F1;
// Edit fields: the most bytes the user may type (0: no limit); text set by
// the program is not cut.
constexpr UINT EM_LIMITTEXT = 0x00C5;
// Progress bars: a range (low word minimum, high word maximum of lparam,
// 0..100 until set), a position clamped to it and a step; each answers the
// previous value.
constexpr UINT PBM_SETRANGE = 0x0401;
constexpr UINT PBM_SETPOS = 0x0402;
constexpr UINT PBM_SETSTEP = 0x0404;
constexpr UINT PBM_GETPOS = 0x0408;
// Edit fields tell the dialog of every change of their text.
constexpr UINT EN_UPDATE = 0x0400;
// Trackbars: a range (low word minimum, high word maximum of lparam; 0..100
// until set), a position clamped to it, a tick frequency. Moving the thumb
// sends the dialog WM_HSCROLL with TB_THUMBTRACK while it is dragged and
// TB_THUMBPOSITION when it is let go (lparam the trackbar).
constexpr UINT TBM_GETPOS = 0x0400;
constexpr UINT TBM_SETPOS = 0x0405;
constexpr UINT TBM_SETRANGE = 0x0406;
constexpr UINT TBM_SETTICFREQ = 0x0414;
constexpr UINT TB_THUMBPOSITION = 4;
constexpr UINT TB_THUMBTRACK = 5;
// Combo boxes (drop-down lists): items with texts and item data, a selection
// (-1 none) and the width of the dropped list. Choosing an item sends the
// dialog CBN_SELCHANGE.
constexpr UINT CBN_SELCHANGE = 1;
constexpr UINT CB_ADDSTRING = 0x0143;
constexpr UINT CB_GETCOUNT = 0x0146;
constexpr UINT CB_GETCURSEL = 0x0147;
constexpr UINT CB_GETLBTEXT = 0x0148;
constexpr UINT CB_GETLBTEXTLEN = 0x0149;
constexpr UINT CB_RESETCONTENT = 0x014B;
constexpr UINT CB_SETCURSEL = 0x014E;
constexpr UINT CB_GETITEMDATA = 0x0150;
constexpr UINT CB_SETITEMDATA = 0x0151;
constexpr UINT CB_GETDROPPEDWIDTH = 0x015F;
constexpr UINT CB_SETDROPPEDWIDTH = 0x0160;
constexpr LRESULT CB_ERR = -1;

struct NMHDR {
  HWND hwndFrom;
  UINT_PTR idFrom;
  UINT code;
};

struct TCITEMA {
  UINT mask;
  DWORD dwState;
  DWORD dwStateMask;
  LPSTR pszText;
  int cchTextMax;
  int iImage;
  LPARAM lParam;
};

using DLGPROC = INT_PTR (*)(HWND, UINT, WPARAM, LPARAM);

namespace host::ui {

enum class control_kind_t {
  text,         // static text
  edit,         // read-only or editable text field (multi_line for several lines)
  button,       // push button
  link,         // a text that acts like a button
  tab,          // tab strip; the selected page draws below it
  check,        // check box (pressing it flips the check)
  progress,     // progress bar
  trackbar,     // slider over an integer range
  combo,        // drop-down list of items with item data
  group,        // group box: a caption around other controls
  canvas,       // owner-drawn picture: the dialog paints its pixels on WM_DRAWITEM
};

struct control_template_t {
  int id = 0;
  control_kind_t kind = control_kind_t::text;
  std::string text;  // CP932
  bool default_button = false;
  bool visible = true;
  bool enabled = true;
  bool read_only = false;
  bool multi_line = false;
  // A canvas's size in pixels. A slider's, field's or list's width: 0 the
  // whole line, below 0 all of it but that many pixels (left to the
  // controls beside it).
  int width = 0;
  int height = 0;
  // Drawn beside the control before it, on its row: a push button so is a
  // row's own button rather than one of the dialog's bottom row.
  bool beside_previous = false;
};

// A dialog resource: a caption, a size in pixels and the controls in tab
// order. The layout is the drawing back end's: controls stack from the top,
// buttons share the bottom row.
struct dialog_template_t {
  std::string caption;  // CP932
  int width = 480;
  int height = 240;
  std::vector<control_template_t> controls;
};

// Registers (or replaces) the template of a dialog resource id.
void register_dialog_template(int id, dialog_template_t tmpl);

// While the dialog is the newest modal one, a key press matching the table
// reaches its procedure as WM_COMMAND (high word 1), as the game window's
// shortcut keys reach the game window. The table stays the caller's.
void set_dialog_accelerators(HWND dialog, HACCEL table);

// A message box as one of the program's own dialogs (the text, then one row
// of buttons), for where the system's box cannot open; closing it answers as
// Escape would. Text CP932; 0 when the dialog cannot be shown.
int own_message_box(const std::string& text, const std::string& caption, UINT type);
const dialog_template_t* find_dialog_template(int id);

// The game's repaint: the modal loops of dialogs, message boxes and menus
// call it while they wait, so the game window shows the frozen game with the
// dialog over it. Unset (or before the game window draws), dialogs use a
// window of their own and message boxes the system's.
void set_repaint(std::function<void()> repaint);

// The system clipboard's text (UTF-8). Headless, the text stays in the
// process and clipboard_text answers it.
bool set_clipboard_text(const std::string& utf8);
std::string clipboard_text();

// Releases the drawing of dialogs and menus; before the device goes, as it
// draws with the device's context.
void shutdown();

// Closes the input method's composition of the game window (the game does
// not take composed text outside its text fields).
void close_ime(HWND hwnd);

}  // namespace host::ui

// MAKEINTRESOURCEA-style ids: the template id in the low word.
#define MAKEINTRESOURCEA(i) (reinterpret_cast<LPCSTR>(static_cast<ULONG_PTR>(static_cast<WORD>(i))))

// Runs the dialog modally and returns the value given to EndDialog (-1 when
// the template does not exist).
INT_PTR DialogBoxParamA(HINSTANCE instance, LPCSTR template_name, HWND owner, DLGPROC proc, LPARAM param);
// A modeless dialog (a page inside another dialog); destroyed with DestroyWindow.
HWND CreateDialogParamA(HINSTANCE instance, LPCSTR template_name, HWND parent, DLGPROC proc, LPARAM param);
BOOL EndDialog(HWND dialog, INT_PTR result);
HWND GetDlgItem(HWND dialog, int id);
int GetDlgCtrlID(HWND control);
BOOL SetDlgItemTextA(HWND dialog, int id, LPCSTR text);
UINT GetDlgItemTextA(HWND dialog, int id, LPSTR text, int capacity);
LRESULT SendDlgItemMessageA(HWND dialog, int id, UINT message, WPARAM wparam, LPARAM lparam);
BOOL EnableWindow(HWND hwnd, BOOL enable);
BOOL IsWindowEnabled(HWND hwnd);
HWND GetParent(HWND hwnd);
UINT IsDlgButtonChecked(HWND dialog, int id);
BOOL CheckDlgButton(HWND dialog, int id, UINT check);
// The keyboard focus among the controls of the open dialogs (an edit field
// with the focus takes the typing when it draws); the previous focus.
HWND SetFocus(HWND control);
HWND GetFocus();
// The field's text as an unsigned (or signed) decimal number; *ok false (and
// 0) when the text is no number or does not fit.
UINT GetDlgItemInt(HWND dialog, int id, BOOL* ok, BOOL is_signed);
BOOL SetDlgItemInt(HWND dialog, int id, UINT value, BOOL is_signed);

namespace host::ui {
// The user's own actions on a control, as the drawing (or a test script)
// does them: the text typed into an edit field (EN_UPDATE follows), a
// trackbar's thumb dragged to a position (TB_THUMBTRACK) and let go
// (TB_THUMBPOSITION), an item chosen in a combo box (CBN_SELCHANGE).
void type_text(HWND control, const std::string& cp932);
void drag_thumb(HWND control, int position);
void release_thumb(HWND control);
void choose_item(HWND control, int index);
// The tooltip a control shows while the mouse rests on it (empty: none).
std::string tooltip_of(HWND control);
void set_tooltip(HWND control, const std::string& cp932);
}  // namespace host::ui

// ---- Control fonts ---------------------------------------------------------------------
// A font handle holds a copy of the logical font it was made from. A control
// keeps the font WM_SETFONT gives it (null: the dialogs' own) and answers it
// to WM_GETFONT; the caller keeps owning the handle and deletes it once no
// control holds it any more.
struct HFONT__;
typedef HFONT__* HFONT;
constexpr UINT WM_GETFONT = 0x0031;
// Null without a record.
HFONT CreateFontIndirectA(const LOGFONTA* font);
BOOL DeleteFont(HFONT font);
namespace host::ui {
// The record a live font was made from; null for null.
const LOGFONTA* font_record(HFONT font);
}  // namespace host::ui

// ---- Owner-drawn canvases -------------------------------------------------------------
// WM_DRAWITEM: wparam the control id, lparam the DRAWITEMSTRUCT; the
// dialog paints the canvas's pixels (host::ui::canvas_of(hwndItem)).
constexpr UINT ODT_STATIC = 5;
constexpr UINT ODA_DRAWENTIRE = 0x0001;
struct DRAWITEMSTRUCT {
  UINT CtlType;
  UINT CtlID;
  UINT itemID;
  UINT itemAction;
  UINT itemState;
  HWND hwndItem;
  HDC hDC;  // none here: the pixels are the canvas's
  RECT rcItem;
  ULONG_PTR itemData;
};

namespace host::ui {
// A canvas control's picture: width x height pixels, 0xAARRGGBB, rows from
// the top. The drawing shows it as it stands.
struct canvas_t {
  int width = 0;
  int height = 0;
  std::vector<std::uint32_t> pixels;
  std::uint32_t version = 0;  // moves on with every paint
};
canvas_t* canvas_of(HWND control);
// The dialog repaints the canvas now (WM_DRAWITEM); false for no canvas.
bool redraw_canvas(HWND control);
// MessageBeep's count (the beep itself is the system's; tests read the count).
unsigned beep_count();
}  // namespace host::ui
BOOL MessageBeep(UINT type);

// ---- Font chooser ----------------------------------------------------------------------
namespace host::ui {
// The modal font chooser over the installed scalable faces: a face list
// (control 1136) and its styles (1137); the size (1138) and the script
// (1140) are shown but fixed. keep_style answers false for a style (its
// CP932 name) that must not be offered. `font` gives the first choice (face
// and weight) and takes the chosen face, weight and italic flag; false when
// the player cancelled (or no face is installed).
constexpr int kFontChooserResource = 0xFFF1;
bool choose_font(HWND owner, LOGFONTA& font, const std::function<bool(const std::string& style)>& keep_style);
}  // namespace host::ui

// The dialog helpers of the settings pages: a control shows the text as its
// tooltip (nothing for no control or one that has a tooltip already); a page
// made inside a tab control is drawn with its dialog (no themes here); a
// combo box's dropped list is widened to its widest item plus a scroll bar,
// never narrower than before.
void SubclassControl(HWND control, LPCSTR tooltip);
void EnableDialogTheme(HWND page);
void FitComboDropWidth(HWND combo);
