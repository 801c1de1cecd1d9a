/*
 * Reads JSON that may also hold the bare words NaN, Infinity and -Infinity, and turns problems in
 * the source into bad_source_t. The text is first rewritten so that each bare word becomes a
 * string starting with a zero byte, then parsed under a callback that limits nesting and refuses
 * repeated keys. Those strings stay in the parsed document until json_special_real is asked to
 * turn one into a real, so their spelling must agree between the rewriting and the constants. A
 * separate scan of the source text finds the line where each element of an outer array begins.
 */
#include "tools/json_source.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <unordered_set>
#include <vector>

#include "olib/odlNode.h"

namespace tool {

namespace {

// A string no source text holds (texts become CP932, which has no NUL), so
// the stand-ins cannot be mistaken for a text.
const std::string kNaN("\0NaN", 4);
// The length is given because the literal starts with a zero byte and would otherwise be taken as
// empty: 1 + 8 letters here.
const std::string kInfinity("\0Infinity", 9);
const std::string kMinusInfinity("\0-Infinity", 10);

// Lines count from 1, so a position before the first newline gives 1.
std::size_t line_at(std::string_view text, std::size_t pos) {
  std::size_t line = 1;
  for (std::size_t i = 0; i < pos && i < text.size(); ++i) line += text[i] == '\n';
  return line;
}

// Outside strings: puts the stand-ins in place of the bare words, and refuses
// integers beyond 64 bits (the library would read them as reals).
std::string prepare(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  std::size_t i = 0;
  while (i < text.size()) {
    const char c = text[i];
    if (c == '"') {
      // Strings are copied untouched, so NaN inside a text stays text. An escape skips two
      // characters, which keeps \" from ending the string.
      const std::size_t start = i++;
      while (i < text.size() && text[i] != '"') i += text[i] == '\\' ? 2 : 1;
      // An unfinished string can push i past the end; the clamp keeps substr in range and leaves
      // the error to the parser.
      i = std::min(i + 1, text.size());
      out.append(text.substr(start, i - start));
      continue;
    }
    // Tried before numbers, or the minus of -Infinity would be taken as the start of one. The
    // replacements hold no newline, so the parser's line numbers still fit the source.
    const std::pair<std::string_view, const char*> words[] = {
        {"-Infinity", "\"\\u0000-Infinity\""}, {"Infinity", "\"\\u0000Infinity\""}, {"NaN", "\"\\u0000NaN\""}};
    bool replaced = false;
    for (const auto& [word, stand_in] : words) {
      if (text.substr(i, word.size()) == word) {
        out += stand_in;
        i += word.size();
        replaced = true;
        break;
      }
    }
    if (replaced) continue;
    if (c == '-' || (c >= '0' && c <= '9')) {
      const std::size_t start = i;
      if (c == '-') ++i;
      while (i < text.size() && text[i] >= '0' && text[i] <= '9') ++i;
      // Only whole numbers are checked for range; 1e300 goes through as a real.
      const bool integral = i >= text.size() || (text[i] != '.' && text[i] != 'e' && text[i] != 'E');
      while (i < text.size() && (std::isdigit(static_cast<unsigned char>(text[i])) || text[i] == '.' ||
                                 text[i] == 'e' || text[i] == 'E' || text[i] == '+' || text[i] == '-'))
        ++i;
      const std::string number(text.substr(start, i - start));
      if (integral && number != "-") {
        // strtoll and strtoull set errno on overflow but do not clear it on success.
        // 18446744073709551615 passes; one more is refused.
        errno = 0;
        if (number[0] == '-') (void)std::strtoll(number.c_str(), nullptr, 10);
        else (void)std::strtoull(number.c_str(), nullptr, 10);
        if (errno == ERANGE)
          throw bad_source_t{"line " + std::to_string(line_at(text, start)) + ": integer " + number +
                             " does not fit in 64 bits"};
      }
      out += number;
      continue;
    }
    out += c;
    ++i;
  }
  return out;
}

// "[json.exception.parse_error.101] parse error at line 1, column 4: ..."
// becomes "line 1, column 4: ...".
std::string reason_of(const nlohmann::json::exception& e) {
  std::string what = e.what();
  const std::size_t at = what.find("parse error at ");
  // Skips the 15 characters of "parse error at "; other messages lose only their bracketed prefix.
  if (at != std::string::npos) return what.substr(at + 15);
  const std::size_t bracket = what.find("] ");
  return bracket != std::string::npos ? what.substr(bracket + 2) : what;
}

}  // namespace

json_t parse_json_source(std::string_view text) {
  const std::string prepared = prepare(text);
  // The keys of every open object, innermost last.
  std::vector<std::unordered_set<std::string>> open;
  const json_t::parser_callback_t watch = [&open](int depth, json_t::parse_event_t event, json_t& parsed) {
    switch (event) {
      case json_t::parse_event_t::object_start:
      case json_t::parse_event_t::array_start:
        // The outermost container opens at depth 0, so odlMaxDepth levels pass and one more is
        // refused.
        if (depth >= odlMaxDepth) throw bad_source_t{"nesting too deep"};
        // Each object gets its own set, so [{"a": 1}, {"a": 2}] is accepted while {"a": 1, "a": 2}
        // is not.
        if (event == json_t::parse_event_t::object_start) open.emplace_back();
        break;
      case json_t::parse_event_t::object_end:
        if (!open.empty()) open.pop_back();
        break;
      case json_t::parse_event_t::key: {
        // A map holds each key once: a repeated key would be dropped from the
        // document without a word, so it is refused.
        const std::string& key = parsed.get_ref<const std::string&>();
        if (!open.empty() && !open.back().insert(key).second)
          throw bad_source_t{"the key \"" + key + "\" appears twice in one map"};
        break;
      }
      default:
        break;
    }
    return true;
  };
  try {
    return json_t::parse(prepared, watch);
  } catch (const nlohmann::json::exception& e) {
    // Only library errors are translated; a bad_source_t thrown by the callback passes through
    // unchanged.
    throw bad_source_t{reason_of(e)};
  }
}

std::vector<std::size_t> array_element_lines(std::string_view text) {
  std::vector<std::size_t> lines;
  std::size_t line = 1;
  int depth = 0;
  bool expect = false;  // the next value begins an element of the outer array
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '\n') {
      ++line;
      continue;
    }
    if (c == ' ' || c == '\t' || c == '\r') continue;
    // The first character after the opening bracket or an outer comma starts an element, unless it
    // closes an empty array.
    if (expect && c != ']') {
      lines.push_back(line);
      expect = false;
    }
    if (c == '"') {
      for (++i; i < text.size() && text[i] != '"'; ++i) {
        if (text[i] == '\\') ++i;
        else if (text[i] == '\n') ++line;
      }
    } else if (c == '[' || c == '{') {
      // An outermost object has no elements to number, so the result is empty.
      if (depth == 0 && c != '[') return {};
      expect = depth == 0;
      ++depth;
    } else if (c == ']' || c == '}') {
      --depth;
    } else if (c == ',' && depth == 1) {
      expect = true;
    }
  }
  return lines;
}

// Sets real only when it returns true; otherwise the caller's value is kept.
bool json_special_real(const json_t& value, double& real) {
  if (!value.is_string()) return false;
  const std::string& s = value.get_ref<const std::string&>();
  if (s == kNaN) real = NAN;
  else if (s == kInfinity) real = INFINITY;
  else if (s == kMinusInfinity) real = -INFINITY;
  else return false;
  return true;
}

}  // namespace tool
