// The X-file reader: one token stream for the text and binary forms, one
// parser over it, the standard templates declared in text at first use.
#include "host/gpu/x/x_file.h"

#include <zlib.h>

#include <charconv>
#include <cmath>
#include <cstring>
#include <map>
#include <mutex>
#include <unordered_map>

namespace host::x {

bool guid_t::operator==(const guid_t& o) const {
  return d1 == o.d1 && d2 == o.d2 && d3 == o.d3 && std::memcmp(d4, o.d4, 8) == 0;
}

namespace {

// Returns -1 for anything but a hexadecimal digit, which guid_t::parse relies on to reject bad
// text.
int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

// Gathers the 32 digits first and cuts them into fields afterwards, so brackets and dashes are
// optional. On failure `out` is left untouched. "3D82AB43-62DA-11cf-AB39-0020AF71E433" gives d1 =
// 0x3D82AB43, d2 = 0x62DA, d3 = 0x11CF and d4 starting with AB, 39.
bool guid_t::parse(const char* text, guid_t& out) {
  std::string digits;
  for (const char* p = text; *p; ++p) {
    if (*p == '{' || *p == '}' || *p == '<' || *p == '>' || *p == ' ') continue;
    if (*p == '-') {
      const std::size_t n = digits.size();
      // A dash is judged by the digits read so far: 8, 12, 16 and 20 are the group ends of the
      // 8-4-4-4-12 layout.
      if (n != 8 && n != 12 && n != 16 && n != 20) return false;
      continue;
    }
    if (hex_value(*p) < 0) return false;
    digits += *p;
  }
  if (digits.size() != 32) return false;
  auto hex = [&](int from, int count) {
    std::uint32_t v = 0;
    for (int i = 0; i < count; ++i) v = v << 4 | static_cast<std::uint32_t>(hex_value(digits[from + i]));
    return v;
  };
  out.d1 = hex(0, 8);
  out.d2 = static_cast<std::uint16_t>(hex(8, 4));
  out.d3 = static_cast<std::uint16_t>(hex(12, 4));
  for (int i = 0; i < 8; ++i) out.d4[i] = static_cast<std::uint8_t>(hex(16 + 2 * i, 2));
  return true;
}

namespace tid {
namespace {
guid_t g(const char* text) {
  guid_t out;
  guid_t::parse(text, out);
  return out;
}
}  // namespace
// These constants are filled by code that runs during static initialisation, so static
// initialisers in other source files must not depend on their values.
const guid_t header = g("3D82AB43-62DA-11cf-AB39-0020AF71E433");
const guid_t frame = g("3D82AB46-62DA-11cf-AB39-0020AF71E433");
const guid_t frame_transform_matrix = g("F6F23F41-7686-11cf-8F52-0040333594A3");
const guid_t mesh = g("3D82AB44-62DA-11cf-AB39-0020AF71E433");
const guid_t mesh_normals = g("F6F23F43-7686-11cf-8F52-0040333594A3");
const guid_t mesh_texture_coords = g("F6F23F40-7686-11cf-8F52-0040333594A3");
const guid_t mesh_vertex_colors = g("1630B821-7842-11cf-8F52-0040333594A3");
const guid_t mesh_material_list = g("F6F23F42-7686-11cf-8F52-0040333594A3");
const guid_t material = g("3D82AB4D-62DA-11cf-AB39-0020AF71E433");
const guid_t texture_filename = g("A42790E1-7810-11cf-8F52-0040333594A3");
const guid_t animation_set = g("3D82AB50-62DA-11cf-AB39-0020AF71E433");
const guid_t animation = g("3D82AB4F-62DA-11cf-AB39-0020AF71E433");
const guid_t animation_key = g("10DD46A8-775B-11cf-8F52-0040333594A3");
const guid_t animation_options = g("E2BF56C0-840F-11cf-8F52-0040333594A3");
const guid_t anim_ticks_per_second = g("9E415A43-7BA6-4a73-8743-B73D47E88476");
const guid_t xskin_mesh_header = g("3CF169CE-FF7C-44ab-93C0-F78F62D172E2");
const guid_t skin_weights = g("6F0D123B-BAD2-4167-A0D0-80224F25FABB");
const guid_t vertex_duplication_indices = g("B8D65549-D7C9-4995-89CF-53A9A8B031E3");
const guid_t decl_data = g("BF22E553-292C-4781-9FEA-62BD554BDD93");
const guid_t fvf_data = g("B6E70A0E-8EF9-4e83-94AD-ECC8B0C04897");
}  // namespace tid

// ---------------------------------------------------------------------------
// Packed member reading.

std::uint32_t reader_t::dword() {
  // Running short moves the position to the end as well as clearing `ok`, so the reads that follow
  // fail too. A caller can read a group of values and test `ok` once afterwards.
  if (left() < 4) {
    ok = false;
    pos_ = size_;
    return 0;
  }
  std::uint32_t v;
  // Members are packed without padding, so a value may sit at an odd address; memcpy reads it
  // without needing alignment.
  std::memcpy(&v, data_ + pos_, 4);
  pos_ += 4;
  return v;
}

std::uint16_t reader_t::word() {
  if (left() < 2) {
    ok = false;
    pos_ = size_;
    return 0;
  }
  std::uint16_t v;
  std::memcpy(&v, data_ + pos_, 2);
  pos_ += 2;
  return v;
}

// Goes through dword() for the bounds check; a failed read gives zero bits and therefore 0.0.
float reader_t::real() {
  const std::uint32_t bits = dword();
  float f;
  std::memcpy(&f, &bits, 4);
  return f;
}

// Reads the zero-terminated form that the parser's read_prim writes for strings. The position
// moves past the terminator, so "abc" uses four bytes. Without a terminator in the remaining bytes
// the read fails instead of running on.
std::string reader_t::text() {
  const void* end = left() ? std::memchr(data_ + pos_, 0, left()) : nullptr;
  if (!end) {
    ok = false;
    pos_ = size_;
    return {};
  }
  const auto* e = static_cast<const std::uint8_t*>(end);
  std::string s(reinterpret_cast<const char*>(data_ + pos_), static_cast<std::size_t>(e - (data_ + pos_)));
  pos_ = static_cast<std::size_t>(e - data_) + 1;
  return s;
}

bool reader_t::skip(std::size_t bytes) {
  if (left() < bytes) {
    ok = false;
    pos_ = size_;
    return false;
  }
  pos_ += bytes;
  return true;
}

// ---------------------------------------------------------------------------
// Tokens.

namespace {

enum class tok_t : std::uint8_t { name, string, integer, real, guid, punct };

// Both tokenizers produce this form, so the parser does not care which one ran. For a guid token
// `text` is an index into the guid list rather than the string pool. Integer tokens fill `real` as
// well, so a FLOAT member can take a number written without a point.
struct token_t {
  tok_t kind;
  char punct = 0;
  std::int64_t integer = 0;
  double real = 0;
  std::uint32_t text = 0;  // index into the string pool (names and strings)
  std::uint32_t where = 0;  // line (text) or byte offset (binary)
};

struct tokens_t {
  std::vector<token_t> list;
  std::vector<std::string> pool;
  std::vector<guid_t> guids;
  bool binary = false;
  std::string where(std::size_t i) const {
    // The parser may ask about a position past the last token, when the input ended too early; the
    // last token's place is reported then.
    if (list.empty()) return "at the start";
    const token_t& t = list[i < list.size() ? i : list.size() - 1];
    return (binary ? "at offset " : "on line ") + std::to_string(t.where);
  }
};

// Takes an unsigned char because isalpha and isdigit are undefined for negative values. Bytes from
// 0x80 up count as letters, so names in national code pages or UTF-8 survive. Digits, dashes and
// dots may continue a name but not start one.
bool name_char(unsigned char c, bool first) {
  if (std::isalpha(c) || c == '_' || c >= 0x80) return true;
  if (first) return false;
  return std::isdigit(c) || c == '-' || c == '.';
}

bool tokenize_text(const char* p, const char* end, tokens_t& out, std::string* error) {
  // Meshes are mostly numbers and separators, a token every four or five
  // bytes: room for one every four spares the list its regrowths, each of
  // which copies it whole into memory touched for the first time.
  out.list.reserve(out.list.size() + static_cast<std::size_t>(end - p) / 4);
  // The caller starts right behind the 16-byte header, still on the file's first line, so counting
  // from 1 gives the numbers an editor shows.
  std::uint32_t line = 1;
  auto fail = [&](const std::string& what) {
    if (error) *error = what + " on line " + std::to_string(line);
    return false;
  };
  while (p < end) {
    const unsigned char c = static_cast<unsigned char>(*p);
    if (c == '\n') {
      ++line;
      ++p;
      continue;
    }
    // Zero bytes and 0x1a (the old DOS end-of-file mark) are skipped like blanks, so padding at
    // the end of a file does no harm.
    if (c == ' ' || c == '\t' || c == '\r' || c == 0 || c == 0x1a) {
      ++p;
      continue;
    }
    if (c == '#' || (c == '/' && p + 1 < end && p[1] == '/')) {
      while (p < end && *p != '\n') ++p;
      // The newline is left in place for the top of the loop, which counts it.
      continue;
    }
    token_t t{};
    t.where = line;
    if (c == '{' || c == '}' || c == ',' || c == ';' || c == '[' || c == ']' || c == '.') {
      // "..." of an open template is three dots; a dot that starts a number is a number.
      if (!(c == '.' && p + 1 < end && std::isdigit(static_cast<unsigned char>(p[1])))) {
        t.kind = tok_t::punct;
        t.punct = static_cast<char>(c);
        out.list.push_back(t);
        ++p;
        continue;
      }
    }
    if (c == '<') {
      const char* close = static_cast<const char*>(std::memchr(p, '>', static_cast<std::size_t>(end - p)));
      // The length limit keeps a stray '<' from swallowing text up to some distant '>'. A GUID
      // with dashes needs 37 characters from the '<' to the '>'.
      if (!close || close - p > 64) return fail("unterminated GUID");
      guid_t g;
      if (!guid_t::parse(std::string(p + 1, close).c_str(), g)) return fail("bad GUID");
      t.kind = tok_t::guid;
      t.text = static_cast<std::uint32_t>(out.guids.size());
      out.guids.push_back(g);
      out.list.push_back(t);
      p = close + 1;
      continue;
    }
    if (c == '"') {
      const char* q = p + 1;
      while (q < end && *q != '"' && *q != '\n') ++q;
      // A string has to close on its own line, so the line count stays right without looking
      // inside it. Backslashes get no special treatment, which keeps Windows paths as written.
      if (q >= end || *q != '"') return fail("unterminated string");
      t.kind = tok_t::string;
      t.text = static_cast<std::uint32_t>(out.pool.size());
      out.pool.emplace_back(p + 1, q);
      out.list.push_back(t);
      p = q + 1;
      continue;
    }
    if (std::isdigit(c) || c == '-' || c == '+' || c == '.') {
      const char* q = p;
      bool real = false;
      if (*q == '-' || *q == '+') ++q;
      // A sign belongs to the number only right after an exponent letter: "1e-5" is one token,
      // while "1-5" becomes 1 and -5.
      while (q < end && (std::isdigit(static_cast<unsigned char>(*q)) || *q == '.' || *q == 'e' || *q == 'E' ||
                         ((*q == '-' || *q == '+') && (q[-1] == 'e' || q[-1] == 'E')))) {
        if (*q == '.' || *q == 'e' || *q == 'E') real = true;
        ++q;
      }
      // std::from_chars accepts a leading minus but no plus, so the plus is stepped over.
      // Requiring it to end exactly at `q` rejects forms such as "1.2.3".
      const char* first = *p == '+' ? p + 1 : p;
      if (real) {
        double v = 0;
        auto r = std::from_chars(first, q, v);
        if (r.ec != std::errc() || r.ptr != q) return fail("bad number");
        t.kind = tok_t::real;
        t.real = v;
      } else {
        std::int64_t v = 0;
        auto r = std::from_chars(first, q, v);
        if (r.ec != std::errc() || r.ptr != q) return fail("bad number");
        t.kind = tok_t::integer;
        t.integer = v;
        t.real = static_cast<double>(v);
      }
      out.list.push_back(t);
      p = q;
      continue;
    }
    if (name_char(c, true)) {
      const char* q = p + 1;
      while (q < end && name_char(static_cast<unsigned char>(*q), false)) ++q;
      t.kind = tok_t::name;
      t.text = static_cast<std::uint32_t>(out.pool.size());
      out.pool.emplace_back(p, q);
      out.list.push_back(t);
      p = q;
      continue;
    }
    return fail("unexpected character");
  }
  return true;
}

// Indexed by token number minus 31: token 31 is "template", 40 is "WORD" and 52 is "array". Null
// entries have no keyword and are reported as unknown tokens.
constexpr const char* kBinaryKeywords[] = {"template", nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                                           nullptr, nullptr, "WORD", "DWORD", "FLOAT", "DOUBLE", "CHAR",
                                           "UCHAR", "SWORD", "SDWORD", "VOID", "STRING", "UNICODE",
                                           "CSTRING", "array"};

// Turns the binary records into the same tokens as the text form. Keywords become name tokens, and
// number lists are unrolled into one token per value with the separators left out; the parser
// therefore treats separators as optional. `begin` must not exceed `size`, since the remaining
// length is computed unsigned.
bool tokenize_binary(const std::uint8_t* base, std::size_t begin, std::size_t size, bool double_floats,
                     tokens_t& out, std::string* error) {
  std::size_t pos = begin;
  auto fail = [&](const std::string& what) {
    if (error) *error = what + " at offset " + std::to_string(pos);
    return false;
  };
  // `pos` stays at or below `size`, so the subtraction cannot wrap; comparing this way also avoids
  // overflow with a huge `n`, unlike `pos + n <= size`.
  auto need = [&](std::size_t n) { return size - pos >= n; };
  auto rd32 = [&]() {
    std::uint32_t v;
    std::memcpy(&v, base + pos, 4);
    pos += 4;
    return v;
  };
  out.binary = true;
  while (pos < size) {
    if (!need(2)) return fail("truncated token");
    std::uint16_t id;
    std::memcpy(&id, base + pos, 2);
    token_t t{};
    t.where = static_cast<std::uint32_t>(pos);
    pos += 2;
    switch (id) {
      case 1:    // name
      case 2: {  // string
        if (!need(4)) return fail("truncated name");
        const std::uint32_t n = rd32();
        if (!need(n)) return fail("truncated name");
        t.kind = id == 1 ? tok_t::name : tok_t::string;
        t.text = static_cast<std::uint32_t>(out.pool.size());
        std::string s(reinterpret_cast<const char*>(base + pos), n);
        // The text is cut at an embedded zero, but the position still advances by the full stored
        // length.
        if (const auto nul = s.find('\0'); nul != std::string::npos) s.resize(nul);
        out.pool.push_back(std::move(s));
        pos += n;
        out.list.push_back(t);
        if (id == 2) {
          if (!need(2)) return fail("truncated string");
          pos += 2;  // the separator token that ends a string
        }
        break;
      }
      case 3:
        if (!need(4)) return fail("truncated integer");
        t.kind = tok_t::integer;
        // Read as unsigned into 64 bits: FF FF FF FF becomes 4294967295, where a text file may say
        // -1. read_prim stores the same four bytes for both.
        t.integer = rd32();
        t.real = static_cast<double>(t.integer);
        out.list.push_back(t);
        break;
      case 5: {
        if (!need(16)) return fail("truncated GUID");
        guid_t g;
        // Copied field by field because the stored form is 16 packed bytes, independent of how the
        // struct is laid out.
        std::memcpy(&g.d1, base + pos, 4);
        std::memcpy(&g.d2, base + pos + 4, 2);
        std::memcpy(&g.d3, base + pos + 6, 2);
        std::memcpy(g.d4, base + pos + 8, 8);
        pos += 16;
        t.kind = tok_t::guid;
        t.text = static_cast<std::uint32_t>(out.guids.size());
        out.guids.push_back(g);
        out.list.push_back(t);
        break;
      }
      case 6:
      case 7: {
        if (!need(4)) return fail("truncated list");
        const std::uint32_t n = rd32();
        const std::size_t each = id == 6 ? 4 : (double_floats ? 8 : 4);
        // Dividing the remaining bytes avoids the overflow that multiplying `n` by the element
        // size could cause. It also bounds the loop below, which then needs no check per value.
        if ((size - pos) / each < n) return fail("truncated list");
        for (std::uint32_t i = 0; i < n; ++i) {
          token_t v{};
          v.where = static_cast<std::uint32_t>(pos);
          if (id == 6) {
            v.kind = tok_t::integer;
            v.integer = rd32();
            v.real = static_cast<double>(v.integer);
          } else if (double_floats) {
            v.kind = tok_t::real;
            std::memcpy(&v.real, base + pos, 8);
            pos += 8;
          } else {
            float f;
            std::memcpy(&f, base + pos, 4);
            pos += 4;
            v.kind = tok_t::real;
            v.real = f;
          }
          out.list.push_back(v);
        }
        break;
      }
      case 10: case 11: case 14: case 15: case 18: case 19: case 20: {
        static const char kPunct[] = {'{', '}', '(', ')', '[', ']', '<', '>', '.', ',', ';'};
        t.kind = tok_t::punct;
        // The table starts at token 10, so 14 gives '[' and 20 gives ';'. The parenthesis and
        // angle bracket entries just hold their places, as those tokens are handled by the case
        // below.
        t.punct = kPunct[id - 10];
        out.list.push_back(t);
        break;
      }
      case 12: case 13: case 16: case 17:
        break;  // parentheses and angle brackets carry nothing here
      default:
        if (id >= 31 && id <= 52 && kBinaryKeywords[id - 31]) {
          t.kind = tok_t::name;
          t.text = static_cast<std::uint32_t>(out.pool.size());
          out.pool.emplace_back(kBinaryKeywords[id - 31]);
          out.list.push_back(t);
          break;
        }
        return fail("unknown token " + std::to_string(id));
    }
  }
  return true;
}

// ---------------------------------------------------------------------------
// Templates.

enum class prim_t : std::uint8_t { none, word, dword, real, dbl, chr, uchr, byte, sword, sdword, string };

// The match is exact, letter case included. A result of `none` means that the type must be the
// name of a template.
prim_t prim_of(const std::string& name) {
  static const std::pair<const char*, prim_t> kTypes[] = {
      {"WORD", prim_t::word},     {"DWORD", prim_t::dword},     {"FLOAT", prim_t::real},
      {"DOUBLE", prim_t::dbl},    {"CHAR", prim_t::chr},        {"UCHAR", prim_t::uchr},
      {"BYTE", prim_t::byte},     {"SWORD", prim_t::sword},     {"SDWORD", prim_t::sdword},
      {"STRING", prim_t::string}, {"LPSTR", prim_t::string},    {"CSTRING", prim_t::string},
      {"UNICODE", prim_t::string}};
  for (const auto& [n, p] : kTypes)
    if (name == n) return p;
  return prim_t::none;
}

// One array dimension: a fixed number, or the name of an integer member read earlier in the same
// template.
struct dim_t {
  std::uint32_t value = 0;
  std::string member;  // empty: the constant `value`
};

// Several dimensions multiply into one flat run of elements, so [4][4] reads 16 values.
struct member_t {
  prim_t prim = prim_t::none;
  std::string type;  // template name when prim is none
  std::string name;
  std::vector<dim_t> dims;  // empty: a single value
};

struct template_t {
  std::string name;
  guid_t id;
  std::vector<member_t> members;
};

using template_map_t = std::unordered_map<std::string, std::shared_ptr<const template_t>>;

// Exporters in the wild spell the standard templates in other letter cases
// ("TextureFileName"), so those names are also found by their ASCII-folded
// form; templates a file declares itself keep their exact names.
std::string folded(const std::string& name) {
  // Folds ASCII letters by hand so that the result does not depend on the locale and other bytes
  // stay as they are.
  std::string out = name;
  for (char& c : out)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return out;
}

using folded_names_t = std::unordered_map<std::string, std::string>;  // folded name -> standard name

// The order matters: parse_template rejects a member whose type is not known yet, so Vector has to
// come before Mesh, and FloatKeys before TimedFloatKeys. The first line is a normal 16-byte file
// header, which the loader steps over.
constexpr const char kStandardTemplates[] = R"(xof 0303txt 0032
template Header { <3D82AB43-62DA-11cf-AB39-0020AF71E433> WORD major; WORD minor; DWORD flags; }
template Vector { <3D82AB5E-62DA-11cf-AB39-0020AF71E433> FLOAT x; FLOAT y; FLOAT z; }
template Coords2d { <F6F23F44-7686-11cf-8F52-0040333594A3> FLOAT u; FLOAT v; }
template Matrix4x4 { <F6F23F45-7686-11cf-8F52-0040333594A3> array FLOAT matrix[16]; }
template ColorRGBA { <35FF44E0-6C7C-11cf-8F52-0040333594A3> FLOAT red; FLOAT green; FLOAT blue; FLOAT alpha; }
template ColorRGB { <D3E16E81-7835-11cf-8F52-0040333594A3> FLOAT red; FLOAT green; FLOAT blue; }
template IndexedColor { <1630B820-7842-11cf-8F52-0040333594A3> DWORD index; ColorRGBA indexColor; }
template Boolean { <4885AE61-78E8-11cf-8F52-0040333594A3> WORD truefalse; }
template Boolean2d { <4885AE63-78E8-11cf-8F52-0040333594A3> Boolean u; Boolean v; }
template MaterialWrap { <4885AE60-78E8-11cf-8F52-0040333594A3> Boolean u; Boolean v; }
template TextureFilename { <A42790E1-7810-11cf-8F52-0040333594A3> STRING filename; }
template Material { <3D82AB4D-62DA-11cf-AB39-0020AF71E433> ColorRGBA faceColor; FLOAT power;
  ColorRGB specularColor; ColorRGB emissiveColor; [...] }
template MeshFace { <3D82AB5F-62DA-11cf-AB39-0020AF71E433> DWORD nFaceVertexIndices;
  array DWORD faceVertexIndices[nFaceVertexIndices]; }
template MeshFaceWraps { <4885AE62-78E8-11cf-8F52-0040333594A3> DWORD nFaceWrapValues;
  array Boolean2d faceWrapValues[nFaceWrapValues]; }
template MeshTextureCoords { <F6F23F40-7686-11cf-8F52-0040333594A3> DWORD nTextureCoords;
  array Coords2d textureCoords[nTextureCoords]; }
template MeshMaterialList { <F6F23F42-7686-11cf-8F52-0040333594A3> DWORD nMaterials; DWORD nFaceIndexes;
  array DWORD faceIndexes[nFaceIndexes]; [Material <3D82AB4D-62DA-11cf-AB39-0020AF71E433>] }
template MeshNormals { <F6F23F43-7686-11cf-8F52-0040333594A3> DWORD nNormals; array Vector normals[nNormals];
  DWORD nFaceNormals; array MeshFace faceNormals[nFaceNormals]; }
template MeshVertexColors { <1630B821-7842-11cf-8F52-0040333594A3> DWORD nVertexColors;
  array IndexedColor vertexColors[nVertexColors]; }
template Mesh { <3D82AB44-62DA-11cf-AB39-0020AF71E433> DWORD nVertices; array Vector vertices[nVertices];
  DWORD nFaces; array MeshFace faces[nFaces]; [...] }
template FrameTransformMatrix { <F6F23F41-7686-11cf-8F52-0040333594A3> Matrix4x4 frameMatrix; }
template Frame { <3D82AB46-62DA-11cf-AB39-0020AF71E433> [...] }
template FloatKeys { <10DD46A9-775B-11cf-8F52-0040333594A3> DWORD nValues; array FLOAT values[nValues]; }
template TimedFloatKeys { <F406B180-7B3B-11cf-8F52-0040333594A3> DWORD time; FloatKeys tfkeys; }
template AnimationKey { <10DD46A8-775B-11cf-8F52-0040333594A3> DWORD keyType; DWORD nKeys;
  array TimedFloatKeys keys[nKeys]; }
template AnimationOptions { <E2BF56C0-840F-11cf-8F52-0040333594A3> DWORD openclosed; DWORD positionquality; }
template Animation { <3D82AB4F-62DA-11cf-AB39-0020AF71E433> [...] }
template AnimationSet { <3D82AB50-62DA-11cf-AB39-0020AF71E433> [Animation <3D82AB4F-62DA-11cf-AB39-0020AF71E433>] }
template AnimTicksPerSecond { <9E415A43-7BA6-4a73-8743-B73D47E88476> DWORD AnimTicksPerSecond; }
template XSkinMeshHeader { <3CF169CE-FF7C-44ab-93C0-F78F62D172E2> WORD nMaxSkinWeightsPerVertex;
  WORD nMaxSkinWeightsPerFace; WORD nBones; }
template VertexDuplicationIndices { <B8D65549-D7C9-4995-89CF-53A9A8B031E3> DWORD nIndices;
  DWORD nOriginalVertices; array DWORD indices[nIndices]; }
template SkinWeights { <6F0D123B-BAD2-4167-A0D0-80224F25FABB> STRING transformNodeName; DWORD nWeights;
  array DWORD vertexIndices[nWeights]; array FLOAT weights[nWeights]; Matrix4x4 matrixOffset; }
template FVFData { <B6E70A0E-8EF9-4e83-94AD-ECC8B0C04897> DWORD dwFVF; DWORD nDWords; array DWORD data[nDWords]; }
template VertexElement { <F752461C-1E23-48f6-B9F8-8350850F336F> DWORD Type; DWORD Method; DWORD Usage;
  DWORD UsageIndex; }
template DeclData { <BF22E553-292C-4781-9FEA-62BD554BDD93> DWORD nElements; array VertexElement Elements[nElements];
  DWORD nDWords; array DWORD data[nDWords]; }
template EffectInstance { <E331F7E4-0559-4cc2-8E99-1CEC1657928F> STRING EffectFilename; [...] }
template EffectParamFloats { <3014B9A0-62F5-478c-9B86-E4AC9F4E418B> STRING ParamName; DWORD nFloats;
  array FLOAT Floats[nFloats]; }
template EffectParamString { <1DBC4C88-94C1-46ee-9076-2C28818C9481> STRING ParamName; STRING Value; }
template EffectParamDWord { <E13963BC-AE51-4c5d-B00F-CFA3A9D97CE5> STRING ParamName; DWORD Value; }
)";

// ---------------------------------------------------------------------------
// The parser over the tokens.

class parser_t {
 public:
  parser_t(const tokens_t& tokens, template_map_t& templates, file_t* file,
           const folded_names_t* standard_names = nullptr)
      : t_(tokens), templates_(templates), file_(file), standard_names_(standard_names) {}

