/*
 * Fits a frame balloon to a rectangle of the scene and draws it over an optional blurred backdrop.
 * prepare reruns layout when the transform or the geometry count has changed, and layout stores
 * the pixel box, the balloon's size and anchor, and the backdrop's rectangle. draw_balloon works
 * from those stored results, so prepare has to come first.
 */
#include "ui/widget/balloon_box.h"

#include <algorithm>
#include <cmath>

#include "core/graphic.h"
#include "core/process.h"
#include "ui/balloon.h"
#include "ui/menu2/bokeh.h"
#include "ui/widget/widget_draw.h"

namespace ostrel::widget {

namespace detail {

namespace {
// Vertically centred, not kept inside the screen, drawn by its owner.
constexpr std::uint32_t kBalloonBoxFlags = CBalloon::kCentred | CBalloon::kUnclamped | CBalloon::kOwnerDraws;
}  // namespace

balloon_box_t<void>::balloon_box_t()
    : geometry_copy_(geometry_count), balloon_(CBalloon::CreateFrame(0, 0, 0, 0, nullptr, nullptr, kBalloonBoxFlags)) {}

balloon_box_t<void>::~balloon_box_t() {
  backdrop_.reset();
  if (balloon_) balloon_->Destroy();
}

balloon_box_t<void>& balloon_box_t<void>::set_backdrop(bool flag) {
  // The flag is set against geometry_count because layout computes the backdrop's rectangle, and
  // prepare reruns layout when that count moves.
  if (set_counted(geometry_count, std::tie(backdrop_flag_), {flag}) && !flag) backdrop_.reset();
  return *this;
}

void balloon_box_t<void>::layout(const rect_t& r, const D3DXVECTOR3& scale, const D3DXVECTOR3& translation) {
  const pixel_box_t box = whole_pixel_box(r, scale, translation);
  width_ = box.width;
  height_ = box.height;
  x_ = box.x;
  y_ = box.y;
  const int w = static_cast<int>(width_), h = static_cast<int>(height_);
  if (balloon_) {
    balloon_->contentWidth = w;
    balloon_->contentHeight = h;
    const int cw = balloon_->CellWidth(), ch = balloon_->CellHeight();
    // A centred balloon gets two cell heights around its content, another one three. Content of
    // 100 by 40 with 16-pixel cells gives a centred rectangle of 132 by 72.
    const int k = (balloon_->flags & CBalloon::kCentred) ? 2 : 3;
    balloon_->rect = RECT{0, 0, w + 2 * cw, k * ch + h};
    balloon_->Place();
    balloon_->anchorX = static_cast<int>(std::nearbyint(width_ * 0.5f + x_));
    balloon_->anchorY = static_cast<int>(std::nearbyint(height_ * 0.5f + y_));
    // Only the size left by the first Place is kept; the second Place then runs with the new
    // anchor in force.
    const RECT placed = balloon_->rect;
    balloon_->rect = RECT{0, 0, placed.right - placed.left, placed.bottom - placed.top};
    balloon_->Place();
    balloon_->noTail = 1;
  }
  if (backdrop_flag_ && balloon_) {
    // The backdrop reaches 12 pixels past the box on each side: a width of 100 gives a half width
    // of 62.
    const int half_w = static_cast<int>(width_ * 0.5f + 12.0f), half_h = static_cast<int>(height_ * 0.5f + 12.0f);
    backdrop_rect_ = RECT{balloon_->anchorX - half_w, balloon_->anchorY - half_h, balloon_->anchorX + half_w,
                          balloon_->anchorY + half_h};
  }
}

void balloon_box_t<void>::draw_balloon(const draw::state_t& state, double alpha) {
  const double a = box_alpha(alpha, state);
  // Written as a negated comparison so that a NaN alpha also returns here.
  if (!(a > 0.0) || !balloon_) return;
  if (backdrop_flag_) menu2::DrawBokeh(backdrop_, backdrop_rect_, static_cast<float>(2.0 * a));
  // The flag is lifted just for this Draw and set again below, so the program-wide pass keeps
  // skipping the balloon.
  balloon_->flags &= ~CBalloon::kOwnerDraws;
  balloon_->colour = (static_cast<std::uint32_t>(static_cast<int>(a * 255.0)) << 24) | 0x00FFFFFFu;
  balloon_->Draw();
  balloon_->flags |= CBalloon::kOwnerDraws;
}

}  // namespace detail

void balloon_box_t::prepare(draw::state_t& state) {
  const bool geometry = geometry_copy_.take(geometry_count);
  // take_transform stands first so that it runs even when the geometry changed; the other way
  // round, the short circuit would leave layout with the old scale and translation.
  if (take_transform(state, scale_, translation_) || geometry) layout(rect_, scale_, translation_);
}

}  // namespace ostrel::widget
