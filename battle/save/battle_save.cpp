/*
 * Turns the running battle world into a keyed document and rebuilds a fresh world from one.
 * Writing and reading pair up key by key, and array values are matched by position alone, so
 * write_save and the restore functions have to change together. Bytes coming in are parsed and
 * checked before a new world is made; then plain state, floor, units and floor objects are
 * restored in that order. Restored objects carry new serials, so restore_maps_t collects old and
 * new ones while objects are read, and links, marks and queued hits are translated only after
 * that.
 */
#include "battle/save/battle_save.h"
#include "battle/logic/roster/spawn.h"
#include "battle/world/appearance.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "base/log_print.h"
#include "battle/board/floor_rows.h"
#include "battle/btSystem.h"
#include "battle/rewards/floor_events.h"
#include "battle/stratum/grid.h"
#include "battle/unit/npc_unit.h"
#include "battle/unit/object.h"
#include "battle/unit/player_unit.h"
#include "battle/unit/unit.h"
#include "battle/unit/unit_records.h"
#include "battle/unit/valet_unit.h"
#include "battle/world/floor_setup.h"
#include "battle/world/lifecycle.h"
#include "battle/world/turn_warnings.h"
#include "core/field3d.h"
#include "data/data_hooks.h"
#include "data/floor_progress.h"
#include "data/game_sections.h"
#include "data/info_records.h"
#include "data/master_rows.h"
#include "interface/implement.h"
#include "olib/odlNode.h"
#include "olib/odlTag.h"
#include "olib/odlWriter.h"
#include "olib/odl_read.h"

namespace ostrel::battle {

namespace {

using unit::saved_int_or;
using unit::saved_uint_or;

// ---- reading helpers: a missing element or one of the wrong kind gives the
// default ----

const odlNode* save_array(const odlNode& root, const char* key) {
  const odlNode* node = root.Find(key);
  return node && node->IsArray() ? node : nullptr;
}

// An array under the key with at least one element.
const odlNode* save_filled_array(const odlNode& root, const char* key) {
  const odlNode* node = save_array(root, key);
  return node && node->Size() != 0 ? node : nullptr;
}

// Looks at the tag of the raw value instead of reading it, because a read with a fallback could
// not tell a stored boolean from a number. restore_general needs that difference for the turn
// stop.
bool save_is_bool(const odlNode* node) {
  if (!node || !node->IsRaw()) return false;
  const int type = odlTagType(node->RawBegin()[0]);
  return type == odlWriter::kTrue || type == odlWriter::kFalse;
}

// A null array is allowed and gives the fallback, as does an index without an element. The restore
// functions can therefore pass on what save_array returned without a check of their own.
std::int32_t save_int(const odlNode* array, std::size_t index, std::int32_t fallback) {
  const odlNode* node = array ? array->At(index) : nullptr;
  return node ? odl_read_int_or(*node, fallback) : fallback;
}

std::uint32_t save_uint(const odlNode* array, std::size_t index, std::uint32_t fallback) {
  const odlNode* node = array ? array->At(index) : nullptr;
  return node ? odl_read_uint32_or(*node, fallback) : fallback;
}

bool save_bool(const odlNode* array, std::size_t index, bool fallback) {
  const odlNode* node = array ? array->At(index) : nullptr;
  return node ? odl_read_bool_or(*node, fallback) : fallback;
}

float save_float(const odlNode* array, std::size_t index, float fallback) {
  const odlNode* node = array ? array->At(index) : nullptr;
  return node ? odl_read_float_or(*node, fallback) : fallback;
}

// A binary value under the key; empty when absent or of another kind.
std::span<const std::uint8_t> save_binary(const odlNode& root, const char* key) {
  // The span owns nothing: it refers to bytes held elsewhere, so it must not be kept longer than
  // they are.
  const odlNode* node = root.Find(key);
  return node ? odl_read_binary_range(*node) : std::span<const std::uint8_t>{};
}

// An empty block passes, so a document without the key is not refused; a block with bytes has to
// parse to a non-empty node.
bool save_block_decodes(std::span<const std::uint8_t> block) {
  if (block.empty()) return true;
  // odlParse takes the position as a variable it can move, hence the local copy of the start
  // pointer.
  const std::uint8_t* position = block.data();
  return !odlParse(position, block.data() + block.size()).IsEmpty();
}

// ---- writing helpers ----

void put_key(odlWriter& w, const char* key) { w.PutString(key); }

// The 64-bit state is all that is kept of an engine. Setting it again in restore_engines continues
// the number sequence at the point where the save was made.
void put_engine(odlWriter& w, const char* key, const Xorshift::xorshift_t<64>& engine) {
  put_key(w, key);
  w.PutUInt64(engine.state());
}

void put_binary(odlWriter& w, const char* key, std::span<const std::uint8_t> bytes) {
  put_key(w, key);
  w.PutBinary(bytes.data(), bytes.data() + bytes.size());
}

void put_id_set(odlWriter& w, const char* key, const std::set<std::int32_t>& ids) {
  // An empty set leaves its key out altogether; restore_ids gets a null list for it and adds
  // nothing.
  if (ids.empty()) return;
  put_key(w, key);
  auto array = odlWriter::BeginArray(w);
  for (const std::int32_t id : ids) array.PutInt(id);
}

// ---- the restore ----

struct restore_maps_t {
  // Filled while units and floor objects are read, then used by relink_all and remap_serials.
  // Saved references hold old serials, so they can be followed only through this map.
  unit::serial_map_t old_to_new;
  // The way back from a new serial to its saved one; relink gets both directions. Unlike
  // old_to_new it also has an entry for the later of two objects saved under one serial.
  unit::serial_map_t new_to_old;

