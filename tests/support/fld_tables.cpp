/*
 * Builds table images in memory and writes them under the data root: records are joined behind a
 * 16-byte header, and the result goes out as one file.
 */
#include "tests/support/fld_tables.h"

#include <cstring>

#include "host/fs/fs.h"

namespace test_support {

namespace {

void put_le32(std::string& out, std::uint32_t v) {
  // Lowest byte first: 0x120 goes out as 20 01 00 00.
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<char>(v >> (8 * i)));
}

}  // namespace

fld_record_t& fld_record_t::put(std::size_t offset, const void* v, std::size_t n) {
  // A field beyond the record's end grows it with zeros; fld1_image() later cuts it to
  // record_size.
  if (offset + n > bytes_.size()) bytes_.resize(offset + n, 0);
  // The program runs little-endian only, so the value's bytes are its stored form.
  std::memcpy(&bytes_[offset], v, n);
  return *this;
}

std::string fld1_image(std::size_t record_size, const std::vector<fld_record_t>& records) {
  std::string out = "FLD1";
  // The 16 counts the magic and three 32-bit fields, so two 8-byte records give 32.
  put_le32(out, static_cast<std::uint32_t>(16 + record_size * records.size()));
  put_le32(out, static_cast<std::uint32_t>(record_size));
  put_le32(out, static_cast<std::uint32_t>(records.size()));
  for (const auto& r : records) {
    std::string bytes = r.bytes();
    bytes.resize(record_size, 0);
    out += bytes;
  }
  return out;
}

bool put_data_file(const std::string& file, std::string_view bytes) {
  const std::string folder = host::fs::folder(host::fs::folder_t::data) + "data/";
  return host::fs::create_folders(folder) && host::fs::replace_file(folder + file, bytes);
}

bool put_fld_table(const std::string& name, std::size_t record_size, const std::vector<fld_record_t>& records) {
  return put_data_file(name + ".dat", fld1_image(record_size, records));
}

}  // namespace test_support