  // Templates and data objects may alternate at the top level, but a template must be declared
  // before an object uses it. Top-level objects are listed in `top`, while `objects` owns them
  // together with the nested ones.
  bool run(std::string* error) {
    while (pos_ < t_.list.size()) {
      if (is_punct(';') || is_punct(',')) {
        ++pos_;
        continue;
      }
      if (!is(tok_t::name)) return fail("expected a template or a data object", error);
      if (text(pos_) == "template") {
        if (!parse_template(error)) return false;
        continue;
      }
      // Template-only parsing passes a null file. Refusing objects here is what lets parse_object
      // use the file without a check.
      if (!file_) return fail("data object in the template list", error);
      const data_t* d = nullptr;
      if (!parse_object(0, &d, error)) return false;
      file_->top.push_back(d);
    }
    return true;
  }

 private:
  // Includes the end check, so a test past the last token answers false and the token list is not
  // read out of bounds.
  bool is(tok_t kind) const { return pos_ < t_.list.size() && t_.list[pos_].kind == kind; }
  bool is_punct(char c) const { return is(tok_t::punct) && t_.list[pos_].punct == c; }
  const std::string& text(std::size_t i) const { return t_.pool[t_.list[i].text]; }
  bool fail(const std::string& what, std::string* error) const {
    if (error) *error = what + " " + t_.where(pos_);
    return false;
  }
  bool expect(char c, std::string* error) {
    if (!is_punct(c)) return fail(std::string("expected '") + c + "'", error);
    ++pos_;
    return true;
  }
  void skip_separators() {
    while (is_punct(',') || is_punct(';')) ++pos_;
  }

