// The window-message types that game code is written against: message
// numbers, virtual-key codes, window styles, parameter packing, the message,
// class and accelerator records and the procedure types. Numeric values are
// the Win32 ones: game code reads them in its window procedures and posts its
// own messages (WM_USER + n), so the numbers are part of the contract.
#pragma once

#include <memory>

#include "host/base/win_types.h"

// HACCEL, HICON, HRAWINPUT and HCURSOR are pointers to structs that are only declared here. Each
// is thus a type of its own, so passing one where another is expected fails to compile, and code
// that sees just this header cannot look inside one.
struct HACCEL__;
typedef HACCEL__* HACCEL;
struct HICON__;
typedef HICON__* HICON;
using ATOM = WORD;

using WNDPROC = LRESULT (*)(HWND, UINT, WPARAM, LPARAM);
using TIMERPROC = void (*)(HWND, UINT, UINT_PTR, DWORD);

// The low word is the first argument and the high word the second: MAKELPARAM(10, 20) gives
// 0x0014000A. The step through DWORD drops the sign, so a 64-bit parameter gets zeros above bit 31
// rather than copies of it.
#define MAKEWPARAM(l, h) ((WPARAM)(DWORD)MAKELONG(l, h))
#define MAKELPARAM(l, h) ((LPARAM)(DWORD)MAKELONG(l, h))
// The cast to short brings the sign back: a low word of 0xFFFB is -5, not 65531. Positions left of
// or above the origin are negative, so plain LOWORD and HIWORD would give wrong values there.
#define GET_X_LPARAM(lp) ((int)(short)LOWORD(lp))
#define GET_Y_LPARAM(lp) ((int)(short)HIWORD(lp))
// Signed for the same reason: a high word of 0xFF88 is -120, one notch back. The low word of the
// same wParam carries the MK_ flags.
#define GET_WHEEL_DELTA_WPARAM(wp) ((short)HIWORD(wp))
#define GET_KEYSTATE_WPARAM(wp) (LOWORD(wp))
#define GET_XBUTTON_WPARAM(wp) (HIWORD(wp))

