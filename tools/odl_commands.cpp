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
#include <utility>
#include <vector>

#include "host/fs/fs.h"
#include "host/text/text.h"
#include "olib/odlNode.h"
#include "olib/odlValue.h"
#include "olib/odlWriter.h"
#include "tools/json_source.h"
#include "tools/tool_command.h"

namespace {

// Thrown by both directions to end the command with one line.
struct bad_input_t {
  std::string reason;
};

// ---- document to JSON

void append_json_string(std::string& out, std::string_view utf8) {
  // Only quotes, backslashes and bytes below 0x20 are escaped; the bytes of multi-byte UTF-8
  // characters are copied as they are. The cast to unsigned keeps bytes from 0x80 up from counting
  // as negative and being taken for control characters.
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
    // Raises the precision until the text reads back equal; 17 significant digits are enough for
    // any double. 0.1 stops at precision 1, while 12.0 fails there as "1e+01" and stops at 2 as
    // "12", which becomes "12.0" below. 100.0 stops at 1 as "1e+02" and needs no ".0".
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

// Recurses for the children. depth is the level of the line the node starts on, so its closing
// bracket is indented by depth and its children by depth + 1. The line breaks around the node
// itself are left to the caller.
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
    // Only this exact shape is refused, because is_binary on the way back asks for one member of
    // that name holding a string. A map with a second key, or with a number under "binary", is
    // dumped as usual.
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
  // What is neither array nor map is told apart by its type number: 1 null, 2 false, 3 true, 4
  // signed, 5 unsigned, 6 real, 7 and 11 text, 10 binary. Both text types come out as a plain JSON
  // string. Other numbers, and readers that return nothing, reach the throw at the end.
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

// On false the message is already printed and rc holds the exit status, which the caller returns
// as it is.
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
  // The text is gathered whole before any of it is written, so a throw halfway leaves stdout
  // empty.
  std::string out;
  try {
    dump_node(out, root, 0);
  } catch (const bad_input_t& e) {
    return tool::fail("odl-dump", e.reason);
  }
  out += '\n';
  std::fwrite(out.data(), 1, out.size(), stdout);
  // fwrite may do no more than fill the buffer; flushing here brings a full disk to light while
  // the exit status can still tell of it.
  return std::fflush(stdout) == 0 ? 0 : tool::fail("odl-dump", "cannot write the output");
}

// ---- JSON to document

std::string cp932_of(const std::string& utf8) {
  std::string cp932;
  if (!host::text::utf8_to_cp932(utf8, cp932)) throw bad_input_t{"the text \"" + utf8 + "\" has no CP932 form"};
  return cp932;
}

// The counterpart of dump_node's refusal: exactly one member, named "binary", holding a string.
// Any other object is built as a map.
bool is_binary(const tool::json_t& v) {
  if (!v.is_object() || v.size() != 1) return false;
  const auto it = v.begin();
  return it.key() == "binary" && it.value().is_string();
}

std::vector<std::uint8_t> hex_bytes(const std::string& hex) {
  auto nibble = [](char c) -> int {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
  };
  // Checked first so that every byte below has both its digits. "3fA0" gives the two bytes 0x3F
  // and 0xA0; either letter case is taken.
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

void put_members(odlWriter& w, const tool::json_t& v);

void put_value(odlWriter& w, const tool::json_t& v) {
  double special = 0;
  // Has to come before the switch: the special reals are strings in the parsed tree, so the string
  // case would otherwise write them as text.
  if (tool::json_special_real(v, special)) {
    w.PutDouble(special);
    return;
  }
  switch (v.type()) {
    case tool::json_t::value_t::null:
      w.PutNull();
      break;
    case tool::json_t::value_t::boolean:
      w.PutBool(v.get<bool>());
      break;
    case tool::json_t::value_t::number_integer:
      w.PutInt64(v.get<std::int64_t>());
      break;
    case tool::json_t::value_t::number_unsigned: {
      const auto value = v.get<std::uint64_t>();
      // The parser gives non-negative integers as unsigned, so those that fit are written signed:
      // 5 goes through PutInt64, 9223372036854775808 through PutUInt64.
      if (value <= static_cast<std::uint64_t>(INT64_MAX)) {
        w.PutInt64(static_cast<std::int64_t>(value));
      } else {
        w.PutUInt64(value);
      }
      break;
    }
    // A number with a point or an exponent lands here, which is why append_real puts ".0" on whole
    // reals.
    case tool::json_t::value_t::number_float:
      w.PutDouble(v.get<double>());
      break;
    case tool::json_t::value_t::string:
      w.PutString(cp932_of(v.get_ref<const std::string&>()));
      break;
    case tool::json_t::value_t::array: {
      // The children are written through nested, and w is left alone until nested's block has
      // ended. Finish is called on the root writer alone.
      auto nested = odlWriter::BeginArray(w);
      put_members(nested, v);
      break;
    }
    case tool::json_t::value_t::object: {
      if (is_binary(v)) {
        const auto bytes = hex_bytes(v.begin().value().get_ref<const std::string&>());
        w.PutBinary(bytes.data(), bytes.data() + bytes.size());
        break;
      }
      auto nested = odlWriter::BeginMap(w);
      put_members(nested, v);
      break;
    }
    default:
      throw bad_input_t{"a value has no document form"};
  }
}

// The elements of an array or the members of a map, in document order, into
// the writer of that container.
void put_members(odlWriter& w, const tool::json_t& v) {
  if (v.is_array()) {
    for (const auto& element : v) put_value(w, element);
    return;
  }
  for (auto it = v.begin(); it != v.end(); ++it) {
    // A map is written as a flat run of key, value, key, value: {"a": 1} becomes PutString("a")
    // and then PutInt64(1). The order must hold, since the calls carry no mark of which one is the
    // key.
    w.PutString(cp932_of(it.key()));
    put_value(w, it.value());
  }
}

int odl_build(const tool::args_t& args) {
  std::string text;
  int rc = 0;
  if (!read_disk_file(args[0], text, "odl-build", rc)) return rc;
  std::vector<std::uint8_t> bytes;
  try {
    const tool::json_t root = tool::parse_json_source(text);
    if (root.is_array()) {
      auto w = odlWriter::BeginRootArray();
      put_members(w, root);
      bytes = w.Finish();
    } else if (root.is_object() && !is_binary(root)) {
      auto w = odlWriter::BeginRootMap();
      put_members(w, root);
      bytes = w.Finish();
    } else {
      throw bad_input_t{"the document's root must be an array or an object"};
    }
  } catch (const bad_input_t& e) {
    return tool::fail("odl-build", e.reason);
  } catch (const tool::bad_source_t& e) {
    return tool::fail("odl-build", e.reason);
  }
  const std::string_view out(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  // Reached only once the whole source is converted, so a bad source leaves an existing output
  // file as it was.
  if (!host::fs::replace_file(args[1], out)) return tool::fail("odl-build", "cannot write \"" + args[1] + "\"");
  return 0;
}

// Constructing these at start-up is what adds the commands. The two numbers are the least and most
// arguments, checked by tool::run, so args[0] and args[1] above need no test of their own.
const tool::registrar_t odl_dump_command({"odl-dump", "FILE", 1, 1, odl_dump});
const tool::registrar_t build_command({"odl-build", "JSON OUT", 2, 2, odl_build});

}  // namespace