  // A template by the name a file uses: its exact name, or a standard
  // template's name in another letter case.
  const template_t* find_template(const std::string& name) const {
    // The exact name wins, so a template that a file declares under its own spelling is preferred
    // to a standard one. The folded lookup leads back to the standard spelling: "TextureFileName"
    // folds to "texturefilename", which maps to "TextureFilename".
    auto it = templates_.find(name);
    if (it == templates_.end() && standard_names_) {
      auto standard = standard_names_->find(folded(name));
      if (standard != standard_names_->end()) it = templates_.find(standard->second);
    }
    return it == templates_.end() ? nullptr : it->second.get();
  }

  // Expects to stand on the word "template". The finished template is entered in the map after its
  // closing brace, so a failed declaration leaves the map as it was.
  bool parse_template(std::string* error) {
    ++pos_;
    if (!is(tok_t::name)) return fail("expected a template name", error);
    auto tmpl = std::make_shared<template_t>();
    tmpl->name = text(pos_++);
    if (!expect('{', error)) return false;
    if (is(tok_t::guid)) tmpl->id = t_.guids[t_.list[pos_++].text];
    while (!is_punct('}')) {
      if (pos_ >= t_.list.size()) return fail("unterminated template", error);
      if (is_punct('[')) {  // restrictions: the reader does not enforce them
        while (pos_ < t_.list.size() && !is_punct(']')) ++pos_;
        if (!expect(']', error)) return false;
        continue;
      }
      if (is_punct(';')) {
        ++pos_;
        continue;
      }
      member_t m;
      bool array = false;
      if (is(tok_t::name) && text(pos_) == "array") {
        array = true;
        ++pos_;
      }
      if (!is(tok_t::name)) return fail("expected a member type", error);
      const std::string& type = text(pos_++);
      m.prim = prim_of(type);
      if (m.prim == prim_t::none) {
        // The template being read is not in the map yet. Without this test, a redeclaration that
        // names itself would silently pick up the earlier version as its member type.
        if (type == tmpl->name) return fail("template \"" + type + "\" contains itself", error);
        const template_t* known = find_template(type);
        if (!known) return fail("unknown member type \"" + type + "\"", error);
        // Stores the spelling under which the template is kept, so that has_values can look it up
        // without folding.
        m.type = known->name;
      }
      if (is(tok_t::name)) m.name = text(pos_++);
      while (is_punct('[')) {
        ++pos_;
        dim_t d;
        // The limits keep the conversion to 32 bits exact; a negative or larger number falls
        // through to the error.
        if (is(tok_t::integer) && t_.list[pos_].integer >= 0 && t_.list[pos_].integer <= 0xFFFFFFFFll)
          d.value = static_cast<std::uint32_t>(t_.list[pos_++].integer);
        else if (is(tok_t::name))
          d.member = text(pos_++);
        else
          return fail("bad array dimension", error);
        if (!expect(']', error)) return false;
        m.dims.push_back(d);
      }
      if (array && m.dims.empty()) return fail("array without dimension", error);
      tmpl->members.push_back(std::move(m));
    }
    ++pos_;
    // Redeclaring a name replaces the earlier template. This can also close a ring that the
    // self-test above does not see: A, then B holding A, then A again holding B. The depth limit
    // in read_members ends such a ring.
    templates_[tmpl->name] = tmpl;
    // The remembered answers are keyed by address and depend on other templates. A replaced
    // template may be freed and its address reused, so they are dropped after each declaration.
    has_values_.clear();
    return true;
  }

