/*
 * Formats printf-style text while checking each conversion against the type of its argument before
 * snprintf sees it. The format is walked once, each directive taking the next argument, and the
 * pieces gather in a local string. A refusal logs the reason, leaves the output empty and returns
 * false; a null format succeeds with empty text. Arguments left over are ignored.
 */
#include "base/checked_format.h"

#include <cstdio>
#include <cstring>

#include "base/log_print.h"

namespace ostrel {

namespace {

bool checked_format_fits(char conversion, format_arg_t::type_t type) {
  if (conversion == 's') return type == format_arg_t::type_t::text;
  // strchr would also match a zero byte, so the caller must rule out the end of the format first.
  // Length modifiers and '*' are not in the list, so "%ld" and "%*d" are refused.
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
    int width_digits = 0;
    while (*p >= '0' && *p <= '9') ++p, ++width_digits;
    int precision_digits = 0;
    if (*p == '.') {
      ++p;
      while (*p >= '0' && *p <= '9') ++p, ++precision_digits;
    }
    // At most three digits each, so a width or precision cannot exceed 999.
    if (width_digits > 3 || precision_digits > 3) return checked_format_refuse(out, format, "width or precision too long");
    if (!*p) return checked_format_refuse(out, format, "directive cut short");
    const char conversion = *p++;
    if (next == args.end()) return checked_format_refuse(out, format, "more conversions than arguments");
    if (!checked_format_fits(conversion, next->type)) return checked_format_refuse(out, format, "conversion does not fit");
    // The directive alone, handed to snprintf with the one argument it names.
    const std::string directive(start, p);
    // Casts the argument to the type the conversion reads from the variable argument list, where a
    // mismatch would be undefined behaviour. A null text prints as empty.
    const auto print = [&](char* buffer, std::size_t size) {
      if (next->type == format_arg_t::type_t::text) {
        return std::snprintf(buffer, size, directive.c_str(), next->text ? next->text : "");
      }
      if (conversion == 'd' || conversion == 'i' || conversion == 'c') {
        return std::snprintf(buffer, size, directive.c_str(), static_cast<int>(next->integer));
      }
      return std::snprintf(buffer, size, directive.c_str(), static_cast<unsigned>(next->integer));
    };
    char piece[256];
    const int n = print(piece, sizeof piece);
    if (n < 0) return checked_format_refuse(out, format, "conversion failed");
    // n leaves out the terminator, so 255 characters still fit the buffer and 256 take the longer
    // path.
    if (static_cast<std::size_t>(n) < sizeof piece) {
      result.append(piece, static_cast<std::size_t>(n));
    } else {
      // A longer piece is printed again into a buffer of its full size.
      std::string longer(static_cast<std::size_t>(n) + 1, '\0');
      print(longer.data(), longer.size());
      result.append(longer.data(), static_cast<std::size_t>(n));
    }
    ++next;
  }
  // The output is filled only once the whole format has passed, so no partial text gets out.
  out = std::move(result);
  return true;
}

}  // namespace ostrel
