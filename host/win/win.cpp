// The message layer's core, shared by every back end: targets, the queues,
// timers, paint requests, accelerators and the window state.
#include "host/win/win.h"
#include "host/ui/ui.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <iterator>
#include <limits>
#include <map>
#include <mutex>
#include <thread>
#include <utility>

#include "host/base/headless.h"
#include "host/base/host_log.h"
#include "host/fs/fs.h"
#include "host/sys/sys.h"
#include "host/text/text.h"
#include "host/win/event_translation.h"
#include "host/win/win_backend.h"

// Emulates the Win32 window, message, timer, cursor and monitor calls on top of one backend_t. A
// single lazily made layer_t holds the targets, queues and timers; its mutex guards most of that
// state and is released before a window procedure runs, since handlers call back in. On the main
// thread peek pumps back-end events into the input queue, then picks the next message: posted,
// input, quit, paint, timer. GetMessageA loops over peek and the back end's wait, and
// DispatchMessageA calls the target's procedure. The thread that first creates the layer becomes
// its main thread, so init or install_backend belongs at program start.
struct HACCEL__ {
  std::vector<ACCEL> entries;
};

namespace host::win {
namespace {

// What RegisterClassA keeps of a window class. A new target copies the procedure and the style, so
// living windows keep both after UnregisterClassA; the icon is looked up here each time it is
// asked for.
struct class_t {
  UINT style = 0;
  WNDPROC proc = nullptr;
  HICON icon = nullptr;
};

// A message target; the game window's state is what its events change.
struct target_t : window_state_t {
  WNDPROC proc = nullptr;
  std::string class_name;
  // Kept in the bytes the caller passed; it is converted from code page 932 to UTF-8 just where it
  // goes to the back end.
  std::string title;
  DWORD style = 0;
  DWORD ex_style = 0;
  HWND parent = nullptr;
  // Set once at creation from the style and parent. Just such a target is mirrored in the back
  // end; the others exist in this layer alone.
  bool os_window = false;
  bool full_screen = false;  // the window system's full screen, where the stacking is its own
  // Set before WM_DESTROY is sent. The target can still be found while its handlers run, but it
  // refuses new posts, gets no paint and cannot be destroyed a second time.
  bool destroying = false;
  LONG_PTR user_data = 0;
  int x = 0;          // screen position of the outer rectangle
  int y = 0;
  int top_inset = 0;  // rows above the client area
};

struct timer_t {
  // Null for a thread timer, which must then have a callback, as no window procedure could receive
  // it.
  HWND hwnd = nullptr;
  UINT_PTR id = 0;
  UINT interval = 0;
  // An absolute time in milliseconds on the back end's clock, compared with now_ms.
  std::uint64_t due = 0;
  TIMERPROC proc = nullptr;
};

// The sizes are compared first, so the three-iterator std::equal cannot read past the end of b.
bool equal_ascii_no_case(std::string_view a, std::string_view b) {
  return a.size() == b.size() &&
         std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::tolower(static_cast<unsigned char>(x)) ==
                  std::tolower(static_cast<unsigned char>(y));
         });
}

HWND to_hwnd(std::uintptr_t id) { return reinterpret_cast<HWND>(id); }
std::uintptr_t to_id(HWND hwnd) { return reinterpret_cast<std::uintptr_t>(hwnd); }

// A range of 0 to 0 means no filter, as in the Win32 calls; otherwise both ends are included.
bool in_range(UINT message, UINT first, UINT last) {
  return (first == 0 && last == 0) || (message >= first && message <= last);
}

// The layer's state; its input state (focus, keys, presses) is what events change.
class layer_t : public input_state_t {
 public:
  explicit layer_t(std::unique_ptr<backend_t> backend)
      : backend_(std::move(backend)), main_thread_(std::this_thread::get_id()) {}

  backend_t& backend() { return *backend_; }
  bool on_main_thread() const { return std::this_thread::get_id() == main_thread_; }

  // Not recursive: release it before calling a window procedure, a timer callback or another
  // function here that locks it, or the thread deadlocks. Where g_init_mutex is needed too, that
  // one is taken first.
  std::mutex mutex;
  std::map<std::string, class_t, std::less<>> classes;  // keys folded to lower case
  // Ordered by handle value, and handles grow, so a walk over the map meets the oldest window
  // first. FindWindowA and the paint search both depend on this order.
  std::map<std::uintptr_t, target_t> targets;
  // Grows by 0x10 per window (0x10010, 0x10020, ...) and is not wound back, so a stale handle does
  // not come to name a later window.
  std::uintptr_t next_id = 0x10010;
  // Messages from PostMessageA and PostMessagePayload. peek empties this queue before it looks at
  // the input queue, so a posted message overtakes input that arrived earlier.
  std::deque<MSG> posted;
  std::deque<MSG> input;
  std::vector<timer_t> timers;
  UINT_PTR next_thread_timer = 1;
  bool quit = false;
  int quit_code = 0;
  bool quit_signal_seen = false;  // the quit signal has woken a waiting loop once
  HWND os_window = nullptr;
  // The cursor over the window: the system cursor SetCursor chose (the
  // arrow until then, as a window class cursor would be), the device's
  // picture, and what the back end was last asked to show (-2: nothing yet).
  struct {
    HCURSOR system = reinterpret_cast<HCURSOR>(static_cast<ULONG_PTR>(32512));
    bool picture_set = false;
    bool picture_shown = false;
    int shown = -2;
  } cursor;

  // The caller holds the mutex. The pointer stays valid while other targets come and go, but not
  // past the erase in DestroyWindow, so look the target up again after running a handler.
  target_t* find(HWND hwnd) {
    auto it = targets.find(to_id(hwnd));
    return it == targets.end() ? nullptr : &it->second;
  }

 private:
  std::unique_ptr<backend_t> backend_;
  std::thread::id main_thread_;
};

// Guards the creation and deletion of g_layer, not the layer's contents.
std::mutex g_init_mutex;
layer_t* g_layer = nullptr;

std::unique_ptr<backend_t> make_backend() {
  if (host::headless()) return create_headless_backend();
  return create_sdl_backend();
}

// Creates the layer on first use and, unlike init, falls back to the headless back end when the
// window system cannot start. The reference is good until shutdown. Each call locks g_init_mutex,
// so it must not be made with that mutex held.
layer_t& layer() {
  std::lock_guard lock(g_init_mutex);
  if (!g_layer) {
    auto backend = make_backend();
    if (!backend) {
      host::log("host::win: the window back end could not start; running headless");
      backend = create_headless_backend();
    }
    g_layer = new layer_t(std::move(backend));
  }
  return *g_layer;
}

