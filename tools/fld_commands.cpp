// fld-dump: the header fields and the records of a record table, one hex row
// per record, or with --schema one JSON object per record by field name.
// FLD1 tables record their record size; FLD0 tables need it given.
// fld-build: a record table from rows given as JSON objects, laid out by a
// schema:
//   {"format": "FLD1", "record_size": 12,
//    "fields": [{"name": "id", "offset": 0, "type": "i32"},
//               {"name": "values", "offset": 4, "type": "i16", "count": 4}]}
// Types: i8 u8 i16 u16 i32 u32 i64 u64 f32 f64, and text (CP932, zero-padded
// to "size" bytes). Fields a row leaves out are 0; a field with a count takes
// an array of at most that many values. "unique": true says that the key (the
// 32-bit field at offset 0) names one row, so two rows of one key are refused;
// a field's "refers": "<table>" says that its values (0 for none) are keys of
// that table, which fld-check verifies over a folder of sources.
// fld-check: every source of a folder that has a schema in its schema/
// folder, each built as fld-build builds it, then every field that refers to
// another table against that table's keys.
// Rows are counted from 1 and named with the line of the source they begin on.
#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "base/log_file.h"
#include "host/fs/fs.h"
#include "host/text/text.h"
#include "olib/odlFLD.h"
#include "tools/json_source.h"
#include "tools/tool_command.h"