  // One value of a primitive member, appended to `out`.
  bool read_prim(prim_t p, std::vector<std::uint8_t>& out, std::int64_t* as_integer, std::string* error) {
    // Separators are skipped before a value instead of being demanded after it, so "1;2;3;",
    // "1,2,3" and the bare number lists of binary files read alike.
    skip_separators();
    if (p == prim_t::string) {
      if (!is(tok_t::string) && !is(tok_t::name)) return fail("expected a string", error);
      const std::string& s = text(pos_++);
      // Strings take their length plus a zero byte, so members behind a string have no fixed
      // offset and must be read in order with reader_t.
      out.insert(out.end(), s.begin(), s.end());
      out.push_back(0);
      return true;
    }
    if (!is(tok_t::integer) && !is(tok_t::real)) return fail("expected a number", error);
    const token_t& tk = t_.list[pos_++];
    auto put = [&](const void* v, std::size_t n) {
      const auto* b = static_cast<const std::uint8_t*>(v);
      out.insert(out.end(), b, b + n);
    };
    if (p == prim_t::real || p == prim_t::dbl) {
      if (p == prim_t::real) {
        const float f = static_cast<float>(tk.real);
        put(&f, 4);
      } else {
        put(&tk.real, 8);
      }
      return true;
    }
    std::int64_t v = tk.integer;
    if (tk.kind == tok_t::real) {
      // A number written with a point or exponent is accepted for an integer member if it is
      // whole: 3.0 gives 3, while 3.5 fails. Finiteness and size are tested before the cast,
      // because converting a double that does not fit is undefined.
      if (!std::isfinite(tk.real) || tk.real != std::floor(tk.real) || std::fabs(tk.real) > 4294967295.0)
        return fail("expected a whole number", error);
      v = static_cast<std::int64_t>(tk.real);
    }
    // The range covers signed and unsigned 32-bit values together, as files may write either.
    // After the conversion below, -1 and 4294967295 have the same bits.
    if (v < -2147483648ll || v > 4294967295ll) return fail("number out of range", error);
    if (as_integer) *as_integer = v;
    const auto u = static_cast<std::uint32_t>(v);
    switch (p) {
      case prim_t::word:
      case prim_t::sword: {
        const auto w = static_cast<std::uint16_t>(u);
        put(&w, 2);
        break;
      }
      case prim_t::chr:
      case prim_t::uchr:
      case prim_t::byte: {
        const auto b = static_cast<std::uint8_t>(u);
        put(&b, 1);
        break;
      }
      default:
        put(&u, 4);
        break;
    }
    return true;
  }

