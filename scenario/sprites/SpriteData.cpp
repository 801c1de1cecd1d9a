/*
 * Turns the bytes of a sprite-animation file into one shared, reference-counted record. Load first
 * looks for a listed record of the same path; otherwise it reads the file, runs Parse and then
 * LoadTextures, and lists the record only if both succeed. Parse walks the sections in file order,
 * since in versions without a section table each one starts where the last ended. Compile then
 * appends every animation text to one block of 16-bit words, which animations refer to by index.
 * The last Release deletes the record, and its destructor takes it off the list.
 */
#include "scenario/sprites/SpriteData.h"

#include <algorithm>
#include <cstring>

#include "base/float_cast.h"
#include "base/inside_name.h"
#include "base/log_print.h"
#include "core/sound/sound.h"
#include "host/text/text.h"
#include "platform/d3d/d3d_font.h"
#include "platform/d3d/d3d_plane.h"
#include "platform/d3d/d3d_texture.h"
#include "platform/files/file_access.h"
#include "platform/files/little_endian.h"
#include "platform/files/local_memory.h"
#include "platform/sound/DirectSound.h"

namespace {

std::uint16_t U16(const std::uint8_t* p) { return Read16(p); }
std::uint32_t U32(const std::uint8_t* p) { return Read32(p); }
std::int32_t I32(const std::uint8_t* p) { return static_cast<std::int32_t>(Read32(p)); }
// Copies the bits instead of casting the integer, since a cast would convert its value to the
// nearest float.
float F32(const std::uint8_t* p) {
  const std::uint32_t bits = Read32(p);
  float f;
  std::memcpy(&f, &bits, 4);
  return f;
}

bool IsDigit(std::uint8_t c) { return c >= '0' && c <= '9'; }
std::uint8_t Lower(std::uint8_t c) { return c >= 'A' && c <= 'Z' ? static_cast<std::uint8_t>(c + 32) : c; }

std::string UpperAscii(std::string_view text) {
  std::string out(text);
  for (char& c : out)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
  return out;
}

// A NUL-terminated text of at most `limit` bytes.
std::string FixedText(const std::uint8_t* p, std::size_t limit) {
  // A field filled to its last byte has no NUL; its text is then all `limit` bytes.
  const void* nul = std::memchr(p, 0, limit);
  const std::size_t n = nul ? static_cast<std::size_t>(static_cast<const std::uint8_t*>(nul) - p) : limit;
  return std::string(reinterpret_cast<const char*>(p), n);
}

// The animation texts' numbers: an optional '-', digits and an optional
// decimal point with more digits. Reads nothing (and gives 0) where none
// starts.
double ReadNumber(const std::uint8_t* text, std::size_t length, std::size_t& i) {
  // On return i stands behind what was read. A lone '-' or '.' is passed over too and gives 0.
  bool negative = false;
  if (i < length && text[i] == '-') {
    negative = true;
    ++i;
  }
  double value = 0;
  while (i < length && IsDigit(text[i])) value = value * 10 + (text[i++] - '0');
  if (i < length && text[i] == '.') {
    ++i;
    // Each further digit weighs a tenth of the one before: "12.25" gives 12, then 12.2, then
    // 12.25.
    double scale = 0.1;
    for (; i < length && IsDigit(text[i]); ++i, scale *= 0.1) value += (text[i] - '0') * scale;
  }
  return negative ? -value : value;
}

// Holds plain pointers that own nothing: Load adds a record and the destructor removes it, so no
// entry outlives its record.
std::vector<SpriteData*>& DataList() {
  static std::vector<SpriteData*> list;
  return list;
}

}  // namespace

SpriteData::SpriteData() = default;

SpriteData::~SpriteData() {
  auto& list = DataList();
  // A record whose load failed was never listed; remove then finds nothing and the erase is empty.
  list.erase(std::remove(list.begin(), list.end(), this), list.end());
}

const std::vector<SpriteData*>& SpriteData::List() { return DataList(); }

std::int32_t SpriteData::Release() {
  // The count is kept in a local because the object may be gone by the time it is returned.
  const std::int32_t left = --refCount;
  if (left <= 0) delete this;
  return left;
}

