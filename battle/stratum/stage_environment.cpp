// Dressing a built floor with the stage's 3D pieces: a piece on every tile of
// the interior chosen from the tile's neighbourhood, a ring of solid walls
// around it and water planes beneath. Variants are drawn from a private copy
// of the floor's seed, so a rebuilt floor looks the same.
#include <cmath>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>

#include "base/inside_name.h"
#include "base/log_print.h"
#include "host/text/text.h"
#include "base/random.h"
#include "battle/stratum/implement.h"
#include "core/field3d.h"
#include "platform/files/data_path.h"
#include "platform/files/file_access.h"

namespace ostrel::stratum {

namespace {

using core::field_work_t;

// Piece numbers index variants_ and also appear in the file names. Number 14 doubles as the
// fallback for every piece that has no file.
constexpr std::int32_t piece_floor = 5;
constexpr std::int32_t piece_solid = 14;
constexpr std::int32_t piece_count = 15;

struct neighbourhood_t {
  // Index 0 N, 1 NE, 2 E, 3 SE, 4 S, 5 SW, 6 W, 7 NW; 8 the tile itself.
  bool open[9];
  // True for a tile that is not of the wall kind and has no positive room number. It is set
  // independently of open, so the rules test both where both matter.
  bool corridor[9];
};

// Used for one dressing and then dropped. run counts the available files first, then seeds
// engine_; the place methods rely on both. Failures gather in result_ and do not stop the
// remaining placements.
class stage_loader_t {
 public:
  stage_loader_t(implement_t& floor, field_work_t& work, std::int32_t version, std::string folder, std::string name)
      : floor_(floor), work_(work), version_(version), folder_(std::move(folder)), name_(std::move(name)) {}

  bool run(const void* seed16);

 private:
  // The format must take folder, name, number and letter in that order. With folder and name D01,
  // number 5 and letter 'a', the main format gives D01\D01_05a.
  std::string piece_path(const char* format, std::int32_t number, char letter) const {
    char file[600];
    std::snprintf(file, sizeof file, format, folder_.c_str(), name_.c_str(), static_cast<int>(number), letter);
    return DataPathA(g_PathTableA, 22, file);
  }
  bool exists(const std::string& path) const {
    return FileExists(path.c_str(), nullptr, nullptr);
  }
  neighbourhood_t look(std::int32_t x, std::int32_t y) const;
  std::int32_t variant(std::int32_t piece, std::int32_t count);
  bool load_at(const std::string& path, float x, float y, float z);
  void place_main(std::int32_t piece, std::int32_t x, std::int32_t y);
  void place_corridor(std::int32_t shape, char letter, std::int32_t x, std::int32_t y);

