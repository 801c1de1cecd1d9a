// odl-dump and odl-build: documents to JSON and back. Texts are CP932 in the
// document and UTF-8 in the JSON; binary blocks are {"binary": "<hex>"};
// NaN and infinities are written as NaN, Infinity and -Infinity.
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <unordered_set>
#include <utility>
#include <vector>

#include "host/fs/fs.h"
#include "host/text/text.h"
#include "olib/odlNode.h"
#include "olib/odlValue.h"
#include "olib/odlWriter.h"
#include "tools/tool_command.h"

namespace {

// Thrown by both directions to end the command with one line.
struct bad_input_t {
  std::string reason;
};

// ---- document to JSON

void append_json_string(std::string& out, std::string_view utf8) {
  out += '"';
  for (const char ch : utf8) {
    const auto c = static_cast<unsigned char>(ch);
    switch (c) {
      case '"':
        out += "\\\"";
        break;
      case '\\':
        out += "\\\\";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\r':
        out += "\\r";
        break;
      case '\t':
        out += "\\t";
        break;
      default:
        if (c < 0x20) {
          char escape[8];
          std::snprintf(escape, sizeof escape, "\\u%04x", c);
          out += escape;
        } else {
          out += ch;
        }
    }
  }
  out += '"';
}

std::string utf8_of(std::string_view cp932) {
  std::string utf8;
  if (!host::text::cp932_to_utf8(cp932, utf8)) throw bad_input_t{"a text is not valid CP932"};
  return utf8;
}

void append_real(std::string& out, double value) {
  if (std::isnan(value)) {
    out += "NaN";
  } else if (std::isinf(value)) {
    out += value < 0 ? "-Infinity" : "Infinity";
  } else {
    // The shortest text that reads back as the same double, so a rebuilt
    // document keeps the value's width.
    char buffer[40];
    for (int precision = 1; precision <= 17; ++precision) {
      std::snprintf(buffer, sizeof buffer, "%.*g", precision, value);
      if (std::strtod(buffer, nullptr) == value) break;
    }
    // Keep a float a float when it is read back.
    if (!std::strpbrk(buffer, ".eE")) std::strcat(buffer, ".0");
    out += buffer;
  }
}

void append_indent(std::string& out, int depth) {
  out += '\n';
  out.append(static_cast<std::size_t>(depth) * 2, ' ');
}

void dump_node(std::string& out, const odlNode& node, int depth) {
  if (const auto* array = node.GetArray()) {
    if (array->empty()) {
      out += "[]";
      return;
    }
    out += '[';
    for (std::size_t i = 0; i < array->size(); ++i) {
      if (i) out += ',';
      append_indent(out, depth + 1);
      dump_node(out, (*array)[i], depth + 1);
    }
    append_indent(out, depth);
    out += ']';
    return;
  }
  if (const auto* map = node.GetMap()) {
    if (map->empty()) {
      out += "{}";
      return;
    }
    if (map->size() == 1 && odlTextView(map->begin()->first) == "binary" && odlValue::IsString(map->begin()->second))
      throw bad_input_t{"a map whose only key \"binary\" holds a text would read back as a binary block"};
    out += '{';
    bool first = true;
    for (const auto& [key, value] : *map) {
      if (!first) out += ',';
      first = false;
      append_indent(out, depth + 1);
      append_json_string(out, utf8_of(odlTextView(key)));
      out += ": ";
      dump_node(out, value, depth + 1);
    }
    append_indent(out, depth);
    out += '}';
    return;
  }
  const odlValue value(node);
  const int type = value.Type();
  switch (type) {
    case 1:
      out += "null";
      return;
    case 2:
    case 3:
      out += type == 3 ? "true" : "false";
      return;
    case 4:
    case 5:
    case 6:
    case 7:
    case 11: {
      // The parser has checked every field, so a reader only fails on a
      // size code that no writer uses for its type.
      if (type == 4) {
        if (auto v = value.ToInt64()) {
          out += std::to_string(*v);
          return;
        }
      } else if (type == 5) {
        if (auto v = value.ToUInt64()) {
          out += std::to_string(*v);
          return;
        }
      } else if (type == 6) {
        if (auto v = value.ToDouble()) {
          append_real(out, *v);
          return;
        }
      } else if (auto text = value.ToString()) {
        append_json_string(out, utf8_of(odlTextView(*text)));
        return;
      }
      break;
    }
    case 10: {
      static const char digits[] = "0123456789abcdef";
      out += "{\"binary\": \"";
      for (const std::uint8_t b : value.ToBinary()) {
        out += digits[b >> 4];
        out += digits[b & 15];
      }
      out += "\"}";
      return;
    }
    default:
      break;
  }
  throw bad_input_t{"a value of type " + std::to_string(type) + " has no JSON form"};
}

bool read_disk_file(const std::string& path, std::string& data, const char* command, int& rc) {
  if (host::fs::read_file(path, data)) return true;
  rc = tool::fail(command, "cannot read \"" + path + "\"");
  return false;
}

int odl_dump(const tool::args_t& args) {
  std::string data;
  int rc = 0;
  if (!read_disk_file(args[0], data, "odl-dump", rc)) return rc;
  const auto* p = reinterpret_cast<const std::uint8_t*>(data.data());
  const odlNode root = odlParse(p, p + data.size());
  if (root.IsEmpty()) return tool::fail("odl-dump", "\"" + args[0] + "\" is not a document");
  std::string out;
  try {
    dump_node(out, root, 0);
  } catch (const bad_input_t& e) {
    return tool::fail("odl-dump", e.reason);
  }
  out += '\n';
  std::fwrite(out.data(), 1, out.size(), stdout);
  return std::fflush(stdout) == 0 ? 0 : tool::fail("odl-dump", "cannot write the output");
}

// ---- JSON to document

// A member holds a json_t by value, so it is declared before json_t is
// complete: std::pair cannot be instantiated on an incomplete type (clang
// refuses what gcc lets through).
struct json_member_t;

struct json_t {
  enum kind_t { null, boolean, integer, unsigned_integer, real, string, array, object } kind = null;
  bool flag = false;
  std::int64_t integer_value = 0;
  std::uint64_t unsigned_value = 0;
  double real_value = 0;
  std::string text;  // UTF-8
  std::vector<json_t> elements;
  std::vector<json_member_t> members;  // in document order
};

struct json_member_t {
  std::string first;
  json_t second;
};

class json_reader_t {
 public:
  explicit json_reader_t(std::string_view text) : text_(text) {}

