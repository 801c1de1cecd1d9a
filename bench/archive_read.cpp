// Archive read throughput: every entry of a ~220 MB archive of mixed entries
// (small scripts to multi-megabyte pictures) read through LoadFileW, against
// plain zlib inflating the same streams from memory into preallocated
// buffers; and the time to mount and index an archive of 100,000 entries.
#include <zlib.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "base/log_print.h"
#include "host/fs/fs.h"
#include "host/text/text.h"
#include "platform/files/file_access.h"
#include "platform/files/local_memory.h"
#include "platform/files/pak_archive.h"
#include "platform/files/pak_format.h"
#include "bench/paired_timing.h"
#include "bench/short_run.h"

namespace {

using Clock = std::chrono::steady_clock;

// A 64-bit linear congruential generator: the multiply and add wrap modulo 2^64, so one seed gives
// the same entry sizes and bytes on every run.
struct Rng {
  unsigned long long s;
  unsigned Next() {
    s = s * 6364136223846793005ull + 1442695040888963407ull;
    // The low bits of such a generator repeat after short periods, so only the top 31 are handed
    // out, a value from 0 to 2^31 - 1.
    return static_cast<unsigned>(s >> 33);
  }
};

// Script-like text: words from a small vocabulary with numbers mixed in.
std::string Script(Rng& rng, std::size_t size) {
  static const char* words[] = {"local ", "function ", "end\n", "if ", "then ", "return ", "self.",
                                "hp ", "= ", "+ ", "message(", ")\n", "wait(", "\"", "battle_", "0"};
  std::string s;
  while (s.size() < size) {
    // The 16 has to match the number of words in the table: a larger one would read past its end.
    s += words[rng.Next() % 16];
    if (rng.Next() % 5 == 0) s += std::to_string(rng.Next() % 1000);
  }
  // The last word or number may overrun the size asked for; the cut makes the length exact.
  s.resize(size);
  return s;
}

// Picture-like bytes: smooth gradients with sparse noise.
std::string Picture(Rng& rng, std::size_t size) {
  std::string s(size, '\0');
  const std::size_t width = 1024 * 4;
  const unsigned phase = rng.Next();
  for (std::size_t i = 0; i < size; ++i) {
    const std::size_t x = i % width, y = i / width;
    const unsigned r = rng.Next();
    // A row is 4096 bytes, 1024 pixels of four. The gradient rises by one every 8 bytes and every
    // 4 rows, and each byte of a pixel sits 64 above the one before: at x = 9, y = 4 it is 1 + 1 +
    // 64 plus the phase, of which the cast keeps the low 8 bits. About one byte in four has its
    // low four bits disturbed.
    s[i] = static_cast<char>(((x >> 3) + (y >> 2) + phase + (i & 3) * 64) ^ ((r & 3) == 0 ? (r >> 8) & 15 : 0));
  }
  return s;
}

bool WriteArchive(const std::string& path, const PakWriter& writer) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  const std::string bytes = writer.Finish();
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  return out.good();
}

// The folder must end in a slash, since the wildcard is appended as it stands.
std::wstring Pattern(const std::string& folder) {
  return host::text::cp932_to_wide(host::fs::to_program_path(folder)) + L"*.pak";
}

}  // namespace

