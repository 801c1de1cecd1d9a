#include "base/checked_format.h"

#include <cstdio>
#include <algorithm>
#include <cstring>

#include "base/log_print.h"

namespace ostrel {

namespace {

bool checked_format_fits(char conversion, format_arg_t::type_t type) {
  if (conversion == 's') return type == format_arg_t::type_t::text;
  if (std::strchr("diuxXoc", conversion)) return type == format_arg_t::type_t::integer;
  return false;
}

bool checked_format_refuse(std::string& out, const char* format, const char* why) {
  out.clear();
  print_log("format_checked: refused \"%s\": %s", format, why);
  return false;
}

}  // namespace

bool format_checked(std::string& out, const char* format, std::initializer_list<format_arg_t> args) {
  out.clear();
  if (!format) return true;
  const format_arg_t* next = args.begin();
  const char* p = format;
  std::string result;
  while (*p) {
    if (*p != '%') {
      result += *p++;
      continue;
    }
    if (p[1] == '%') {
      result += '%';
      p += 2;
      continue;
    }
    // One directive: '%', flags, width, '.', precision, conversion.
    const char* start = p++;
    while (*p && std::strchr("-+ #0", *p)) ++p;
    int digits = 0;
    while (*p >= '0' && *p <= '9') ++p, ++digits;
    if (*p == '.') {
      ++p;
      while (*p >= '0' && *p <= '9') ++p, ++digits;
    }
    if (digits > 6) return checked_format_refuse(out, format, "width or precision too long");
    if (!*p) return checked_format_refuse(out, format, "directive cut short");
    const char conversion = *p++;
    if (next == args.end()) return checked_format_refuse(out, format, "more conversions than arguments");
    if (!checked_format_fits(conversion, next->type)) return checked_format_refuse(out, format, "conversion does not fit");
    // The directive alone, handed to snprintf with the one argument it names.
    const std::string spec(start, p);
    char piece[1100];
    int n;
    if (next->type == format_arg_t::type_t::text) {
      n = std::snprintf(piece, sizeof piece, spec.c_str(), next->text ? next->text : "");
    } else if (conversion == 'd' || conversion == 'i' || conversion == 'c') {
      n = std::snprintf(piece, sizeof piece, spec.c_str(), static_cast<int>(next->integer));
    } else {
      n = std::snprintf(piece, sizeof piece, spec.c_str(), static_cast<unsigned>(next->integer));
    }
    if (n < 0) return checked_format_refuse(out, format, "conversion failed");
    // A longer text is written whole: snprintf only cut the copy.
    if (static_cast<std::size_t>(n) >= sizeof piece && next->type == format_arg_t::type_t::text && spec == "%s") {
      result += next->text ? next->text : "";
    } else {
      result.append(piece, std::min<std::size_t>(static_cast<std::size_t>(n), sizeof piece - 1));
    }
    ++next;
  }
  out = std::move(result);
  return true;
}

}  // namespace ostrel
