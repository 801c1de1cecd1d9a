// Windows, the message queue, posted and sent messages, timers and
// accelerators, shaped like the Win32 calls the game code makes. A window
// handle names a message target: an id with a window procedure. At most one
// target is backed by an operating-system window (the game window); the rest
// are message-only targets.
//
// Threads: everything runs on the main thread (the thread that first used the
// layer) except PostMessageA and the payload post, which any thread may call;
// a post wakes a main thread blocked in GetMessageA.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "host/base/win_types.h"
#include "host/win/win_types.h"

// ---- Windows ----------------------------------------------------------------------
ATOM RegisterClassA(const WNDCLASSA* wc);
BOOL UnregisterClassA(LPCSTR class_name, HINSTANCE instance);
// A top-level window (WS_CAPTION or WS_POPUP, no parent) is the game window
// and gets the operating-system window; width and height are its client size.
// Everything else is a message-only target. WM_CREATE is sent before the call
// returns; a WM_CREATE answer of -1 destroys the window and returns null.
HWND CreateWindowExA(DWORD ex_style, LPCSTR class_name, LPCSTR title, DWORD style, int x, int y,
                     int width, int height, HWND parent, HMENU menu, HINSTANCE instance,
                     LPVOID param);
// Sends WM_DESTROY, then forgets the window's timers and pending messages.
BOOL DestroyWindow(HWND hwnd);
BOOL IsWindow(HWND hwnd);
HWND FindWindowA(LPCSTR class_name, LPCSTR title);
LRESULT DefWindowProcA(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam);
LONG_PTR GetWindowLongPtrA(HWND hwnd, int index);
LONG_PTR SetWindowLongPtrA(HWND hwnd, int index, LONG_PTR value);

// Window state. The answers come from the layer's record of the window, kept
// up to date from the back end's events and from ShowWindow.
BOOL ShowWindow(HWND hwnd, int command);
BOOL IsIconic(HWND hwnd);
BOOL IsWindowVisible(HWND hwnd);
BOOL GetClientRect(HWND hwnd, RECT* rect);
HWND GetForegroundWindow();
HWND GetActiveWindow();
BOOL SetWindowTextA(HWND hwnd, LPCSTR text);
// Icons: a handle names one of the program's icon resources by its number
// (LoadIconA with a MAKEINTRESOURCEA id; a name loads nothing). A window's
// class keeps its icon (GCLP_HICON), given at registration or replaced; the
// window shows no pictures of its own, so only the record changes.
constexpr int GCLP_HICON = -14;
HICON LoadIconA(HINSTANCE instance, LPCSTR name);
ULONG_PTR GetClassLongPtrA(HWND hwnd, int index);
// The former value (0 for an index other than GCLP_HICON).
ULONG_PTR SetClassLongPtrA(HWND hwnd, int index, LONG_PTR value);
// Window regions: the window keeps the rectangle it is given (null: none);
// a region smaller than 2 x 2 pixels hides the window, as it would show at
// most one pixel. SetWindowRgn takes the region over (0: failed, and the
// caller still owns it).
HRGN CreateRectRgn(int left, int top, int right, int bottom);
int SetWindowRgn(HWND hwnd, HRGN region, BOOL redraw);
BOOL DeleteRgn(HRGN region);
// The rectangle of the window's region; false when it has none.
namespace host::win {
bool window_region(HWND hwnd, RECT* rect);
}  // namespace host::win
// The title (a dialog's caption), cut to capacity - 1 bytes; its length.
int GetWindowTextA(HWND hwnd, LPSTR text, int capacity);

