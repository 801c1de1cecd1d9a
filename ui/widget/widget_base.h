// The retained-mode widgets' common base and property mix-ins. A widget is
// changed only through setters that compare the new value with the stored
// one and, when it differs, store it and bump one of three change counters;
// the widget's update recomputes its cached geometry only when a counter it
// depends on has moved. Setting the same value every frame therefore costs a
// comparison. Every writable mix-in shares the one virtual base_t of its
// widget and returns the concrete widget T, so calls chain.
#pragma once

#include <cstddef>
#include <cstdint>
#include <tuple>
#include <type_traits>
#include <utility>

#include "host/gpu/d3d9_types.h"
#include "host/gpu/x/d3dx_math.h"

namespace ostrel::widget {

class base_t {
 public:
  virtual ~base_t() = default;

  std::int32_t geometry_count = 0;  // position, scale, rectangle, picture
  std::int32_t content_count = 0;   // alignment, rounding, value, range, number
  std::int32_t color_count = 0;     // colour and alpha

  // Counters only grow; readers compare for equality, so wrapping is harmless.
  static void bump(std::int32_t& counter) {
    counter = static_cast<std::int32_t>(static_cast<std::uint32_t>(counter) + 1u);
  }
};

// The edge a gauge grows towards or a gradation fades to; other values: a
// gauge shows its whole rectangle, a gradation keeps its old vertices.
enum class directional_t : std::int32_t { top = 0, right = 1, bottom = 2, left = 3 };

// The stored value differs (a NaN always differs).
inline bool differs(float a, float b) { return !(a == b); }
inline bool differs(double a, double b) { return !(a == b); }
template <class V>
bool differs(const V& a, const V& b) {
  return !(a == b);
}

namespace detail {
template <class... V, std::size_t... I>
bool any_differs(const std::tuple<V&...>& stored, const std::tuple<V...>& values, std::index_sequence<I...>) {
  return (differs(std::get<I>(stored), std::get<I>(values)) || ...);
}
}  // namespace detail

// The rule of every setter: when any new value differs from the one stored
// for it, all of them are stored and the counter moves once; true when they
// were. The stored values are named together (std::tie), the new ones
// follow in the same order.
template <class... V>
bool set_counted(std::int32_t& counter, std::tuple<V&...> stored,
                 const std::type_identity_t<std::tuple<V...>>& values) {
  if (!detail::any_differs(stored, values, std::index_sequence_for<V...>{})) return false;
  stored = values;
  base_t::bump(counter);
  return true;
}

struct rect_t {
  float left, top, right, bottom;
};

// A cached copy of a counter, starting one behind it so the first update
// always recomputes.
struct counter_copy_t {
  std::int32_t value;
  explicit counter_copy_t(std::int32_t counter) : value(static_cast<std::int32_t>(static_cast<std::uint32_t>(counter) - 1u)) {}
  // Whether the counter moved; the copy then follows it.
  bool take(std::int32_t counter) {
    if (value == counter) return false;
    value = counter;
    return true;
  }
};

class readable_position_t {
 public:
  const D3DXVECTOR2& position() const { return position_; }

 protected:
  explicit readable_position_t(D3DXVECTOR2 position) : position_(position) {}
  D3DXVECTOR2 position_;
};

template <class T>
class writable_position_t : public readable_position_t, public virtual base_t {
 public:
  T& set_position(float x, float y) {
    set_counted(geometry_count, std::tie(position_.x, position_.y), {x, y});
    return static_cast<T&>(*this);
  }

 protected:
  explicit writable_position_t(D3DXVECTOR2 position) : readable_position_t(position) {}
};

// Scale as two factors (D3DXVECTOR2) or one (float).
template <class V>
class readable_scale_t {
 public:
  const V& scale() const { return scale_; }

 protected:
  explicit readable_scale_t(V scale) : scale_(scale) {}
  V scale_;
};

template <class T, class V>
class writable_scale_t;

template <class T>
class writable_scale_t<T, D3DXVECTOR2> : public readable_scale_t<D3DXVECTOR2>, public virtual base_t {
 public:
  T& set_scale(float s) { return set_scale(s, s); }
  T& set_scale(float sx, float sy) {
    set_counted(geometry_count, std::tie(scale_.x, scale_.y), {sx, sy});
    return static_cast<T&>(*this);
  }

 protected:
  explicit writable_scale_t(D3DXVECTOR2 scale) : readable_scale_t(scale) {}
};

template <class T>
class writable_scale_t<T, float> : public readable_scale_t<float>, public virtual base_t {
 public:
  T& set_scale(float s) {
    set_counted(geometry_count, std::tie(scale_), {s});
    return static_cast<T&>(*this);
  }

 protected:
  explicit writable_scale_t(float scale) : readable_scale_t(scale) {}
};

class readable_rect_t {
 public:
  const rect_t& rect() const { return rect_; }

 protected:
  explicit readable_rect_t(rect_t rect) : rect_(rect) {}
  rect_t rect_;
};

template <class T>
class writable_rect_t : public readable_rect_t, public virtual base_t {
 public:
  T& set_rect(float left, float top, float right, float bottom) {
    set_counted(geometry_count, std::tie(rect_.left, rect_.top, rect_.right, rect_.bottom),
                {left, top, right, bottom});
    return static_cast<T&>(*this);
  }
  T& set_rect(const rect_t& r) { return set_rect(r.left, r.top, r.right, r.bottom); }

