// Our reader of DirectX ".x" files: text, binary and their compressed forms
// (MSZIP blocks, "tzip" and "bzip"). A file becomes a tree of data objects,
// each with its members packed in template order: WORD 2 bytes, DWORD and
// FLOAT 4, DOUBLE 8, CHAR/UCHAR/BYTE 1, strings inline and NUL-terminated.
// Templates declared in the file join the standard ones; a data object of a
// template that neither declares is an error.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "host/base/win_types.h"

namespace host::x {

struct guid_t {
  std::uint32_t d1 = 0;
  std::uint16_t d2 = 0, d3 = 0;
  std::uint8_t d4[8] = {};
  bool operator==(const guid_t& o) const;
  bool operator!=(const guid_t& o) const { return !(*this == o); }
  bool empty() const { return *this == guid_t{}; }
  // "XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX", braces or angle brackets allowed.
  static bool parse(const char* text, guid_t& out);
};

// The GUIDs of the templates the loaders look for.
namespace tid {
extern const guid_t header, frame, frame_transform_matrix, mesh, mesh_normals, mesh_texture_coords,
    mesh_vertex_colors, mesh_material_list, material, texture_filename, animation_set, animation,
    animation_key, animation_options, anim_ticks_per_second, xskin_mesh_header, skin_weights,
    vertex_duplication_indices, decl_data, fvf_data;
}  // namespace tid

struct data_t {
  std::string template_name;
  guid_t type;  // the template's GUID
  std::string name;
  guid_t id;  // the object's own GUID, when it has one
  std::vector<std::uint8_t> bytes;
  std::vector<const data_t*> children;  // objects and resolved references
  bool reference = false;  // reached through a reference in its parent (`children` of the parent)
};

// Bounds-checked reading of packed members; a read past the end sets `ok`
// false and answers 0 or "".
class reader_t {
 public:
  reader_t(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}
  explicit reader_t(const data_t& d) : reader_t(d.bytes.data(), d.bytes.size()) {}
  std::uint32_t dword();
  std::uint16_t word();
  float real();  // a FLOAT member
  std::string text();  // a string member
  bool skip(std::size_t bytes);
  std::size_t left() const { return size_ - pos_; }
  std::size_t pos() const { return pos_; }
  bool ok = true;

 private:
  const std::uint8_t* data_;
  std::size_t size_;
  std::size_t pos_ = 0;
};

struct file_t {
  std::vector<std::unique_ptr<data_t>> objects;  // every object, in reading order
  std::vector<const data_t*> top;                 // top-level objects
  bool binary = false;
  bool compressed = false;
};

// Nesting allowed for data objects and for template members.
constexpr int max_depth = 48;

// Parses a whole file. On failure the reason (one line: what, and where as a
// line number or byte offset) is in `error` and `file` is left empty.
// `extra_templates` (a text file of template declarations) adds templates
// the file may use without declaring them.
HRESULT parse(const void* bytes, std::size_t size, file_t& file, std::string* error,
              const char* extra_templates = nullptr);

// The MSZIP-compressed forms back to the plain format: the 16-byte header
// with "txt " or "bin " in place of "tzip" or "bzip", then the data.
HRESULT inflate_file(const std::uint8_t* bytes, std::size_t size, std::vector<std::uint8_t>& out,
                     std::string* error);
// The reverse, used by tests and the data tool: compresses a plain text or
// binary file into its "tzip"/"bzip" form.
HRESULT deflate_file(const std::uint8_t* bytes, std::size_t size, std::vector<std::uint8_t>& out);

}  // namespace host::x