  // A second object under an old serial keeps its own new serial but is not
  // found through the old one: the first object saved under it keeps it.
  void record(const odlNode& element, std::uint32_t new_serial) {
    // An element without a serial counts as old serial 0, so several of them collide with each
    // other in the same way as real duplicates.
    const auto old_serial = static_cast<std::uint32_t>(saved_int_or(element.Find("unit"), 0));
    // emplace leaves an existing entry alone. If old serial 5 comes twice and the objects now have
    // 101 and 102, then 5 leads to 101, while 101 and 102 both lead back to 5.
    if (!old_to_new.emplace(old_serial, new_serial).second)
      print_log("battle save: two saved objects share the serial %08x; the later one is not re-linked", old_serial);
    new_to_old.emplace(new_serial, old_serial);
  }
};

// Null for an element that is no map or whose race has no unit row. Both readers skip such an
// element, so one unusable object does not stop the rest of the restore.
const info::unitinf_t* saved_race(const odlNode& element) {
  if (!element.IsMap()) return nullptr;
  return data::find_unit_row(saved_int_or(element.Find("race"), 0));
}

// The indexes repeat the order in which write_save puts the turn array. A new value belongs at the
// end, where older documents simply lack it and the fallback applies.
void restore_turn(system_t& world, const odlNode& root) {
  const odlNode* turn = save_array(root, "turn");
  world.pc_turn = save_uint(turn, 0, 1);
  world.en_turn = save_uint(turn, 1, 1);
  world.first_turn_flag = save_bool(turn, 2, true);
  world.second_turn_flag = save_bool(turn, 3, true);
  world.ex_turn = save_uint(turn, 4, 0);
  world.main_values[0] = save_uint(turn, 5, 0);
  world.main_values[1] = save_uint(turn, 6, 0);
  world.tw_turn = save_uint(turn, 7, 0);
  // Derived from the restored counter and not saved on its own, so it has to follow the line that
  // sets en_turn.
  world.en_is_one = world.en_turn == 1;
}

// Same positional rule as the turn array: index n here is the n-th value write_save puts under
// this key.
void restore_general(system_t& world, const odlNode& root) {
  const odlNode* general = save_array(root, "general");
  system_t::state_t& state = world.state;
  world.general_value = save_int(general, 0, -1);
  world.win_state = save_int(general, 1, 0);
  world.win_value = save_int(general, 2, 0);
  world.mutant_reserved = save_bool(general, 3, false) ? 1 : 0;
  state.fixed2 = save_uint(general, 4, 0);
  world.zako_reserved = save_bool(general, 5, false);
  world.mutant_done = save_bool(general, 6, false);
  // Older documents kept a boolean where the count now stands.
  if (const odlNode* stop = general ? general->At(7) : nullptr) {
    if (save_is_bool(stop))
      state.turn_stop = odl_read_bool_or(*stop, false) ? 1 : 0;
    else
      state.turn_stop = odl_read_int_or(*stop, state.turn_stop);
  }
  state.debug_flag = save_bool(general, 8, false);
  state.fixed3 = save_uint(general, 9, 0);
  state.last_value = save_int(general, 10, 0);
  world.floor_condition = save_uint(general, 11, 0);
  // The game data holds its own yes-or-no copy of the turn stop under value 25. It is set after
  // the count is settled, so that the two agree: a count of 3 gives 1 there, 0 gives 0.
  data::set_ivalue(25, state.turn_stop != 0 ? 1 : 0);
}

// Alert, loss and stop_the_world are pointers whose mere presence means that the state is active.
// A record is therefore created only when its array has an element; an absent or empty array
// leaves the pointer as it was.
void restore_conditions(system_t& world, const odlNode& root) {
  system_t::state_t& state = world.state;
  if (const odlNode* list = save_array(root, "gacnd")) {
    const odlNode* ids = list->At(0);
    const odlNode* words = list->At(1);
    if (ids && ids->IsArray() && words && words->IsArray()) {
      // Ids and words are two parallel arrays. If their lengths differ, only complete pairs are
      // taken: three ids with two words give two conditions.
      const std::size_t n = std::min(ids->Size(), words->Size());
      for (std::size_t i = 0; i < n; ++i) state.condition_list.emplace_back(save_int(ids, i, 0), save_uint(words, i, 0));
    }
  }
  if (const odlNode* alert = save_filled_array(root, "alert")) {
    auto record = std::make_unique<system_t::state_t::alert_t>();
    record->count = save_int(alert, 0, 1);
    record->rate = save_float(alert, 1, 1.0f);
    record->value = save_int(alert, 2, 0);
    state.alert = std::move(record);
  }
  if (const odlNode* loss = save_filled_array(root, "loss")) state.loss = std::make_unique<std::int32_t>(save_int(loss, 0, 1));
  if (const odlNode* stw = save_filled_array(root, "stw")) {
    auto record = std::make_unique<system_t::state_t::stop_the_world_t>();
    // Only the count comes from the document. The record's handle belongs to the running display
    // and is filled in by the callback in present_restored.
    record->count = save_int(stw, 0, 1);
    state.stop_the_world = std::move(record);
  }
  // Comes last, once the condition list and the records above are in place, because the merged
  // flags would otherwise still describe the fresh world.
  state.merge_flags();
}

// The queue holds old serials from here until remap_serials translates it. Nothing in between
// should look units up through it.
void restore_hit_queue(system_t& world, const odlNode& root) {
  const odlNode* hits = save_filled_array(root, "hi");
  if (!hits) return;
  auto queue = std::make_unique<std::deque<std::int32_t>>();
  for (std::size_t i = 0; i < hits->Size(); ++i) {
    const std::int32_t serial = save_int(hits, i, 0);
    // Zero stands for no unit, both as the fallback for an unreadable element and as what
    // remap_serials writes for a serial that was not restored. Such entries are not carried over.
    if (serial != 0) queue->push_back(serial);
  }
  // A queue that ends up empty becomes null, so that a non-null queue coming out of this function
  // has at least one entry.
  world.hit_queue = queue->empty() ? nullptr : std::move(queue);
}

// The capture notes the scripts have not heard of yet, as flat (actor id,
// cell number) pairs; a pair without an actor or a cell is dropped, and so
// is an odd last element.
void put_capture_notes(odlWriter& w, const system_t& world) {
  if (world.capture_notes.empty()) return;
  put_key(w, "capture");
  auto array = odlWriter::BeginArray(w);
  for (const auto& [actor, cell] : world.capture_notes) {
    // The pair has no separators of its own; actor first and cell second is all that lets the
    // reader split the flat list again.
    array.PutInt(actor);
    array.PutUInt(cell);
  }
}

void restore_capture_notes(system_t& world, const odlNode& root) {
  world.capture_notes.clear();
  const odlNode* list = save_array(root, "capture");
  if (!list) return;
  // Steps over whole pairs. With five elements i takes 0 and 2 and stops at 4, since 5 is not
  // below 5.
  for (std::size_t i = 0; i + 1 < list->Size(); i += 2) {
    const std::int32_t actor = save_int(list, i, 0);
    // All bits set cannot be told from a missing cell, which is why this value serves as the
    // fallback and is filtered out below.
    const std::uint32_t cell = save_uint(list, i + 1, 0xFFFFFFFFu);
    if (actor != 0 && cell != 0xFFFFFFFFu) world.capture_notes.emplace_back(actor, cell);
  }
}

// Adds to the set without clearing it first. Zero is the fallback for an unreadable element and is
// never added; repeated ids collapse in the set.
void restore_ids(std::set<std::int32_t>& ids, const odlNode* list) {
  if (!list) return;
  for (std::size_t i = 0; i < list->Size(); ++i) {
    const std::int32_t id = save_int(list, i, 0);
    if (id != 0) ids.insert(id);
  }
}

void restore_engines(system_t& world, const odlNode& root) {
  const std::span<const std::uint8_t> seeds = save_binary(root, "seeds");
  // Copies only when the block has exactly the size of the seed array. A shorter or longer one
  // leaves the world's own seeds whole instead of mixing two sets.
  if (seeds.size() == sizeof world.floor_seed) std::memcpy(world.floor_seed, seeds.data(), seeds.size());
  // The key names must equal those in write_save; the table pairs each with the engine it belongs
  // to.
  const std::pair<const char*, Xorshift::xorshift_t<64>*> engines[] = {
      {"reloc", &world.relocate_random}, {"rlocate", &world.locate_random}, {"ritem", &world.item_random},
      {"rtrap", &world.trap_random},     {"racq", &world.acquire_random},   {"rbomb", &world.bomb_random}};
  for (const auto& [key, engine] : engines) {
    std::uint64_t state = 0;
    // set_state runs only after a successful read. An engine whose key is missing or unreadable
    // keeps the state it got when the world was made.
    if (const odlNode* node = root.Find(key); node && odl_read_uint64_into(*node, state)) engine->set_state(state);
  }
  if (const odlNode* table = save_array(root, "renemy")) {
    // A fresh world may not have its enemy table yet, and the two engine states need one to go
    // into.
    if (!world.enemy_table) world.make_enemy_table();
    std::uint64_t state = 0;
    if (const odlNode* e = table->At(0); e && odl_read_uint64_into(*e, state)) world.enemy_table->random.set_state(state);
    if (const odlNode* e = table->At(1); e && odl_read_uint64_into(*e, state))
      world.enemy_table->check_random.set_state(state);
  }
}

// Takes the floor's identity from the game data, not from the battle document. It must run before
// rebuild_floor, which derives the room build mode from floor_word.
void refresh_floor_record(system_t& world) {
  floor_record_t& record = world.floor_record;
  record.floor_word = static_cast<std::uint32_t>(data::ivalue(6));
  record.serial = static_cast<std::uint32_t>(data::ivalue(7));
  record.level = static_cast<std::uint32_t>(data::ivalue(18));
  record.row = find_floor_row(static_cast<std::int32_t>(record.serial));
  // The caches may have been filled for the record's former values, so they are dropped once the
  // new ones are set.
  clear_floor_record_caches(world);
}

// No saved floor is wider or higher than this many cells.
constexpr std::int32_t saved_floor_side_limit = 256;

// The floor's build request; sizes outside what a floor can hold build
// nothing.
void rebuild_floor(system_t& world, const odlNode& root) {
  const odlNode* source = root.Find("stratum");
  if (!source || !source->IsMap()) return;
  const std::int32_t type = saved_int_or(source->Find("type"), 0);
  const std::int32_t version = saved_int_or(source->Find("ver"), 0);
  std::string name;
  if (const odlNode* n = source->Find("name")) {
    const basic_string_t text = odl_read_string_or(*n, basic_string_t());
    name.assign(text.data(), text.size());
  }
  // Type 1 asks for a floor built from rooms, type 2 for one of a given size. With any other type
  // no floor is built, and the steps after this one must cope with a missing floor model.
  if (type == 1) {
    load_stratum_by_room(world, floor_build_mode(world.floor_record.floor_word), saved_int_or(source->Find("rank"), 0), name, version, true);
  } else if (type == 2) {
    const std::int32_t x = saved_int_or(source->Find("x"), 0);
    const std::int32_t z = saved_int_or(source->Find("z"), 0);
    // A damaged size must not make the floor build allocate without bound.
    if (x < 1 || x > saved_floor_side_limit || z < 1 || z > saved_floor_side_limit) {
      print_log("battle save: the saved floor size (%d, %d) is out of range; no floor is built", x, z);
      return;
    }
    load_stratum_by_size(world, x, z, name, version, true);
  }
}

// Reads every saved unit into the world under its new serial. An element without a usable row or
// one the reader turns down is left out, and references to it later find no entry in the maps.
void restore_units(system_t& world, const odlNode& root, restore_maps_t& maps) {
  std::vector<std::shared_ptr<unit::valet_unit_t>> valets;
  if (const odlNode* list = save_array(root, "units")) {
    for (const odlNode& element : *list->GetArray()) {
      const info::unitinf_t* row = saved_race(element);
      if (!row) continue;
      auto u = unit::read_acting_unit(unit::record_context_t{&world, world.stratum_cell}, row, element);
      if (!u) continue;
      // Recorded straight after reading, when both serials are at hand: the old one in the
      // element, the new one in the object.
      maps.record(element, u->serial);
      if (auto player = std::dynamic_pointer_cast<unit::player_unit_t>(u)) world.active_player_cache = player;
      if (auto valet = std::dynamic_pointer_cast<unit::valet_unit_t>(u)) valets.push_back(valet);
      world.units[static_cast<std::int32_t>(u->serial)] = u;
    }
  }
  // Valets are collected during the loop and handed over in one call, in their saved order, when
  // all units are already in the world.
  world.register_valets(std::move(valets));
}

// Counterpart of restore_units for what lies on the floor. These objects go into the cell index
// and not the unit map, but share the same serial maps, so units and floor objects can refer to
// each other.
void restore_floor_objects(system_t& world, const odlNode& root, restore_maps_t& maps) {
  const odlNode* list = save_array(root, "lowers");
  if (!list) return;
  for (const odlNode& element : *list->GetArray()) {
    const info::unitinf_t* row = saved_race(element);
    if (!row) continue;
    auto object = unit::read_floor_object(unit::record_context_t{&world, world.stratum_cell}, row, element);
    if (!object) continue;
    maps.record(element, object->serial);
    world.cell_index.add(object);
  }
}

// Must wait until both units and floor objects are read: an object may refer to one that stands
// later in the document or in the other list.
void relink_all(system_t& world, const restore_maps_t& maps) {
  // Copies: a re-link may look units up while others are re-linked.
  const auto units = world.units.map();
  for (const auto& [serial, object] : units)
    if (object) object->relink(maps.old_to_new, maps.new_to_old);
  const auto entries = world.cell_index.entries();
  for (const auto& entry : entries)
    if (entry.object) entry.object->relink(maps.old_to_new, maps.new_to_old);
}

void remap_serials(system_t& world, const restore_maps_t& maps, const std::set<std::uint32_t>& saved_marks) {
  // A new set is made even when no mark was saved, so the pointer is valid afterwards in any case.
  world.marked_serials = std::make_unique<std::set<std::int32_t>>();
  for (const std::uint32_t old_serial : saved_marks) {
    const auto it = maps.old_to_new.find(old_serial);
    // A mark whose object was not restored is dropped, since its old number could belong to a
    // different object now.
    if (it != maps.old_to_new.end()) world.marked_serials->insert(static_cast<std::int32_t>(it->second));
  }
  if (world.hit_queue) {
    for (std::int32_t& serial : *world.hit_queue) {
      const auto it = maps.old_to_new.find(static_cast<std::uint32_t>(serial));
      // Unlike a mark, an unknown hit keeps its place as 0. A queue of 5 and 9, where 5 became 101
      // and 9 was not restored, turns into 101 and 0.
      serial = it == maps.old_to_new.end() ? 0 : static_cast<std::int32_t>(it->second);
    }
  }
}

// The field camera starts on the restored player at once, so the first
// frames do not show the floor from wherever the camera was left.
void look_at_restored_player(system_t& world, float x, float z) {
  // Returns quietly when there is no holder, implementation or scene, so a restore works without a
  // 3D field.
  core::has_3d_t* holder = world.holder_3d();
  if (!holder || !holder->impl || !holder->impl->scene) return;
  core::scene_t& scene = *holder->impl->scene;
  const D3DXVECTOR3 target(x, 0.0f, z);
  // The target is stored in three places, the holder's own camera and both cameras of the scene;
  // leaving one out would let it keep the former point.
  holder->impl->own_camera().target = target;
  scene.camera.target = target;
  scene.target_camera.target = target;
}

// Gives each restored object its display. The order matters: units come first, because holds need
// the actors of both partners, then floor objects, then the stopped world and the pending party
// setup. World state apart from display data should be final by now.
void present_restored(system_t& world, bool stopped_world) {
  Interface::interface_t& screen = *world.interface;
  const std::shared_ptr<driver::container_t>& actors = screen.actor_container();
  // Behind the handle, or at once on the actors' container without one.
  const auto chain = [&actors](const Interface::handle_t& after, Interface::handle_t node) {
    return after ? after->push(std::move(node)) : actors->push(std::move(node));
  };
  // Only units taking part in a hold are entered. The raw pointers are mere keys for the lookups
  // further down in this function.
  std::map<const unit::unit_t*, Interface::handle_t> handles;
  std::vector<std::shared_ptr<unit::hug_t>> holds;
  const auto remember_hold = [&holds](const std::shared_ptr<unit::hug_t>& h) {
    // Holder and held unit both lead to the same hold object, so it is met twice; the search keeps
    // it from being started twice.
    if (h && std::find(holds.begin(), holds.end(), h) == holds.end()) holds.push_back(h);
  };
  const auto units = world.units.map();
  for (const auto& [serial, object] : units) {
    auto* u = dynamic_cast<unit::unit_t*>(object.get());
    if (!u) continue;
    Interface::handle_t handle = present_unit(world, *u, 1);
    // From here on handle is what the container returned for the pushed node, and it is what later
    // nodes are chained behind. A unit without a display keeps an empty handle, for which chain
    // uses the container.
    if (handle) handle = actors->push(std::move(handle));
    if (auto* npc = dynamic_cast<unit::npc_unit_t*>(u); npc && u->is_hidden()) {
      // Hidden at once, for as long as the unit keeps its conceal token (the
      // shared hide counter its next reveal lets go of).
      if (!npc->conceal_token) npc->conceal_token = std::make_shared<std::int32_t>(0);
      chain(handle, screen.hide(u->serial, Interface::visibility_t{npc->conceal_token, true, false, -1}));
    }
    if ((u->type & 0x01u) != 0) {
      const stratum::point_t& cell = u->cell();
      const float nan = std::numeric_limits<float>::quiet_NaN();
      // A unit without a cell gets NaN coordinates, keeping a missing position distinct from cell
      // 0.
      const float x = cell.x == stratum::none ? nan : static_cast<float>(cell.x);
      const float z = cell.y == stratum::none ? nan : static_cast<float>(cell.y);
      // The last argument differs between the axes: false for x, true for z. Swapping them would
      // put the camera at the wrong point of the floor.
      const float world_x = stratum::axis_to_world(x, static_cast<std::int32_t>(stratum::grid_width), false);
      const float world_z = stratum::axis_to_world(z, static_cast<std::int32_t>(stratum::grid_height), true);
      look_at_restored_player(world, world_x, world_z);
      chain(handle, screen.camera(world_x, 0.0, world_z, u->serial, 0.0));
    }
    const std::shared_ptr<unit::hug_t> holding = u->hug.hug;
    const std::shared_ptr<unit::hug_t> held_in = u->hug.lock();
    if (holding || held_in) {
      handles[u] = handle;
      remember_hold(holding);
      remember_hold(held_in);
    }
    // The fresh world's boss list is filled from the type bit 0x0200 of each restored unit; the
    // document has no list of its own for it.
    if ((u->type & 0x0200u) != 0)
      world.bosses.push_back(std::static_pointer_cast<unit::unit_t>(u->shared_from_this()));
  }
  // A hold starts once both units' actors are there: behind the holder's
  // chain and the held unit's.
  const auto handle_of = [&handles](const unit::unit_t* u) {
    const auto found = handles.find(u);
    return found == handles.end() ? Interface::handle_t{} : found->second;
  };
  for (const auto& h : holds) {
    const auto holder = h->holder.unit.lock();
    const auto held = h->held.unit.lock();
    // Either partner may have failed to restore, and a hold with one side missing is not shown.
    if (!holder || !held) continue;
    const Interface::handle_t holder_handle = handle_of(holder.get());
    const Interface::handle_t held_handle = handle_of(held.get());
    Interface::handle_t after;
    // With both actors present the hold waits for the two of them: a watch on the held unit's
    // handle is pushed behind the holder's. With just one handle it waits for that one, with none
    // it starts on the container.
    if (holder_handle && held_handle)
      after = holder_handle->push(screen.watch(held_handle));
    else
      after = holder_handle ? holder_handle : held_handle;
    chain(after, screen.make_begin_hug_callback(holder->serial, held->serial, false));
  }
  const auto entries = world.cell_index.entries();
  for (const auto& entry : entries) {
    if (!entry.object) continue;
    if (Interface::handle_t shown = present_floor_object(world, *entry.object, 1)) actors->push(std::move(shown));
  }
  if (stopped_world) {
    system_t* w = &world;
    actors->push(screen.make_the_world_callback([w](std::shared_ptr<void> handle) {
      if (w->state.stop_the_world) w->state.stop_the_world->handle = std::move(handle);
    }));
    // The follow-up waits for the field's first picture with the stopped
    // actors; without a holder to render for it is queued at once.
    const std::weak_ptr<core::core_t> alive = world.weak_from_this();
    // The function may run a good while later. It holds the world weakly, so a world released in
    // the meantime is not kept alive and nothing is queued for it.
    auto follow_up = [alive] {
      if (const auto w = alive.lock()) queue_fast_forward(static_cast<system_t&>(*w));
    };
    if (core::has_3d_t* holder = world.holder_3d(); holder && holder->impl)
      holder->impl->rendered_function(std::move(follow_up));
    else
      follow_up();
  }
  // Initial presentation that was put off until the units exist. The flag is cleared first, so
  // this part runs once for the world.
  if (world.setup_pending) {
    world.setup_pending = false;
    world.mp_raised = false;
    preload_party_puppets(world);
    present_player(world, world.active_player());
    if (world.state.loss) actors->push(screen.show_loss(true, 1));
    if (world.state.darkness) actors->push(screen.make_dark_callback(*world.state.darkness, 1));
  }
}

}  // namespace

std::int32_t floor_build_mode(std::uint32_t floor_word) {
  const std::uint32_t type = floor_type_of(floor_word);
  if (type == 1 || type == 4) return 2;
  return type == 3 ? 1 : 0;
}

// Each array writer lives in a block of its own, so it is gone before the next key goes into the
// root map. Positions inside the arrays are the format, as the readers have no names to go by.
bool write_save(system_t& world, odlWriter& w) {
  const system_t::state_t& state = world.state;
  {
    put_key(w, "turn");
    auto turn = odlWriter::BeginArray(w);
    turn.PutUInt(world.pc_turn);
    turn.PutUInt(world.en_turn);
    turn.PutBool(world.first_turn_flag);
    turn.PutBool(world.second_turn_flag);
    turn.PutUInt(world.ex_turn);
    turn.PutUInt(world.main_values[0]);
    turn.PutUInt(world.main_values[1]);
    turn.PutUInt(world.tw_turn);
  }
  {
    put_key(w, "general");
    auto general = odlWriter::BeginArray(w);
    general.PutUInt(static_cast<std::uint32_t>(world.general_value));
    general.PutInt(world.win_state);
    general.PutInt(world.win_value);
    general.PutInt(world.mutant_reserved != 0 ? 1 : 0);
    general.PutUInt(state.fixed2);
    general.PutBool(world.zako_reserved);
    general.PutBool(world.mutant_done);
    general.PutInt(state.turn_stop);
    general.PutBool(state.debug_flag);
    general.PutUInt(state.fixed3);
    general.PutInt(state.last_value);
    general.PutUInt(world.floor_condition);
  }
  // Keys like this one are written only while they have content. On reading, a missing key leaves
  // the fresh world's state alone.
  if (!state.condition_list.empty()) {
    put_key(w, "gacnd");
    auto both = odlWriter::BeginArray(w);
    {
      auto ids = odlWriter::BeginArray(both);
      for (const auto& entry : state.condition_list) ids.PutInt(entry.first);
    }
    // The ids writer has ended with its block above, so this becomes the second element of the
    // outer array and not a part of the first.
    auto words = odlWriter::BeginArray(both);
    for (const auto& entry : state.condition_list) words.PutUInt(entry.second);
  }
  if (state.alert) {
    put_key(w, "alert");
    auto alert = odlWriter::BeginArray(w);
    alert.PutInt(state.alert->count);
    alert.PutFloat(state.alert->rate);
    alert.PutInt(state.alert->value);
  }
  if (state.loss) {
    put_key(w, "loss");
    auto loss = odlWriter::BeginArray(w);
    loss.PutInt(*state.loss);
  }
  if (world.hit_queue) {
    put_key(w, "hi");
    auto hits = odlWriter::BeginArray(w);
    for (const std::int32_t serial : *world.hit_queue) hits.PutInt(serial);
  }
  {
    static const std::vector<std::uint8_t> no_floor;
    // The key is written even without a floor model, then with an empty block. restore applies the
    // block only to a model that was built.
    put_binary(w, "radar", world.stratum.model ? std::span<const std::uint8_t>(world.stratum.model->map_block())
                                                : std::span<const std::uint8_t>(no_floor));
  }
  // Stored as a binary block holding a document of its own, which is why check_battle_document
  // decodes it separately.
  put_binary(w, "result", data::game_sections().result.encode());
  put_id_set(w, "lyki", world.lyki_ids);
  put_id_set(w, "lyriki", world.lyriki_ids);
  put_capture_notes(w, world);
  if (state.darkness) {
    put_key(w, "dkfh");
    auto darkness = odlWriter::BeginArray(w);
    darkness.PutFloat(*state.darkness);
  }
  if (state.stop_the_world) {
    put_key(w, "stw");
    auto stw = odlWriter::BeginArray(w);
    stw.PutInt(state.stop_the_world->count);
  }
  put_key(w, "seeds");
  w.PutBinary(world.floor_seed, world.floor_seed + 4);
  put_engine(w, "reloc", world.relocate_random);
  put_engine(w, "rlocate", world.locate_random);
  put_engine(w, "ritem", world.item_random);
  put_engine(w, "rtrap", world.trap_random);
  put_engine(w, "racq", world.acquire_random);
  put_engine(w, "rbomb", world.bomb_random);
  if (world.enemy_table) {
    put_key(w, "renemy");
    auto engines = odlWriter::BeginArray(w);
    engines.PutUInt64(world.enemy_table->random.state());
    engines.PutUInt64(world.enemy_table->check_random.state());
  }
  // Only the request that built the floor is saved, not the floor itself; rebuild_floor repeats
  // the build from it. Type 0 means there was no request, and the key is left out.
  if (const stratum_source_t& source = world.stratum_source; source.type != 0) {
    put_key(w, "stratum");
    auto map = odlWriter::BeginMap(w);
    put_key(map, "type");
    map.PutInt(source.type);
    put_key(map, "ver");
    map.PutInt(source.version);
    put_key(map, "name");
    map.PutString(source.name.data(), static_cast<std::ptrdiff_t>(source.name.size()));
    if (source.type == 1) {
      put_key(map, "rank");
      map.PutInt(source.room_key);
    } else if (source.type == 2) {
      put_key(map, "x");
      map.PutInt(source.width);
      put_key(map, "z");
      map.PutInt(source.height);
    }
  }
  if (world.facade) {
    world.facade->save_markers(w);
  } else {
    // Without a facade an empty array document takes the place of the markers, so the key is
    // present either way.
    const std::vector<std::uint8_t> none = odlWriter::BeginRootArray().Finish();
    put_binary(w, "marker", none);
  }
  {
    put_key(w, "units");
    auto units = odlWriter::BeginArray(w);
    // Each object writes its own map, including the race and unit entries the restore looks for.
    // Null entries are skipped and so leave no empty maps in the list.
    for (const auto& [serial, object] : world.units) {
      if (!object) continue;
      auto map = odlWriter::BeginMap(units);
      object->write(map);
    }
  }
  {
    put_key(w, "lowers");
    auto lowers = odlWriter::BeginArray(w);
    for (const auto& entry : world.cell_index.entries()) {
      if (!entry.object) continue;
      auto map = odlWriter::BeginMap(lowers);
      entry.object->write(map);
    }
  }
  return true;
}

// Reads only and changes nothing, so it can run before any world is touched. restore_from_bytes
// relies on that, and restore calls it again for callers that come with a parsed document.
bool check_battle_document(const odlNode& root) {
  if (!root.IsMap()) {
    print_log("battle save: the saved battle is damaged or no document with a root map; not restored");
    return false;
  }
  if (!save_block_decodes(save_binary(root, "result"))) {
    print_log("battle save: the saved battle result is damaged; not restored");
    return false;
  }
  return true;
}

bool restore(system_t& world, const odlNode& root) {
  if (!check_battle_document(root)) return false;
  // Cleared first, so that a document whose floor cannot be built does not leave an earlier
  // request behind for the next save.
  world.stratum_source = stratum_source_t{};
  restore_maps_t maps;
  restore_turn(world, root);
  restore_general(world, root);
  restore_conditions(world, root);
  restore_hit_queue(world, root);
  // This goes into the game data and not into the world; the check above has already made sure
  // that the block decodes.
  data::game_sections().result.set_bytes(save_binary(root, "result"));
  restore_ids(world.lyki_ids, save_array(root, "lyki"));
  restore_ids(world.lyriki_ids, save_array(root, "lyriki"));
  restore_capture_notes(world, root);
  if (const odlNode* darkness = save_filled_array(root, "dkfh"))
    world.state.darkness = std::make_unique<float>(save_float(darkness, 0, 0.0f));
  restore_engines(world, root);
  // Before the floor build, which reads the record's floor word.
  refresh_floor_record(world);
  rebuild_floor(world, root);
  // The markers come back with serials as they were saved. They are kept aside until the units are
  // read and remap_serials can translate them.
  const std::set<std::uint32_t> saved_marks = world.facade ? world.facade->load_markers(root) : std::set<std::uint32_t>{};
  if (const odlNode* radar = root.Find("radar"); radar && world.stratum.model)
    world.stratum.model->restore_map(odl_read_binary_range(*radar));
  restore_units(world, root, maps);
  restore_floor_objects(world, root, maps);
  // Links first, then the serial lists, and only then the display, which follows holds between
  // units and so needs them linked.
  relink_all(world, maps);
  remap_serials(world, maps, saved_marks);
  present_restored(world, save_filled_array(root, "stw") != nullptr);
  // The first input value starts equal to the restored extra turn counter.
  world.input_values[0] = static_cast<std::int32_t>(world.ex_turn);
  world.warning.a = 0;
  check_turn_warnings(world, true);
  reveal_on_floor(world);
  return true;
}

bool has_restore() { return !data::game_sections().battle.empty(); }

bool restore_from_bytes(std::span<const std::uint8_t> bytes) {
  // The document is read and checked before a new world replaces the
  // running one, so a damaged save changes nothing.
  const std::uint8_t* position = bytes.data();
  // Only a local is filled here. The running world is still untouched when the check below refuses
  // the document.
  const odlNode root = odlParse(position, bytes.data() + bytes.size());
  if (!check_battle_document(root)) return false;
  system_t* world = nullptr;
  // From this point the former battle is gone. The running system is asked for only after a
  // successful initialize, so a failure cannot pick up an older world.
  if (initialize(false, false)) world = running_system();
  if (!world) {
    print_log("battle save: no battle world could be made for the saved battle");
    // Clears away whatever a failed initialize left behind.
    release();
    return false;
  }
  return restore(*world, root);
}

bool restore_data() {
  if (!has_restore()) return false;
  // Taken out of the game data before the restore starts, so the bytes are used once: whether the
  // restore succeeds or fails, a second call finds nothing. The local keeps them alive until the
  // restore is through.
  const std::vector<std::uint8_t> bytes = std::move(data::game_sections().battle);
  // A moved-from vector is valid but its content is unspecified; clearing makes has_restore false
  // for certain.
  data::game_sections().battle.clear();
  return restore_from_bytes(bytes);
}

// The hooks capture no world. They ask for the running one at each call, so they stay usable when
// battles end and new ones start.
void install_data_hooks() {
  data::data_hooks_t& hooks = data::DataHooks();
  hooks.save_state = [](odlWriter& root_map) {
    system_t* world = running_system();
    // Without a running battle the result is false and nothing has been written to the map.
    return world && write_save(*world, root_map);
  };
  hooks.battle_system = [] { return running_system() != nullptr; };
}

}  // namespace ostrel::battle
