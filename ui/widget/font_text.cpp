/*
 * Lays out and draws text in fonts whose pixel height follows the transform, over an optional
 * effect made of offset copies of the same text. prepare runs evaluate_transform, choose_font and
 * layout in that order, as each uses what the one before stored; draw calls prepare itself if a
 * count has moved since, then draws the effect and the text over it. The transform's parts and the
 * font table sit in one data_t shared between font texts. Styles are shared too, so their flags,
 * icons and colour are borrowed and put back.
 */
#include "ui/widget/font_text.h"

#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <map>
#include <vector>

#include "base/float_cast.h"
#include "core/graphic.h"
#include "platform/d3d/d3d_font.h"
#include "ui/graphic/state_restorers.h"
#include "ui/menu2/font.h"
#include "ui/menu2/text_style.h"
#include "ui/screen_metrics.h"
#include "data/image_table.h"
#include "ui/widget/widget_draw.h"

namespace ostrel::widget {

namespace {

// Unscaled offsets of the copies that make up an effect, and the strength k that
// font_effect_pattern divides by the square root of their number.
struct text_pattern_t {
  std::vector<D3DXVECTOR2> offsets;
  float k;
};

// Each inner list must hold at least two values, x then y; later ones are ignored.
text_pattern_t make_fixed_pattern(std::initializer_list<std::initializer_list<float>> points, float k) {
  text_pattern_t p{{}, k};
  for (const auto& xy : points) p.offsets.emplace_back(*xy.begin(), *(xy.begin() + 1));
  return p;
}

// Four of the five points lie to the lower right, so the shadow falls that way, while the first
// gives the upper left a thin edge.
const text_pattern_t& shadow_pattern() {
  static const text_pattern_t p =
      make_fixed_pattern({{-0.75f, -0.75f}, {0.9f, 0.45f}, {0.45f, 0.9f}, {0.9f, 0.9f}, {1.5f, 1.5f}}, 1.0f);
  return p;
}

// Eight points on a circle of radius 1, 45 degrees apart; 0.71 is the rounded sine of 45 degrees.
const text_pattern_t& small_outline_pattern() {
  static const text_pattern_t p = make_fixed_pattern({{0.0f, -1.0f},
                                                      {0.0f, 1.0f},
                                                      {-1.0f, 0.0f},
                                                      {1.0f, 0.0f},
                                                      {-0.71f, -0.71f},
                                                      {0.71f, -0.71f},
                                                      {-0.71f, 0.71f},
                                                      {0.71f, 0.71f}},
                                                     1.5f);
  return p;
}

// Also eight points on the unit circle, but turned by 22.5 degrees, so none lies on an axis.
const text_pattern_t& large_outline_pattern() {
  static const text_pattern_t p = make_fixed_pattern({{-0.92f, -0.38f},
                                                      {0.92f, -0.38f},
                                                      {-0.92f, 0.38f},
                                                      {0.92f, 0.38f},
                                                      {-0.38f, -0.92f},
                                                      {0.38f, -0.92f},
                                                      {-0.38f, 0.92f},
                                                      {0.38f, 0.92f}},
                                                     1.0f);
  return p;
}

// The eight unit points plus eight more at a radius of about 1.74, sixteen in all. k comes from
// the copied inner pattern.
const text_pattern_t& small_round_pattern() {
  static const text_pattern_t p = [] {
    text_pattern_t r = small_outline_pattern();
    const text_pattern_t outer = make_fixed_pattern({{-1.61f, -0.665f},
                                                     {1.61f, -0.665f},
                                                     {-1.61f, 0.665f},
                                                     {1.61f, 0.665f},
                                                     {-0.665f, -1.61f},
                                                     {0.665f, -1.61f},
                                                     {-0.665f, 1.61f},
                                                     {0.665f, 1.61f}},
                                                    1.5f);
    r.offsets.insert(r.offsets.end(), outer.offsets.begin(), outer.offsets.end());
    return r;
  }();
  return p;
}

// Rings of points, each ring a little wider and its points a little further
// apart than the one inside it.
const text_pattern_t& ring_pattern() {
  static const text_pattern_t p = [] {
    text_pattern_t r{{}, 1.0f};
    constexpr double kPi = 3.14159265358979323846;
    double radius = 5.0 / 3.0;
    double step = 1.3089970;
    while (radius <= 4.0) {
      // The radii 5/3, 7/3, 3 and 11/3 get 8, 10, 12 and 13 points, 43 in all; the next radius,
      // 13/3, ends the loop.
      const int n = static_cast<int>(std::lround(2.0 * kPi * radius / step));
      for (int i = 0; i < n; ++i) {
        // Starts half a step before angle 0, so a ring of 8 begins at -22.5 degrees.
        const double angle = -kPi / n + i * 2.0 * kPi / n;
        r.offsets.emplace_back(static_cast<float>(radius * std::cos(angle)), static_cast<float>(radius * std::sin(angle)));
      }
      radius += 2.0 / 3.0;
      step *= 1.1;
    }
    return r;
  }();
  return p;
}

const text_pattern_t* pattern_of(std::int32_t effect, int height) {
  switch (effect) {
    case font_text_t::kShadow: return &shadow_pattern();
    case font_text_t::kOutline: return height < 25 ? &small_outline_pattern() : &large_outline_pattern();
    case font_text_t::kRoundOutline: return height < 25 ? &small_round_pattern() : &ring_pattern();
    default: return nullptr;
  }
}

// The scaled offsets of a pattern, kept per font height: the factor depends
// on the height itself, so two heights never share an entry.
const std::vector<D3DXVECTOR2>& scaled_offsets(const text_pattern_t& pattern, int height) {
  // Keyed by the pattern's address, which stays the same because each pattern is a function-local
  // static. Entries are not removed, and std::map does not move them on insertion, so the
  // references handed out stay valid.
  static std::map<std::pair<const text_pattern_t*, int>, std::vector<D3DXVECTOR2>> cache;
  auto it = cache.find({&pattern, height});
  if (it == cache.end()) {
    const float s = font_effect_scale(height);
    std::vector<D3DXVECTOR2> scaled;
    scaled.reserve(pattern.offsets.size());
    for (const D3DXVECTOR2& o : pattern.offsets) scaled.emplace_back(o.x * s, o.y * s);
    it = cache.emplace(std::make_pair(&pattern, height), std::move(scaled)).first;
  }
  return it->second;
}

// Holds only a weak reference: the shared data goes when its last owner does, and the next call of
// shared_data builds it anew.
std::weak_ptr<font_text_t::data_t>& shared_data_slot() {
  static std::weak_ptr<font_text_t::data_t> slot;
  return slot;
}

}  // namespace

font_effect_pattern_t font_effect_pattern(std::int32_t effect, int font_height) {
  const text_pattern_t* p = pattern_of(effect, font_height);
  if (!p) return {};
  const float n = static_cast<float>(p->offsets.size());
  // The offsets point into the static pattern, so the caller does not own them. For the shadow's 5
  // points and k of 1 the weight is about 0.447.
  return font_effect_pattern_t{p->offsets.data(), static_cast<int>(p->offsets.size()), p->k / std::sqrt(n)};
}

// The factor is 2 up to height 20, falls to 1 at height 24, then grows roughly as height / 24 in
// steps of 1/20. Height 22 gives 1.5 and height 48 gives 2 again. Height 0 counts as 1.
float font_effect_scale(int font_height) {
  const float h = static_cast<float>(font_height == 0 ? 1 : font_height);
  const float k = static_cast<float>(std::lround(h / 24.0f * 20.0f));
  return std::max(std::min(std::max(2.0f - (h - 20.0f) * 0.25f, 1.0f), 2.0f), k / 20.0f);
}

// The power makes the effect fade faster than its text, since its many copies overlap. For the
// shadow, an alpha of 255 gives about 114, but 128 gives only about 12.
int font_effect_alpha(int a, const font_effect_pattern_t& pattern) {
  if (pattern.count <= 0) return 0;
  const double root = std::sqrt(static_cast<double>(pattern.count));
  const double power = a == 255 ? 1.0 : std::pow(a / 255.0, root);
  const double v = a * power * pattern.weight;
  return std::clamp(saturate_to_int32(v), 0, 255);
}

font_text_t::data_t::data_t() : transform(graphic::identity_matrix()) { fonts.max_load_factor(1.0f); }

std::shared_ptr<font_text_t::data_t> font_text_t::shared_data() {
  std::weak_ptr<data_t>& slot = shared_data_slot();
  std::shared_ptr<data_t> data = slot.lock();
  if (!data) {
    data = std::make_shared<data_t>();
    slot = data;
  }
  return data;
}

// data_ is a plain pointer into shared_, which keeps it alive; shared_ is declared first and so is
// set before data_ reads it.
font_text_t::font_text_t(std::int32_t font_size, const D3DXVECTOR2& position, D3DCOLOR color, double alpha)
    : writable_position_t(position),
      writable_align_t(0, 0),
      writable_color_t(alpha, color),
      shared_(shared_data()),
      data_(shared_.get()),
      geometry_copy_(geometry_count),
      content_copy_(content_count),
      font_size_(font_size) {}

font_text_t::~font_text_t() = default;

font_text_t& font_text_t::set_text(const basic_string_t& text) {
  // Setting the same text again leaves the count alone, so an owner may do it every frame without
  // causing a new layout.
  if (text.view() != text_.view()) {
    text_ = text;
    bump(content_count);
  }
  return *this;
}

font_text_t& font_text_t::set_text(std::string_view text) {
  if (text != text_.view()) {
    text_ = basic_string_t(text);
    bump(content_count);
  }
  return *this;
}

font_text_t& font_text_t::set_format(const char* format, ...) {
  char buffer[4096];
  va_list args;
  va_start(args, format);
  const int n = std::vsnprintf(buffer, sizeof buffer, format, args);
  va_end(args);
  // vsnprintf returns the length the whole result needs, which can exceed the buffer: 5000 is cut
  // to 4095. An error, being negative, gives an empty text.
  const std::size_t length = n <= 0 ? 0 : std::min<std::size_t>(static_cast<std::size_t>(n), sizeof buffer - 1);
  return set_text(std::string_view(buffer, length));
}

std::shared_ptr<D3DFont_UserIcon> font_text_t::make_icons(std::int32_t image_id) {
  const imageinf_t* record = find_image(image_id);
  if (!record) return nullptr;
  const std::string path = image_path(*record);
  return std::make_shared<D3DFont_UserIcon>(path.c_str(), saturate_to_int32(record->right - record->left));
}

int font_text_t::font_height() const { return style_ ? style_->Height() : 0; }

void font_text_t::evaluate_transform(const draw::state_t& state) {
  std::shared_ptr<const D3DXMATRIX> t = state.transform;
  if (!t) t = graphic::identity_matrix();
  // Compared with the shared data rather than with this text's own last transform, because another
  // font text may have replaced it since. Equal matrices in different objects count as unchanged.
  if (!transform_dirty_ && data_->transform && (data_->transform == t || *data_->transform == *t)) return;
  data_->transform = t;
  // Set before the decomposition, so a matrix that cannot be decomposed leaves the font at its
  // unscaled size.
  data_->factor = 1.0f;
  transform_dirty_ = false;
  D3DXVECTOR3 scale, translation;
  D3DXQUATERNION rotation;
  if (FAILED(D3DXMatrixDecompose(&scale, &rotation, &translation, t.get()))) return;
  D3DXQuaternionNormalize(&rotation, &rotation);
  data_->scale = scale;
  data_->translation = translation;
  data_->rotation = rotation;
  if (rotation.x == 0.0f && rotation.y == 0.0f && rotation.z == 0.0f && rotation.w == 1.0f) {
    data_->factor = scale.y;
    return;
  }
  // The inverse of a unit quaternion is its conjugate.
  const D3DXQUATERNION inverse(-rotation.x, -rotation.y, -rotation.z, rotation.w);
  // Under a rotation, the scale vector is turned back and its y is taken. A quarter turn with
  // scale (2, 3, 1) gives a factor of size 2, negative for one direction of turn, which is why
  // choose_font takes the absolute value.
  D3DXMATRIX turn;
  D3DXMatrixRotationQuaternion(&turn, &inverse);
  D3DXVECTOR3 turned;
  D3DXVec3TransformCoord(&turned, &scale, &turn);
  data_->factor = turned.y;
}

void font_text_t::choose_font() {
  // Size 16 at a factor of 1.5 asks for height 24; a result of 0 is raised to 1.
  const int h = std::max(1, std::abs(saturate_to_int32(std::nearbyint(data_->factor * static_cast<float>(font_size_)))));
  // Only the height is compared, so changing font_kind or bold alone does not replace a style
  // already in use.
  if (style_ && style_->Height() == h) return;
  style_.reset();
  // The table's references are weak, so a style lives only while something else holds it; an
  // expired slot is filled again below.
  std::weak_ptr<menu2::CTextStyle>& slot = data_->fonts[h][{font_kind, bold}];
  style_ = slot.lock();
  if (style_) return;
  auto style = std::make_shared<menu2::CTextStyle>();
  const int family = font_kind == 1 ? 1 : (font_kind == 2 ? 3 : 2);
  // A 1600 by 900 screen has a scale of 1.25 and takes 512; 1920 by 1080 has 1.5 and takes 1024.
  const int sheet = ui::ScreenMetrics().screen_scale < 1.35 ? 512 : 1024;
  menu2::GetFontCached(style->font, menu2::font_desc_t{h, family, bold, 1, sheet, __builtin_nanf(""), 0});
  if (!style->font) return;  // no font: nothing is drawn
  // Stored only once the font exists; after a failure style_ stays null and the next prepare tries
  // again.
  slot = style;
  style_ = std::move(style);
}

void font_text_t::layout() {
  offset_ = D3DXVECTOR2(0.0f, 0.0f);
  width_ = 0.0f;
  if (!style_) return;
  const std::int32_t saved_flags = style_->flags;
  std::shared_ptr<D3DFont_UserIcon> saved_icons = style_->icons;
  // The same mask and icons as in draw, so that the text is measured the way it will be drawn.
  style_->flags = text_flags & ~7;
  style_->icons = icons;
  const menu2::text_size_t size =
      menu2::MeasureTextWithFont(*style_, text_.c_str(), text_.c_str() + text_.size());
  style_->flags = saved_flags;
  style_->icons = std::move(saved_icons);
  const float w = static_cast<float>(size.width), ht = static_cast<float>(size.height);
  width_ = w;
  const float p = static_cast<float>(style_->Height());
  float ox, oy;
  switch (horizontal_) {
    case -1: ox = 0.0f; break;
    case 0: ox = -w * 0.5f; break;
    default: ox = -w; break;
  }
  // With font height 24 and text height 40, the offsets before rounding are -6 for top, -17.25 for
  // middle, -26 for baseline and -31 for bottom.
  switch (vertical_) {
    case -1: oy = -p * 0.25f; break;
    case 0: oy = -(p * 0.25f + ht * 0.625f * 0.45f); break;
    case 1: oy = -(ht * 0.625f * 0.8f + p * 0.25f); break;
    default: oy = -(ht * 0.625f + p * 0.25f); break;
  }
  offset_ = D3DXVECTOR2(std::nearbyint(ox), std::nearbyint(oy));
}

void font_text_t::prepare(draw::state_t& state) {
  evaluate_transform(state);
  const menu2::CTextStyle* before = style_.get();
  choose_font();
  // Both counts are taken in statements of their own; inside the condition below, the first true
  // one would leave the other stale and cause a second layout.
  const bool geometry = geometry_copy_.take(geometry_count);
  const bool content = content_copy_.take(content_count);
  // A new font measures the text anew too, or a rescaled scene would place
  // its texts by the old font's size.
  if (geometry || content || style_.get() != before) layout();
}

// Runs the full prepare, so the text is left laid out for the given transform, and a draw under a
// different one needs its own prepare first. 150 pixels at a horizontal scale of 1.5 give 100; a
// scale of 0 or less returns the pixel width as it is.
float font_text_t::measured_width(const std::shared_ptr<const D3DXMATRIX>& transform) {
  draw::state_t state;
  state.transform = transform;
  prepare(state);
  if (!style_) return 0.0f;
  const float sx = data_->scale.x;
  return sx > 0.0f ? width_ / sx : width_;
}

// Needs a style with a font, which draw has checked before calling.
void font_text_t::draw_effect(float x, float y, int alpha) {
  const int h = style_->Height();
  const text_pattern_t* p = pattern_of(effect, h);
  if (!p) return;
  const int a = font_effect_alpha(alpha, font_effect_pattern(effect, h));
  if (a < 1) return;
  const std::vector<D3DXVECTOR2>& offsets = scaled_offsets(*p, h);
  const D3DXVECTOR2 scale(style_->scale, style_->scale);
  D3DCOLOR current = 0;
  style_->carried = 0;
  // 0x100: the pattern ignores the text's colour tags and takes the effect
  // colour throughout; 0x200: icons keep their room but are not drawn, so
  // the pattern lines up with the text drawn over it.
  const DWORD flags = static_cast<DWORD>(text_flags & ~0x307) + 0x300u;
  // All copies go out in one call. Both 0x300 bits were masked off before the addition, so it
  // cannot carry: the default 0x10C00 becomes 0x10F00. The alpha byte is the computed one, not
  // that of effect_color.
  style_->font->Draw(x, y, offsets.data(), static_cast<int>(offsets.size()), text_.c_str(),
                     text_.c_str() + text_.size(), &scale, flags,
                     (static_cast<D3DCOLOR>(a) << 24) | (effect_color & 0x00FFFFFFu), &style_->carried, &current,
                     style_->icons.get());
}

void font_text_t::draw(draw::state_t& state) {
  // Catches text or geometry changed after the last prepare, which would otherwise be drawn with
  // the old offset.
  if (transform_dirty_ || geometry_copy_.value != geometry_count || content_copy_.value != content_count)
    prepare(state);
  const D3DCOLOR color = fade_color(state, color_, alpha_);
  const int alpha = static_cast<int>(color >> 24);
  if (alpha == 0 || !style_ || !style_->font) return;
  graphic::texture_restorer_t texture;
  graphic::fvf_restorer_t fvf;
  std::shared_ptr<D3DFont_UserIcon> saved_icons = style_->icons;
  // Set ahead of both passes, because draw_effect hands the style's icons to the font.
  style_->icons = icons;
  const D3DXVECTOR2 anchor = transform_point(state, position_);
  // The position goes through the transform, but offset_ is already in pixels and is added
  // afterwards.
  const float x = std::nearbyint(anchor.x + offset_.x);
  const float y = std::nearbyint(anchor.y + offset_.y);
  if (!text_.empty()) {
    // The alpha of effect_color acts only as a switch: 0 turns the effect off, and any other value
    // leaves its strength to the text's alpha.
    if (effect != kNoEffect && (effect_color >> 24) >= 1) draw_effect(x, y, alpha);
    const std::int32_t saved_flags = style_->flags;
    const D3DCOLOR saved_colour = style_->colour;
    // Cleared again because the effect pass gave the font a pointer to this value.
    style_->carried = 0;
    style_->flags = text_flags & ~7;
    style_->colour = color;
    menu2::DrawTextWithFont(*style_, x, y, text_.c_str(), text_.c_str() + text_.size());
    style_->flags = saved_flags;
    style_->colour = saved_colour;
  }
  style_->icons = std::move(saved_icons);
}

}  // namespace ostrel::widget
