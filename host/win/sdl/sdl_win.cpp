#include "host/win/sdl/sdl_win.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "host/base/host_log.h"
#include "host/win/win.h"

namespace host::win::sdl {
namespace {

struct key_t {
  int vk;
  int scan;
  bool extended;
};

// US-layout virtual keys with the Japanese keyboard's extra keys; the scan
// codes are the PC set-1 codes Windows reports in bits 16-23 of lParam.
const std::map<int, key_t>& key_table() {
  static const std::map<int, key_t> table = [] {
    std::map<int, key_t> t;
    static const int letter_scans[26] = {0x1E, 0x30, 0x2E, 0x20, 0x12, 0x21, 0x22, 0x23, 0x17,
                                         0x24, 0x25, 0x26, 0x32, 0x31, 0x18, 0x19, 0x10, 0x13,
                                         0x1F, 0x14, 0x16, 0x2F, 0x11, 0x2D, 0x15, 0x2C};
    for (int i = 0; i < 26; ++i) t[SDL_SCANCODE_A + i] = {'A' + i, letter_scans[i], false};
    for (int i = 0; i < 9; ++i) t[SDL_SCANCODE_1 + i] = {'1' + i, 0x02 + i, false};
    t[SDL_SCANCODE_0] = {'0', 0x0B, false};
    for (int i = 0; i < 10; ++i) t[SDL_SCANCODE_F1 + i] = {VK_F1 + i, 0x3B + i, false};
    t[SDL_SCANCODE_F11] = {VK_F11, 0x57, false};
    t[SDL_SCANCODE_F12] = {VK_F12, 0x58, false};
    static const int pad_scans[9] = {0x4F, 0x50, 0x51, 0x4B, 0x4C, 0x4D, 0x47, 0x48, 0x49};
    for (int i = 0; i < 9; ++i) t[SDL_SCANCODE_KP_1 + i] = {VK_NUMPAD1 + i, pad_scans[i], false};
    const std::pair<int, key_t> rest[] = {
        {SDL_SCANCODE_RETURN, {VK_RETURN, 0x1C, false}},
        {SDL_SCANCODE_ESCAPE, {VK_ESCAPE, 0x01, false}},
        {SDL_SCANCODE_BACKSPACE, {VK_BACK, 0x0E, false}},
        {SDL_SCANCODE_TAB, {VK_TAB, 0x0F, false}},
        {SDL_SCANCODE_SPACE, {VK_SPACE, 0x39, false}},
        {SDL_SCANCODE_MINUS, {VK_OEM_MINUS, 0x0C, false}},
        {SDL_SCANCODE_EQUALS, {VK_OEM_PLUS, 0x0D, false}},
        {SDL_SCANCODE_LEFTBRACKET, {VK_OEM_4, 0x1A, false}},
        {SDL_SCANCODE_RIGHTBRACKET, {VK_OEM_6, 0x1B, false}},
        {SDL_SCANCODE_BACKSLASH, {VK_OEM_5, 0x2B, false}},
        {SDL_SCANCODE_SEMICOLON, {VK_OEM_1, 0x27, false}},
        {SDL_SCANCODE_APOSTROPHE, {VK_OEM_7, 0x28, false}},
        {SDL_SCANCODE_GRAVE, {VK_OEM_3, 0x29, false}},
        {SDL_SCANCODE_COMMA, {VK_OEM_COMMA, 0x33, false}},
        {SDL_SCANCODE_PERIOD, {VK_OEM_PERIOD, 0x34, false}},
        {SDL_SCANCODE_SLASH, {VK_OEM_2, 0x35, false}},
        {SDL_SCANCODE_CAPSLOCK, {VK_CAPITAL, 0x3A, false}},
        {SDL_SCANCODE_PRINTSCREEN, {VK_SNAPSHOT, 0x37, true}},
        {SDL_SCANCODE_SCROLLLOCK, {VK_SCROLL, 0x46, false}},
        {SDL_SCANCODE_PAUSE, {VK_PAUSE, 0x45, false}},
        {SDL_SCANCODE_INSERT, {VK_INSERT, 0x52, true}},
        {SDL_SCANCODE_HOME, {VK_HOME, 0x47, true}},
        {SDL_SCANCODE_PAGEUP, {VK_PRIOR, 0x49, true}},
        {SDL_SCANCODE_DELETE, {VK_DELETE, 0x53, true}},
        {SDL_SCANCODE_END, {VK_END, 0x4F, true}},
        {SDL_SCANCODE_PAGEDOWN, {VK_NEXT, 0x51, true}},
        {SDL_SCANCODE_RIGHT, {VK_RIGHT, 0x4D, true}},
        {SDL_SCANCODE_LEFT, {VK_LEFT, 0x4B, true}},
        {SDL_SCANCODE_DOWN, {VK_DOWN, 0x50, true}},
        {SDL_SCANCODE_UP, {VK_UP, 0x48, true}},
        {SDL_SCANCODE_NUMLOCKCLEAR, {VK_NUMLOCK, 0x45, true}},
        {SDL_SCANCODE_KP_DIVIDE, {VK_DIVIDE, 0x35, true}},
        {SDL_SCANCODE_KP_MULTIPLY, {VK_MULTIPLY, 0x37, false}},
        {SDL_SCANCODE_KP_MINUS, {VK_SUBTRACT, 0x4A, false}},
        {SDL_SCANCODE_KP_PLUS, {VK_ADD, 0x4E, false}},
        {SDL_SCANCODE_KP_ENTER, {VK_RETURN, 0x1C, true}},
        {SDL_SCANCODE_KP_0, {VK_NUMPAD0, 0x52, false}},
        {SDL_SCANCODE_KP_PERIOD, {VK_DECIMAL, 0x53, false}},
        {SDL_SCANCODE_NONUSBACKSLASH, {VK_OEM_102, 0x56, false}},
        {SDL_SCANCODE_APPLICATION, {VK_APPS, 0x5D, true}},
        {SDL_SCANCODE_INTERNATIONAL1, {VK_OEM_102, 0x73, false}},
        {SDL_SCANCODE_INTERNATIONAL2, {VK_KANA, 0x70, false}},
        {SDL_SCANCODE_INTERNATIONAL3, {VK_OEM_5, 0x7D, false}},
        {SDL_SCANCODE_INTERNATIONAL4, {VK_CONVERT, 0x79, false}},
        {SDL_SCANCODE_INTERNATIONAL5, {VK_NONCONVERT, 0x7B, false}},
        {SDL_SCANCODE_LCTRL, {VK_CONTROL, 0x1D, false}},
        {SDL_SCANCODE_RCTRL, {VK_CONTROL, 0x1D, true}},
        {SDL_SCANCODE_LSHIFT, {VK_SHIFT, 0x2A, false}},
        {SDL_SCANCODE_RSHIFT, {VK_SHIFT, 0x36, false}},
        {SDL_SCANCODE_LALT, {VK_MENU, 0x38, false}},
        {SDL_SCANCODE_RALT, {VK_MENU, 0x38, true}},
        {SDL_SCANCODE_LGUI, {VK_LWIN, 0x5B, true}},
        {SDL_SCANCODE_RGUI, {VK_RWIN, 0x5C, true}},
    };
    for (const auto& [code, key] : rest) t[code] = key;
    return t;
  }();
  return table;
}

int to_button(Uint8 sdl_button) {
  switch (sdl_button) {
    case SDL_BUTTON_RIGHT: return event_t::right;
    case SDL_BUTTON_MIDDLE: return event_t::middle;
    case SDL_BUTTON_X1: return event_t::x1;
    case SDL_BUTTON_X2: return event_t::x2;
    default: return event_t::left;
  }
}

SDL_Window* g_window = nullptr;
std::vector<std::pair<int, event_observer_t>> g_observers;
int g_next_observer = 1;

class sdl_backend_t final : public backend_t {
 public:
  bool start() {
    // Japanese text is composed in the input method's own window (its
    // composition and candidates), and the committed text arrives as text
    // input; the game's text fields show only what was committed.
    SDL_SetHint(SDL_HINT_IME_SHOW_UI, "1");
    if (SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
      host::log("SDL_InitSubSystem: %s", SDL_GetError());
      return false;
    }
    // SDL falls back to a window no one sees when the display cannot be
    // opened; the program would then wait for clicks that cannot come. Only
    // a driver asked for by name may draw nowhere.
    const char* driver = SDL_GetCurrentVideoDriver();
    if (!std::getenv("SDL_VIDEODRIVER") && driver &&
        (std::strcmp(driver, "offscreen") == 0 || std::strcmp(driver, "dummy") == 0)) {
      host::log("host::win: the display \"%s\" cannot be opened", display_name().c_str());
      return false;  // the destructor quits the subsystem
    }
    wake_type_ = SDL_RegisterEvents(1);
    return true;
  }
  ~sdl_backend_t() override {
    release_window();
    free_cursors();
    SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
  }