  json_t read_document() {
    json_t root = read_value(0);
    skip_blanks();
    if (pos_ != text_.size()) fail("text after the end of the document");
    return root;
  }

 private:
  [[noreturn]] void fail(const std::string& what) const {
    std::size_t line = 1;
    for (std::size_t i = 0; i < pos_ && i < text_.size(); ++i) line += text_[i] == '\n';
    throw bad_input_t{"line " + std::to_string(line) + ": " + what};
  }

  void skip_blanks() {
    while (pos_ < text_.size() &&
           (text_[pos_] == ' ' || text_[pos_] == '\t' || text_[pos_] == '\n' || text_[pos_] == '\r'))
      ++pos_;
  }

  bool take(std::string_view word) {
    if (text_.substr(pos_, word.size()) != word) return false;
    pos_ += word.size();
    return true;
  }

  json_t read_value(int depth) {
    if (depth >= odlMaxDepth) fail("nesting too deep");
    skip_blanks();
    if (pos_ >= text_.size()) fail("value expected");
    json_t v;
    const char c = text_[pos_];
    if (c == '{') {
      v.kind = json_t::object;
      ++pos_;
      skip_blanks();
      if (take("}")) return v;
      // A map holds each key once: a repeated key would be dropped from the
      // document without a word, so it is refused.
      std::unordered_set<std::string> keys;
      for (;;) {
        skip_blanks();
        if (pos_ >= text_.size() || text_[pos_] != '"') fail("member name expected");
        std::string key = read_string();
        if (!keys.insert(key).second) fail("the key \"" + key + "\" appears twice in one map");
        skip_blanks();
        if (!take(":")) fail("':' expected");
        v.members.push_back({std::move(key), read_value(depth + 1)});
        skip_blanks();
        if (take("}")) return v;
        if (!take(",")) fail("',' or '}' expected");
      }
    }
    if (c == '[') {
      v.kind = json_t::array;
      ++pos_;
      skip_blanks();
      if (take("]")) return v;
      for (;;) {
        v.elements.push_back(read_value(depth + 1));
        skip_blanks();
        if (take("]")) return v;
        if (!take(",")) fail("',' or ']' expected");
      }
    }
    if (c == '"') {
      v.kind = json_t::string;
      v.text = read_string();
      return v;
    }
    if (take("null")) return v;
    if (take("true") || take("false")) {
      v.kind = json_t::boolean;
      v.flag = text_[pos_ - 2] == 'u';  // "true" ends in "ue", "false" in "se"
      return v;
    }
    if (take("NaN")) return real(NAN);
    if (take("Infinity")) return real(INFINITY);
    if (take("-Infinity")) return real(-INFINITY);
    return read_number();
  }