std::string to_lower(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

bool (*g_pointer_taken)() = nullptr;
// A press the menus or dialogs took, by button: its release is theirs too,
// even when it comes after they have closed.
bool g_taken_buttons[5] = {};

// Decides whether an event is kept from the game. A press is judged by the menus' state now, a
// release by who got its press: with a menu open, a press is taken and remembered, and if the menu
// closes before the release, that release is taken too. A press that went to the game likewise
// gets its release there even if a menu has opened since. Kinds not listed, such as motion, go
// through.
bool pointer_event_taken(const event_t& e, bool taken) {
  switch (e.kind) {
    case event_t::mouse_wheel: return taken;
    case event_t::mouse_down: {
      // The button number is clamped to the array, so a number above 4 shares the last slot.
      bool& held = g_taken_buttons[std::clamp(e.button, 0, 4)];
      held = taken;
      return taken;
    }
    case event_t::mouse_up: {
      bool& held = g_taken_buttons[std::clamp(e.button, 0, 4)];
      const bool was = held;
      held = false;
      return was;
    }
    default: return false;
  }
}

// Moves what the back end has gathered into the layer's state and input queue. Called from peek on
// the main thread.
void pump(layer_t& l) {
  std::vector<event_t> events;
  // Polled before the mutex is taken, so that code run by the poll may itself call functions that
  // lock it. The same holds for the callback g_pointer_taken below, which is asked once for the
  // whole batch.
  l.backend().poll(events);
  if (events.empty()) return;
  const bool taken = g_pointer_taken && g_pointer_taken();
  std::lock_guard lock(l.mutex);
  for (const event_t& e : events) {
    // Looked up anew for each event. Events that come while there is no game window are dropped,
    // not kept for a later one.
    target_t* w = l.os_window ? l.find(l.os_window) : nullptr;
    if (!w) continue;
    if (pointer_event_taken(e, taken)) continue;
    translate_event(e, l.os_window, static_cast<DWORD>(l.backend().now_ms()), *w, l, l.input);
  }
}

bool matches(const MSG& m, HWND hwnd, UINT first, UINT last) {
  return (!hwnd || m.hwnd == hwnd) && in_range(m.message, first, last);
}

// Takes the oldest matching message, passing over those that do not match without changing their
// order. Without remove the message is copied, so a payload is then shared by the queue and the
// caller.
bool take_from(std::deque<MSG>& q, MSG& out, HWND hwnd, UINT first, UINT last, bool remove) {
  for (auto it = q.begin(); it != q.end(); ++it) {
    if (!matches(*it, hwnd, first, last)) continue;
    if (remove) {
      out = std::move(*it);
      q.erase(it);
    } else {
      out = *it;
    }
    return true;
  }
  return false;
}

// Finds the next message by priority and returns false when there is none. Paint and timer
// messages are not queued but made up here from the targets' and timers' state, so they cannot
// pile up.
bool peek(layer_t& l, MSG& out, HWND hwnd, UINT first, UINT last, bool remove) {
  if (l.on_main_thread()) pump(l);
  std::lock_guard lock(l.mutex);
  if (take_from(l.posted, out, hwnd, first, last, remove)) return true;
  if (take_from(l.input, out, hwnd, first, last, remove)) return true;
  const std::uint64_t now = l.backend().now_ms();
  // A quit signal wakes the waiting loop once with an empty message, as a
  // thread's WM_NULL would: the loop then reads the signal and quits its way.
  if (!l.quit_signal_seen && host::sys::quit_signal() != 0 && in_range(WM_NULL, first, last)) {
    out = MSG{};
    out.message = WM_NULL;
    out.time = static_cast<DWORD>(now);
    // A look without removal leaves the signal unseen, so the call that does remove still gets its
    // wake-up.
    if (remove) l.quit_signal_seen = true;
    return true;
  }
  // Comes after both queues, so matching messages posted before PostQuitMessage are delivered
  // first. The range and window filters do not apply to WM_QUIT, so a filtered loop ends as well.
  if (l.quit) {
    out = MSG{};
    out.message = WM_QUIT;
    out.wParam = static_cast<WPARAM>(l.quit_code);
    out.time = static_cast<DWORD>(now);
    if (remove) l.quit = false;
    return true;
  }
  // paint_pending is not cleared here, even with remove: the handler has to validate through
  // BeginPaint, ValidateRect or DefWindowProcA. Until it does, the same WM_PAINT is found again
  // and again and unfiltered calls do not get as far as the timers.
  if (in_range(WM_PAINT, first, last)) {
    for (auto& [id, t] : l.targets) {
      // Only a window on screen paints; an invalid hidden one paints when shown.
      if (!t.paint_pending || !t.visible || t.destroying || (hwnd && to_hwnd(id) != hwnd))
        continue;
      out = MSG{};
      out.hwnd = to_hwnd(id);
      out.message = WM_PAINT;
      out.time = static_cast<DWORD>(now);
      return true;
    }
  }
  if (in_range(WM_TIMER, first, last)) {
    timer_t* best = nullptr;
    for (timer_t& t : l.timers) {
      if (t.due > now || (hwnd && t.hwnd != hwnd)) continue;
      // The timer overdue the longest goes first, so one with a short interval cannot starve the
      // others.
      if (!best || t.due < best->due) best = &t;
    }
    if (best) {
      out = MSG{};
      out.hwnd = best->hwnd;
      out.message = WM_TIMER;
      out.wParam = best->id;
      out.lParam = reinterpret_cast<LPARAM>(best->proc);
      out.time = static_cast<DWORD>(now);
      // Counted from now, not from the missed time, so ticks that were missed fold into one. With
      // an interval of 16, a timer due at 100 but taken at 150 is next due at 166.
      if (remove) best->due = now + best->interval;
      return true;
    }
  }
  return false;
}

// Milliseconds until the next timer is due (0 when one is due, -1 when none).
int next_timer_wait(layer_t& l, HWND hwnd) {
  std::lock_guard lock(l.mutex);
  const std::uint64_t now = l.backend().now_ms();
  std::int64_t best = -1;
  for (const timer_t& t : l.timers) {
    if (hwnd && t.hwnd != hwnd) continue;
    // The test comes before the subtraction because the times are unsigned: an overdue timer would
    // otherwise give a huge wait instead of 0.
    const std::int64_t wait = t.due > now ? static_cast<std::int64_t>(t.due - now) : 0;
    if (best < 0 || wait < best) best = wait;
  }
  // The cap keeps a long wait within int; the -1 for no timer passes through the min unchanged.
  return static_cast<int>(std::min<std::int64_t>(best, 0x7FFFFFFF));
}

// Shared by PostMessageA and PostMessagePayload, and usable from any thread. Fails for a window
// that is gone or being destroyed; a null window posts a message without a target.
bool post(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam, std::shared_ptr<void> payload) {
  layer_t& l = layer();
  {
    std::lock_guard lock(l.mutex);
    if (hwnd) {
      target_t* t = l.find(hwnd);
      if (!t || t->destroying) return false;
    }
    MSG m;
    m.hwnd = hwnd;
    m.message = message;
    m.wParam = wparam;
    // With a payload, lParam is its address. The message shares ownership, so the address holds
    // while a copy of the message lives; a handler that wants it longer has to keep its own
    // reference.
    m.lParam = payload ? reinterpret_cast<LPARAM>(payload.get()) : lparam;
    m.time = static_cast<DWORD>(l.backend().now_ms());
    m.payload = std::move(payload);
    l.posted.push_back(std::move(m));
  }
  // Wakes a GetMessageA that is waiting on the main thread; without it a message posted from
  // another thread could sit until the next timer or event.
  l.backend().wake();
  return true;
}

// Hands out a copy of the procedure so that the caller can run it with the mutex released. Null
// for an unknown window.
WNDPROC proc_of(layer_t& l, HWND hwnd) {
  std::lock_guard lock(l.mutex);
  target_t* t = l.find(hwnd);
  return t ? t->proc : nullptr;
}

// Any caption bit or WS_POPUP on a window without parent and WS_CHILD makes it the game window. A
// style of 0 gives a plain message target with nothing on screen.
bool is_top_level(DWORD style, HWND parent) {
  return !parent && !(style & WS_CHILD) && (style & (WS_CAPTION | WS_POPUP)) != 0;
}

}  // namespace

backend_t& current_backend() { return layer().backend(); }

std::string display_name() {
  // A variable set to the empty string counts as not set. DISPLAY is preferred where both are
  // there.
  for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY"})
    if (const char* value = std::getenv(name); value && *value) return value;
  return {};
}

// Makes the layer early, with the caller as main thread. Once a layer exists this returns true and
// the headless argument has no effect. Unlike layer(), it reports a back end that will not start
// as false and leaves no layer behind.
bool init(bool headless) {
  std::lock_guard lock(g_init_mutex);
  if (g_layer) return true;
  if (headless) host::set_headless(true);
  // Nowhere to show a window: run as a scripted run without one would.
  if (!host::headless() && display_name().empty() && !std::getenv("SDL_VIDEODRIVER")) {
    host::log("host::win: no display is named; running headless");
    host::set_headless(true);
  }
  auto backend = make_backend();
  if (!backend) return false;
  g_layer = new layer_t(std::move(backend));
  return true;
}

// Must run before anything calls init or layer(), as an existing layer is not replaced. On failure
// the back end passed in is destroyed with the argument.
bool install_backend(std::unique_ptr<backend_t> backend) {
  std::lock_guard lock(g_init_mutex);
  if (g_layer || !backend) return false;
  g_layer = new layer_t(std::move(backend));
  return true;
}

// Destroys the windows while the layer still works, so their WM_DESTROY handlers can use it, and
// then deletes it. No other thread may be using the layer by then, since references from layer()
// dangle afterwards.
void shutdown() {
  std::vector<HWND> windows;
  {
    std::lock_guard lock(g_init_mutex);
    if (!g_layer) return;
    std::lock_guard l(g_layer->mutex);
    for (auto& [id, t] : g_layer->targets) windows.push_back(to_hwnd(id));
  }
  // The handles were copied and both locks dropped first: DestroyWindow takes both mutexes itself,
  // and it erases from the map the loop above walked. A window already destroyed by another's
  // handler just returns FALSE.
  for (HWND w : windows) DestroyWindow(w);
  std::lock_guard lock(g_init_mutex);
  delete g_layer;
  g_layer = nullptr;
}

