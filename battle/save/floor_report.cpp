/*
 * Writes the state of a running battle to the log as text. log_floor_report puts a single line
 * about the current floor straight on the log stream, while log_battle_dump lists items, units,
 * floor objects, a character map of the floor and the id tables. The dump collects its lines in a
 * dump_stream_t, which passes them on in blocks, but the map goes to the log directly, so the
 * buffer has to be flushed before the map is drawn. Units and floor objects are sorted before
 * printing through raw pointers into the world, which must not change while a dump runs.
 */
#include "battle/save/floor_report.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "base/log_file.h"
#include "base/log_print.h"
#include "battle/board/floor_rows.h"
#include "battle/btSystem.h"
#include "battle/stratum/grid.h"
#include "battle/stratum/grid_cells.h"
#include "battle/unit/enemy_unit.h"
#include "battle/unit/object.h"
#include "battle/unit/player_unit.h"
#include "battle/unit/unit.h"
#include "battle/unit/unit_memory.h"
#include "battle/unit/valet_unit.h"
#include "battle/world/debug_text.h"
#include "data/btText.h"
#include "data/dropped.h"
#include "data/floor_progress.h"
#include "data/game_sections.h"
#include "data/info_records.h"
#include "data/item.h"

namespace ostrel::battle {

namespace {

constexpr const char* report_separator = "-------------------------";

// A data id's name from the battle text, or its number in hexadecimal.
std::string report_id_name(std::int32_t id) {
  // An id without a name still has to show up in the report, so an empty result falls back to
  // eight hex digits: 255 gives "000000ff" and -1 gives "ffffffff".
  const basic_string_t& name = data::text_t::instance().find(1, id);
  if (!name.empty()) return std::string(name.view());
  char hex[16];
  std::snprintf(hex, sizeof hex, "%08x", static_cast<unsigned>(id));
  return hex;
}

std::string difficulty_name(const info::difficultyinf_t* row) {
  if (!row) return {};
  // The name is read by byte offset, 160 bytes into the row, so a change to the row's layout must
  // be matched here. strnlen stops at 16, which lets a name that fills the whole field go without
  // a terminator.
  const auto* bytes = reinterpret_cast<const char*>(row) + 160;
  return std::string(bytes, strnlen(bytes, 16));
}

// A missing row is reported as serial 0, so callers can pass a lookup result without testing it.
std::uint32_t report_row_serial(const info::floorinf_t* row) {
  return row ? static_cast<std::uint32_t>(row->serial) : 0u;
}

// The unit list's order of the dump: units not held back first, then the
// listing number (player -1, valets their order, others last), the data id.
struct unit_listing_t {
  bool held_back = false;
  // The largest value is the default so that units that are neither player nor valet sort behind
  // both: -1, then a valet's order such as 2, then 0x7FFFFFFF.
  std::int32_t number = 0x7FFFFFFF;
  std::int32_t data_id = 0;
  unit::unit_t* unit = nullptr;
};

// The player bit is tested before the valet cast, so a unit with that bit gets -1 and keeps
// held_back false whatever its class.
unit_listing_t listing_of(unit::unit_t& u) {
  unit_listing_t l;
  l.unit = &u;
  l.data_id = u.data_id();
  if ((u.type & 0x01u) != 0) {
    l.number = -1;
  } else if (const auto* valet = dynamic_cast<const unit::valet_unit_t*>(&u)) {
    l.held_back = valet->held_back;
    l.number = static_cast<std::int32_t>(valet->order);
  }
  return l;
}

// Builds one line per unit; optional parts appear when their bit, cast or list applies, so the
// line's length varies by unit.
void dump_unit(dump_stream_t& out, unit::unit_t& u) {
  std::ostream& os = out.stream();
  os << u.log_name().view() << " Pos:";
  write_cell(os, u.cell()) << ',' << u.dir << " Lv:" << u.level() << " HP:" << u.hp() << '/' << u.max_hp();
  if ((u.type & 0x01u) != 0) {
    using namespace unit::player_status;
    // These values come from the player_status functions, not from u, which is why they are
    // printed under the player bit alone.
    os << " MP:" << mp() << '/' << mp_max() << " TP:" << tp() << '/' << tp_max() << " DP:" << dp() << '/'
       << 32767.0f;
  }
  if (const auto* valet = dynamic_cast<const unit::valet_unit_t*>(&u)) {
    os << " order:" << valet->order;
    if (valet->held_back) os << ".devil";
  }
  if (const auto* enemy = dynamic_cast<unit::enemy_unit_t*>(&u); enemy && !enemy->race_data().carried.empty()) {
    os << " item:";
    for (const data::item_t& item : enemy->race_data().carried) os << ' ' << report_id_name(item.id);
  }
  if (const data::condition_list_t* conditions = u.conditions(); conditions && !conditions->empty()) {
    os << " condition:";
    bool first = true;
    for (const auto& [id, entry] : *conditions) {
      os << (first ? "" : ",") << report_id_name(id);
      first = false;
    }
  }
  // The log may be absent, so the pointer is tested before the trail.
  if (u.log && !u.log->trail.empty()) {
    os << " history:";
    bool first = true;
    for (const std::int32_t cell : u.log->trail) {
      if (!first) os << ',';
      // A negative trail entry is no grid number and must not be converted; it is printed as
      // none_point, which keeps its place in the sequence.
      write_cell(os, cell < 0 ? stratum::none_point : stratum::from_grid_no(static_cast<stratum::grid_no>(cell)));
      first = false;
    }
  }
  if ((u.type & 0x01u) != 0) os << " Money:" << data::ivalue(3);
  if ((u.type & 0x0200u) != 0) os << " boss";
  if (const auto* valet = dynamic_cast<const unit::valet_unit_t*>(&u)) {
    // The active set is asked first, so a valet found in both sets reads "active"; one found in
    // neither reads "ungained".
    const auto& active = data::game_sections().avalet.get();
    if (active.count(valet->valet_id) != 0)
      os << " active";
    else if (data::player_id_set().count(valet->valet_id) != 0)
      os << " inactive";
    else
      os << " ungained";
  }
  out.end_line();
}

// Floor objects of the dump: by data id, items then by their id, flags,
// level or count and free value and name, last by serial.
bool object_before(const unit::lower_t& a, const unit::lower_t& b) {
  if (a.data_id() != b.data_id()) return a.data_id() < b.data_id();
  const auto* ia = dynamic_cast<const unit::litem_t*>(&a);
  const auto* ib = dynamic_cast<const unit::litem_t*>(&b);
  if (ia && ib) {
    const data::item_t& x = ia->item;
    const data::item_t& y = ib->item;
    if (x.id != y.id) return x.id < y.id;
    if (x.flags != y.flags) return x.flags < y.flags;
    // Single items compare by level, the others by count and then free value; a mixed pair has no
    // common measure and moves on to the names.
    if (x.single() && y.single()) {
      if (x.level != y.level) return x.level < y.level;
    } else if (!x.single() && !y.single()) {
      if (x.count != y.count) return x.count < y.count;
      // Testing less-than in both directions lets equal values fall through to the names without
      // an equality test on floats.
      if (x.float_value < y.float_value) return true;
      if (y.float_value < x.float_value) return false;
    }
    const std::string nx = ia->item.plain_name();
    const std::string ny = ib->item.plain_name();  // byte-wise
    if (nx != ny) return nx < ny;
  }
  // Serials compare as signed numbers, so 0xFFFFFFFF counts as -1 and comes before 1.
  return static_cast<std::int32_t>(a.serial) < static_cast<std::int32_t>(b.serial);
}

// Each name carries its own leading space so that it can be appended directly; null tells
// dump_object to print the number instead.
const char* way_out_name(std::int32_t no) {
  // The labels have the top bit set and do not fit a signed 32-bit value, hence the cast:
  // -2147483647 becomes 0x80000001, " next".
  switch (static_cast<std::uint32_t>(no)) {
    case 0x80000001u: return " next";
    case 0x80000002u: return " skip";
    case 0x80000003u: return " exit";
    case 0x80000005u: return " exit2";
    case 0x80000007u: return " retreat";
    case 0x80000008u: return " rescue";
    default: return nullptr;
  }
}

void dump_object(dump_stream_t& out, unit::lower_t& object) {
  std::ostream& os = out.stream();
  os << object.log_name().view() << " Pos:";
  write_cell(os, object.lt);
  if (const auto* trap = dynamic_cast<const unit::ltrap_t*>(&object)) {
    if (const char* name = way_out_name(trap->no)) {
      os << name;
    } else if (trap->no != 0) {
      char hex[16];
      std::snprintf(hex, sizeof hex, "%x", static_cast<unsigned>(trap->no));
      os << " no:" << hex;
    }
    // A count at or above no_count is left out of the line.
    if (trap->rem < unit::ltrap_t::no_count) os << " remain:" << trap->rem;
    if (!trap->is_visible()) os << " hide";
  }
  out.end_line();
}

// Writes the fixed ids on the label's line without wrapping, then the candidates on wrapped lines
// of their own. Entries whose weight is not above zero are dropped; with none left, the second
// line is blank.
void dump_table(dump_stream_t& out, const char* label, const std::vector<std::int32_t>& ids,
                const info::weighted_ids_t& candidates) {
  out.stream() << label;
  for (const std::int32_t id : ids) out.stream() << ' ' << report_id_name(id);
  out.end_line();
  for (const auto& entry : candidates.entries)
    if (entry.weight > 0.0) out.add_word(report_id_name(entry.value));
  out.end_line();
}

}  // namespace

void write_floor_row(std::ostream& os, const char* prefix, std::uint32_t serial, std::uint32_t level,
                     std::uint32_t floor_word) {
  static const char* const type_names[] = {"normal", "monster", "rest", "boss", "event", "rescue"};
  if (prefix) os << prefix << '\t';
  os << "serial:" << serial << " floor:" << (floor_word & 0xFFFFu) << " level:" << level << " type:";
  // A type beyond the name table is printed as its number, so 6 gives "(6)" instead of reading
  // past the array.
  const std::uint32_t type = floor_type_of(floor_word);
  if (type < std::size(type_names))
    os << type_names[type];
  else
    os << '(' << type << ')';
  // Names come out in the order of this table, not of the bits: flags 0x05 give ":no_rest:last".
  static const std::pair<std::uint32_t, const char*> flag_names[] = {
      {0x04, ":no_rest"}, {0x10, ":pre_rest"}, {0x02, ":pre_boss"}, {0x01, ":last"}, {0x08, ":all_last"}};
  const std::uint32_t flags = floor_flags_of(floor_word);
  for (const auto& [bit, name] : flag_names)
    if ((flags & bit) != 0) os << name;
}

void log_floor_report(system_t& world, const char* prefix) {
  std::ostream& os = logstream::instance();
  const floor_record_t& record = world.floor_record;
  write_floor_row(os, prefix, record.serial, record.level, record.floor_word);
  os << " style:" << info::dungeon_kind_name(static_cast<std::int32_t>(record.style)).view();
  os << " item:" << report_row_serial(item_floor_record(world));
  os << " trap:" << report_row_serial(trap_floor_record(world));
  const info::dungeon_context_t& context = info::dungeon_context();
  // The value is added only behind a positive level: level 3 with value 2 prints " maze_like:3:2",
  // with value 0 just " maze_like:3".
  if (context.dungeon_level > 0) {
    os << " maze_like:" << context.dungeon_level;
    if (context.dungeon_value != 0) os << ':' << context.dungeon_value;
  }
  os << " difficulty:" << difficulty_name(world.difficulty);
  os << " turn:pc" << world.pc_turn << ":ex" << world.ex_turn << ":en" << world.en_turn;
  if (world.tw_turn != 0) os << ":tw" << world.tw_turn;
  os << logstream::endl_crlf;
}

// Does nothing when no floor model is loaded. Otherwise it dumps the map, then draws one text row
// per z.
void log_floor_picture(system_t& world) {
  stratum::implement_t* floor = world.stratum.model;
  if (!floor) return;
  floor->map().dump();
  print_log("%s", "");
  const std::int32_t w = floor->width();
  const std::int32_t h = floor->height();
  std::ostream& os = logstream::instance();
  os << "grid        ";
  write_cell(os, {w, h}) << logstream::endl_crlf;
  const std::span<const stratum::tile_t> tiles = floor->tiles();
  for (std::int32_t z = 0; z < h; ++z) {
    os << "        ";
    for (std::int32_t x = 0; x < w; ++x) {
      // Tiles are stored row by row, so in a floor 40 wide the cell x 3, z 2 is tile 83. An index
      // past the span is drawn as outside_tile.
      const std::size_t n = static_cast<std::size_t>(x) + static_cast<std::size_t>(z) * static_cast<std::size_t>(w);
      const stratum::tile_t& tile = n < tiles.size() ? tiles[n] : stratum::outside_tile;
      const std::int32_t room = stratum::room_index(tile, tiles.size());
      // The order of the tests matters: a wall is '#' even if its floor is 0, and a room number
      // shows only on tiles that pass both. Room 10 and up take two characters and push the rest
      // of the row right.
      if (tile.kind == ROGUE::CRogueMap::tile_wall)
        os << '#';
      else if (tile.floor == 0)
        os << 'X';
      else if (room >= 0)
        os << room;
      else
        os << ' ';
    }
    os << logstream::endl_crlf;
  }
}

void dump_stream_t::end_line() {
  text_ << "\r\n";
  // After the line break this offset is also the number of characters buffered, which is why the
  // next test can compare it with flush_size. Flushing here, at a line's end, never splits a line.
  line_start_ = static_cast<std::size_t>(text_.tellp());
  if (line_start_ > flush_size) flush();
}

void dump_stream_t::add_word(std::string_view word) {
  if (word.empty()) return;
  text_ << ' ' << word;
  const auto end = static_cast<std::size_t>(text_.tellp());
  // The width is checked after the word is written, so a line may exceed wrap_width by its last
  // word, but no word is cut.
  if (end - line_start_ > wrap_width) end_line();
}

void dump_stream_t::flush() {
  const std::string text = text_.str();
  if (!text.empty()) WriteLogIfEnabled(text.c_str());
  text_.str({});
  text_.clear();
  // The buffer is empty again, so the offset has to restart too; a stale one would spoil the width
  // calculation in add_word.
  line_start_ = 0;
}

void log_battle_dump(system_t& world) {
  dump_stream_t out;
  out.stream() << report_separator;
  out.end_line();
  for (data::item_t item : data::game_sections().items.get().items) {
    out.stream() << item.long_name();
    out.end_line();
  }
  out.stream() << report_separator;
  out.end_line();

  std::vector<unit_listing_t> listing;
  // Objects in the list that are not units fail the cast and are skipped.
  for (const auto& [serial, object] : world.units)
    if (auto* u = dynamic_cast<unit::unit_t*>(object.get())) listing.push_back(listing_of(*u));
  // Units equal in all three keys, such as two enemies with the same data id, keep the order of
  // world.units.
  std::stable_sort(listing.begin(), listing.end(), [](const unit_listing_t& a, const unit_listing_t& b) {
    if (a.held_back != b.held_back) return !a.held_back;
    if (a.number != b.number) return a.number < b.number;
    return a.data_id < b.data_id;
  });
  for (const unit_listing_t& l : listing) dump_unit(out, *l.unit);

  std::vector<unit::lower_t*> objects;
  for (const auto& entry : world.cell_index.entries())
    if (entry.object) objects.push_back(entry.object.get());
  std::stable_sort(objects.begin(), objects.end(),
                   [](const unit::lower_t* a, const unit::lower_t* b) { return object_before(*a, *b); });
  for (unit::lower_t* object : objects) dump_object(out, *object);

  out.stream() << report_separator;
  out.end_line();
  // The map is written past this buffer, so the lists must go out first or they would appear below
  // it in the log.
  out.flush();
  log_floor_picture(world);
  out.stream() << report_separator;
  out.end_line();

  const auto level = static_cast<std::int32_t>(world.floor_record.level);
  const std::int32_t difficulty = world.difficulty ? world.difficulty->level : 0;
  const info::dungeon_context_t& context = info::dungeon_context();
  // The selector counts only while the dungeon level is positive; otherwise the reference tables
  // are asked with 0.
  const std::int32_t selector = context.dungeon_level > 0 ? context.dungeon_value : 0;
  dump_table(out, "item", info::fixed_items(level, difficulty), info::item_candidates(level, difficulty));
  dump_table(out, "extra", info::fixed_units(level, difficulty), info::unit_candidates(level, difficulty));
  dump_table(out, "trap", info::fixed_traps(level, difficulty), info::trap_candidates(level, difficulty));
  dump_table(out, "stopper", info::fixed_references(level, difficulty, selector),
             info::reference_candidates(level, difficulty, selector));
  out.stream() << report_separator;
  out.end_line();
  out.flush();
}

}  // namespace ostrel::battle