// ---- Messages ---------------------------------------------------------------
constexpr UINT WM_NULL = 0x0000;
constexpr UINT WM_CREATE = 0x0001;
constexpr UINT WM_DESTROY = 0x0002;
constexpr UINT WM_MOVE = 0x0003;
constexpr UINT WM_SIZE = 0x0005;
constexpr UINT WM_ACTIVATE = 0x0006;
constexpr UINT WM_SETFOCUS = 0x0007;
constexpr UINT WM_KILLFOCUS = 0x0008;
constexpr UINT WM_PAINT = 0x000F;
constexpr UINT WM_CLOSE = 0x0010;
constexpr UINT WM_QUIT = 0x0012;
constexpr UINT WM_ERASEBKGND = 0x0014;
constexpr UINT WM_SHOWWINDOW = 0x0018;
constexpr UINT WM_ACTIVATEAPP = 0x001C;
constexpr UINT WM_SETCURSOR = 0x0020;
constexpr UINT WM_GETMINMAXINFO = 0x0024;
constexpr UINT WM_DRAWITEM = 0x002B;
constexpr UINT WM_SETFONT = 0x0030;
constexpr UINT WM_NOTIFY = 0x004E;
constexpr UINT WM_SETICON = 0x0080;
constexpr UINT WM_NCDESTROY = 0x0082;
constexpr UINT WM_NCMOUSEMOVE = 0x00A0;
constexpr UINT WM_INPUT = 0x00FF;
// WM_KEYFIRST and WM_KEYLAST are the inclusive bounds of the keyboard range, not messages. They
// share their numbers with WM_KEYDOWN and WM_UNICHAR, so one switch cannot have a case for both
// names.
constexpr UINT WM_KEYFIRST = 0x0100;
constexpr UINT WM_KEYDOWN = 0x0100;
constexpr UINT WM_KEYUP = 0x0101;
constexpr UINT WM_CHAR = 0x0102;
constexpr UINT WM_DEADCHAR = 0x0103;
// The SYS group repeats the four plain key messages in the same order, 4 higher: WM_CHAR 0x0102
// becomes WM_SYSCHAR 0x0106.
constexpr UINT WM_SYSKEYDOWN = 0x0104;
constexpr UINT WM_SYSKEYUP = 0x0105;
constexpr UINT WM_SYSCHAR = 0x0106;
constexpr UINT WM_SYSDEADCHAR = 0x0107;
constexpr UINT WM_UNICHAR = 0x0109;
constexpr UINT WM_KEYLAST = 0x0109;
constexpr UINT WM_INITDIALOG = 0x0110;
constexpr UINT WM_COMMAND = 0x0111;
constexpr UINT WM_SYSCOMMAND = 0x0112;
constexpr UINT WM_TIMER = 0x0113;
constexpr UINT WM_HSCROLL = 0x0114;
constexpr UINT WM_VSCROLL = 0x0115;
constexpr UINT WM_INITMENUPOPUP = 0x0117;
constexpr UINT WM_CTLCOLORSTATIC = 0x0138;
// Inclusive bounds again: 0x0200 to 0x020E takes in buttons and both wheels. WM_NCMOUSEMOVE and
// WM_INPUT lie outside, so a filter on this range misses them.
constexpr UINT WM_MOUSEFIRST = 0x0200;
constexpr UINT WM_MOUSEMOVE = 0x0200;
constexpr UINT WM_LBUTTONDOWN = 0x0201;
constexpr UINT WM_LBUTTONUP = 0x0202;
constexpr UINT WM_LBUTTONDBLCLK = 0x0203;
constexpr UINT WM_RBUTTONDOWN = 0x0204;
constexpr UINT WM_RBUTTONUP = 0x0205;
constexpr UINT WM_RBUTTONDBLCLK = 0x0206;
constexpr UINT WM_MBUTTONDOWN = 0x0207;
constexpr UINT WM_MBUTTONUP = 0x0208;
constexpr UINT WM_MBUTTONDBLCLK = 0x0209;
constexpr UINT WM_MOUSEWHEEL = 0x020A;
constexpr UINT WM_XBUTTONDOWN = 0x020B;
constexpr UINT WM_XBUTTONUP = 0x020C;
constexpr UINT WM_XBUTTONDBLCLK = 0x020D;
constexpr UINT WM_MOUSEHWHEEL = 0x020E;
constexpr UINT WM_MOUSELAST = 0x020E;
constexpr UINT WM_ENTERMENULOOP = 0x0211;
constexpr UINT WM_EXITMENULOOP = 0x0212;
constexpr UINT WM_MOVING = 0x0216;
constexpr UINT WM_ENTERSIZEMOVE = 0x0231;
constexpr UINT WM_EXITSIZEMOVE = 0x0232;
constexpr UINT WM_IME_NOTIFY = 0x0282;
constexpr UINT WM_DPICHANGED = 0x02E0;
// The game's own numbers start here. WM_USER + n stays below WM_APP as long as n is at most
// 0x7BFF.
constexpr UINT WM_USER = 0x0400;
constexpr UINT WM_APP = 0x8000;

