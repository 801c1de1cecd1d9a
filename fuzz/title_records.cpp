// The title's data files come from the archives and the flag file from the
// player's folder: whatever item, track, name, staff-roll or flag bytes say,
// laying out items, playing tracks, reading gallery names, building a roll
// and loading the flags must stay inside the bytes and the grid's bound.
// The first byte picks the reader; the rest is the file.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "fuzz/fuzz_roots.h"
#include "host/fs/fs.h"
#include "platform/files/data_path.h"
#include "platform/files/file_access.h"
#include "system/title/gallery.h"
#include "system/title/staff_roll.h"
#include "system/title/title_items.h"
#include "system/title/title_process.h"

namespace {

bool Put(const std::string& name, std::string_view bytes) {
  const std::string& root = fuzz::TempRoot();
  return host::fs::create_folders(root + "data") && host::fs::replace_file(root + "data/" + name, bytes);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::string_view bytes(reinterpret_cast<const char*>(data) + 1, size - 1);
  Title::GalleryState& g = Title::Gallery();
  switch (data[0] % 5) {
    case 0: {
      g.entries = {"a+b", "*", "c"};
      g.flags = {1, 0, 0};
      std::size_t cells = 0;
      for (std::int32_t page : {-1, 0, 1, 2})
        for (const Title::TitleItemRecord& r : Title::ReadItemRecords(bytes)) cells += Title::LayoutRecord(r, page).size();
      if (cells > 4 * 4096 * (bytes.size() / sizeof(Title::TitleItemRecord))) __builtin_trap();
      if (!Put("items.dat", bytes)) __builtin_trap();
      Title::InitTitle();
      Title::BuildTitleItems("items", "");
      Title::EndAddTitleItem();
      break;
    }
    case 1: {
      std::vector<Title::TitleTrack> tracks = Title::ReadTracks(bytes);
      for (int i = 0; i < 4; ++i) {
        Title::EvaluateTracks(tracks, i % 3);
        Title::AdvanceTracks(tracks, 0.25);
      }
      break;
    }
    case 2:
      if (!Put("names.dat", bytes)) __builtin_trap();
      Title::LoadTitleNameData("names");
      Title::LoadTitleBalloons("names");
      g.flags.assign(g.entries.size(), 0);
      Title::SetMeFlag("a", false);
      Title::FindFlag("b");
      Title::SetFullCompFlag(false);
      Title::CheckFullCompFlag();
      break;
    case 3: {
      std::vector<Title::StaffRollRecord> records;
      if (Title::ReadStaffRecords(bytes, records)) {
        Title::CStaffRoll roll;
        roll.Build(records);
      }
      break;
    }
    default: {
      g.entries = {"ev01a+ev01b", "ev02"};
      g.code = 0x2468ACE1u;
      const std::wstring path = DataPathW(g_PathTableW, 1, 7);
      if (!host::fs::create_folders(fuzz::TempRoot() + "save")) __builtin_trap();
      if (!WriteFileSafely(path.c_str(), bytes.data(), static_cast<DWORD>(bytes.size()), false)) __builtin_trap();
      Title::LoadTitleFlagData(7);
      if (g.flags.size() != g.entries.size()) __builtin_trap();
      break;
    }
  }
  return 0;
}
