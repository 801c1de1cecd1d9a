// The cells of the grid menu: a cell position and the item a cell holds.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "core/any.h"

namespace ostrel::graphic {
class clip_scope_t;
}

namespace menu2 {

struct CTextStyle;
class CMenu2;

// A cell: column first, then row. Column -1 is the row-title list, row -1 a
// column's title.
template <class C, class R>
struct GridT {
  C column;
  R row;
  bool operator==(const GridT&) const = default;
};
using Grid = GridT<int, int>;

// The text drawer's measured alignment, kept until the item, the style or
// the cell size changes.
struct cell_layout_cache_t {
  std::uint32_t revision = 0;
  const CTextStyle* style = nullptr;
  float width = 0.0f, height = 0.0f;
  int x = 0, y = 0;
};

class CMenu2Item {
 public:
  static constexpr std::int32_t kNoCursor = 0x2;
  static constexpr std::int32_t kDisabled = 0x8;
  static constexpr std::int32_t kDecideWithoutCell = 0x10;
  static constexpr std::int32_t kCancelWithoutCell = 0x20;
  static constexpr std::int32_t kNotOverMenu = 0x100;
  static constexpr std::int32_t kNoDecideRepeat = 0x200;
  static constexpr std::int32_t kCompactPunctuation = 0x400;
  static constexpr std::int32_t kAlignMask = 0x330000;
  static constexpr std::int32_t kTopLeft = 0x100000;

  struct SDrawParam {
    CTextStyle* style;
    const CMenu2Item* item;
    int focus;
    int column, row;
    float x, y, width, height;
    ostrel::graphic::clip_scope_t* clip;
  };
  struct SBalloonParam {
    const CMenu2Item* item;
    int focus;
    float x, y, width, height;
  };
  struct CDefaultDraw {
    void operator()(const CMenu2& menu, const SDrawParam& param) const;
  };
  struct CDefaultBalloon {
    unsigned operator()(const CMenu2& menu, const SBalloonParam& param) const;
  };

  CMenu2Item();
  CMenu2Item(std::int32_t flags, std::string text, any::CAny value = any::CAny());
  CMenu2Item(std::int32_t flags, std::string text, std::uint32_t colour, any::CAny value = any::CAny());
  CMenu2Item(const CMenu2Item& other);
  CMenu2Item(CMenu2Item&&) noexcept = default;
  CMenu2Item& operator=(const CMenu2Item& other);
  CMenu2Item& operator=(CMenu2Item&&) noexcept = default;
  ~CMenu2Item();

  void SetColors(std::uint32_t c);
  void SetHighlight();
  void SetShadowColor(std::uint32_t c);
  // One more change; never 0.
  void Touch();
  std::int64_t GetIntValue() const;

  std::string text;
  std::string balloon;
  std::uint32_t colours[3];
  std::uint32_t shadow = 0;
  std::int32_t flags = 0;
  any::CAny value;
  std::uint32_t revision = 1;
  // Written by the text drawer while drawing.
  mutable std::unique_ptr<cell_layout_cache_t> layout;
};

}  // namespace menu2