// WM_SIZE wParam.
constexpr WPARAM SIZE_RESTORED = 0;
constexpr WPARAM SIZE_MINIMIZED = 1;
constexpr WPARAM SIZE_MAXIMIZED = 2;
// WM_ACTIVATE low word of wParam.
constexpr WORD WA_INACTIVE = 0;
constexpr WORD WA_ACTIVE = 1;
constexpr WORD WA_CLICKACTIVE = 2;
// Mouse-message key states.
constexpr WORD MK_LBUTTON = 0x0001;
// The MK_ values are bits that add up: the left button held with Shift is 0x0005.
constexpr WORD MK_RBUTTON = 0x0002;
constexpr WORD MK_SHIFT = 0x0004;
constexpr WORD MK_CONTROL = 0x0008;
constexpr WORD MK_MBUTTON = 0x0010;
constexpr WORD MK_XBUTTON1 = 0x0020;
constexpr WORD MK_XBUTTON2 = 0x0040;
// XBUTTON1 and XBUTTON2 name the button in the high word of an X-button message. They are not the
// MK_XBUTTON bits of the low word, which say what is held: the first X button is 1 here and 0x0020
// there.
constexpr WORD XBUTTON1 = 0x0001;
constexpr WORD XBUTTON2 = 0x0002;
constexpr int WHEEL_DELTA = 120;
// ShowWindow commands.
constexpr int SW_HIDE = 0;
constexpr int SW_SHOWNORMAL = 1;
constexpr int SW_SHOWMINIMIZED = 2;
constexpr int SW_MAXIMIZE = 3;
constexpr int SW_SHOWNOACTIVATE = 4;
constexpr int SW_SHOW = 5;
constexpr int SW_MINIMIZE = 6;
constexpr int SW_SHOWMINNOACTIVE = 7;
constexpr int SW_SHOWNA = 8;
constexpr int SW_RESTORE = 9;
constexpr int SW_SHOWDEFAULT = 10;
// WM_SYSCOMMAND wParam.
constexpr WPARAM SC_SIZE = 0xF000;
// Win32 keeps the four low bits of this wParam for itself, so mask with 0xFFF0 before comparing:
// 0xF012 is still SC_MOVE.
constexpr WPARAM SC_MOVE = 0xF010;
constexpr WPARAM SC_MINIMIZE = 0xF020;
constexpr WPARAM SC_MAXIMIZE = 0xF030;
constexpr WPARAM SC_CLOSE = 0xF060;
constexpr WPARAM SC_MOUSEMENU = 0xF090;
constexpr WPARAM SC_KEYMENU = 0xF100;
constexpr WPARAM SC_RESTORE = 0xF120;
constexpr WPARAM SC_SCREENSAVE = 0xF140;
constexpr WPARAM SC_MONITORPOWER = 0xF170;
// WM_IME_NOTIFY wParam.
constexpr WPARAM IMN_OPENSTATUSWINDOW = 0x0002;
constexpr WPARAM IMN_SETOPENSTATUS = 0x0008;
// PeekMessage flags.
constexpr UINT PM_NOREMOVE = 0x0000;
// PM_NOREMOVE is zero and cannot be tested with &; a peek that leaves the message queued is one
// without this bit.
constexpr UINT PM_REMOVE = 0x0001;
constexpr UINT PM_NOYIELD = 0x0002;

// ---- Window styles ------------------------------------------------------------
constexpr DWORD WS_OVERLAPPED = 0x00000000;
constexpr DWORD WS_POPUP = 0x80000000;
constexpr DWORD WS_CHILD = 0x40000000;
constexpr DWORD WS_MINIMIZE = 0x20000000;
constexpr DWORD WS_VISIBLE = 0x10000000;
constexpr DWORD WS_MAXIMIZE = 0x01000000;
// Two bits, 0x00800000 and 0x00400000. A style has a caption only when both are set, so compare
// the masked value with WS_CAPTION instead of testing for nonzero.
constexpr DWORD WS_CAPTION = 0x00C00000;
constexpr DWORD WS_SYSMENU = 0x00080000;
constexpr DWORD WS_THICKFRAME = 0x00040000;
constexpr DWORD WS_MINIMIZEBOX = 0x00020000;
constexpr DWORD WS_MAXIMIZEBOX = 0x00010000;
// The same bit as WS_MAXIMIZEBOX. Which one is meant depends on the window: a tab stop on a
// control, a maximize box on a top-level window.
constexpr DWORD WS_TABSTOP = 0x00010000;
constexpr DWORD WS_EX_NOPARENTNOTIFY = 0x00000004;
constexpr DWORD WS_EX_TOPMOST = 0x00000008;
constexpr DWORD WS_EX_APPWINDOW = 0x00040000;
// In Win32 a class needs this style to get the DBLCLK messages, which then stand in place of the
// second button-down; a procedure that handles only the down message misses that click.
constexpr UINT CS_DBLCLKS = 0x0008;
// The hexadecimal literal is too large for int, hence the cast. The result is the lowest int,
// -2147483648, which no real coordinate uses.
constexpr int CW_USEDEFAULT = static_cast<int>(0x80000000);
// GetWindowLongPtrA / SetWindowLongPtrA index.
constexpr int GWLP_USERDATA = -21;