  const char* name() const override { return "sdl"; }

  void poll(std::vector<event_t>& out) override {
    SDL_Event e;
    const std::uint32_t id = g_window && !retired_ ? SDL_GetWindowID(g_window) : 0;
    while (SDL_PollEvent(&e)) {
      if (wake_type_ != static_cast<Uint32>(-1) && e.type == wake_type_) continue;
      for (const auto& observer : std::vector(g_observers)) observer.second(e);
      event_t ev;
      if (!sdl_translate_event(e, id, ev)) continue;
      if (ev.kind == event_t::mouse_wheel) global_mouse(ev.x, ev.y);
      // The menu strip's rows are not the client area: positions are
      // reported below it, and presses on it belong to the menus.
      if (ev.kind == event_t::mouse_move || ev.kind == event_t::mouse_down || ev.kind == event_t::mouse_up) {
        ev.y -= top_inset_;
        if (ev.y < 0 && ev.kind != event_t::mouse_move) continue;
        ev.x = to_game_units(ev.x, shown_.width, game_.width);
        ev.y = to_game_units(ev.y, shown_.height, game_.height);
        ev.dx = to_game_units(ev.dx, shown_.width, game_.width);
        ev.dy = to_game_units(ev.dy, shown_.height, game_.height);
      } else if (ev.kind == event_t::resized) {
        ev.height = std::max(ev.height - top_inset_, 0);
        if (ev.width == shown_.width && ev.height == shown_.height) {
          // The size the window was fitted to: the game's own size.
          ev.width = game_.width;
          ev.height = game_.height;
        } else {
          // Sized by the window system (full screen, a window manager):
          // drawn and pointed at one to one until the game sizes it again.
          game_ = shown_ = client_fit_t{ev.width, ev.height};
        }
      }
      if (ev.kind == event_t::resized || ev.kind == event_t::restored) apply_decoration();
      out.push_back(std::move(ev));
    }
  }