const char* backend_name() { return layer().backend().name(); }

// Accepts mailto with something after the colon, http and https with a host part after the
// slashes, and file addresses that start with the write or data folder. Everything else is
// refused, as is any address with control characters.
bool is_openable_url(std::string_view url) {
  for (char c : url)
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) return false;
  const auto colon = url.find(':');
  if (colon == std::string_view::npos) return false;
  const std::string_view scheme = url.substr(0, colon);
  const std::string_view rest = url.substr(colon + 1);
  if (equal_ascii_no_case(scheme, "mailto")) return !rest.empty();
  // A folder or file of the program's own (the screenshots, the manual),
  // never anything else on the disk.
  if (equal_ascii_no_case(scheme, "file")) {
    if (rest.substr(0, 2) != "//") return false;
    const std::string_view path = rest.substr(2);
    if (path.find("/../") != std::string_view::npos || path.ends_with("/..")) return false;
    for (host::fs::folder_t root : {host::fs::folder_t::write, host::fs::folder_t::data}) {
      const std::string base = host::fs::folder(root);
      if (!base.empty() && path.substr(0, base.size()) == base) return true;
    }
    return false;
  }
  if (equal_ascii_no_case(scheme, "http") || equal_ascii_no_case(scheme, "https"))
    return rest.size() > 2 && rest.substr(0, 2) == "//";
  return false;
}

// An address as it may stand in a log line: cut short, control characters
// shown as '?' so that an address cannot forge log lines.
static std::string loggable(std::string_view url) {
  std::string out(url.substr(0, 200));
  for (char& c : out)
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) c = '?';
  return out;
}

// Checks the address before the back end sees it. Returns false both for a refused address and for
// one the back end could not open; the log tells which.
bool open_url(std::string_view url) {
  if (!is_openable_url(url)) {
    host::log("open_url: refused \"%s\"", loggable(url).c_str());
    return false;
  }
  if (!layer().backend().open_url(std::string(url))) {
    host::log("open_url: could not open \"%s\"", loggable(url).c_str());
    return false;
  }
  return true;
}

// Null for any window but the game window.
void* native_window(HWND hwnd) {
  layer_t& l = layer();
  {
    std::lock_guard lock(l.mutex);
    if (!hwnd || hwnd != l.os_window) return nullptr;
  }
  return l.backend().native_window();
}

// A disk path as a file address: bytes other than plain ones escaped.
static std::string file_address(const std::string& disk_path) {
  static constexpr char hex[] = "0123456789ABCDEF";
  std::string url = "file://";
  // Taken as unsigned char so that bytes from 0x80 up give a valid index into hex. A space becomes
  // %20 and the byte 0xE3 becomes %E3; the slash stays, as it separates the folders.
  for (unsigned char c : disk_path) {
    const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                       c == '/' || c == '-' || c == '_' || c == '.' || c == '~';
    if (plain) {
      url += static_cast<char>(c);
    } else {
      url += '%';
      url += hex[c >> 4];
      url += hex[c & 15];
    }
  }
  return url;
}

// Goes straight to the back end instead of through open_url, so it is not bound to the program's
// own folders. It asks instead for an absolute path that is an existing folder.
bool show_folder(const std::string& disk_path) {
  if (disk_path.empty() || disk_path[0] != '/' || !host::fs::is_folder(disk_path)) {
    host::log("show_folder: not a folder \"%s\"", loggable(disk_path).c_str());
    return false;
  }
  if (!layer().backend().open_url(file_address(disk_path))) {
    host::log("show_folder: could not open \"%s\"", loggable(disk_path).c_str());
    return false;
  }
  return true;
}

// Opens an .html or .htm file below the data folder, with an optional query. The path is escaped
// by file_address but the query is appended as given, which is why its characters are checked
// first.
bool open_local_page(const std::string& disk_path, std::string_view query) {
  const std::string data = host::fs::folder(host::fs::folder_t::data);
  const std::size_t dot = disk_path.rfind('.');
  const std::string ext = dot == std::string::npos ? std::string() : disk_path.substr(dot);
  const bool page = equal_ascii_no_case(ext, ".html") || equal_ascii_no_case(ext, ".htm");
  bool plain_query = true;
  for (char c : query)
    if (static_cast<unsigned char>(c) <= 0x20 || c == 0x7F || c == '#') plain_query = false;
  if (!page || !plain_query || disk_path.compare(0, data.size(), data) != 0 ||
      disk_path.find("/../") != std::string::npos || !host::fs::is_file(disk_path)) {
    host::log("open_local_page: refused \"%s\"", loggable(disk_path).c_str());
    return false;
  }
  std::string url = file_address(disk_path);
  if (!query.empty()) url += "?" + std::string(query);
  if (!layer().backend().open_url(url)) {
    host::log("open_local_page: could not open \"%s\"", loggable(disk_path).c_str());
    return false;
  }
  return true;
}

}  // namespace host::win

using host::win::layer;
using host::win::layer_t;
using host::win::target_t;

// ---- Windows ---------------------------------------------------------------------------

ATOM RegisterClassA(const WNDCLASSA* wc) {
  // Returns 0 for missing data and for a name already registered; names differing just in case
  // count as the same, and the first registration stays.
  if (!wc || !wc->lpszClassName || !wc->lpfnWndProc) return 0;
  layer_t& l = layer();
  std::lock_guard lock(l.mutex);
  const std::string key = host::win::to_lower(wc->lpszClassName);
  if (l.classes.count(key)) return 0;
  l.classes[key] = {wc->style, wc->lpfnWndProc, static_cast<HICON>(wc->hIcon)};
  return static_cast<ATOM>(0xC000 + l.classes.size());
}

BOOL UnregisterClassA(LPCSTR class_name, HINSTANCE) {
  if (!class_name) return FALSE;
  layer_t& l = layer();
  std::lock_guard lock(l.mutex);
  return l.classes.erase(host::win::to_lower(class_name)) ? TRUE : FALSE;
}

// Registers the target, sends WM_CREATE, and only then asks the back end for a real window if the
// style calls for one. Returns null if any of these steps fails, with the target removed again.
HWND CreateWindowExA(DWORD ex_style, LPCSTR class_name, LPCSTR title, DWORD style, int x, int y,
                     int width, int height, HWND parent, HMENU menu, HINSTANCE instance,
                     LPVOID param) {
  layer_t& l = layer();
  HWND hwnd = nullptr;
  {
    std::lock_guard lock(l.mutex);
    auto cls = class_name ? l.classes.find(host::win::to_lower(class_name)) : l.classes.end();
    if (cls == l.classes.end()) {
      host::log("CreateWindowExA: unknown window class \"%s\"", class_name ? class_name : "");
      return nullptr;
    }
    target_t t;
    t.proc = cls->second.proc;
    t.class_style = cls->second.style;
    t.class_name = class_name;
    t.title = title ? title : "";
    t.style = style;
    t.ex_style = ex_style;
    t.parent = parent;
    // CW_USEDEFAULT gives 1280 by 720, and negative sizes become 0. These are client sizes: no
    // frame is taken off.
    t.width = width == CW_USEDEFAULT ? 1280 : std::max(width, 0);
    t.height = height == CW_USEDEFAULT ? 720 : std::max(height, 0);
    t.os_window = host::win::is_top_level(style, parent);
    t.x = x == CW_USEDEFAULT ? 0 : x;
    t.y = y == CW_USEDEFAULT ? 0 : y;
    t.visible = (style & WS_VISIBLE) != 0;
    if (t.os_window && l.os_window) {
      host::log("CreateWindowExA: only one top-level window is supported (\"%s\")",
                t.title.c_str());
      return nullptr;
    }
    hwnd = host::win::to_hwnd(l.next_id);
    l.next_id += 0x10;
    // Stored before WM_CREATE is sent, so the handler can already use its handle, for example to
    // set user data or a timer.
    l.targets[host::win::to_id(hwnd)] = std::move(t);
  }
  CREATESTRUCTA cs{param, instance, menu, parent, height, width, y, x, static_cast<LONG>(style),
                   title, class_name, ex_style};
  // Run without the mutex. An answer of -1 refuses the window, which still gets its WM_DESTROY and
  // WM_NCDESTROY through DestroyWindow. The structure holds the caller's raw values, including
  // CW_USEDEFAULT.
  if (host::win::proc_of(l, hwnd)(hwnd, WM_CREATE, 0, reinterpret_cast<LPARAM>(&cs)) == -1) {
    DestroyWindow(hwnd);
    return nullptr;
  }
  std::string title_utf8, window_title;
  int w = 0, h = 0;
  bool os = false;
  {
    std::lock_guard lock(l.mutex);
    // Read again, because WM_CREATE may have changed the title or size or destroyed the window.
    target_t* t = l.find(hwnd);
    if (!t) return nullptr;  // destroyed by its own WM_CREATE
    os = t->os_window;
    window_title = t->title;
    w = t->width;
    h = t->height;
    if (os) l.os_window = hwnd;
  }
  if (os) {
    title_utf8 = host::text::cp932_to_utf8(window_title);
    if (!l.backend().create_window(title_utf8, w, h, (style & WS_VISIBLE) != 0)) {
      host::log("CreateWindowExA: the window could not be created (\"%s\")", title_utf8.c_str());
      // os_window already names this target, so this also calls the back end's destroy_window
      // after the failed creation.
      DestroyWindow(hwnd);
      return nullptr;
    }
    if (x != CW_USEDEFAULT && y != CW_USEDEFAULT) l.backend().set_window_rect(x, y, w, h);
  }
  return hwnd;
}