  // Appends the members to `out` in declaration order, without padding, and enters nested
  // templates recursively. For MeshFace, "3;0,1,2;" first stores 3 under nFaceVertexIndices, then
  // uses it as the array size and reads three more DWORDs, 16 bytes in total.
  bool read_members(const template_t& tmpl, int depth, std::vector<std::uint8_t>& out, std::string* error) {
    if (depth > max_depth) return fail("templates nested too deep", error);
    // Local to this call, so a dimension can refer to an earlier member of the same template but
    // not to one in an enclosing or nested template.
    std::map<std::string, std::int64_t> scalars;
    for (const member_t& m : tmpl.members) {
      std::uint64_t count = 1;
      for (const dim_t& d : m.dims) {
        std::uint64_t n = d.value;
        if (!d.member.empty()) {
          auto it = scalars.find(d.member);
          // A missing entry means that the member has not been read yet or is not a single
          // primitive value. A negative one is a negative count or a member that is not an
          // integer.
          if (it == scalars.end() || it->second < 0) return fail("bad array size \"" + d.member + "\"", error);
          n = static_cast<std::uint64_t>(it->second);
        }
        // Testing after each factor keeps the running product small before the next
        // multiplication. A count of 1000000 with 50 tokens left fails here, before the loop or
        // any allocation.
        count *= n;
        // Every element takes at least one token: a count beyond what is left is damage.
        if (count > t_.list.size() - pos_ + 1) return fail("array larger than the data", error);
      }
      const template_t* sub = nullptr;
      if (m.prim == prim_t::none) {
        sub = find_template(m.type);
        if (!sub) return fail("unknown member type \"" + m.type + "\"", error);
        if (count > 0 && !has_values(*sub, depth + 1)) return fail("array of a template without values", error);
      }
      for (std::uint64_t i = 0; i < count; ++i) {
        if (sub) {
          if (!read_members(*sub, depth + 1, out, error)) return false;
        } else {
          // read_prim sets this for integer members only. Strings and floats keep -1, which the
          // size check above rejects if a dimension names them.
          std::int64_t v = -1;
          if (!read_prim(m.prim, out, m.dims.empty() ? &v : nullptr, error)) return false;
          if (m.dims.empty() && !m.name.empty()) scalars[m.name] = v;
        }
      }
    }
    return true;
  }