  void wait(int timeout_ms) override {
    if (timeout_ms < 0)
      SDL_WaitEvent(nullptr);
    else
      SDL_WaitEventTimeout(nullptr, timeout_ms);
  }

  void wake() override {
    if (wake_type_ == static_cast<Uint32>(-1)) return;
    SDL_Event e{};
    e.type = wake_type_;
    SDL_PushEvent(&e);
  }

  std::uint64_t now_ms() override { return SDL_GetTicks64(); }

  bool create_window(const std::string& title, int width, int height, bool visible) override {
    if (g_window && !retired_) return false;
    release_window();
    // The GPU back end draws into this window with an OpenGL 3.3 core context;
    // some platforms choose the window's pixel format at creation.
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
    SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 8);
    const Uint32 flags = SDL_WINDOW_OPENGL | (visible ? SDL_WINDOW_SHOWN : SDL_WINDOW_HIDDEN);
    decorated_ = true;
    game_ = client_fit_t{std::max(width, 1), std::max(height, 1)};
    shown_ = fit(0, game_);
    g_window = SDL_CreateWindow(title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, shown_.width,
                                shown_.height + top_inset_, flags);
    if (!g_window) {
      host::log("SDL_CreateWindow: %s", SDL_GetError());
      return false;
    }
    // The frame is known once the window exists: fitted again with it.
    const client_fit_t framed = fit(SDL_GetWindowDisplayIndex(g_window), game_);
    if (framed.width != shown_.width || framed.height != shown_.height) {
      shown_ = framed;
      SDL_SetWindowSize(g_window, shown_.width, shown_.height + top_inset_);
      SDL_SetWindowPosition(g_window, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED);
    }
    note_fit();
    return true;
  }

