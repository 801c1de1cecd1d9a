/*
 * Plays a window system in memory, with no display. Events come in through push or are made up by
 * show_window and create_window, wait in one queue and leave through poll; requests for cursors,
 * links and window modes are written to journals instead of being carried out. One mutex guards
 * the state, so another thread can feed events and read journals while the program sits in wait.
 * The clock is real or manual, and under the manual one a timed wait moves time on instead of
 * sleeping. The functions in the headless namespace reach the running back end through a cast and
 * answer false or an empty list when another kind is running.
 */
#include "host/win/headless/headless_win.h"

#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <string>

#include "host/win/win.h"

namespace host::win {
namespace {

event_t of(event_t::kind_t kind) {
  event_t e;
  e.kind = kind;
  return e;
}

std::string cursor_name(int shape) {
  switch (shape) {
    case backend_t::kNoCursor: return "none";
    case backend_t::kPictureCursor: return "picture";
    case 32512: return "IDC_ARROW";
    case 32515: return "IDC_CROSS";
    case 32649: return "IDC_HAND";
    default: return std::to_string(shape);
  }
}

class headless_backend_t final : public backend_t {
 public:
  // Real time counts from here, so now_ms begins near 0.
  headless_backend_t() : start_(std::chrono::steady_clock::now()) {}

  const char* name() const override { return "headless"; }

  // Appends to out without clearing it. A pending wake is left for the next wait to take.
  void poll(std::vector<event_t>& out) override {
    std::lock_guard lock(mutex_);
    while (!events_.empty()) {
      out.push_back(std::move(events_.front()));
      events_.pop_front();
    }
  }

  void wait(int timeout_ms) override {
    std::unique_lock lock(mutex_);
    // A wake or event that came before the call ends the wait at once, so it makes no difference
    // which of the two threads is first.
    if (woken_ || !events_.empty()) {
      woken_ = false;
      return;
    }
    // With the manual clock at 1000, wait(16) returns immediately and leaves it at 1016. An
    // endless wait has no time to skip and still blocks below.
    if (timeout_ms >= 0 && manual_) {
      manual_now_ += static_cast<std::uint64_t>(timeout_ms);
      return;
    }
    auto ready = [this] { return woken_ || !events_.empty(); };
    // Counted while the mutex is held, which only the wait below gives up. A thread that sees the
    // count above 0 therefore knows that a push or wake now reaches the waiter.
    ++waiting_;
    waiter_cond_.notify_all();
    if (timeout_ms < 0)
      cond_.wait(lock, ready);
    else
      cond_.wait_for(lock, std::chrono::milliseconds(timeout_ms), ready);
    --waiting_;
    woken_ = false;
  }

  // Lets a second thread hold back until some thread blocks in wait; false when the time runs out
  // first. Timed waits under the manual clock do not block and so do not count.
  bool await_waiter(int timeout_ms) {
    std::unique_lock lock(mutex_);
    return waiter_cond_.wait_for(lock, std::chrono::milliseconds(timeout_ms), [this] { return waiting_ > 0; });
  }

  void wake() override {
    {
      std::lock_guard lock(mutex_);
      // The flag outlasts the notification, so a wake with nobody waiting is kept for the next
      // wait.
      woken_ = true;
    }
    cond_.notify_all();
  }

  std::uint64_t now_ms() override {
    std::lock_guard lock(mutex_);
    if (manual_) return manual_now_;
    return real_now_ms();
  }

  bool create_window(const std::string& title, int width, int height, bool visible) override {
    std::lock_guard lock(mutex_);
    // A window created hidden queues no events; show_window reports it later.
    visible_ = false;
    iconic_ = false;
    if (visible) {
      visible_ = true;
      push_locked(of(event_t::shown));
      push_locked(of(event_t::focus_gained));
    }
    return true;
  }

  void destroy_window() override {}

  // Reports the changes a window manager would report for the command: a
  // window shown, restored or brought up normally also gets the focus; a
  // hidden or minimised one loses it.
  void show_window(int command) override {
    std::lock_guard lock(mutex_);
    const bool activates =
        command == SW_SHOW || command == SW_SHOWNORMAL || command == SW_RESTORE || command == SW_MAXIMIZE;
    switch (command) {
      case SW_HIDE:
        // Hiding a hidden window queues nothing. iconic_ is kept, so a window hidden while
        // minimised is still minimised when shown again.
        if (visible_) push_locked(of(event_t::hidden)), push_locked(of(event_t::focus_lost));
        visible_ = false;
        return;
      case SW_MINIMIZE:
      case SW_SHOWMINIMIZED:
      case SW_SHOWMINNOACTIVE:
        // A hidden window is reported shown before it is reported minimised; a second minimise
        // adds no events.
        if (!visible_) push_locked(of(event_t::shown));
        if (!iconic_) push_locked(of(event_t::minimized)), push_locked(of(event_t::focus_lost));
        visible_ = iconic_ = true;
        return;
      case SW_MAXIMIZE:
        if (!visible_) push_locked(of(event_t::shown));
        push_locked(of(event_t::maximized));
        iconic_ = false;
        break;
      default:
        if (!visible_) push_locked(of(event_t::shown));
        // SW_SHOW and SW_SHOWNA leave a minimised window minimised; the other commands that come
        // here restore it.
        if (iconic_ && command != SW_SHOW && command != SW_SHOWNA)
          push_locked(of(event_t::restored)), iconic_ = false;
        break;
    }
    visible_ = true;
    // Queued even when the window already has the focus; on_focus_gained drops the repeat.
    if (activates && !iconic_) push_locked(of(event_t::focus_gained));
  }

