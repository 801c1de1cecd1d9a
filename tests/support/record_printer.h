// The one text form of a record in tests: class(field=value,...), doubles
// and floats with 17 significant digits, serials and ids in hex, areas as
// (x0,y0,x1,y1). Tests compare whole records through it.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace ostrel::test {

class record_printer_t {
 public:
  explicit record_printer_t(std::string_view class_name);

  record_printer_t& field(std::string_view name, double value);
  record_printer_t& field(std::string_view name, float value) { return field(name, static_cast<double>(value)); }
  record_printer_t& field(std::string_view name, std::int32_t value);
  record_printer_t& field(std::string_view name, std::int64_t value);
  record_printer_t& field(std::string_view name, bool value);
  record_printer_t& field(std::string_view name, std::string_view text);
  // Serials and ids.
  record_printer_t& id(std::string_view name, std::uint32_t value);
  record_printer_t& area(std::string_view name, std::int32_t x0, std::int32_t y0, std::int32_t x1, std::int32_t y1);
  // A value already written by another printer (a nested record).
  record_printer_t& raw(std::string_view name, std::string_view text);

  std::string str() const { return text_ + ")"; }

 private:
  record_printer_t& put(std::string_view name, std::string_view value);
  std::string text_;
  bool first_ = true;
};

}  // namespace ostrel::test