  // Says once per size that the window is shown smaller than the game's size.
  void note_fit() {
    if (shown_.width == game_.width && shown_.height == game_.height) return;
    if (shown_.width == noted_.width && shown_.height == noted_.height) return;
    noted_ = shown_;
    host::log("host::win: a client area of %d x %d does not fit the display; shown at %d x %d", game_.width,
              game_.height, shown_.width, shown_.height);
  }

  // The shown client size of a client of the game's size on a display (its
  // work area less the window's frame and the menu strip).
  client_fit_t fit(int display, client_fit_t game) const {
    SDL_Rect work{0, 0, 0, 0};
    if (SDL_GetDisplayUsableBounds(std::max(display, 0), &work) != 0 || work.w <= 0 || work.h <= 0) return game;
    int top = 0, left = 0, bottom = 0, right = 0;
    if (g_window) SDL_GetWindowBordersSize(g_window, &top, &left, &bottom, &right);
    return fit_client_area(game.width, game.height, work.w - left - right, work.h - top - bottom - top_inset_);
  }

  // The device (created on this window) is released after the window is
  // destroyed, as on Windows, and still needs a drawable to release its GL
  // objects: a destroyed window is only hidden, and freed when the layer
  // shuts down or a new window replaces it.
  void destroy_window() override {
    if (!g_window) return;
    SDL_HideWindow(g_window);
    retired_ = true;
  }

  void release_window() {
    if (g_window) SDL_DestroyWindow(g_window);
    g_window = nullptr;
    retired_ = false;
  }

  void show_window(int command) override {
    if (!g_window || retired_) return;
    switch (command) {
      case SW_HIDE: SDL_HideWindow(g_window); break;
      case SW_MINIMIZE:
      case SW_SHOWMINIMIZED:
      case SW_SHOWMINNOACTIVE: SDL_MinimizeWindow(g_window); break;
      case SW_MAXIMIZE: SDL_MaximizeWindow(g_window); break;
      case SW_SHOW:
      case SW_SHOWNA: SDL_ShowWindow(g_window); break;
      default:
        SDL_ShowWindow(g_window);
        if (SDL_GetWindowFlags(g_window) & SDL_WINDOW_MINIMIZED) SDL_RestoreWindow(g_window);
        break;
    }
  }

  void set_title(const std::string& title) override {
    if (g_window) SDL_SetWindowTitle(g_window, title.c_str());
  }

  void* native_window() override { return g_window; }

  void client_origin(int& x, int& y) override {
    x = y = 0;
    if (g_window) SDL_GetWindowPosition(g_window, &x, &y);
  }

  // The frame's left and top edges as the window manager told them (none
  // before it has, and none for a window without a frame or a window
  // manager).
  void frame_offset(int& left, int& top) override {
    left = top = 0;
    int t = 0, l = 0, b = 0, r = 0;
    if (g_window && !retired_ && SDL_GetWindowBordersSize(g_window, &t, &l, &b, &r) == 0) {
      left = std::max(l, 0);
      top = std::max(t, 0);
    }
  }

  // Screen positions within the window are in the game's units from its
  // client origin, as the layer's client origin and the pointer's client
  // position are.
  bool global_mouse(int& x, int& y) override {
    if (!g_window) return false;
    SDL_GetGlobalMouseState(&x, &y);
    int ox = 0, oy = 0;
    SDL_GetWindowPosition(g_window, &ox, &oy);
    oy += top_inset_;
    x = ox + to_game_units(x - ox, shown_.width, game_.width);
    y = oy + to_game_units(y - oy, shown_.height, game_.height);
    return true;
  }