 protected:
  explicit writable_rect_t(rect_t rect) : readable_rect_t(rect) {}
};

// Horizontal -1 left, 0 centre, 1 right; vertical -1 top, 0 middle, then
// each family's own values.
class readable_align_t {
 public:
  std::int32_t halign() const { return horizontal_; }
  std::int32_t valign() const { return vertical_; }

 protected:
  readable_align_t(std::int32_t horizontal, std::int32_t vertical) : horizontal_(horizontal), vertical_(vertical) {}
  std::int32_t horizontal_;
  std::int32_t vertical_;
};

template <class T>
class writable_align_t : public readable_align_t, public virtual base_t {
 public:
  T& set_align(std::int32_t horizontal, std::int32_t vertical) {
    set_counted(content_count, std::tie(horizontal_, vertical_), {horizontal, vertical});
    return static_cast<T&>(*this);
  }
  T& set_halign(std::int32_t horizontal) {
    set_counted(content_count, std::tie(horizontal_), {horizontal});
    return static_cast<T&>(*this);
  }

 protected:
  writable_align_t(std::int32_t horizontal, std::int32_t vertical) : readable_align_t(horizontal, vertical) {}
};

// 1.0 is opaque.
class readable_alpha_t {
 public:
  double alpha() const { return alpha_; }

 protected:
  explicit readable_alpha_t(double alpha) : alpha_(alpha) {}
  double alpha_;
};

template <class T>
class writable_alpha_t : public readable_alpha_t, public virtual base_t {
 public:
  T& set_alpha(double a) {
    set_counted(color_count, std::tie(alpha_), {a});
    return static_cast<T&>(*this);
  }

 protected:
  explicit writable_alpha_t(double alpha) : readable_alpha_t(alpha) {}
};

class readable_color_t : public readable_alpha_t {
 public:
  D3DCOLOR color() const { return color_; }

 protected:
  readable_color_t(double alpha, D3DCOLOR color) : readable_alpha_t(alpha), color_(color) {}
  D3DCOLOR color_;
};

template <class T>
class writable_color_t : public readable_color_t, public virtual base_t {
 public:
  T& set_color(D3DCOLOR argb) {
    set_counted(color_count, std::tie(color_), {argb});
    return static_cast<T&>(*this);
  }
  T& set_alpha(double a) {
    set_counted(color_count, std::tie(alpha_), {a});
    return static_cast<T&>(*this);
  }

 protected:
  writable_color_t(double alpha, D3DCOLOR color) : readable_color_t(alpha, color) {}
};

// Whether pictures snap to whole pixels when the draw context asks for it.
class readable_round_t {
 public:
  bool round() const { return round_; }

 protected:
  explicit readable_round_t(bool round) : round_(round) {}
  bool round_;
};

template <class T>
class writable_round_t : public readable_round_t, public virtual base_t {
 public:
  T& set_round(bool flag) {
    set_counted(content_count, std::tie(round_), {flag});
    return static_cast<T&>(*this);
  }

 protected:
  explicit writable_round_t(bool round) : readable_round_t(round) {}
};

template <class V>
class readable_value_t {
 public:
  V value() const { return value_; }

 protected:
  explicit readable_value_t(V value) : value_(value) {}
  V value_;
};

template <class T, class V>
class writable_value_t : public readable_value_t<V>, public virtual base_t {
 public:
  T& set_value(V v) {
    set_counted(content_count, std::tie(this->value_), {v});
    return static_cast<T&>(*this);
  }

 protected:
  explicit writable_value_t(V value) : readable_value_t<V>(value) {}
};

template <class V>
class readable_range_t {
 public:
  V min() const { return min_; }
  V max() const { return max_; }

 protected:
  readable_range_t(V min, V max) : min_(min), max_(max) {}
  V min_;
  V max_;
};

template <class T, class V>
class writable_range_t : public readable_range_t<V>, public virtual base_t {
 public:
  T& set_range(V min, V max) {
    set_counted(content_count, std::tie(this->min_, this->max_), {min, max});
    return static_cast<T&>(*this);
  }
  T& set_max(V max) {
    set_counted(content_count, std::tie(this->max_), {max});
    return static_cast<T&>(*this);
  }

 protected:
  writable_range_t(V min, V max) : readable_range_t<V>(min, max) {}
};

// Direction and line width are given at construction; nothing changes them.
template <class V>
class readable_dir_t {
 public:
  V direction() const { return direction_; }

 protected:
  explicit readable_dir_t(V direction) : direction_(direction) {}
  V direction_;
};

template <class T, class V>
class writable_dir_t : public readable_dir_t<V>, public virtual base_t {
 protected:
  explicit writable_dir_t(V direction) : readable_dir_t<V>(direction) {}
};

class readable_width_t {
 public:
  float width() const { return width_; }

 protected:
  explicit readable_width_t(float width) : width_(width) {}
  float width_;
};

template <class T>
class writable_width_t : public readable_width_t, public virtual base_t {
 protected:
  explicit writable_width_t(float width) : readable_width_t(width) {}
};

}  // namespace ostrel::widget