namespace {
std::map<HWND, RECT>& window_regions() {
  static std::map<HWND, RECT> regions;
  return regions;
}
}  // namespace

// Sends the farewell messages first and drops the state afterwards, so handlers can still read
// their window. The order matters: erasing first would make calls such as GetWindowLongPtrA fail
// inside WM_DESTROY.
BOOL DestroyWindow(HWND hwnd) {
  layer_t& l = layer();
  WNDPROC proc = nullptr;
  {
    std::lock_guard lock(l.mutex);
    target_t* t = l.find(hwnd);
    // A handler that calls DestroyWindow again from WM_DESTROY ends here instead of recursing.
    if (!t || t->destroying) return FALSE;
    t->destroying = true;
    proc = t->proc;
  }
  proc(hwnd, WM_DESTROY, 0, 0);
  proc(hwnd, WM_NCDESTROY, 0, 0);
  host::ui::forget_system_menu(hwnd);
  window_regions().erase(hwnd);
  bool os = false;
  {
    std::lock_guard lock(l.mutex);
    auto drop = [hwnd](const MSG& m) { return m.hwnd == hwnd; };
    // What was queued for the window goes with it, so no later dispatch can reach it. Messages and
    // timers without a window stay.
    std::erase_if(l.posted, drop);
    std::erase_if(l.input, drop);
    std::erase_if(l.timers, [hwnd](const host::win::timer_t& t) { return t.hwnd == hwnd; });
    l.targets.erase(host::win::to_id(hwnd));
    if (l.os_window == hwnd) {
      l.os_window = nullptr;
      l.active = false;
      os = true;
    }
  }
  if (os) l.backend().destroy_window();
  return TRUE;
}

BOOL IsWindow(HWND hwnd) {
  layer_t& l = layer();
  std::lock_guard lock(l.mutex);
  return l.find(hwnd) ? TRUE : FALSE;
}

HWND FindWindowA(LPCSTR class_name, LPCSTR title) {
  layer_t& l = layer();
  std::lock_guard lock(l.mutex);
  for (auto& [id, t] : l.targets) {
    if (t.destroying) continue;
    if (class_name && !host::win::equal_ascii_no_case(t.class_name, class_name)) continue;
    if (title && t.title != title) continue;
    return host::win::to_hwnd(id);
  }
  return nullptr;
}

// Default handling for messages a procedure passes on; those not named here give 0.
LRESULT DefWindowProcA(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
  switch (message) {
    case WM_CLOSE:
      DestroyWindow(hwnd);
      return 0;
    case WM_PAINT:
      // Clears the pending paint; otherwise peek would make the same WM_PAINT over and over for a
      // procedure that does not paint.
      ValidateRect(hwnd, nullptr);
      return 0;
    case WM_SYSCOMMAND:
      // The low four bits of a system command are reserved, so they are masked off: 0xF063 is
      // still read as 0xF060, SC_CLOSE. The WM_CLOSE is sent, not destroyed directly, so the
      // window's own procedure can refuse it.
      if ((wparam & 0xFFF0) == SC_CLOSE && host::ui::close_allowed(hwnd)) SendMessageA(hwnd, WM_CLOSE, 0, 0);
      return 0;
    default:
      return 0;
  }
}

LONG_PTR GetWindowLongPtrA(HWND hwnd, int index) {
  layer_t& l = layer();
  std::lock_guard lock(l.mutex);
  target_t* t = l.find(hwnd);
  return t && index == GWLP_USERDATA ? t->user_data : 0;
}

LONG_PTR SetWindowLongPtrA(HWND hwnd, int index, LONG_PTR value) {
  layer_t& l = layer();
  std::lock_guard lock(l.mutex);
  target_t* t = l.find(hwnd);
  if (!t || index != GWLP_USERDATA) return 0;
  // Returns the value held before. A result of 0 can mean that value was 0, or that the window or
  // index is unknown.
  return std::exchange(t->user_data, value);
}

HICON LoadIconA(HINSTANCE, LPCSTR name) {
  const auto id = reinterpret_cast<ULONG_PTR>(name);
  // The resource number itself serves as the handle. Names given as strings have addresses above
  // 0xFFFF and yield null.
  return id != 0 && id <= 0xFFFF ? reinterpret_cast<HICON>(id) : nullptr;
}

ULONG_PTR GetClassLongPtrA(HWND hwnd, int index) {
  layer_t& l = layer();
  std::lock_guard lock(l.mutex);
  const target_t* t = l.find(hwnd);
  if (!t || index != GCLP_HICON) return 0;
  const auto cls = l.classes.find(host::win::to_lower(t->class_name));
  return cls == l.classes.end() ? 0 : reinterpret_cast<ULONG_PTR>(cls->second.icon);
}

// The icon belongs to the class, so the change holds for each window of it. GCLP_HICON is the one
// index known here.
ULONG_PTR SetClassLongPtrA(HWND hwnd, int index, LONG_PTR value) {
  layer_t& l = layer();
  std::lock_guard lock(l.mutex);
  const target_t* t = l.find(hwnd);
  if (!t || index != GCLP_HICON) return 0;
  const auto cls = l.classes.find(host::win::to_lower(t->class_name));
  if (cls == l.classes.end()) return 0;
  return reinterpret_cast<ULONG_PTR>(std::exchange(cls->second.icon, reinterpret_cast<HICON>(value)));
}

HRGN CreateRectRgn(int left, int top, int right, int bottom) { return new HRGN__{RECT{left, top, right, bottom}}; }

BOOL DeleteRgn(HRGN region) {
  delete region;
  return TRUE;
}

// Takes over the region on success: it is deleted here and the caller must not use or delete it
// again. If the window does not exist the region stays the caller's. A null region drops the
// stored one but does not show the window again.
int SetWindowRgn(HWND hwnd, HRGN region, BOOL) {
  if (!IsWindow(hwnd)) return 0;
  if (!region) {
    window_regions().erase(hwnd);
    return 1;
  }
  const RECT r = region->rect;
  delete region;
  window_regions()[hwnd] = r;
  // A region less than 2 pixels wide or high leaves nothing to see, so the window is hidden
  // instead; 1 by 1 is enough to trigger this.
  if (r.right - r.left < 2 || r.bottom - r.top < 2) ShowWindow(hwnd, SW_HIDE);
  return 1;
}

namespace host::win {
bool window_region(HWND hwnd, RECT* rect) {
  const auto it = window_regions().find(hwnd);
  if (it == window_regions().end() || !IsWindow(hwnd)) return false;
  if (rect) *rect = it->second;
  return true;
}
}  // namespace host::win

// Returns whether the window was visible before, not whether the call worked. The state is noted
// for any target, but the back end is told just for the game window.
BOOL ShowWindow(HWND hwnd, int command) {
  layer_t& l = layer();
  bool was_visible = false, os = false;
  {
    std::lock_guard lock(l.mutex);
    target_t* t = l.find(hwnd);
    if (!t) return FALSE;
    was_visible = t->visible;
    os = t->os_window;
    switch (command) {
      case SW_HIDE: t->visible = false; break;
      case SW_MINIMIZE:
      case SW_SHOWMINIMIZED:
      case SW_SHOWMINNOACTIVE: t->visible = t->iconic = true; break;
      // SW_SHOW and SW_SHOWNA leave a minimized window minimized; commands in the default branch,
      // such as SW_RESTORE, also clear iconic.
      case SW_SHOW:
      case SW_SHOWNA: t->visible = true; break;
      default: t->visible = true; t->iconic = false; break;
    }
  }
  if (os) l.backend().show_window(command);
  return was_visible ? TRUE : FALSE;
}

