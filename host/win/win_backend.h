// The back-end side of the message layer: what a back end reports (neutral
// window and input events) and what the layer asks of it. The layer turns
// events into Win32 messages and keeps the window state, so every back end
// gets the same message mapping. Game code never includes this header.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace host::win {

struct event_t {
  enum kind_t {
    shown,
    hidden,
    minimized,
    restored,
    maximized,
    resized,       // width, height: the new client size
    focus_gained,
    focus_lost,
    exposed,
    close_requested,
    key_down,      // vk (generic VK_SHIFT/VK_CONTROL/VK_MENU for modifiers), scan, extended, repeat
    key_up,
    text_input,    // text: UTF-8
    mouse_move,    // x, y: client position; dx, dy: relative motion
    mouse_down,    // button, clicks, x, y
    mouse_up,      // button, x, y
    mouse_wheel,   // wheel: signed 120ths of a notch; x, y: screen position
  };
  enum button_t { left = 0, right = 1, middle = 2, x1 = 3, x2 = 4 };

  kind_t kind = exposed;
  int vk = 0;
  int scan = 0;
  bool extended = false;
  bool repeat = false;
  int button = left;
  int clicks = 1;
  int x = 0;
  int y = 0;
  int wheel = 0;
  int dx = 0;
  int dy = 0;
  int width = 0;
  int height = 0;
  std::string text;
};

class backend_t {
 public:
  virtual ~backend_t() = default;
  virtual const char* name() const = 0;

  // Appends the events that arrived since the last call.
  virtual void poll(std::vector<event_t>& out) = 0;
  // Blocks until an event arrives, wake() is called or timeout_ms passes
  // (negative: no limit). May return early.
  virtual void wait(int timeout_ms) = 0;
  // Any thread: ends a wait, now or the next one to start.
  virtual void wake() = 0;
  // Milliseconds on a monotonic clock (message times and timers).
  virtual std::uint64_t now_ms() = 0;

  // The one operating-system window. Sizes are client sizes.
  virtual bool create_window(const std::string& title_utf8, int width, int height, bool visible) = 0;
  virtual void destroy_window() = 0;
  virtual void show_window(int command) = 0;
  virtual void set_title(const std::string& title_utf8) = 0;
  // The native window object (null when there is none).
  virtual void* native_window() { return nullptr; }
  // Screen position of the window's client origin.
  virtual void client_origin(int& x, int& y) { x = 0; y = 0; }
  // The frame a window manager puts round the window: how far right of and
  // below a position asked for (its frame's corner) the client area then
  // stands. None without one.
  virtual void frame_offset(int& left, int& top) { left = top = 0; }
  // Whether the window system places the window (its place is then read
  // back from it), not only the layer's record.
  virtual bool places_window() { return native_window() != nullptr; }

  // The pointer in screen coordinates, when the window system tells it even
  // outside the window.
  virtual bool global_mouse(int& x, int& y) { return false; }
  // Moves the pointer to a client position; false where that is not allowed.
  virtual bool warp_mouse(int x, int y) { return false; }
  // The cursor over the window: kNoCursor, a system cursor by its resource
  // id (32512 the arrow, 32515 the cross, 32649 the hand) or kPictureCursor,
  // the picture set last. The layer asks only when the cursor changes.
  static constexpr int kNoCursor = 0;
  static constexpr int kPictureCursor = -1;
  virtual void show_cursor(int shape) { (void)shape; }
  // The device's cursor picture (A8R8G8B8, rows of `pitch` bytes) and its hot
  // spot; shown once show_cursor asks for kPictureCursor, at once when the
  // picture before it is on show.
  virtual void set_picture_cursor(const std::uint8_t* pixels, int width, int height, int pitch, int hot_x,
                                  int hot_y) {
    (void)pixels, (void)width, (void)height, (void)pitch, (void)hot_x, (void)hot_y;
  }

  // Opens an address already checked by the layer.
  virtual bool open_url(const std::string& url) = 0;

  // Geometry. Displays are numbered from 0 (the primary one); a rectangle is
  // left, top, right, bottom in screen pixels. The headless back end has one
  // 1920 x 1080 display.
  virtual int display_count() { return 1; }
  virtual void display_bounds(int index, int& left, int& top, int& right, int& bottom) {
    (void)index;
    left = top = 0;
    right = 1920;
    bottom = 1080;
  }
  // The display's dots per inch, horizontal and vertical; false when it
  // reports none.
  virtual bool display_dpi(int index, float& horizontal, float& vertical) {
    (void)index, (void)horizontal, (void)vertical;
    return false;
  }
  // Places the window: its outer rectangle (client plus the rows above the
  // client), a frame or none, kept above other windows or not.
  virtual void set_window_rect(int x, int y, int width, int height) { (void)x, (void)y, (void)width, (void)height; }
  virtual void set_decorated(bool decorated) { (void)decorated; }
  virtual void set_topmost(bool topmost) { (void)topmost; }
  // The window over its whole display, or back into a window.
  virtual void set_full_screen(bool on) { (void)on; }
  // Rows taken above the client area (a menu strip); mouse positions are
  // reported relative to the client area below them.
  virtual void set_top_inset(int rows) { (void)rows; }
  virtual void raise() {}
  // The input method's composition is dropped.
  virtual void reset_text_input() {}
};

std::unique_ptr<backend_t> create_sdl_backend();
std::unique_ptr<backend_t> create_headless_backend();

// The running back end (choosing one from the environment when none runs).
backend_t& current_backend();
// Starts the layer on the given back end instead of choosing one; false when
// a back end already runs. For tests of a particular back end.
bool install_backend(std::unique_ptr<backend_t> backend);

}  // namespace host::win