SpriteData* SpriteData::Load(const char* path, int mipLevels) {
  if (!path) return nullptr;
  // A record found here keeps the textures made at its first load; mipLevels has no effect on it.
  for (SpriteData* d : DataList()) {
    if (!host::text::equal_no_case(d->path, path)) continue;
    d->AddRef();
    return d;
  }
  DWORD size = 0;
  void* bytes = LoadFileA(path, &size, 0);
  if (!bytes) return nullptr;
  auto data = std::make_unique<SpriteData>();
  // Set before Parse, because Fail logs this path.
  data->path = path;
  const bool ok = data->Parse(static_cast<const std::uint8_t*>(bytes), size) && data->LoadTextures(mipLevels);
  // Runs on success and failure alike. Parse copies everything it keeps into strings and vectors,
  // so nothing points into these bytes afterwards.
  LocalFree(bytes);
  if (!ok) return nullptr;
  // Listed while the unique_ptr still owns the record, so an exception from push_back would free
  // it. The initial count of 1 becomes the caller's reference.
  DataList().push_back(data.get());
  return data.release();
}

// Gives false every time, so a check can log and leave in one return statement.
bool SpriteData::Fail(const char* why) const {
  print_log("ISprite::Load: %s \"%s\"", why, path.c_str());
  return false;
}