BOOL IsIconic(HWND hwnd) {
  layer_t& l = layer();
  std::lock_guard lock(l.mutex);
  target_t* t = l.find(hwnd);
  return t && t->iconic ? TRUE : FALSE;
}

BOOL IsWindowVisible(HWND hwnd) {
  layer_t& l = layer();
  std::lock_guard lock(l.mutex);
  target_t* t = l.find(hwnd);
  return t && t->visible ? TRUE : FALSE;
}

BOOL GetClientRect(HWND hwnd, RECT* rect) {
  layer_t& l = layer();
  std::lock_guard lock(l.mutex);
  target_t* t = l.find(hwnd);
  if (!t || !rect) return FALSE;
  *rect = RECT{0, 0, t->width, t->height};
  return TRUE;
}

// Null while the game window is not active, which a caller can read as another program having the
// focus.
HWND GetForegroundWindow() {
  layer_t& l = layer();
  std::lock_guard lock(l.mutex);
  return l.active ? l.os_window : nullptr;
}

HWND GetActiveWindow() { return GetForegroundWindow(); }

BOOL SetWindowTextA(HWND hwnd, LPCSTR text) {
  layer_t& l = layer();
  bool os = false;
  {
    std::lock_guard lock(l.mutex);
    target_t* t = l.find(hwnd);
    if (!t) return FALSE;
    t->title = text ? text : "";
    os = t->os_window;
  }
  if (os) l.backend().set_title(host::text::cp932_to_utf8(text ? text : ""));
  return TRUE;
}

int GetWindowTextA(HWND hwnd, LPSTR text, int capacity) {
  if (!text || capacity <= 0) return 0;
  layer_t& l = layer();
  std::lock_guard lock(l.mutex);
  const target_t* t = l.find(hwnd);
  const std::string title = t ? t->title : std::string();
  // One byte is kept for the terminator: with a capacity of 4, "Title" gives "Tit" and a result of
  // 3. An unknown window gives an empty string and 0.
  const size_t n = std::min(title.size(), static_cast<size_t>(capacity) - 1);
  std::memcpy(text, title.data(), n);
  text[n] = '\0';
  return static_cast<int>(n);
}

namespace {
BOOL set_paint(HWND hwnd, bool pending) {
  layer_t& l = layer();
  std::lock_guard lock(l.mutex);
  // A null window marks all targets. Just InvalidateRect gets here that way, as ValidateRect
  // refuses null.
  if (!hwnd) {
    for (auto& [id, t] : l.targets) t.paint_pending = pending;
    return TRUE;
  }
  target_t* t = l.find(hwnd);
  if (!t) return FALSE;
  t->paint_pending = pending;
  return TRUE;
}
}  // namespace

// The rectangle is ignored: a window is either wholly due for painting or not at all, so several
// calls lead to a single WM_PAINT.
BOOL InvalidateRect(HWND hwnd, const RECT*, BOOL) { return set_paint(hwnd, true); }
BOOL ValidateRect(HWND hwnd, const RECT*) {
  return hwnd ? set_paint(hwnd, false) : FALSE;
}

HDC BeginPaint(HWND hwnd, PAINTSTRUCT* ps) {
  // Cleared before the painting, so an InvalidateRect made while painting asks for a fresh
  // WM_PAINT and is not lost.
  if (!ValidateRect(hwnd, nullptr)) return nullptr;
  if (ps) {
    *ps = PAINTSTRUCT{};
    GetClientRect(hwnd, &ps->rcPaint);
  }
  // There is no device context; a non-null handle tells the caller that
  // painting may go on.
  return reinterpret_cast<HDC>(hwnd);
}

BOOL EndPaint(HWND, const PAINTSTRUCT*) { return TRUE; }

// ---- Messages -----------------------------------------------------------------------------

BOOL PeekMessageA(MSG* msg, HWND hwnd, UINT first, UINT last, UINT remove) {
  if (!msg) return FALSE;
  layer_t& l = layer();
  if (!l.on_main_thread()) return FALSE;
  return host::win::peek(l, *msg, hwnd, first, last, (remove & PM_REMOVE) != 0) ? TRUE : FALSE;
}

// Waits until a message fits. Returns 0 for WM_QUIT, 1 for other messages and -1 on error, so a
// loop that tests just for non-zero would spin on an error.
BOOL GetMessageA(MSG* msg, HWND hwnd, UINT first, UINT last) {
  if (!msg) return -1;
  layer_t& l = layer();
  if (!l.on_main_thread()) {
    host::log("GetMessageA: called off the main thread");
    return -1;
  }
  if (hwnd && !IsWindow(hwnd)) return -1;
  for (;;) {
    if (host::win::peek(l, *msg, hwnd, first, last, true))
      return msg->message == WM_QUIT ? 0 : 1;
    // The signal handler may not wake the back end, so a loop that waits
    // looks at the quit signal at least every tenth of a second.
    int wait = host::win::next_timer_wait(l, hwnd);
    // With no timer (-1) or one due in 500 ms the wait becomes 100; one due in 40 ms still waits
    // 40.
    if (host::sys::quit_signals_installed() && (wait < 0 || wait > 100)) wait = 100;
    l.backend().wait(wait);
  }
}

LRESULT DispatchMessageA(const MSG* msg) {
  if (!msg) return 0;
  if (msg->message == WM_TIMER && msg->lParam) {
    // A timer with a callback goes straight to it and the window procedure does not see the
    // message. This is the one way a thread timer's tick is handled, as it has no window.
    reinterpret_cast<TIMERPROC>(msg->lParam)(msg->hwnd, WM_TIMER, msg->wParam, msg->time);
    return 0;
  }
  if (!msg->hwnd) return 0;
  WNDPROC proc = host::win::proc_of(layer(), msg->hwnd);
  if (!proc) return 0;
  return proc(msg->hwnd, msg->message, msg->wParam, msg->lParam);
}

// Reports key presses but queues no WM_CHAR of its own.
BOOL TranslateMessage(const MSG* msg) {
  return msg && (msg->message == WM_KEYDOWN || msg->message == WM_SYSKEYDOWN) ? TRUE : FALSE;
}

// Sets a flag instead of queuing a message, so two calls before the loop reads it give one WM_QUIT
// with the later code.
void PostQuitMessage(int exit_code) {
  layer_t& l = layer();
  {
    std::lock_guard lock(l.mutex);
    l.quit = true;
    l.quit_code = exit_code;
  }
  l.backend().wake();
}

BOOL PostMessageA(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
  return host::win::post(hwnd, message, wparam, lparam, nullptr) ? TRUE : FALSE;
}

BOOL PostMessagePayload(HWND hwnd, UINT message, WPARAM wparam, std::shared_ptr<void> payload) {
  return host::win::post(hwnd, message, wparam, 0, std::move(payload)) ? TRUE : FALSE;
}

// Calls the procedure at once, before anything queued, and returns its result. Must be called
// without the layer's mutex, as the handler may lock it.
LRESULT SendMessageA(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
  layer_t& l = layer();
  if (!l.on_main_thread()) {
    host::log("SendMessageA: message 0x%04X sent off the main thread; dropped", message);
    return 0;
  }
  WNDPROC proc = host::win::proc_of(l, hwnd);
  return proc ? proc(hwnd, message, wparam, lparam) : 0;
}

// ---- Timers -----------------------------------------------------------------------------

UINT_PTR SetTimer(HWND hwnd, UINT_PTR id, UINT elapse_ms, TIMERPROC proc) {
  layer_t& l = layer();
  std::lock_guard lock(l.mutex);
  if (hwnd && !l.find(hwnd)) return 0;
  if (!hwnd && !proc) return 0;
  // An interval of 0 becomes 1 ms; otherwise the timer would be due at every look and the loop
  // would never wait.
  const UINT interval = std::max<UINT>(elapse_ms, 1);
  const std::uint64_t due = l.backend().now_ms() + interval;
  for (auto& t : l.timers) {
    // A timer with the same window and id is restarted with the new interval and callback, not
    // added twice.
    if (t.hwnd == hwnd && t.id == id) {
      t.interval = interval;
      t.due = due;
      t.proc = proc;
      return hwnd ? id : t.id;
    }
  }
  // A new thread timer ignores the id passed in and gets the next number, so KillTimer needs the
  // returned value.
  if (!hwnd) id = l.next_thread_timer++;
  l.timers.push_back({hwnd, id, interval, due, proc});
  return hwnd ? (id ? id : 1) : id;
}