  implement_t& floor_;
  field_work_t& work_;
  std::int32_t version_;
  std::string folder_;
  std::string name_;
  // Per piece, the number of files found with consecutive letters from 'a'; 0 means the piece is
  // absent.
  std::int32_t variants_[piece_count] = {};
  bool corridor_set_ = false;
  bool corridor_shapes_ = false;
  xorshift128_t engine_{};
  // Used by version 1 only. A piece not drawn before reads as 0, so a first draw of 0 already
  // counts as a repeat.
  std::map<std::int32_t, std::int32_t> last_variant_;
  bool result_ = true;
};

// Reads one tile in every direction, so callers keep x and y at least one tile inside the floor's
// edge.
neighbourhood_t stage_loader_t::look(std::int32_t x, std::int32_t y) const {
  static constexpr point_t offsets[9] = {{0, -1}, {1, -1}, {1, 0}, {1, 1}, {0, 1}, {-1, 1}, {-1, 0}, {-1, -1}, {0, 0}};
  neighbourhood_t n{};
  for (int i = 0; i < 9; ++i) {
    const tile_t& t = floor_.cell_at({x + offsets[i].x, y + offsets[i].y});
    n.open[i] = t.floor == 1;
    n.corridor[i] = t.kind != ROGUE::CRogueMap::tile_wall && t.room <= 0;
  }
  return n;
}

// Chooses by the open orthogonal sides: one gives an edge piece, two adjacent ones a corner,
// opposite ones or more than two the solid piece. Diagonals count only when no side is open, and
// the first match wins: with SE and NW both open, the result is 1.
std::int32_t wall_rule_a(const neighbourhood_t& n) {
  const bool N = n.open[0], E = n.open[2], S = n.open[4], W = n.open[6];
  const int sides = N + E + S + W;
  if (sides == 1) return N ? 8 : E ? 4 : S ? 2 : 6;
  if (sides == 2) {
    if (N && E) return 12;
    if (N && W) return 13;
    if (E && S) return 10;
    if (S && W) return 11;
    return piece_solid;
  }
  if (sides > 2) return piece_solid;
  if (n.open[3]) return 1;
  if (n.open[5]) return 3;
  if (n.open[1]) return 7;
  if (n.open[7]) return 9;
  return piece_solid;
}

// Gives an edge piece only where a corridor meets other open ground beside the tile. For example,
// W open, S an open corridor and SW open but no corridor gives 6. The sides are tried in the order
// W, E, N, S.
std::int32_t wall_rule_b(const neighbourhood_t& n) {
  // Side s open and, towards side t, the orthogonal neighbour t an open
  // corridor while the diagonal d between them is open but not a corridor.
  auto bend = [&n](int t, int d) { return n.open[t] && n.open[d] && n.corridor[t] && !n.corridor[d]; };
  if (n.open[6] && (bend(4, 5) || bend(0, 7))) return 6;
  if (n.open[2] && (bend(4, 3) || bend(0, 1))) return 4;
  if (n.open[0] && (bend(2, 1) || bend(6, 7))) return 8;
  if (n.open[4] && (bend(2, 3) || bend(6, 5))) return 2;
  return piece_solid;
}

// The draws made here decide which variants later tiles get, so changing their number or order
// changes the look of floors built from the same seed. Version 1 redraws a repeat at most three
// times, so a repeat can still come through.
std::int32_t stage_loader_t::variant(std::int32_t piece, std::int32_t count) {
  if (version_ < 2) {
    std::int32_t index = random_range_half_open(engine_, 0, count);
    if (version_ >= 1 && count >= 2) {
      const std::int32_t last = last_variant_[piece];
      for (int again = 0; again < 3 && index == last; ++again) index = random_range_half_open(engine_, 0, count);
      last_variant_[piece] = index;
    }
    return index;
  }
  if (count == 1) return 0;
  const std::uint32_t w1 = engine_.next();
  const std::uint32_t w2 = engine_.next();
  // The second word is the high half, so it practically decides the test below. Variant 'a' takes
  // half the draws; with three variants, 'b' and 'c' share the other half.
  const double u = (static_cast<double>(w1) + static_cast<double>(w2) * 4294967296.0) / 18446744073709551616.0;
  if (u < 0.5) return 0;
  if (count == 2) return 1;
  return random_range_half_open(engine_, 1, count);
}

bool stage_loader_t::load_at(const std::string& path, float x, float y, float z) {
  D3DXMATRIX world;
  D3DXMatrixTranslation(&world, x, y, z);
  std::shared_ptr<CModel> model = core::field3d().Load(work_.loader, path.c_str(), world);
  if (!model) {
    result_ = false;
    return false;
  }
  // Without an object list the model still counts as loaded, but this method lets go of its
  // pointer on return.
  if (work_.objects) work_.objects->push_back(std::move(model));
  return true;
}

void stage_loader_t::place_main(std::int32_t piece, std::int32_t x, std::int32_t y) {
  // The fallback comes before the draw, so the count and the remembered last variant are those of
  // the solid piece.
  if (variants_[piece] == 0) piece = piece_solid;
  if (variants_[piece] == 0) {
    result_ = false;
    return;
  }
  const std::int32_t index = variant(piece, variants_[piece]);
  // Tiles are 5 units wide and centred on the floor: at width 40, x = 1 gives (1 - 20) * 5 = -95.
  // World z falls as y grows.
  const float wx = (static_cast<float>(x) - static_cast<float>(floor_.width()) * 0.5f) * 5.0f;
  const float wz = ((static_cast<float>(floor_.height()) * 0.5f - 1.0f) - static_cast<float>(y)) * 5.0f;
  load_at(piece_path("%s\\%s_%02d%c", piece, static_cast<char>('a' + index)), wx, -0.05f, wz);
}

void stage_loader_t::place_corridor(std::int32_t shape, char letter, std::int32_t x, std::int32_t y) {
  const float wx = (static_cast<float>(x) - static_cast<float>(floor_.width()) * 0.5f) * 5.0f;
  const float wz = ((static_cast<float>(floor_.height()) * 0.5f - 1.0f) - static_cast<float>(y)) * 5.0f;
  // A failed load has already cleared result_, so the run reports failure even when the substitute
  // piece loads.
  if (load_at(piece_path("%s\\%s_bg%02d%c", shape, letter), wx, -0.05f, wz)) return;
  load_at(piece_path("%s\\%s_bg%02d%c", 5, 'a'), wx, -0.05f, wz);
}

// The mask holds N, E, S, W as 8, 4, 2, 1. N and S open make 10, a straight piece; its letter is
// 'b' if N is room and S corridor, 'c' the other way round, else 'a'. Dead ends and isolated tiles
// take the default.
std::pair<std::int32_t, char> corridor_rule(const neighbourhood_t& n, bool shapes) {
  if (!shapes) return {5, 'a'};
  const bool N = n.open[0], E = n.open[2], S = n.open[4], W = n.open[6];
  auto room = [&n](int i) { return n.open[i] && !n.corridor[i]; };
  auto corridor = [&n](int i) { return n.open[i] && n.corridor[i]; };
  const int mask = (N ? 8 : 0) | (E ? 4 : 0) | (S ? 2 : 0) | (W ? 1 : 0);
  switch (mask) {
    case 15: return {5, 'a'};
    case 14: return {4, 'b'};
    case 13: return {4, 'd'};
    case 11: return {4, 'a'};
    case 7: return {4, 'c'};
    case 12: return {3, 'c'};
    case 9: return {3, 'd'};
    case 6: return {3, 'a'};
    case 3: return {3, 'b'};
    case 10: return {2, room(0) && corridor(4) ? 'b' : corridor(0) && room(4) ? 'c' : 'a'};
    case 5: return {1, room(6) && corridor(2) ? 'b' : room(2) && corridor(6) ? 'c' : 'a'};
    default: return {5, 'a'};
  }
}

bool stage_loader_t::run(const void* seed16) {
  floor_.set_field(find_fieldinf(folder_ + "\\" + name_));
  const std::string env_path = DataPathA(g_PathTableA, 22, (folder_ + "\\" + name_ + "_env.txt").c_str());
  core::field3d_t& field = core::field3d();
  // A missing definition falls back to fixed settings and makes the result false, but the pieces
  // are still placed.
  if (field.LoadFieldDefinition(work_.setting, env_path.c_str()) == 0) {
    field.ResetFieldSetting(work_.setting, 0.8726646f, 70.0f, 0.4363323f);
    result_ = false;
  }
  bool any_piece = false;
  for (std::int32_t p = 0; p < piece_count; ++p) {
    // Counting stops at the first gap: with files a, b and d the count is 2. The limit of 26 keeps
    // the letter within 'a' to 'z'.
    while (variants_[p] < 26 && exists(piece_path("%s\\%s_%02d%c", p, static_cast<char>('a' + variants_[p]))))
      ++variants_[p];
    any_piece = any_piece || variants_[p] > 0;
  }
  corridor_set_ = exists(piece_path("%s\\%s_bg%02d%c", 5, 'a'));
  corridor_shapes_ = exists(piece_path("%s\\%s_bg%02d%c", 1, 'a'));
  const bool water = exists(piece_path("%s\\%s_water%02d%c", 1, 'a'));
  // With no main piece at all, corridors and water are skipped too, and the seed is not read.
  if (!any_piece) return result_;
  // Copies the whole engine state, so seed16 must point to at least that many bytes; the caller's
  // seed is not advanced.
  std::memcpy(&engine_, seed16, sizeof engine_);
  last_variant_.clear();
  const std::int32_t w = floor_.width();
  const std::int32_t h = floor_.height();
  for (std::int32_t y = 1; y <= h - 2; ++y) {
    for (std::int32_t x = 1; x <= w - 2; ++x) {
      const neighbourhood_t n = look(x, y);
      if (n.open[8]) {
        if (n.corridor[8] && corridor_set_) {
          const auto [shape, letter] = corridor_rule(n, corridor_shapes_);
          place_corridor(shape, letter, x, y);
        } else {
          place_main(piece_floor, x, y);
        }
        continue;
      }
      bool corridor_near = false;
      for (int i = 0; i < 8; ++i) corridor_near = corridor_near || n.corridor[i];
      // The corridor rule applies only if the stage has corridor pieces and one of the eight
      // neighbours is a corridor tile.
      place_main(corridor_set_ && corridor_near ? wall_rule_b(n) : wall_rule_a(n), x, y);
    }
  }
  const bool deep = (floor_.field().flags & 4) != 0;
  const std::int32_t left = 6, right = 6, top = deep ? 7 : 5, bottom = deep ? 1 : 2;
  if (variants_[piece_solid] > 0) {
    auto fill = [this](std::int32_t x0, std::int32_t x1, std::int32_t y0, std::int32_t y1) {
      for (std::int32_t y = y0; y < y1; ++y)
        for (std::int32_t x = x0; x < x1; ++x) place_main(piece_solid, x, y);
    };
    // The ring starts on the outermost tiles, which the loop above leaves out. At width 40 it
    // spans x from -5 to 44. The side strips cover some corner tiles again, and those placements
    // draw variants as well.
    fill(1 - left, w - 1 + right, 1 - top, 1);
    fill(1 - left, w - 1 + right, h - 1, h - 1 + bottom);
    fill(1 - left, 1, 2 - top, h + bottom - 2);
    fill(w - 1, w - 1 + right, 2 - top, h + bottom - 2);
  }
  if (water) {
    const std::int32_t tw = left + w + right;
    const std::int32_t th = top + h + bottom;
    // Each plane covers 6 by 6 tiles, rounded up so the ring is covered too: width 40 gives 52
    // tiles and 9 planes.
    const std::int32_t nx = (tw + 5) / 6;
    const std::int32_t nz = (th + 5) / 6;
    const std::string path = piece_path("%s\\%s_water%02d%c", 1, 'a');
    for (std::int32_t j = 0; j < nz; ++j)
      for (std::int32_t i = 0; i < nx; ++i) {
        const float x = (static_cast<float>(6 * i) - static_cast<float>(tw) / 2.0f) * 5.0f;
        const float z = -(static_cast<float>(6 * j) - (static_cast<float>(th) / 2.0f - 1.0f)) * 5.0f;
        load_at(path, x, 0.0f, z);
      }
  }
  return result_;
}

}  // namespace

// A false result after the name check can still leave pieces loaded in work. Each call builds a
// new loader, so no counts or remembered variants carry over.
bool implement_t::load_environment(core::field_work_t& work, const void* seed16, std::int32_t version,
                                   std::string_view stage_name, bool reload) {
  (void)reload;  // the pieces are placed afresh either way
  // A script-given stage name may only name files under the map mesh folder.
  if (!stays_inside_folder(stage_name)) {
    print_log("ostrel::stratum::load_environment: refused stage name \"%.*s\"", static_cast<int>(stage_name.size()),
              stage_name.data());
    return false;
  }
  // A plain name is doubled here, D01 becoming D01\D01, and the split below yields D01 for both
  // folder and name.
  const basic_string_t path = stage_path(stage_name);
  const std::string joined(path.c_str(), path.size());
  // The last backslash that is a character of its own, never a trail byte.
  std::size_t cut = std::string::npos;
  for (std::size_t i = 0; i < joined.size(); i += host::text::char_length(joined, i))
    if (joined[i] == '\\') cut = i;
  std::string folder = cut == std::string::npos ? joined : joined.substr(0, cut);
  std::string name = cut == std::string::npos ? joined : joined.substr(cut + 1);
  return stage_loader_t(*this, work, version, std::move(folder), std::move(name)).run(seed16);
}

}  // namespace ostrel::stratum