// ---- Virtual keys ---------------------------------------------------------------
// Letters and digits are their upper-case ASCII codes ('A' 0x41, '0' 0x30).
constexpr int VK_LBUTTON = 0x01;
constexpr int VK_RBUTTON = 0x02;
constexpr int VK_CANCEL = 0x03;
constexpr int VK_MBUTTON = 0x04;
constexpr int VK_XBUTTON1 = 0x05;
constexpr int VK_XBUTTON2 = 0x06;
constexpr int VK_BACK = 0x08;
constexpr int VK_TAB = 0x09;
constexpr int VK_CLEAR = 0x0C;
constexpr int VK_RETURN = 0x0D;
constexpr int VK_SHIFT = 0x10;
constexpr int VK_CONTROL = 0x11;
constexpr int VK_MENU = 0x12;
constexpr int VK_PAUSE = 0x13;
constexpr int VK_CAPITAL = 0x14;
constexpr int VK_KANA = 0x15;
constexpr int VK_KANJI = 0x19;
constexpr int VK_ESCAPE = 0x1B;
constexpr int VK_CONVERT = 0x1C;
constexpr int VK_NONCONVERT = 0x1D;
constexpr int VK_SPACE = 0x20;
constexpr int VK_PRIOR = 0x21;
constexpr int VK_NEXT = 0x22;
constexpr int VK_END = 0x23;
constexpr int VK_HOME = 0x24;
constexpr int VK_LEFT = 0x25;
constexpr int VK_UP = 0x26;
constexpr int VK_RIGHT = 0x27;
constexpr int VK_DOWN = 0x28;
constexpr int VK_SELECT = 0x29;
constexpr int VK_PRINT = 0x2A;
constexpr int VK_EXECUTE = 0x2B;
constexpr int VK_SNAPSHOT = 0x2C;
constexpr int VK_INSERT = 0x2D;
constexpr int VK_DELETE = 0x2E;
constexpr int VK_HELP = 0x2F;
constexpr int VK_LWIN = 0x5B;
constexpr int VK_RWIN = 0x5C;
constexpr int VK_APPS = 0x5D;
// The digit is the code minus VK_NUMPAD0: 0x67 is 7. The 7 of the top row is a different key,
// 0x37.
constexpr int VK_NUMPAD0 = 0x60;
constexpr int VK_NUMPAD1 = 0x61;
constexpr int VK_NUMPAD2 = 0x62;
constexpr int VK_NUMPAD3 = 0x63;
constexpr int VK_NUMPAD4 = 0x64;
constexpr int VK_NUMPAD5 = 0x65;
constexpr int VK_NUMPAD6 = 0x66;
constexpr int VK_NUMPAD7 = 0x67;
constexpr int VK_NUMPAD8 = 0x68;
constexpr int VK_NUMPAD9 = 0x69;
constexpr int VK_MULTIPLY = 0x6A;
constexpr int VK_ADD = 0x6B;
constexpr int VK_SEPARATOR = 0x6C;
constexpr int VK_SUBTRACT = 0x6D;
constexpr int VK_DECIMAL = 0x6E;
constexpr int VK_DIVIDE = 0x6F;
// The function keys run without a gap: Fn is VK_F1 + n - 1, so F12 is 0x70 + 11 = 0x7B.
constexpr int VK_F1 = 0x70;
constexpr int VK_F2 = 0x71;
constexpr int VK_F3 = 0x72;
constexpr int VK_F4 = 0x73;
constexpr int VK_F5 = 0x74;
constexpr int VK_F6 = 0x75;
constexpr int VK_F7 = 0x76;
constexpr int VK_F8 = 0x77;
constexpr int VK_F9 = 0x78;
constexpr int VK_F10 = 0x79;
constexpr int VK_F11 = 0x7A;
constexpr int VK_F12 = 0x7B;
constexpr int VK_NUMLOCK = 0x90;
constexpr int VK_SCROLL = 0x91;
// Left and right codes come in pairs in the order of the generic ones: the left code is 0xA0 + 2 *
// (generic - VK_SHIFT), so VK_MENU 0x12 leads to 0xA4. Key events from a back end carry the
// generic code.
constexpr int VK_LSHIFT = 0xA0;
constexpr int VK_RSHIFT = 0xA1;
constexpr int VK_LCONTROL = 0xA2;
constexpr int VK_RCONTROL = 0xA3;
constexpr int VK_LMENU = 0xA4;
constexpr int VK_RMENU = 0xA5;
// The characters on the OEM keys change with the keyboard layout; text should come from WM_CHAR
// and not from these codes.
constexpr int VK_OEM_1 = 0xBA;
constexpr int VK_OEM_PLUS = 0xBB;
constexpr int VK_OEM_COMMA = 0xBC;
constexpr int VK_OEM_MINUS = 0xBD;
constexpr int VK_OEM_PERIOD = 0xBE;
constexpr int VK_OEM_2 = 0xBF;
constexpr int VK_OEM_3 = 0xC0;
constexpr int VK_OEM_4 = 0xDB;
constexpr int VK_OEM_5 = 0xDC;
constexpr int VK_OEM_6 = 0xDD;
constexpr int VK_OEM_7 = 0xDE;
constexpr int VK_OEM_102 = 0xE2;

