/*
 * Keeps a slot's two files, body and BMP thumbnail, together while slots are copied, swapped or
 * deleted, and stores a 132-byte block between each picture's headers and pixels. BlockPlace works
 * out from the headers where that block belongs, and both insertion and lookup depend on it. Copy
 * and swap first save the old files under work names, then retag thumbnail copies for their new
 * slot number, and only then overwrite the slots. If a step after the backups fails, the backups
 * are copied back. The slot directory is changed through Entry once the files have settled.
 */
#include "scenario/save/SlotFiles.h"

#include <algorithm>
#include <cstring>

#include "base/log_print.h"
#include "base/sys_helpers.h"
#include "host/fs/fs.h"
#include "host/gpu/image/d3dx_image.h"
#include "host/text/text.h"
#include "platform/d3d/d3d_application.h"
#include "platform/d3d/d3d_texture.h"
#include "platform/files/little_endian.h"
#include "scenario/save/SaveContainer.h"
#include "scenario/save/SaveDisk.h"

namespace Script {

namespace {

// The BMP file header; a file of no more bytes holds no picture.
constexpr std::size_t kBmpFileHeader = 14;
// The 14-byte file header plus a 40-byte info header. A longer file also keeps the fixed header
// reads, up to byte 29, in bounds.
constexpr std::size_t kBmpSmallest = 54;
constexpr int kRetries = 10;
constexpr DWORD kRetryWaitMs = 50;

// Where the block lies (or goes): after the file header, the info header and
// the palette. False when the headers do not fit in the bytes.
bool BlockPlace(std::span<const std::uint8_t> bmp, std::size_t& at) {
  if (bmp.size() <= kBmpSmallest) return false;
  const std::size_t infoSize = Read32(bmp.data() + 14);
  const std::uint16_t bitCount = Read16(bmp.data() + 28);
  // Up to 8 bits per pixel a full palette of four-byte entries is assumed: 8 bits give 4 << 8 =
  // 1024 bytes, so the block goes at 14 + 40 + 1024 = 1078. A 24-bit picture has none, and the
  // block goes at 54.
  const std::size_t palette = bitCount <= 8 ? std::size_t{4} << bitCount : 0;
  if (infoSize < 12 || infoSize > bmp.size()) return false;
  at = kBmpFileHeader + infoSize + palette;
  // The place may equal the file's end, so callers check for themselves that something follows it.
  return at <= bmp.size();
}

// Must come after the last change to any other field: FindThumbnailBlock refuses a block whose CRC
// does not match.
void Seal(ThumbnailBlock& block) { block.crc = Crc32Of128(&block); }

bool ReadFile(const std::wstring& path, std::vector<std::uint8_t>& bytes) {
  std::string data;
  if (!host::fs::read_file(host::fs::to_disk_path(std::wstring_view(path)), data)) return false;
  bytes.assign(data.begin(), data.end());
  return true;
}

// The errors of a file that someone else holds for the moment. Only these lead to another attempt;
// the retry loops treat other errors as final.
bool Busy(DWORD error) {
  return error == ERROR_SHARING_VIOLATION || error == ERROR_LOCK_VIOLATION || error == ERROR_USER_MAPPED_FILE;
}

// All work files share one slot number, so within an operation each needs an extension of its own.
std::wstring Work(const wchar_t* extension) { return SaveSlotPath(kWorkSlot, extension); }

// Returns the directory's own entry, so assigning to the result changes the directory. The slot is
// used as an index unchecked: callers test its range first.
SaveSlotInfo& Entry(int slot) {
  ScanSaveSlots(false);
  return GetSaveContainerState().slotDirectory[static_cast<std::size_t>(slot)];
}

}  // namespace

// On failure `out` is left as it was. `image` must not view `out`, which is rebuilt while the
// image is still being read.
bool InsertThumbnailBlock(std::span<const std::uint8_t> image, int slot, std::string_view text, bool flag,
                          std::vector<std::uint8_t>& out) {
  std::size_t at = 0;
  if (!BlockPlace(image, at)) return false;
  // The reader finds the block where the headers end: the pixels must begin
  // there, and there must be some.
  const std::size_t pixels = Read32(image.data() + 10);
  if (pixels != at || pixels >= image.size() || pixels + kThumbnailBlockSize > 0xFFFFFFFFu) return false;
  ThumbnailBlock block;
  block.slot = static_cast<std::uint32_t>(slot);
  block.flags = flag ? 1u : 0u;
  // At most 106 of the 108 zeroed bytes are filled, so at least two zeros end the text for
  // LoadSlotThumbnail.
  const std::size_t n = host::text::cut_at_boundary(text, kThumbnailTextLimit);
  std::memcpy(block.text, text.data(), n);
  Seal(block);
  const auto* raw = reinterpret_cast<const std::uint8_t*>(&block);
  out.assign(image.begin(), image.begin() + static_cast<std::ptrdiff_t>(pixels));
  out.insert(out.end(), raw, raw + kThumbnailBlockSize);
  out.insert(out.end(), image.begin() + static_cast<std::ptrdiff_t>(pixels), image.end());
  // The stored offset moves with the pixels: 54 becomes 54 + 132 = 186 for a 24-bit picture.
  // FindThumbnailBlock later demands exactly this difference.
  Write32(out.data() + 10, static_cast<std::uint32_t>(pixels + kThumbnailBlockSize));
  // The header's file size says the file as written, the block included.
  Write32(out.data() + 2, static_cast<std::uint32_t>(out.size()));
  return true;
}

// `block` is overwritten before its contents are checked, so after a false it may hold rejected
// data; `at` is set only on success.
bool FindThumbnailBlock(std::span<const std::uint8_t> file, int expectedSlot, ThumbnailBlock& block,
                        std::size_t* at) {
  std::size_t place = 0;
  if (!BlockPlace(file, place) || place + kThumbnailBlockSize > file.size()) return false;
  // The pixel offset was raised past the block, and pixels follow it.
  const std::size_t pixels = Read32(file.data() + 10);
  if (pixels != place + kThumbnailBlockSize || pixels >= file.size()) return false;
  std::memcpy(&block, file.data() + place, kThumbnailBlockSize);
  // A default-made block supplies the magic and version to compare with, so the struct's
  // initialisers are the one place that defines them.
  const ThumbnailBlock expected;
  if (std::memcmp(block.magic, expected.magic, 4) != 0 || block.size != kThumbnailBlockSize ||
      block.version != expected.version || block.slot != static_cast<std::uint32_t>(expectedSlot) ||
      block.crc != Crc32Of128(&block)) {
    return false;
  }
  if (at) *at = place;
  return true;
}

// Does no bounds checks: `at` must come from a successful FindThumbnailBlock on the same bytes.
// The headers end at `at`, so it is also the pixel offset of the plain picture, and 186 goes back
// to 54.
std::vector<std::uint8_t> RemoveThumbnailBlock(std::span<const std::uint8_t> file, std::size_t at) {
  std::vector<std::uint8_t> plain(file.begin(), file.begin() + static_cast<std::ptrdiff_t>(at));
  plain.insert(plain.end(), file.begin() + static_cast<std::ptrdiff_t>(at + kThumbnailBlockSize), file.end());
  Write32(plain.data() + 10, static_cast<std::uint32_t>(at));
  Write32(plain.data() + 2, static_cast<std::uint32_t>(plain.size()));
  return plain;
}

// A picture that cannot take the block and a failed write both delete whatever is at the path, so
// an older thumbnail does not stay beside a newer save. An empty path returns before the disk is
// touched.
bool WriteThumbnailFile(const std::wstring& path, int slot, const char* text, std::span<const std::uint8_t> image,
                        bool flag) {
  if (path.empty()) return false;
  SaveDisk& disk = GetSaveDisk();
  std::vector<std::uint8_t> out;
  if (!InsertThumbnailBlock(image, slot, text ? text : "", flag, out)) {
    print_log("WriteThumbnailFile: slot %d: the picture is no BMP that takes the block", slot);
    disk.Delete(path);
    return false;
  }
  if (!disk.Write(path, out.data(), out.size())) {
    disk.Delete(path);
    return false;
  }
  return true;
}

int SaveSlotThumbnail(int slot, D3DTexture* texture, const char* text, bool flag) {
  const std::wstring path = SaveSlotPath(slot, L".bmp");
  SaveDisk& disk = GetSaveDisk();
  IDirect3DTexture9* level = texture ? texture->Texture2D() : nullptr;
  com_ptr<IDirect3DSurface9> surface;
  std::vector<std::uint8_t> bmp;
  // The tests run left to right, so a missing texture stops here before `level` is used. Only the
  // top mip level is stored.
  if (!level || FAILED(level->GetSurfaceLevel(0, &surface)) ||
      FAILED(D3DXSaveSurfaceToFileInMemory(bmp, D3DXIFF_BMP, surface, nullptr, nullptr))) {
    disk.Delete(path);
    return 2;
  }
  return WriteThumbnailFile(path, slot, text, bmp, flag) ? 0 : 2;
}

// The outputs are cleared first, so an early return leaves nothing of an earlier slot in them.
// Text and flag are filled before the texture is tried and survive its failure. The image height
// ends up at no more than 9/16 of the width: a 256 by 256 texture gets 256 * 720 / 1280 = 144.
int LoadSlotThumbnail(int slot, com_ptr<D3DTexture>& texture, bool& flag, std::string& text) {
  texture.reset();
  flag = false;
  text.clear();
  std::vector<std::uint8_t> file;
  const std::wstring path = SaveSlotPath(slot, L".bmp");
  if (path.empty() || !SaveFileExists(path) || !ReadFile(path, file) || file.size() <= kBmpSmallest) return 1;
  ThumbnailBlock block;
  std::size_t at = 0;
  if (!FindThumbnailBlock(file, slot, block, &at)) return 1;
  // The count is bounded by the array as well as by a zero, so text that fills all 108 bytes is
  // not overrun.
  std::size_t n = 0;
  while (n < sizeof block.text && block.text[n] != 0) ++n;
  text = CleanThumbnailText(std::string_view(block.text, n));
  flag = (block.flags & 1u) != 0;
  const std::vector<std::uint8_t> plain = RemoveThumbnailBlock(file, at);

  // Formats are tried in order and the first that works wins: a 16-bit one when the back buffer is
  // 16-bit, then 24-bit, then whatever the file holds.
  std::vector<D3DFORMAT> formats;
  const D3DFORMAT back = g_D3DApplication ? g_D3DApplication->presentParameters.BackBufferFormat : D3DFMT_UNKNOWN;
  if (back == D3DFMT_R5G6B5 || back == D3DFMT_X1R5G5B5 || back == D3DFMT_A1R5G5B5) formats.push_back(D3DFMT_X1R5G5B5);
  formats.push_back(D3DFMT_R8G8B8);
  formats.push_back(D3DFMT_UNKNOWN);  // the file's own
  const UINT mips = g_TextureMipLevels;
  // This level count is global, so it is changed only around the loop. The loop leaves by break,
  // not return, so the old value is always put back.
  g_TextureMipLevels = 3;
  for (const D3DFORMAT format : formats) {
    D3DTexture* made = nullptr;
    if (SUCCEEDED(D3DTexture::CreateNew(&made, plain.data(), static_cast<UINT>(plain.size()), 0, format,
                                        D3DPOOL_MANAGED, "thumbnail"))) {
      texture = com_ptr<D3DTexture>::attach(made);
      break;
    }
  }
  g_TextureMipLevels = mips;
  if (!texture) return 1;
  // The picture shows the 16:9 screen, whatever rows the texture has.
  texture->imageHeight = std::min(texture->imageHeight, texture->imageWidth * 720 / 1280);
  return 0;
}

// Makes a single attempt, unlike RobustDeleteFile; a file that was not there counts as deleted.
bool DeleteSlotThumbnail(int slot) {
  const DWORD error = GetSaveDisk().Delete(SaveSlotPath(slot, L".bmp"));
  return error == ERROR_SUCCESS || error == ERROR_FILE_NOT_FOUND;
}

// A false comes only from an empty path or a file that cannot be read or is too short. Losing the
// picture still counts as success, so a bad thumbnail does not stop CopySlot or SwapSlots.
bool RetagThumbnail(const std::wstring& path, int newSlot, int expectedSlot) {
  if (path.empty()) return false;
  if (!SaveFileExists(path)) return true;
  std::vector<std::uint8_t> file;
  if (!ReadFile(path, file) || file.size() <= kBmpSmallest) return false;
  ThumbnailBlock block;
  std::size_t at = 0;
  if (!FindThumbnailBlock(file, expectedSlot, block, &at)) {
    // A picture of another slot must not stand beside this one.
    RobustDeleteFile(path);
    return true;
  }
  block.slot = static_cast<std::uint32_t>(newSlot);
  // The slot number is among the bytes the CRC covers, so the block needs a new one.
  Seal(block);
  std::memcpy(file.data() + at, &block, kThumbnailBlockSize);
  // A failed write may leave a damaged file; the slot then goes on without a picture.
  if (!GetSaveDisk().Write(path, file.data(), file.size())) RobustDeleteFile(path);
  return true;
}

// Works in two passes, braces first, so brackets inside a ruby base go as well. "{AB/cd}[x]E"
// becomes "AB[x]E" and then "ABE".
std::string CleanThumbnailText(std::string_view text) {
  // Moves by whole characters, so the second byte of a double-byte character is not mistaken for a
  // brace, slash or bracket.
  auto next = [&](std::size_t i) { return i + host::text::char_length(text, i); };
  // The first single-byte `c` at or after `from`, or npos.
  auto find = [&](char c, std::size_t from) {
    for (std::size_t i = from; i < text.size(); i = next(i))
      if (text[i] == c) return i;
    return std::string_view::npos;
  };

  std::string ruby;
  for (std::size_t i = 0; i < text.size();) {
    if (text[i] != '{') {
      const std::size_t end = next(i);
      ruby.append(text.substr(i, end - i));
      i = end;
      continue;
    }
    const std::size_t close = find('}', i + 1);
    const std::size_t slash = find('/', i + 1);
    if (close != std::string_view::npos) {
      // Only a slash inside the group separates a reading. In "{ab}c/d" the slash comes after the
      // brace, so the group is dropped and "c/d" stays.
      if (slash != std::string_view::npos && slash < close) ruby.append(text.substr(i + 1, slash - i - 1));
      i = close + 1;
    } else if (slash != std::string_view::npos) {
      break;  // a reading that never closes: the rest goes
    } else {
      // Only the brace itself goes: "a{b" becomes "ab".
      i = i + 1;  // a lone brace
    }
  }

  std::string plain;
  const std::string_view r(ruby);
  for (std::size_t i = 0; i < r.size();) {
    const std::size_t n = host::text::char_length(r, i);
    if (r[i] == '[') {
      std::size_t close = std::string_view::npos;
      for (std::size_t j = i + 1; j < r.size(); j += host::text::char_length(r, j)) {
        if (r[j] == ']') {
          close = j;
          break;
        }
      }
      // A bracket that never closes takes the rest of the text with it: "ab[cd" becomes "ab".
      if (close == std::string_view::npos) break;
      i = close + 1;
      continue;
    }
    if (n != 1 || (r[i] != '\r' && r[i] != '\n')) plain.append(r.substr(i, n));
    i += n;
  }
  return plain;
}

DWORD RobustDeleteFile(const std::wstring& path) {
  // An empty path is an error here, although the same code coming from the disk means the file is
  // gone.
  if (path.empty()) return ERROR_PATH_NOT_FOUND;
  SaveDisk& disk = GetSaveDisk();
  DWORD last = ERROR_SUCCESS;
  for (int attempt = 0; attempt < kRetries; ++attempt) {
    const DWORD error = disk.Delete(path);
    if (error == ERROR_SUCCESS || error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND)
      return ERROR_SUCCESS;
    // Waiting would not help with any other error, so it is returned at once.
    if (!Busy(error)) return error;
    last = error;
    disk.Wait(kRetryWaitMs);
  }
  return last != ERROR_SUCCESS ? last : static_cast<DWORD>(-1);
}

// Treating a missing source as a state to copy is what lets CopySlot and SwapSlots handle slots
// without a thumbnail or body: backing up nothing and restoring it leaves nothing.
bool RobustCopyFile(const std::wstring& destination, const std::wstring& source) {
  if (destination.empty() || source.empty()) return false;
  SaveDisk& disk = GetSaveDisk();
  for (int attempt = 0; attempt < kRetries; ++attempt) {
    const DWORD error = disk.Copy(destination, source);
    if (error == ERROR_SUCCESS) return true;
    // Copying nothing leaves nothing.
    if (error == ERROR_FILE_NOT_FOUND) return RobustDeleteFile(destination) == ERROR_SUCCESS;
    if (!Busy(error)) return false;
    disk.Wait(kRetryWaitMs);
  }
  return false;
}

// The destination must be below kFirstAutoSlot, while the source may be any slot below
// kAutoSlotEnd. An invalid source is refused before the same-slot shortcut, so copying an empty
// slot onto itself fails.
bool CopySlot(int destination, int source) {
  if (destination < 0 || destination >= kFirstAutoSlot || source < 0 || source >= kAutoSlotEnd) return false;
  if (!Entry(source).valid) return false;
  if (destination == source) return true;
  const std::wstring body = SaveSlotPath(destination), snap = SaveSlotPath(destination, L".bmp");
  const std::wstring bodyBak = Work(L".body.bak"), snapBak = Work(L".snap.bak"), snapWrk = Work(L".snap.wrk");
  // A failure while the backups are made leaves the destination untouched.
  bool ok = RobustCopyFile(bodyBak, body) && RobustCopyFile(snapBak, snap);
  // Restoring is allowed only from a full set of backups. Otherwise a missing backup would look
  // like a file that never existed, and RobustCopyFile would delete the destination's real file.
  const bool backedUp = ok;
  const SaveSlotInfo kept = Entry(destination);
  // The thumbnail is prepared in a work file before the destination is touched. Copying slot 3 to
  // slot 5 retags the work copy from 3 to 5, then writes the body, then the picture; the first
  // failure skips the rest.
  ok = ok && RobustCopyFile(snapWrk, SaveSlotPath(source, L".bmp")) && RetagThumbnail(snapWrk, destination, source) &&
       RobustCopyFile(body, SaveSlotPath(source)) && RobustCopyFile(snap, snapWrk);
  if (ok) {
    Entry(destination) = Entry(source);
  } else if (backedUp) {
    RobustCopyFile(body, bodyBak);
    RobustCopyFile(snap, snapBak);
    Entry(destination) = kept;
  }
  if (!ok) print_log("CopySlot: slot %d could not be copied to slot %d", source, destination);
  // Runs after success and failure alike, and its own errors do not change the result.
  for (const std::wstring* work : {&bodyBak, &snapBak, &snapWrk}) RobustDeleteFile(*work);
  return ok;
}

// One of the two slots may be empty. With slot 5 empty, swapping 2 and 5 gives 5 the files of 2,
// and copying 5's missing files removes those of 2.
bool SwapSlots(int x, int y) {
  if (x < 0 || x >= kFirstAutoSlot || y < 0 || y >= kFirstAutoSlot) return false;
  if (!Entry(x).valid && !Entry(y).valid) return false;
  if (x == y) return true;
  const std::wstring xBody = SaveSlotPath(x), xSnap = SaveSlotPath(x, L".bmp");
  const std::wstring yBody = SaveSlotPath(y), ySnap = SaveSlotPath(y, L".bmp");
  // The "a" files hold y's data, the "b" files x's.
  const std::wstring aBody = Work(L".a.body.bak"), bBody = Work(L".b.body.bak");
  const std::wstring aSnap = Work(L".a.snap.bak"), bSnap = Work(L".b.snap.bak");
  const std::wstring aWrk = Work(L".a.snap.wrk"), bWrk = Work(L".b.snap.wrk");
  bool ok = RobustCopyFile(bBody, xBody) && RobustCopyFile(aBody, yBody) && RobustCopyFile(bSnap, xSnap) &&
            RobustCopyFile(aSnap, ySnap);
  const bool backedUp = ok;
  // Both entries are taken by value, since the exchange below overwrites one before the other is
  // assigned.
  const SaveSlotInfo keptX = Entry(x), keptY = Entry(y);
  // Retagging is done on further copies, so the "a" and "b" snapshots keep their original slot
  // numbers for a restore. No slot file changes until both pictures are ready.
  ok = ok && RobustCopyFile(aWrk, aSnap) && RobustCopyFile(bWrk, bSnap) && RetagThumbnail(aWrk, x, y) &&
       RetagThumbnail(bWrk, y, x) && RobustCopyFile(xBody, aBody) && RobustCopyFile(yBody, bBody) &&
       RobustCopyFile(xSnap, aWrk) && RobustCopyFile(ySnap, bWrk);
  if (ok) {
    Entry(x) = keptY;
    Entry(y) = keptX;
  } else if (backedUp) {
    // Any of the four copies may have failed, so all four files are put back.
    RobustCopyFile(xBody, bBody);
    RobustCopyFile(xSnap, bSnap);
    RobustCopyFile(yBody, aBody);
    RobustCopyFile(ySnap, aSnap);
    Entry(x) = keptX;
    Entry(y) = keptY;
  }
  if (!ok) print_log("SwapSlots: slots %d and %d could not be swapped", x, y);
  for (const std::wstring* work : {&aBody, &bBody, &aSnap, &bSnap, &aWrk, &bWrk}) RobustDeleteFile(*work);
  return ok;
}

// The body goes first: if it cannot be deleted, the thumbnail and the directory entry stay with
// it. A thumbnail that cannot be deleted does not make the call fail.
bool DeleteSlot(int slot) {
  if (slot < 0 || slot >= kFirstAutoSlot) return false;
  const DWORD error = RobustDeleteFile(SaveSlotPath(slot));
  if (error != ERROR_SUCCESS) {
    print_log("DeleteSlot: slot %d stays (error %u)", slot, static_cast<unsigned>(error));
    return false;
  }
  RobustDeleteFile(SaveSlotPath(slot, L".bmp"));
  Entry(slot) = SaveSlotInfo{};
  return true;
}

}  // namespace Script
