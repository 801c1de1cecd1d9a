// The battle screen's operations on the screen overlays and its message
// boxes. Each overlay command acts on the cockpit when it runs and ends at
// once; an overlay that cannot be made (no core) is skipped. Their trace
// lines are the defaults'.
#include <utility>

#include "core/sound/sound.h"
#include "interface/arrow.h"
#include "interface/battle_screen.h"
#include "interface/describe.h"
#include "ui/msgbox/message_boxes.h"

namespace ostrel::Interface {

// The trace line is built in its own statement because the lambda takes owner by move. The order
// in which call arguments are evaluated is not fixed, so a single expression could describe an
// owner already moved away. The command keeps only a weak reference, so it does not prolong the
// owner's life; on reaches the cockpit as its immediate flag.
handle_t battle_screen_t::scope(std::int32_t kind, std::weak_ptr<void> owner, bool on) {
  std::string line = describe("scope", kind, owner, on);
  return make_command(std::move(line), [this, kind, owner = std::move(owner), on] { cockpit().scope(kind, owner, on); });
}

handle_t battle_screen_t::show_alert(bool on) {
  return make_command(describe("show_alert", on), [this, on] { cockpit().alert(on); });
}

// The cockpit's second argument is a flag: a value other than 0 makes the panels jump instead of
// fade.
handle_t battle_screen_t::show_loss(bool on, std::int32_t value) {
  return make_command(describe("show_loss", on, value), [this, on, value] { cockpit().loss(on, value != 0); });
}

handle_t battle_screen_t::dark(std::int32_t key, float level) {
  return make_command(describe("dark", key, level), [this, key, level] { cockpit().dark(key, level); });
}

// Mode serves as the key of the cockpit's darkness table, the same table dark() writes to. A
// callback with mode 3 therefore replaces the level that dark(3, ...) asked for, and a darkness of
// 0 withdraws it.
handle_t battle_screen_t::make_dark_callback(float darkness, std::int32_t mode) {
  return make_command(describe("make_dark_callback", darkness, mode),
                      [this, darkness, mode] { cockpit().dark(mode, darkness); });
}

handle_t battle_screen_t::miasma(std::int32_t level, bool immediate) {
  return make_command(describe("miasma", level, immediate),
                      [this, level, immediate] { cockpit().miasma(level, immediate); });
}

// Runs the same cockpit operation as miasma(), with silent taking the place of immediate; only the
// trace line differs.
handle_t battle_screen_t::warning_level(std::int32_t level, bool silent) {
  return make_command(describe("warning_level", level, silent),
                      [this, level, silent] { cockpit().miasma(level, silent); });
}

// ---- message boxes --------------------------------------------------------------------------

namespace {

// A box as the battle holds it: open while the box lives.
class box_window_t final : public window_t {
 public:
  // Holds the box weakly, so a caller that keeps the window does not keep the box alive.
  explicit box_window_t(std::weak_ptr<void> box) : box_(std::move(box)) {}
  bool is_open() const override { return window_t::is_open() && !box_.expired(); }

 private:
  std::weak_ptr<void> box_;
};

}  // namespace

// Unlike the overlay commands, this acts during the call and returns a window, or null when no box
// came about.
std::shared_ptr<window_t> battle_screen_t::notice_msgbox(std::string text, std::function<void()> on_close) {
  write_trace(describe("notice_msgbox", text));
  std::weak_ptr<notice_msgbox_t> box = notice_msgbox_t::create(*core_, text, std::move(on_close), 0.0f);
  if (box.expired()) return nullptr;
  return std::make_shared<box_window_t>(std::move(box));
}

std::shared_ptr<void> battle_screen_t::pointing_arrow(const D3DXVECTOR3& start, const D3DXVECTOR3& end,
                                                     float arc_height) {
  write_trace(describe("pointing_arrow", start.x, start.y, start.z, end.x, end.y, end.z, arc_height));
  // Without a holder there is no arrow and the caller gets null, though the trace line is already
  // written.
  if (!holder_) return nullptr;
  return make_arrow(*holder_, start, end, arc_height);
}

std::shared_ptr<window_t> battle_screen_t::query_msgbox(std::string question, std::string second_line,
                                                        std::string sound, std::function<void(bool)> completion) {
  write_trace(describe("query_msgbox", question, second_line, sound));
  std::weak_ptr<query_msgbox_t> box = query_msgbox_t::create(*core_, question, second_line, std::move(completion), true);
  if (box.expired()) return nullptr;
  // Played only once the box is known to exist, so a failed box makes no sound; an empty name
  // means a silent question.
  if (!sound.empty()) sound::play_se(sound.c_str(), 1.0f);
  return std::make_shared<box_window_t>(std::move(box));
}

}  // namespace ostrel::Interface