namespace {

// The table reader reports problems as log lines; the command turns them into
// its one-line reason (or warnings) instead of the log.
std::string& captured_log() {
  static std::string text;
  return text;
}
void capture(const char* text) { captured_log() += text; }

std::uint32_t read_u32(const std::string& data, std::size_t offset) {
  std::uint32_t v = 0;
  for (int i = 0; i < 4; ++i) v |= static_cast<std::uint32_t>(static_cast<unsigned char>(data[offset + i])) << (8 * i);
  return v;
}

// The first line of the log text, without its line end.
std::string first_line(const std::string& text) { return text.substr(0, text.find_first_of("\r\n")); }

// A reader line without its "<source>(<line>): " position: where the reader
// noticed the problem tells the tool's user nothing, the message and the
// table's name do.
std::string reader_reason(const std::string& line) {
  for (const std::string tag : {"): error: ", "): warning: "}) {
    const std::size_t at = line.find(tag);
    if (at == std::string::npos) continue;
    return (tag == "): warning: " ? "warning: " : "") + line.substr(at + tag.size());
  }
  return line;
}

// ---- schemas

struct field_t {
  std::string name;
  std::size_t offset = 0;
  std::string type;
  std::size_t width = 0;  // bytes of one element
  std::size_t count = 1;  // elements (1 for a plain field)
  std::string refers;     // the table whose keys the values are; empty for none
};

struct schema_t {
  bool fld1 = true;
  bool unique = false;  // the key names one row
  std::size_t record_size = 0;
  std::vector<field_t> fields;
};

// "row 3 (line 5)": a row as its author finds it, counted from 1, with the
// source line it begins on when that is known.
std::string row_name(std::size_t index, const std::vector<std::size_t>& lines) {
  std::string name = "row " + std::to_string(index + 1);
  if (index < lines.size()) name += " (line " + std::to_string(lines[index]) + ")";
  return name;
}

std::string number_and_hex(std::int64_t v) {
  char hex[24];
  std::snprintf(hex, sizeof hex, "0x%08llX", static_cast<unsigned long long>(static_cast<std::uint32_t>(v)));
  return std::to_string(v) + " (" + hex + ")";
}

std::size_t width_of(const std::string& type) {
  if (type == "i8" || type == "u8") return 1;
  if (type == "i16" || type == "u16") return 2;
  if (type == "i32" || type == "u32" || type == "f32") return 4;
  if (type == "i64" || type == "u64" || type == "f64") return 8;
  return 0;
}

std::size_t positive_of(const tool::json_t& v, const std::string& what) {
  if (!v.is_number_unsigned() || v.get<std::uint64_t>() > 0x7FFFFFFF)
    throw tool::bad_source_t{what + " must be a number from 0 to 2147483647"};
  return static_cast<std::size_t>(v.get<std::uint64_t>());
}

schema_t read_schema(const std::string& text) {
  const tool::json_t root = tool::parse_json_source(text);
  if (!root.is_object()) throw tool::bad_source_t{"the schema must be an object"};
  schema_t schema;
  const std::string format = root.value("format", std::string("FLD1"));
  if (format != "FLD0" && format != "FLD1") throw tool::bad_source_t{"format must be \"FLD0\" or \"FLD1\""};
  schema.fld1 = format == "FLD1";
  if (!root.contains("record_size")) throw tool::bad_source_t{"the schema names no record_size"};
  schema.record_size = positive_of(root["record_size"], "record_size");
  if (root.contains("unique")) {
    if (!root["unique"].is_boolean()) throw tool::bad_source_t{"unique must be true or false"};
    schema.unique = root["unique"].get<bool>();
  }
  if (schema.record_size == 0) throw tool::bad_source_t{"record_size must not be 0"};
  if (!root.contains("fields") || !root["fields"].is_array()) throw tool::bad_source_t{"the schema has no fields array"};
  std::vector<bool> used(schema.record_size, false);
  for (const auto& f : root["fields"]) {
    if (!f.is_object() || !f.contains("name") || !f["name"].is_string() || !f.contains("type") ||
        !f["type"].is_string() || !f.contains("offset"))
      throw tool::bad_source_t{"every field needs a name, an offset and a type"};
    field_t field;
    field.name = f["name"].get<std::string>();
    field.type = f["type"].get<std::string>();
    field.offset = positive_of(f["offset"], "the offset of \"" + field.name + "\"");
    if (f.contains("refers")) {
      if (!f["refers"].is_string()) throw tool::bad_source_t{"the field \"" + field.name + "\" refers to no table name"};
      field.refers = f["refers"].get<std::string>();
    }
    if (field.type == "text") {
      if (!f.contains("size")) throw tool::bad_source_t{"the text field \"" + field.name + "\" needs a size"};
      field.width = positive_of(f["size"], "the size of \"" + field.name + "\"");
    } else {
      field.width = width_of(field.type);
      if (field.width == 0) throw tool::bad_source_t{"the field \"" + field.name + "\" has the unknown type \"" + field.type + "\""};
      if (f.contains("count")) field.count = positive_of(f["count"], "the count of \"" + field.name + "\"");
    }
    const std::size_t bytes = field.width * field.count;
    if (bytes == 0 || field.offset + bytes > schema.record_size)
      throw tool::bad_source_t{"the field \"" + field.name + "\" does not fit in the record"};
    for (std::size_t i = field.offset; i < field.offset + bytes; ++i) {
      if (used[i]) throw tool::bad_source_t{"the field \"" + field.name + "\" overlaps another field"};
      used[i] = true;
    }
    for (const auto& other : schema.fields) {
      if (other.name == field.name) throw tool::bad_source_t{"the field \"" + field.name + "\" is named twice"};
    }
    schema.fields.push_back(field);
  }
  return schema;
}

template <class T>
void put_le(std::string& record, std::size_t offset, T value) {
  std::uint64_t bits = 0;
  std::memcpy(&bits, &value, sizeof value);
  for (std::size_t i = 0; i < sizeof value; ++i) record[offset + i] = static_cast<char>(bits >> (8 * i));
}

template <class T>
T get_le(const std::uint8_t* p) {
  std::uint64_t bits = 0;
  for (std::size_t i = 0; i < sizeof(T); ++i) bits |= static_cast<std::uint64_t>(p[i]) << (8 * i);
  T value;
  std::memcpy(&value, &bits, sizeof value);
  return value;
}

// One number of a row into its bytes, refused when the type cannot hold it.
void put_number(std::string& record, const field_t& f, std::size_t offset, const tool::json_t& v, const std::string& where) {
  double special = 0;
  const bool is_special = tool::json_special_real(v, special);
  if (f.type == "f32" || f.type == "f64") {
    if (!v.is_number() && !is_special) throw tool::bad_source_t{where + " must be a number"};
    const double d = is_special ? special : v.get<double>();
    // A finite real past f32 would be stored as an infinity.
    if (f.type == "f32" && std::isfinite(d) && std::fabs(d) > FLT_MAX)
      throw tool::bad_source_t{where + " does not fit in f32"};
    if (f.type == "f32") put_le(record, offset, static_cast<float>(d));
    else put_le(record, offset, d);
    return;
  }
  if (!v.is_number_integer()) throw tool::bad_source_t{where + " must be an integer"};
  const bool is_signed = f.type[0] == 'i';
  const int bits = static_cast<int>(f.width * 8);
  if (v.is_number_unsigned()) {
    const std::uint64_t u = v.get<std::uint64_t>();
    const std::uint64_t max = bits == 64 ? (is_signed ? 0x7FFFFFFFFFFFFFFFull : ~0ull)
                                         : (is_signed ? (1ull << (bits - 1)) - 1 : (1ull << bits) - 1);
    if (u > max) throw tool::bad_source_t{where + " does not fit in " + f.type};
    for (std::size_t i = 0; i < f.width; ++i) record[offset + i] = static_cast<char>(u >> (8 * i));
    return;
  }
  const std::int64_t s = v.get<std::int64_t>();
  const std::int64_t min = !is_signed ? 0 : bits == 64 ? INT64_MIN : -(std::int64_t{1} << (bits - 1));
  if (s < min) throw tool::bad_source_t{where + " does not fit in " + f.type};
  for (std::size_t i = 0; i < f.width; ++i) record[offset + i] = static_cast<char>(static_cast<std::uint64_t>(s) >> (8 * i));
}

std::string build_record(const schema_t& schema, const tool::json_t& row, const std::string& at) {
  if (!row.is_object()) throw tool::bad_source_t{at + " is not an object"};
  std::string record(schema.record_size, '\0');
  for (auto it = row.begin(); it != row.end(); ++it) {
    const field_t* f = nullptr;
    for (const auto& field : schema.fields) {
      if (field.name == it.key()) f = &field;
    }
    const std::string where = at + " field \"" + it.key() + "\"";
    if (!f) throw tool::bad_source_t{at + " names the unknown field \"" + it.key() + "\""};
    const tool::json_t& v = it.value();
    if (f->type == "text") {
      if (!v.is_string()) throw tool::bad_source_t{where + " must be a text"};
      std::string cp932;
      if (!host::text::utf8_to_cp932(v.get_ref<const std::string&>(), cp932))
        throw tool::bad_source_t{where + " has no CP932 form"};
      // Room for the zero that ends the text.
      if (cp932.size() >= f->width) throw tool::bad_source_t{where + " is longer than " + std::to_string(f->width - 1) + " bytes"};
      record.replace(f->offset, cp932.size(), cp932);
    } else if (f->count > 1 || v.is_array()) {
      if (!v.is_array() || v.size() > f->count)
        throw tool::bad_source_t{where + " must be an array of at most " + std::to_string(f->count) + " values"};
      for (std::size_t i = 0; i < v.size(); ++i)
        put_number(record, *f, f->offset + i * f->width, v[i], where + "[" + std::to_string(i) + "]");
    } else {
      put_number(record, *f, f->offset, v, where);
    }
  }
  return record;
}

std::string number_text(const field_t& f, const std::uint8_t* p) {
  if (f.type == "i8") return std::to_string(static_cast<std::int8_t>(p[0]));
  if (f.type == "u8") return std::to_string(p[0]);
  if (f.type == "i16") return std::to_string(get_le<std::int16_t>(p));
  if (f.type == "u16") return std::to_string(get_le<std::uint16_t>(p));
  if (f.type == "i32") return std::to_string(get_le<std::int32_t>(p));
  if (f.type == "u32") return std::to_string(get_le<std::uint32_t>(p));
  if (f.type == "i64") return std::to_string(get_le<std::int64_t>(p));
  if (f.type == "u64") return std::to_string(get_le<std::uint64_t>(p));
  const double d = f.type == "f32" ? static_cast<double>(get_le<float>(p)) : get_le<double>(p);
  if (std::isnan(d)) return "NaN";
  if (std::isinf(d)) return d < 0 ? "-Infinity" : "Infinity";
  // "-0" would read back as the integer 0.
  if (d == 0 && std::signbit(d)) return "-0.0";
  char buffer[40] = "";
  if (d == std::trunc(d) && std::fabs(d) < 1e15) {
    std::snprintf(buffer, sizeof buffer, "%.0f", d);
    return buffer;
  }
  for (int precision = 1; precision <= 17; ++precision) {
    std::snprintf(buffer, sizeof buffer, "%.*g", precision, d);
    if (f.type == "f32" ? static_cast<float>(std::strtod(buffer, nullptr)) == static_cast<float>(d)
                        : std::strtod(buffer, nullptr) == d)
      break;
  }
  return buffer;
}

std::string record_json(const schema_t& schema, const std::uint8_t* record) {
  std::string out = "{";
  bool first = true;
  for (const auto& f : schema.fields) {
    if (!first) out += ", ";
    first = false;
    out += tool::json_t(f.name).dump() + ": ";
    const std::uint8_t* p = record + f.offset;
    if (f.type == "text") {
      const char* text = reinterpret_cast<const char*>(p);
      const auto n = static_cast<std::size_t>(std::find(text, text + f.width, '\0') - text);
      out += tool::json_t(host::text::cp932_to_utf8(std::string_view(text, n)))
                 .dump(-1, ' ', false, tool::json_t::error_handler_t::replace);
    } else if (f.count > 1) {
      out += '[';
      for (std::size_t i = 0; i < f.count; ++i) {
        if (i) out += ", ";
        out += number_text(f, p + i * f.width);
      }
      out += ']';
    } else {
      out += number_text(f, p);
    }
  }
  return out + "}";
}

// The key of a built record: its 32-bit field at offset 0.
std::int32_t record_key(const std::string& records, std::size_t record_size, std::size_t index) {
  return get_le<std::int32_t>(reinterpret_cast<const std::uint8_t*>(records.data() + index * record_size));
}

// Every row laid out; a table whose key names one row refuses a key given twice.
std::string build_records(const schema_t& schema, const tool::json_t& rows, const std::vector<std::size_t>& lines) {
  std::string records;
  records.reserve(rows.size() * schema.record_size);
  for (std::size_t i = 0; i < rows.size(); ++i) records += build_record(schema, rows[i], row_name(i, lines));
  if (schema.unique && schema.record_size >= 4) {
    std::unordered_map<std::int32_t, std::size_t> first;
    for (std::size_t i = 0; i < rows.size(); ++i) {
      const auto [it, fresh] = first.emplace(record_key(records, schema.record_size, i), i);
      if (!fresh)
        throw tool::bad_source_t{row_name(it->second, lines) + " and " + row_name(i, lines) + " have the same key " +
                                 number_and_hex(it->first) + ": a look-up would find only the first"};
    }
  }
  return records;
}

int fld_build(const tool::args_t& args) {
  const char* command = "fld-build";
  std::string schema_text, rows_text;
  if (!host::fs::read_file(args[0], schema_text)) return tool::fail(command, "cannot read \"" + args[0] + "\"");
  if (!host::fs::read_file(args[1], rows_text)) return tool::fail(command, "cannot read \"" + args[1] + "\"");
  std::string out;
  try {
    const schema_t schema = read_schema(schema_text);
    const tool::json_t rows = tool::parse_json_source(rows_text);
    if (!rows.is_array()) throw tool::bad_source_t{"the rows must be an array of objects"};
    // The size is known from the row count: a table past 4 GB is refused
    // before its records are built in memory.
    const std::size_t header = schema.fld1 ? 16 : 8;
    if (static_cast<long double>(rows.size()) * schema.record_size + header > 0xFFFFFFFFu)
      throw tool::bad_source_t{"the table is larger than 4 GB"};
    const std::string records = build_records(schema, rows, tool::array_element_lines(rows_text));
    out = schema.fld1 ? "FLD1" : "FLD0";
    std::string field(4, '\0');
    put_le(field, 0, static_cast<std::uint32_t>(header + records.size()));
    out += field;
    if (schema.fld1) {
      put_le(field, 0, static_cast<std::uint32_t>(schema.record_size));
      out += field;
      put_le(field, 0, static_cast<std::uint32_t>(rows.size()));
      out += field;
    }
    out += records;
  } catch (const tool::bad_source_t& e) {
    return tool::fail(command, e.reason);
  }
  if (!host::fs::replace_file(args[2], out)) return tool::fail(command, "cannot write \"" + args[2] + "\"");
  return 0;
}

// ---- dumps

int fld_dump(const tool::args_t& raw_args) {
  const char* command = "fld-dump";
  tool::args_t args = raw_args;
  schema_t schema;
  bool with_schema = false;
  if (!args.empty() && args[0] == "--schema") {
    if (args.size() != 3) return tool::fail(command, "--schema takes SCHEMA and FILE");
    std::string schema_text;
    if (!host::fs::read_file(args[1], schema_text)) return tool::fail(command, "cannot read \"" + args[1] + "\"");
    try {
      schema = read_schema(schema_text);
    } catch (const tool::bad_source_t& e) {
      return tool::fail(command, e.reason);
    }
    with_schema = true;
    args = {args[2], std::to_string(schema.record_size)};
  } else if (args.size() > 2) {
    return tool::fail(command, "give FILE [RECORD_SIZE] or --schema SCHEMA FILE");
  }
  std::string data;
  if (!host::fs::read_file(args[0], data)) return tool::fail(command, "cannot read \"" + args[0] + "\"");
  const bool fld0 = data.size() >= 4 && std::memcmp(data.data(), "FLD0", 4) == 0;
  const bool fld1 = data.size() >= 4 && std::memcmp(data.data(), "FLD1", 4) == 0;
  if (!fld0 && !fld1) return tool::fail(command, "\"" + args[0] + "\" has no FLD0 or FLD1 header");

  std::size_t record_size = 0;
  if (args.size() > 1) {
    char* end = nullptr;
    const unsigned long long v = std::strtoull(args[1].c_str(), &end, 10);
    if (args[1].empty() || *end || args[1][0] == '-' || v == 0 || v > 0x7FFFFFFF)
      return tool::fail(command, "RECORD_SIZE must be a positive number");
    record_size = static_cast<std::size_t>(v);
  } else if (fld1 && data.size() >= 16) {
    record_size = read_u32(data, 8);
    if (record_size == 0) return tool::fail(command, "the table records a record size of 0");
  } else if (fld0) {
    return tool::fail(command, "FLD0 tables do not record their record size: give RECORD_SIZE");
  }

  // The reader's lines are CP932 like all text inside the program.
  const std::string name = host::text::utf8_to_cp932(host::fs::file_name(args[0]));
  captured_log().clear();
  const debug_output_t previous = SetDebugOutput(&capture);
  const auto* begin = reinterpret_cast<const std::uint8_t*>(data.data());
  // A table without records is still well formed, so a refusal is told apart
  // by its error line.
  const auto [first, count] = odlParseFLD(begin, begin + data.size(), name.c_str(), record_size);
  SetDebugOutput(previous);
  const std::string log = host::text::cp932_to_utf8(captured_log());
  if (!first || log.find("): error: ") != std::string::npos)
    return tool::fail(command, log.empty() ? "the table is refused" : reader_reason(first_line(log)));
  if (!log.empty()) std::fprintf(stderr, "solmarch-tool: %s: %s\n", command, reader_reason(first_line(log)).c_str());

  std::string out = std::string("magic: ") + (fld0 ? "FLD0" : "FLD1") + "\n";
  out += "file size: " + std::to_string(read_u32(data, 4)) + "\n";
  if (fld1) {
    out += "element size: " + std::to_string(read_u32(data, 8)) + "\n";
    out += "element count: " + std::to_string(read_u32(data, 12)) + "\n";
  } else {
    out += "record size: " + std::to_string(record_size) + "\n";
  }
  out += "records: " + std::to_string(count) + "\n";
  static const char digits[] = "0123456789abcdef";
  for (std::size_t i = 0; i < count; ++i) {
    char index[24];
    std::snprintf(index, sizeof index, "%6zu:", i);
    out += index;
    const std::uint8_t* record = first + i * record_size;
    if (with_schema) {
      out += ' ';
      out += record_json(schema, record);
      out += '\n';
      continue;
    }
    for (std::size_t j = 0; j < record_size; ++j) {
      out += ' ';
      out += digits[record[j] >> 4];
      out += digits[record[j] & 15];
    }
    out += '\n';
  }
  std::fwrite(out.data(), 1, out.size(), stdout);
  return std::fflush(stdout) == 0 ? 0 : tool::fail(command, "cannot write the output");
}

// ---- checks across tables

// An integer field's value at p, widened.
std::int64_t integer_at(const field_t& f, const std::uint8_t* p) {
  if (f.type == "i8") return static_cast<std::int8_t>(p[0]);
  if (f.type == "u8") return p[0];
  if (f.type == "i16") return get_le<std::int16_t>(p);
  if (f.type == "u16") return get_le<std::uint16_t>(p);
  if (f.type == "u32") return get_le<std::uint32_t>(p);
  if (f.type == "i64" || f.type == "u64") return get_le<std::int64_t>(p);
  return get_le<std::int32_t>(p);
}

struct table_source_t {
  std::string name;  // the table, as its file is named without ".json"
  schema_t schema;
  std::vector<std::size_t> lines;
  std::string records;
};

int fld_check(const tool::args_t& args) {
  const char* command = "fld-check";
  const std::string folder = args[0];
  std::vector<host::fs::entry_t> entries;
  if (!host::fs::list_folder(folder, entries)) return tool::fail(command, "cannot read the folder \"" + folder + "\"");
  std::vector<table_source_t> tables;
  std::map<std::string, std::unordered_set<std::int32_t>> keys;
  for (const host::fs::entry_t& entry : entries) {
    const std::size_t dot = entry.name.rfind(".json");
    if (entry.is_folder || dot == std::string::npos || dot + 5 != entry.name.size()) continue;
    const std::string schema_path = folder + "/schema/" + entry.name;
    std::string schema_text, rows_text;
    if (!host::fs::read_file(schema_path, schema_text)) continue;  // a document, not a record table
    if (!host::fs::read_file(folder + "/" + entry.name, rows_text))
      return tool::fail(command, "cannot read \"" + entry.name + "\"");
    table_source_t table;
    table.name = entry.name.substr(0, dot);
    try {
      table.schema = read_schema(schema_text);
      const tool::json_t rows = tool::parse_json_source(rows_text);
      if (!rows.is_array()) throw tool::bad_source_t{"the rows must be an array of objects"};
      table.lines = tool::array_element_lines(rows_text);
      table.records = build_records(table.schema, rows, table.lines);
    } catch (const tool::bad_source_t& e) {
      return tool::fail(command, entry.name + ": " + e.reason);
    }
    auto& own = keys[table.name];
    const std::size_t size = table.schema.record_size;
    if (size >= 4)
      for (std::size_t i = 0; i < table.records.size() / size; ++i) own.insert(record_key(table.records, size, i));
    tables.push_back(std::move(table));
  }
  for (const table_source_t& table : tables) {
    const std::size_t size = table.schema.record_size;
    for (const field_t& f : table.schema.fields) {
      if (f.refers.empty()) continue;
      const auto target = keys.find(f.refers);
      if (target == keys.end())
        return tool::fail(command, table.name + ".json: the field \"" + f.name + "\" refers to " + f.refers +
                                       ", which the folder has no table of");
      for (std::size_t i = 0; i < table.records.size() / size; ++i) {
        const auto* record = reinterpret_cast<const std::uint8_t*>(table.records.data() + i * size);
        for (std::size_t k = 0; k < f.count; ++k) {
          const std::int64_t v = integer_at(f, record + f.offset + k * f.width);
          if (v == 0 || target->second.count(static_cast<std::int32_t>(v))) continue;
          const std::string field = "\"" + f.name + "\"" + (f.count > 1 ? "[" + std::to_string(k) + "]" : "");
          return tool::fail(command, table.name + ".json " + row_name(i, table.lines) + " field " + field + " " +
                                         number_and_hex(v) + " names no row of " + f.refers);
        }
      }
    }
  }
  return 0;
}

const tool::registrar_t fld_check_command({"fld-check", "TABLES_FOLDER", 1, 1, fld_check});
const tool::registrar_t fld_dump_command({"fld-dump", "FILE [RECORD_SIZE] | --schema SCHEMA FILE", 1, 3, fld_dump});
const tool::registrar_t fld_build_command({"fld-build", "SCHEMA.json ROWS.json OUT", 3, 3, fld_build});

}  // namespace
