// Small FLD record tables written for tests into the data folder of the
// current roots ("data/<name>.dat"), as the game reads them. Records are built
// field by field at their byte offsets, little-endian.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace test_support {

class fld_record_t {
 public:
  explicit fld_record_t(std::size_t size) : bytes_(size, 0) {}

  fld_record_t& i32(std::size_t offset, std::int32_t v) { return put(offset, &v, 4); }
  fld_record_t& u32(std::size_t offset, std::uint32_t v) { return put(offset, &v, 4); }
  fld_record_t& i16(std::size_t offset, std::int16_t v) { return put(offset, &v, 2); }
  fld_record_t& u16(std::size_t offset, std::uint16_t v) { return put(offset, &v, 2); }
  fld_record_t& u8(std::size_t offset, std::uint8_t v) { return put(offset, &v, 1); }
  fld_record_t& f32(std::size_t offset, float v) { return put(offset, &v, 4); }
  fld_record_t& f64(std::size_t offset, double v) { return put(offset, &v, 8); }

  const std::string& bytes() const { return bytes_; }

 private:
  fld_record_t& put(std::size_t offset, const void* v, std::size_t n);
  std::string bytes_;
};

// An FLD1 image: header (magic, file size, record size, record count) and
// the records, each cut or padded to record_size.
std::string fld1_image(std::size_t record_size, const std::vector<fld_record_t>& records);

// Writes bytes as "data/<file>" under the data root; false on failure.
bool put_data_file(const std::string& file, std::string_view bytes);
// Writes the FLD1 table "data/<name>.dat".
bool put_fld_table(const std::string& name, std::size_t record_size, const std::vector<fld_record_t>& records);

}  // namespace test_support
