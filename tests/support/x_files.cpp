/*
 * Makes DirectX .x models for tests: a fixed skinned model, a generator of flat quads, and a
 * converter from the text form to the binary token form. The converter scans the text once,
 * gathering neighbouring numbers of one kind into a list and writing the list out before the next
 * token of another kind. The models are plain text, so the same one can be loaded as it stands or
 * through the converter.
 */
#include "tests/support/x_files.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace test_support {

namespace {

void put16(std::string& out, std::uint16_t v) { out.append(reinterpret_cast<const char*>(&v), 2); }
void put32(std::string& out, std::uint32_t v) { out.append(reinterpret_cast<const char*>(&v), 4); }

// A word's place in the table gives its token number: WORD at place 9 is 40 and array at place 21
// is 52. The empty entries only hold places and are skipped; 0 means an ordinary name.
int keyword(const std::string& w) {
  static const char* kWords[] = {"template", "", "", "", "", "", "", "", "", "WORD", "DWORD", "FLOAT",
                                 "DOUBLE", "CHAR", "UCHAR", "SWORD", "SDWORD", "VOID", "STRING", "UNICODE",
                                 "CSTRING", "array"};
  for (int i = 0; i < 22; ++i)
    if (*kWords[i] && w == kWords[i]) return 31 + i;
  return 0;
}

}  // namespace

std::string x_binary_from_text(const std::string& text) {
  // The first 16 characters are the header, of which only the format field at 8 to 11 changes,
  // "txt " to "bin "; the text must be at least that long.
  std::string out = text.substr(0, 16);
  out.replace(8, 4, "bin ");
  std::vector<std::uint32_t> ints;
  std::vector<float> floats;
  // At most one of the two lists holds numbers at a time, since a number of the other kind flushes
  // first; that keeps the numbers in source order.
  auto flush = [&] {
    if (!ints.empty()) {
      put16(out, 6);
      put32(out, static_cast<std::uint32_t>(ints.size()));
      for (auto v : ints) put32(out, v);
      ints.clear();
    }
    if (!floats.empty()) {
      put16(out, 7);
      put32(out, static_cast<std::uint32_t>(floats.size()));
      for (float f : floats) out.append(reinterpret_cast<const char*>(&f), 4);
      floats.clear();
    }
  };
  const char* p = text.c_str() + 16;
  while (*p) {
    const unsigned char c = static_cast<unsigned char>(*p);
    // Separators get no token and do not end a list: "2; 4; 0,1,2,3;, 3; 1,4,2;;" becomes one list
    // of ten integers.
    if (std::isspace(c) || c == ',' || c == ';') {
      ++p;
      continue;
    }
    if (c == '/' && p[1] == '/') {
      while (*p && *p != '\n') ++p;
      continue;
    }
    if (std::isdigit(c) || c == '-' || (c == '.' && std::isdigit(static_cast<unsigned char>(p[1])))) {
      char* end = nullptr;
      const char* start = p;
      bool real = false;
      // Looks ahead for a point or exponent, since the spelling alone decides the kind:
      // "1.0,0,0,0" gives a list of one float and then a list of three integers.
      for (const char* q = p + 1; *q && (std::isdigit(static_cast<unsigned char>(*q)) || *q == '.' || *q == 'e' ||
                                         *q == 'E' || *q == '-');
           ++q)
        if (*q == '.' || *q == 'e' || *q == 'E') real = true;
      if (real) {
        if (!ints.empty()) flush();
        floats.push_back(std::strtof(start, &end));
      } else {
        if (!floats.empty()) flush();
        ints.push_back(static_cast<std::uint32_t>(std::strtol(start, &end, 10)));
      }
      p = end;
      continue;
    }
    // Whatever follows is not a number, so pending numbers must be written before its token.
    flush();
    if (c == '"') {
      const char* q = std::strchr(p + 1, '"');
      // A string is its token, length and bytes, then a semicolon token (20), written here because
      // the scan drops the semicolons of the source.
      put16(out, 2);
      put32(out, static_cast<std::uint32_t>(q - p - 1));
      out.append(p + 1, q);
      put16(out, 20);
      p = q + 1;
      continue;
    }
    if (c == '<') {
      const char* q = std::strchr(p, '>');
      std::string hex;
      // Keeps the hex digits and drops the dashes, so the 32 digits of a GUID can be cut by
      // position: 8, 4 and 4 as numbers, the last 16 as eight single bytes in order.
      for (const char* h = p + 1; h < q; ++h)
        if (std::isxdigit(static_cast<unsigned char>(*h))) hex += *h;
      put16(out, 5);
      put32(out, static_cast<std::uint32_t>(std::strtoul(hex.substr(0, 8).c_str(), nullptr, 16)));
      put16(out, static_cast<std::uint16_t>(std::strtoul(hex.substr(8, 4).c_str(), nullptr, 16)));
      put16(out, static_cast<std::uint16_t>(std::strtoul(hex.substr(12, 4).c_str(), nullptr, 16)));
      for (int i = 0; i < 8; ++i)
        out.push_back(static_cast<char>(std::strtoul(hex.substr(16 + 2 * i, 2).c_str(), nullptr, 16)));
      p = q + 1;
      continue;
    }
    // The place in this string plus 10 is the token, so '{' is 10 and '.' is 18. '<' is taken by
    // the branch above but must stay here to keep '>' at 17.
    static const char kPunct[] = "{}()[]<>.";
    if (const char* at = std::strchr(kPunct, c)) {
      put16(out, static_cast<std::uint16_t>(10 + (at - kPunct)));
      ++p;
      continue;
    }
    const char* q = p;
    while (*q && (std::isalnum(static_cast<unsigned char>(*q)) || *q == '_' || *q == '-' || *q == '.' ||
                  static_cast<unsigned char>(*q) >= 0x80))
      ++q;
    const std::string word(p, q);
    if (const int k = keyword(word)) {
      put16(out, static_cast<std::uint16_t>(k));
    } else {
      put16(out, 1);
      // A name carries its length and no terminating null, while a keyword is its token alone.
      put32(out, static_cast<std::uint32_t>(word.size()));
      out += word;
    }
    p = q;
  }
  // Writes the numbers of a text that ends in a list.
  flush();
  return out;
}

}  // namespace test_support