// ---- Accelerators ---------------------------------------------------------------
constexpr BYTE FVIRTKEY = 0x01;
// Bits of ACCEL::fVirt. The Shift, Ctrl and Alt bits also make up MSG::modifiers.
constexpr BYTE FNOINVERT = 0x02;
constexpr BYTE FSHIFT = 0x04;
constexpr BYTE FCONTROL = 0x08;
constexpr BYTE FALT = 0x10;

// With FVIRTKEY set, key is a virtual-key code; without it, key is a character code. Ctrl+S by key
// is FVIRTKEY | FCONTROL, 0x09, with key 0x53.
struct ACCEL {
  BYTE fVirt;
  WORD key;
  WORD cmd;
};

// ---- Records --------------------------------------------------------------------
struct MSG {
  // The shared payload makes this record more than plain bytes: copy it by assignment and clear it
  // with MSG{}, since memcpy or memset would upset the reference count.
  HWND hwnd = nullptr;
  UINT message = 0;
  WPARAM wParam = 0;
  LPARAM lParam = 0;
  // 32 bits of milliseconds wrap after about 49.7 days, so compare two times by their unsigned
  // difference and not with <.
  DWORD time = 0;
  POINT pt{0, 0};
  // An owned payload posted with PostMessagePayload; lParam points at it for
  // as long as this record (or a copy) lives.
  std::shared_ptr<void> payload;
  // The key press a key or character message came from (0: none), and the
  // Shift/Ctrl/Alt state (FSHIFT | FCONTROL | FALT) when the key went down.
  DWORD press = 0;
  BYTE modifiers = 0;
};
using LPMSG = MSG*;

// There are no default values, so an instance declared without = {} holds garbage in the fields
// the caller leaves out.
struct WNDCLASSA {
  UINT style;
  WNDPROC lpfnWndProc;
  int cbClsExtra;
  int cbWndExtra;
  HINSTANCE hInstance;
  void* hIcon;
  void* hCursor;
  void* hbrBackground;
  LPCSTR lpszMenuName;
  LPCSTR lpszClassName;
};

// Size and position stand in reverse, cy, cx, y, x, as in Win32. Fill the fields by name; a
// positional list in the usual x, y order would swap them without an error.
struct CREATESTRUCTA {
  LPVOID lpCreateParams;
  HINSTANCE hInstance;
  HMENU hMenu;
  HWND hwndParent;
  int cy;
  int cx;
  int y;
  int x;
  LONG style;
  LPCSTR lpszName;
  LPCSTR lpszClass;
  DWORD dwExStyle;
};

struct PAINTSTRUCT {
  HDC hdc;
  BOOL fErase;
  RECT rcPaint;
  BOOL fRestore;
  BOOL fIncUpdate;
  BYTE rgbReserved[32];
};