  // Wayland lets no program move the pointer.
  bool warp_mouse(int x, int y) override {
    const char* driver = SDL_GetCurrentVideoDriver();
    if (!g_window || retired_ || (driver && std::string(driver) == "wayland")) return false;
    SDL_WarpMouseInWindow(g_window, to_shown_units(x, shown_.width, game_.width),
                          to_shown_units(y, shown_.height, game_.height) + top_inset_);
    return true;
  }

  void show_cursor(int shape) override {
    SDL_Cursor* cursor = shape == kPictureCursor ? picture_ : system_cursor(shape);
    picture_on_ = shape == kPictureCursor;
    if (cursor) SDL_SetCursor(cursor);
    SDL_ShowCursor(cursor ? SDL_ENABLE : SDL_DISABLE);
  }

  void set_picture_cursor(const std::uint8_t* pixels, int width, int height, int pitch, int hot_x,
                          int hot_y) override {
    SDL_Surface* image = SDL_CreateRGBSurfaceWithFormatFrom(const_cast<std::uint8_t*>(pixels), width, height, 32,
                                                            pitch, SDL_PIXELFORMAT_ARGB8888);
    SDL_Cursor* cursor = image ? SDL_CreateColorCursor(image, hot_x, hot_y) : nullptr;
    if (image) SDL_FreeSurface(image);
    // Off-screen video drivers have no cursor; the window goes on without one.
    if (!cursor) return;
    if (picture_on_) SDL_SetCursor(cursor);
    if (picture_) SDL_FreeCursor(picture_);
    picture_ = cursor;
  }

  int display_count() override { return std::max(SDL_GetNumVideoDisplays(), 1); }

  bool display_dpi(int index, float& horizontal, float& vertical) override {
    float diagonal = 0.0f, h = 0.0f, v = 0.0f;
    if (SDL_GetDisplayDPI(index, &diagonal, &h, &v) != 0 || !(h > 0.0f) || !(v > 0.0f)) return false;
    horizontal = h;
    vertical = v;
    return true;
  }

  void display_bounds(int index, int& left, int& top, int& right, int& bottom) override {
    SDL_Rect r{0, 0, 1920, 1080};
    if (SDL_GetDisplayBounds(index, &r) != 0) {
      SDL_DisplayMode mode;
      if (SDL_GetDesktopDisplayMode(0, &mode) == 0) r = SDL_Rect{0, 0, mode.w, mode.h};
    }
    left = r.x;
    top = r.y;
    right = r.x + r.w;
    bottom = r.y + r.h;
  }

  // A window that does not fit its display is shown smaller (see
  // fit_client_area) and kept inside the display's work area.
  void set_window_rect(int x, int y, int width, int height) override {
    if (!g_window || retired_) return;
    game_ = client_fit_t{std::max(width, 1), std::max(height - top_inset_, 1)};
    shown_ = fit(SDL_GetWindowDisplayIndex(g_window), game_);
    SDL_Rect work{0, 0, 0, 0};
    if (shown_.width != game_.width && SDL_GetDisplayUsableBounds(std::max(SDL_GetWindowDisplayIndex(g_window), 0), &work) == 0) {
      x = std::clamp(x, work.x, std::max(work.x, work.x + work.w - shown_.width));
      y = std::clamp(y, work.y, std::max(work.y, work.y + work.h - shown_.height - top_inset_));
    }
    // The place asked for is the frame's corner, as the place read back is.
    // A window manager puts the frame's corner there while it has not yet
    // told SDL the frame's size; once it has, SDL puts the client area there
    // and leaves room for the frame, so the frame is added.
    int left = 0, top = 0;
    frame_offset(left, top);
    SDL_SetWindowPosition(g_window, x + left, y + top);
    SDL_SetWindowSize(g_window, shown_.width, shown_.height + top_inset_);
    note_fit();
    apply_decoration();
  }

  void set_decorated(bool decorated) override {
    decorated_ = decorated;
    apply_decoration();
  }

