/*
 * Reads flag bytes out of unit and skill rows, builds the entries for defeated units, and works
 * out camera points, motion times, log text and cell marks for presenting a use. An entry can come
 * from a target, the user or a crash record, and each source fills different fields, which the log
 * text later uses to tell who caused the defeat. Crash serials are gathered first and defeated
 * crashes added afterwards, a set of serials keeping a unit from being listed twice. The functions
 * keep no state between calls.
 */
#include "battle/act/attack_support.h"

#include <cmath>
#include <cstring>

#include "battle/act/action.h"
#include "battle/stratum/grid.h"
#include "data/btText.h"
#include "data/fld.h"
#include "data/info_records.h"
#include "data/text_args.h"
#include "host/gpu/x/d3dx_math.h"

namespace ostrel::battle::act {

// A null row or an offset past its end reads as 0, so callers see every flag clear and need no
// check of their own.
std::uint8_t unit_row_byte(const info::unitinf_t* row, std::size_t offset) {
  if (!row || offset >= sizeof(info::unitinf_t)) return 0;
  std::uint8_t byte = 0;
  std::memcpy(&byte, reinterpret_cast<const unsigned char*>(row) + offset, 1);
  return byte;
}

std::uint8_t skill_row_byte(const info::skillinf_t& row, std::size_t offset) {
  if (offset >= sizeof(info::skillinf_t)) return 0;
  std::uint8_t byte = 0;
  std::memcpy(&byte, reinterpret_cast<const unsigned char*>(&row) + offset, 1);
  return byte;
}

void note_crash_serial(std::set<std::uint32_t>& serials, const std::unique_ptr<crash_record_t>* record) {
  // Either the pointer or the record it leads to may be empty.
  if (record && *record) serials.insert((*record)->serial);
}

void note_defeated_crash(std::set<std::uint32_t>& defeated, action_t& order,
                         const std::unique_ptr<crash_record_t>* record) {
  if (!record || !*record || (*record)->defeat == 0) return;
  // The insert doubles as the test: it fails for a serial already listed, so a unit named by
  // several records gets one entry.
  if (defeated.insert((*record)->serial).second) order.defeats.push_back(make_defeat_entry(**record));
}

namespace {

defeat_t entry_of(const unit_t& unit) {
  defeat_t entry;
  // Keeps a plain pointer to the unit, which must therefore outlive the entry.
  entry.participant = &unit;
  entry.unit = unit.serial;
  entry.data_id = unit.data_id;
  entry.record = unit.data;
  entry.area = unit.area_after;
  entry.kinds = unit.kind_flags;
  entry.doa = unit.doa;
  entry.manner = unit.manner;
  entry.reason = unit.dead_reason;
  return entry;
}

}  // namespace

defeat_t make_defeat_entry(const subject_t& target, bool late) {
  defeat_t entry = entry_of(target);
  entry.late = late;
  return entry;
}

defeat_t make_defeat_entry(const user_t& user) {
  defeat_t entry = entry_of(user);
  // Set for the user alone; defeat_log_text recognises the user's own entry by it.
  entry.holder = user.holder;
  return entry;
}

defeat_t make_defeat_entry(const crash_record_t& record) {
  defeat_t entry;
  entry.unit = record.serial;
  // The crash record names the unit by serial; its data come from the
  // pile-up participant it belongs to, while that lives.
  if (const std::shared_ptr<pileup_t> unit = record.pileup.lock()) {
    entry.data_id = unit->data_id;
    entry.record = unit->data;
  }
  entry.area = record.area_after;
  entry.kinds = record.kind_flags;
  entry.doa = record.defeat;
  entry.late = true;
  return entry;
}

namespace {

void add_sphere_point(Interface::interface_t& facade, sphere_points_t& points, const pre_unit_t& unit,
                      const area_t& area) {
  const stratum::float_point_t centre = stratum::rect_centre(area);
  // Uses the middle of the unit's height as y; the area's own y becomes z.
  const float height = facade.motion_speeds(unit.serial).height * 0.5f;
  points.emplace_back(centre.x, height, centre.y);
}

}  // namespace

void add_sphere_point_before(Interface::interface_t& facade, sphere_points_t& points, const pre_unit_t& unit) {
  add_sphere_point(facade, points, unit, unit.area_before);
}

void add_sphere_point_after(Interface::interface_t& facade, sphere_points_t& points, const pre_unit_t& unit) {
  add_sphere_point(facade, points, unit, unit.area_after);
}

// On false the centre must not be used, though it may have been written to.
bool bounding_sphere_centre(const sphere_points_t& points, D3DXVECTOR3& centre) {
  if (points.empty()) return false;
  float radius = 0.0f;
  const HRESULT hr = D3DXComputeBoundingSphere(points.data(), static_cast<DWORD>(points.size()),
                                               static_cast<DWORD>(sizeof(D3DXVECTOR3)), &centre, &radius);
  if (FAILED(hr)) return false;
  // A none area among the points leaves no place to look at.
  return !std::isnan(centre.x) && !std::isnan(centre.y) && !std::isnan(centre.z);
}

motion_timing_t motion_timing(bool skip, const basic_string_t& name, Interface::interface_t& facade,
                              const action_t& order) {
  if (skip || name.empty()) return {};
  const std::uint32_t serial = order.user.serial;
  // Without an actor on the stage the times come from the unit's figure; if its row is missing
  // too, the query by serial below is still made.
  if (!facade.actor(serial)) {
    if (const info::unitinf_t* row = fld_t<info::unitinf_t>::instance().find(order.user.data_id)) {
      // 0x21FFFFFF names the unit's own figure.
      const std::int32_t figure = row->alias_id == 0x21FFFFFF ? order.user.data_id : row->alias_id;
      return facade.puppet_of(figure, name);
    }
  }
  return facade.puppet_query(serial, name);
}

// Appends to out. The row's flag is tested before the manner, so it overrides manner 2.
void defeat_log_text(std::wstring& out, const defeat_t& entry, const action_t& order) {
  static constexpr const wchar_t* hostile_colour = L"[ff8000]";
  static constexpr const wchar_t* friendly_colour = L"[80ffff]";
  if ((unit_row_byte(entry.record, 0x46) & 0x02) != 0) {
    out += text_args_t(184, 0).set_unit_name(entry.data_id, hostile_colour).message();
    return;
  }
  if (entry.manner == 2) {
    // The user defeats every unit of its use, itself included.
    const pre_unit_t& by = (entry.holder && entry.participant) ? *entry.participant : order.user;
    const wchar_t* colour = (by.kind_flags & 0xFFu) != 0 ? friendly_colour : hostile_colour;
    out += text_args_t(301, 0)
               .set_unit_name(entry.data_id, hostile_colour)
               .set_narrow(text_args_t::str, data::text_t::instance().find(1, by.data_id).c_str(), colour)
               .message();
    return;
  }
  // Manner 2 has returned by now, so 1 picks text 141 and 3 picks 140.
  out += text_args_t(entry.manner < 3 ? 141 : 140, 0).set_unit_name(entry.data_id, hostile_colour).message();
}

handle_t show_cell_hit(Interface::interface_t& facade, const user_t& user, const action_t& order) {
  std::vector<Interface::hit_target_t> cells;
  cells.reserve(order.cells.size());
  for (const auto& [number, entry] : order.cells) {
    const stratum::point_t p = stratum::from_grid_no(static_cast<stratum::grid_no>(number));
    // A cell becomes a rectangle one unit wide: (4, 7) gives 4, 7, 5, 8. All carry the user's
    // serial, as no target stands for them.
    cells.push_back({user.serial, Interface::rect_t{p.x, p.y, p.x + 1, p.y + 1}});
  }
  return facade.hit_effect(80, to_facade(user.area_before), cells, {});
}

}  // namespace ostrel::battle::act
