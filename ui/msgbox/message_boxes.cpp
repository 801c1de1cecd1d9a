/*
 * Builds a notice and a yes/no question on the widget menu and reports how the player closed them.
 * A factory constructs the box, whose constructor fills the menu, sets the handlers and joins the
 * core last. A decide or cancel from the menu records the outcome in the box, then goes through
 * close(), which stops further input and takes the box out of its registry. on_suicide() then
 * plays the sound and calls the creator's callback, so the outcome has to be stored before close()
 * is called.
 */
#include "ui/msgbox/message_boxes.h"

#include <cmath>
#include <limits>
#include <utility>

#include "base/checked_format.h"
#include "core/any.h"
#include "core/core.h"
#include "core/devices.h"
#include "core/frame_input.h"
#include "core/pre_shared.h"
#include "core/sound/sound.h"
#include "data/btText.h"
#include "ui/menu2/grid_menu.h"
#include "ui/menu2/widgets.h"
#include "ui/widget/menu.h"

namespace ostrel::Interface {

namespace {

constexpr std::uint32_t box_white = 0xFFFFFFFFu;
constexpr std::uint32_t box_question_colour = 0xFF00FFFFu;
constexpr std::int32_t box_plain_row_flags = 0x1A;   // no cursor, disabled, decided without a cell
constexpr std::int32_t box_value_row_flags = 0x41A;  // the same, with compact punctuation
constexpr int box_key_y = 0x15;
constexpr int box_key_n = 0x31;
constexpr const char* box_icon_picture = "battle\\bt_icons16";

std::shared_ptr<widget::menu::menu_t> make_box_menu() {
  // NaN takes the place of coordinates here and leaves the placing to the menu. It compares
  // unequal even to itself, so only an isnan test can recognise it.
  const float centre = std::numeric_limits<float>::quiet_NaN();
  auto menu = std::make_shared<widget::menu::menu_t>(msgbox_input_priority, msgbox_font_size, false,
                                                     D3DXVECTOR2(centre, centre), centre, -1, 0, 0);
  menu->set_icon_image(box_icon_picture);
  return menu;
}

// A text of the battle text table, taken as a format with no argument (the
// data may write "%%"); a refused format is shown as it stands.
std::string box_table_text(std::int32_t id) {
  const basic_string_t& text = data::text_t::instance().find(0, id);
  std::string out;
  // An empty text skips the formatting and gives an empty string. On a refusal the raw text
  // replaces whatever the attempt left in out.
  if (text.size() != 0 && !format_checked(out, text.c_str(), {})) out = text.c_str();
  return out;
}

// The box's menu joins the core's drawers and input, the box its registry.
template <class T>
void join_box(core::core_t& core, const std::shared_ptr<T>& box) {
  // The creator gets only a weak handle, so the shared pointer given to attach() is what keeps the
  // box alive once the factory has returned.
  core.draw_nodes().push(box->menu());
  core.input_nodes().push(box->menu());
  box->attach(core.registry(), box);
}

// Only an integer whose low 32 bits are not all zero means yes. The yes row carries 1; a missing
// value or one of another kind, such as the no row's empty one, means no.
bool answers_yes(const any::CAny* value) {
  if (!value) return false;
  const any::CAny::kind_t kind = value->kind();
  if (kind != any::CAny::kind_int64 && kind != any::CAny::kind_uint64) return false;
  return static_cast<std::uint32_t>(value->get_int64()) != 0;
}

}  // namespace

// "a\r\n\nb\n" gives "a", an empty row and "b". The rows are views into the text, so the text must
// outlive them.
std::vector<std::string_view> notice_rows(std::string_view text) {
  std::vector<std::string_view> rows;
  std::size_t start = 0;
  for (std::size_t at = text.find('\n'); at != std::string_view::npos; at = text.find('\n', start)) {
    std::size_t end = at;
    // The end > start test keeps an empty row from looking at the character before it, which for a
    // leading LF would lie outside the text.
    if (end > start && text[end - 1] == '\r') --end;
    rows.push_back(text.substr(start, end - start));
    start = at + 1;
  }
  if (start < text.size()) rows.push_back(text.substr(start));
  return rows;
}

// ---- the notice ----------------------------------------------------------------------------

std::weak_ptr<notice_msgbox_t> notice_msgbox_t::create(core::core_t& core, std::string_view text, close_t close,
                                                        float shift) {
  // make_pre_shared supplies the constructor's first argument, the box's own shared pointer, which
  // the handlers and the registry need while the box is still being built.
  std::shared_ptr<notice_msgbox_t> box =
      pre_shared::make_pre_shared<notice_msgbox_t>(core, text, std::move(close), shift);
  // An empty text made no window and joined nothing: it ends here.
  return box;
}

notice_msgbox_t::notice_msgbox_t(const std::shared_ptr<notice_msgbox_t>& self, core::core_t& core,
                                 std::string_view text, close_t close, float shift)
    : core_(&core), close_(std::move(close)) {
  // menu_ stays null in this case, so menu() may be used only on a box that had text.
  if (text.empty()) return;
  menu_ = make_box_menu();
  for (std::string_view row : notice_rows(text)) {
    // A leading '+' is dropped and selects an aligned row: "+Gold 100" shows as "Gold 100". The
    // empty test must come first, as front() on an empty view is undefined.
    if (!row.empty() && row.front() == '+')
      menu_->add_aligned(0, std::string(row.substr(1)), any::CAny(), box_white, box_value_row_flags);
    else
      menu_->add_pair(std::string(row), std::string(), any::CAny(), box_white, box_plain_row_flags);
  }
  menu_->set_order(msgbox_draw_priority, 1.0f);
  menu_->show();
  // No cursor, and a click anywhere confirms.
  menu2::CMenu2& grid = menu_->grid();
  grid.show_cursor = false;
  menu_->set_pending_row(-1);
  grid.decide_anywhere_left = true;
  grid.SetCursorAppearance(nullptr);
  if (shift != 0.0f) {
    // The position was given as NaN and has to be a real number by now, since NaN plus a shift
    // stays NaN. A shift of 0.25 moves the window 160 units right.
    const D3DXVECTOR2 at = menu_->position();
    menu_->set_position(std::round(at.x + shift * 640.0f), at.y);
  }
  // The box owns the menu and the menu owns these handlers, so a shared pointer in them would form
  // a cycle and the box would never be freed. The locked pointer also keeps the box alive until
  // close() has returned.
  std::weak_ptr<notice_msgbox_t> weak = self;
  menu_->on_decide = [weak](inputter::state_t& state, const menu2::CMenu2Item*, const any::CAny*, int) {
    if (const auto box = weak.lock()) {
      box->decided_ = true;
      box->close(state);
    }
  };
  menu_->on_cancel = [weak](inputter::state_t& state, const menu2::CMenu2Item*, const any::CAny*, int) {
    if (const auto box = weak.lock()) box->close(state);
  };
  join_box(core, self);
}

notice_msgbox_t::~notice_msgbox_t() = default;

void notice_msgbox_t::close(inputter::state_t& state) {
  state.input_ready = false;
  core_->suppress_input();
  suicide();  // may end the box: nothing of it is touched afterwards
}

void notice_msgbox_t::on_suicide(bool forced) {
  if (forced) return;
  sound::play_se(decided_ ? "se001" : "se002", 1.0f);
  if (close_) {
    // The callback is moved out and the member emptied before the call, so it cannot run twice,
    // and the function being run does not depend on the box still existing.
    const close_t close = std::move(close_);
    close_ = nullptr;
    close();
  }
}

// ---- the question ----------------------------------------------------------------------------

std::weak_ptr<query_msgbox_t> query_msgbox_t::create(core::core_t& core, std::string_view question,
                                                     std::string_view yes_text, close_t close, bool default_yes) {
  return pre_shared::make_pre_shared<query_msgbox_t>(core, question, yes_text, std::move(close), default_yes);
}

std::weak_ptr<query_msgbox_t> query_msgbox_t::create(core::core_t& core, std::string_view question, close_t close,
                                                     bool default_yes) {
  return create(core, question, std::string_view(), std::move(close), default_yes);
}

// Row 0 is the yes row and row 1 the no row, with the question itself not counted, so the order in
// which they are added must match set_pending_row().
query_msgbox_t::query_msgbox_t(const std::shared_ptr<query_msgbox_t>& self, core::core_t& core,
                               std::string_view question, std::string_view yes_text, close_t close,
                               bool default_yes)
    : core_(&core), default_yes_(default_yes), close_(std::move(close)) {
  menu_ = make_box_menu();
  menu_->add_text(std::string(question), box_question_colour);
  const std::string yes = yes_text.empty() ? box_table_text(15) : std::string(yes_text);
  menu_->add_aligned(0, yes, any::CAny(std::int64_t{1}), box_white, 0);
  menu_->add_aligned(0, box_table_text(16), any::CAny(), box_white, 0);
  menu_->set_order(msgbox_draw_priority, 1.0f);
  menu_->show();
  menu_->set_pending_row(default_yes ? 0 : 1);
  std::weak_ptr<query_msgbox_t> weak = self;
  menu_->on_decide = [weak](inputter::state_t& state, const menu2::CMenu2Item*, const any::CAny* value, int) {
    if (const auto box = weak.lock()) {
      // Deciding on the no row leaves the answer false, so it ends exactly like a cancel.
      if (answers_yes(value)) box->answer_yes_ = true;
      box->close(state);
    }
  };
  menu_->on_cancel = [weak](inputter::state_t& state, const menu2::CMenu2Item*, const any::CAny*, int) {
    if (const auto box = weak.lock()) box->close(state);
  };
  // Y and N answer while the box is the front window: Y as a decide on the
  // yes row, N as a cancel. Y wins when both go down together.
  menu_->frame_hook = [](inputter::state_t& state, widget::menu::menu_t& menu) {
    if (menu2::CWidgets::GetInstance().Front() != &menu.grid()) return;
    const input_info::frame_input_t& input = state.input ? *state.input : input_info::frame_input();
    if (input.key_pressed(box_key_y)) {
      menu.push_decide();
    } else if (input.key_pressed(box_key_n)) {
      menu.push_cancel();
    } else {
      return;
    }
    // Reached only after Y or N was taken; other frames have returned by now.
    core::poll_mouse_buttons();
  };
  join_box(core, self);
}

query_msgbox_t::~query_msgbox_t() = default;

void query_msgbox_t::close(inputter::state_t& state) {
  state.input_ready = false;
  core_->suppress_input();
  suicide();  // may end the box
}

void query_msgbox_t::on_suicide(bool forced) {
  if (forced) return;
  sound::play_se(answer_yes_ ? "se001" : "se002", 1.0f);
  if (close_) {
    const close_t close = std::move(close_);
    close_ = nullptr;
    // The answer is passed by value, so the callback can use it even if the box ends during the
    // call.
    close(answer_yes_);
  }
}

}  // namespace ostrel::Interface