namespace test_support {

// Bone1 carries vertices 1, 2 and 4 and Root carries 0 and 3, each with full weight. Bone1 rests
// at x = 1 and its skin matrix moves by -1, so the two cancel at rest. Walk takes Bone1 from x = 1
// to x = 3 over 30 ticks, one second at this rate; Jump holds it at y = 2. Counts stand before
// their lists, so an edit must change both.
const char kSkinnedModelText[] = R"(xof 0303txt 0032
// a skinned quad and triangle
AnimTicksPerSecond { 30; }
Frame Root {
  FrameTransformMatrix { 1.0,0,0,0, 0,1.0,0,0, 0,0,1.0,0, 0,0,0,1.0;; }
  Mesh Body {
    5; 0.0;0.0;0.0;, 1.0;0.0;0.0;, 1.0;1.0;0.0;, 0.0;1.0;0.0;, 2.0;0.0;0.0;;
    2; 4; 0,1,2,3;, 3; 1,4,2;;
    MeshNormals { 1; 0.0;0.0;-1.0;; 2; 4; 0,0,0,0;, 3; 0,0,0;; }
    MeshTextureCoords { 5; 0.0;1.0;, 1.0;1.0;, 1.0;0.0;, 0.0;0.0;, 0.5;0.5;; }
    MeshMaterialList { 2; 2; 0, 1;;
      Material Red { 1.0;0.0;0.0;1.0;; 5.0; 0.0;0.0;0.0;; 0.0;0.0;0.0;; TextureFilename { "body.png"; } }
      Material { 0.0;1.0;0.0;1.0;; 0.0; 0.0;0.0;0.0;; 0.0;0.0;0.0;; }
    }
    XSkinMeshHeader { 1; 1; 2; }
    SkinWeights { "Bone1"; 3; 1, 2, 4; 1.0, 1.0, 1.0;
      1.0,0,0,0, 0,1.0,0,0, 0,0,1.0,0, -1.0,0,0,1.0;; }
    SkinWeights { "Root"; 2; 0, 3; 1.0, 1.0;
      1.0,0,0,0, 0,1.0,0,0, 0,0,1.0,0, 0,0,0,1.0;; }
  }
  Frame Bone1 {
    FrameTransformMatrix { 1.0,0,0,0, 0,1.0,0,0, 0,0,1.0,0, 1.0,0,0,1.0;; }
  }
}
AnimationSet Walk {
  Animation { { Bone1 } AnimationKey { 2; 2; 0; 3; 1.0, 0.0, 0.0;;, 30; 3; 3.0, 0.0, 0.0;;; } }
}
AnimationSet Jump {
  Animation { { Bone1 } AnimationKey { 2; 2; 0; 3; 1.0, 2.0, 0.0;;, 30; 3; 1.0, 2.0, 0.0;;; } }
}
)";