  static json_t real(double value) {
    json_t v;
    v.kind = json_t::real;
    v.real_value = value;
    return v;
  }

  json_t read_number() {
    const std::size_t begin = pos_;
    if (pos_ < text_.size() && text_[pos_] == '-') ++pos_;
    const std::size_t digits = pos_;
    while (pos_ < text_.size() && text_[pos_] >= '0' && text_[pos_] <= '9') ++pos_;
    if (pos_ == digits) fail("value expected");
    bool integral = true;
    if (pos_ < text_.size() && text_[pos_] == '.') {
      integral = false;
      ++pos_;
      const std::size_t fraction = pos_;
      while (pos_ < text_.size() && text_[pos_] >= '0' && text_[pos_] <= '9') ++pos_;
      if (pos_ == fraction) fail("digits expected after '.'");
    }
    if (pos_ < text_.size() && (text_[pos_] == 'e' || text_[pos_] == 'E')) {
      integral = false;
      ++pos_;
      if (pos_ < text_.size() && (text_[pos_] == '+' || text_[pos_] == '-')) ++pos_;
      const std::size_t exponent = pos_;
      while (pos_ < text_.size() && text_[pos_] >= '0' && text_[pos_] <= '9') ++pos_;
      if (pos_ == exponent) fail("digits expected in the exponent");
    }
    const std::string number(text_.substr(begin, pos_ - begin));
    json_t v;
    if (integral) {
      errno = 0;
      if (number[0] == '-') {
        const long long value = std::strtoll(number.c_str(), nullptr, 10);
        if (errno == 0) {
          v.kind = json_t::integer;
          v.integer_value = value;
          return v;
        }
      } else {
        const unsigned long long value = std::strtoull(number.c_str(), nullptr, 10);
        if (errno == 0) {
          v.kind = json_t::unsigned_integer;
          v.unsigned_value = value;
          return v;
        }
      }
      fail("integer " + number + " does not fit in 64 bits");
    }
    return real(std::strtod(number.c_str(), nullptr));
  }

  unsigned read_hex4() {
    if (text_.size() - pos_ < 4) fail("bad \\u escape");
    unsigned value = 0;
    for (int i = 0; i < 4; ++i) {
      const char c = text_[pos_++];
      value <<= 4;
      if (c >= '0' && c <= '9') {
        value |= static_cast<unsigned>(c - '0');
      } else if (c >= 'a' && c <= 'f') {
        value |= static_cast<unsigned>(c - 'a' + 10);
      } else if (c >= 'A' && c <= 'F') {
        value |= static_cast<unsigned>(c - 'A' + 10);
      } else {
        fail("bad \\u escape");
      }
    }
    return value;
  }

  static void append_utf8(std::string& out, char32_t c) {
    if (c < 0x80) {
      out += static_cast<char>(c);
    } else if (c < 0x800) {
      out += static_cast<char>(0xC0 | c >> 6);
      out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
      out += static_cast<char>(0xE0 | c >> 12);
      out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
      out += static_cast<char>(0xF0 | c >> 18);
      out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
      out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (c & 0x3F));
    }
  }

  std::string read_string() {
    ++pos_;  // the opening quote
    std::string out;
    for (;;) {
      if (pos_ >= text_.size()) fail("unterminated string");
      const char c = text_[pos_++];
      if (c == '"') return out;
      if (static_cast<unsigned char>(c) < 0x20) fail("control character in a string");
      if (c != '\\') {
        out += c;
        continue;
      }
      if (pos_ >= text_.size()) fail("unterminated string");
      const char e = text_[pos_++];
      switch (e) {
        case '"':
        case '\\':
        case '/':
          out += e;
          break;
        case 'b':
          out += '\b';
          break;
        case 'f':
          out += '\f';
          break;
        case 'n':
          out += '\n';
          break;
        case 'r':
          out += '\r';
          break;
        case 't':
          out += '\t';
          break;
        case 'u': {
          char32_t code = read_hex4();
          if (code >= 0xD800 && code < 0xDC00) {
            if (!take("\\u")) fail("lone surrogate in a \\u escape");
            const unsigned low = read_hex4();
            if (low < 0xDC00 || low >= 0xE000) fail("lone surrogate in a \\u escape");
            code = 0x10000 + ((code - 0xD800) << 10) + (low - 0xDC00);
          } else if (code >= 0xDC00 && code < 0xE000) {
            fail("lone surrogate in a \\u escape");
          }
          append_utf8(out, code);
          break;
        }
        default:
          fail(std::string("bad escape \\") + e);
      }
    }
  }