  // SDL drops a frame asked for while the window is full screen: the frame
  // wanted is kept and put on once the window is out of full screen (the
  // game places it again after every switch), or its title bar and close box
  // would be gone after a second Alt+Enter.
  void apply_decoration() {
    if (!g_window || retired_) return;
    const Uint32 flags = SDL_GetWindowFlags(g_window);
    if (flags & SDL_WINDOW_FULLSCREEN) return;
    if (((flags & SDL_WINDOW_BORDERLESS) == 0) != decorated_)
      SDL_SetWindowBordered(g_window, decorated_ ? SDL_TRUE : SDL_FALSE);
  }

  void set_topmost(bool topmost) override {
    if (g_window && !retired_) SDL_SetWindowAlwaysOnTop(g_window, topmost ? SDL_TRUE : SDL_FALSE);
  }

  // Full screen over the window's display; its framed size is the layer's
  // to set once it is back.
  void set_full_screen(bool on) override {
    if (!g_window || retired_) return;
    if (SDL_SetWindowFullscreen(g_window, on ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0) != 0)
      host::log("SDL_SetWindowFullscreen: %s", SDL_GetError());
    apply_decoration();
  }

  void set_top_inset(int rows) override { top_inset_ = std::max(rows, 0); }

  void raise() override {
    if (g_window && !retired_) SDL_RaiseWindow(g_window);
  }

  // Stopping and starting text input drops the input method's composition.
  void reset_text_input() override {
    if (!SDL_IsTextInputActive()) return;
    SDL_StopTextInput();
    SDL_StartTextInput();
  }

  bool open_url(const std::string& url) override {
    if (SDL_OpenURL(url.c_str()) != 0) {
      host::log("SDL_OpenURL: %s", SDL_GetError());
      return false;
    }
    return true;
  }

 private:
  // The system cursor of a resource id, made on first use; null for none.
  SDL_Cursor* system_cursor(int shape) {
    SDL_SystemCursor id = SDL_SYSTEM_CURSOR_ARROW;
    switch (shape) {
      case kNoCursor: return nullptr;
      case 32515: id = SDL_SYSTEM_CURSOR_CROSSHAIR; break;
      case 32649: id = SDL_SYSTEM_CURSOR_HAND; break;
      default: break;
    }
    SDL_Cursor*& made = system_cursors_[id];
    if (!made) made = SDL_CreateSystemCursor(id);
    return made ? made : SDL_GetDefaultCursor();
  }
  void free_cursors() {
    SDL_SetCursor(SDL_GetDefaultCursor());
    for (SDL_Cursor*& c : system_cursors_)
      if (c) SDL_FreeCursor(c), c = nullptr;
    if (picture_) SDL_FreeCursor(picture_), picture_ = nullptr;
  }

  SDL_Cursor* system_cursors_[SDL_NUM_SYSTEM_CURSORS] = {};
  SDL_Cursor* picture_ = nullptr;
  bool picture_on_ = false;
  Uint32 wake_type_ = static_cast<Uint32>(-1);
  bool retired_ = false;
  bool decorated_ = true;  // the frame the game asked for
  int top_inset_ = 0;
  client_fit_t game_{1, 1};   // the client size the game asked for
  client_fit_t shown_{1, 1};  // the client size on the display
  client_fit_t noted_{0, 0};  // the last shrunk size logged
};

}  // namespace

client_fit_t fit_client_area(int width, int height, int work_width, int work_height) {
  width = std::max(width, 1);
  height = std::max(height, 1);
  if (work_width <= 0 || work_height <= 0 || (width <= work_width && height <= work_height))
    return client_fit_t{width, height};
  const double scale = std::min(static_cast<double>(work_width) / width, static_cast<double>(work_height) / height);
  return client_fit_t{std::max(1, static_cast<int>(width * scale)), std::max(1, static_cast<int>(height * scale))};
}

int to_game_units(int shown, int shown_size, int game_size) {
  if (shown_size <= 0 || shown_size == game_size) return shown;
  return static_cast<int>(std::floor(static_cast<double>(shown) * game_size / shown_size));
}

int to_shown_units(int game, int shown_size, int game_size) {
  if (game_size <= 0 || shown_size == game_size) return game;
  return static_cast<int>(std::floor(static_cast<double>(game) * shown_size / game_size));
}