  void set_title(const std::string&) override {}

  // With a frame set, the back end plays a window manager that puts the
  // frame's corner at the place asked for, the client area inside it; a
  // window asked to go without a frame has none.
  void set_window_rect(int x, int y, int, int) override {
    std::lock_guard lock(mutex_);
    // With a frame of 8 and 30, a window placed at 100, 100 has its client area at 108, 130. The
    // size is not used.
    client_x_ = x + (decorated_ ? frame_left_ : 0);
    client_y_ = y + (decorated_ ? frame_top_ : 0);
  }
  void set_decorated(bool decorated) override {
    std::lock_guard lock(mutex_);
    // Changes frame_offset at once, but the client origin only at the next set_window_rect.
    decorated_ = decorated;
  }
  // The window manager played here keeps the stacking of a full-screen
  // window to itself, and the window comes out of full screen with the
  // stacking it had before: a change asked meanwhile is lost.
  void set_topmost(bool topmost) override {
    std::lock_guard lock(mutex_);
    // The journal records changes only, so asking for the present state adds no entry.
    if (full_screen_ || topmost == on_top_) return;
    on_top_ = topmost;
    window_journal_.push_back(topmost ? "on top" : "not on top");
  }
  void set_full_screen(bool on) override {
    std::lock_guard lock(mutex_);
    if (on == full_screen_) return;
    full_screen_ = on;
    window_journal_.push_back(on ? "full screen" : "window");
  }
  void client_origin(int& x, int& y) override {
    std::lock_guard lock(mutex_);
    x = client_x_;
    y = client_y_;
  }
  void frame_offset(int& left, int& top) override {
    std::lock_guard lock(mutex_);
    left = decorated_ ? frame_left_ : 0;
    top = decorated_ ? frame_top_ : 0;
  }
  bool places_window() override {
    std::lock_guard lock(mutex_);
    // True once set_frame was called, even with a frame of 0 and 0.
    return framed_;
  }

  bool warp_mouse(int, int) override {
    std::lock_guard lock(mutex_);
    // Only answers whether warping is supported; no mouse event is queued.
    return warp_;
  }

  bool open_url(const std::string& url) override {
    std::lock_guard lock(mutex_);
    urls_.push_back(url);
    return true;
  }

  void show_cursor(int shape) override {
    std::lock_guard lock(mutex_);
    // Shares its journal with set_picture_cursor, which keeps the order of the calls between the
    // two.
    cursors_.push_back("cursor " + cursor_name(shape));
  }

  void set_picture_cursor(const std::uint8_t*, int width, int height, int, int hot_x, int hot_y) override {
    std::lock_guard lock(mutex_);
    cursors_.push_back("picture " + std::to_string(width) + " x " + std::to_string(height) + ", hot spot " +
                       std::to_string(hot_x) + ", " + std::to_string(hot_y));
  }

  void push(const event_t& e) {
    {
      std::lock_guard lock(mutex_);
      push_locked(e);
    }
    // Notified after the lock is released, so the woken thread does not run straight into a held
    // mutex.
    cond_.notify_all();
  }
  void set_manual(bool manual) {
    std::lock_guard lock(mutex_);
    // The manual clock starts from the present real time, so switching does not jump; setting it
    // again keeps the manual time. Switching back returns to the real elapsed time, which may be
    // earlier or later.
    if (manual && !manual_) manual_now_ = real_now_ms();
    manual_ = manual;
  }
  void advance(std::uint64_t ms) {
    std::lock_guard lock(mutex_);
    // Shows only under the manual clock: switching to it afterwards overwrites what was added
    // before.
    manual_now_ += ms;
  }
  std::vector<std::string> urls() {
    std::lock_guard lock(mutex_);
    return urls_;
  }
  void set_warp(bool supported) {
    std::lock_guard lock(mutex_);
    warp_ = supported;
  }
  void clear_urls() {
    std::lock_guard lock(mutex_);
    urls_.clear();
  }
  std::vector<std::string> cursors() {
    std::lock_guard lock(mutex_);
    return cursors_;
  }
  void clear_cursors() {
    std::lock_guard lock(mutex_);
    cursors_.clear();
  }
  std::vector<std::string> window_changes() {
    std::lock_guard lock(mutex_);
    return window_journal_;
  }
  void set_frame(int left, int top) {
    std::lock_guard lock(mutex_);
    framed_ = true;
    frame_left_ = left;
    frame_top_ = top;
  }
  bool display_dpi(int, float& horizontal, float& vertical) override {
    std::lock_guard lock(mutex_);
    // Written as a negation so that NaN is refused along with zero and negative values. The
    // outputs are then left untouched.
    if (!(dpi_x_ > 0.0f) || !(dpi_y_ > 0.0f)) return false;
    horizontal = dpi_x_;
    vertical = dpi_y_;
    return true;
  }
  void set_dpi(float horizontal, float vertical) {
    std::lock_guard lock(mutex_);
    dpi_x_ = horizontal;
    dpi_y_ = vertical;
  }