  std::string_view text_;
  std::size_t pos_ = 0;
};

std::string cp932_of(const std::string& utf8) {
  std::string cp932;
  if (!host::text::utf8_to_cp932(utf8, cp932)) throw bad_input_t{"the text \"" + utf8 + "\" has no CP932 form"};
  return cp932;
}

bool is_binary(const json_t& v) {
  return v.kind == json_t::object && v.members.size() == 1 && v.members[0].first == "binary" &&
         v.members[0].second.kind == json_t::string;
}

std::vector<std::uint8_t> hex_bytes(const std::string& hex) {
  auto nibble = [](char c) -> int {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
  };
  if (hex.size() % 2) throw bad_input_t{"a binary block has an odd number of hex digits"};
  std::vector<std::uint8_t> bytes(hex.size() / 2);
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    const int hi = nibble(hex[2 * i]);
    const int lo = nibble(hex[2 * i + 1]);
    if (hi < 0 || lo < 0) throw bad_input_t{"a binary block holds a character that is no hex digit"};
    bytes[i] = static_cast<std::uint8_t>(hi << 4 | lo);
  }
  return bytes;
}

void put_members(odlWriter& w, const json_t& v);

void put_value(odlWriter& w, const json_t& v) {
  switch (v.kind) {
    case json_t::null:
      w.PutNull();
      break;
    case json_t::boolean:
      w.PutBool(v.flag);
      break;
    case json_t::integer:
      w.PutInt64(v.integer_value);
      break;
    case json_t::unsigned_integer:
      if (v.unsigned_value <= static_cast<std::uint64_t>(INT64_MAX)) {
        w.PutInt64(static_cast<std::int64_t>(v.unsigned_value));
      } else {
        w.PutUInt64(v.unsigned_value);
      }
      break;
    case json_t::real:
      w.PutDouble(v.real_value);
      break;
    case json_t::string: {
      const std::string text = cp932_of(v.text);
      w.PutString(text);
      break;
    }
    case json_t::array: {
      auto nested = odlWriter::BeginArray(w);
      put_members(nested, v);
      break;
    }
    case json_t::object: {
      if (is_binary(v)) {
        const auto bytes = hex_bytes(v.members[0].second.text);
        w.PutBinary(bytes.data(), bytes.data() + bytes.size());
        break;
      }
      auto nested = odlWriter::BeginMap(w);
      put_members(nested, v);
      break;
    }
  }
}

// The elements of an array or the members of a map, into the writer of that
// container.
void put_members(odlWriter& w, const json_t& v) {
  for (const auto& element : v.elements) put_value(w, element);
  for (const auto& [key, value] : v.members) {
    w.PutString(cp932_of(key));
    put_value(w, value);
  }
}

int odl_build(const tool::args_t& args) {
  std::string text;
  int rc = 0;
  if (!read_disk_file(args[0], text, "odl-build", rc)) return rc;
  std::vector<std::uint8_t> bytes;
  try {
    const json_t root = json_reader_t(text).read_document();
    if (root.kind == json_t::array) {
      auto w = odlWriter::BeginRootArray();
      put_members(w, root);
      bytes = w.Finish();
    } else if (root.kind == json_t::object && !is_binary(root)) {
      auto w = odlWriter::BeginRootMap();
      put_members(w, root);
      bytes = w.Finish();
    } else {
      throw bad_input_t{"the document's root must be an array or an object"};
    }
  } catch (const bad_input_t& e) {
    return tool::fail("odl-build", e.reason);
  }
  const std::string_view out(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  if (!host::fs::replace_file(args[1], out)) return tool::fail("odl-build", "cannot write \"" + args[1] + "\"");
  return 0;
}

const tool::registrar_t odl_dump_command({"odl-dump", "FILE", 1, 1, odl_dump});
const tool::registrar_t build_command({"odl-build", "JSON OUT", 2, 2, odl_build});

}  // namespace