// Geometry. Window rectangles are outer rectangles in screen pixels: the
// client area plus the rows of a menu strip above it (the frame drawn by the
// window manager is not the program's). Monitors are the displays, numbered
// from 1 as handles.
struct HMONITOR__;
typedef HMONITOR__* HMONITOR;
constexpr int SM_CXSCREEN = 0;
constexpr int SM_CYSCREEN = 1;
constexpr int SM_CXVSCROLL = 2;
constexpr int SM_CYVSCROLL = 20;
constexpr int SM_CXDRAG = 68;
constexpr int SM_CYDRAG = 69;
constexpr DWORD MONITOR_DEFAULTTONULL = 0;
constexpr DWORD MONITOR_DEFAULTTOPRIMARY = 1;
constexpr DWORD MONITOR_DEFAULTTONEAREST = 2;
constexpr int GWL_STYLE = -16;
constexpr int GWL_EXSTYLE = -20;
constexpr UINT SWP_NOSIZE = 0x0001;
constexpr UINT SWP_NOMOVE = 0x0002;
constexpr UINT SWP_NOZORDER = 0x0004;
constexpr UINT SWP_NOREDRAW = 0x0008;
constexpr UINT SWP_NOACTIVATE = 0x0010;
constexpr UINT SWP_FRAMECHANGED = 0x0020;
#define HWND_TOP (reinterpret_cast<HWND>(0))
#define HWND_TOPMOST (reinterpret_cast<HWND>(-1))
#define HWND_NOTOPMOST (reinterpret_cast<HWND>(-2))
struct MONITORINFO {
  DWORD cbSize;
  RECT rcMonitor;
  RECT rcWork;
  DWORD dwFlags;
};
int GetSystemMetrics(int index);
HMONITOR MonitorFromRect(const RECT* rect, DWORD flags);
HMONITOR MonitorFromWindow(HWND hwnd, DWORD flags);
BOOL GetMonitorInfoA(HMONITOR monitor, MONITORINFO* info);
// The monitor's dots per inch (Shcore's): E_FAIL when its display reports
// none, E_INVALIDARG for no monitor of the layer.
enum MONITOR_DPI_TYPE { MDT_EFFECTIVE_DPI = 0, MDT_ANGULAR_DPI = 1, MDT_RAW_DPI = 2 };
HRESULT GetDpiForMonitor(HMONITOR monitor, MONITOR_DPI_TYPE type, UINT* x, UINT* y);
BOOL GetWindowRect(HWND hwnd, RECT* rect);
BOOL SetWindowPos(HWND hwnd, HWND after, int x, int y, int width, int height, UINT flags);
// WS_POPUP windows have no frame; WS_EX_TOPMOST keeps them above others.
LONG GetWindowLongA(HWND hwnd, int index);
LONG SetWindowLongA(HWND hwnd, int index, LONG value);
// Adds the rows of a menu strip (when has_menu) to a client rectangle.
BOOL AdjustWindowRectEx(RECT* rect, DWORD style, BOOL has_menu, DWORD ex_style);
BOOL SetForegroundWindow(HWND hwnd);

// Paint requests: WM_PAINT is reported while a window is invalid, after posted
// and input messages; BeginPaint (or DefWindowProcA) validates it.
BOOL InvalidateRect(HWND hwnd, const RECT* rect, BOOL erase);
BOOL ValidateRect(HWND hwnd, const RECT* rect);
HDC BeginPaint(HWND hwnd, PAINTSTRUCT* ps);
BOOL EndPaint(HWND hwnd, const PAINTSTRUCT* ps);

// ---- Messages ---------------------------------------------------------------------
// Order of retrieval: posted messages, input messages (window events, keys,
// mouse, characters; in arrival order), WM_QUIT, WM_PAINT, WM_TIMER. A filter
// range of 0, 0 takes every message; WM_QUIT is taken whatever the range.
BOOL PeekMessageA(MSG* msg, HWND hwnd, UINT first, UINT last, UINT remove);
// Blocks until a message passes the filter: an event, a post or the next due
// timer. 0 for WM_QUIT, -1 on a bad argument, otherwise non-zero.
BOOL GetMessageA(MSG* msg, HWND hwnd, UINT first, UINT last);
LRESULT DispatchMessageA(const MSG* msg);
// Characters come from the back end's text input, not from key messages, so
// there is nothing to translate; kept for the shape of the loop.
BOOL TranslateMessage(const MSG* msg);
void PostQuitMessage(int exit_code);
// Any thread. Null hwnd posts to the main thread's own queue.
BOOL PostMessageA(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam);
// Main thread only; calls the window procedure at once (re-entrant).
LRESULT SendMessageA(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam);

// Posts a message that owns its payload: the queued message keeps the object
// alive and lParam points at it while the message is being handled. An
// undelivered message frees it too. Any thread.
BOOL PostMessagePayload(HWND hwnd, UINT message, WPARAM wparam, std::shared_ptr<void> payload);
template <class T>
BOOL PostMessagePayload(HWND hwnd, UINT message, WPARAM wparam, std::shared_ptr<T> payload) {
  return PostMessagePayload(hwnd, message, wparam, std::shared_ptr<void>(std::move(payload)));
}

// ---- Timers -----------------------------------------------------------------------
// WM_TIMER is not queued: a due timer is reported once however late it is
// (coalesced), after the input messages, and again one interval after it was
// taken. With a procedure, DispatchMessageA calls the procedure instead of the
// window procedure. With a null hwnd the id is chosen by the layer (a
// thread-less timer) unless it names an existing thread-less timer.
UINT_PTR SetTimer(HWND hwnd, UINT_PTR id, UINT elapse_ms, TIMERPROC proc);
BOOL KillTimer(HWND hwnd, UINT_PTR id);

// ---- Keys and accelerators ----------------------------------------------------------
// Key state as the events have reported it (high bit set while down).
SHORT GetAsyncKeyState(int vk);
SHORT GetKeyState(int vk);
HACCEL CreateAcceleratorTableA(const ACCEL* entries, int count);
BOOL DestroyAcceleratorTable(HACCEL table);
// A key press (WM_KEYDOWN / WM_SYSKEYDOWN) that matches an entry, with exactly
// its Shift/Ctrl/Alt state, becomes WM_COMMAND (low word the command, high
// word 1) sent to hwnd; the characters of that key press are dropped.
int TranslateAcceleratorA(HWND hwnd, HACCEL table, MSG* msg);

