#include "tools/effect_pictures.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <filesystem>
#include <fstream>
#include <functional>
#include <system_error>
#include <vector>

#include "host/gpu/image/image.h"

namespace effect_assets {
namespace {

using alpha_fn_t = std::function<double(double u, double v)>;

double glow(double u, double v) {
  const double d = std::hypot(u - 0.5, v - 0.5) * 2;
  return d < 1 ? (1 - d) * (1 - d) : 0;
}

double band(double t) {
  const double d = std::abs(t - 0.5) * 2;
  return d < 1 ? std::pow(1 - d, 1.5) : 0;
}

// A ring of the radius (fraction of the half side) and width.
alpha_fn_t ring(double radius, double width) {
  return [radius, width](double u, double v) {
    const double d = std::hypot(u - 0.5, v - 0.5) * 2;
    const double k = 1 - std::abs(d - radius) / width;
    return k > 0 ? k * k : 0.0;
  };
}

// A spider web: eight spokes and four rings of thin threads, fading out at
// the rim.
double web(double u, double v) {
  const double x = u - 0.5, y = v - 0.5;
  const double d = std::hypot(x, y) * 2;
  if (d >= 1) return 0;
  const double turn = std::atan2(y, x) / (2 * 3.14159265358979) * 8;
  const double spoke = std::abs(turn - std::round(turn)) * d * 3.14159265358979 / 4 * 32;
  const double thread = std::abs(d * 4 - std::round(d * 4)) * 16;
  const double k = std::max(1 - spoke, 1 - thread);
  return k > 0 ? k * (1 - d * 0.5) : 0.0;
}

// A glow squeezed across: a streak standing along v.
double streak(double u, double v) { return band(u) * band(v * 0.5 + 0.25); }

// Four rays and a core: a shine.
double shine(double u, double v) {
  const double x = std::abs(u - 0.5) * 2, y = std::abs(v - 0.5) * 2;
  const double rays = std::max(band(0.5 + 4 * x * 0.5) * (1 - y), band(0.5 + 4 * y * 0.5) * (1 - x));
  return std::min(1.0, glow(u, v) + 0.6 * std::max(0.0, rays));
}

// A lumpy blob (smoke, flames), fixed by the texel position only.
double blob(double u, double v) {
  const double wobble = 0.08 * std::sin(11 * u + 3) * std::cos(13 * v + 1);
  return std::clamp(glow(u, v) * 1.4 + wobble, 0.0, 1.0);
}

// A sheet of columns x rows cells, each the shape scaled into its cell.
alpha_fn_t sheet(int columns, int rows, alpha_fn_t cell) {
  return [columns, rows, cell](double u, double v) {
    const double cu = u * columns, cv = v * rows;
    return cell(cu - std::floor(cu), cv - std::floor(cv));
  };
}

// One digit in seven strokes inside a cell (u, v from 0 to 1). The glyph
// takes the middle of the cell's width: the pop-ups stand their digits
// closer than a cell is wide, and wider glyphs would run into each other.
double seven_segment(int digit, double u, double v) {
  // Strokes a (top) to g (middle), clockwise from the top, as bits per digit.
  static const int kStrokes[10] = {0x3F, 0x06, 0x5B, 0x4F, 0x66, 0x6D, 0x7D, 0x07, 0x7F, 0x6F};
  const int on = kStrokes[digit];
  constexpr double kLeft = 0.28, kWidth = 0.44;
  const double x = (u - kLeft) / kWidth, y = (v - 0.1) / 0.8;  // the glyph box
  // Stroke half-widths in glyph units, 0.072 and 0.06 of the cell.
  const double tx = 0.072 / kWidth, ty = 0.06 / 0.8;
  if (x < -tx || x > 1 + tx || y < -ty || y > 1 + ty) return 0;
  const auto across = [&](double at) { return std::abs(y - at) < ty && x > 0 && x < 1; };
  const auto upright = [&](double at, double from, double to) { return std::abs(x - at) < tx && y > from && y < to; };
  const bool lit = ((on & 0x01) && across(0)) || ((on & 0x02) && upright(1, 0, 0.5)) ||
                   ((on & 0x04) && upright(1, 0.5, 1)) || ((on & 0x08) && across(1)) ||
                   ((on & 0x10) && upright(0, 0.5, 1)) || ((on & 0x20) && upright(0, 0, 0.5)) ||
                   ((on & 0x40) && across(0.5));
  return lit ? 1.0 : 0.0;
}

// The number picture: ten 32-pixel columns of digits, five rows 40 pixels
// apart (the last one cut short by the picture's edge).
double digit_sheet(double u, double v) {
  const double px = u * 320, py = v * 192;
  const int digit = std::min(9, static_cast<int>(px / 32));
  const double row_top = std::floor(py / 40) * 40;
  return seven_segment(digit, (px - digit * 32) / 32, (py - row_top) / 40);
}

// A leaf or petal: a lens pointed at both ends along v.
double leaf(double u, double v) {
  const double half = 0.5 * std::sin(std::clamp(v, 0.0, 1.0) * 3.14159265358979);
  const double x = std::abs(u - 0.5);
  return x < half ? 1 - 0.5 * x / std::max(half, 1e-6) : 0;
}

// A note glyph: an oval head low on the left and a stem up its right side,
// with a flag for odd cells.
double note_glyph(int cell, double u, double v) {
  const double head = std::hypot((u - 0.4) / 0.18, (v - 0.72) / 0.12);
  const bool stem = std::abs(u - 0.56) < 0.04 && v > 0.2 && v < 0.72;
  const bool flag = (cell % 2 == 1) && u > 0.56 && u < 0.78 && std::abs(v - (0.22 + 0.4 * (u - 0.56))) < 0.05;
  return head < 1 || stem || flag ? 1.0 : 0.0;
}

// The yin-yang sigil: a disc split by an S with two dots.
double yin_yang(double u, double v) {
  const double x = 2 * u - 1, y = 2 * v - 1, r = std::hypot(x, y);
  if (r > 1) return 0;
  const double upper = std::hypot(x, y + 0.5), lower = std::hypot(x, y - 0.5);
  if (upper < 0.15) return 1;
  if (lower < 0.15) return 0.3;
  const bool light = upper < 0.5 || (x > 0 && lower >= 0.5);
  return light ? 1.0 : 0.3;
}

// A frying pan seen from above: a round pan with a rim, its handle running
// out to the right.
double frying_pan(double u, double v) {
  const double d = std::hypot(u - 0.38, v - 0.5) * 2 / 0.7;
  if (d < 1) return d > 0.85 ? 1.0 : 0.8;
  return u > 0.6 && u < 0.97 && std::abs(v - 0.5) < 0.06 ? 1.0 : 0.0;
}

// A heart: two lobes over a point, upright.
double heart(double u, double v) {
  const double x = (u - 0.5) * 2.4, y = (0.45 - v) * 2.4;
  const double k = x * x + y * y - 1;
  return k * k * k - x * x * y * y * y <= 0 ? 1.0 : 0.0;
}

// A label stand-in: a bar of light with soft ends.
double label_bar(double u, double v) { return band(v * 0.5 + 0.25) * std::min(1.0, 4 * band(u)); }

// A weapon standing along v, its point at the top: a thin shaft under a
// leaf-shaped head (a spear), or a broad blade over a cross-guard and a grip
// (a sword).
double spear(double u, double v) {
  const double x = std::abs(u - 0.5);
  if (v < 0.3) return x < 0.25 * std::sin(v / 0.3 * 3.14159265358979) + 0.06 ? 1.0 : 0.0;
  return x < 0.09 ? 0.9 : 0.0;
}
double sword(double u, double v) {
  const double x = std::abs(u - 0.5);
  if (v < 0.08) return x < 0.3 * v / 0.08 ? 1.0 : 0.0;
  if (v < 0.72) return x < 0.3 ? 1.0 : 0.0;
  if (v < 0.77) return x < 0.48 ? 0.9 : 0.0;
  return x < 0.1 ? 0.85 : 0.0;
}

// A paper charm: an opaque slip with a border and three strokes down its
// middle.
double charm_slip(double u, double v) {
  const bool border = u < 0.08 || u > 0.92 || v < 0.03 || v > 0.97;
  const bool stroke = std::abs(u - 0.5) < 0.08 && (std::abs(v - 0.3) < 0.06 || std::abs(v - 0.5) < 0.06 ||
                                                   std::abs(v - 0.7) < 0.06);
  return border || stroke ? 0.7 : 1.0;
}

// A galaxy: three arms winding out of a bright core.
double galaxy(double u, double v) {
  const double x = u - 0.5, y = v - 0.5, d = std::hypot(x, y) * 2;
  if (d >= 1) return 0;
  const double arm = std::cos(3 * (std::atan2(y, x) - 4 * d));
  return std::clamp((1 - d) * (0.35 + 0.65 * std::max(0.0, arm)) + glow(u, v), 0.0, 1.0);
}

// An ice shard: a long diamond, brighter along its ridge.
double ice_shard(double u, double v) {
  const double x = std::abs(u - 0.5) * 2, y = std::abs(v - 0.5) * 2;
  const double edge = x / 0.45 + y;
  return edge < 1 ? 0.6 + 0.4 * (1 - x / 0.45) : 0.0;
}

struct picture_recipe_t {
  const char* name;
  int width, height;
  alpha_fn_t alpha;
  std::uint32_t tint = 0xFFFFFF;  // RGB of every texel
};

// A magic circle: two rims and a star of `points` points whose lines join
// every `skip`-th point, drawn as thin lines.
alpha_fn_t magic_circle(int points, int skip) {
  return [points, skip](double u, double v) {
    const double x = (u - 0.5) * 2, y = (v - 0.5) * 2;
    const double d = std::hypot(x, y);
    if (d >= 1) return 0.0;
    const auto line = [](double distance, double width) { return distance < width ? 1 - distance / width : 0.0; };
    double k = std::max(line(std::abs(d - 0.92), 0.05), line(std::abs(d - 0.78), 0.03));
    for (int i = 0; i < points; ++i) {
      const double a0 = 2 * 3.14159265358979 * i / points - 3.14159265358979 / 2;
      const double a1 = 2 * 3.14159265358979 * (i + skip) / points - 3.14159265358979 / 2;
      const double ax = 0.78 * std::cos(a0), ay = 0.78 * std::sin(a0);
      const double bx = 0.78 * std::cos(a1), by = 0.78 * std::sin(a1);
      const double ex = bx - ax, ey = by - ay;
      const double t = std::clamp(((x - ax) * ex + (y - ay) * ey) / (ex * ex + ey * ey), 0.0, 1.0);
      k = std::max(k, line(std::hypot(x - ax - t * ex, y - ay - t * ey), 0.03));
    }
    return k;
  };
}

// A cut-in stand-in: an opaque panel 2:1 with a darker figure standing in
// it and the picture's number across its top, the number's digits lit.
alpha_fn_t cut_in_panel(int number) {
  return [number](double u, double v) {
    const std::string digits = std::to_string(number);
    const double cell = 0.08;
    const double left = 0.5 - cell * digits.size() / 2;
    if (v > 0.05 && v < 0.25 && u > left && u < left + cell * digits.size()) {
      const int i = static_cast<int>((u - left) / cell);
      if (seven_segment(digits[i] - '0', (u - left - i * cell) / cell, (v - 0.05) / 0.2) > 0) return 0.55;
    }
    const double head = std::hypot((u - 0.5) * 2, (v - 0.4) * 1);
    const double body = std::abs(u - 0.5) < 0.12 + 0.2 * std::max(0.0, v - 0.5) && v > 0.45;
    return head < 0.1 || body ? 0.75 : 1.0;
  };
}

std::vector<picture_recipe_t> Recipes() {
  const alpha_fn_t across = [](double u, double) { return band(u); };
  const alpha_fn_t along = [](double, double v) { return band(v); };
  return {
      {"ball_02", 64, 64, glow},
      {"ball_03", 64, 64, glow},
      {"ball_05", 32, 32, glow},
      {"firefly", 16, 16, glow},
      {"shine_00", 64, 64, shine},
      {"hit1", 64, 64, [](double u, double v) { return std::max(glow(u, v), 0.7 * streak(u, v)); }},
      {"hit2", 32, 64, streak},
      {"circle_01", 64, 64, glow},
      {"circle_02", 64, 64, glow},
      {"circle_10", 64, 64, ring(0.8, 0.2)},
      {"circle_04", 64, 64, ring(0.85, 0.12)},
      {"circle_11", 64, 64, ring(0.7, 0.3)},
      {"circle_18", 64, 64, ring(0.8, 0.18)},
      {"circle_19", 64, 64, ring(0.75, 0.2)},
      {"circle_30", 64, 64, ring(0.6, 0.4)},
      {"s_ring0", 64, 64, ring(0.9, 0.08)},
      {"s_spiderweb", 64, 64, web},
      {"ring00", 64, 64, ring(0.9, 0.08)},
      {"cross_00", 64, 64, shine},
      {"cross_01", 64, 64, shine},
      {"recite_0", 128, 128, sheet(2, 2, shine)},
      {"smoke", 64, 64, blob},
      {"smoke_00", 64, 64, blob},
      {"explo_00", 64, 64, blob},
      {"explo_16", 128, 128, sheet(4, 4, blob)},
      {"spark_ball", 128, 32, sheet(4, 1, glow)},
      {"blood_00", 64, 64, sheet(4, 4, blob)},
      {"bubble_00", 64, 64, sheet(2, 2, ring(0.75, 0.25))},
      {"thunder_00", 32, 32, across},
      {"thunder_04", 32, 32, across},
      {"thunder_10", 32, 32, across},
      {"effect01", 32, 32, along},
      {"effect06", 32, 32, along},
      {"effect09", 32, 32, along},
      {"wind_00", 64, 32, along},
      {"wind_03", 64, 64, ring(0.55, 0.45)},
      {"beam_00", 128, 64, sheet(4, 1, across)},
      {"beam_02", 128, 64, sheet(4, 1, across)},
      {"stone_01", 32, 32, blob},
      {"ice_00", 32, 32, along},
      {"ice_01", 32, 64, streak},
      // The iceberg's shards: four pictures in the quarters of each sheet.
      {"ice_04", 64, 64, sheet(2, 2, ice_shard)},
      {"ice_05", 64, 64, sheet(2, 2, ice_shard)},
      {"bt_number", 320, 192, digit_sheet},
      {"bt_miss", 128, 64, label_bar},
      {"B_lvup", 128, 64, label_bar},
      {"circle_17", 64, 64, ring(0.8, 0.15)},
      {"mag_deff", 64, 64, ring(0.85, 0.3)},
      {"Bubble_add", 32, 32, ring(0.75, 0.3)},
      {"par01", 64, 64, sheet(2, 2, glow)},
      {"leaf00", 32, 32, leaf},
      {"sakura", 32, 32, leaf},
      {"maple", 32, 32, leaf},
      {"ginkgo", 32, 32, leaf},
      {"plume", 32, 64, leaf},
      {"cutin", 64, 64, along},
      {"blood_01", 64, 64, sheet(4, 4, blob)},
      {"musical01", 128, 128,
       [](double u, double v) {
         const int column = std::min(3, static_cast<int>(u * 4)), row = std::min(3, static_cast<int>(v * 4));
         return note_glyph(4 * row + column, u * 4 - column, v * 4 - row);
       }},
      {"shikigami", 64, 64, leaf},
      {"yinyang", 64, 64, yin_yang},
      {"frypan", 64, 64, frying_pan},
      // The special moves' weapons (eight frames of one picture), charm,
      // heart, galaxy disc and the kyper sprites (a 4 x 4 sheet).
      {"spear_p", 128, 112, sheet(8, 1, spear)},
      {"spear_n", 128, 112, sheet(8, 1, spear)},
      {"spear_f", 128, 112, sheet(8, 1, spear)},
      {"sword_n", 128, 112, sheet(8, 1, sword)},
      {"fuda", 22, 66, charm_slip},
      {"heart_01", 32, 32, heart},
      {"galaxy01", 64, 64, galaxy},
      {"kyper0", 128, 128, sheet(4, 4, shine)},
      // The magic circles: a pentagram, a seven-pointed star and a hexagram.
      {"magic_00", 128, 128, magic_circle(5, 2)},
      {"magic_01", 128, 128, magic_circle(7, 3)},
      {"magic_02", 128, 128, magic_circle(6, 2)},
      // The cut-in pictures the effect numbers and their tests ask for.
      {"cut010", 256, 128, cut_in_panel(10), 0xC86432},
      {"cut020", 256, 128, cut_in_panel(20), 0x3264C8},
      {"cut005", 256, 128, cut_in_panel(5), 0x64C864},
      {"cut1234", 256, 128, cut_in_panel(1234), 0xC8C864},
      {"cutin07b", 256, 128, cut_in_panel(7), 0xC864C8},
      {"cutin123a", 256, 128, cut_in_panel(123), 0x64C8C8},
      {"cutin05a", 256, 128, cut_in_panel(5), 0xC83264},
  };
}

host::image::picture_t Draw(const picture_recipe_t& recipe) {
  host::image::picture_t picture;
  picture.width = static_cast<UINT>(recipe.width);
  picture.height = static_cast<UINT>(recipe.height);
  picture.bgra.resize(picture.width * picture.height * 4);
  std::uint8_t* texel = picture.bgra.data();
  for (int y = 0; y < recipe.height; ++y)
    for (int x = 0; x < recipe.width; ++x, texel += 4) {
      const double a = std::clamp(recipe.alpha((x + 0.5) / recipe.width, (y + 0.5) / recipe.height), 0.0, 1.0);
      if (recipe.tint != 0xFFFFFF) {
        // A tinted panel is opaque; its shape darkens the tint instead.
        const std::uint32_t r = static_cast<std::uint32_t>((recipe.tint >> 16 & 0xFF) * a);
        const std::uint32_t g = static_cast<std::uint32_t>((recipe.tint >> 8 & 0xFF) * a);
        const std::uint32_t b = static_cast<std::uint32_t>((recipe.tint & 0xFF) * a);
        texel[0] = static_cast<std::uint8_t>(b);
        texel[1] = static_cast<std::uint8_t>(g);
        texel[2] = static_cast<std::uint8_t>(r);
        texel[3] = 255;
        continue;
      }
      texel[0] = static_cast<std::uint8_t>(recipe.tint & 0xFF);
      texel[1] = static_cast<std::uint8_t>(recipe.tint >> 8 & 0xFF);
      texel[2] = static_cast<std::uint8_t>(recipe.tint >> 16 & 0xFF);
      texel[3] = static_cast<std::uint8_t>(std::lround(a * 255));
    }
  return picture;
}

}  // namespace

bool MakeAssetFolder(const std::string& folder, std::string* why) {
  std::error_code ec;
  std::filesystem::create_directories(folder, ec);
  if (ec && why) *why = "cannot make \"" + folder + "\": " + ec.message();
  return !ec;
}

bool WriteAssetFile(const std::filesystem::path& path, const std::vector<std::uint8_t>& bytes, std::string* why) {
  const std::filesystem::path part = path.string() + ".part";
  bool written;
  {
    std::ofstream out(part, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    written = out.good();
  }
  std::error_code ec;
  if (written) std::filesystem::rename(part, path, ec);
  if ((!written || ec) && why) *why = "cannot write \"" + path.string() + "\"";
  return written && !ec;
}

bool WriteEffectPictures(const std::string& folder, std::string* why) {
  if (!MakeAssetFolder(folder, why)) return false;
  for (const picture_recipe_t& recipe : Recipes()) {
    std::vector<std::uint8_t> png;
    if (!host::image::write_png(Draw(recipe), true, png, why)) return false;
    if (!WriteAssetFile(std::filesystem::path(folder) / (std::string(recipe.name) + ".png"), png, why)) return false;
  }
  return true;
}

}  // namespace effect_assets
