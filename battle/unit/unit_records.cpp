/*
 * Turns an acting unit into keyed values in a saved map, and rebuilds units and floor objects from
 * such maps. Writing and reading share the same key names and list orders, so a change on one side
 * must be made on the other. A saved element passes the shape, row and cell checks first, then its
 * values are gathered into an argument struct, and a system_t factory makes the object from it.
 * The serial counter comes by reference through the context and is drawn from only after the last
 * check that can refuse the element.
 */
#include "battle/unit/unit_records.h"

#include <array>
#include <cstdlib>

#include "base/log_print.h"
#include "battle/btSystem.h"
#include "battle/stratum/grid.h"
#include "battle/unit/enemy_unit.h"
#include "battle/unit/object.h"
#include "battle/unit/player_unit.h"
#include "battle/unit/unit.h"
#include "battle/unit/unit_memory.h"
#include "battle/unit/valet_unit.h"
#include "data/info_records.h"
#include "data/item.h"
#include "olib/odlNode.h"
#include "olib/odlTag.h"
#include "olib/odlWriter.h"
#include "olib/odl_read.h"

namespace ostrel::battle::unit {

namespace {

// No floor is this wide; beyond it a cell plus a unit's size could overflow.
constexpr std::int32_t record_cell_limit = 0xFFFF;

// The kind is judged by the tag in the first raw byte alone, before any decoding. Null and nodes
// that are not raw count as no integer, so callers may pass the result of Find or At straight in.
bool is_saved_integer(const odlNode* node) {
  if (!node || !node->IsRaw()) return false;
  const int type = odlTagType(node->RawBegin()[0]);
  return type == odlWriter::kInt || type == odlWriter::kUInt;
}

std::int32_t record_int(const odlNode& map, const char* key, std::int32_t fallback) {
  return saved_int_or(map.Find(key), fallback);
}

// A cell a saved object may stand on: within the floor once one is built.
bool record_cell_ok(stratum::point_t p) {
  // The sign test comes before the casts below, which would turn -1 into a huge unsigned value.
  // The upper limit also holds while no floor exists, when grid_width is 0 and the size test is
  // skipped. On a floor 40 wide, x = 39 passes and x = 40 is refused.
  if (p.x < 0 || p.y < 0 || p.x > record_cell_limit || p.y > record_cell_limit) return false;
  if (stratum::grid_width == 0) return true;
  return static_cast<std::uint32_t>(p.x) < stratum::grid_width && static_cast<std::uint32_t>(p.y) < stratum::grid_height;
}

// The element's cell, or false with a logged line.
bool record_cell(const odlNode& element, const info::unitinf_t* row, stratum::point_t& cell) {
  // A missing or mistyped coordinate reads as 0, so an element without both keys lands on (0, 0)
  // and is not refused for that.
  cell = {record_int(element, "x", 0), record_int(element, "z", 0)};
  if (record_cell_ok(cell)) return true;
  print_log("battle save: object of race %d stands outside the floor at (%d, %d); refused", row ? row->id : 0, cell.x,
            cell.y);
  return false;
}

void put_key_int(odlWriter& map, const char* key, std::int32_t value) {
  map.PutString(key);
  map.PutInt(value);
}

}  // namespace

std::int32_t saved_int_or(const odlNode* node, std::int32_t fallback) {
  return is_saved_integer(node) ? odl_read_int_or(*node, fallback) : fallback;
}

std::uint32_t saved_uint_or(const odlNode* node, std::uint32_t fallback) {
  return is_saved_integer(node) ? odl_read_uint32_or(*node, fallback) : fallback;
}

// ---- writing ----

void unit_t::write(odlWriter& map) const {
  object_t::write(map);
  // Of the area, just this corner is written; unit_args_saved reads the two values back as the
  // unit's cell.
  put_key_int(map, "x", area.x0);
  put_key_int(map, "z", area.y0);
  put_key_int(map, "dir", dir);
  map.PutString("seeds");
  // The full 64-bit engine state is kept, so a restored unit goes on with the same random
  // sequence.
  map.PutUInt64(seeds.state());
  map.PutString("type");
  map.PutUInt(type);
  if (pc) {
    map.PutString("pc");
    auto record = odlWriter::BeginArray(map);
    pc->save(record);
  }
  if (ai) {
    map.PutString("ai");
    auto record = odlWriter::BeginArray(map);
    ai->save(record);
  }
  {
    // The braces end the array writer's life before the map gets its next key. The value is a list
    // of one entry, which the reader takes with At(0).
    map.PutString("general");
    auto values = odlWriter::BeginArray(map);
    values.PutInt(general);
  }
  // The two units are named by serial, not by reference. Restored units get new serials, so these
  // numbers belong to the numbering at the time of the save. The order of the nine values is the
  // one read_saved_hug expects.
  if (const hug_t* h = hug.hug.get()) {
    map.PutString("hug2");
    auto values = odlWriter::BeginArray(map);
    for (const std::int32_t v :
         {static_cast<std::int32_t>(h->held.serial), static_cast<std::int32_t>(h->holder.serial), h->dir,
          h->holder_cell.x, h->holder_cell.y, h->holder_start.x, h->holder_start.y, h->held_start.x, h->held_start.y})
      values.PutInt(v);
  }
}

// ---- reading ----

std::shared_ptr<hug_t> read_saved_hug(const odlNode& value) {
  if (!value.IsArray()) return nullptr;
  constexpr std::array<std::int32_t, 9> defaults = {0, 0, -1, -1, -1, -2, -2, -1, -1};
  // Starting from the defaults lets a short list keep them for its tail, and a mistyped entry
  // falls back to the default of its own slot. Entries past the ninth are ignored.
  std::array<std::int32_t, 9> v = defaults;
  for (std::size_t i = 0; i < v.size() && i < value.Size(); ++i) v[i] = saved_int_or(value.At(i), defaults[i]);
  // -1 is the default and is accepted beside the directions 0 to 7.
  if (v[2] < -1 || v[2] > 7) {
    print_log("battle save: a saved hold has direction %d; dropped", v[2]);
    return nullptr;
  }
  for (std::size_t i = 3; i < v.size(); ++i) {
    // Widened to 64 bits first, because the absolute value of the lowest 32-bit integer does not
    // fit in 32 bits. Negative cells must pass, since the defaults themselves are -1 and -2.
    if (std::abs(static_cast<std::int64_t>(v[i])) > record_cell_limit) {
      print_log("battle save: a saved hold names cell value %d; dropped", v[i]);
      return nullptr;
    }
  }
  auto h = std::make_shared<hug_t>();
  // The cast undoes the one made in write: a serial of 0xFFFFFFFF is saved as -1 and comes back as
  // 0xFFFFFFFF.
  h->held.serial = static_cast<std::uint32_t>(v[0]);
  h->holder.serial = static_cast<std::uint32_t>(v[1]);
  h->dir = v[2];
  h->holder_cell = {v[3], v[4]};
  h->holder_start = {v[5], v[6]};
  h->held_start = {v[7], v[8]};
  return h;
}

// Fills a local struct and assigns it to out only on success, so a refusal leaves out untouched.
// The assignment covers the unit_args_t part alone; fields that a valet or enemy struct adds keep
// their values. A bad cell refuses the element, while a bad facing is merely replaced.
bool unit_args_saved(unit_args_t& out, system_t* world, std::int32_t& serial_counter, const info::unitinf_t* row,
                     const odlNode& element, std::uint32_t type) {
  stratum::point_t cell;
  if (!record_cell(element, row, cell)) return false;
  unit_args_t args;
  args.system = world;
  args.data = row;
  args.cell = cell;
  args.dir = record_int(element, "dir", 4);
  if (args.dir < 0 || args.dir > 7) {
    print_log("battle save: unit of race %d faces %d; it faces 4", row ? row->id : 0, args.dir);
    args.dir = 4;
  }
  // An engine whose state is 0 would draw only zeros, so it is seeded afresh
  // like one that cannot be read.
  Xorshift::xorshift_t<64> engine;
  std::uint64_t state = 0;
  const odlNode* seeds = element.Find("seeds");
  if (is_saved_integer(seeds) && odl_read_uint64_into(*seeds, state) && state != 0)
    engine.set_state(state);
  else
    engine.seed_random();
  args.seed_first = engine.lo;
  args.seed_second = engine.hi;
  args.type = type;
  logic::unit_memory_t memory = logic::load_unit_memory(element);
  args.log = memory.log;
  args.ai = memory.ai;
  args.pc = memory.pc;
  if (const odlNode* general = element.Find("general")) args.general = saved_int_or(general->At(0), 0);
  if (const odlNode* h = element.Find("hug2")) args.hug = read_saved_hug(*h);
  // The serial is taken last, so a refused element does not use one up.
  args.serial = make_serial(serial_counter);
  out = std::move(args);
  return true;
}

std::shared_ptr<unit_t> read_acting_unit(const record_context_t& context, const info::unitinf_t* row,
                                         const odlNode& element) {
  if (!element.IsMap()) {
    print_log("battle save: a saved unit is no map; refused");
    return nullptr;
  }
  if (!row) {
    print_log("battle save: a saved unit has no data row; refused");
    return nullptr;
  }
  const std::uint32_t type = saved_uint_or(element.Find("type"), 0);
  // The enemy block is checked before the unit takes a serial.
  std::vector<std::uint8_t> npc;
  // The low byte of the type picks the kind, and the player bit wins. 0x09 is a player, 0x0A a
  // valet, and 0x100 an enemy because its low byte is 0.
  const bool player = (type & 0x01u) != 0;
  const bool valet = !player && (type & 0xFFu) != 0;
  if (valet) {
    // The form bit (0x08) comes and goes with the valet's form condition; a
    // type whose low byte holds nothing else would save as an enemy.
    if ((type & 0xF7u & 0xFFu) == 0) {
      print_log("battle save: a saved valet's type 0x%X holds only its form bit; refused", type);
      return nullptr;
    }
    // Every value is read and checked before the valet is made: making it
    // creates its record in the game data.
    valet_args_t args;
    if (!unit_args_saved(args, context.world, context.serial_counter, row, element, type)) return nullptr;
    // Set outside the list check because valet_args_t itself starts with order 0; an element
    // without a valet list must still get this value. The list holds order, held_back and tag, as
    // valet_unit_t::write puts them.
    args.order = 0xFFFFFFFEu;
    if (const odlNode* v = element.Find("valet"); v && v->IsArray()) {
      args.order = saved_uint_or(v->At(0), 0xFFFFFFFEu);
      args.held_back = v->At(1) && odl_read_bool_or(*v->At(1), false);
      args.tag = saved_uint_or(v->At(2), 0);
    }
    return system_t::make_valet_unit(args);
  }
  if (!player) {
    if (const odlNode* block = element.Find("npc")) {
      // The probe is thrown away: decoding into it merely shows whether the block can be read. The
      // raw bytes are what the enemy receives. An element without a block is still rebuilt, with
      // npc left empty.
      const auto bytes = odl_read_binary_range(*block);
      race_data_t probe;
      probe.hp = 1.0;
      if (!decode_race_data(bytes, probe)) {
        print_log("battle save: enemy of race %d has a damaged block; refused", row->id);
        return nullptr;
      }
      npc.assign(bytes.begin(), bytes.end());
    }
  }
  if (player) {
    unit_args_t args;
    if (!unit_args_saved(args, context.world, context.serial_counter, row, element, type)) return nullptr;
    return system_t::make_player_unit(args);
  }
  enemy_args_t args;
  if (!unit_args_saved(args, context.world, context.serial_counter, row, element, type)) return nullptr;
  args.is_new = false;
  args.npc = std::move(npc);
  return system_t::make_enemy_unit(args);
}

std::shared_ptr<lower_t> read_floor_object(const record_context_t& context, const info::unitinf_t* row,
                                           const odlNode& element) {
  if (!element.IsMap() || !row) {
    print_log("battle save: a saved floor object is no map or has no data row; refused");
    return nullptr;
  }
  stratum::point_t cell;
  if (!record_cell(element, row, cell)) return nullptr;
  object_args_t args;
  args.system = context.world;
  args.data = row;
  args.serial = make_serial(context.serial_counter);
  if (row->kind >= 6 && row->kind <= 11) {
    data::item_t item;
    // Without a list inside the list, the object is still made, holding a default item.
    if (const odlNode* value = element.Find("item"); value && value->At(0) && value->At(0)->IsArray())
      item = data::read_item(*value->At(0));
    return system_t::make_litem(args, cell, item);
  }
  if (row->kind >= 3 && row->kind <= 5) {
    const odlNode* ext = element.Find("ext");
    return system_t::make_ltrap(args, cell, record_int(element, "no", 0), ext && odl_read_bool_or(*ext, false),
                                record_int(element, "rem", ltrap_t::no_count));
  }
  return system_t::make_lower(args, cell);
}

}  // namespace ostrel::battle::unit