bool SpriteData::Parse(const std::uint8_t* bytes, std::size_t size) {
  // Subtracts instead of adding offset and length, so huge values from the file cannot wrap
  // around. With size 100, offset 90 and length 20, the test is 20 <= 10 and fails.
  auto fits = [size](std::size_t offset, std::size_t length) { return offset <= size && length <= size - offset; };
  if (size < 12) return Fail("shorter than a sprite header");
  int version = -1;
  if (std::memcmp(bytes, "SPA", 3) == 0 && bytes[3] >= '2' && bytes[3] <= '5') {
    spatial = false;
    version = bytes[3] - '0';
  } else if (std::memcmp(bytes, "SPX", 3) == 0 && (bytes[3] == '0' || (bytes[3] >= '3' && bytes[3] <= '5'))) {
    spatial = true;
    version = bytes[3] == '0' ? 2 : bytes[3] - '0';  // "SPX0" is laid out as version 2
  } else {
    return Fail("not a sprite file of a known version");
  }
  // The counts are read as signed 16-bit numbers, so 0xFFFF becomes -1 and is refused below,
  // before it can size anything.
  textureCount = static_cast<std::int16_t>(U16(bytes + 4));
  cellCount = static_cast<std::int16_t>(U16(bytes + 6));
  groupCount = static_cast<std::int16_t>(U16(bytes + 8));
  animationCount = static_cast<std::int16_t>(U16(bytes + 10));
  if (textureCount < 0 || cellCount < 0 || groupCount < 0 || animationCount < 0) return Fail("negative count");
  if (textureCount > kSpriteTextureLimit) return Fail("more than 256 textures");

  std::size_t at = 12;  // the sections in order, without an offset table
  std::size_t textureAt = 0, groupAt = 0, cellAt = 0, partAt = 0, animationAt = 0;
  // Version 5 gives each section's place in a table behind the header. The table's first four
  // bytes, at 12, are not read.
  if (version == 5) {
    if (!fits(12, 24)) return Fail("section table outside the file");
    textureAt = U32(bytes + 16);
    groupAt = U32(bytes + 20);
    cellAt = U32(bytes + 24);
    partAt = U32(bytes + 28);
    animationAt = U32(bytes + 32);
  } else {
    textureAt = at;
  }

  // Textures.
  if (!fits(textureAt, static_cast<std::size_t>(textureCount) * 256)) return Fail("textures outside the file");
  // Sized once before the loop, so the reference to each name stays valid while its entry is
  // filled.
  textures.resize(static_cast<std::size_t>(textureCount));
  for (int i = 0; i < textureCount; ++i) {
    const std::uint8_t* entry = bytes + textureAt + static_cast<std::size_t>(i) * 256;
    const std::string& name = textures[static_cast<std::size_t>(i)].name = FixedText(entry, 252);
    // A texture is read beside the sprite file, in the data folder or its
    // archives: a name that climbs out of that folder or is absolute is refused.
    if (!ostrel::stays_inside_folder(name))
      return Fail(("texture name \"" + name + "\" leaves the data folder in").c_str());
    textures[static_cast<std::size_t>(i)].blend = I32(entry + 252);
  }
  if (version != 5) groupAt = textureAt + static_cast<std::size_t>(textureCount) * 256;

  // Group lists.
  groups.assign(static_cast<std::size_t>(groupCount), {});
  // Version 2 has no group lists: the groups stay empty, `at` does not move, and the cells start
  // right here.
  at = groupAt;
  if (version == 3) {
    if (!fits(at, static_cast<std::size_t>(groupCount) * 8)) return Fail("group lists outside the file");
    for (auto& g : groups) {
      const std::int32_t a = I32(bytes + at), b = I32(bytes + at + 4);
      at += 8;
      // 0x7FFF7FFF marks an empty slot. An empty first slot leaves the whole group empty, whatever
      // the second holds.
      if (a == 0x7FFF7FFF) continue;
      g.push_back(a);
      if (b != 0x7FFF7FFF) g.push_back(b);
    }
  } else if (version >= 4) {
    for (auto& g : groups) {
      if (!fits(at, 4)) return Fail("group list outside the file");
      const std::int32_t n = I32(bytes + at);
      at += 4;
      // The sign is tested before the cast, which would turn a negative count into a huge one. The
      // size check also comes before reserve, so a count cannot claim more memory than the file
      // has data for.
      if (n < 0 || !fits(at, static_cast<std::size_t>(n) * 4)) return Fail("group list outside the file");
      g.reserve(static_cast<std::size_t>(n));
      for (std::int32_t k = 0; k < n; ++k, at += 4) g.push_back(I32(bytes + at));
    }
  }
  if (version != 5) cellAt = at;

  // Cells.
  if (!fits(cellAt, static_cast<std::size_t>(cellCount) * 16)) return Fail("cells outside the file");
  cells.resize(static_cast<std::size_t>(cellCount));
  for (int i = 0; i < cellCount; ++i) {
    const std::uint8_t* c = bytes + cellAt + static_cast<std::size_t>(i) * 16;
    SpriteCell& cell = cells[static_cast<std::size_t>(i)];
    cell.texture = U16(c);
    cell.frame = U16(c + 2);
    const std::int16_t x = static_cast<std::int16_t>(U16(c + 4)), y = static_cast<std::int16_t>(U16(c + 6));
    const std::int16_t w = static_cast<std::int16_t>(U16(c + 8)), h = static_cast<std::int16_t>(U16(c + 10));
    cell.left = x;
    cell.top = y;
    // The file stores width and height, the cell stores edges: x 32 and width 16 give right 48.
    // The sum is made in int and cannot overflow.
    cell.right = x + w;
    cell.bottom = y + h;
    cell.offsetX = static_cast<std::int16_t>(U16(c + 12));
    cell.offsetY = static_cast<std::int16_t>(U16(c + 14));
  }
  if (version != 5) animationAt = cellAt + static_cast<std::size_t>(cellCount) * 16;
  // Must come after the cells are filled and before the part records, which look up their cells
  // through FrameCells. Cell frames must not change afterwards without a new index.
  IndexFrames();

  // Part records: each one names a cell by its frame and its place in it.
  if (version == 5 && partAt != 0) {
    if (!fits(partAt, 4)) return Fail("part records outside the file");
    const std::int32_t n = I32(bytes + partAt);
    if (n < 0 || !fits(partAt + 4, static_cast<std::size_t>(n) * 28)) return Fail("part records outside the file");
    for (std::int32_t k = 0; k < n; ++k) {
      const std::uint8_t* r = bytes + partAt + 4 + static_cast<std::size_t>(k) * 28;
      const std::uint16_t frame = static_cast<std::uint16_t>(U16(r));
      const auto [first, last] = FrameCells(frame);
      // A frame without cells has no first index to read.
      if (first == last) continue;
      // The place counts on from the frame's first cell in the file. If frame 7 has cells 10 to
      // 12, place 2 is cell 12, while place 3 is cell 13 of another frame and the record is
      // skipped.
      const std::size_t index = *first + static_cast<std::size_t>(U16(r + 2));
      if (index >= cells.size() || cells[index].frame != frame) continue;
      SpriteCell& cell = cells[index];
      cell.pitch = F32(r + 4);
      cell.yaw = F32(r + 8);
      cell.roll = F32(r + 12);
      cell.scaleX = F32(r + 16);
      cell.scaleY = F32(r + 20);
      cell.extra = F32(r + 24);
    }
  }

  // Animations, compiled into one block.
  if (!fits(animationAt, static_cast<std::size_t>(animationCount) * 36)) return Fail("animations outside the file");
  animations.resize(static_cast<std::size_t>(animationCount));
  for (int i = 0; i < animationCount; ++i) {
    const std::uint8_t* entry = bytes + animationAt + static_cast<std::size_t>(i) * 36;
    SpriteAnimation& a = animations[static_cast<std::size_t>(i)];
    a.name = FixedText(entry, 32);
    // The text's place counts from the start of the file, not from the animation section.
    const std::size_t textAt = U16(entry + 32), textLength = U16(entry + 34);
    if (!fits(textAt, textLength)) return Fail("animation text outside the file");
    if (!Compile(bytes + textAt, textLength, a)) return false;
    names_.emplace(UpperAscii(a.name), i);  // the first of equal names stays
  }
  block.shrink_to_fit();
  return true;
}