 private:
  // The caller must hold mutex_, which cannot be locked twice by one thread. It wakes nobody; push
  // does that itself.
  void push_locked(const event_t& e) { events_.push_back(e); }
  std::uint64_t real_now_ms() const {
    return static_cast<std::uint64_t>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                          std::chrono::steady_clock::now() - start_)
                                          .count());
  }

  std::mutex mutex_;
  // Wakes threads in wait; waiter_cond_ goes the other way and tells await_waiter that one has
  // begun.
  std::condition_variable cond_;
  // Threads blocked in wait(), and the signal that one began to.
  int waiting_ = 0;
  std::condition_variable waiter_cond_;
  std::deque<event_t> events_;
  bool woken_ = false;
  bool manual_ = false;
  std::uint64_t manual_now_ = 0;
  bool visible_ = false;
  bool iconic_ = false;
  bool warp_ = true;
  bool framed_ = false;
  bool decorated_ = true;
  bool full_screen_ = false;
  bool on_top_ = false;
  int frame_left_ = 0, frame_top_ = 0;
  // A 96-dpi screen, as a display without a window system is taken to be.
  float dpi_x_ = 96.0f, dpi_y_ = 96.0f;
  int client_x_ = 0, client_y_ = 0;
  std::vector<std::string> urls_;
  std::vector<std::string> cursors_;
  std::vector<std::string> window_journal_;
  std::chrono::steady_clock::time_point start_;
};

// Null when the current back end is of another class, which each function below checks before
// using it.
headless_backend_t* running_headless() {
  return dynamic_cast<headless_backend_t*>(&current_backend());
}

}  // namespace

std::unique_ptr<backend_t> create_headless_backend() {
  return std::make_unique<headless_backend_t>();
}

namespace headless {

bool push_event(const event_t& event) {
  auto* b = running_headless();
  if (!b) return false;
  b->push(event);
  return true;
}

bool wait_for_waiter(int timeout_ms) {
  auto* b = running_headless();
  // False either when another back end runs or when no thread began to wait in time.
  return b && b->await_waiter(timeout_ms);
}

bool set_manual_clock(bool manual) {
  auto* b = running_headless();
  if (!b) return false;
  b->set_manual(manual);
  return true;
}

bool advance_ms(std::uint64_t ms) {
  auto* b = running_headless();
  if (!b) return false;
  // Moves the clock but does not wake a blocked thread; that takes an event or a wake.
  b->advance(ms);
  return true;
}

std::vector<std::string> opened_urls() {
  auto* b = running_headless();
  return b ? b->urls() : std::vector<std::string>{};
}

bool set_pointer_warp(bool supported) {
  auto* b = running_headless();
  if (!b) return false;
  b->set_warp(supported);
  return true;
}

bool set_window_frame(int left, int top) {
  auto* b = running_headless();
  if (!b) return false;
  // Call it before the window is placed: the client origin takes the frame in only at the next
  // set_window_rect.
  b->set_frame(left, top);
  return true;
}

bool set_display_dpi(float horizontal, float vertical) {
  auto* b = running_headless();
  if (!b) return false;
  // A zero or negative value makes display_dpi answer false, as for a display of unknown size.
  b->set_dpi(horizontal, vertical);
  return true;
}

bool clear_opened_urls() {
  auto* b = running_headless();
  if (!b) return false;
  b->clear_urls();
  return true;
}

std::vector<std::string> cursor_journal() {
  auto* b = running_headless();
  return b ? b->cursors() : std::vector<std::string>{};
}

std::vector<std::string> window_journal() {
  auto* b = running_headless();
  // Holds the changes since the back end was created, counted from a window that is neither on top
  // nor full screen; clear_cursor_journal does not touch it.
  return b ? b->window_changes() : std::vector<std::string>{};
}

bool clear_cursor_journal() {
  auto* b = running_headless();
  if (!b) return false;
  b->clear_cursors();
  return true;
}

}  // namespace headless
}  // namespace host::win