  // Whether a template holds any value (an empty one in an array would loop
  // without reading), remembered per template so a deep tree is walked once.
  bool has_values(const template_t& tmpl, int depth) {
    if (depth > max_depth) return true;  // reading stops there with its own error
    // Marking the template before looking at its members is what ends the recursion when templates
    // contain each other. The final answer, 2 for values and 3 for none, replaces the mark below.
    auto [it, fresh] = has_values_.try_emplace(&tmpl, 1);
    if (!fresh) return it->second == 2;  // 1: being looked at (a cycle) counts as empty here
    bool found = false;
    for (const member_t& m : tmpl.members) {
      if (m.prim != prim_t::none) {
        found = true;
        break;
      }
      auto sub = templates_.find(m.type);
      if (sub != templates_.end() && has_values(*sub->second, depth + 1)) {
        found = true;
        break;
      }
    }
    has_values_[&tmpl] = found ? 2 : 3;
    return found;
  }

  // Expects to stand on a name token, which both callers check. Reads the optional name and GUID,
  // then the members the template declares, and takes whatever remains before the closing brace as
  // nested objects or references.
  bool parse_object(int depth, const data_t** made, std::string* error) {
    if (depth > max_depth) return fail("data objects nested too deep", error);
    auto d = std::make_unique<data_t>();
    d->template_name = text(pos_++);
    const template_t* found = find_template(d->template_name);
    if (!found) return fail("unknown template \"" + d->template_name + "\"", error);
    // The reference stays valid through the nested calls, because templates are declared at the
    // top level and the map does not change while an object is being read.
    const template_t& tmpl = *found;
    d->type = tmpl.id;
    if (is(tok_t::name)) d->name = text(pos_++);
    if (!expect('{', error)) return false;
    if (is(tok_t::guid)) d->id = t_.guids[t_.list[pos_++].text];
    if (!read_members(tmpl, 0, d->bytes, error)) return false;
    for (;;) {
      skip_separators();
      if (pos_ >= t_.list.size()) return fail("unterminated data object \"" + d->template_name + "\"", error);
      if (is_punct('}')) {
        ++pos_;
        break;
      }
      if (is_punct('{')) {  // a reference to an object read before
        ++pos_;
        std::string name;
        guid_t id;
        if (is(tok_t::name)) name = text(pos_++);
        if (is(tok_t::guid)) id = t_.guids[t_.list[pos_++].text];
        if (!expect('}', error)) return false;
        const data_t* target = nullptr;
        // Searched from the back, so the latest object wins when a name occurs twice. With a name
        // given, the GUID is not compared; it decides only when the name is absent.
        for (auto r = file_->objects.rbegin(); r != file_->objects.rend() && !target; ++r)
          if ((!name.empty() && (*r)->name == name) || (name.empty() && !id.empty() && (*r)->id == id))
            target = r->get();
        if (!target) return fail("unresolved reference \"" + name + "\"", error);
        d->children.push_back(target);
        continue;
      }
      if (!is(tok_t::name)) return fail("expected a data object", error);
      const data_t* child = nullptr;
      if (!parse_object(depth + 1, &child, error)) return false;
      d->children.push_back(child);
    }
    *made = d.get();
    // An object joins the list once it is complete, so children come before their parent. A
    // reference to an object still being read is not found, which keeps the child links free of
    // cycles. Moving the unique_ptr leaves the object in place, so `*made` stays valid.
    file_->objects.push_back(std::move(d));
    return true;
  }