// Ticks are not queued, so once the timer is gone no leftover WM_TIMER from it turns up later.
BOOL KillTimer(HWND hwnd, UINT_PTR id) {
  layer_t& l = layer();
  std::lock_guard lock(l.mutex);
  const auto n = std::erase_if(
      l.timers, [&](const host::win::timer_t& t) { return t.hwnd == hwnd && t.id == id; });
  return n ? TRUE : FALSE;
}

// ---- Raw input ------------------------------------------------------------------------------

BOOL RegisterRawInputDevices(const RAWINPUTDEVICE* devices, UINT count, UINT size) {
  if (!devices || count == 0 || size != sizeof(RAWINPUTDEVICE)) return FALSE;
  layer_t& l = layer();
  std::lock_guard lock(l.mutex);
  for (UINT i = 0; i < count; ++i) {
    // Only the mouse has reports here.
    if (devices[i].usUsagePage != 1 || devices[i].usUsage != 2) return FALSE;
    // Switches the raw mouse reports on, or off with RIDEV_REMOVE. The flag is part of the input
    // state handed to translate_event.
    l.raw_mouse = (devices[i].dwFlags & RIDEV_REMOVE) == 0;
  }
  return TRUE;
}

// Meant to be called twice: with null data it stores the needed size and returns 0, then with a
// buffer it copies the report and returns its size. The handle is the report's address, so the
// report must still be alive.
UINT GetRawInputData(HRAWINPUT raw, UINT command, LPVOID data, UINT* size, UINT header_size) {
  if (!raw || !size || command != RID_INPUT || header_size != sizeof(RAWINPUTHEADER)) return static_cast<UINT>(-1);
  const auto* report = reinterpret_cast<const RAWINPUT*>(raw);
  const UINT need = report->header.dwSize;
  if (!data) {
    *size = need;
    return 0;
  }
  if (*size < need) {
    *size = need;
    // The needed size has been stored, so the caller can enlarge its buffer and try again.
    return static_cast<UINT>(-1);
  }
  std::memcpy(data, report, need);
  return need;
}

// ---- Cursor -----------------------------------------------------------------------------------

namespace {
// The screen position of a window's client area: below the menu strip of the
// game window, where the window system (or, headless, the layer's record of
// the window) has put it; message-only targets sit at the screen origin.
void client_area_origin(layer_t& l, HWND hwnd, int& ox, int& oy) {
  ox = oy = 0;
  int x = 0, y = 0, inset = 0;
  {
    std::lock_guard lock(l.mutex);
    target_t* t = l.find(hwnd);
    if (!t || hwnd != l.os_window) return;
    x = t->x;
    y = t->y;
    inset = t->top_inset;
  }
  // Called after the mutex is released. A back end that does not place windows leaves the position
  // recorded by SetWindowPos in force. With an origin of (100, 50) and a strip of 22 rows the
  // client area starts at (100, 72).
  if (l.backend().places_window()) l.backend().client_origin(x, y);
  ox = x;
  oy = y + inset;
}

// Moves a point by the window's client origin (sign 1) or back (sign -1).
BOOL shift_by_client_origin(HWND hwnd, POINT* point, int sign) {
  layer_t& l = layer();
  if (!point || !IsWindow(hwnd)) return FALSE;
  int ox = 0;
  int oy = 0;
  client_area_origin(l, hwnd, ox, oy);
  // A point at the end of the numbers stays there rather than wrapping.
  const auto shifted = [](LONG v, std::int64_t by) {
    return static_cast<LONG>(std::clamp<std::int64_t>(v + by, std::numeric_limits<LONG>::min(),
                                                      std::numeric_limits<LONG>::max()));
  };
  point->x = shifted(point->x, std::int64_t{sign} * ox);
  point->y = shifted(point->y, std::int64_t{sign} * oy);
  return TRUE;
}
}  // namespace

// Prefers the back end's screen position. Failing that, it adds the last client position from the
// events to the client origin.
BOOL GetCursorPos(POINT* point) {
  if (!point) return FALSE;
  layer_t& l = layer();
  int gx = 0;
  int gy = 0;
  if (l.backend().global_mouse(gx, gy)) {
    *point = POINT{gx, gy};
    return TRUE;
  }
  int ox = 0;
  int oy = 0;
  client_area_origin(l, l.os_window, ox, oy);
  std::lock_guard lock(l.mutex);
  *point = POINT{ox + l.mouse_x, oy + l.mouse_y};
  return TRUE;
}

BOOL ScreenToClient(HWND hwnd, POINT* point) { return shift_by_client_origin(hwnd, point, -1); }
BOOL ClientToScreen(HWND hwnd, POINT* point) { return shift_by_client_origin(hwnd, point, 1); }

BOOL SetCursorPos(int x, int y) {
  layer_t& l = layer();
  int ox = 0;
  int oy = 0;
  client_area_origin(l, l.os_window, ox, oy);
  // The inverse of GetCursorPos: the back end is given client units. The new position is recorded
  // just if the move worked, so a read right afterwards agrees with it before any motion event
  // arrives.
  if (!l.backend().warp_mouse(x - ox, y - oy)) return FALSE;
  std::lock_guard lock(l.mutex);
  l.mouse_x = x - ox;
  l.mouse_y = y - oy;
  return TRUE;
}

namespace {
// A system cursor's handle is its resource id, as LoadCursorA hands it out.
HCURSOR system_cursor(LPCSTR name) { return reinterpret_cast<HCURSOR>(const_cast<char*>(name)); }
int shape_of(HCURSOR cursor) { return static_cast<int>(reinterpret_cast<ULONG_PTR>(cursor)); }

// What the back end shows follows from the system cursor and the device's
// picture; it is asked only when that changes.
void apply_cursor(layer_t& l) {
  // The device's picture wins over the system cursor, but it must be both set and shown. A null
  // system cursor gives shape 0.
  const int shape = l.cursor.picture_shown && l.cursor.picture_set ? host::win::backend_t::kPictureCursor
                                                                    : shape_of(l.cursor.system);
  // shown starts at -2, so the first call gets through to the back end.
  if (shape == l.cursor.shown) return;
  l.cursor.shown = shape;
  l.backend().show_cursor(shape);
}
}  // namespace

HCURSOR LoadCursorA(HINSTANCE, LPCSTR name) {
  for (LPCSTR known : {IDC_ARROW, IDC_CROSS, IDC_HAND})
    if (name == known) return system_cursor(known);
  return nullptr;
}

HCURSOR GetCursor() { return layer().cursor.system; }

HCURSOR SetCursor(HCURSOR cursor) {
  layer_t& l = layer();
  const HCURSOR previous = l.cursor.system;
  l.cursor.system = cursor;
  apply_cursor(l);
  return previous;
}

namespace host::win {

void set_picture_cursor(const BYTE* pixels, UINT width, UINT height, UINT pitch, UINT hot_x, UINT hot_y) {
  layer_t& l = layer();
  // Handed over on every call, because apply_cursor sees no change when one picture replaces
  // another that is already showing.
  l.backend().set_picture_cursor(pixels, static_cast<int>(width), static_cast<int>(height), static_cast<int>(pitch),
                                 static_cast<int>(hot_x), static_cast<int>(hot_y));
  l.cursor.picture_set = true;
  apply_cursor(l);
}

void set_full_screen(HWND hwnd, bool on) {
  layer_t* l = nullptr;
  {
    std::lock_guard lock(g_init_mutex);
    // Reads g_layer directly, since layer() would create a new layer if this came after shutdown.
    l = g_layer;
  }
  if (!l) return;
  bool topmost = false;
  {
    std::lock_guard lock(l->mutex);
    target_t* t = l->find(hwnd);
    if (!t || !t->os_window || t->full_screen == on) return;
    t->full_screen = on;
    topmost = (t->ex_style & WS_EX_TOPMOST) != 0;
  }
  l->backend().set_full_screen(on);
  // SetWindowPos and SetWindowLongA merely record the topmost style during full screen; here the
  // recorded state is put into effect.
  if (!on) l->backend().set_topmost(topmost);
}

void show_picture_cursor(bool show) {
  // A device that goes after the window layer has nothing left to hide.
  layer_t* l = nullptr;
  {
    std::lock_guard lock(g_init_mutex);
    l = g_layer;
  }
  if (!l) return;
  l->cursor.picture_shown = show;
  apply_cursor(*l);
}

}  // namespace host::win

