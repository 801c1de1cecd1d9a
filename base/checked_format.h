// printf-style formats that come from data files (item names, aliases,
// variants): a format is accepted only when every conversion matches the
// argument the caller supplies, so a text table can never make the program
// read arguments it did not pass, write through %n or ask for '*' widths.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>

namespace ostrel {

// One argument of a checked format: an integer (for d, i, u, x, X, o, c) or
// a text (for s).
struct format_arg_t {
  enum class type_t { integer, text };
  type_t type;
  std::int64_t integer = 0;
  const char* text = nullptr;

  format_arg_t(std::int32_t v) : type(type_t::integer), integer(v) {}
  format_arg_t(const char* s) : type(type_t::text), text(s) {}
};

// Formats into out. A conversion may carry the flags "-+ #0", a decimal
// width and precision of up to three digits each, no length modifier; "%%" is a percent sign. Fewer
// conversions than arguments is fine (printf ignores the rest). Any other
// directive, a conversion whose kind does not fit its argument, or more
// conversions than arguments refuses the whole format: out becomes the
// empty text, one line is logged and false is returned.
bool format_checked(std::string& out, const char* format, std::initializer_list<format_arg_t> args);

}  // namespace ostrel
