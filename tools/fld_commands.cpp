// fld-dump: the header fields and the records of a record table, one hex row
// per record. FLD1 tables record their record size; FLD0 tables need it given.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "base/log_file.h"
#include "host/fs/fs.h"
#include "host/text/text.h"
#include "olib/odlFLD.h"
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

int fld_dump(const tool::args_t& args) {
  const char* command = "fld-dump";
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
    return tool::fail(command, log.empty() ? "the table is refused" : first_line(log));
  if (!log.empty()) std::fprintf(stderr, "solmarch-tool: %s: %s\n", command, first_line(log).c_str());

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

const tool::registrar_t fld_dump_command({"fld-dump", "FILE [RECORD_SIZE]", 1, 2, fld_dump});

}  // namespace
