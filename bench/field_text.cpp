// The field's keyword text: a 1 MB material extension parsed as it is and
// with a "// x" comment line after every line. Comment lines are skipped
// from where they are, so the commented text costs about its extra bytes,
// not a walk from the start of the text per comment.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>

#include "bench/paired_timing.h"
#include "field/material_extension.h"

namespace {

using Clock = std::chrono::steady_clock;

// Sections of a stage's extension file until the text holds `bytes`.
std::string MakeExtension(std::size_t bytes, bool commented) {
  static const char* const kLines[] = {
      "@texture floor%05d.png", "@blend alpha", "@layer 3",           "@trans 0.5 128 1",
      "@water 0.1 0.05",        "@scroll 1 0.1 0.2 0.3", "@zwrite false", "@caster 0",
  };
  std::string plain, out;
  char line[64];
  for (int section = 0; plain.size() < bytes; ++section) {
    for (const char* l : kLines) {
      std::snprintf(line, sizeof line, l, section);
      plain += line;
      plain += "\r\n";
      out += line;
      out += commented ? "\r\n// x\r\n" : "\r\n";
    }
  }
  return out;
}

// The best of `runs` parses, in milliseconds.
double ParseMs(const std::string& text, int runs, std::size_t& records) {
  double best = 1e300;
  for (int i = 0; i < runs; ++i) {
    CXFileExtend loader;
    const Clock::time_point start = Clock::now();
    if (!loader.LoadMemory(text.data(), text.size())) std::fprintf(stderr, "the text did not parse\n");
    best = std::min(best, bench::MsSince(start));
    records = loader.Records().size();
  }
  return best;
}

}  // namespace

int main(int argc, char** argv) {
  bool quick = false;
  for (int i = 1; i < argc; ++i) quick = quick || std::strcmp(argv[i], "--short") == 0;
  const std::size_t bytes = quick ? 16 * 1024 : 1024 * 1024;
  const int runs = quick ? 1 : 5;
  const std::string plain = MakeExtension(bytes, false);
  const std::string commented = MakeExtension(bytes, true);
  std::size_t plain_records = 0, commented_records = 0;
  const double plain_ms = ParseMs(plain, runs, plain_records);
  const double commented_ms = ParseMs(commented, runs, commented_records);
  if (plain_records != commented_records) {
    std::fprintf(stderr, "the comments changed the records: %zu and %zu\n", plain_records, commented_records);
    return 1;
  }
  std::printf("sections=%zu plain_bytes=%zu commented_bytes=%zu\n", plain_records, plain.size(), commented.size());
  std::printf("plain_ms=%.3f\n", plain_ms);
  std::printf("commented_ms=%.3f\n", commented_ms);
  std::printf("comment_ratio=%.3f\n", commented_ms / plain_ms);
  return 0;
}