bool sdl_scancode_to_vk(SDL_Scancode code, int& vk, int& scan, bool& extended) {
  const auto& table = key_table();
  auto it = table.find(code);
  if (it == table.end()) return false;
  vk = it->second.vk;
  scan = it->second.scan;
  extended = it->second.extended;
  return true;
}

bool sdl_translate_event(const SDL_Event& in, std::uint32_t window_id, event_t& out) {
  out = event_t{};
  switch (in.type) {
    case SDL_WINDOWEVENT:
      if (in.window.windowID != window_id) return false;
      switch (in.window.event) {
        case SDL_WINDOWEVENT_SHOWN: out.kind = event_t::shown; return true;
        case SDL_WINDOWEVENT_HIDDEN: out.kind = event_t::hidden; return true;
        case SDL_WINDOWEVENT_MINIMIZED: out.kind = event_t::minimized; return true;
        case SDL_WINDOWEVENT_RESTORED: out.kind = event_t::restored; return true;
        case SDL_WINDOWEVENT_MAXIMIZED: out.kind = event_t::maximized; return true;
        case SDL_WINDOWEVENT_SIZE_CHANGED:
          out.kind = event_t::resized;
          out.width = in.window.data1;
          out.height = in.window.data2;
          return true;
        case SDL_WINDOWEVENT_FOCUS_GAINED: out.kind = event_t::focus_gained; return true;
        case SDL_WINDOWEVENT_FOCUS_LOST: out.kind = event_t::focus_lost; return true;
        case SDL_WINDOWEVENT_EXPOSED: out.kind = event_t::exposed; return true;
        case SDL_WINDOWEVENT_CLOSE: out.kind = event_t::close_requested; return true;
        default: return false;
      }
    case SDL_KEYDOWN:
    case SDL_KEYUP:
      if (in.key.windowID != window_id) return false;
      if (!sdl_scancode_to_vk(in.key.keysym.scancode, out.vk, out.scan, out.extended)) return false;
      out.kind = in.type == SDL_KEYDOWN ? event_t::key_down : event_t::key_up;
      out.repeat = in.key.repeat != 0;
      return true;
    case SDL_TEXTINPUT:
      if (in.text.windowID != window_id || !in.text.text[0]) return false;
      out.kind = event_t::text_input;
      out.text = in.text.text;
      return true;
    case SDL_MOUSEMOTION:
      if (in.motion.windowID != window_id) return false;
      out.kind = event_t::mouse_move;
      out.x = in.motion.x;
      out.y = in.motion.y;
      out.dx = in.motion.xrel;
      out.dy = in.motion.yrel;
      return true;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
      if (in.button.windowID != window_id) return false;
      out.kind = in.type == SDL_MOUSEBUTTONDOWN ? event_t::mouse_down : event_t::mouse_up;
      out.button = to_button(in.button.button);
      out.clicks = in.button.clicks;
      out.x = in.button.x;
      out.y = in.button.y;
      return true;
    case SDL_MOUSEWHEEL: {
      if (in.wheel.windowID != window_id) return false;
      float steps = in.wheel.preciseY;
      if (steps == 0.0f) steps = static_cast<float>(in.wheel.y);
      if (in.wheel.direction == SDL_MOUSEWHEEL_FLIPPED) steps = -steps;
      out.kind = event_t::mouse_wheel;
      out.wheel = static_cast<int>(std::lround(steps * WHEEL_DELTA));
      out.x = in.wheel.mouseX;
      out.y = in.wheel.mouseY;
      return out.wheel != 0;
    }
    default:
      return false;
  }
}

SDL_Window* sdl_main_window() { return g_window; }

int add_event_observer(event_observer_t observer) {
  g_observers.emplace_back(g_next_observer, std::move(observer));
  return g_next_observer++;
}

void remove_event_observer(int id) {
  std::erase_if(g_observers, [id](const auto& o) { return o.first == id; });
}

}  // namespace host::win::sdl

namespace host::win {

std::unique_ptr<backend_t> create_sdl_backend() {
  auto backend = std::make_unique<sdl::sdl_backend_t>();
  if (!backend->start()) return nullptr;
  return backend;
}

}  // namespace host::win