  const tokens_t& t_;
  template_map_t& templates_;
  file_t* file_;
  const folded_names_t* standard_names_;
  std::size_t pos_ = 0;
  std::map<const template_t*, int> has_values_;
};

// Built once, even when several threads parse their first file together, and then only read.
// Callers that add templates must work on a copy.
const template_map_t& standard_templates() {
  static template_map_t map;
  static std::once_flag once;
  std::call_once(once, [] {
    tokens_t tokens;
    std::string error;
    // Steps over the 16 header characters; the end excludes the terminating zero of the literal.
    const char* begin = kStandardTemplates + 16;
    tokenize_text(begin, kStandardTemplates + sizeof kStandardTemplates - 1, tokens, &error);
    // Passed without the folded names, because standard_names() is itself built from this map.
    parser_t(tokens, map, nullptr).run(&error);
  });
  return map;
}

const folded_names_t& standard_names() {
  static const folded_names_t names = [] {
    folded_names_t out;
    for (const auto& [name, tmpl] : standard_templates()) out.emplace(folded(name), name);
    return out;
  }();
  return names;
}

// The 16 bytes are "xof ", a four-digit version, a four-character format and a four-digit float
// size. Once this holds, callers can read those fields without further length checks.
bool header_ok(const std::uint8_t* b, std::size_t size) {
  return size >= 16 && std::memcmp(b, "xof ", 4) == 0;
}

// The most plain data one compressed block may hold, and also the reach of a deflate
// back-reference, so the block before is all the history a block can need.
constexpr std::size_t kBlock = 32768;

}  // namespace

// Layout: the 16-byte header, the full plain size in four bytes, then blocks. Each block has its
// plain size and packed size in two bytes each, followed by "CK" and raw deflate data; the packed
// size includes the "CK". The output is a complete uncompressed file, header included, and is
// empty after a failure.
HRESULT inflate_file(const std::uint8_t* bytes, std::size_t size, std::vector<std::uint8_t>& out,
                     std::string* error) {
  auto fail = [&](const std::string& why) {
    if (error) *error = why;
    out.clear();
    return E_FAIL;
  };
  if (!header_ok(bytes, size) || size < 20) return fail("not an X file");
  const bool text = std::memcmp(bytes + 8, "tzip", 4) == 0;
  if (!text && std::memcmp(bytes + 8, "bzip", 4) != 0) return fail("not a compressed X file");
  std::uint32_t total;
  std::memcpy(&total, bytes + 16, 4);
  // The total counts the header, so 16 is the smallest possible value. The upper limit of 1 GiB
  // stops a damaged size from asking for absurd amounts of memory.
  if (total < 16 || total > 0x40000000u) return fail("bad uncompressed size");
  out.assign(bytes, bytes + 16);
  // The header copy is changed to the plain format name, so that parse can treat the result like a
  // file that was never compressed.
  std::memcpy(out.data() + 8, text ? "txt " : "bin ", 4);
  std::size_t pos = 20;
  std::vector<std::uint8_t> window;
  while (out.size() < total) {
    // Six bytes are the two sizes and the "CK" mark. `pos` stays within `size`, so the subtraction
    // does not wrap.
    if (size - pos < 6) return fail("truncated block at offset " + std::to_string(pos));
    std::uint16_t plain, packed;
    std::memcpy(&plain, bytes + pos, 2);
    std::memcpy(&packed, bytes + pos + 2, 2);
    pos += 4;
    if (packed < 2 || size - pos < packed || bytes[pos] != 'C' || bytes[pos + 1] != 'K')
      return fail("bad block at offset " + std::to_string(pos - 4));
    // An empty block is refused because it would bring the loop no nearer to its end. The last
    // test keeps the output from growing past the announced total.
    if (plain == 0 || plain > kBlock || plain > total - out.size())
      return fail("bad block size at offset " + std::to_string(pos - 4));
    z_stream z{};
    // Negative window bits select raw deflate data, without zlib's own header and checksum.
    if (inflateInit2(&z, -15) != Z_OK) return fail("inflate failed");
    // Each block is a deflate stream of its own, but may refer back into the block before it. A
    // fresh inflater does not have those bytes, so they are handed over as a dictionary.
    if (!window.empty()) inflateSetDictionary(&z, window.data(), static_cast<uInt>(window.size()));
    std::vector<std::uint8_t> block(plain);
    z.next_in = const_cast<Bytef*>(bytes + pos + 2);
    z.avail_in = packed - 2u;
    z.next_out = block.data();
    z.avail_out = plain;
    const int r = inflate(&z, Z_FINISH);
    const uLong made = z.total_out;
    inflateEnd(&z);
    // zlib may report Z_OK or Z_BUF_ERROR when the output is exactly full before it has seen the
    // end mark. The byte count therefore decides whether the block is complete.
    if ((r != Z_STREAM_END && r != Z_OK && r != Z_BUF_ERROR) || made != plain)
      return fail("damaged block at offset " + std::to_string(pos - 4));
    out.insert(out.end(), block.begin(), block.end());
    // Kept as the dictionary for the next block; the move has to come after the bytes were
    // appended to the output.
    window = std::move(block);
    pos += packed;
  }
  return S_OK;
}

// Writes the layout that inflate_file reads, with the stored total being the size of the plain
// file including its header. If it fails partway, `out` holds an incomplete file, so the result
// must be checked before using it.
HRESULT deflate_file(const std::uint8_t* bytes, std::size_t size, std::vector<std::uint8_t>& out) {
  if (!header_ok(bytes, size)) return E_FAIL;
  const bool text = std::memcmp(bytes + 8, "txt ", 4) == 0;
  if (!text && std::memcmp(bytes + 8, "bin ", 4) != 0) return E_FAIL;
  out.assign(bytes, bytes + 16);
  std::memcpy(out.data() + 8, text ? "tzip" : "bzip", 4);
  const auto total = static_cast<std::uint32_t>(size);
  out.insert(out.end(), reinterpret_cast<const std::uint8_t*>(&total),
             reinterpret_cast<const std::uint8_t*>(&total) + 4);
  for (std::size_t pos = 16; pos < size; pos += kBlock) {
    // A file of 40016 bytes has 40000 after the header, giving blocks of 32768 and 7232 bytes.
    const std::size_t n = std::min(kBlock, size - pos);
    z_stream z{};
    if (deflateInit2(&z, 9, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY) != Z_OK) return E_FAIL;
    if (pos > 16) {
      // The dictionary must be the bytes that inflate_file will supply, which are the previous
      // block's plain data. Blocks before the last are full, so this is 32768 bytes, and it stops
      // short of the header.
      const std::size_t back = std::min(kBlock, pos - 16);
      deflateSetDictionary(&z, bytes + pos - back, static_cast<uInt>(back));
    }
    // deflateBound gives the worst case, so a single call with Z_FINISH can complete the block;
    // two bytes are added for the "CK" mark.
    std::vector<std::uint8_t> packed(deflateBound(&z, static_cast<uLong>(n)) + 2);
    packed[0] = 'C';
    packed[1] = 'K';
    z.next_in = const_cast<Bytef*>(bytes + pos);
    z.avail_in = static_cast<uInt>(n);
    z.next_out = packed.data() + 2;
    z.avail_out = static_cast<uInt>(packed.size() - 2);
    const int r = deflate(&z, Z_FINISH);
    const uLong made = z.total_out;
    deflateEnd(&z);
    // The packed size, mark included, has to fit its 16-bit field.
    if (r != Z_STREAM_END || made + 2 > 0xFFFF) return E_FAIL;
    const auto plain = static_cast<std::uint16_t>(n);
    const auto pk = static_cast<std::uint16_t>(made + 2);
    out.insert(out.end(), reinterpret_cast<const std::uint8_t*>(&plain),
               reinterpret_cast<const std::uint8_t*>(&plain) + 2);
    out.insert(out.end(), reinterpret_cast<const std::uint8_t*>(&pk), reinterpret_cast<const std::uint8_t*>(&pk) + 2);
    out.insert(out.end(), packed.begin(), packed.begin() + static_cast<std::ptrdiff_t>(made + 2));
  }
  return S_OK;
}

// Runs the stages in order: header check, decompression if needed, tokens, then objects. On
// failure the file is reset, so a caller does not see a half-built tree.
HRESULT parse(const void* data, std::size_t size, file_t& file, std::string* error, const char* extra_templates) {
  file = file_t{};
  const auto* bytes = static_cast<const std::uint8_t*>(data);
  auto fail = [&](const std::string& why) {
    // The first message is kept: an inner stage that already gave a precise place is not
    // overwritten by the general text passed here.
    if (error && error->empty()) *error = why;
    file = file_t{};
    return E_FAIL;
  };
  if (error) error->clear();
  if (!bytes || !header_ok(bytes, size)) return fail("not an X file");
  if (std::memcmp(bytes + 4, "03", 2) != 0) return fail("unknown X file version");
  std::vector<std::uint8_t> plain;
  if (std::memcmp(bytes + 8, "tzip", 4) == 0 || std::memcmp(bytes + 8, "bzip", 4) == 0) {
    if (FAILED(inflate_file(bytes, size, plain, error))) return fail("damaged compressed data");
    file.compressed = true;
    // From here on `bytes` points into `plain`, which must therefore live until the tokens are
    // made. The tokens hold copies, so nothing refers to the input afterwards.
    bytes = plain.data();
    size = plain.size();
  }
  const bool text = std::memcmp(bytes + 8, "txt ", 4) == 0;
  const bool binary = std::memcmp(bytes + 8, "bin ", 4) == 0;
  if (!text && !binary) return fail("unknown X file format");
  // The float size matters to the binary form, where it sets the width of listed values; in text
  // files it is just checked.
  const bool doubles = std::memcmp(bytes + 12, "0064", 4) == 0;
  if (!doubles && std::memcmp(bytes + 12, "0032", 4) != 0) return fail("unknown float size");
  tokens_t tokens;
  const bool tokenized =
      text ? tokenize_text(reinterpret_cast<const char*>(bytes) + 16, reinterpret_cast<const char*>(bytes) + size,
                           tokens, error)
           : tokenize_binary(bytes, 16, size, doubles, tokens, error);
  if (!tokenized) return fail("bad token");
  // A copy, so that templates declared by this file do not reach the next one. The entries are
  // shared pointers to constant templates, which keeps the copy cheap.
  template_map_t templates = standard_templates();
  // The extra templates are a zero-terminated text file with its own 16-byte header; a string no
  // longer than that header adds nothing. They are read after the standard ones and before the
  // file, so they can use the former and be replaced by the latter.
  if (extra_templates && std::strlen(extra_templates) > 16) {
    tokens_t extra;
    const char* begin = extra_templates + 16;
    if (!tokenize_text(begin, begin + std::strlen(begin), extra, error) ||
        !parser_t(extra, templates, nullptr, &standard_names()).run(error))
      return fail("bad extra templates");
  }
  const bool compressed = file.compressed;
  file.binary = binary;
  if (!parser_t(tokens, templates, &file, &standard_names()).run(error)) return fail("bad data");
  file.compressed = compressed;
  return S_OK;
}

}  // namespace host::x