// ---- Keys and accelerators ----------------------------------------------------------------

SHORT GetAsyncKeyState(int vk) {
  if (vk <= 0 || vk > 0xFF) return 0;
  layer_t& l = layer();
  std::lock_guard lock(l.mutex);
  bool down = l.keys[vk];
  // Left and right keys are not told apart: either one reports the shared key, so with one Shift
  // held both VK_LSHIFT and VK_RSHIFT read as down.
  if (vk == VK_LSHIFT || vk == VK_RSHIFT) down = l.keys[VK_SHIFT];
  if (vk == VK_LCONTROL || vk == VK_RCONTROL) down = l.keys[VK_CONTROL];
  if (vk == VK_LMENU || vk == VK_RMENU) down = l.keys[VK_MENU];
  // Sets the top bit alone, which makes the value negative. The low bit that marks a press since
  // the last call is not supported.
  return down ? static_cast<SHORT>(0x8000) : 0;
}

SHORT GetKeyState(int vk) { return GetAsyncKeyState(vk); }

// Copies the entries, so the caller's array may go; the table is freed by DestroyAcceleratorTable.
HACCEL CreateAcceleratorTableA(const ACCEL* entries, int count) {
  if (!entries || count <= 0) return nullptr;
  auto* table = new HACCEL__;
  table->entries.assign(entries, entries + count);
  return table;
}

BOOL DestroyAcceleratorTable(HACCEL table) {
  if (!table) return FALSE;
  delete table;
  return TRUE;
}

int TranslateAcceleratorA(HWND hwnd, HACCEL table, MSG* msg) {
  if (!hwnd || !table || !msg) return 0;
  if (msg->message != WM_KEYDOWN && msg->message != WM_SYSKEYDOWN) return 0;
  // Taken from the message, so a modifier released between the press and this call still counts.
  const BYTE mods = msg->modifiers & (FSHIFT | FCONTROL | FALT);
  for (const ACCEL& a : table->entries) {
    if (!(a.fVirt & FVIRTKEY) || a.key != msg->wParam) continue;
    // The modifiers must match exactly: an entry for Ctrl+S does not fire on Ctrl+Shift+S.
    if ((a.fVirt & (FSHIFT | FCONTROL | FALT)) != mods) continue;
    if (msg->press) {
      layer_t& l = layer();
      std::lock_guard lock(l.mutex);
      // Marks the press as used up, and the characters it has already queued are removed below, so
      // the key that ran a command does not also type a letter. The lock ends with this block,
      // before the command is sent.
      l.swallowed_press = msg->press;
      const DWORD press = msg->press;
      std::erase_if(l.input, [press](const MSG& m) {
        return m.press == press && (m.message == WM_CHAR || m.message == WM_SYSCHAR);
      });
    }
    // The high word 1 tells the handler that the command came from an accelerator: command 40
    // arrives as 0x10028. The table is not touched after this, so the handler may destroy it.
    SendMessageA(hwnd, WM_COMMAND, MAKEWPARAM(a.cmd, 1), 0);
    return 1;
  }
  return 0;
}

// ---- Shell ------------------------------------------------------------------------------

HINSTANCE ShellExecuteA(HWND, LPCSTR verb, LPCSTR file, LPCSTR, LPCSTR, int) {
  if (verb && *verb && std::strcmp(verb, "open") != 0) {
    host::log("ShellExecuteA: verb \"%s\" is not supported", verb);
    return reinterpret_cast<HINSTANCE>(SE_ERR_ACCESSDENIED);
  }
  if (!file || !host::win::open_url(file)) return reinterpret_cast<HINSTANCE>(SE_ERR_ACCESSDENIED);
  // Callers of ShellExecuteA take a value above 32 as success; 42 is just such a value and not a
  // real handle.
  return reinterpret_cast<HINSTANCE>(static_cast<INT_PTR>(42));
}

// ---- Geometry -----------------------------------------------------------------------------

namespace {

RECT display_rect(host::win::backend_t& b, int index) {
  RECT r{};
  b.display_bounds(index, r.left, r.top, r.right, r.bottom);
  return r;
}

// One more than the index, so the first monitor's handle is not null. The functions that take a
// handle subtract it again.
HMONITOR monitor_handle(int index) { return reinterpret_cast<HMONITOR>(static_cast<std::uintptr_t>(index + 1)); }

// The distance from a point to a rectangle (0 inside), for the nearest monitor.
// Squared in double: the distances of extreme rectangles pass 2^32.
double distance_to(const RECT& r, int x, int y) {
  // Widened first, so the differences cannot overflow. For a rectangle from 0 to 1920 and x =
  // 2000, dx is 80.
  const long long px = x, py = y;
  const auto dx = static_cast<double>(px < r.left ? r.left - px : px > r.right ? px - r.right : 0);
  const auto dy = static_cast<double>(py < r.top ? r.top - py : py > r.bottom ? py - r.bottom : 0);
  return dx * dx + dy * dy;
}

// Picks the display that shares the largest area with the rectangle; with equal areas the lower
// index wins. With no overlap the flags decide: null, the first display, or the one nearest the
// rectangle's centre.
HMONITOR monitor_for(const RECT& rect, DWORD flags) {
  host::win::backend_t& b = layer().backend();
  const int count = std::max(b.display_count(), 1);
  long long best_area = 0;
  int best = -1;
  for (int i = 0; i < count; ++i) {
    const RECT d = display_rect(b, i);
    // In 64 bits: a stored rectangle may hold any corners, even reversed ones.
    const long long w = static_cast<long long>(std::min(d.right, rect.right)) - std::max(d.left, rect.left);
    const long long h = static_cast<long long>(std::min(d.bottom, rect.bottom)) - std::max(d.top, rect.top);
    // Both sides are tested, since two negative ones would multiply to a positive area. A window
    // from 1800 to 2000 over displays 0 to 1920 and 1920 to 3840 has 120 columns on the first and
    // 80 on the second, so the first is chosen.
    if (w > 0 && h > 0 && w * h > best_area) {
      best_area = w * h;
      best = i;
    }
  }
  if (best >= 0) return monitor_handle(best);
  if (flags == MONITOR_DEFAULTTONULL) return nullptr;
  if (flags == MONITOR_DEFAULTTOPRIMARY) return monitor_handle(0);
  const int cx = static_cast<int>((static_cast<long long>(rect.left) + rect.right) / 2);
  const int cy = static_cast<int>((static_cast<long long>(rect.top) + rect.bottom) / 2);
  double nearest = -1;
  for (int i = 0; i < count; ++i) {
    const double d = distance_to(display_rect(b, i), cx, cy);
    if (nearest < 0 || d < nearest) {
      nearest = d;
      best = i;
    }
  }
  return monitor_handle(std::max(best, 0));
}

}  // namespace

int GetSystemMetrics(int index) {
  const RECT primary = display_rect(layer().backend(), 0);
  switch (index) {
    case SM_CXSCREEN: return primary.right - primary.left;
    case SM_CYSCREEN: return primary.bottom - primary.top;
    case SM_CXVSCROLL:
    case SM_CYVSCROLL: return 17;
    case SM_CXDRAG:
    case SM_CYDRAG: return 4;
    default: return 0;
  }
}

HMONITOR MonitorFromRect(const RECT* rect, DWORD flags) {
  if (!rect) return nullptr;
  return monitor_for(*rect, flags);
}

HMONITOR MonitorFromWindow(HWND hwnd, DWORD flags) {
  RECT r{};
  if (!GetWindowRect(hwnd, &r)) return flags == MONITOR_DEFAULTTONULL ? nullptr : monitor_handle(0);
  return monitor_for(r, flags);
}

HRESULT GetDpiForMonitor(HMONITOR monitor, MONITOR_DPI_TYPE, UINT* x, UINT* y) {
  host::win::backend_t& b = layer().backend();
  const auto index = static_cast<int>(reinterpret_cast<std::uintptr_t>(monitor)) - 1;
  // The handle is checked against the present display count, so one kept from before a display was
  // removed can fail here.
  if (!x || !y || index < 0 || index >= std::max(b.display_count(), 1)) return E_INVALIDARG;
  float horizontal = 0.0f, vertical = 0.0f;
  if (!b.display_dpi(index, horizontal, vertical)) return E_FAIL;
  *x = static_cast<UINT>(std::lround(horizontal));
  *y = static_cast<UINT>(std::lround(vertical));
  return S_OK;
}