bool SpriteData::LoadTextures(int mipLevels) {
  // The length of the folder part: "sprites/a.spr" gives 8, so texture names are put behind
  // "sprites/".
  const std::size_t folder = static_cast<std::size_t>(D3DPathFileName(path.c_str()) - path.c_str());
  // The level count reaches texture creation through a global, so it is saved here and restored
  // below. A failure leaves the loop by break, not return, so that the restore still runs.
  const UINT saved = g_TextureMipLevels;
  g_TextureMipLevels = g_MipMap && mipLevels > 0 ? static_cast<UINT>(mipLevels) : 1;
  bool ok = true;
  for (SpriteTexture& t : textures) {
    const std::string file = path.substr(0, folder) + t.name;
    D3DTexture* texture = nullptr;
    if (FAILED(D3DTexture::Get(file.c_str(), &texture, 0, 0, D3DFMT_UNKNOWN, D3DPOOL_MANAGED)) || !texture) {
      print_log("ISprite::Load: texture \"%s\" of \"%s\" cannot be made", file.c_str(), path.c_str());
      ok = false;
      break;
    }
    t.texture = com_ptr<D3DTexture>::attach(texture);
  }
  g_TextureMipLevels = saved;
  return ok;
}

int SpriteData::AddSound(const std::string& name) {
  // -1 tells Compile to leave the cue out. A missing sound device, a missing sound or a full table
  // therefore doesn't fail the load.
  if (!g_DirectSound || sounds.size() >= kSpriteSoundLimit) return -1;
  auto buffer = ostrel::sound::get_buffer(1, name.c_str(), false);
  if (!buffer) return -1;
  // Both lists grow together, so one index serves name and buffer.
  soundNames.push_back(name);
  sounds.push_back(std::move(buffer));
  return static_cast<int>(sounds.size()) - 1;
}