int main(int argc, char** argv) {
  const bool short_run = bench::ShortRun(argc, argv);
  const std::size_t archive_bytes = short_run ? std::size_t{4} << 20 : std::size_t{220} << 20;
  const int rounds = short_run ? 1 : 3;
  const int index_entries = short_run ? 1000 : 100000;
  log_enabled = 0;
  std::string base = (std::filesystem::temp_directory_path() / "solmarch-bench-XXXXXX").string();
  if (!::mkdtemp(base.data())) return 1;
  // The slash comes only now because mkdtemp needs the template to end in its six X's, which it
  // replaces in place.
  base += "/";
  // Both archives are called game00.pak, so each has its own folder and a mount pattern finds just
  // one of them.
  const std::string mixedDir = base + "mixed/", manyDir = base + "many/";
  host::fs::create_folders(mixedDir);
  host::fs::create_folders(manyDir);
  host::fs::set_folder_override(host::fs::folder_t::data, mixedDir);

  // The mixed archive.
  Rng rng{42};
  PakWriter mixed;
  std::vector<std::string> names;
  std::size_t total = 0, largest = 0;
  // The loop stops once the total reaches the target, so it may overshoot by part of one entry,
  // less than 8 MiB.
  for (int i = 0; total < archive_bytes; ++i) {
    // Of every ten entries six are scripts of 64 to 8255 bytes, three are data of 16384 to 278527
    // bytes and one is a picture of 1 MiB to just under 8 MiB, so pictures make up most of the
    // bytes.
    const unsigned kind = i % 10;
    std::string name, data;
    if (kind < 6) {
      name = "script\\s" + std::to_string(i) + ".lua";
      data = Script(rng, 64 + rng.Next() % 8192);
    } else if (kind < 9) {
      name = "data\\d" + std::to_string(i) + ".dat";
      data = Script(rng, 16384 + rng.Next() % (256 << 10));
    } else {
      name = "bmp\\p" + std::to_string(i) + ".png";
      data = Picture(rng, (1 << 20) + rng.Next() % (7 << 20));
    }
    mixed.AddFile(name, data.data(), data.size(), 1);
    names.push_back(name);
    total += data.size();
    largest = std::max(largest, data.size());
  }
  if (!WriteArchive(mixedDir + "game00.pak", mixed)) return 1;
  std::printf("mixed archive: %zu entries, %.1f MB inflated, %.1f MB stored\n", names.size(),
              total / 1048576.0, mixed.DataSize() / 1048576.0);

  if (!PakMount(Pattern(mixedDir).c_str())) return 1;
  // Indexing has to be over before the clock starts, or the first round's reads would share the
  // time with it.
  PakWaitIndexed();

  // Engine: every entry through LoadFileW (loose-file check, look-up, read, inflate).
  std::vector<std::wstring> wideNames;
  // Names are converted ahead of the rounds, so the engine's time holds no text conversion.
  for (const std::string& n : names) wideNames.push_back(host::text::cp932_to_wide(n));
  // The same streams for plain zlib, from memory into one preallocated buffer.
  std::string archive;
  host::fs::read_file(mixedDir + "game00.pak", archive);
  PakImage image;
  std::string error;
  if (!image.Open(archive, error)) return 1;
  // The entries' data is taken to be the last part of the archive: with 1000 bytes in all and 900
  // of data it starts at 100. Each record's dataOffset counts from there.
  const std::size_t dataStart = archive.size() - mixed.DataSize();
  std::vector<unsigned char> out(largest);

  // Rounds alternate so both sides see the same machine load; the best counts.
  double engineSeconds = 1e9, zlibSeconds = 1e9;
  for (int round = 0; round < rounds; ++round) {
    auto start = Clock::now();
    std::size_t bytes = 0;
    for (const std::wstring& n : wideNames) {
      DWORD size = 0;
      void* block = LoadFileW(n.c_str(), &size, 0);
      if (block == nullptr) return 1;
      bytes += size;
      // The caller owns the block. Freeing it inside the timed loop charges the engine for the
      // release and keeps one entry in memory at a time.
      LocalFree(block);
    }
    engineSeconds = std::min(engineSeconds, bench::MsSince(start) / 1e3);
    // A round that delivered a different number of bytes ends the program, so no speed is printed
    // for incomplete reads.
    if (bytes != total) return 1;

    start = Clock::now();
    bytes = 0;
    for (const auto& file : image.Files()) {
      // Zeroed allocator fields make zlib use its own default allocation functions.
      z_stream z{};
      // Negative window bits mean a raw deflate stream with a 32 KB window and no zlib header or
      // checksum.
      inflateInit2(&z, -15);
      z.next_in = reinterpret_cast<Bytef*>(archive.data() + dataStart + file.record->dataOffset);
      z.avail_in = file.record->StoredBytes();
      z.next_out = out.data();
      z.avail_out = static_cast<uInt>(out.size());
      // One call is enough because the whole input is in memory and the buffer holds the largest
      // entry; the byte total after the loop shows up a stream that fell short.
      inflate(&z, Z_FINISH);
      bytes += z.total_out;
      inflateEnd(&z);
    }
    zlibSeconds = std::min(zlibSeconds, bench::MsSince(start) / 1e3);
    if (bytes != total) return 1;
  }
  PakUnmountAll();

  // Mount and index 100,000 entries in 100 folders.
  PakWriter many;
  for (int i = 0; i < index_entries; ++i) {
    char name[64];
    // Entry 12345 becomes script\f045\entry12345.lua, so a full run puts 1000 entries in each
    // folder.
    std::snprintf(name, sizeof name, "script\\f%03d\\entry%05d.lua", i % 100, i);
    // The content is just the first 8 characters of the name, the same for every entry; only the
    // index matters here and the data is not read back.
    many.AddFile(name, name, 8, 1);
  }
  if (!WriteArchive(manyDir + "game00.pak", many)) return 1;
  host::fs::set_folder_override(host::fs::folder_t::data, manyDir);
  double mountSeconds = 1e9, firstMountSeconds = 0;
  for (int round = 0; round < rounds; ++round) {
    const auto start = Clock::now();
    if (!PakMount(Pattern(manyDir).c_str())) return 1;
    PakWaitIndexed();
    mountSeconds = std::min(mountSeconds, bench::MsSince(start) / 1e3);
    // In round 0 the minimum is still that round's own time, so this keeps the first mount apart
    // from the best.
    if (round == 0) firstMountSeconds = mountSeconds;
    PakUnmountAll();
  }
  std::filesystem::remove_all(base);

  // Both speeds divide the inflated size by the best round, so a ratio below 1 means the engine is
  // slower than plain zlib: 400 against 500 MB/s gives 0.8.
  const double engine = total / 1048576.0 / engineSeconds;
  const double zlib = total / 1048576.0 / zlibSeconds;
  std::printf("engine LoadFileW: %.1f MB/s\n", engine);
  std::printf("plain zlib inflate: %.1f MB/s\n", zlib);
  std::printf("mount and index %d entries: %.1f ms best, %.1f ms first (goal < 150 for 100000)\n", index_entries,
              mountSeconds * 1000, firstMountSeconds * 1000);
  std::printf("ratio=%.3f\n", engine / zlib);
  return 0;
}
