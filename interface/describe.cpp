/*
 * Writes single values and the facade's records as text for describe(). The record overloads
 * choose which fields appear and in what order, then hand them to put_list, which calls put again
 * for each field, so nested records such as a cell inside a unit come out in their own form. Each
 * function only appends to the string it is given. Changing a field list or its order changes the
 * recorded text.
 */
#include "interface/describe.h"

#include <charconv>
#include <cmath>
#include <cstdio>

namespace ostrel::Interface::describe_detail {

void put_real(std::string& out, double value) {
  if (std::isnan(value)) {
    out += "nan";
    return;
  }
  // NaN has been dealt with above, so the comparison with zero settles the sign of the infinity.
  if (std::isinf(value)) {
    out += value < 0 ? "-inf" : "inf";
    return;
  }
  char buffer[32];
  // Without a format argument to_chars gives the shortest text that reads back as the same double,
  // at most 24 characters. It writes no terminating zero, so the end comes from done.ptr.
  const std::to_chars_result done = std::to_chars(buffer, buffer + sizeof buffer, value);
  out.append(buffer, done.ptr);
}

void put_u32(std::string& out, std::uint32_t value) {
  char buffer[16];
  // Ten characters and the terminator fit the 16 bytes; 255 gives 0x000000FF.
  std::snprintf(buffer, sizeof buffer, "0x%08X", static_cast<unsigned>(value));
  out += buffer;
}

void put_text(std::string& out, std::string_view text) {
  out += '"';
  out += text;
  out += '"';
}

void put(std::string& out, const cell_t& cell) { put_list(out, '(', ')', cell.x, cell.y); }

void put(std::string& out, const look_record_t& look) {
  // The arrays are spread into single values, so the record prints as twelve; an unset position
  // shows as nan,nan,nan.
  put_list(out, '{', '}', look.kind, look.strength[0], look.strength[1], look.strength[2], look.scale,
           look.position[0], look.position[1], look.position[2], look.reach, look.second_scale, look.fade_in,
           look.fade_out);
}

// Serial, actor id, actor kind, area size, cell, direction, mode.
void put(std::string& out, const unit_actor_init_t& init) {
  put_list(out, '{', '}', init.serial, init.actor_id, init.actor_kind, init.area_size, cell_t{init.x, init.y},
           init.direction, init.mode);
}

// Serial, data id, cell, direction.
void put(std::string& out, const unit_view_t& unit) {
  put_list(out, '{', '}', unit.serial, unit.data_id, unit.cell, unit.direction);
}

void put(std::string& out, const rect_t& area) { put_list(out, '(', ')', area.x0, area.y0, area.x1, area.y1); }

void put(std::string& out, const hit_target_t& target) { put_list(out, '(', ')', target.unit, target.area); }

void put(std::string& out, const voice_request_t& voice) {
  put_list(out, '(', ')', voice.data_id, voice.extra, voice.kind);
}

void put(std::string& out, const effect_options_t& options) {
  put_list(out, '(', ')', options.words[0], options.words[1], options.words[2]);
}

void put(std::string& out, const visibility_t& request) {
  put_list(out, '{', '}', request.token, request.flag1, request.flag2, request.mode);
}

}  // namespace ostrel::Interface::describe_detail