// Translates one animation text into program words at the end of the block. In a plane file "s50
// p1-3 m4,0" becomes kSpriteTime 50, kSpriteList 1 2 3 kSpriteListEnd, kSpriteMove 4 0,
// kSpriteEnd, with totalMs 150 and frameCount 3.
bool SpriteData::Compile(const std::uint8_t* text, std::size_t length, SpriteAnimation& a) {
  // The length word, then the name with its NUL padded to whole words.
  a.block = static_cast<std::uint32_t>(block.size());
  block.push_back(0);
  std::string name = a.name;
  name.push_back('\0');
  // "run" with its NUL fills two words; "walk" with its NUL is five bytes and gets a sixth to fill
  // three.
  if (name.size() % 2) name.push_back('\0');
  for (std::size_t k = 0; k < name.size(); k += 2)
    block.push_back(static_cast<std::uint16_t>(static_cast<std::uint8_t>(name[k]) |
                                               (static_cast<std::uint8_t>(name[k + 1]) << 8)));
  a.program = static_cast<std::uint32_t>(block.size());

  const auto tooLong = [this] { return block.size() * 2 > kSpriteBlockLimit; };
  std::int64_t totalMs = 0, frames = 0;
  std::uint16_t frameMs = 20;
  std::int32_t listFrames = -1;  // frames of the list just ended; -1: the last command was no list
  bool dropped = false;
  std::size_t i = 0;
  while (i < length && !dropped) {
    const std::uint8_t c = text[i];
    if (c < 0x21 || c == ',') {
      ++i;
      continue;
    }
    const std::uint8_t command = Lower(c);
    ++i;
    if (command == 's') {
      // The number must follow the letter directly: "s 50" reads 0 here, and the '5' is then taken
      // as an unknown command.
      frameMs = static_cast<std::uint16_t>(ostrel::saturate_to_int32(ReadNumber(text, length, i)));
      block.push_back(kSpriteTime);
      block.push_back(frameMs);
      listFrames = -1;
    } else if (command == 'p') {
      block.push_back(kSpriteList);
      std::int32_t listed = 0;
      std::int32_t previous = 0;
      auto listFrame = [&](std::int32_t frame) {
        // A number outside the range adds no word and counts neither as a frame nor as time.
        if (frame < 0 || frame >= kSpriteFirstWord) return;  // reserved for the program words
        block.push_back(static_cast<std::uint16_t>(frame));
        ++listed;
        totalMs += frameMs;
      };
      while (i < length) {
        const std::uint8_t e = text[i];
        const std::uint8_t lower = Lower(e);
        // Only spaces and commas separate entries. Another control byte, such as a line break,
        // ends the list.
        if (e == ' ' || e == ',') {
          ++i;
        } else if (IsDigit(e)) {
          previous = ostrel::saturate_to_int32(ReadNumber(text, length, i));
          listFrame(previous);
        } else if (e == '-') {
          ++i;
          // The range's first end was already listed as a number, so "5-8" adds 6, 7 and 8. A
          // falling range adds nothing, but its end still becomes `previous`.
          const std::int32_t last = ostrel::saturate_to_int32(ReadNumber(text, length, i));
          // The words a range would add, counted from its ends before any is
          // walked: a range of two billion frames is refused, not walked.
          const std::int64_t count = std::max<std::int64_t>(0, static_cast<std::int64_t>(last) - previous);
          if ((static_cast<std::int64_t>(block.size()) + count) * 2 > static_cast<std::int64_t>(kSpriteBlockLimit))
            return Fail("compiled animations above 64 KB");
          // The counter is 64 bits wide so that stepping past a last frame of INT32_MAX cannot
          // overflow.
          for (std::int64_t f = static_cast<std::int64_t>(previous) + 1; f <= last && !tooLong(); ++f)
            listFrame(static_cast<std::int32_t>(f));
          previous = last;
        } else if (e == '(') {
          const std::size_t open = i + 1;
          // Room for the longest name and its closing parenthesis, cut at the end of the text so
          // that the search never reads beyond it.
          const std::size_t window = std::min(length - open, kSpriteSoundNameLimit + 1);
          const void* close = std::memchr(text + open, ')', window);
          if (!close) return Fail("sound cue longer than 63 bytes or without its closing parenthesis");
          const std::size_t end = static_cast<std::size_t>(static_cast<const std::uint8_t*>(close) - text);
          const int sound = AddSound(std::string(reinterpret_cast<const char*>(text + open), end - open));
          if (sound >= 0) {
            block.push_back(kSpriteSound);
            block.push_back(static_cast<std::uint16_t>(sound));
          }
          i = end + 1;
        } else if (lower >= 'a' && lower <= 'z' && lower != 'm' && lower != 'n' && lower != 'p' && lower != 's') {
          block.push_back(kSpriteLetter);
          block.push_back(static_cast<std::uint16_t>(lower - 'a'));
          ++i;
        } else {
          break;  // m, n, p, s or any other byte: the list ends
        }
        if (tooLong()) return Fail("compiled animations above 64 KB");
      }
      block.push_back(kSpriteListEnd);
      frames += listed;
      listFrames = listed;
    } else if (command == 'm') {
      float values[3] = {0, 0, 0};
      const int count = spatial ? 3 : 2;
      for (int k = 0; k < count; ++k) {
        if (k > 0)
          while (i < length && (text[i] == ' ' || text[i] == ',')) ++i;
        values[k] = static_cast<float>(ReadNumber(text, length, i));
      }
      // A move spreads over the list just before it; without one it has
      // nothing to divide by and is left out.
      if (listFrames > 0) {
        block.push_back(kSpriteMove);
        if (spatial) {
          for (float v : values) {
            std::uint32_t bits;
            std::memcpy(&bits, &v, 4);
            // Low half first: 1.0 is 0x3F800000 and is stored as 0x0000, 0x3F80.
            block.push_back(static_cast<std::uint16_t>(bits & 0xFFFF));
            block.push_back(static_cast<std::uint16_t>(bits >> 16));
          }
        } else {
          // Negative values keep their 16-bit pattern, so -3 is stored as 0xFFFD, the same word as
          // kSpriteList. A reader must therefore step over operands by their count and cannot
          // search the block for command words.
          block.push_back(static_cast<std::uint16_t>(ostrel::saturate_to_int32(values[0])));
          block.push_back(static_cast<std::uint16_t>(ostrel::saturate_to_int32(values[1])));
        }
      }
      // A list takes one move; a second 'm' straight after the first finds no list and is left
      // out.
      listFrames = -1;
    } else {
      dropped = true;  // an unknown command ends the text and drops what it compiled
    }
    if (tooLong()) return Fail("compiled animations above 64 KB");
  }
  // Cuts back to the first program word. The length word and the name stay, so the animation can
  // still be found, with kSpriteEnd as its whole program.
  if (dropped) block.resize(a.program);
  block.push_back(kSpriteEnd);
  if (tooLong()) return Fail("compiled animations above 64 KB");
  // Fills the word reserved at the start. The length is in bytes and covers itself, the name and
  // kSpriteEnd: 14 words give 28.
  block[a.block] = static_cast<std::uint16_t>((block.size() - a.block) * 2);
  // Summed in 64 bits and capped here, so a long animation cannot turn negative.
  a.totalMs = static_cast<std::int32_t>(std::min<std::int64_t>(totalMs, INT32_MAX));
  a.frameCount = static_cast<std::int32_t>(frames);
  return true;
}

