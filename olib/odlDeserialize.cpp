/*
 * Loads a whole data file, parses it and reports failures as the reference asks: by exception when
 * required, otherwise by an empty root. The returned document keeps the file block, since the
 * tree's raw nodes point into it.
 */
#include "olib/odlDeserialize.h"

#include <cstdarg>
#include <cstdio>
#include <stdexcept>
#include <string>

#include "host/text/text.h"
#include "olib/odlLog.h"
#include "platform/files/data_path.h"
#include "platform/files/file_access.h"

namespace {

// The path this loader names in its problem lines.
constexpr const char* kDeserializeSource = "olib\\odlDeserialize.cpp";

[[noreturn]] void throw_formatted(const char* format, ...) __attribute__((format(printf, 1, 2)));
void throw_formatted(const char* format, ...) {
  char buffer[4096];
  va_list args;
  va_start(args, format);
  // Messages longer than 4095 bytes are cut here.
  std::vsnprintf(buffer, sizeof buffer, format, args);
  va_end(args);
  throw std::runtime_error(buffer);
}

}  // namespace

odlDocument odlDeserialize(const odlDocumentRef& ref) {
  odlDocument doc;
  const char* name = ref.name ? ref.name : "";
  const std::wstring path = host::text::cp932_to_wide(DataPathA(g_PathTableA, kDataPathDataRow, name));
  DWORD size = 0;
  doc.block.reset(static_cast<std::uint8_t*>(LoadFileW(path.c_str(), &size, 0)));
  doc.size = size;
  if (!doc.block || size == 0) {
    // An optional file that is missing or empty is passed over without a log line.
    if (ref.required) throw_formatted("can't load. %s", name);
    return doc;
  }
  // odlParse advances the pointer it is given, so it gets this copy.
  const std::uint8_t* p = doc.block.get();
  doc.root = odlParse(p, p + size, ref.lowerCaseKeys);
  if (doc.root.IsEmpty()) {
    if (ref.required) throw_formatted("can't deserialize. %s", name);
    odlReportDeserializeError(name, "can't deserialize.");
  }
  return doc;
}

void odlRethrowIndexed(unsigned number, const std::exception& caught) {
  // Number 3 and "can't load. x" give "3:can't load. x"; nested calls put further numbers in
  // front.
  throw_formatted("%u:%s", number, caught.what());
}

void odlReportDeserializeError(const char* name, const char* message) {
  odlEndLogLineQuoted(odlBeginLogLine(kDeserializeSource, 81, odlError) << "deserialize. " << (message ? message : "") << ' ', name);
}

void odlReportDeserializeError(const char* name, const std::exception& caught) {
  odlReportDeserializeError(name, caught.what());
}