// Each quad is 2 by 2 around (cx, cz) with four vertices of its own, so quad i starts at vertex 4
// * i. An unused quad keeps its vertices and material but gets no face, which leaves the material
// numbers equal to the quad numbers: of three quads with the middle one unused, 12 vertices and 2
// faces remain, with materials 0 and 2.
std::string quads_model_text(const std::vector<quad_t>& quads) {
  std::string vertices, faces, normals, normalFaces, uvs, materials, attributes;
  int v = 0, f = 0;
  for (std::size_t i = 0; i < quads.size(); ++i) {
    const quad_t& q = quads[i];
    const float xs[4] = {q.cx - 1, q.cx + 1, q.cx + 1, q.cx - 1};
    const float zs[4] = {q.cz - 1, q.cz - 1, q.cz + 1, q.cz + 1};
    // Fills the normal up to unit length along z: ny = 0.6 gives nz = 0.8. The max keeps the
    // root's argument from going below zero when ny is beyond 1.
    const float nz = std::sqrt(std::max(0.0f, 1 - q.ny * q.ny));
    for (int k = 0; k < 4; ++k) {
      // std::to_string writes a float with six decimals, so x_binary_from_text also reads a whole
      // coordinate as a float.
      vertices += (v || k ? ", " : "") + std::to_string(xs[k]) + ";" + std::to_string(q.y) + ";" +
                  std::to_string(zs[k]) + ";";
      normals += (v || k ? ", " : "") + std::string("0.0;") + std::to_string(q.ny) + ";" + std::to_string(nz) + ";";
      uvs += (v || k ? ", " : "") + std::string(k == 1 || k == 2 ? "1.0" : "0.0") + ";" +
             (k >= 2 ? "1.0" : "0.0") + ";";
    }
    if (q.used) {
      const std::string face =
          "4; " + std::to_string(v) + "," + std::to_string(v + 1) + "," + std::to_string(v + 2) + "," +
          std::to_string(v + 3) + ";";
      // The comma depends on the faces written so far, not on i, so an unused first quad leaves no
      // leading comma.
      faces += (f ? ", " : "") + face;
      normalFaces += (f ? ", " : "") + face;
      attributes += (f ? ", " : "") + std::to_string(i);
      ++f;
    }
    v += 4;
    materials += "Material " + q.material + " { 1.0;1.0;1.0;0.5;; 0.0; 0.0;0.0;0.0;; 0.0;0.0;0.0;; " +
                 (q.texture.empty() ? "" : "TextureFilename { \"" + q.texture + "\"; } ") + "}\n";
  }
  return "xof 0303txt 0032\nFrame Root {\n FrameTransformMatrix { 1.0,0,0,0, 0,1.0,0,0, 0,0,1.0,0, 0,0,0,1.0;; }\n"
         " Mesh Ground {\n  " +
         std::to_string(v) + "; " + vertices + ";\n  " + std::to_string(f) + "; " + faces + ";\n" +
         "  MeshNormals { " + std::to_string(v) + "; " + normals + "; " + std::to_string(f) + "; " + normalFaces +
         "; }\n  MeshTextureCoords { " + std::to_string(v) + "; " + uvs + "; }\n" + "  MeshMaterialList { " +
         std::to_string(quads.size()) + "; " + std::to_string(f) + "; " + attributes + ";\n" + materials +
         "  }\n }\n}\n";
}

}  // namespace test_support
