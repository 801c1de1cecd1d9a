/*
 * Runs a caption through four states: idle, fading in, showing and fading out. show() puts a
 * request at the back of the queue and sets the widgets at once. advance() then moves the group's
 * alpha with the step's time and, while showing, keeps the text in line with the last request
 * left. The widgets are built on demand and removed once the band has faded out.
 */
#include "interface/caption.h"

#include <utility>

#include "ui/widget/font_text.h"
#include "ui/widget/gradation_box.h"

namespace ostrel::Interface {

namespace {

constexpr std::uint32_t band_centre = 0xC8001040u;
constexpr std::uint32_t band_end = 0x00001040u;
constexpr float band_ramp = 175.0f;
constexpr std::int32_t caption_font = 25;

}  // namespace

caption_drawer_t::caption_drawer_t() : widgets_drawer_t(caption_priority), advancer::node_t(0) {
  translate(640.0f, 50.0f);
  group_ = add(std::make_shared<draw::has_children_t>());
  group_->alpha = 0.0;
}

caption_drawer_t::~caption_drawer_t() = default;

void caption_drawer_t::show(std::string_view text, std::weak_ptr<void> holder, bool cut) {
  if (text.empty()) return;
  queue_.push_back({cut, std::move(holder), std::string(text)});
  // Without a cut, a fade-out turns round from its current alpha: at 0.4, fading in takes another
  // 0.3 s.
  if (state_ == idle || state_ == fading_out) state_ = fading_in;
  show_text(text, cut);
  if (cut) group_->alpha = 1.0;
}

void caption_drawer_t::show_text(std::string_view text, bool cut) {
  // Both halves are built and released together, so left_ is tested for the pair.
  if (!left_) {
    left_ = group_->add(std::make_shared<widget::gradation_box_t>(
        widget::rect_t{-250.0f, 0.0f, 0.0f, 37.0f}, widget::directional_t::left, band_centre, band_end, 1.0, band_ramp));
    right_ = group_->add(std::make_shared<widget::gradation_box_t>(
        widget::rect_t{0.0f, 0.0f, 250.0f, 37.0f}, widget::directional_t::right, band_centre, band_end, 1.0, band_ramp));
  }
  if (!text_) {
    text_ = group_->add(std::make_shared<widget::font_text_t>(caption_font, D3DXVECTOR2(0.0f, 29.6f), 0xFFFFFFFFu, 1.0));
    text_->set_align(0, 1);
  }
  text_->set_text(text);
  cut_ = cut;
}

void caption_drawer_t::release() {
  for (auto* widget : {static_cast<draw::node_t*>(left_.get()), static_cast<draw::node_t*>(right_.get()),
                       static_cast<draw::node_t*>(text_.get())})
    if (widget) group_->remove(widget);
  left_.reset();
  right_.reset();
  text_.reset();
}

void caption_drawer_t::advance(inputter::state_t& step) {
  if (!step.process_enabled || state_ == idle) return;
  const double dt = step.dt;
  double& a = group_->alpha;
  if (state_ == fading_in) {
    a += 2.0 * dt;
    if (a < 1.0) return;
    a = 1.0;
    state_ = showing;
  }
  // Only the back of the queue is tested, so an expired request deeper down stays until those
  // after it are gone.
  if (state_ == showing) {
    while (!queue_.empty() && queue_.back().holder.expired()) queue_.pop_back();
    if (!queue_.empty()) {
      show_text(queue_.back().text, queue_.back().cut);
      return;
    }
    state_ = fading_out;
    // cut_ belongs to the text last set; zero alpha here lets the code below reach idle in this
    // same step.
    if (cut_) a = 0.0;
  }
  a -= 2.0 * dt;
  if (a > 0.0) return;
  a = 0.0;
  state_ = idle;
  release();
}

}  // namespace ostrel::Interface
