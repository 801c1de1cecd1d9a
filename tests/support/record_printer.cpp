/*
 * Builds a record's text piece by piece for tests to compare. The constructor writes the name and
 * opening bracket, each later call appends through put() in call order, so the order matters to a
 * comparison, and str() closes the bracket on a copy, which lets more fields follow.
 */
#include "tests/support/record_printer.h"

#include <cstdio>

namespace ostrel::test {

record_printer_t::record_printer_t(std::string_view class_name) : text_(class_name) { text_ += '('; }

record_printer_t& record_printer_t::put(std::string_view name, std::string_view value) {
  if (!first_) text_ += ',';
  first_ = false;
  text_ += name;
  text_ += '=';
  text_ += value;
  return *this;
}

record_printer_t& record_printer_t::field(std::string_view name, double value) {
  char buffer[40];
  // This many digits tell any two different finite doubles apart: 0.1 prints as
  // 0.10000000000000001.
  std::snprintf(buffer, sizeof buffer, "%.17g", value);
  return put(name, buffer);
}

record_printer_t& record_printer_t::field(std::string_view name, std::int32_t value) {
  return put(name, std::to_string(value));
}

record_printer_t& record_printer_t::field(std::string_view name, std::int64_t value) {
  return put(name, std::to_string(value));
}

record_printer_t& record_printer_t::field(std::string_view name, bool value) {
  return put(name, value ? "true" : "false");
}

record_printer_t& record_printer_t::field(std::string_view name, std::string_view text) {
  // The quotes tell the text "7" from the number 7; raw() adds none.
  std::string quoted = "\"";
  quoted += text;
  quoted += '"';
  return put(name, quoted);
}

record_printer_t& record_printer_t::id(std::string_view name, std::uint32_t value) {
  char buffer[16];
  // Padded to eight digits, so 255 becomes 0x000000FF.
  std::snprintf(buffer, sizeof buffer, "0x%08X", static_cast<unsigned>(value));
  return put(name, buffer);
}

record_printer_t& record_printer_t::area(std::string_view name, std::int32_t x0, std::int32_t y0, std::int32_t x1,
                                         std::int32_t y1) {
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, "(%d,%d,%d,%d)", static_cast<int>(x0), static_cast<int>(y0),
                static_cast<int>(x1), static_cast<int>(y1));
  return put(name, buffer);
}

record_printer_t& record_printer_t::raw(std::string_view name, std::string_view text) { return put(name, text); }

}  // namespace ostrel::test