// ---- Shell ------------------------------------------------------------------------
// ShellExecuteA's answer when it refuses an address or cannot open it.
constexpr INT_PTR SE_ERR_ACCESSDENIED = 5;

// ---- Raw input ------------------------------------------------------------------
// The 32-bit layout: a 16-byte header and a 24-byte mouse report.
struct HRAWINPUT__;
typedef HRAWINPUT__* HRAWINPUT;

constexpr DWORD RIM_TYPEMOUSE = 0;
constexpr UINT RID_INPUT = 0x10000003;
constexpr DWORD RIDEV_REMOVE = 0x00000001;
// Zero, so it is the absence of flags and not a bit: usFlags & MOUSE_MOVE_RELATIVE is 0 for every
// report.
constexpr USHORT MOUSE_MOVE_RELATIVE = 0;
// Each button has two neighbouring bits, down then up. For a button numbered as in event_t the
// down bit is 1 << (2 * button): x1 is 3, giving 0x0040, and its up bit is 0x0080. One report may
// carry several bits.
constexpr USHORT RI_MOUSE_LEFT_BUTTON_DOWN = 0x0001;
constexpr USHORT RI_MOUSE_LEFT_BUTTON_UP = 0x0002;
constexpr USHORT RI_MOUSE_RIGHT_BUTTON_DOWN = 0x0004;
constexpr USHORT RI_MOUSE_RIGHT_BUTTON_UP = 0x0008;
constexpr USHORT RI_MOUSE_MIDDLE_BUTTON_DOWN = 0x0010;
constexpr USHORT RI_MOUSE_MIDDLE_BUTTON_UP = 0x0020;
constexpr USHORT RI_MOUSE_BUTTON_4_DOWN = 0x0040;
constexpr USHORT RI_MOUSE_BUTTON_4_UP = 0x0080;
constexpr USHORT RI_MOUSE_BUTTON_5_DOWN = 0x0100;
constexpr USHORT RI_MOUSE_BUTTON_5_UP = 0x0200;
constexpr USHORT RI_MOUSE_WHEEL = 0x0400;

struct RAWINPUTDEVICE {
  USHORT usUsagePage;
  USHORT usUsage;
  DWORD dwFlags;
  HWND hwndTarget;
};

// hDevice and wParam are DWORDs where Win32 has pointer-sized fields. That keeps the header at 16
// bytes in a 64-bit build too.
struct RAWINPUTHEADER {
  DWORD dwType;
  DWORD dwSize;
  DWORD hDevice;
  DWORD wParam;
};
static_assert(sizeof(RAWINPUTHEADER) == 16);

// usReserved fills the gap that aligns the button fields to offset 4. The total is 4 * 2 + 4 * 4 =
// 24 bytes, which needs 32-bit LONG and ULONG.
struct RAWMOUSE {
  USHORT usFlags;
  USHORT usReserved;
  USHORT usButtonFlags;
  // With RI_MOUSE_WHEEL set this holds the wheel movement, to be read as a signed short.
  USHORT usButtonData;
  ULONG ulRawButtons;
  LONG lLastX;
  LONG lLastY;
  ULONG ulExtraInformation;
};
static_assert(sizeof(RAWMOUSE) == 24);

struct RAWINPUT {
  RAWINPUTHEADER header;
  RAWMOUSE mouse;
};
static_assert(sizeof(RAWINPUT) == 40);

// ---- Cursors --------------------------------------------------------------------
struct HCURSOR__;
typedef HCURSOR__* HCURSOR;
// Resource ids of the system cursors, as LoadCursorA takes them.
#define IDC_ARROW (reinterpret_cast<LPCSTR>(static_cast<ULONG_PTR>(32512)))
// The id itself is the pointer value, as with Win32's integer resources: compare it or pass it on,
// but never read it as a string. The back end's show_cursor uses the same numbers.
#define IDC_CROSS (reinterpret_cast<LPCSTR>(static_cast<ULONG_PTR>(32515)))
#define IDC_HAND (reinterpret_cast<LPCSTR>(static_cast<ULONG_PTR>(32649)))