BOOL GetMonitorInfoA(HMONITOR monitor, MONITORINFO* info) {
  host::win::backend_t& b = layer().backend();
  const auto index = static_cast<int>(reinterpret_cast<std::uintptr_t>(monitor)) - 1;
  if (!info || index < 0 || index >= std::max(b.display_count(), 1)) return FALSE;
  info->rcMonitor = display_rect(b, index);
  // The work area is the whole monitor: no task bar or panel is taken off.
  info->rcWork = info->rcMonitor;
  info->dwFlags = index == 0 ? 1u : 0u;
  return TRUE;
}

BOOL GetWindowRect(HWND hwnd, RECT* rect) {
  layer_t& l = layer();
  int ox = 0, oy = 0;
  bool os = false;
  {
    std::lock_guard lock(l.mutex);
    target_t* t = l.find(hwnd);
    if (!t || !rect) return FALSE;
    *rect = RECT{t->x, t->y, t->x + t->width, t->y + t->height + t->top_inset};
    os = t->os_window;
  }
  // The window manager may have moved the window: its client origin says
  // where. The rectangle's corner is the place to ask for to keep it there:
  // a window manager puts its frame's corner, not the client's, at the place
  // asked for, so a place read as the client's would creep by the frame at
  // every start.
  if (os && l.backend().places_window()) {
    int left = 0, top = 0;
    l.backend().client_origin(ox, oy);
    l.backend().frame_offset(left, top);
    const int w = rect->right - rect->left, h = rect->bottom - rect->top;
    *rect = RECT{ox - left, oy - top, ox - left + w, oy - top + h};
  }
  return TRUE;
}

BOOL SetWindowPos(HWND hwnd, HWND after, int x, int y, int width, int height, UINT flags) {
  layer_t& l = layer();
  bool os = false;
  int nx = 0, ny = 0, nw = 0, nh = 0, inset = 0;
  bool resized = false, full_screen = false;
  {
    std::lock_guard lock(l.mutex);
    target_t* t = l.find(hwnd);
    if (!t) return FALSE;
    if (!(flags & SWP_NOMOVE)) {
      t->x = x;
      t->y = y;
    }
    if (!(flags & SWP_NOSIZE)) {
      // The height passed in includes the menu strip and the stored one does not: 502 with 22 rows
      // is kept as 480. The rows are added again for the back end below.
      const int w = std::max(width, 0), h = std::max(height - t->top_inset, 0);
      resized = w != t->width || h != t->height;
      t->width = w;
      t->height = h;
    }
    if (!(flags & SWP_NOZORDER) && (after == HWND_TOPMOST || after == HWND_NOTOPMOST)) {
      // Recorded even in full screen, where the back end is not told; set_full_screen applies it
      // on the way back.
      if (after == HWND_TOPMOST)
        t->ex_style |= WS_EX_TOPMOST;
      else
        t->ex_style &= ~WS_EX_TOPMOST;
    }
    os = t->os_window;
    full_screen = t->full_screen;
    nx = t->x;
    ny = t->y;
    nw = t->width;
    nh = t->height;
    inset = t->top_inset;
  }
  if (os) {
    if (!(flags & SWP_NOZORDER) && (after == HWND_TOPMOST || after == HWND_NOTOPMOST) && !full_screen)
      l.backend().set_topmost(after == HWND_TOPMOST);
    // Sent when either the place or the size is to change; the part that is not comes from the
    // stored values.
    if ((flags & (SWP_NOMOVE | SWP_NOSIZE)) != (SWP_NOMOVE | SWP_NOSIZE))
      l.backend().set_window_rect(nx, ny, nw, nh + inset);
  }
  // Sent after the lock is released, since the handler may call back in, and just for a real
  // change of size, so a handler that sets the same size again does not recurse.
  if (resized) SendMessageA(hwnd, WM_SIZE, SIZE_RESTORED, MAKELPARAM(nw, nh));
  return TRUE;
}

LONG GetWindowLongA(HWND hwnd, int index) {
  layer_t& l = layer();
  std::lock_guard lock(l.mutex);
  target_t* t = l.find(hwnd);
  if (!t) return 0;
  if (index == GWL_STYLE) return static_cast<LONG>(t->style);
  if (index == GWL_EXSTYLE) return static_cast<LONG>(t->ex_style);
  return 0;
}

LONG SetWindowLongA(HWND hwnd, int index, LONG value) {
  layer_t& l = layer();
  LONG before = 0;
  bool os = false, full_screen = false;
  DWORD style = 0, ex_style = 0;
  {
    std::lock_guard lock(l.mutex);
    target_t* t = l.find(hwnd);
    if (!t) return 0;
    // Unlike SetWindowLongPtrA, this knows just the two style words. A new style does not turn a
    // message target into the game window or back, as os_window stays as it was.
    if (index == GWL_STYLE) {
      before = static_cast<LONG>(t->style);
      t->style = static_cast<DWORD>(value);
    } else if (index == GWL_EXSTYLE) {
      before = static_cast<LONG>(t->ex_style);
      t->ex_style = static_cast<DWORD>(value);
    } else {
      return 0;
    }
    os = t->os_window;
    full_screen = t->full_screen;
    style = t->style;
    ex_style = t->ex_style;
  }
  if (os) {
    // WS_CAPTION is made of two bits, so the whole mask is compared: a window with a mere border
    // does not get a title bar.
    l.backend().set_decorated((style & WS_CAPTION) == WS_CAPTION && !(style & WS_POPUP));
    if (!full_screen) l.backend().set_topmost((ex_style & WS_EX_TOPMOST) != 0);
  }
  return before;
}

BOOL AdjustWindowRectEx(RECT* rect, DWORD, BOOL has_menu, DWORD) {
  if (!rect) return FALSE;
  // Just the menu strip is added, matching SetWindowPos, which takes it off again: a 480-row
  // client at top 0 gets a top of -22 and so a height of 502. The frame is not counted.
  if (has_menu) rect->top -= host::win::menu_strip_rows();
  return TRUE;
}

BOOL SetForegroundWindow(HWND hwnd) {
  layer_t& l = layer();
  bool os = false;
  {
    std::lock_guard lock(l.mutex);
    target_t* t = l.find(hwnd);
    if (!t) return FALSE;
    os = t->os_window;
  }
  if (os) l.backend().raise();
  return TRUE;
}

namespace host::win {

namespace {
int g_menu_strip_rows = 22;
}

void set_pointer_taken(bool (*taken)()) {
  g_pointer_taken = taken;
  // Forgets presses taken under the former callback, so their releases are no longer held back
  // from the game.
  std::fill(std::begin(g_taken_buttons), std::end(g_taken_buttons), false);
}

int menu_strip_rows() { return g_menu_strip_rows; }
void set_menu_strip_rows(int rows) { g_menu_strip_rows = std::max(rows, 0); }

// Changes the rows above the client area and keeps the client size, so the whole window grows or
// shrinks: 640 by 480 with 22 rows asks the back end for 640 by 502. No WM_SIZE is sent.
void set_client_top_inset(HWND hwnd, int rows) {
  layer_t& l = layer();
  bool os = false;
  int w = 0, h = 0, x = 0, y = 0;
  {
    std::lock_guard lock(l.mutex);
    target_t* t = l.find(hwnd);
    if (!t || t->top_inset == rows) return;
    t->top_inset = std::max(rows, 0);
    os = t->os_window;
    w = t->width;
    h = t->height;
    x = t->x;
    y = t->y;
  }
  if (os) {
    l.backend().set_top_inset(rows);
    l.backend().set_window_rect(x, y, w, h + rows);
  }
}

int client_top_inset(HWND hwnd) {
  layer_t& l = layer();
  std::lock_guard lock(l.mutex);
  target_t* t = l.find(hwnd);
  return t ? t->top_inset : 0;
}

void reset_text_input() { layer().backend().reset_text_input(); }

// True while any timer is set, whether or not it is due.
bool timer_pending() {
  layer_t& l = layer();
  std::lock_guard lock(l.mutex);
  return !l.timers.empty();
}

}  // namespace host::win
