/*
 * Implements what floor objects have in common: serials, names, voice requests, save records and
 * the handing of presentation nodes to actors. Saving is layered: a class first calls its base's
 * write and then adds its own keys to the same map. The naming methods build on the virtual
 * name(), so a class that changes it also changes the defaults. The free functions at the end
 * choose the text tag and colour under which an object appears in messages.
 */
#include "battle/unit/object.h"

#include "battle/btSystem.h"
#include "battle/unit/unit.h"
#include "data/btText.h"
#include "data/info_records.h"
#include "data/text_args.h"
#include "interface/actor.h"
#include "olib/odlWriter.h"

namespace ostrel::battle::unit {

namespace {

// The voiced flag of a row: bit 0x20 of its byte 70.
bool row_voiced(const info::unitinf_t* row) { return row && (row->pad70[0] & 0x20) != 0; }

basic_string_t text_of(const std::string& s) { return basic_string_t(std::string_view(s)); }

}  // namespace

std::uint32_t make_serial(std::int32_t& counter) {
  // The step is done unsigned, so the counter wraps without signed overflow. Only the low 24 bits
  // reach the serial: a counter of 0x01000005 gives 0x20000005, the same as a counter of 5.
  const auto value = static_cast<std::uint32_t>(counter);
  counter = static_cast<std::int32_t>(value + 1u);
  return (value & 0x00FFFFFFu) | serial_mark;
}

// race and data start as the same row. race is fixed for the object's life, while data can be
// pointed at another row, so the ids read from them may differ later.
object_t::object_t(const object_args_t& args)
    : system(args.system), serial(args.serial), pending(args.pending), race(args.data), data(args.data) {}

object_t::~object_t() = default;

std::int32_t object_t::race_id() const { return race ? race->id : 0; }
std::int32_t object_t::data_id() const { return data ? data->id : 0; }
std::int32_t object_t::data_kind() const { return data ? data->kind : 0; }

void object_t::write(odlWriter& map) const {
  map.PutString("unit");
  map.PutInt(static_cast<std::int32_t>(serial));
  map.PutString("race");
  map.PutInt(race_id());
}

bool object_t::relink(const serial_map_t&, const serial_map_t&) { return false; }

void object_t::flush_to_actor() { pass_to_actor(pending); }

void object_t::pass_to_actor(const std::shared_ptr<driver::node_t>& node) {
  if (!node || !system || !system->interface) return;
  if (std::shared_ptr<Interface::actor_t> actor = system->interface->actor(serial)) actor->holds.push_back(node);
}

basic_string_t object_t::name() const { return data::text_t::instance().find(1, data_id()); }

basic_string_t object_t::display_name() const { return name(); }

basic_string_t object_t::log_name() const {
  basic_string_t n = name();
  // The fallback uses the race id, which does not follow a change of the data row.
  if (n.empty()) n.format("R(%d)", race_id());
  return n;
}

voice_requests_t object_t::voice_requests(std::int32_t kind, std::int32_t extra) const {
  voice_requests_t list;
  // The list is filled through the virtual add_voice_request, so a class can alter or extend the
  // requests by overriding that one method.
  add_voice_request(list, kind, extra);
  return list;
}

void object_t::add_voice_request(voice_requests_t& list, std::int32_t kind, std::int32_t) const {
  // Two conditions must hold: the current data row carries the voiced flag, and may_voice accepts
  // the situation. Without a row nothing is added.
  if (row_voiced(data) && may_voice(kind)) list.push_back({data_id(), 0, kind});
}

bool object_t::may_voice(std::int32_t) const { return true; }

bool object_t::is_visible() const { return true; }

lower_t::lower_t(const object_args_t& args, stratum::point_t cell) : object_t(args), has_lt_t(cell) {}

void lower_t::write(odlWriter& map) const {
  object_t::write(map);
  map.PutString("x");
  map.PutInt(x);
  // The cell's y is saved under the key "z".
  map.PutString("z");
  map.PutInt(y);
}

ltrap_t::ltrap_t(const object_args_t& args, stratum::point_t cell, std::int32_t no, bool ext, std::int32_t rem)
    : lower_t(args, cell), ext(ext), rem(rem), no(no) {}

void ltrap_t::write(odlWriter& map) const {
  lower_t::write(map);
  // Values at their defaults are left out, so a trap with no 0, ext false and no count saves just
  // the keys of its base. Code that reads the record has to take a missing key as the default.
  if (no != 0) {
    map.PutString("no");
    map.PutInt(no);
  }
  if (ext) {
    map.PutString("ext");
    map.PutBool(true);
  }
  if (rem != no_count) {
    map.PutString("rem");
    map.PutInt(rem);
  }
}

basic_string_t ltrap_t::display_name() const {
  basic_string_t n = name();
  // no_count marks a trap without a countdown, which shows its bare name; with 3 left, a trap
  // named "Pit" shows as "Pit(3)".
  if (rem == no_count) return n;
  basic_string_t shown;
  shown.format("%s(%d)", n.c_str(), rem);
  return shown;
}

litem_t::litem_t(const object_args_t& args, stratum::point_t cell, const data::item_t& item)
    : lower_t(args, cell), item(item) {}

void litem_t::write(odlWriter& map) const {
  lower_t::write(map);
  if (item.id == 0) return;
  map.PutString("item");
  // The item writes into a nested scope of the map, which has to be closed after its last value.
  odlWriter outer = odlWriter::BeginArray(map);
  item.write(outer);
  outer.EndScope();
}

basic_string_t litem_t::name() const { return text_of(item.name_text(0, 5, 10, 3, 8, true, true, false)); }
basic_string_t litem_t::display_name() const { return text_of(item.name_text(0, 3, 8, 3, 8, true, true, false)); }
basic_string_t litem_t::log_name() const { return text_of(item.name_text(0, 5, 10, 3, 8, false, false, true)); }

void colored_name(text_args_t& args, const unit_t& unit) {
  const wchar_t* colour = L"[]";
  // The low byte is tested first, so a unit with bits in both bytes gets the first colour.
  if ((unit.type & 0xFFu) != 0)
    colour = L"[80ffff]";
  else if ((unit.type & 0xFF00u) != 0)
    colour = L"[ff8000]";
  args.set_narrow(text_args_t::unit, unit.name().c_str(), colour);
}

void object_name(text_args_t& args, const object_t& object) {
  // The class is tested before the row's kind, because a lying item takes its name from its item
  // data and not from the data row.
  if (const auto* item = dynamic_cast<const litem_t*>(&object)) {
    // An item on the floor is named as the log names it, in the item colour.
    args.set_narrow(text_args_t::item, item->log_name().c_str(), text_args_t::item_colour);
    return;
  }
  // An object without a data row has kind 0 and so falls through to the plain unit tag.
  const std::int32_t kind = object.data_kind();
  if (kind >= 6 && kind <= 11)
    args.set_narrow(text_args_t::item, object.name().c_str(), text_args_t::item_colour);
  else if (kind >= 3 && kind <= 5)
    args.set_narrow(text_args_t::trap, object.name().c_str(), text_args_t::trap_colour);
  else
    args.set_narrow(text_args_t::unit, object.name().c_str());
}

}  // namespace ostrel::battle::unit
