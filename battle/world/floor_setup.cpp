/*
 * Builds the floor the game variables describe and works out a unit's facing toward the player.
 * load_stratum fills the current floor record and picks a loader by floor type: one builds from a
 * room key, the other a single room of a given size. Both note their arguments in
 * world.stratum_source, build the stratum and finish with apply_stage_environment. rebuild_stratum
 * takes such a note and goes through the same loaders with reload set.
 */
#include "battle/world/floor_setup.h"

#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <utility>

#include "base/basic_string.h"
#include "battle/board/floor_rows.h"
#include "battle/stratum/grid.h"
#include "battle/unit/player_unit.h"
#include "battle/unit/row_bytes.h"
#include "battle/unit/unit.h"
#include "core/field3d.h"
#include "core/has_3d.h"
#include "data/btConfig.h"
#include "data/fld.h"
#include "data/floor_progress.h"
#include "data/game_sections.h"
#include "data/info_records.h"

namespace ostrel::battle {

namespace {

constexpr unsigned kVarFloorWord = 6;
constexpr unsigned kVarFloorSerial = 7;
constexpr unsigned kVarFloorLevel = 18;

// The row's stage name: NUL-terminated from byte 20, never read past the row.
std::string row_stage_name(const info::floorinf_t& row) {
  const auto* bytes = reinterpret_cast<const char*>(&row) + 20;
  const std::size_t limit = sizeof(info::floorinf_t) - 20;
  std::size_t n = 0;
  while (n < limit && bytes[n] != '\0') ++n;
  return std::string(bytes, n);
}

std::int16_t row_width(const info::floorinf_t& row) { return row_field<std::int16_t>(&row, 16); }
std::int16_t row_height(const info::floorinf_t& row) { return row_field<std::int16_t>(&row, 18); }

}  // namespace

bool load_stratum(system_t& world, bool reload) {
  floor_record_t& record = world.current_floor;
  record.floor_word = static_cast<std::uint32_t>(data::ivalue(kVarFloorWord));
  record.serial = static_cast<std::uint32_t>(data::ivalue(kVarFloorSerial));
  record.level = static_cast<std::uint32_t>(data::ivalue(kVarFloorLevel));
  record.row = fld_t<info::floorinf_t>::instance().find(static_cast<std::int32_t>(record.serial));

  // The record is filled before this call, which receives it. The caches and the enemy table are
  // then reset even if no row is found and the load fails.
  world.roll_floor_condition(record);
  clear_floor_record_caches(world);
  if (world.enemy_table) {
    world.enemy_table->entries.clear();
    world.enemy_table->recompute();
  }
  const info::floorinf_t* row = record.row;
  if (!row) return false;

  const std::string name = row_stage_name(*row);
  data::config_t& config = data::config_t::instance();
  // The type comes from the floor word in the game variables; only the default case also looks at
  // the row's own floor word.
  const std::uint32_t type = floor_type_of(record.floor_word);
  switch (type) {
    case kFloorMonster:
    case kFloorEvent:
      return load_stratum_by_room(world, 2, row->room_key, name, 2, reload);
    case kFloorRest:
      return load_stratum_by_size(world, config.get_int(84, 5), config.get_int(85, 5), name, 2, reload);
    case kFloorBoss:
      // A height of 0 means the row gives no size, so the room key decides. The width is not
      // tested.
      if (row_height(*row) != 0) return load_stratum_by_size(world, row_width(*row), row_height(*row), name, 2, reload);
      return load_stratum_by_room(world, 1, row->room_key, name, 2, reload);
    case kFloorRescue:
      return load_stratum_by_size(world, config.get_int(86, 9), config.get_int(87, 9), name, 2, reload);
    default:
      // A size in the row counts here only together with flag 0x20; without either one the room
      // key is used.
      if ((floor_flags_of(row->floor_word) & 0x20u) != 0 && row_height(*row) != 0)
        return load_stratum_by_size(world, row_width(*row), row_height(*row), name, 2, reload);
      return load_stratum_by_room(world, 0, row->room_key, name, 2, reload);
  }
}

bool rebuild_stratum(system_t& world, const stratum_source_t& source) {
  // Copied first because source may be world.stratum_source itself, which both loaders reset
  // before they read the name. The other fields are passed by value for the same effect.
  const std::string name(source.name.view());
  if (source.type == 2) return load_stratum_by_size(world, source.width, source.height, name, source.version, true);
  if (source.type != 1) return false;
  std::int32_t mode = 0;
  // The note does not hold the mode, so it is derived again from the current floor type. These
  // values must match the ones load_stratum passes: 2, 1 and 0.
  switch (floor_type_of(world.current_floor.floor_word)) {
    case kFloorMonster:
    case kFloorEvent: mode = 2; break;
    case kFloorBoss: mode = 1; break;
    default: mode = 0; break;
  }
  return load_stratum_by_room(world, mode, source.room_key, name, source.version, true);
}

bool load_stratum_by_room(system_t& world, std::int32_t mode, std::int32_t room_key, std::string_view name,
                          std::int32_t version, bool reload) {
  // Cleared before the build, so a failed one leaves a size of 0 by 0 and not that of the previous
  // floor.
  world.current_floor.width = 0;
  world.current_floor.height = 0;
  world.stratum_source = stratum_source_t{};
  world.stratum_source.type = 1;
  world.stratum_source.version = version;
  world.stratum_source.room_key = room_key;
  world.stratum_source.name = basic_string_t(name);
  std::pair<std::int32_t, std::int32_t> size{0, 0};
  if (!stratum::build_floor(world.stratum, world.floor_seed, &world.advance_nodes(), &world.draw_nodes(), mode,
                            static_cast<std::uint32_t>(room_key), size)) {
    return false;
  }
  world.current_floor.width = size.first;
  world.current_floor.height = size.second;
  return apply_stage_environment(world, name, version, reload);
}

bool load_stratum_by_size(system_t& world, std::int32_t width, std::int32_t height, std::string_view name,
                          std::int32_t version, bool reload) {
  // Here the size is known beforehand and stays in the record even if the build fails.
  world.current_floor.width = width;
  world.current_floor.height = height;
  world.stratum_source = stratum_source_t{};
  world.stratum_source.type = 2;
  world.stratum_source.version = version;
  // The note keeps 16-bit sizes, so a width or height above 32767 would not survive a rebuild.
  world.stratum_source.width = static_cast<std::int16_t>(width);
  world.stratum_source.height = static_cast<std::int16_t>(height);
  world.stratum_source.name = basic_string_t(name);
  if (!stratum::build(world.stratum, world.floor_seed, &world.advance_nodes(), &world.draw_nodes(),
                      [width, height](ROGUE::CRogueMap& map) { stratum::single_room_layout(map, width, height); })) {
    return false;
  }
  return apply_stage_environment(world, name, version, reload);
}

// Wraps a loader in the signature load_field takes: it begins a new stage, points the work at the
// scene's object list and reports success whatever the loader did.
core::has_3d_t::implement_t::field_work_t field_work(std::function<void(core::field_work_t& work)> loader) {
  return [loader = std::move(loader)](core::scene_t& scene, CFieldMap*,
                                      std::vector<core::has_3d_t::implement_t::model_t>&) {
    core::field_work_t work;
    work.setting = core::field3d().begin_stage();
    work.objects = &scene.field_objects;
    loader(work);
    return true;
  };
}

bool apply_stage_environment(system_t& world, std::string_view name, std::int32_t version, bool reload) {
  stratum::implement_t* floor = world.stratum.model;
  const std::string stage(name);
  // stage and world are captured by reference, so the loader has to run before this function
  // returns. Without a floor model the stage is begun but nothing is loaded into it.
  world.core::has_3d_t::impl->load_field(field_work([floor, &world, &stage, version, reload](core::field_work_t& work) {
    if (floor) floor->load_environment(work, world.floor_seed, version, stage, reload);
  }));
  core::field3d_t& field = core::field3d();
  // Read after the load, so the flag is that of the floor just set up. No floor counts as not lit.
  const bool lit = floor && (floor->field().flags & 0x01u) != 0;
  field.drawing_mode(lit ? 5 : 1);
  field.refresh_view_record();
  return true;
}

std::int32_t facing_dir_to_player(std::int32_t x, std::int32_t z, std::uint32_t unit_id) {
  return facing_dir_to_player(running_system(), x, z, unit_id);
}

std::int32_t facing_dir_to_player(system_t* world, std::int32_t x, std::int32_t z, std::uint32_t unit_id) {
  // 4, which is South, is the answer whenever there is no world or no player to face.
  if (!world) return 4;
  std::shared_ptr<unit::unit_t> player = world->active_player_cache.lock();
  if (!player) player = world->active_player();
  if (!player) return 4;
  // Script coordinates are shifted by 2, so 3 becomes 5; the unsigned sum wraps where a signed one
  // would overflow. The none value becomes NaN, which the additions below leave as NaN.
  const auto script_axis = [](std::int32_t v) {
    return v == stratum::none ? std::numeric_limits<float>::quiet_NaN()
                              : static_cast<float>(static_cast<std::int32_t>(static_cast<std::uint32_t>(v) + 2u));
  };
  float px = script_axis(x);
  float pz = script_axis(z);
  if (const info::unitinf_t* row = fld_t<info::unitinf_t>::instance().find(static_cast<std::int32_t>(unit_id))) {
    const std::int32_t size = row_field<std::int32_t>(row, 16);
    // Moves the point from the unit's first cell to its middle: size 3 adds 1.0, size 2 adds 0.5,
    // and size 1 or less adds nothing.
    const float half = static_cast<float>(size > 1 ? size - 1 : 0) * 0.5f;
    px += half;
    pz += half;
  }
  const stratum::float_point_t c = stratum::rect_centre(player->area);
  // The difference runs from the unit to the player, which makes the result the way the unit has
  // to look.
  return stratum::angle_dir(stratum::dir_angle(c.x - px, c.y - pz));
}

}  // namespace ostrel::battle