// ---- Raw input --------------------------------------------------------------------
// Registering the mouse (usage page 1, usage 2) makes every mouse event of the
// game window also queue WM_INPUT, just before its mouse message, with
// relative motion, button transitions and wheel steps; lParam is the report's
// handle while the message is being handled.
BOOL RegisterRawInputDevices(const RAWINPUTDEVICE* devices, UINT count, UINT size);
// With null data, the size the report needs; else the bytes copied, or
// (UINT)-1 when the buffer is too small or the handle is not a report.
UINT GetRawInputData(HRAWINPUT raw, UINT command, LPVOID data, UINT* size, UINT header_size);

// ---- Cursor -----------------------------------------------------------------------
// The mouse position as the events reported it; screen coordinates are the
// client's plus the window's client origin.
BOOL GetCursorPos(POINT* point);
BOOL ScreenToClient(HWND hwnd, POINT* point);
BOOL ClientToScreen(HWND hwnd, POINT* point);
// Moves the pointer; FALSE where the window system lets no program move it
// (Wayland).
BOOL SetCursorPos(int x, int y);
// The system cursors the program shows: IDC_ARROW, IDC_CROSS and IDC_HAND;
// null for any other name. SetCursor shows one over the game window, null
// none; the device's picture cursor stands in for it while that is shown.
HCURSOR LoadCursorA(HINSTANCE instance, LPCSTR name);
HCURSOR SetCursor(HCURSOR cursor);
HCURSOR GetCursor();
namespace host::win {
// The device's own cursor (Direct3D's hardware cursor): an A8R8G8B8 picture,
// top row first in rows of `pitch` bytes, with its hot spot inside it.
void set_picture_cursor(const BYTE* pixels, UINT width, UINT height, UINT pitch, UINT hot_x, UINT hot_y);
// While shown (and set), the picture is the cursor over the window.
void show_picture_cursor(bool show);
}  // namespace host::win

// ---- Shell ------------------------------------------------------------------------
// Opens web pages and mail addresses only (http, https, mailto); anything
// else is refused and logged. Returns a value above 32 on success, like the
// Windows call; SE_ERR_ACCESSDENIED when refused or when opening failed.
HINSTANCE ShellExecuteA(HWND hwnd, LPCSTR verb, LPCSTR file, LPCSTR parameters, LPCSTR directory,
                        int show);

namespace host::win {

// Chooses the back end once: headless when asked here or through
// host::set_headless, or when no display is named (and SDL_VIDEODRIVER asks
// for no driver); else the SDL window. Called by start-up; any call of the
// layer before it makes the same choice. False when the chosen back end
// cannot start, a named display that cannot be opened among it (logged).
bool init(bool headless);
// The display the window system is told to use (DISPLAY, else
// WAYLAND_DISPLAY); empty when none is named.
std::string display_name();
// Destroys every window, drops queued messages, timers and the back end.
void shutdown();
const char* backend_name();

// Opens an http, https or mailto address, or a file address inside the
// program's own write or data folder, with the system's handler; false
// (logged) for any other address, an address with control characters, or a
// failure to open.
bool open_url(std::string_view url);
bool is_openable_url(std::string_view url);

// The height of a menu strip in rows (set by the drawing back end of menus).
int menu_strip_rows();
void set_menu_strip_rows(int rows);
// The rows of the window above its client area (a menu strip).
void set_client_top_inset(HWND hwnd, int rows);
int client_top_inset(HWND hwnd);
// Asked once per batch of window events: true while the in-window menus or
// dialogs take the pointer (a menu open, the pointer over a dialog). A press
// they take, its release and the wheel then never reach the game's windows
// or its button state. Null: the game has the pointer.
void set_pointer_taken(bool (*taken)());
// True while any timer runs (a wait for messages will end).
bool timer_pending();
// Drops the input method's pending composition of the game window.
void reset_text_input();

// The operating-system window behind a window handle (an SDL_Window* under
// the SDL back end), for the GPU back end's window resolver; null for
// message-only targets and under the headless back end.
void* native_window(HWND hwnd);
// The device's window goes over its whole display, or back into a window
// (the device's start and reset say which). A window manager keeps the
// stacking it gave a full-screen window and puts back the one from before
// when the window comes out of it, so a change of WS_EX_TOPMOST asked
// meanwhile is handed to the window system once the window is back.
void set_full_screen(HWND hwnd, bool on);

// Shows an existing folder (a disk path) in the system's file manager, as a
// file address; false (logged) when it is no folder or cannot be shown.
// Nothing but folders opens this way: a file could be a program.
bool show_folder(const std::string& disk_path);
// Opens a page of the program's own data folder (an existing ".html" or
// ".htm" file, by disk path) with a query in the user's browser; false
// (logged) for anything else.
bool open_local_page(const std::string& disk_path, std::string_view query);

}  // namespace host::win