void SpriteData::IndexFrames() {
  byFrame_.resize(cells.size());
  for (std::size_t k = 0; k < cells.size(); ++k) byFrame_[k] = static_cast<std::uint32_t>(k);
  // The sort must be stable, because equal frames have to keep file order. Cells with frames 2, 1,
  // 2 give the order 1, 0, 2.
  std::stable_sort(byFrame_.begin(), byFrame_.end(),
                   [this](std::uint32_t a, std::uint32_t b) { return cells[a].frame < cells[b].frame; });
}

// Returns a half-open range found by binary search, which relies on the order made by IndexFrames;
// both ends are equal when the frame has no cells. The pointers lead into byFrame_ and hold until
// it is rebuilt.
std::pair<const std::uint32_t*, const std::uint32_t*> SpriteData::FrameCells(std::uint16_t frame) const {
  const auto less = [this](std::uint32_t index, std::uint16_t f) { return cells[index].frame < f; };
  const auto first = std::lower_bound(byFrame_.begin(), byFrame_.end(), frame, less);
  auto last = first;
  while (last != byFrame_.end() && cells[*last].frame == frame) ++last;
  // Built from data() plus a distance, because the end iterator must not be dereferenced to get a
  // pointer.
  return {byFrame_.data() + (first - byFrame_.begin()), byFrame_.data() + (last - byFrame_.begin())};
}

int SpriteData::FindAnimation(std::string_view name) const {
  const auto it = names_.find(UpperAscii(name));
  return it == names_.end() ? -1 : it->second;
}
