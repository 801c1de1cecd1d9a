// The table of controls: a framed grid of 11 rows and 4 columns over three
// tinted bands, whose cells name each control and the keys and pad buttons
// bound to it now. The battle's operation table draws it at full strength;
// scripts show it as the operation guide, an overlay that fades in and out on
// the program clock and that the frame steps and draws over any scene.
#pragma once

#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <tuple>
#include <vector>

#include "base/basic_string.h"
#include "host/base/win_types.h"
#include "host/gpu/x/d3dx_math.h"

struct D3DFont;
namespace menu2 {
struct CTextStyle;
}
namespace ostrel::widget {
class aa_line_drawer_t;
struct color_vertex_t;
}

namespace ostrel::Interface {

// Where the table goes in back-buffer pixels, from the screen scale and the
// game's drawing rectangle.
struct manual_layout_t {
  // The table at scale `scale` in `content`; `vertical` places its top
  // (0 at the top of the content, 1 with its bottom at the content's bottom;
  // not a number: 0.55).
  static manual_layout_t make(double scale, const RECT& content, float vertical);

  float first_width = 0;   // the first column
  float column_width = 0;  // each of the other three
  float row_height = 0;
  float width = 0;
  float height = 0;
  float left = 0;
  float top = 0;
  float right = 0;
  float bottom = 0;
  RECT pixels{};  // the table's whole pixels
  // The two lines' widths in pixels (always odd).
  float frame_line = 1;
  float grid_line = 1;
  int font_height = 0;
};

// The width in pixels of a line of width class `n` at the scale.
float line_width(double scale, int n);

class manual_draw_t {
 public:
  static constexpr int rows = 11;
  static constexpr int columns = 4;

  // At the screen scale and drawing rectangle of start-up. `vertical` as
  // for manual_layout_t; `fade_seconds` above 1/60 fades the table in over
  // that time, otherwise it is shown at once.
  manual_draw_t(float vertical, double fade_seconds);
  virtual ~manual_draw_t();
  manual_draw_t(const manual_draw_t&) = delete;
  manual_draw_t& operator=(const manual_draw_t&) = delete;

  // One frame of a guide: moves the fade on by the program clock (five
  // times as fast while the fast-forward key is held) and draws the table
  // while it shows or fades. True when it has faded out and is finished.
  bool step();
  // Stops showing: over `fade_seconds` when that is above 1/60, else at once.
  void hide(double fade_seconds);
  // The table at its present opacity.
  void draw();

  bool showing() const { return showing_; }
  bool fading() const { return fading_; }
  // Neither showing nor fading out: nothing more to draw.
  bool finished() const { return !showing_ && !fading_; }
  double opacity() const { return opacity_; }
  D3DCOLOR line_colour() const { return line_colour_; }

  // The geometry, built once.
  const manual_layout_t& layout() const { return layout_; }
  const std::vector<widget::color_vertex_t>& vertices() const { return vertices_; }
  const std::vector<std::uint16_t>& indices() const { return indices_; }
  const std::vector<D3DXVECTOR2>& frame_points() const { return frame_points_; }
  const std::vector<D3DXVECTOR2>& vertical_points() const { return vertical_points_; }
  const std::vector<D3DXVECTOR2>& horizontal_points() const { return horizontal_points_; }

 private:
  struct cell_text_t {
    basic_string_t text;
    int width = 0;
    int height = 0;
  };

  void add_quad(float x0, float y0, float x1, float y1, D3DCOLOR colour);
  void update_colours();
  void draw_row(menu2::CTextStyle& style, std::int32_t row, float y);
  const cell_text_t& cell_text(menu2::CTextStyle& style, std::int32_t row, std::int32_t column);

  manual_layout_t layout_;
  std::unique_ptr<widget::aa_line_drawer_t> frame_line_;
  std::unique_ptr<widget::aa_line_drawer_t> grid_line_;
  std::unique_ptr<menu2::CTextStyle> title_style_;
  std::unique_ptr<menu2::CTextStyle> row_style_;
  std::vector<D3DCOLOR> base_colours_;
  std::vector<widget::color_vertex_t> vertices_;
  std::vector<std::uint16_t> indices_;
  std::vector<D3DXVECTOR2> frame_points_;
  std::vector<D3DXVECTOR2> vertical_points_;
  std::vector<D3DXVECTOR2> horizontal_points_;
  std::map<std::tuple<const D3DFont*, std::int32_t, std::int32_t>, cell_text_t> texts_;
  bool fading_ = false;
  bool showing_ = true;
  double fade_speed_ = 0;
  double opacity_ = 1.0;
  double last_time_ = 0;
  D3DCOLOR line_colour_ = 0xFFFFFFFFu;
};

// The guides the scripts showed, oldest first (the test main empties it
// after each test).
std::deque<std::shared_ptr<manual_draw_t>>& operation_guides();

// Hides every guide still showing (fading out over `fade_seconds` above
// 1/60; else at once, together with those still fading out), drops empty
// entries, and with `show` adds a new guide at `vertical` that fades in over
// `fade_seconds`.
void set_operation_guide(bool show, float vertical, double fade_seconds);
// Every guide disappears at once; the list lets them go at its next step.
void clear_operation_guide();
// One frame of the guides, called by the frame over any scene: steps every
// guide and lets go of those that have finished.
void step_operation_guides();
// Lets go of every guide and of the list's storage: the clearing of the game
// data, and the end of the program before the device goes.
void release_operation_guides();
// Lets go of the guides that have faded out and of empty entries (the
// scene draw pass, each frame).
void drop_expired_operation_guides();
// Whether a guide is showing; finished and empty entries leave the list.
bool operation_guide_shown();

}  // namespace ostrel::Interface
