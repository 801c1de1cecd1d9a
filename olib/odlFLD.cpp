/*
 * Finds the records inside a table file and reports why a table is refused. odlLoadFLD reads the
 * file and either hands it to odlParseFLD or, without a header, treats all of it as records. The
 * resulting range points into the block held by the same image, so it is valid only as long as
 * that block.
 */
#include "olib/odlFLD.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "host/text/text.h"
#include "olib/odlLog.h"
#include "platform/files/data_path.h"
#include "platform/files/file_access.h"

namespace {

// The path this reader names in its problem lines.
constexpr const char* kFldSource = "olib\\odlFLD.cpp";

// Joined byte by byte, so neither alignment nor the host's byte order matters: 10 01 00 00 in hex
// gives 272.
std::uint32_t read_u32(const std::uint8_t* p) {
  return static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
         static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24;
}

void log_zero_record_size(const char* name) {
  odlEndLogLine(odlBeginLogLine(kFldSource, 128, odlError) << "record size. request size:0 ", name);
}

}  // namespace

std::pair<const std::uint8_t*, std::size_t> odlParseFLD(const std::uint8_t* begin, const std::uint8_t* end,
                                                        const char* name, std::size_t record_size) {
  // A null or reversed range counts as 0 bytes and ends in the "unknown file format" line.
  const std::size_t n = begin && end > begin ? static_cast<std::size_t>(end - begin) : 0;
  if (record_size == 0) {
    // A zero record size would divide by zero; no table has one.
    log_zero_record_size(name);
    return {nullptr, 0};
  }
  if (n < 8) {
    odlEndLogLine(odlBeginLogLine(kFldSource, 135, odlError) << "unknown file format. ", name);
    return {nullptr, 0};
  }
  // The size at offset 4 covers the whole image, header included. It is tested before the version,
  // so a cut file is reported by its size.
  const std::uint32_t file_size = read_u32(begin + 4);
  if (file_size != n) {
    odlEndLogLine(odlBeginLogLine(kFldSource, 140, odlError)
                      << "file size." << " read size:" << n << " wrote size:" << file_size << ' ',
                  name);
    return {nullptr, 0};
  }
  // An image of 108 bytes with records of 20 gives 5; a partial record at the end is not counted.
  if (std::memcmp(begin, "FLD0", 4) == 0) return {begin + 8, (n - 8) / record_size};
  if (std::memcmp(begin, "FLD1", 4) != 0) {
    odlEndLogLine(odlBeginLogLine(kFldSource, 181, odlError) << "unknown file version. ", name);
    return {nullptr, 0};
  }
  // Without this test n - 16 below would wrap round to a huge count.
  if (n < 16) {
    odlEndLogLine(odlBeginLogLine(kFldSource, 160, odlError)
                      << "header size." << " read size:" << n << " header size:" << 16 << ' ',
                  name);
    return {nullptr, 0};
  }
  const std::uint8_t* first = begin + 16;
  std::size_t count = (n - 16) / record_size;
  const std::uint32_t element_size = read_u32(begin + 8);
  const std::uint32_t element_count = read_u32(begin + 12);
  // Only the pointer is cleared, so the count check below still runs and can add its own line;
  // odlLoadFLD tests the pointer as well as the count.
  if (element_size != record_size && count != 0) {
    odlEndLogLine(odlBeginLogLine(kFldSource, 168, odlError) << "element size." << " request size:" << record_size
                                                         << " recorded size:" << element_size << ' ',
                  name);
    first = nullptr;
  }
  if (count != element_count) {
    odlEndLogLine(odlBeginLogLine(kFldSource, 173, odlWarning)
                      << "element count." << " read count:" << count << " recorded count:" << element_count << ' ',
                  name);
    // The smaller count wins, which keeps the range inside the file: 10 read and 8 recorded give
    // 8, 10 and 12 give 10.
    count = std::min<std::size_t>(count, element_count);
  }
  return {first, count};
}

odlFLDImage odlLoadFLD(const char* name, bool has_header, std::size_t record_size) {
  odlFLDImage image;
  const std::wstring path = host::text::cp932_to_wide(DataPathA(g_PathTableA, kDataPathDataRow, name ? name : ""));
  DWORD size = 0;
  image.block.reset(static_cast<std::uint8_t*>(LoadFileW(path.c_str(), &size, 0)));
  if (!image.block || size == 0) return image;
  const std::uint8_t* begin = image.block.get();
  std::pair<const std::uint8_t*, std::size_t> records{nullptr, 0};
  if (has_header) {
    records = odlParseFLD(begin, begin + size, name, record_size);
  } else if (record_size == 0) {
    log_zero_record_size(name);
  } else {
    records = {begin, size / record_size};
  }
  // last is counted in whole records, so stray bytes at the end of the file stay outside the
  // range.
  if (records.first && records.second > 0) {
    image.first = records.first;
    image.last = records.first + records.second * record_size;
  }
  return image;
}
